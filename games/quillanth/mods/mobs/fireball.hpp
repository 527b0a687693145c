// The dungeon master's fireball, an arrow kind. Whatever it meets it sets ablaze: an object
// it meets is punched (fleshy 4) and the 3 x 3 x 3 cells around the fireball blasted; a node
// it meets blasts the 3 x 4 x 3 cells from two below to one above it. A blasted cell becomes
// a flame when its node is flammable, else a flame with chance 30 in 100 and air otherwise,
// air cells included, whatever stood there (containers lose their contents with their
// nodes); only a protected cell is spared. The cells are taken in x, then y, then z order, so
// a seed gives the same blast.
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

inline constexpr const char* fireball_name = "mobs:fireball";

void load_fireball(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
