// Players falling onto the ground.
//
// A player is a point at its feet: node n covers heights [n - 0.5, n + 0.5), so a player
// standing on node n is at height n + 0.5. Only the column under the player counts.
#include <algorithm>
#include <cmath>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"

namespace engine {

namespace {

// Feet this close above a node's top stand on it.
constexpr double contact_tolerance = 1e-9;
// The fastest fall; it also bounds how many cells one step looks at.
constexpr double terminal_speed = 60.0;

enum class Cell { open, walkable, liquid, unloaded };

Cell cell_at(const Map& map, const NodePos& pos) {
  const ContentId id = map.get_content(pos);
  if (id == content_air) return Cell::open;
  if (id == content_ignore) return Cell::unloaded;
  const NodeDef* def = map.registry().node_by_id(id);
  if (def == nullptr || def->solid) return Cell::walkable;
  return def->liquid.form != LiquidForm::none ? Cell::liquid : Cell::open;
}

// The sinking speed in the liquid at pos.
double sink_speed(const Map& map, const NodePos& pos) {
  const NodeDef* def = map.registry().node_by_id(map.get_content(pos));
  const int viscosity = def != nullptr ? std::max(1, def->liquid.viscosity) : 1;
  return player_sink_speed / viscosity;
}

}  // namespace

void Server::move_players(double dtime) {
  for (std::size_t i = 0; i < players_.size(); ++i) {
    Player& player = *players_[i];
    if (!player.is_dead()) fall(player, dtime);
  }
}

void Server::fall(Player& player, double dtime) {
  Fall& f = falls_[&player];
  Vec3 pos = player.pos();
  // Moved from outside (a teleport, a start point): the fall starts anew there.
  if (f.left_at != pos) {
    f.speed = 0;
    f.top = pos.y;
  }
  auto leave_at = [&](const Vec3& p) {
    player.set_pos(p);
    f.left_at = player.pos();
  };
  if (has_privs(player.player_name(), {"fly"}).ok) {
    f.speed = 0;
    f.top = pos.y;
    return leave_at(pos);
  }

  const Map& map = *map_;
  const NodePos feet = pos.node();
  const Cell here = cell_at(map, feet);
  // Feet on a node's top rest on the node below, or sink into it when it is a liquid.
  const bool on_top = pos.y - (feet.y - 0.5) <= contact_tolerance;
  const NodePos below = feet - NodePos{0, 1, 0};
  const Cell under = on_top ? cell_at(map, below) : here;
  if (here == Cell::walkable || here == Cell::unloaded || under == Cell::walkable ||
      pos.y <= -world_limit) {
    // Standing (or stuck inside a node, or at the bottom of the world).
    if (under == Cell::walkable && on_top) pos.y = feet.y - 0.5;
    if (f.speed > 0 || f.spawn_landing) land(player, f, pos.y);
    f.speed = 0;
    f.top = pos.y;
    return leave_at(pos);
  }

  bool in_liquid = here == Cell::liquid || under == Cell::liquid;
  f.speed = std::min(terminal_speed, f.speed + player_gravity * dtime);
  if (in_liquid) {
    // A liquid takes the fall: it starts anew from here, at the liquid's pace.
    f.speed = std::min(f.speed, sink_speed(map, on_top ? below : feet));
    f.top = pos.y;
  }
  const double target = std::max(pos.y - f.speed * dtime, double(-world_limit));
  // The node tops strictly below the feet down to the target, highest first.
  for (int n = on_top ? below.y - 1 : below.y; n + 0.5 >= target - contact_tolerance; --n) {
    const NodePos cell_pos{feet.x, n, feet.z};
    const Cell cell = cell_at(map, cell_pos);
    if (cell == Cell::walkable) {
      pos.y = n + 0.5;
      land(player, f, pos.y);
      f.speed = 0;
      f.top = pos.y;
      return leave_at(pos);
    }
    if (cell == Cell::unloaded) {
      // Held until the block loads; the fall goes on then.
      pos.y = n + 0.5;
      return leave_at(pos);
    }
    if (cell == Cell::liquid && !in_liquid) {
      // Falling into a liquid: the rest of the step goes at the liquid's pace.
      pos.y = n + 0.5;
      f.speed = std::min(f.speed, sink_speed(map, cell_pos));
      f.top = pos.y;
      return leave_at(pos);
    }
    in_liquid = cell == Cell::liquid;
  }
  pos.y = target;
  leave_at(pos);
}

void Server::land(Player& player, Fall& f, double height_now) const {
  const bool first = f.spawn_landing;
  f.spawn_landing = false;
  const double height = f.top - height_now;
  if (first || height <= safe_fall_height) return;
  if (!settings().get_bool_or("enable_damage", false)) return;
  player.set_hp(player.hp() - static_cast<int>(std::floor(height - safe_fall_height)));
}

}  // namespace engine
