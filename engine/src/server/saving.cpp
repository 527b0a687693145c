// The server's side of world storage: checking and reading the world folder at start, and
// saving on leave, before a block unloads, every "save_interval" seconds of game time, and on
// request.
#include <cmath>

#include "engine/env.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"

namespace engine {

namespace {

double save_interval(const Settings& settings) {
  if (auto text = settings.get("save_interval")) {
    if (auto n = to_number(*text); n && std::isfinite(*n) && *n > 0) return *n;
  }
  return default_save_interval;
}

double unload_after_seconds(const Settings& settings) {
  if (auto text = settings.get("unload_after_seconds")) {
    if (auto n = to_number(*text); n && std::isfinite(*n) && *n >= 0) return *n;
  }
  return default_unload_after_seconds;
}

// The blocks that hold entities: an entity is in the block of its node, as the object store
// counts it.
void add_object_blocks(ObjectStore& objects, std::vector<NodePos>& out) {
  for (const ObjectHandle& handle : objects.all_objects()) {
    if (handle.is_player()) continue;
    if (const std::optional<Vec3> pos = handle.pos()) out.push_back(block_pos_of(pos->node()));
  }
}

// The stored form of the server's per-player data (a template only because that type is the
// server's private one).
template <class Data>
PlayerRecord record_of(const Data& data) {
  PlayerRecord record;
  record.pos = data.pos;
  record.yaw = data.yaw;
  record.pitch = data.pitch;
  record.hp = data.hp;
  record.breath = data.breath;
  record.wield_index = data.wield_index;
  if (data.inventory != nullptr) record.inventory = *data.inventory;
  return record;
}

}  // namespace

Status Server::open_world() {
  ENGINE_ASSERT(storage_ == nullptr);
  const std::optional<GameStart>& game = env_.game();
  if (!game || game->world_dir.empty()) return Status::success();
  storage_ = std::make_shared<WorldStorage>(game->world_dir, log());
  return storage_->open();
}

Status Server::load_world() {
  if (storage_ == nullptr) return Status::success();
  const Result<WorldTimes> times = storage_->read_times();
  if (!times) return Status::failure(times.error());
  // Calls deferred while the mods loaded keep their delays, counted from the stored time.
  const double shift = times->game_time - game_time_;
  for (Deferred& call : deferred_) call.due += shift;
  set_game_time(times->game_time);
  set_time_of_day(times->time_of_day);
  last_save_time_ = game_time_;

  if (Status auth = storage_->load_auth(auth_); !auth) return auth;
  auto players = storage_->load_players(*registry_);
  if (!players) return Status::failure(players.error());
  for (auto& [name, record] : *players) {
    PlayerData data;
    data.pos = record.pos;
    data.yaw = record.yaw;
    data.pitch = record.pitch;
    // A record of a dead player comes back alive, as save_player_data keeps it.
    data.hp = record.hp > 0 ? record.hp : max_hp;
    data.breath = std::min(record.breath, max_breath);
    data.wield_index = record.wield_index;
    if (record.inventory)
      data.inventory = std::make_unique<Inventory>(std::move(*record.inventory));
    player_data_.try_emplace(name, std::move(data));
  }
  if (Status blocks = storage_->load_blocks(*map_, objects_.get()); !blocks) return blocks;
  map_->set_block_source(
      [this](const NodePos& block_pos) { storage_->reload_block(*map_, block_pos); });
  // Registered after the object store's own, so the block's entities are stored by then.
  map_->on_block_unload([this](const NodePos& block_pos) { save_block_before_unload(block_pos); });
  return Status::success();
}

Status Server::save() {
  if (storage_ == nullptr) return Status::failure("This game has no world folder to save into.");
  for (const auto& player : players_) save_player_data(*player);
  std::map<std::string, PlayerRecord> players;
  for (const auto& [name, data] : player_data_) {
    players.emplace(name, record_of(data));
  }
  SaveContent content;
  content.map = map_.get();
  content.objects = objects_.get();
  add_object_blocks(*objects_, content.object_blocks);
  content.auth = &auth_;
  content.players = &players;
  content.times = {game_time_, time_of_day_, world_seed_};
  last_save_time_ = game_time_;
  auto saved = storage_->save(content);
  return saved ? Status::success() : Status::failure(saved.error());
}

void Server::save_if_due() {
  if (storage_ == nullptr) return;
  if (game_time_ - last_save_time_ < save_interval(settings())) return;
  // Chosen before the save, so that only blocks whose last state it commits go.
  const int radius = active_area_blocks(settings());
  std::vector<NodePos> idle;
  if (radius > 0) {
    idle = map_->idle_blocks(player_blocks(), unload_distance_blocks(settings()),
                             game_time_ - unload_after_seconds(settings()));
  }
  // A failure is logged, nothing unloads, and the next interval tries again.
  if (save().ok()) unload_far_blocks(idle);
}

void Server::unload_far_blocks(const std::vector<NodePos>& idle) {
  for (const NodePos& bp : idle) {
    if (map_->is_block_changed(bp)) continue;
    const NodePos min = block_min_of(bp);
    (void)map_->unload_area(min, min);
    (void)map_->drop_block(bp);
  }
}

void Server::save_block_before_unload(const NodePos& block_pos) {
  // The block goes out in a save of everything, so that its items and the players' always
  // come from one save. Blocks of the same unload that this save wrote are unchanged by the
  // time their turn comes, and so are their objects.
  if (!map_->is_block_changed(block_pos) &&
      storage_->holds_objects(block_pos, objects_->records_for_block(block_pos))) {
    return;
  }
  (void)save();  // a failure is logged; the block stays in memory with its changed mark
}

}  // namespace engine
