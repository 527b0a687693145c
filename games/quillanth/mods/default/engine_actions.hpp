// Private to the base mod: the engine's placing, digging and eating, as the catalogue's hooks
// call them. Every hook reaches those mechanics through here and nowhere else.
//
// The engine does not offer them yet; until it does, each call here does nothing (nothing is
// placed, dug or eaten, and stacks come back unchanged), so a hook can never lose an item.
// Each body then becomes one call of the engine function named in it.
#pragma once

#include <optional>

#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

// The engine's default placing of a node item; returns what is left of the stack.
inline engine::ItemStack engine_default_place(engine::Server& /*server*/,
                                              const engine::ItemStack& stack,
                                              engine::Player* /*placer*/,
                                              const engine::PointedThing& /*pointed*/) {
  return stack;  // engine default_place(stack, placer, pointed)
}

// The engine's rotating placement of facing nodes; returns what is left of the stack.
inline engine::ItemStack engine_rotating_place(engine::Server& /*server*/,
                                               const engine::ItemStack& stack,
                                               engine::Player* /*placer*/,
                                               const engine::PointedThing& /*pointed*/) {
  return stack;  // engine rotating_place(stack, placer, pointed)
}

// The engine's eating action: a use action that takes one item and changes the user's hit
// points by hp_change.
inline engine::UseAction engine_eat_action(engine::Server& /*server*/, int /*hp_change*/) {
  return [](const engine::ItemStack&, engine::Player*,
            const engine::PointedThing&) -> std::optional<engine::ItemStack> {
    return std::nullopt;  // engine eat_action(hp_change)
  };
}

// The engine's full dig of the node at pos for the digger; false when refused.
inline bool engine_full_dig(engine::Server& /*server*/, const engine::NodePos& /*pos*/,
                            const engine::Node& /*node*/, engine::Player* /*digger*/) {
  return false;  // engine full_dig(pos, node, digger)
}

}  // namespace quillanth::default_
