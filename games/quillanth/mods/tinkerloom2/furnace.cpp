#include "tinkerloom2/furnace.hpp"

#include <array>
#include <string>

#include "default/default_table.hpp"
#include "engine/registry.hpp"
#include "tinkerloom2/guide.hpp"
#include "tinkerloom2/recipes.hpp"
#include "tinkerloom2/translate.hpp"

namespace quillanth::crafting {

namespace {

struct FurnaceRow {
  const char* name = nullptr;
  const char* base_name = nullptr;  // the base furnace node the name replaces
  engine::Tile front{};
  bool burning = false;
};

const std::array<FurnaceRow, 2> furnace_rows{{
    {.name = "crafting:furnace",
     .base_name = "default:furnace",
     .front = engine::Tile("default_furnace_front.png"),
     .burning = false},
    {.name = "crafting:furnace_active",
     .base_name = "default:furnace_active",
     .front =
         engine::Tile("default_furnace_front_active.png", engine::TileAnimation{16, 16, 1.5}, true),
     .burning = true},
}};

engine::NodeDef furnace_def(const FurnaceRow& row, const default_::DefaultTable& base) {
  engine::NodeDef def;
  def.description = translate("Furnace");
  // Top, bottom, +x, -x, +z, then the front toward -z.
  def.tiles = {"default_furnace_top.png",  "default_furnace_bottom.png", "default_furnace_side.png",
               "default_furnace_side.png", "default_furnace_side.png",   row.front};
  def.param2_use = engine::Param2Use::facing;
  def.cave_proof = true;
  def.groups = {{"oddly_breakable_by_hand", 1}, {"cracky", 3}};
  if (row.burning) {
    def.groups["not_in_creative_inventory"] = 1;
    def.drop = engine::DropSpec::text("crafting:furnace");
  }
  def.sounds = base.node_sound_stone_defaults({});
  return def;
}

}  // namespace

void load_furnace(CraftingMod& mod) {
  engine::Registry& registry = mod.server().registry();
  const default_::DefaultTable& base = default_::default_table(mod.env);
  for (const FurnaceRow& row : furnace_rows) {
    report_refusal(mod, registry.register_node(row.name, furnace_def(row, base)));
  }
  // Only once both nodes exist, so no base name ever resolves to nothing.
  if (mod.config.flag("clear_default_crafting")) {
    for (const FurnaceRow& row : furnace_rows) {
      report_refusal(mod, registry.register_forced_alias(row.base_name, row.name));
    }
  }
  if (mod.config.flag("show_guides")) register_guide_item(mod, "furnace");
  register_own_recipes(mod, RecipeOwner::furnace);
}

}  // namespace quillanth::crafting
