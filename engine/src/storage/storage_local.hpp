// The storage area's own pieces: the SQLite database of a world and the objects codec.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage.hpp"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_vfs;

namespace engine {

// The objects section of a block record alone, to tell whether a block's objects changed.
[[nodiscard]] std::string encode_objects(const std::vector<StoredObject>& objects);

// A player row as read: a column of the wrong type reads as nothing.
struct PlayerRow {
  std::string name;
  std::optional<double> x, y, z, yaw, pitch;
  std::optional<std::int64_t> hp, breath, wield_index;
  std::optional<std::string> inventory;
};

// An authentication row as read: a column of the wrong type reads as nothing.
struct AuthRow {
  std::string name;
  std::optional<std::string> password_hash;
  std::optional<std::string> privileges;
  bool last_login_readable = false;  // NULL or a whole number
  std::optional<std::int64_t> last_login;
};

// Which table a damaged row is copied aside from.
enum class RowKind { player, auth };

// A SQLite file layer over the default one that asks a WriteFaultHook before every change to
// a file (fault_vfs.cpp). Registered under a name of its own while it lives; the databases
// opened through it must be closed first.
class FaultVfs {
 public:
  explicit FaultVfs(WriteFaultHook hook);
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  [[nodiscard]] const char* name() const { return name_.c_str(); }
  [[nodiscard]] sqlite3_vfs* real() const { return real_; }
  // Whether the hook fails the change `what` ("write world.sqlite-wal", ...).
  [[nodiscard]] bool refuses(const std::string& what) const;

 private:
  WriteFaultHook hook_;
  std::string name_;
  sqlite3_vfs* real_;
  std::unique_ptr<sqlite3_vfs> vfs_;
};

// One prepared statement; finalized with the object.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&& other) noexcept;

  [[nodiscard]] bool ready() const { return stmt_ != nullptr; }
  [[nodiscard]] sqlite3_stmt* get() const { return stmt_; }
  // Clears bindings and resets, for the next use.
  void reset();

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// world.sqlite: the tables, the pragmas, and one method per statement.
class WorldDatabase {
 public:
  // Opens the file (creating it and its tables when create is true; through the file layer
  // named vfs when one is given). Before anything is written it checks that the file is a
  // database of this or an older schema whose pages all read, and refuses it otherwise, so a
  // damaged or newer database is never written over. The failure gives SQLite's own reason.
  [[nodiscard]] static Result<std::unique_ptr<WorldDatabase>> open(
      const std::filesystem::path& file, bool create, const char* vfs = nullptr);
  ~WorldDatabase();
  WorldDatabase(const WorldDatabase&) = delete;
  WorldDatabase& operator=(const WorldDatabase&) = delete;

  Status begin();
  Status commit();
  void rollback();

  Status put_block(std::int64_t key, std::string_view bytes);
  Status delete_block(std::int64_t key);
  // Every block row in key (block) order.
  Status read_blocks(const std::function<void(std::int64_t key, std::string_view bytes)>& fn);
  // The one block row of a key; nothing when there is none.
  [[nodiscard]] Result<std::optional<std::string>> read_block(std::int64_t key);

  // The record's position and inventory are there (a record that lacks them is not written).
  Status put_player(const std::string& name, const PlayerRecord& record);
  // Every player row by name.
  Status read_players(const std::function<void(const PlayerRow& row)>& fn);

  Status put_auth(const std::string& name, const AuthRecord& record);
  // Every authentication row by name.
  Status read_auth(const std::function<void(const AuthRow& row)>& fn);

  // Copies the named row, as SQL literal text, into damaged_records.
  Status keep_aside(RowKind kind, const std::string& name);

  // World-level values by key (game time, time of day).
  Status put_world_value(std::string_view key, double value);
  // The values stored; a value that is no number reads as nothing.
  [[nodiscard]] Result<std::map<std::string, std::optional<double>>> read_world_values();

 private:
  explicit WorldDatabase(sqlite3* db) : db_(db) {}
  Status prepare_all();
  // Creates the tables that are missing and records the schema version, in one transaction.
  Status create_tables();
  [[nodiscard]] Status failure(std::string_view what) const;
  Status run(Statement& statement, std::string_view what);

  sqlite3* db_ = nullptr;
  Statement begin_, commit_, rollback_;
  Statement put_block_, delete_block_, read_blocks_, read_block_;
  Statement put_player_, read_players_;
  Statement put_auth_, read_auth_;
  Statement keep_player_, keep_auth_;
  Statement put_world_value_, read_world_values_;
};

}  // namespace engine
