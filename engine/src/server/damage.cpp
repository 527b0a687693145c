// Damage players take from the nodes they stand in.
#include <algorithm>

#include "engine/map.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

constexpr double damage_interval = 1.0;
constexpr double breath_interval = 0.5;    // one breath lost, or gained back
constexpr double drowning_interval = 2.0;  // one hit point lost without breath
// Ten steps of a tenth of a second fall just short of a second; this close counts as there.
constexpr double time_epsilon = 1e-9;

}  // namespace

void Server::apply_environment_damage(double dtime) {
  for (std::size_t i = 0; i < players_.size(); ++i) {
    Player& player = *players_[i];
    if (player.is_dead()) {
      breath_.erase(&player);  // back with full breath
      continue;
    }
    apply_drowning(player, dtime);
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
    while (clock + time_epsilon >= damage_interval && !player.is_dead()) {
      clock -= damage_interval;
      player.set_hp(player.hp() - dps);
    }
    clock = std::max(0.0, clock);
  }
}

void Server::apply_drowning(Player& player, double dtime) {
  const NodePos head = player.pos().node() + NodePos{0, 1, 0};
  const NodeDef* def = registry_->find_node(map_->get_node(head).name);
  const bool under = def != nullptr && def->drowning > 0;
  Breath& b = breath_[&player];
  if (under != b.under) {
    b.under = under;
    b.clock = 0;
  }
  if (!under && b.breath >= max_breath) {
    b.clock = 0;
    return;
  }
  b.clock += dtime;
  while (!player.is_dead()) {
    const double period = under && b.breath == 0 ? drowning_interval : breath_interval;
    if (b.clock + time_epsilon < period) break;
    b.clock = std::max(0.0, b.clock - period);
    if (!under) {
      if (++b.breath >= max_breath) break;
    } else if (b.breath > 0) {
      --b.breath;
    } else {
      player.set_hp(player.hp() - 1);
    }
  }
}

int Server::breath_of(const Player& player) const {
  auto it = breath_.find(&player);
  return it != breath_.end() ? it->second.breath : max_breath;
}

}  // namespace engine
