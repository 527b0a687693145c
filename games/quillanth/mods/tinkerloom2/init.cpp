#include "tinkerloom2/init.hpp"

#include "tinkerloom2/config.hpp"
#include "tinkerloom2/crafting_mod.hpp"
#include "tinkerloom2/furnace.hpp"
#include "tinkerloom2/gift.hpp"
#include "tinkerloom2/guide.hpp"
#include "tinkerloom2/legacy.hpp"
#include "tinkerloom2/table.hpp"
#include "tinkerloom2/util.hpp"

namespace quillanth::crafting {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  CraftingMod& mod = create_crafting_mod(env);
  load_config(mod);
  load_util(mod);
  load_guide(mod);
  // Saves the engine's registration before anything replaces it.
  load_legacy(mod);
  // The table's and the furnace's recipes still go to the engine; with clearing on, the
  // base furnace names become aliases here, so the import below never visits them.
  load_table(mod);
  load_furnace(mod);
  const bool clear = mod.config.flag("clear_default_crafting");
  if (mod.config.flag("import_default_recipes")) {
    // The mapping first: the import registers every record under the type it gives.
    use_default_legacy_types(mod);
    mod.import_legacy_recipes(clear);
  }
  // After the import, which cleared it: the player's own craft grid still makes the table.
  if (clear) register_table_recipe_natively(mod);
  load_gift(mod);
}

}  // namespace quillanth::crafting
