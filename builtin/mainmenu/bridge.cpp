/*
 * Fills the engine table with one small forwarding function per operation name. A call to such a
 * function has its arguments trimmed to a fixed shape, is prefixed with its own name and goes on
 * to the dispatcher. The two name lists are the only input to registration, so adding an operation
 * means adding its name to one of them.
 */
#include "builtin/mainmenu/bridge.hpp"

#include <array>
#include <utility>

#include "engine/value.hpp"

namespace builtin::mainmenu {

namespace {

constexpr std::string_view dispatcher = "MyAdd";

// The size must match the list: with too few names the rest would be empty strings, and those
// would be registered too.
constexpr std::array<std::string_view, 13> live_operations = {
    "setpagetag",   "setIsKVEP",   "debuglog",         "stat_event",          "gettext",
    "set_subgame",  "playThisMap", "get_onlinemaps",   "get_onlinemaps_next", "download_subgame",
    "download_map", "showimg",     "msgview_callback",
};

constexpr std::array<std::string_view, 30> silent_operations = {
    "showInfoMsg",
    "showInfoMsgShort",
    "mapdetails",
    "getusername",
    "promoteapp",
    "adjustui",
    "get_servers",
    "get_recent_servers",
    "skin_animation",
    "skin_export",
    "skin_name",
    "skin_desc",
    "ky_skin_name",
    "get_new_world_name",
    "get_onlinepath",
    "openurl",
    "openUrlInBrowser",
    "rateapp",
    "get_recommand_games",
    "download_recommand_game",
    "get_subgames",
    "useThisSubgame",
    "canModifyPath",
    "get_subgame_name",
    "get_contentdb_data",
    "is_sys_subgame",
    "svr_filter",
    "get_assets_status",
    "cancel_assets_download",
    "direct_play",
};

bool present(const engine::ValueList& args, std::size_t i) {
  return i < args.size() && !args[i].is_nil();
}

// The dispatcher's arguments: the operation name, then the arguments the forwarding rule lets
// through. A gap ends the list, since the native side reads its arguments by position.
engine::ValueList dispatch_arguments(const std::string& name, const engine::ValueList& args) {
  // No arguments give the name and "". Arguments "a", nil, "c" give the name and "a": "c" is
  // dropped, because it would otherwise arrive as the second argument.
  engine::ValueList out;
  out.reserve(4);
  out.emplace_back(name);
  out.push_back(present(args, 0) ? args[0] : engine::Value(""));
  if (present(args, 1)) {
    out.push_back(args[1]);
    if (present(args, 2)) out.push_back(args[2]);
  }
  return out;
}

}  // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const std::string_view> bridge_live_operations() {
  return live_operations;
}

std::span<const std::string_view> bridge_silent_operations() {
  return silent_operations;
}

void shareFun(engine::ScriptEnv& env, const std::string& name) {
  // The table outlives every function stored on it, so the forwarder may refer to it.
  const engine::EngineTable* table = &env.engine();
  // The name is captured by value, since the caller's string may be gone when the function is
  // called.
  env.engine().set_fn(name, [table, name](const engine::ValueList& args) {
    return table->call(std::string(dispatcher), dispatch_arguments(name, args));
  });
}

void register_bridge(engine::ScriptEnv& env) {
  for (const auto list : {bridge_live_operations(), bridge_silent_operations()}) {
    for (std::string_view name : list) shareFun(env, std::string(name));
  }
}

}  // namespace builtin::mainmenu
