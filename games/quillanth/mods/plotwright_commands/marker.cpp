/*
 * Fills two callbacks in the shared table that bring a player's marker record in line with the
 * stored position; both pass through one helper, which is told the map to read and the marker
 * member to write.
 */
#include "plotwright_commands/marker.hpp"

#include <map>
#include <optional>
#include <string>

#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::PlotwrightTable;

void update_marker(PlotwrightTable& table, const std::string& name,
                   const std::map<std::string, engine::NodePos>& positions,
                   std::optional<engine::NodePos> plotwright::Markers::*marker) {
  // Indexing creates the player's record on first use, so a player with no stored position still
  // gets an entry, with this marker empty.
  std::optional<engine::NodePos>& shown = table.markers[name].*marker;
  shown.reset();
  if (auto it = positions.find(name); it != positions.end()) shown = it->second;
}

}  // namespace

void load_marker(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  // The callback keeps a reference to env, so env must outlive it.
  table.update_marker1 = [&env](const std::string& name) {
    PlotwrightTable& t = plotwright::plotwright_table(env);
    update_marker(t, name, t.pos1, &plotwright::Markers::pos1);
  };
  table.update_marker2 = [&env](const std::string& name) {
    PlotwrightTable& t = plotwright::plotwright_table(env);
    update_marker(t, name, t.pos2, &plotwright::Markers::pos2);
  };
}

}  // namespace quillanth::plotwright_commands
