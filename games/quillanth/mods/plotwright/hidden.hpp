// Hiding nodes without losing them: the node `plotwright:hidden` stands in for a hidden node
// and keeps it in its own metadata, so restoring brings back the node, its param2 and a
// stopped timer exactly.
//
// - The hidden node is drawn as nothing and lets light through as air does, but cannot be
//   pointed at, dug or built over, so neither digging nor placing destroys what it keeps.
// - Hiding swaps a cell to the hidden node (no hook runs), keeps param1, sets param2 to 0 and
//   adds "plotwright_hidden" = param2 + " " + name; a started timer is stopped and kept as
//   "plotwright_hidden_timer" = timeout + " " + elapsed. Other fields and inventories stay. A
//   hidden cell is never hidden again, so nothing it keeps is overwritten.
// - Restoring swaps a hidden cell whose field reads as a number 0..255, a blank and a name
//   back to that name and param2, removes both fields and restarts the timer. A hidden cell
//   without a readable field stays hidden and is not counted.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright {

// Registers the hidden node and sets the table's hide, suppress, highlight and restore.
void load_hidden(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
