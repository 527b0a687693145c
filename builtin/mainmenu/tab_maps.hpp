// The online-map browser `tab_maps` (id "maps", caption "More Maps"): lists the online maps
// the native layer reports under a filter the page's own button cycles, shows the highlighted
// map's picture and description, fetches further pages, downloads maps and plays downloaded
// ones. Nothing of the menu's own opens it; the pages outside do.
//
// Like the subgame browser it keeps the rows and the picture of its last drawing for the
// next event, and keeps its highlighted row and filter in the settings store. A map record
// that lacks a text shows "" for it; a map without a name or a download id is never played
// or downloaded.
#pragma once

#include "engine/env.hpp"
#include "engine/menu_toolkit.hpp"

namespace builtin::mainmenu {

// The page record; its builder and handler refer to `env`, which must outlive them.
[[nodiscard]] engine::Tab make_tab_maps(engine::ScriptEnv& env);

// Defines the global `tab_maps` (maps_tab_name) in the environment's globals.
void load_tab_maps(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
