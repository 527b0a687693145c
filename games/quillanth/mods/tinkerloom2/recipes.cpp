/*
 * Builds a fixed list of recipe records on first use and hands it out whole, by output name, or by
 * owner to the server's registration. The conditions are tested only when registering, so a lookup
 * also finds a row that was never registered.
 */
#include "tinkerloom2/recipes.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/server.hpp"

namespace quillanth::crafting {

namespace {

using engine::CraftKind;

const std::string tree = "group:tree";
const std::string stone = "default:stone";
const std::string none;  // an empty cell

// The import counts equal cells and skips empty ones, so the table's grid becomes an input of 4
// "group:tree" and the furnace's 8 stone and 1 coal lump. A replacement of an item by itself hands
// it back: making a guide uses up the book only.
std::vector<OwnRecipe> make_rows() {
  return {
      {.owner = RecipeOwner::table,
       .when = RecipeWhen::always,
       .def = {.kind = CraftKind::shaped,
               .output = "crafting:table",
               .rows = {{tree, tree, none}, {tree, tree, none}, {none, none, none}}}},
      {.owner = RecipeOwner::table,
       .when = RecipeWhen::with_guides,
       .def = {.kind = CraftKind::shapeless,
               .output = "crafting:table_guide",
               .list = {"crafting:table", "default:book"},
               .replacements = {{"crafting:table", "crafting:table"}}}},
      {.owner = RecipeOwner::furnace,
       .when = RecipeWhen::without_clearing,
       .def = {.kind = CraftKind::shaped,
               .output = "crafting:furnace",
               .rows = {{stone, stone, stone},
                        {stone, "default:coal_lump", stone},
                        {stone, stone, stone}}}},
      {.owner = RecipeOwner::furnace,
       .when = RecipeWhen::with_guides,
       .def = {.kind = CraftKind::shapeless,
               .output = "crafting:furnace_guide",
               .list = {"crafting:furnace", "default:book"},
               .replacements = {{"crafting:furnace", "crafting:furnace"}}}},
  };
}

bool holds(const CraftingMod& mod, RecipeWhen when) {
  switch (when) {
    case RecipeWhen::always:
      return true;
    case RecipeWhen::with_guides:
      // The guide rows take "default:book", hence the check for the base mod.
      return mod.config.flag("show_guides") && mod.env.mods().mod_path("default").has_value();
    case RecipeWhen::without_clearing:
      return !mod.config.flag("clear_default_crafting");
  }
  return false;
}

}  // namespace

std::span<const OwnRecipe> own_recipes() {
  // Built once and never changed, so spans and references into it stay valid until the program's
  // static objects are destroyed.
  static const std::vector<OwnRecipe> rows = make_rows();
  return rows;
}

const engine::CraftDef& own_recipe(std::string_view output) {
  const std::span<const OwnRecipe> rows = own_recipes();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const OwnRecipe& r) { return r.def.output == output; });
  // Output names must stay unique among the rows, since the search stops at the first match.
  ENGINE_ASSERT(row != rows.end());
  return row->def;
}

void register_own_recipes(CraftingMod& mod, RecipeOwner owner) {
  for (const OwnRecipe& row : own_recipes()) {
    if (row.owner == owner && holds(mod, row.when)) mod.server().register_recipe(row.def);
  }
}

}  // namespace quillanth::crafting
