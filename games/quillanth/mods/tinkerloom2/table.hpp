// The crafting table `crafting:table`: its node, its recipe and, with guides on, the table
// guide and its recipe. The node has no lists, form or reactions yet.
#pragma once

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

// Registers the node, the guide item and their recipes, all of them with the engine.
void load_table(CraftingMod& mod);

// Registers the crafting-table recipe once more with the engine's own registration, so the
// player's own craft grid still makes the table after the takeover.
void register_table_recipe_natively(CraftingMod& mod);

}  // namespace quillanth::crafting
