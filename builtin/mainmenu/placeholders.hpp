// Stand-in records for the subgame browser, the online-map browser and the message tab, for
// as long as their own modules are not part of the build. Each stand-in sends its page's tag,
// shows its id and goes back to the page beneath on its back fields.
#pragma once

#include "engine/env.hpp"

namespace builtin::mainmenu {

void load_placeholder_tab_games(engine::ScriptEnv& env);
void load_placeholder_tab_maps(engine::ScriptEnv& env);
void load_placeholder_tab_msg(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
