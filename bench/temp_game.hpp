// A game started on a world in a temporary folder, which goes with it: the shipped game of
// that name, or a game of just the mods named, written into the folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "builtin/scripts.hpp"
#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/server.hpp"
#include "games/quillanth/catalogue.hpp"

namespace bench {

// Construction does all the work: it makes the folder, writes the config files, then starts the
// app and the game, so env() and server() are usable as soon as the constructor returns. The
// environment and server they return live only as long as this object, whose destructor ends the
// game before deleting the folder.
class TempGame {
 public:
  explicit TempGame(const std::string& gameid, const std::vector<std::string>& own_mods = {}) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the path of the
    // folder it created.
    std::string pattern = (fs::temp_directory_path() / "quillanth-bench-XXXXXX").string();
    ENGINE_ASSERT(mkdtemp(pattern.data()) != nullptr);
    root_ = pattern;
    fs::path game = fs::path(QUILLANTH_ROOT) / "games" / gameid;
    // With gameid "regiongame" and mod "default", this writes
    // games/regiongame/mods/default/mod.conf under root_; an empty list keeps the path under
    // QUILLANTH_ROOT.
    if (!own_mods.empty()) {
      game = root_ / "games" / gameid;
      write_text(game / "game.conf", "name = " + gameid + "\n");
      for (const std::string& mod : own_mods) {
        write_text(game / "mods" / mod / "mod.conf", "name = " + mod + "\n");
      }
    }
    const fs::path world = root_ / "world";
    write_text(world / "world.conf", "gameid = " + gameid + "\nseed = 1\n");
    engine::AppConfig config;
    config.root = QUILLANTH_ROOT;
    config.data = root_ / "data";
    config.seed = 1;
    config.scripts = builtin::scripts();
    config.mods = quillanth::mods();
    app_ = std::make_unique<engine::App>(std::move(config));
    auto started = app_->start_game({gameid, game, world, "singleplayer"});
    ENGINE_ASSERT(started.ok());
    env_ = std::move(started).value();
  }
  ~TempGame() {
    // Members are destroyed only after this body, so without these resets the folder would be
    // removed under a running game.
    env_.reset();
    app_.reset();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempGame(const TempGame&) = delete;
  TempGame& operator=(const TempGame&) = delete;

  [[nodiscard]] engine::ScriptEnv& env() { return *env_; }
  [[nodiscard]] engine::Server& server() { return *env_->server(); }
  // The temporary folder, which also serves a benchmark's own files.
  [[nodiscard]] const std::filesystem::path& dir() const { return root_; }

 private:
  static void write_text(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // start_game runs.
    std::ofstream(file) << text;
  }

  std::filesystem::path root_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

}  // namespace bench
