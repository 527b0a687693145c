/*
 * Loading appends "bags" to the table's extra_modules and does nothing else.
 */
#include "trovelle/bags.hpp"

namespace quillanth::trovelle {

void load_bags(TrovelleTable& table) {
  table.extra_modules.emplace_back("bags");
}

}  // namespace quillanth::trovelle
