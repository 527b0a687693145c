// The native bridge: every operation of the app's native layer gets a callable of its own on
// the engine table, a forwarder to the dispatcher `MyAdd` that the native layer installs
// there before the menu starts. Registering the bridge replaces the engine's own "gettext",
// so every translated menu text goes through the native layer.
//
// A forwarder takes up to three arguments: an absent (nil) first one is sent as "", the
// second only when present, the third only when the second and the third are present. It
// looks the dispatcher up at every call and returns its result unchanged (nil without one).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/env.hpp"

namespace builtin::mainmenu {

// The operations the menu calls, in registration order.
[[nodiscard]] std::span<const std::string_view> bridge_live_operations();
// The operations registered for the pages outside the menu, which the menu never calls.
[[nodiscard]] std::span<const std::string_view> bridge_silent_operations();

// Stores the forwarder of one operation under its name on the engine table, replacing what
// stood there. The table is one object under both of its names, so one store serves both.
void shareFun(engine::ScriptEnv& env, const std::string& name);

// Runs shareFun for every operation of both lists, live ones first.
void register_bridge(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
