/*
 * Supplies what the region commands share: access to a player's stored positions, node name
 * lookup, look axes and replies. The loaders put the shared functions into the library's table as
 * callbacks, and the helpers further down call them through that table. The callbacks must
 * therefore be set before notify, node_for_slot or a '?' axis is used. A missing position, node or
 * player is reported as an empty optional, which leaves the choice of reply to the caller.
 */
#include "plotwright_commands/selection.hpp"

#include <cmath>
#include <map>
#include <vector>

#include "engine/core.hpp"
#include "engine/player.hpp"
#include "engine/schematic.hpp"
#include "engine/server.hpp"

namespace quillanth::plotwright_commands {

std::optional<std::string> normalize_nodename(const engine::Registry& registry,
                                              const std::string& text) {
  std::string resolved = registry.resolve_alias(text);
  if (registry.find_node(resolved) != nullptr) return resolved;
  // The match may fall anywhere in the name, so "stone" gives ":stone", which fits "default:stone"
  // but also "default:stonebrick"; whichever was registered first wins.
  const std::string local = ":" + text;
  for (const engine::NodeDef* def : registry.nodes()) {
    if (engine::contains_text(def->name, local)) return def->name;
  }
  const std::string lower = engine::to_lower(text);
  for (const engine::NodeDef* def : registry.nodes()) {
    if (engine::to_lower(def->description) == lower) return def->name;
  }
  return std::nullopt;
}

LookAxis axis_of_direction(const engine::Vec3& dir) {
  const double ax = std::fabs(dir.x);
  const double ay = std::fabs(dir.y);
  const double az = std::fabs(dir.z);
  Axis axis = Axis::z;
  // The strict comparisons settle the ties: (1, 1, 0) fails ax > ay and passes ay > az, giving y,
  // while (1, 0, 1) passes the first test, fails ax > az and keeps z.
  if (ax > ay) {
    if (ax > az) axis = Axis::x;
  } else if (ay > az) {
    axis = Axis::y;
  }
  const double component = axis == Axis::x ? dir.x : axis == Axis::y ? dir.y : dir.z;
  // A zero vector ends here as z with sign -1, since 0 is not above 0.
  return {axis, component > 0 ? 1 : -1};
}

void load_selection(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  if (env.server()->offers_schematics) {
    // Having a value, even an empty map, is the sign that schematics are offered; the punch
    // handler tests for it before storing a probability position.
    table.prob_pos.emplace();
    table.prob_list.emplace();
  }
}

void load_shared_functions(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  engine::Server& server = *env.server();
  // The three callbacks hold the server by reference, so it must outlive the table's use of them.
  table.player_notify = [&server](const std::string& name, const std::string& message) {
    server.send_chat(name, notify_prefix + message);
  };
  table.normalize_nodename = [&server](const std::string& text) {
    return normalize_nodename(server.registry(), text);
  };
  table.player_axis = [&server](const std::string& name) -> std::optional<LookAxis> {
    const engine::Player* player = server.player_by_name(name);
    if (player == nullptr) return std::nullopt;
    return axis_of_direction(player->look_dir());
  };
}

std::optional<engine::NodePos> position1(const PlotwrightTable& table, const std::string& name) {
  auto it = table.pos1.find(name);
  if (it == table.pos1.end()) return std::nullopt;
  return it->second;
}

std::optional<Region> region_of(const PlotwrightTable& table, const std::string& name) {
  auto p1 = table.pos1.find(name);
  auto p2 = table.pos2.find(name);
  // Both entries are needed; a region with one corner set counts as no region. The corners are
  // returned as stored, not sorted into low and high.
  if (p1 == table.pos1.end() || p2 == table.pos2.end()) return std::nullopt;
  return Region{p1->second, p2->second};
}

std::optional<std::string> node_for_slot(const PlotwrightTable& table, const std::string& text) {
  // normalize_nodename takes any node for an empty text.
  if (text.empty()) return std::nullopt;
  std::optional<std::string> node = table.normalize_nodename(text);
  // "ignore" in a loaded block would read as a block that is not loaded.
  if (node && *node == "ignore") return std::nullopt;
  return node;
}

void notify(const PlotwrightTable& table, const std::string& name, const std::string& message) {
  table.player_notify(name, message);
}

std::optional<LookAxis> chosen_axis(const PlotwrightTable& table, const std::string& name,
                                    char axis) {
  switch (axis) {
    case 'x':
      return LookAxis{Axis::x, 1};
    case 'y':
      return LookAxis{Axis::y, 1};
    case 'z':
      return LookAxis{Axis::z, 1};
    default:
      break;
  }
  // Callers must pass one of the four axis characters that the parameter forms accept.
  ENGINE_ASSERT(axis == '?');
  return table.player_axis(name);
}

void reply_count(const PlotwrightTable& table, const std::string& name,
                 const plotwright::CountResult& result, const std::string& text) {
  notify(table, name, result ? std::to_string(*result) + text : result.error());
}

}  // namespace quillanth::plotwright_commands
