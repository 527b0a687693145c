// Where quillanth finds things: the content root (the shipped games/ and worlds/, never
// written), the user's data folder (played worlds and quillanth.conf), and the played copy
// of a world. Environment variables are read through an EnvLookup, so callers and tests
// decide what the environment is.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core.hpp"
#include "engine/env.hpp"

namespace cli {

// Reads an environment variable; nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's environment.
[[nodiscard]] std::optional<std::string> process_env(const char* name);

// $QUILLANTH_ROOT when set and not empty, else the source folder the program was built from.
[[nodiscard]] std::filesystem::path content_root(const EnvLookup& env);

// $QUILLANTH_DATA, else $XDG_DATA_HOME/quillanth, else $HOME/.local/share/quillanth (empty
// variables count as unset). A failure when none of them is set.
[[nodiscard]] engine::Result<std::filesystem::path> default_data_dir(const EnvLookup& env);

// A folder name that stays inside its parent folder: not empty, no '/', '\\' or control
// characters, not starting with '.' (so neither "." nor ".." nor a hidden folder).
[[nodiscard]] bool is_plain_name(std::string_view name);

// The played copy <data>/worlds/<world>. On first play the shipped <root>/worlds/<world> is
// copied there (into a staging folder first, so an interrupted copy never looks like a
// world); later plays use the copy as it stands. A world that exists only in the data folder
// is played as well.
[[nodiscard]] engine::Result<std::filesystem::path> prepare_world(const std::filesystem::path& root,
                                                                  const std::filesystem::path& data,
                                                                  const std::string& world);

// The game a world folder is played with: world.conf "gameid", found under <root>/games. It is
// a single-player game whose own player is player_name.
[[nodiscard]] engine::Result<engine::GameStart> world_game(const std::filesystem::path& root,
                                                           const std::filesystem::path& world_dir,
                                                           const std::string& player_name);

}  // namespace cli
