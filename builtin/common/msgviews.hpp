// The catalogue of message views: short messages, help pages, the game-asset download pages
// and the LAN connect page, each a form built by id. Loaded only by the menu; the message tab
// shows them.
//
// Every view is built anew on every call: its texts are fixed and its field defaults come
// from the settings store, so a view holds no state. A view with a page tag of its own sends
// it through the engine table's "setpagetag" before it builds its form. The builders refer to
// the environment they were loaded in, which owns the catalogue (it lives in its globals).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"

namespace builtin::common {

struct MsgViews {
  // View id to the builder of its form.
  std::map<std::string, std::function<std::string()>> allviews;
  // The button fields the message tab forwards to the native layer, in forwarding order.
  std::vector<std::string> fun_names;
};

// The global under which the catalogue is kept.
inline constexpr std::string_view msgviews_name = "msgviews";

// The view shown for an id the catalogue lacks: a note naming the id, with an "OK" that goes
// back. Sends no page tag.
[[nodiscard]] std::string fallback_view(std::string_view id);

// Defines the global `msgviews` in the environment's globals, replacing one there.
void load_msgviews(engine::ScriptEnv& env);

}  // namespace builtin::common
