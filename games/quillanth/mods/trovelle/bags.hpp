// The bags module, one of the inventory mod's outside modules. The screen calls nothing of
// it; loading it only records that it loaded (the table's extra_modules), in the order init.cpp
// gives.
#pragma once

#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

void load_bags(TrovelleTable& table);

}  // namespace quillanth::trovelle
