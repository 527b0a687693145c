// Builders for storage tests: a world folder that outlives the games started on it, a
// comparison of what two games on one folder hold, and a child process killed during a save.
// A WorldFolder removes its folders when it goes; the games started on it must go first.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace testkit {

class StoredGame;

// A game folder and a world folder in a temporary root, written from the options (game
// mods, world mods, world files) once; games started on it read and save the same world.
class WorldFolder {
 public:
  explicit WorldFolder(TestGameOptions options = {});
  ~WorldFolder();
  WorldFolder(const WorldFolder&) = delete;
  WorldFolder& operator=(const WorldFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] const std::filesystem::path& world_dir() const { return world_dir_; }
  [[nodiscard]] std::filesystem::path db_path() const;

  // Starts a game on the folder with its own App; a game that does not start fails the test
  // and gives nullptr. A non-empty `mods` replaces the options' catalogue for this start (the
  // same mods with other code: a game updated between two runs).
  [[nodiscard]] std::unique_ptr<StoredGame> start(engine::ModCatalogue mods = {}) const;
  // Starts a game that must be refused, and gives the reason; one that starts fails the test.
  [[nodiscard]] std::string refused_start() const;
  // Replaces this folder's world files (world.conf, world.sqlite and its log) by copies of
  // another folder's, as they stand: a snapshot, when no save runs on that one.
  void copy_world_files_from(const WorldFolder& other) const;

 private:
  TestGameOptions options_;
  std::filesystem::path root_;
  std::filesystem::path game_dir_;
  std::filesystem::path world_dir_;
};

// One game running on a WorldFolder.
class StoredGame {
 public:
  StoredGame(std::unique_ptr<engine::App> app, std::unique_ptr<engine::ScriptEnv> env);
  ~StoredGame();

  [[nodiscard]] engine::App& app() { return *app_; }
  [[nodiscard]] engine::ScriptEnv& env() { return *env_; }
  [[nodiscard]] engine::Server& server() { return *env_->server(); }
  // Joins a player; a refused join fails the test and aborts it.
  PlayerDriver join(const std::string& name = "singleplayer");
  // Whether a log line at the level contains the text.
  [[nodiscard]] bool logged(engine::LogLevel level, const std::string& text) const;

 private:
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

// What differs between two games' worlds, one line per difference: game time, time of day,
// every block either has (node names, params, metadata fields and lists, timers), the
// objects kept with each block, the authentication records, and then each named player
// (joined where not connected) by position, look, hit points, breath, wield index and lists.
// Empty when they agree.
[[nodiscard]] std::vector<std::string> world_differences(engine::Server& a, engine::Server& b,
                                                         const std::vector<std::string>& players);

// Saves the game (failing the test when the save fails) and starts a second game on the same
// folder, leaving the first one running.
[[nodiscard]] std::unique_ptr<StoredGame> save_and_reopen(const WorldFolder& folder,
                                                          StoredGame& game);

// How a child process ended.
enum class ChildEnd { killed, exited, failed };

// Forks a child that runs `work` and exits; it may kill itself with SIGKILL on the way
// (ChildEnd::killed). The child never returns into the test.
[[nodiscard]] ChildEnd run_child(const std::function<void()>& work);

// Forks a child that runs `work`, which calls its argument once it is about to begin what is
// to be interrupted; `delay` after that the parent kills it with SIGKILL and reaps it. A
// child whose work returns exits (ChildEnd::exited); one that aborts or never signals gives
// ChildEnd::failed. The child never returns into the test.
[[nodiscard]] ChildEnd kill_child_during(
    const std::function<void(const std::function<void()>& ready)>& work,
    std::chrono::microseconds delay);

}  // namespace testkit
