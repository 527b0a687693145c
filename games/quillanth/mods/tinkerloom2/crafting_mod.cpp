/*
 * Creates the mod's table in the environment's globals and reaches the server, registry and log
 * through that environment, so a table can be used only while its environment lives.
 */
#include "tinkerloom2/crafting_mod.hpp"

#include <memory>

#include "tinkerloom2/translate.hpp"

namespace quillanth::crafting {

engine::Server& CraftingMod::server() const {
  ENGINE_ASSERT(env.server() != nullptr);
  return *env.server();
}

const engine::Registry& CraftingMod::registry() const {
  return server().registry();
}

engine::Log& CraftingMod::log() const {
  return env.log();
}

void report_refusal(const CraftingMod& mod, const engine::Status& status) {
  if (!status) mod.log().error(translate("crafting: @1", {status.error}));
}

CraftingMod& create_crafting_mod(engine::ScriptEnv& env) {
  ENGINE_ASSERT(find_crafting_mod(env) == nullptr);
  auto mod = std::make_shared<CraftingMod>(env);
  // Taken before the move below, which leaves `mod` empty; the globals then keep the table alive.
  CraftingMod& table = *mod;
  env.globals().define<CraftingMod>(table_name, std::move(mod));
  return table;
}

}  // namespace quillanth::crafting
