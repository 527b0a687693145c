/*
 * Wires a native layer into a script environment by giving the menu interface and the engine table
 * closures that share ownership of the layer.
 */
#include "platform/native/native_layer.hpp"

#include <utility>

namespace platform {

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
                        // The name is dropped here: ("gettext", "Play") reaches the layer as op
                        // "gettext" with one argument.
                        engine::ValueList rest(args.begin() + 1, args.end());
                        return native->call(*args.front().as_text(), rest);
                      });
}

}  // namespace platform
