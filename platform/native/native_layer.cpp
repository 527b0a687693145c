#include "platform/native/native_layer.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

constexpr std::array<std::string_view, 13> live_ops = {
    "setpagetag",   "setIsKVEP",   "debuglog",         "stat_event",          "gettext",
    "set_subgame",  "playThisMap", "get_onlinemaps",   "get_onlinemaps_next", "download_subgame",
    "download_map", "showimg",     "msgview_callback",
};

constexpr std::array<std::string_view, 30> silent_ops = {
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

}  // namespace

std::span<const std::string_view> live_operations() {
  return live_ops;
}

std::span<const std::string_view> silent_operations() {
  return silent_ops;
}

bool is_silent_operation(std::string_view op) {
  return std::find(silent_ops.begin(), silent_ops.end(), op) != silent_ops.end();
}

void install_native(engine::ScriptEnv& env, std::shared_ptr<NativeLayer> native) {
  ENGINE_ASSERT(native != nullptr);
  engine::MenuApi* menu = engine::menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  menu->set_game_list_extension(
      [native](std::vector<engine::GameRecord>& games) { native->extend_game_list(games); });
  native->connect(*menu);
  env.engine().set_fn(std::string(dispatcher_name),
                      [native](const engine::ValueList& args) -> engine::Value {
                        if (args.empty() || !args.front().is_text()) return {};
                        engine::ValueList rest(args.begin() + 1, args.end());
                        return native->call(*args.front().as_text(), rest);
                      });
}

}  // namespace platform
