/*
 * Writes game and world folders to disk, starts an App on them and keeps lists of lines in an
 * environment's globals. The folders come first: write_game_folders returns the two paths that
 * start_test_game then hands to the App. A file that cannot be written trips an assertion, while a
 * game that does not start comes back as a StartedGame with an error text.
 */
#include "testkit/test_app.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

namespace {

// An empty list leaves its key out of mod.conf: a mod "b" depending on "a" and "c" gives "name =
// b" and "depends = a, c", with no optional_depends line. The folder itself is made even when
// there are no mods.
void write_mods(const fs::path& dir, const std::vector<TestMod>& mods) {
  fs::create_directories(dir);
  for (const TestMod& mod : mods) {
    std::string conf = "name = " + mod.name + "\n";
    if (!mod.depends.empty()) conf += "depends = " + engine::join(mod.depends, ", ") + "\n";
    if (!mod.optional_depends.empty()) {
      conf += "optional_depends = " + engine::join(mod.optional_depends, ", ") + "\n";
    }
    write_file(dir / mod.name / "mod.conf", conf);
  }
}

}  // namespace

fs::path make_temp_root(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
  char* made = mkdtemp(pattern.data());
  ENGINE_ASSERT(made != nullptr);
  return fs::path(made);
}

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  // A failed open also leaves the stream in a failed state, so this check covers it too.
  ENGINE_ASSERT(out.good());
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  // There is a current test only while one runs, so a TempDir must be built inside a test. The
  // process id in the name keeps parallel runs of the same test apart.
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  path_ = fs::temp_directory_path() / ("quillanth-" + std::string(info->test_suite_name()) + "-" +
                                       info->name() + "-" + std::to_string(::getpid()));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

GameFolders write_game_folders(const fs::path& root, const TestGameOptions& options) {
  GameFolders folders;
  if (options.game_dir) {
    folders.game_dir = *options.game_dir;
  } else {
    folders.game_dir = root / "games" / "testgame";
    write_file(folders.game_dir / "game.conf", "name = testgame\n");
    write_mods(folders.game_dir / "mods", options.game_mods);
  }
  folders.world_dir = root / "worlds" / "world";
  // The gameid is the last component of the path, so a game_dir of "/x/foo" gives "foo".
  write_file(folders.world_dir / "world.conf", "gameid = " + folders.game_dir.filename().string() +
                                                   "\nseed = " + std::to_string(options.seed) +
                                                   "\n");
  write_mods(folders.world_dir / "worldmods", options.world_mods);
  // Written last, so an entry such as "world.conf" replaces the whole file made above.
  for (const auto& [relative, text] : options.world_files) {
    write_file(folders.world_dir / relative, text);
  }
  return folders;
}

StartedGame start_test_game(const fs::path& root, const GameFolders& folders,
                            const TestGameOptions& options, engine::ModCatalogue mods) {
  engine::AppConfig config;
  config.root = root;
  config.data = root / "data";
  config.seed = options.seed;
  config.scripts = options.scripts.empty()
                       ? engine::ScriptCatalogue{{"builtin/init", engine::startup::default_startup}}
                       : options.scripts;
  config.mods = std::move(mods);
  StartedGame game;
  game.app = std::make_unique<engine::App>(std::move(config));
  // Tests step worlds without players near the blocks they look at: everything loaded steps,
  // unless a test asks for an active area.
  game.app->settings().set("active_area_blocks", "0");
  // Applied after the default, so a test's own "active_area_blocks" wins over "0".
  for (const auto& [key, value] : options.settings) game.app->settings().set(key, value);
  const engine::GameStart start{folders.game_dir.filename().string(), folders.game_dir,
                                folders.world_dir, options.single_player,
                                options.offers_schematics};
  auto started = game.app->start_game(start);
  if (started) {
    game.env = std::move(started).value();
  } else {
    // The App is still handed back here; only env stays null.
    game.error = started.error();
  }
  return game;
}

void record_line(engine::ScriptEnv& env, const std::string& list, const std::string& line) {
  auto* lines = env.globals().get<std::vector<std::string>>(list);
  if (lines == nullptr) {
    env.globals().define_value<std::vector<std::string>>(list, {});
    lines = env.globals().get<std::vector<std::string>>(list);
  }
  lines->push_back(line);
}

std::vector<std::string> recorded_lines(const engine::ScriptEnv& env, const std::string& list) {
  const auto* lines = env.globals().get<std::vector<std::string>>(list);
  return lines != nullptr ? *lines : std::vector<std::string>{};
}

}  // namespace testkit
