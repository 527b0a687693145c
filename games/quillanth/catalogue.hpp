// The compiled mods of the game quillanth and of the shipped worlds, by run-time name.
#pragma once

#include "engine/mods.hpp"

namespace quillanth {

[[nodiscard]] engine::ModCatalogue mods();

}  // namespace quillanth
