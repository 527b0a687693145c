// The crafting table given to players: one `crafting:table` into "main" for a new player and
// again at every respawn, while the setting "newcomer_kit" reads true (unset is off). A
// table that does not fit is not given. The respawn reaction never claims the respawn, so
// the player's position is left to the other reactions.
#pragma once

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

void load_gift(CraftingMod& mod);

}  // namespace quillanth::crafting
