// The menu environment's main module, registered as "builtin/mainmenu/init". In order:
//   1. the native bridge, before anything else, so every later module's texts and native
//      calls go through the native layer;
//   2. the colour globals and `defaulttexturedir`;
//   3. the form toolkit;
//   4. the message views, then the pages and dialogs in the order the pages outside the
//      system expect to find one another's globals;
//   5. `tab_main` and the router, then `init_globals`, which draws the start page, then the
//      package helpers (only the subgame browser needs them, never the first drawing).
#pragma once

#include "engine/env.hpp"

namespace builtin::mainmenu {

void run(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
