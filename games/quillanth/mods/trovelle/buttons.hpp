// The button row: seven image buttons registered in a fixed order, the four in the middle only
// in the normal layout. "craft" and "craftguide" show their pages; the others set and go to
// the home, set the time of day, and empty the main list, each behind its privilege (or the
// creative rights) with the refusal sent to the player. The handler plays "click" after each.
#pragma once

#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

void load_buttons(TrovelleTable& table);

}  // namespace quillanth::trovelle
