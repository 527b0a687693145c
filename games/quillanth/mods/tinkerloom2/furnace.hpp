// The furnace nodes `crafting:furnace` (idle) and `crafting:furnace_active` (burning), and,
// with guides on, the furnace guide and its recipe. The nodes have no lists, form, timer or
// reactions yet.
//
// With "clear_default_crafting" on, the base furnace names become forced aliases of these
// two nodes once both are registered: the base nodes stop being registered items, and their
// names resolve to these everywhere, stored worlds included. With it off, the base furnace
// stays a node of its own and the crafting furnace gets a recipe with the engine.
#pragma once

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

void load_furnace(CraftingMod& mod);

}  // namespace quillanth::crafting
