/*
 * Builds the table "doors" and publishes it in the environment's globals. Its two functions
 * forward to the registration functions with env captured by reference, so env has to outlive the
 * table.
 */
#include "doors/api.hpp"

#include <memory>
#include <optional>
#include <string>

#include "doors/api_local.hpp"
#include "doors/doors_table.hpp"

namespace quillanth::doors {

bool setting_on(const engine::ScriptEnv& env, const std::string& key) {
  const auto& getbool = env.engine().setting_getbool;
  // An empty hook falls back to the stored settings.
  const std::optional<bool> value =
      getbool ? getbool(key, std::nullopt) : env.settings().get_bool(key);
  return value.value_or(false);
}

void load_api(engine::ScriptEnv& env) {
  auto table = std::make_shared<DoorsTable>();
  table->register_door = [&env](const std::string& name, DoorDef& def) {
    return register_door(env, name, def);
  };
  table->register_trapdoor = [&env](const std::string& name, TrapdoorDef& def) {
    return register_trapdoor(env, name, def);
  };
  env.globals().define<DoorsTable>(table_name, std::move(table));
}

}  // namespace quillanth::doors
