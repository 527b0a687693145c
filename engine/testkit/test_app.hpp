// Builders for tests that start Apps themselves: temporary roots, files written into them,
// the game and world folders that a TestGame or a WorldFolder plays with the App started on
// them, and a record of lines kept in an environment. Only TempDir removes what it made; the
// other helpers leave that to their caller.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"
#include "testkit/test_game.hpp"

namespace testkit {

// A new empty folder in the system's temporary folder, named prefix plus a unique suffix.
[[nodiscard]] std::filesystem::path make_temp_root(std::string_view prefix);

// Writes text to the file, making its folders first; a failed write fails the test run.
void write_file(const std::filesystem::path& file, const std::string& text);
// The whole content of a file; "" when it cannot be read.
[[nodiscard]] std::string read_file(const std::filesystem::path& file);

// An empty folder named after the running test, removed with all it holds when it goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct GameFolders {
  std::filesystem::path game_dir;
  std::filesystem::path world_dir;
};

// Writes, under root, the game folder (unless options.game_dir names one) with its game
// mods, and the world folder: world.conf, the world mods, then the world files.
[[nodiscard]] GameFolders write_game_folders(const std::filesystem::path& root,
                                             const TestGameOptions& options);

// An App on root and the game started in it; env is null and error says why when the game
// did not start.
struct StartedGame {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::ScriptEnv> env;
  std::string error;
};

// Starts the game of the folders in a new App with the options' seed, scripts (when empty,
// "builtin/init" runs engine::startup::default_startup) and settings, and the given mods.
[[nodiscard]] StartedGame start_test_game(const std::filesystem::path& root,
                                          const GameFolders& folders,
                                          const TestGameOptions& options,
                                          engine::ModCatalogue mods);

// Appends a line to the list of texts kept under `list` in the environment's globals (made
// on first use), so that what a test's scripts saw stays with their own environment.
void record_line(engine::ScriptEnv& env, const std::string& list, const std::string& line);
// The lines recorded under `list`; none when nothing was recorded.
[[nodiscard]] std::vector<std::string> recorded_lines(const engine::ScriptEnv& env,
                                                      const std::string& list);

}  // namespace testkit
