// world.sqlite through prepared statements: every value reaches SQL as a bound parameter,
// never as text spliced into a statement.
#include <sqlite3.h>

#include <utility>

#include "storage/storage_local.hpp"

namespace engine {

namespace {

// The schema this build writes; a database with a higher user_version is refused. Version 2
// added the table world, which holds the world-level values that world.conf held before.
constexpr int schema_version = 2;

// These run in order inside create_tables, which open calls for a file below schema version 2. IF
// NOT EXISTS leaves a table that is already there exactly as it is, so editing a column here
// changes new files only. world.value has no declared type, so SQLite keeps each value in the type
// it was bound with.
constexpr std::string_view schema_sql[] = {
    "CREATE TABLE IF NOT EXISTS blocks (pos INTEGER PRIMARY KEY, data BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS players (name TEXT PRIMARY KEY, x REAL, y REAL, z REAL, "
    "yaw REAL, pitch REAL, hp INTEGER, breath INTEGER, wield_index INTEGER, inventory BLOB)",
    "CREATE TABLE IF NOT EXISTS auth (name TEXT PRIMARY KEY, password_hash TEXT, "
    "privileges TEXT, last_login INTEGER)",
    "CREATE TABLE IF NOT EXISTS damaged_records (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
    "name TEXT NOT NULL, row TEXT)",
    "CREATE TABLE IF NOT EXISTS world (key TEXT PRIMARY KEY, value)",
};

// Takes whole numbers too, because a column without a type, such as world.value, can hold one: 5
// reads as 5.0, while the text '5' reads as nothing. The type is asked for first since
// sqlite3_column_double would turn text or NULL into a number without complaint.
std::optional<double> column_real(sqlite3_stmt* s, int i) {
  const int type = sqlite3_column_type(s, i);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_double(s, i);
}

// Stricter than column_real: a stored 20.5 reads as nothing and is not cut to 20.
std::optional<std::int64_t> column_integer(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(s, i);
}

std::optional<std::string> column_text(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  // The length comes from SQLite and not from a terminator, so text with a zero byte inside is
  // kept whole. It is asked for after sqlite3_column_text, as that call may convert the value and
  // change its size.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

std::optional<std::string> column_blob(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) != SQLITE_BLOB) return std::nullopt;
  const auto* data = static_cast<const char*>(sqlite3_column_blob(s, i));
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a caller may pass a temporary,
// as put_auth does with the joined privileges. Parameter numbers start at 1, while column numbers
// in the readers start at 0.
void bind_text(sqlite3_stmt* s, int i, std::string_view text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void bind_blob(sqlite3_stmt* s, int i, std::string_view bytes) {
  // A zero-length blob still binds as a blob, not as NULL.
  sqlite3_bind_blob(s, i, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_TRANSIENT);
}

}  // namespace

// A failure is not reported here: ready() turns false and the reason stays with the connection, so
// the caller must read sqlite3_errmsg before it uses the connection again. The length is passed
// along, so sql needs no terminator.
Statement::Statement(sqlite3* db, std::string_view sql) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// prepare_all fills the members through this. The statement held before is finalized, and the
// source is left null so that its destructor does not finalize the one handed over.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// sqlite3_reset alone keeps the bound values; clearing them keeps one call's values from reaching
// the next. The reset also ends the read that an unfinished statement holds open.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Result<std::unique_ptr<WorldDatabase>> WorldDatabase::open(const std::filesystem::path& file,
                                                           bool create, const char* vfs) {
  using R = Result<std::unique_ptr<WorldDatabase>>;
  sqlite3* raw = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is a failure, so a mistyped path does not leave a
  // new empty database behind.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(file.string().c_str(), &raw, flags, vfs);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the message lives in it, so
    // the text is copied before the handle is closed. The handle is null only when there was no
    // memory for it.
    std::string why = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close(raw);
    return R::failure("cannot open " + file.string() + ": " + why);
  }
  // From here the object owns the handle, and each early return below closes it. The failure text
  // is built before that happens.
  std::unique_ptr<WorldDatabase> db(new WorldDatabase(raw));
  sqlite3_extended_result_codes(raw, 1);
  // Another game on the same folder (a test comparing two runs) may hold a lock briefly.
  sqlite3_busy_timeout(raw, 5000);
  // Each failure below is read from the database at once, before another statement can
  // replace its message.
  const auto refused = [&](const std::string& why) {
    return R::failure("cannot open " + file.string() + ": " + why);
  };
  const auto reason = [&] { return std::string(sqlite3_errmsg(raw)); };

  // Reading comes first: the schema version, then a check of every page. Nothing is written
  // to a file that fails either.
  int found = 0;
  {
    // A file just created reports 0. Opening does not read the file yet, so one that is no
    // database at all is first noticed at this step.
    Statement version(raw, "PRAGMA user_version");
    if (!version.ready() || sqlite3_step(version.get()) != SQLITE_ROW) return refused(reason());
    found = sqlite3_column_int(version.get(), 0);
  }
  if (found > schema_version) {
    return refused("it was written by a newer version (schema " + std::to_string(found) +
                   ") and is left as it is");
  }
  {
    // The argument 1 stops the check at the first problem. The answer is a single row holding
    // either "ok" or a description of that problem, which goes into the failure.
    Statement check(raw, "PRAGMA quick_check(1)");
    if (!check.ready() || sqlite3_step(check.get()) != SQLITE_ROW) return refused(reason());
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    const std::string result = text != nullptr ? text : "";
    if (result != "ok") return refused("the database is damaged (" + result + ")");
  }

  // Durability. WAL commits append the transaction to the log and mark its end with a
  // commit frame; a transaction whose commit frame never reached the disk is ignored when the
  // database is next opened, so a process killed anywhere in a save leaves the previous save
  // whole. synchronous=FULL syncs the log at every commit, so a save that returned success
  // also survives a power loss (NORMAL would only keep the database consistent, possibly
  // losing the last saves). WAL also lets a second reader open the world while a save runs.
  {
    Statement journal(raw, "PRAGMA journal_mode=WAL");
    if (!journal.ready() || sqlite3_step(journal.get()) != SQLITE_ROW) return refused(reason());
  }
  {
    Statement sync(raw, "PRAGMA synchronous=FULL");
    if (!sync.ready() || sqlite3_step(sync.get()) != SQLITE_DONE) return refused(reason());
  }
  // Taken for 0, a new file, and for 1, a file that gains the table world. A file already at 2 is
  // not written here.
  if (found < schema_version) {
    if (Status created = db->create_tables(); !created) return refused(created.error);
  }
  // Preparing every statement also checks that every table they use is there.
  if (Status prepared = db->prepare_all(); !prepared) return refused(prepared.error);
  return R(std::move(db));
}

// All steps share one transaction, the version number included, so a process stopped halfway
// leaves the old version in place and the next open runs the steps again.
Status WorldDatabase::create_tables() {
  const auto fail = [&] {
    // The message is copied first, because the ROLLBACK below replaces it.
    Status failed = Status::failure(sqlite3_errmsg(db_));
    // Autocommit is 0 only while a transaction is open. It is not when BEGIN itself failed, or
    // when SQLite has already rolled back by itself.
    if (sqlite3_get_autocommit(db_) == 0) {
      Statement rollback(db_, "ROLLBACK");
      if (rollback.ready()) (void)sqlite3_step(rollback.get());
    }
    return failed;
  };
  static_assert(schema_version == 2, "the statement below writes the schema version");
  // IMMEDIATE takes the write lock at the start, so waiting for another connection happens here
  // and not between two tables.
  std::vector<std::string_view> steps = {"BEGIN IMMEDIATE"};
  steps.insert(steps.end(), std::begin(schema_sql), std::end(schema_sql));
  steps.emplace_back("PRAGMA user_version=2");
  steps.emplace_back("COMMIT");
  for (std::string_view sql : steps) {
    Statement step(db_, sql);
    if (!step.ready() || sqlite3_step(step.get()) != SQLITE_DONE) return fail();
  }
  return Status::success();
}

WorldDatabase::~WorldDatabase() {
  // The statements are finalized after this body; close_v2 waits for them.
  sqlite3_close_v2(db_);
}

// Must run after create_tables, since SQLite refuses to prepare a statement on a missing table.
Status WorldDatabase::prepare_all() {
  struct Row {
    Statement* statement;
    std::string_view sql;
  };
  // The two damaged_records statements use quote(), which turns a value of any type into literal
  // text, NULL included. A plain || with a NULL would make the whole row NULL; quoted, an hp of 20
  // and a breath of NULL give "20,NULL". Odd types therefore survive in the copy.
  const Row rows[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&put_block_, "INSERT OR REPLACE INTO blocks (pos, data) VALUES (?1, ?2)"},
      {&delete_block_, "DELETE FROM blocks WHERE pos = ?1"},
      {&read_blocks_, "SELECT pos, data FROM blocks ORDER BY pos"},
      {&read_block_, "SELECT data FROM blocks WHERE pos = ?1"},
      {&put_player_,
       "INSERT OR REPLACE INTO players (name, x, y, z, yaw, pitch, hp, breath, wield_index, "
       "inventory) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"},
      {&read_players_,
       "SELECT name, x, y, z, yaw, pitch, hp, breath, wield_index, inventory FROM players "
       "ORDER BY name"},
      {&put_auth_,
       "INSERT OR REPLACE INTO auth (name, password_hash, privileges, last_login) "
       "VALUES (?1, ?2, ?3, ?4)"},
      {&read_auth_, "SELECT name, password_hash, privileges, last_login FROM auth ORDER BY name"},
      {&keep_player_,
       "INSERT INTO damaged_records (kind, name, row) SELECT 'player', name, "
       "quote(x)||','||quote(y)||','||quote(z)||','||quote(yaw)||','||quote(pitch)||','||"
       "quote(hp)||','||quote(breath)||','||quote(wield_index)||','||quote(inventory) "
       "FROM players WHERE name = ?1"},
      {&keep_auth_,
       "INSERT INTO damaged_records (kind, name, row) SELECT 'auth', name, "
       "quote(password_hash)||','||quote(privileges)||','||quote(last_login) "
       "FROM auth WHERE name = ?1"},
      {&put_world_value_, "INSERT OR REPLACE INTO world (key, value) VALUES (?1, ?2)"},
      {&read_world_values_, "SELECT key, value FROM world ORDER BY key"},
  };
  // Stops at the first failure and leaves the later members null; open then discards the whole
  // object, so no caller meets a half-prepared one.
  for (const Row& row : rows) {
    *row.statement = Statement(db_, row.sql);
    if (!row.statement->ready()) return Status::failure(sqlite3_errmsg(db_));
  }
  return Status::success();
}

// Reads the connection's latest message, so it has to be called before any other statement runs.
Status WorldDatabase::failure(std::string_view what) const {
  return Status::failure("world database: " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

// For statements that return no rows: anything but SQLITE_DONE, a row included, counts as a
// failure. The status is built before the reset, and the reset happens on failure too, so the
// statement can be used again.
Status WorldDatabase::run(Statement& statement, std::string_view what) {
  const int rc = sqlite3_step(statement.get());
  Status status = rc == SQLITE_DONE ? Status::success() : failure(what);
  statement.reset();
  return status;
}

// Waits up to the 5000 ms busy timeout for the write lock. Transactions do not nest: a second
// begin before commit or rollback fails.
Status WorldDatabase::begin() {
  return run(begin_, "begin");
}

Status WorldDatabase::commit() {
  return run(commit_, "commit");
}

// Some errors, such as a full disk, can make SQLite roll back by itself, and a ROLLBACK would then
// fail. The check makes this harmless to call after any failure, and with no transaction open.
void WorldDatabase::rollback() {
  if (sqlite3_get_autocommit(db_) == 0) (void)run(rollback_, "rollback");
}

Status WorldDatabase::put_block(std::int64_t key, std::string_view bytes) {
  sqlite3_bind_int64(put_block_.get(), 1, key);
  bind_blob(put_block_.get(), 2, bytes);
  return run(put_block_, "writing a block");
}

// Deleting a key that has no row succeeds.
Status WorldDatabase::delete_block(std::int64_t key) {
  sqlite3_bind_int64(delete_block_.get(), 1, key);
  return run(delete_block_, "deleting a block");
}

// The bytes given to fn belong to SQLite and last only until fn returns, so fn must copy what it
// keeps. It must not call read_blocks again, as both calls would step the same statement.
Status WorldDatabase::read_blocks(
    const std::function<void(std::int64_t key, std::string_view bytes)>& fn) {
  sqlite3_stmt* s = read_blocks_.get();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
    // SQLite gives a null pointer for a zero-length blob; the view gets a real pointer with size 0
    // instead.
    fn(sqlite3_column_int64(s, 0), std::string_view(data == nullptr ? "" : data, size));
  }
  Status status = rc == SQLITE_DONE ? Status::success() : failure("reading blocks");
  read_blocks_.reset();
  return status;
}

Result<std::optional<std::string>> WorldDatabase::read_block(std::int64_t key) {
  using R = Result<std::optional<std::string>>;
  sqlite3_stmt* s = read_block_.get();
  sqlite3_bind_int64(s, 1, key);
  const int rc = sqlite3_step(s);
  std::optional<std::string> found;
  // Copied out before the reset below, which ends the life of the column's memory. A row whose
  // data is no blob gives an empty string, which stays distinct from the nothing returned for a
  // missing row.
  if (rc == SQLITE_ROW) found = column_blob(s, 0).value_or(std::string());
  R result = rc == SQLITE_ROW || rc == SQLITE_DONE ? R(std::move(found))
                                                   : R::failure(failure("reading a block").error);
  read_block_.reset();
  return result;
}

Status WorldDatabase::put_player(const std::string& name, const PlayerRecord& record) {
  sqlite3_stmt* s = put_player_.get();
  // Both optionals are dereferenced below, so the caller has to leave out a record that lacks
  // either.
  ENGINE_ASSERT(record.pos && record.inventory);
  bind_text(s, 1, name);
  sqlite3_bind_double(s, 2, record.pos->x);
  sqlite3_bind_double(s, 3, record.pos->y);
  sqlite3_bind_double(s, 4, record.pos->z);
  sqlite3_bind_double(s, 5, record.yaw);
  sqlite3_bind_double(s, 6, record.pitch);
  sqlite3_bind_int(s, 7, record.hp);
  sqlite3_bind_int(s, 8, record.breath);
  sqlite3_bind_int(s, 9, record.wield_index);
  bind_blob(s, 10, encode_inventory(*record.inventory));
  return run(put_player_, "writing a player");
}

// Damaged columns do not stop the reading: each row reaches fn with the bad ones empty, and fn
// decides what to do with it. The row is a copy, but fn may keep it only by copying it again.
Status WorldDatabase::read_players(const std::function<void(const PlayerRow& row)>& fn) {
  sqlite3_stmt* s = read_players_.get();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    PlayerRow row;
    row.name = column_text(s, 0).value_or(std::string());
    row.x = column_real(s, 1);
    row.y = column_real(s, 2);
    row.z = column_real(s, 3);
    row.yaw = column_real(s, 4);
    row.pitch = column_real(s, 5);
    row.hp = column_integer(s, 6);
    row.breath = column_integer(s, 7);
    row.wield_index = column_integer(s, 8);
    row.inventory = column_blob(s, 9);
    fn(row);
  }
  Status status = rc == SQLITE_DONE ? Status::success() : failure("reading players");
  read_players_.reset();
  return status;
}

Status WorldDatabase::put_auth(const std::string& name, const AuthRecord& record) {
  sqlite3_stmt* s = put_auth_.get();
  bind_text(s, 1, name);
  bind_text(s, 2, record.password_hash);
  // All privileges share one text column, separated by commas.
  bind_text(s, 3, join(held_privs(record.privileges), ","));
  if (record.last_login) {
    sqlite3_bind_int64(s, 4, *record.last_login);
  } else {
    sqlite3_bind_null(s, 4);
  }
  return run(put_auth_, "writing an authentication record");
}

Status WorldDatabase::read_auth(const std::function<void(const AuthRow& row)>& fn) {
  sqlite3_stmt* s = read_auth_.get();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    AuthRow row;
    row.name = column_text(s, 0).value_or(std::string());
    row.password_hash = column_text(s, 1);
    row.privileges = column_text(s, 2);
    const int login_type = sqlite3_column_type(s, 3);
    // last_login is empty both for NULL and for a value of the wrong type, and this flag tells
    // them apart: NULL gives true and nothing, the text 'abc' gives false and nothing, 1000 gives
    // true and 1000.
    row.last_login_readable = login_type == SQLITE_NULL || login_type == SQLITE_INTEGER;
    row.last_login = column_integer(s, 3);
    fn(row);
  }
  Status status = rc == SQLITE_DONE ? Status::success() : failure("reading authentication");
  read_auth_.reset();
  return status;
}

// Copies the row as it stands now, so it has to run before put_player or put_auth replaces it. A
// name without a row copies nothing and still succeeds.
Status WorldDatabase::keep_aside(RowKind kind, const std::string& name) {
  Statement& statement = kind == RowKind::player ? keep_player_ : keep_auth_;
  bind_text(statement.get(), 1, name);
  return run(statement, "keeping a damaged record");
}

// SQLite stores a NaN as NULL, which read_world_values gives back as a key with nothing.
Status WorldDatabase::put_world_value(std::string_view key, double value) {
  bind_text(put_world_value_.get(), 1, key);
  sqlite3_bind_double(put_world_value_.get(), 2, value);
  return run(put_world_value_, "writing a world value");
}

Result<std::map<std::string, std::optional<double>>> WorldDatabase::read_world_values() {
  using R = Result<std::map<std::string, std::optional<double>>>;
  std::map<std::string, std::optional<double>> values;
  sqlite3_stmt* s = read_world_values_.get();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    values[column_text(s, 0).value_or(std::string())] = column_real(s, 1);
  }
  // A failure partway drops the values read so far, so the caller gets the whole map or none of
  // it.
  R result =
      rc == SQLITE_DONE ? R(std::move(values)) : R::failure(failure("reading world values").error);
  read_world_values_.reset();
  return result;
}

}  // namespace engine
