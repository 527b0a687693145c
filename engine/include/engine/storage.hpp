// World storage: a world folder's world.conf (the world's configuration: game id, seed) and
// world.sqlite (blocks, players, authentication records, and the world-level values game
// time and time of day).
//
// Guarantees:
// - Everything one save writes (changed blocks, every player record, stored objects,
//   authentication records, game time and time of day) is one SQLite transaction, so a save
//   interrupted at any point (the process killed, a write failing) leaves the previous
//   complete save, and item counts across players and containers always come from one save.
//   The one thing written to world.conf, a seed it does not hold yet, is written before that
//   transaction: a world.sqlite that holds a save has its seed in world.conf.
// - A world.sqlite that is no database, is damaged, lacks a table or was written by a newer
//   version is refused when the storage opens, before anything is written to it.
// - A block is one versioned binary record, zlib-compressed: its name table, content ids,
//   param1, param2 (a block of one node throughout keeps that node once), metadata fields
//   and inventories, node timers and stored objects with the game time each was stored.
//   Records of every earlier version are read. Blocks
//   the map has not changed since the last save, whose objects are unchanged too, are not
//   rewritten.
// - Loading resolves stored node and item names through the registry's aliases, forced ones
//   included; a name that is no registered node stays as it is (an unregistered node).
// - Damaged data is never overwritten by less: a block record that does not decode is logged
//   at "error" with its position, stays in the database as it is, and its block reads as not
//   loaded ("ignore") for the rest of the run. A player record's field that does not read
//   takes its default (logged at "warning" with the player and the field) and the rest of the
//   record is used; a damaged authentication record is logged and reads as missing. When such
//   a record is saved again, the damaged row is first copied aside into damaged_records; a
//   player whose position or inventory did not read is saved again only once it has joined.
// - Every SQL statement is a prepared statement with bound parameters.
// - Every visible order is fixed: blocks in block order, players and records by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/auth.hpp"
#include "engine/core.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/vec.hpp"

namespace engine {

class Log;

inline constexpr std::string_view world_conf_file = "world.conf";
inline constexpr std::string_view world_db_file = "world.sqlite";
// The setting "save_interval" (seconds of game time between saves) when unset or unreadable.
inline constexpr double default_save_interval = 30.0;

// The version written into every block record; older versions are read, newer refused.
inline constexpr std::uint8_t block_record_version = 3;

// One block as the database keeps it. block is nothing for a record that only keeps objects
// (entities stored where the map never made a block).
struct BlockRecord {
  std::optional<Block> block;
  double stored_at = 0;  // the game time the block's timers were last advanced to
  std::vector<StoredObject> objects;
};

// The record's bytes: version byte, then the zlib-compressed body. A timer that could not be
// read back (storable_timer) is left out, with an "error" line in log when one is given
// naming its node in the block at block_pos.
[[nodiscard]] std::string encode_block_record(const Block* block, double stored_at,
                                              const std::vector<StoredObject>& objects,
                                              const Registry& registry, Log* log = nullptr,
                                              const NodePos& block_pos = {});
// What one record is made of: encode_block_record's arguments. The block and the objects must
// stay as they are until the records are made.
struct BlockRecordSource {
  const Block* block = nullptr;
  double stored_at = 0;
  const std::vector<StoredObject>* objects = nullptr;  // never null
  NodePos block_pos;
};
// One record made: its bytes, the lines encode_block_record would have logged at "error", and
// the record's objects section on its own ("" when it holds no objects), which a save keeps to
// tell later whether the block's objects changed.
struct EncodedBlockRecord {
  std::string bytes;
  std::vector<std::string> errors;
  std::string objects;
};
// Encodes records as encode_block_record does, with one compression state for all of them.
class BlockRecordEncoder {
 public:
  BlockRecordEncoder();
  ~BlockRecordEncoder();
  BlockRecordEncoder(const BlockRecordEncoder&) = delete;
  BlockRecordEncoder& operator=(const BlockRecordEncoder&) = delete;

  [[nodiscard]] std::string encode(const Block* block, double stored_at,
                                   const std::vector<StoredObject>& objects,
                                   const Registry& registry, Log* log = nullptr,
                                   const NodePos& block_pos = {});
  // The same, with the lines it would log at "error" and the objects section handed back.
  [[nodiscard]] EncodedBlockRecord encode(const BlockRecordSource& source,
                                          const Registry& registry);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// The records of a run of sources, each byte for byte what encode_block_record makes of it,
// made on up to max_threads threads (the calling one among them), each with its own
// compression state. Helper threads start with the batch and take sources in order; a run of
// a few dozen sources or fewer gets none. The threads only read the sources and the
// registry, so neither may change while the batch lives.
class BlockRecordBatch {
 public:
  BlockRecordBatch(std::span<const BlockRecordSource> sources, const Registry& registry,
                   unsigned max_threads);
  // Hands out no more sources and waits for the helpers.
  ~BlockRecordBatch();
  BlockRecordBatch(const BlockRecordBatch&) = delete;
  BlockRecordBatch& operator=(const BlockRecordBatch&) = delete;

  // The record of source i, taken once. Until it is made, the calling thread makes the next
  // sources not yet taken itself, then waits for the helper that has it.
  [[nodiscard]] EncodedBlockRecord take(std::size_t i);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a record back (every version written so far); a failure names what is wrong. Names go
// through aliases and get content ids from the registry.
[[nodiscard]] Result<BlockRecord> decode_block_record(std::string_view bytes, Registry& registry);

// An inventory's lists (names, widths, sizes, item strings) as bytes, and back.
[[nodiscard]] std::string encode_inventory(const Inventory& inventory);
// Replaces the lists of `into`; a failure leaves `into` unchanged.
[[nodiscard]] Status decode_inventory(std::string_view bytes, Inventory& into);

// What is kept of a player between visits. Read back by load_players, a field that did not
// read holds its default: nothing for the position and the inventory (the server places the
// player and gives the lists a new player has), 0 for the look and the wield index, full hit
// points and full breath.
struct PlayerRecord {
  std::optional<Vec3> pos;
  double yaw = 0;
  double pitch = 0;
  int hp = max_hp;
  int breath = 0;
  int wield_index = 0;
  std::optional<Inventory> inventory;
};

// The world-level values of a save.
struct WorldTimes {
  double game_time = 0;
  double time_of_day = 0.5;
  // The seed the world's terrain comes from; written to world.conf only when it has none, so
  // a world keeps the seed it was first played with.
  std::uint64_t seed = 0;
};

// A test's hook into what world storage writes: asked before every change a save makes to a
// file of the world folder (each write, sync, truncation and deletion of world.sqlite and its
// journal, and the rewrite of world.conf), with what is changed ("write world.sqlite-wal",
// "replace world.conf"). A true result fails that change as a full disk would.
using WriteFaultHook = std::function<bool(const std::string& what)>;

// What one save writes: every changed block and the objects of every block, the players given,
// every authentication record and the times.
struct SaveContent {
  Map* map = nullptr;
  const ObjectStore* objects = nullptr;  // may be null: no objects are saved
  // The blocks that hold live entities now (their records come from records_for_block).
  std::vector<NodePos> object_blocks;
  const AuthHandler* auth = nullptr;
  // By name; a player not listed keeps its stored record.
  const std::map<std::string, PlayerRecord>* players = nullptr;
  WorldTimes times;
};

// What a save wrote, for logs and tests.
struct SaveReport {
  int blocks_written = 0;
  int blocks_deleted = 0;
  int players_written = 0;
  int auth_written = 0;
};

class WorldDatabase;
class FaultVfs;

// The storage of one world folder. Nothing is created before the first save. Errors are
// returned, and those of loading and saving also logged at "error"; nothing throws.
class WorldStorage {
 public:
  // log must outlive the storage.
  WorldStorage(std::filesystem::path world_dir, Log& log);
  ~WorldStorage();
  WorldStorage(const WorldStorage&) = delete;
  WorldStorage& operator=(const WorldStorage&) = delete;

  [[nodiscard]] const std::filesystem::path& world_dir() const { return world_dir_; }
  [[nodiscard]] std::filesystem::path db_path() const;
  [[nodiscard]] std::filesystem::path conf_path() const;

  // Opens world.sqlite when there is one, checking it as guaranteed above; a world whose
  // database fails must not be played. The message names the file and the database's reason.
  Status open();

  // Game time and time of day: world.sqlite's once a save has put them there, else
  // world.conf's (a world saved before the database held them), else the defaults.
  [[nodiscard]] Result<WorldTimes> read_times();

  // Loading. Each reads what world.sqlite holds (nothing when the file does not exist yet).
  // Every readable block goes into the map as stored (not loaded) and its objects into the
  // store; every undecodable one is logged and marked unreadable in the map.
  Status load_blocks(Map& map, ObjectStore* objects);
  // Puts a block that the map dropped back into it from its record (the map's block source);
  // a record that no longer reads is logged and the block marked unreadable.
  void reload_block(Map& map, const NodePos& block_pos);
  // Whether the last save (or loading) left exactly these object records for the block.
  [[nodiscard]] bool holds_objects(const NodePos& block_pos,
                                   const std::vector<StoredObject>& records) const;
  // The player records, by name.
  [[nodiscard]] Result<std::map<std::string, PlayerRecord>> load_players(const Registry& registry);
  // Puts every readable authentication record into the handler (names it already has are
  // left as they are).
  Status load_auth(AuthHandler& auth);

  // Saving: one transaction; on failure nothing of it is written and the map keeps its
  // changed marks, so the next save writes it all again. The block records of a save are
  // made by a BlockRecordBatch: the save's own thread keeps the database and the log.
  Result<SaveReport> save(const SaveContent& content);

  // What the last successful save wrote.
  [[nodiscard]] const SaveReport& last_save() const { return last_save_; }
  // Positions of block records that did not decode in this run, in block order.
  [[nodiscard]] std::vector<NodePos> damaged_blocks() const;

  // Asks the hook before every later change to the world folder's files; the database is
  // reopened through it at its next use.
  void set_write_fault_hook(WriteFaultHook hook);

 private:
  [[nodiscard]] Result<WorldDatabase*> database(bool create);
  [[nodiscard]] Result<BlockRecord> read_block(Map& map, const NodePos& block_pos);
  Status write_seed(std::uint64_t seed);

  std::filesystem::path world_dir_;
  Log& log_;
  WriteFaultHook fault_hook_;
  std::unique_ptr<FaultVfs> fault_vfs_;  // before db_, so it goes after the database closes
  std::unique_ptr<WorldDatabase> db_;
  // The encoded objects of each block as last loaded or saved, to see which changed.
  std::map<std::int64_t, std::string> saved_objects_;
  std::set<std::int64_t> damaged_blocks_;
  std::set<std::string> damaged_players_;
  std::set<std::string> damaged_auth_;
  SaveReport last_save_;
};

}  // namespace engine
