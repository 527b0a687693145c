// Loading and saving a world folder: which blocks, players and records go where, and when.
#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <variant>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"
#include "storage/storage_local.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Larger than any world.conf the app or a person writes.
constexpr std::uintmax_t max_conf_size = 16u << 20;

// The threads a save makes its records on: a few, as the records of a save are short work.
unsigned save_threads() {
  constexpr unsigned most = 4;
  return std::clamp(std::thread::hardware_concurrency(), 1u, most);
}

std::string block_text(std::int64_t key) {
  return pos_text(pos_from_key(key));
}

// One field of a player row that did not read: its name and why.
struct FieldProblem {
  const char* field;
  std::string why;
};

// The record of a row: every field that reads, the default for each that does not.
PlayerRecord player_record(const PlayerRow& row, const Registry& registry,
                           std::vector<FieldProblem>& problems) {
  PlayerRecord record;
  record.breath = max_breath;
  const auto finite = [](const std::optional<double>& v) { return v && std::isfinite(*v); };
  if (finite(row.x) && finite(row.y) && finite(row.z)) {
    record.pos = Vec3{*row.x, *row.y, *row.z};
  } else {
    problems.push_back({"position", "a coordinate that is no number"});
  }
  if (finite(row.yaw)) {
    record.yaw = *row.yaw;
  } else {
    problems.push_back({"yaw", "no number"});
  }
  if (finite(row.pitch)) {
    record.pitch = *row.pitch;
  } else {
    problems.push_back({"pitch", "no number"});
  }
  if (row.hp && *row.hp >= 0 && *row.hp <= max_hp) {
    record.hp = static_cast<int>(*row.hp);
  } else {
    problems.push_back({"hp", "hit points out of range"});
  }
  if (row.breath && *row.breath >= 0 && *row.breath <= 65535) {
    record.breath = static_cast<int>(*row.breath);
  } else {
    problems.push_back({"breath", "breath out of range"});
  }
  if (row.wield_index && *row.wield_index >= 0 && *row.wield_index < hotbar_size) {
    record.wield_index = static_cast<int>(*row.wield_index);
  } else {
    problems.push_back({"wield_index", "a wield index out of range"});
  }
  if (!row.inventory) {
    problems.push_back({"inventory", "no inventory"});
  } else {
    Inventory inventory(&registry);
    if (Status decoded = decode_inventory(*row.inventory, inventory); decoded) {
      record.inventory = std::move(inventory);
    } else {
      problems.push_back({"inventory", decoded.error});
    }
  }
  return record;
}

std::optional<std::string> auth_row_problem(const AuthRow& row) {
  if (!row.password_hash) return "no password hash";
  if (!row.privileges) return "no privilege list";
  if (!row.last_login_readable) return "a last login that is no whole number";
  return std::nullopt;
}

}  // namespace

WorldStorage::WorldStorage(fs::path world_dir, Log& log)
    : world_dir_(std::move(world_dir)), log_(log) {}

WorldStorage::~WorldStorage() = default;

fs::path WorldStorage::db_path() const {
  return world_dir_ / world_db_file;
}

fs::path WorldStorage::conf_path() const {
  return world_dir_ / world_conf_file;
}

Result<WorldDatabase*> WorldStorage::database(bool create) {
  using R = Result<WorldDatabase*>;
  if (db_ != nullptr) return R(db_.get());
  std::error_code ec;
  if (!create && !fs::exists(db_path(), ec)) return R(nullptr);
  auto opened =
      WorldDatabase::open(db_path(), create, fault_vfs_ != nullptr ? fault_vfs_->name() : nullptr);
  if (!opened) return R::failure(opened.error());
  db_ = std::move(opened).value();
  return R(db_.get());
}

Status WorldStorage::open() {
  // Not logged: the world is not played, and the caller says why.
  auto db = database(false);
  return db ? Status::success() : Status::failure(db.error());
}

void WorldStorage::set_write_fault_hook(WriteFaultHook hook) {
  db_.reset();
  fault_vfs_.reset();
  fault_hook_ = std::move(hook);
  if (fault_hook_) fault_vfs_ = std::make_unique<FaultVfs>(fault_hook_);
}

Result<WorldTimes> WorldStorage::read_times() {
  using R = Result<WorldTimes>;
  WorldTimes times;
  std::optional<double> game_time;
  std::optional<double> time_of_day;
  auto db = database(false);
  if (!db) return R::failure(db.error());
  if (*db != nullptr) {
    auto values = (*db)->read_world_values();
    if (!values) {
      log_.error(values.error());
      return R::failure(values.error());
    }
    if (auto it = values->find("game_time"); it != values->end()) game_time = it->second;
    if (auto it = values->find("time_of_day"); it != values->end()) time_of_day = it->second;
  }
  if (!game_time && !time_of_day) {
    // A world saved before the database held its times keeps them in world.conf.
    const SettingsFile conf = SettingsFile::read(conf_path());
    if (auto text = conf.get("game_time")) game_time = to_number(*text);
    if (auto text = conf.get("time_of_day")) time_of_day = to_number(*text);
  }
  if (game_time && std::isfinite(*game_time) && *game_time >= 0) times.game_time = *game_time;
  if (time_of_day && std::isfinite(*time_of_day)) {
    const double day = std::fmod(*time_of_day, 1.0);
    times.time_of_day = day < 0 ? day + 1.0 : day;
  }
  return R(times);
}

Status WorldStorage::write_seed(std::uint64_t seed) {
  std::error_code ec;
  std::string text;
  if (fs::exists(conf_path(), ec)) {
    // An unreadable world.conf is left alone rather than replaced by one without its game.
    auto read = read_file_bounded(conf_path(), max_conf_size);
    if (!std::holds_alternative<std::string>(read)) {
      return Status::failure("cannot read " + conf_path().string());
    }
    text = std::move(std::get<std::string>(read));
  }
  SettingsFile conf = SettingsFile::parse(text);
  if (conf.get("seed")) return Status::success();
  conf.set("seed", std::to_string(seed));
  if (fault_hook_ && fault_hook_("replace " + std::string(world_conf_file))) {
    return Status::failure("cannot write " + conf_path().string() + ": refused by the fault hook");
  }
  return conf.write(conf_path());
}

Status WorldStorage::load_blocks(Map& map, ObjectStore* objects) {
  auto db = database(false);
  if (!db) {
    log_.error(db.error());
    return Status::failure(db.error());
  }
  if (*db == nullptr) return Status::success();
  return (*db)->read_blocks([&](std::int64_t key, std::string_view bytes) {
    const NodePos bp = pos_from_key(key);
    Result<BlockRecord> record = decode_block_record(bytes, map.registry());
    if (!record) {
      damaged_blocks_.insert(key);
      // A block made before the world was read stays in play, but is never saved over this.
      if (map.find_block(bp) == nullptr) map.mark_block_unreadable(bp);
      log_.error("The stored block at " + block_text(key) + " is damaged (" + record.error() +
                 "); it is left as it is in " + std::string(world_db_file) +
                 " and reads as not loaded.");
      return;
    }
    if (record->block) {
      if (map.is_block_loaded(bp)) {
        log_.write(LogLevel::warning, "The block at " + block_text(key) +
                                          " was made before the world was read; the stored "
                                          "one is not used.");
        return;
      }
      map.store_block(bp, std::move(*record->block), record->stored_at);
    }
    if (!record->objects.empty()) {
      // As read, so that the next save gives the entities that were active their time.
      saved_objects_[key] = encode_objects(record->objects);
      for (StoredObject& o : record->objects) {
        if (!o.stored_at) o.stored_at = map.game_time();
      }
      if (objects != nullptr) objects->set_stored_objects(bp, std::move(record->objects));
    }
  });
}

Result<BlockRecord> WorldStorage::read_block(Map& map, const NodePos& block_pos) {
  using R = Result<BlockRecord>;
  const std::int64_t key = pos_key(block_pos);
  auto db = database(false);
  if (!db) return R::failure(db.error());
  if (*db == nullptr) return R::failure("there is no " + std::string(world_db_file));
  auto bytes = (*db)->read_block(key);
  if (!bytes) return R::failure(bytes.error());
  if (!*bytes) return R::failure("the record is missing");
  return decode_block_record(**bytes, map.registry());
}

void WorldStorage::reload_block(Map& map, const NodePos& block_pos) {
  Result<BlockRecord> record = read_block(map, block_pos);
  if (record && record->block) {
    // The objects never left the object store.
    map.store_block(block_pos, std::move(*record->block), record->stored_at);
    return;
  }
  if (record) record = Result<BlockRecord>::failure("the record holds no nodes");
  damaged_blocks_.insert(pos_key(block_pos));
  map.mark_block_unreadable(block_pos);
  log_.error("The stored block at " + pos_text(block_pos) + " cannot be read again (" +
             record.error() + "); it reads as not loaded.");
}

bool WorldStorage::holds_objects(const NodePos& block_pos,
                                 const std::vector<StoredObject>& records) const {
  auto saved = saved_objects_.find(pos_key(block_pos));
  const std::string before = saved != saved_objects_.end() ? saved->second : std::string();
  return before == (records.empty() ? std::string() : encode_objects(records));
}

Result<std::map<std::string, PlayerRecord>> WorldStorage::load_players(const Registry& registry) {
  using R = Result<std::map<std::string, PlayerRecord>>;
  std::map<std::string, PlayerRecord> players;
  auto db = database(false);
  if (!db) {
    log_.error(db.error());
    return R::failure(db.error());
  }
  if (*db == nullptr) return R(std::move(players));
  Status read = (*db)->read_players([&](const PlayerRow& row) {
    std::vector<FieldProblem> problems;
    PlayerRecord record = player_record(row, registry, problems);
    for (const FieldProblem& problem : problems) {
      log_.write(LogLevel::warning, "The stored player \"" + escape_control_chars(row.name) +
                                        "\" has a damaged field \"" + problem.field + "\" (" +
                                        problem.why +
                                        "); it takes its default, and the stored "
                                        "record is kept.");
    }
    if (!problems.empty()) damaged_players_.insert(row.name);
    players.emplace(row.name, std::move(record));
  });
  if (!read) {
    log_.error(read.error);
    return R::failure(read.error);
  }
  return R(std::move(players));
}

Status WorldStorage::load_auth(AuthHandler& auth) {
  auto db = database(false);
  if (!db) {
    log_.error(db.error());
    return Status::failure(db.error());
  }
  if (*db == nullptr) return Status::success();
  Status read = (*db)->read_auth([&](const AuthRow& row) {
    if (std::optional<std::string> problem = auth_row_problem(row)) {
      damaged_auth_.insert(row.name);
      log_.error("The stored authentication record of \"" + row.name + "\" is damaged (" +
                 *problem + "); it reads as missing and is kept.");
      return;
    }
    if (auth.exists(row.name)) return;
    Status created =
        auth.create(row.name, *row.password_hash, make_privset(parse_priv_list(*row.privileges)));
    if (created && row.last_login) created = auth.record_login(row.name, *row.last_login);
    if (!created) log_.error("Cannot restore the record of \"" + row.name + "\": " + created.error);
  });
  if (!read) log_.error(read.error);
  return read;
}

Result<SaveReport> WorldStorage::save(const SaveContent& content) {
  using R = Result<SaveReport>;
  ENGINE_ASSERT(content.map != nullptr);
  ENGINE_ASSERT(content.auth != nullptr && content.players != nullptr);
  Map& map = *content.map;
  auto opened = database(true);
  if (!opened) {
    log_.error("Saving failed: " + opened.error());
    return R::failure(opened.error());
  }
  WorldDatabase& db = **opened;

  // Which blocks to look at: those the map changed, and every block that holds objects now
  // or held them at the last save (objects move without the map knowing).
  std::set<std::int64_t> changed;
  for (const NodePos& bp : map.changed_blocks()) changed.insert(pos_key(bp));
  std::set<std::int64_t> candidates = changed;
  for (const auto& entry : saved_objects_) candidates.insert(entry.first);
  if (content.objects != nullptr) {
    for (const NodePos& bp : content.objects->blocks_with_stored_objects()) {
      candidates.insert(pos_key(bp));
    }
    // Many entities share a block: each block goes into the ordered set once.
    std::unordered_set<std::int64_t> object_blocks;
    object_blocks.reserve(content.object_blocks.size());
    for (const NodePos& bp : content.object_blocks) object_blocks.insert(pos_key(bp));
    candidates.insert(object_blocks.begin(), object_blocks.end());
  }

  // What the save writes, in block order; the records are made once everything is gathered.
  // Lines about the blocks are kept with the position they come at, so the log reads as if
  // each block had been encoded as it was reached.
  struct Write {
    std::int64_t key = 0;
    bool remove = false;  // delete the row
    const Block* block = nullptr;
    double stored_at = 0;
    std::vector<StoredObject> objects;
    std::unique_ptr<BlockRecord> dropped;  // a block handed back to storage, read again
    std::string encoded_objects;           // the record's objects section, once it is made
  };
  struct Line {
    std::size_t before_write;
    LogLevel level;
    std::string text;
  };
  std::vector<Write> writes;
  std::vector<Line> lines;
  for (std::int64_t key : candidates) {
    const NodePos bp = pos_from_key(key);
    std::vector<StoredObject> objects;
    if (content.objects != nullptr) objects = content.objects->records_for_block(bp);
    if (damaged_blocks_.count(key) != 0) {
      if (!objects.empty()) {
        lines.push_back({writes.size(), LogLevel::warning,
                         "Objects in the damaged block at " + block_text(key) + " are not saved."});
      }
      continue;
    }
    // A block the map did not change is written when its objects did.
    if (changed.count(key) == 0) {
      auto saved = saved_objects_.find(key);
      const std::string& before = saved != saved_objects_.end() ? saved->second : std::string();
      if ((objects.empty() ? std::string() : encode_objects(objects)) == before) continue;
    }
    Write w;
    w.key = key;
    w.block = map.find_block(bp);
    w.stored_at = map.timers_current_at(bp);
    // A block handed back to storage is written again from its stored record.
    if (w.block == nullptr && map.is_block_dropped(bp)) {
      Result<BlockRecord> read = read_block(map, bp);
      if (!read || !read->block) {
        lines.push_back({writes.size(), LogLevel::error,
                         "Objects in the block at " + block_text(key) +
                             " are not saved: its stored record cannot be read again."});
        continue;
      }
      w.dropped = std::make_unique<BlockRecord>(std::move(read).value());
      w.block = &*w.dropped->block;
      w.stored_at = w.dropped->stored_at;
    }
    w.remove = w.block == nullptr && objects.empty();
    if (!w.remove) w.objects = std::move(objects);
    writes.push_back(std::move(w));
  }

  // The records are made on a few threads while the rows go in: from here until the last one
  // is made nothing changes the map, the registry or the objects gathered. Their lines are
  // logged once every record is made, in block order among the lines gathered above.
  std::vector<BlockRecordSource> sources;
  for (const Write& w : writes) {
    if (!w.remove) sources.push_back({w.block, w.stored_at, &w.objects, pos_from_key(w.key)});
  }
  std::vector<Line> ordered;
  auto line = lines.begin();
  SaveReport report;
  Status written = Status::success();
  {
    BlockRecordBatch batch(sources, map.registry(), save_threads());
    std::size_t taken = 0;
    std::size_t source = 0;
    // The record of the next write (nothing for a row to delete), its lines kept in order.
    auto take_next = [&]() -> std::string {
      const std::size_t i = taken++;
      for (; line != lines.end() && line->before_write == i; ++line) {
        ordered.push_back(std::move(*line));
      }
      if (writes[i].remove) return {};
      EncodedBlockRecord record = batch.take(source++);
      for (std::string& error : record.errors) {
        ordered.push_back({i, LogLevel::error, std::move(error)});
      }
      writes[i].encoded_objects = std::move(record.objects);
      return std::move(record.bytes);
    };
    auto write_all = [&]() -> Status {
      if (Status s = db.begin(); !s) return s;
      for (const Write& w : writes) {
        const std::string bytes = take_next();
        Status s = w.remove ? db.delete_block(w.key) : db.put_block(w.key, bytes);
        if (!s) return s;
        ++(w.remove ? report.blocks_deleted : report.blocks_written);
      }
      for (const auto& [name, record] : *content.players) {
        // A position or inventory that did not read is not written over until the player has
        // joined and has its own again: the stored row stays as it is, damage and all.
        if (!record.pos || !record.inventory) continue;
        if (damaged_players_.count(name) != 0) {
          if (Status s = db.keep_aside(RowKind::player, name); !s) return s;
        }
        if (Status s = db.put_player(name, record); !s) return s;
        ++report.players_written;
      }
      for (const auto& [name, record] : content.auth->records()) {
        if (damaged_auth_.count(name) != 0) {
          if (Status s = db.keep_aside(RowKind::auth, name); !s) return s;
        }
        if (Status s = db.put_auth(name, record); !s) return s;
        ++report.auth_written;
      }
      if (Status s = db.put_world_value("game_time", content.times.game_time); !s) return s;
      if (Status s = db.put_world_value("time_of_day", content.times.time_of_day); !s) return s;
      return db.commit();
    };
    // The seed goes to world.conf first: a database holding a save then always has the seed
    // its terrain came from beside it, whatever point a save is interrupted at.
    written = write_seed(content.times.seed);
    if (written) {
      written = write_all();
      if (!written) db.rollback();
    }
    // A failed save still makes every record, for the lines about them.
    while (taken < writes.size()) static_cast<void>(take_next());
  }
  for (; line != lines.end(); ++line) ordered.push_back(std::move(*line));
  for (Line& l : ordered) log_.write(l.level, std::move(l.text));
  if (!written) {
    log_.error("Saving failed; the previous save stays: " + written.error);
    return R::failure(written.error);
  }

  // Committed: only now do the marks move, so a failed save is retried in full next time.
  for (Write& w : writes) {
    if (w.encoded_objects.empty()) {
      saved_objects_.erase(w.key);
    } else {
      saved_objects_[w.key] = std::move(w.encoded_objects);
    }
  }
  for (std::int64_t key : changed) map.mark_block_saved(pos_from_key(key));
  last_save_ = report;
  for (const auto& [name, record] : *content.players) {
    if (record.pos && record.inventory) damaged_players_.erase(name);
  }
  for (const auto& entry : content.auth->records()) damaged_auth_.erase(entry.first);
  return R(report);
}

std::vector<NodePos> WorldStorage::damaged_blocks() const {
  std::vector<NodePos> out;
  out.reserve(damaged_blocks_.size());
  for (std::int64_t key : damaged_blocks_) out.push_back(pos_from_key(key));
  return out;
}

}  // namespace engine
