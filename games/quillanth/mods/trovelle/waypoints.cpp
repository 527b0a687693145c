/*
 * Adds "waypoints" to the table's list of loaded extra modules.
 */
#include "trovelle/waypoints.hpp"

namespace quillanth::trovelle {

void load_waypoints(TrovelleTable& table) {
  table.extra_modules.emplace_back("waypoints");
}

}  // namespace quillanth::trovelle
