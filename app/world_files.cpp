/*
 * Turns environment values and world or game names into paths, reporting failures as Result values
 * with readable text. prepare_world settles which folder a world is played from, copying the
 * shipped one if needed, and world_game reads a world folder's world.conf to fill an
 * engine::GameStart. Both pass names through is_plain_name before joining them to a path. Nothing
 * is kept in memory between calls; what lies on disk decides the outcome.
 */
#include "app/world_files.hpp"

#include <cstdlib>
#include <system_error>

#include "engine/settings.hpp"

#ifndef QUILLANTH_ROOT
#error "QUILLANTH_ROOT must name the source folder"
#endif

namespace cli {
namespace fs = std::filesystem;

namespace {

// Folds "set but empty" into "unset", so callers can try one variable after another with a plain
// if.
std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// A name from the command line or the data folder, quoted, its control characters escaped.
std::string quote_name(std::string_view text) {
  return "\"" + engine::escape_control_chars(text) + "\"";
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied because the storage behind getenv belongs to the environment and may change later.
  return std::string(value);
}

fs::path content_root(const EnvLookup& env) {
  if (auto root = non_empty(env, "QUILLANTH_ROOT")) return fs::path(*root);
  return fs::path(QUILLANTH_ROOT);
}

engine::Result<fs::path> default_data_dir(const EnvLookup& env) {
  if (auto data = non_empty(env, "QUILLANTH_DATA")) return fs::path(*data);
  if (auto xdg = non_empty(env, "XDG_DATA_HOME")) return fs::path(*xdg) / "quillanth";
  if (auto home = non_empty(env, "HOME")) return fs::path(*home) / ".local" / "share" / "quillanth";
  return engine::Result<fs::path>::failure(
      "no data folder: set QUILLANTH_DATA or HOME, or pass --data DIR");
}

bool is_plain_name(std::string_view name) {
  // The leading-dot rule also keeps worlds apart from the ".copying-" staging folders made in
  // prepare_world.
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and count as below 0x20; the
    // cast makes it 195, so accented names pass.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

engine::Result<fs::path> prepare_world(const fs::path& root, const fs::path& data,
                                       const std::string& world) {
  using R = engine::Result<fs::path>;
  if (!is_plain_name(world)) {
    return R::failure("not a world name: " + quote_name(world) +
                      " (a world is named by its folder name, without '/')");
  }
  std::error_code ec;
  const fs::path worlds = data / "worlds";
  const fs::path target = worlds / world;
  // An existing copy is returned before the shipped world is looked at, which is what preserves a
  // player's changes.
  if (fs::is_directory(target, ec)) return target;
  if (fs::exists(target, ec)) {
    return R::failure("the data folder holds a file, not a world, at " + target.string());
  }

  const fs::path source = root / "worlds" / world;
  if (!fs::is_directory(source, ec)) {
    return R::failure("no world named " + quote_name(world) +
                      " among the shipped worlds or in the data folder");
  }

  // Folders are created only once the source is known to exist, so a mistyped name leaves the data
  // folder untouched.
  fs::create_directories(worlds, ec);
  if (ec) return R::failure("cannot create " + worlds.string() + ": " + ec.message());
  // A staging name that no world can have (worlds never start with '.'); a leftover from an
  // interrupted copy is dropped first.
  const fs::path staging = worlds / (".copying-" + world);
  fs::remove_all(staging, ec);
  // Subfolders are copied too, and symbolic links stay links instead of being followed.
  fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  // Both paths share one parent folder, so the finished world appears under its real name in a
  // single step.
  if (!ec) fs::rename(staging, target, ec);
  if (ec) {
    // A separate code for the cleanup keeps ec, whose message is reported below.
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return R::failure("cannot copy the world " + quote_name(world) + " into " + worlds.string() +
                      ": " + ec.message());
  }
  return target;
}

engine::Result<engine::GameStart> world_game(const fs::path& root, const fs::path& world_dir,
                                             const std::string& player_name) {
  using R = engine::Result<engine::GameStart>;
  const std::string world = world_dir.filename().string();
  const auto conf = engine::SettingsFile::read(world_dir / "world.conf");
  const auto game_id = conf.get("gameid");
  if (!game_id || game_id->empty()) {
    return R::failure("the world " + quote_name(world) +
                      " names no game (world.conf has no gameid)");
  }
  // The id comes from a file and is about to be joined to a path: "../x" would otherwise lead out
  // of games.
  if (!is_plain_name(*game_id)) {
    return R::failure("the world " + quote_name(world) + " names a bad game id " +
                      quote_name(*game_id));
  }
  const fs::path game_dir = root / "games" / *game_id;
  std::error_code ec;
  if (!fs::is_directory(game_dir, ec)) {
    return R::failure("the world " + quote_name(world) + " needs the game " + quote_name(*game_id) +
                      ", which is not installed");
  }
  engine::GameStart start;
  start.game_id = *game_id;
  start.game_dir = game_dir;
  start.world_dir = world_dir;
  start.single_player = player_name;
  return start;
}

}  // namespace cli
