// The catalogue's animals (the rat, the sheep and three rabbits) with their spawn rules, and
// the mod's craft items and cooking recipes.
//
// - The rat, right-clicked by a player, goes into the player's "main" list as the item
//   `mobs:rat` (dropped where the rat was when it does not fit); the item placed on a node
//   face adds a rat in the free cell in front of it and is used up, in creative mode too; a
//   cell that is walkable or not loaded adds no rat and takes nothing.
// - The sheep follows a player wielding wheat. Right-clicked with wheat it is tamed, or, tamed
//   and shorn, eats (eight meals grow its wool back), one wheat taken each time unless
//   "creative_mode" reads true; right-clicked otherwise it is shorn, giving 1 to 3 white wool
//   when the item exists (dropped at the sheep when it does not fit).
// - Cooked rat and meat heal 3 and 8 when eaten; raw meat heals nothing and calls the
//   player-effects component's "food_poisoning" where that is loaded (components.hpp).
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

void load_animals(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
