// Joining, leaving, death and respawn.
#include <algorithm>
#include <cmath>

#include "engine/env.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

// The ground search for the default spawn looks at this column range.
constexpr int spawn_search_top = 64;
// Both ends are included, so the search covers 129 nodes from y 64 down to y -64.
constexpr int spawn_search_bottom = -64;

// How far around a joining player, in nodes, the map is loaded.
constexpr int join_load_radius = 16;

// Loads a cube of 33 nodes a side, the player's own node plus 16 each way.
void load_around(Map& map, const Vec3& pos) {
  const NodePos centre = pos.node();
  const NodePos reach{join_load_radius, join_load_radius, join_load_radius};
  map.load_area(centre - reach, centre + reach);
}

}  // namespace

void Server::load_around_players() {
  for (const auto& player : players_) load_around(*map_, player->pos());
}

// One entry per player in joining order, so two players in the same block give that block twice.
std::vector<NodePos> Server::player_blocks() const {
  std::vector<NodePos> out;
  out.reserve(players_.size());
  for (const auto& player : players_) out.push_back(block_pos_of(player->pos().node()));
  return out;
}

void Server::update_active_area() {
  map_->set_active_area(player_blocks(), active_area_blocks(settings()));
}

// A "spawn_point" that parses wins; otherwise the column at x 0, z 0 is searched from the top
// down. Nodes not loaded are passed over like air, so the search finds ground only where the
// column is in memory. A node without a definition counts as ground, as it does in cell_at().
// Ground at y 8 gives y 9, half a node above its top at 8.5, and fall() brings the player down the
// rest.
Vec3 Server::spawn_position() const {
  if (auto text = settings().get("spawn_point")) {
    if (auto p = parse_coords(*text)) return *p;
  }
  for (int y = spawn_search_top; y >= spawn_search_bottom; --y) {
    const Node node = map_->get_node(NodePos{0, y, 0});
    if (node.name == "air" || node.name == "ignore") continue;
    const NodeDef* def = registry_->find_node(node.name);
    if (def == nullptr || def->solid) return Vec3{0, double(y + 1), 0};
  }
  return Vec3{0, 1, 0};
}

Result<Player*> Server::join(const std::string& name) {
  if (!valid_player_name(name)) {
    // A name that failed the check may hold control characters, so it is escaped here; the
    // messages further down use names that passed.
    return Result<Player*>::failure("Invalid player name \"" + escape_control_chars(name) +
                                    "\": use 1 to 20 letters, digits, \"_\" or \"-\".");
  }
  if (player_by_name(name) != nullptr) {
    return Result<Player*>::failure("Player " + name + " is already connected.");
  }
  if (!auth_.exists(name)) {
    const std::string privs = settings().get("new_player_privs").value_or("interact, shout");
    Status created = auth_.create(name, "", make_privset(parse_priv_list(privs)));
    ENGINE_ASSERT(created.ok());
  }
  Status login = auth_.record_login(name, static_cast<std::int64_t>(game_time_));
  ENGINE_ASSERT(login.ok());

  players_.push_back(std::make_unique<Player>(*this, name));
  Player& player = *players_.back();
  player.object_id_ = objects_->add_player(player);
  auto saved = player_data_.find(name);
  // Kept in a variable because save_player_data() below adds the record, after which a new lookup
  // would find it.
  const bool is_new = saved == player_data_.end();
  // The ground search needs the spawn column in being.
  auto place_at_spawn = [&] {
    map_->load_area(NodePos{0, spawn_search_bottom, 0}, NodePos{0, spawn_search_top, 0});
    player.set_pos(spawn_position());
  };
  if (is_new) {
    place_at_spawn();
  } else {
    const std::optional<Vec3>& stored = saved->second.pos;
    if (stored && point_within_world_limit(*stored)) {
      player.set_pos(*stored);
    } else if (stored) {
      // An older or damaged save: the player would start nowhere.
      log().write(LogLevel::warning, "The stored position " + pos_text(*stored) + " of " + name +
                                         " lies beyond the world limit; " + name +
                                         " starts at the spawn position.");
      place_at_spawn();
    } else {
      place_at_spawn();  // the stored position did not read (logged when the world was read)
    }
    player.set_look(saved->second.yaw, saved->second.pitch);
    player.hp_ = saved->second.hp;
    if (saved->second.inventory != nullptr) *player.inventory_ = *saved->second.inventory;
    player.set_wield_index(saved->second.wield_index);
    // A full breath makes no entry in breath_.
    if (saved->second.breath < max_breath) breath_[&player].breath = saved->second.breath;
  }
  // The player's surroundings are active at once: its callbacks and actions before the next
  // step see the entities there.
  load_around(*map_, player.pos());
  update_active_area();
  log().action(name + " joins game.");
  if (is_new) {
    save_player_data(player);
    // A callback may register another, so the loop goes by index and calls a copy that stays whole
    // if the list moves. It may also make the player leave, and then the rest are skipped.
    for (std::size_t i = 0; i < new_player_callbacks_.size() && player.is_valid(); ++i) {
      auto fn = new_player_callbacks_[i];
      fn(player);
    }
  }
  for (std::size_t i = 0; i < join_callbacks_.size() && player.is_valid(); ++i) {
    auto fn = join_callbacks_[i];
    fn(player);
  }
  // A new-player or join callback may have moved the player (a world's start point).
  if (player.is_valid()) {
    load_around(*map_, player.pos());
    update_active_area();
  }
  // Not null even when a callback removed the player: the object then lives on in left_players_,
  // and is_valid() tells the difference.
  return &player;
}

Status Server::leave(const std::string& name) {
  if (player_by_name(name) == nullptr)
    return Status::failure("No connected player named " + name + ".");
  return leave_players({name});
}

// Names that are not connected, or that come twice, are passed over. All removals share one save,
// and a failed save is reported although the players are already gone.
Status Server::leave_players(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (player_by_name(name) != nullptr) remove_player(name);
  }
  if (storage_ == nullptr) return Status::success();
  return save();
}

// The player must be connected. Callbacks run first, while the player is still valid and listed,
// and the data is saved after them so that it holds what they changed.
void Server::remove_player(const std::string& name) {
  auto it = std::find_if(players_.begin(), players_.end(),
                         [&](const auto& p) { return p->player_name() == name; });
  ENGINE_ASSERT(it != players_.end());
  Player& player = **it;
  for (std::size_t i = 0; i < leave_callbacks_.size(); ++i) {
    auto fn = leave_callbacks_[i];
    fn(player);
  }
  save_player_data(player);
  objects_->remove_player(player.object_id_);
  player.valid_ = false;
  player.open_form_.reset();
  damage_clock_.erase(&player);
  falls_.erase(&player);
  // The object is moved, not destroyed, so pointers to it stay usable. The emptied slot must go at
  // once, since the loops over players_ dereference every element.
  left_players_.push_back(std::move(*it));
  players_.erase(it);
  log().action(name + " leaves game.");
}

// Updates only the record in memory; save() writes the records to the world folder. The inventory
// is copied, so later changes to the player's own do not reach the record.
void Server::save_player_data(const Player& player) {
  PlayerData& data = player_data_[player.player_name()];
  data.pos = player.pos();
  data.yaw = player.look_yaw();
  data.pitch = player.look_pitch();
  // A player who leaves while dead joins again alive with full health.
  data.hp = player.is_dead() ? max_hp : player.hp();
  data.inventory = std::make_unique<Inventory>(player.inventory());
  data.breath = breath_of(player);
  data.wield_index = player.wield_index();
}

Player* Server::player_by_name(const std::string& name) const {
  for (const auto& p : players_) {
    if (p->player_name() == name) return p.get();
  }
  return nullptr;
}

// A snapshot of pointers the server still owns: joins and leaves after the call do not change the
// list.
std::vector<Player*> Server::connected_players() const {
  std::vector<Player*> out;
  out.reserve(players_.size());
  for (const auto& p : players_) out.push_back(p.get());
  return out;
}

void Server::player_died(Player& player) {
  // One death is logged and announced once; the mark stays until respawn() clears it, and
  // move_players() skips the player meanwhile.
  if (player.dead_) return;
  player.dead_ = true;
  player.open_form_.reset();
  log().action(player.player_name() + " dies at " + pos_text(player.pos().rounded()) + ".");
  send_chat(player.player_name(), "You died.");
}

void Server::respawn(Player& player) {
  if (!player.is_valid()) return;
  player.dead_ = false;
  player.hp_ = max_hp;
  bool claimed = false;
  for (std::size_t i = 0; i < respawn_callbacks_.size(); ++i) {
    auto fn = respawn_callbacks_[i];
    // Every callback runs; one true result is enough to claim the placement.
    if (fn(player)) claimed = true;
  }
  // A callback that claims the placement has to set the position itself; otherwise the player
  // stays where they died.
  if (!claimed) player.set_pos(spawn_position());
  falls_[&player] = Fall{};  // the landing from the respawn point costs nothing
  load_around(*map_, player.pos());
  log().action(player.player_name() + " respawns at " + pos_text(player.pos()) + ".");
}

}  // namespace engine
