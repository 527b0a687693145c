// The craft page, the trash and refill slots, and stack_image_button.
//
// The trash ("trash", one slot, no owner) deletes whatever any player puts into it. The
// refill slot ("<name>refill", one slot) belongs to its player, so the engine refuses every
// other player; it takes a stack only from a creative player and gives it back refilled: by
// the item's `on_refill` when it has one, else by default_refill. It is made anew, empty, at
// every join.
#pragma once

#include "engine/items.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

// The stack at its stack maximum; a registered item whose wear means mechanical wear (the
// `wear_represents` of most tools) also loses its wear.
[[nodiscard]] engine::ItemStack default_refill(const engine::Registry& registry,
                                               const engine::ItemStack& stack);

// Creates (or replaces) the player's refill slot.
void create_refill_slot(TrovelleTable& table, const engine::Player& player);

// The trash, the page "craft" and stack_image_button.
void load_craft_page(TrovelleTable& table);

}  // namespace quillanth::trovelle
