// Damage players take from the nodes they stand in.
#include <algorithm>

#include "engine/map.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

constexpr double damage_interval = 1.0;

}  // namespace

void Server::apply_environment_damage(double dtime) {
  for (std::size_t i = 0; i < players_.size(); ++i) {
    Player& player = *players_[i];
    if (player.is_dead()) continue;
    const NodePos feet = player.pos().node();
    int dps = 0;
    for (const NodePos& at : {feet, feet + NodePos{0, 1, 0}}) {
      if (const NodeDef* def = registry_->find_node(map_->get_node(at).name)) {
        dps = std::max(dps, def->damage_per_second);
      }
    }
    double& clock = damage_clock_[&player];
    if (dps <= 0) {
      clock = 0;
      continue;
    }
    // Damage once per full second of game time spent in the node.
    clock += dtime;
    while (clock >= damage_interval && !player.is_dead()) {
      clock -= damage_interval;
      player.set_hp(player.hp() - dps);
    }
  }
}

}  // namespace engine
