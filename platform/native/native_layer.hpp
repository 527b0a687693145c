// The app's native layer as the menu sees it: one dispatcher on the menu environment's
// engine table ("MyAdd": the operation name, then up to three arguments) that forwards to a
// NativeLayer, plus the fields the native side adds to the engine's game list.
//
// install_native must run before the menu's start script (inside start_menu_env's
// before_startup), since the script's bridge looks the dispatcher up while it loads. The
// dispatcher keeps the layer alive for as long as the environment's engine table holds it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/value.hpp"

namespace platform {

class NativeLayer : public std::enable_shared_from_this<NativeLayer> {
 public:
  virtual ~NativeLayer() = default;
  // One operation with the arguments after its name; nil when it answers nothing.
  virtual engine::Value call(const std::string& op, const engine::ValueList& args) = 0;
  // Fills the native fields (state, coin, mid) of the installed games and appends the entries
  // the native side knows beyond them (downloading, downloadable).
  virtual void extend_game_list(std::vector<engine::GameRecord>& games) = 0;
  // Called once by install_native with the environment's menu interface, after the
  // game-list extension is connected: a layer may install further hooks (a world starter).
  // Hooks should hold the layer through weak_from_this().
  virtual void connect(engine::MenuApi& menu) { static_cast<void>(menu); }
};

inline constexpr std::string_view dispatcher_name = "MyAdd";

// Installs the dispatcher on the environment's engine table and connects the layer to the
// environment's MenuApi (a broken contract when it has none). A call without a text first
// argument answers nil.
void install_native(engine::ScriptEnv& env, std::shared_ptr<NativeLayer> native);

}  // namespace platform
