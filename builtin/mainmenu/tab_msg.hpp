// The message tab `tab_msg` (id "msgview"): shows the message view whose id its page data
// holds under `msg`, saves the LAN connect page's fields and forwards the views' buttons to
// the native layer.
//
// Every drawing sends page tag -1 first; a view with a tag of its own sends it after. An id
// the catalogue lacks shows the fallback view. Every submission is reported handled, so the
// view is drawn anew (and its tags sent again) after it, but for the back fields, which show
// the page the view was opened over.
#pragma once

#include "engine/env.hpp"
#include "engine/menu_toolkit.hpp"

namespace builtin::mainmenu {

// The page record; its builder and handler refer to `env`, which must outlive them.
[[nodiscard]] engine::Tab make_tab_msg(engine::ScriptEnv& env);

// Defines the global `tab_msg` (msg_tab_name) in the environment's globals.
void load_tab_msg(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
