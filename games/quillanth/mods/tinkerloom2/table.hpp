// The crafting table `crafting:table`: a store of ingredients and a paged list of every
// product of craft type "table" that the store can pay for, one craft of each (min mode) or
// as many as the store allows (max mode). Its recipe and, with guides on, the table guide.
//
// Guarantees:
// - The product list ("output") is derived from the store after every put, take and move and
//   after a mode switch; it is never filled any other way. Nothing can be put or moved into
//   it.
// - A product leaves the table only paid for: a take from "output", or a move from "output"
//   into the store, is allowed only for as many as the store pays for at once, with the
//   recipe the registry chooses for that count; should the receiving side have taken fewer
//   items than allowed and that count not be payable, the product is taken back (an "error"
//   line). What a craft gives beyond the taken items goes to the receiving list, then the
//   player's "main", then is dropped at the player; its returns go to the store, then "main",
//   then are dropped.
// - A product moved into the store lands on an empty slot or on the same item, never
//   exchanged for a store item.
// - Page ("row", a multiple of 6 rows of 8 slots) and mode ("max_mode" "True", else min)
//   belong to the node, so every player at one table sees the same.
#pragma once

#include <string>

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

// Registers the node, the guide item and their recipes, all of them with the engine, and the
// store with an item-transport mod when one is present.
void load_table(CraftingMod& mod);

// Registers the crafting-table recipe once more with the engine's own registration, so the
// player's own craft grid still makes the table after the takeover.
void register_table_recipe_natively(CraftingMod& mod);

// A table's form and the first output row it shows.
struct TableForm {
  std::string form;
  long long row = 0;
};

// The form for a first output row, an output list size and a mode. The row is clamped: 0
// below 48 slots, else at most the first row of the last page, and not below 0.
[[nodiscard]] TableForm make_table_formspec(const CraftingMod& mod, long long row, int output_size,
                                            bool max_mode);

}  // namespace quillanth::crafting
