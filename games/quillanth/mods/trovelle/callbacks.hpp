// The screen's event handling: the join set-up, which resets the player's state, builds the
// item list, shows the page `default` and makes a fresh refill slot, and the inventory form
// handler, which takes every submission of the form "" in six steps: the search text, the
// button row, paging, item buttons, the search button and the cycling of recipes. The handler
// never reports a submission handled, so the other form handlers see it too.
//
// Forged fields change nothing: an item button is acted on only for a registered item (an
// alias acts as its target), and a creative give only for an item the list may show.
#pragma once

#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

void load_callbacks(TrovelleTable& table);

}  // namespace quillanth::trovelle
