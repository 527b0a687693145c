/*
 * Adds the name "item_names" to the table's list of extra modules.
 */
#include "trovelle/item_names.hpp"

namespace quillanth::trovelle {

void load_item_names(TrovelleTable& table) {
  table.extra_modules.emplace_back("item_names");
}

}  // namespace quillanth::trovelle
