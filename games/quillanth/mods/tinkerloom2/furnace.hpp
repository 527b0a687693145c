// The furnace: one node in two states, `crafting:furnace` (idle) and `crafting:furnace_active`
// (burning), swapped in place so position, facing, lists, metadata and timer stay. It cooks
// the recipes of craft type "furnace" one item at a time, burning the fuels of type "fuel";
// a recipe accepts a fuel only when the fuel's grade lies in the recipe's range. With guides
// on, the furnace guide and its recipe.
//
// Guarantees:
// - Every reaction reads the furnace's state once (lists, "burntime", "itemtime", "fuel",
//   "item", "infotext"), works on it and writes it back whole when it changed something.
//   Stored times are read bounded: a burn time that is no finite number of at least 0, and a
//   negative item time, read 0; an item time of no cook is infinite. So every timer the
//   furnace sets can be stored.
// - The burning node's timer reaction handles any elapsed time at once: it gives every batch
//   and burns every fuel that time covers, then sets the timer for the next event.
// - A batch is given only when the output has room for all its outputs and returns together;
//   a fuel is burnt only when its returns fit into the output.
// - Nothing is refused in the lists. A furnace without its lists (a stored base furnace read
//   through the alias, a burning node set directly) reads them as empty, and its first
//   reaction makes them and its form; a burning node without a running timer turns idle.
// - Digging is refused while any list of the node holds items.
//
// With "clear_default_crafting" on, the base furnace names become forced aliases of these
// two nodes once both are registered: the base nodes stop being registered items, and their
// names resolve to these everywhere, stored worlds included. With it off, the base furnace
// stays a node of its own and the crafting furnace gets a recipe with the engine.
#pragma once

#include <string>

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

void load_furnace(CraftingMod& mod);

// The furnace's form; with guides on it has the "show_guide" button.
[[nodiscard]] std::string furnace_formspec(const CraftingMod& mod);

}  // namespace quillanth::crafting
