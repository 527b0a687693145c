// Private to the base mod: the engine's placing, digging and eating, as the catalogue's hooks
// call them. Every hook reaches those mechanics through here and nowhere else.
#pragma once

#include <optional>

#include "engine/actions.hpp"
#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

// The engine's default placing of a node item; returns what is left of the stack.
inline engine::ItemStack engine_default_place(engine::Server& server,
                                              const engine::ItemStack& stack,
                                              engine::Player* placer,
                                              const engine::PointedThing& pointed) {
  return engine::default_place(server, stack, placer, pointed);
}

// The engine's rotating placement of facing nodes; returns what is left of the stack.
inline engine::ItemStack engine_rotating_place(engine::Server& server,
                                               const engine::ItemStack& stack,
                                               engine::Player* placer,
                                               const engine::PointedThing& pointed) {
  return engine::rotating_place(server, stack, placer, pointed);
}

// The engine's eating action: a use action that takes one item and changes the user's hit
// points by hp_change.
inline engine::UseAction engine_eat_action(engine::Server& /*server*/, int hp_change) {
  return engine::eat_action(hp_change);
}

// The engine's full dig of the node at pos for the digger; false when refused.
inline bool engine_full_dig(engine::Server& server, const engine::NodePos& pos,
                            const engine::Node& node, engine::Player* digger) {
  return engine::full_dig(server, pos, node, digger);
}

}  // namespace quillanth::default_
