#include "tinkerloom2/table.hpp"

#include "default/default_table.hpp"
#include "engine/registry.hpp"
#include "tinkerloom2/guide.hpp"
#include "tinkerloom2/recipes.hpp"
#include "tinkerloom2/translate.hpp"

namespace quillanth::crafting {

namespace {

constexpr const char* table_node = "crafting:table";

engine::NodeDef table_def(const default_::DefaultTable& base) {
  engine::NodeDef def;
  def.description = translate("Crafting Table");
  // Top, bottom, +x, -x, +z, -z.
  def.tiles = {"crafting.table_top.png",   "default_chest_top.png",   "crafting.table_front.png",
               "crafting.table_front.png", "crafting.table_side.png", "crafting.table_side.png"};
  // Turned to face the player who places it.
  def.param2_use = engine::Param2Use::facing;
  // Not ground content.
  def.cave_proof = true;
  def.groups = {{"oddly_breakable_by_hand", 1}, {"choppy", 3}};
  def.sounds = base.node_sound_wood_defaults({});
  return def;
}

}  // namespace

void load_table(CraftingMod& mod) {
  report_refusal(mod, mod.server().registry().register_node(
                          table_node, table_def(default_::default_table(mod.env))));
  if (mod.config.flag("show_guides")) register_guide_item(mod, "table");
  register_own_recipes(mod, RecipeOwner::table);
}

void register_table_recipe_natively(CraftingMod& mod) {
  ENGINE_ASSERT(mod.cobbleyn_register_craft != nullptr);
  mod.cobbleyn_register_craft(own_recipe(table_node));
}

}  // namespace quillanth::crafting
