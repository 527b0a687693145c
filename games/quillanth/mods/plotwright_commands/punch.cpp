/*
 * Turns a node punch into up to two independent reactions for the punching player. The first
 * describes the node if the player is in the table's inspect collection. The second treats set_pos
 * as a small state machine: the player's entry decides which position the punch fills, and the
 * entry is advanced, erased or kept afterwards. Both look the table up through env at each punch,
 * so a change made by a command takes effect on the next one.
 */
#include "plotwright_commands/punch.hpp"

#include <string>

#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "plotwright/plotwright_table.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::PunchMode;

void inspect(engine::ScriptEnv& env, const engine::NodePos& pos, const engine::Node& node,
             const std::string& name) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  if (table.inspect.count(name) == 0) return;
  // The privilege is tested at each punch, not when inspection was turned on, so losing it later
  // stops the node details at once.
  if (!env.server()->has_privs(name, {"plotwright"}).ok) {
    notify(table, name, "inspector: plotwright privileges required");
    return;
  }
  notify(table, name,
         "inspector: " + node.name + " at " + engine::pos_text(pos) + " (param1=" +
             std::to_string(node.param1) + ", param2=" + std::to_string(node.param2) + ")");
}

void select(engine::ScriptEnv& env, const engine::NodePos& pos, const std::string& name) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  auto mode = table.set_pos.find(name);
  if (name.empty() || mode == table.set_pos.end()) return;
  // This test comes before the switch, so it covers the probability position as well as the two
  // region positions.
  if (!engine::within_world_limit(pos)) {
    notify(table, name, "position outside the world: " + engine::pos_text(pos));
    return;
  }
  switch (mode->second) {
    case PunchMode::pos1:
    case PunchMode::pos1only:
      table.pos1[name] = pos;
      // The position must be stored first, because the marker callback reads it back from the
      // table.
      table.update_marker1(name);
      if (mode->second == PunchMode::pos1) {
        mode->second = PunchMode::pos2;
      } else {
        // Erasing invalidates the iterator, so the mode must not be read after this.
        table.set_pos.erase(mode);
      }
      notify(table, name, "position 1 set to " + engine::pos_text(pos));
      break;
    case PunchMode::pos2:
      table.pos2[name] = pos;
      table.update_marker2(name);
      table.set_pos.erase(mode);
      notify(table, name, "position 2 set to " + engine::pos_text(pos));
      break;
    case PunchMode::prob:
      // Without schematics there is nothing to enter probabilities for.
      if (!table.prob_pos) return;
      (*table.prob_pos)[name] = pos;
      env.server()->show_form(name, prob_form_name, prob_form);
      break;
  }
}

}  // namespace

void load_punch(engine::ScriptEnv& env) {
  engine::Server& server = *env.server();
  server.on_punch_node([&env](const engine::NodePos& pos, const engine::Node& node,
                              engine::Player& puncher, const engine::PointedThing& /*pointed*/) {
    inspect(env, pos, node, puncher.player_name());
  });
  server.on_punch_node(
      [&env](const engine::NodePos& pos, const engine::Node& /*node*/, engine::Player& puncher,
             const engine::PointedThing& /*pointed*/) { select(env, pos, puncher.player_name()); });
}

}  // namespace quillanth::plotwright_commands
