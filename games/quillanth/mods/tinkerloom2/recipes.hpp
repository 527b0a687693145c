// The crafting mod's own recipes: one table of engine-style records, registered through the
// server's registration by the module that owns each row, when its condition holds. They go
// to the engine's native store (nothing is replaced while the modules load) and the import
// converts them from there.
#pragma once

#include <span>
#include <string_view>

#include "engine/craft.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

enum class RecipeOwner { table, furnace };

enum class RecipeWhen {
  always,
  // "show_guides" on and the base mod present.
  with_guides,
  // "clear_default_crafting" off: the base furnace stays a node of its own.
  without_clearing,
};

struct OwnRecipe {
  RecipeOwner owner = RecipeOwner::table;
  RecipeWhen when = RecipeWhen::always;
  engine::CraftDef def{};
};

[[nodiscard]] std::span<const OwnRecipe> own_recipes();

// The row whose output is `output`; a name without a row is a broken contract.
[[nodiscard]] const engine::CraftDef& own_recipe(std::string_view output);

// Registers every row of the owner whose condition holds, in table order.
void register_own_recipes(CraftingMod& mod, RecipeOwner owner);

}  // namespace quillanth::crafting
