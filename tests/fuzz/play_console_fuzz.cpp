// The play console on a running game of Levelmoor: lines of any kind are handled, the session
// ends with one save that succeeds, and the world started again from that save holds every
// player where it stood with the lists it had.
//
// The input is up to 64 lines. A ":step" of more than 10 s is left out, so that one input
// stays quick; long spans of game time are the engine's own tests.
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/play.hpp"
#include "app/world_files.hpp"
#include "builtin/scripts.hpp"
#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/lua.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "fuzz_kit.hpp"
#include "games/quillanth/catalogue.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t max_lines = 64;
constexpr double max_step_seconds = 10;

engine::AppConfig app_config(const fs::path& data) {
  return engine::AppConfig{
      .root = QUILLANTH_ROOT,
      .data = data,
      .seed = 1,
      .scripts = builtin::scripts(),
      .mods = quillanth::mods(),
      .code_runner = &engine::lua::run_file,
  };
}

bool too_long_a_step(const std::string& line) {
  const std::string text = engine::trim(line);
  if (!text.starts_with(":step")) return false;
  const std::optional<double> seconds = engine::to_number(text.substr(5));
  return seconds && *seconds > max_step_seconds;
}

// What is kept of a player: where it stands and what it holds.
std::string player_text(const engine::Player& player) {
  std::string text = engine::pos_text(player.pos());
  for (const std::string& list : player.inventory().list_names()) {
    text += " " + list + ":";
    for (const engine::ItemStack& stack : player.inventory().list(list)) {
      text += " '" + stack.to_string() + "'";
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = fuzz::work_dir() / "data";
  std::error_code ec;
  fs::remove_all(folder, ec);
  const auto world_dir = cli::prepare_world(QUILLANTH_ROOT, folder, "Levelmoor");
  fuzz::require(world_dir.ok(), "the world is copied");
  const auto start = cli::world_game(QUILLANTH_ROOT, *world_dir, "singleplayer");
  fuzz::require(start.ok(), "the world names its game");

  std::map<std::string, std::string> players;
  {
    engine::App app(app_config(folder));
    auto game = app.start_game(*start);
    fuzz::require(game.ok(), "the game starts");
    std::ostringstream out;
    cli::PlaySession session(app, **game, out, cli::PlayOptions{.world = "Levelmoor"});
    fuzz::require(session.join_player(), "the player joins");
    std::vector<std::string> lines = engine::split(fuzz::text_of(data, size), '\n');
    if (lines.size() > max_lines) lines.resize(max_lines);
    for (const std::string& line : lines) {
      if (!session.running()) break;
      if (too_long_a_step(line)) continue;
      session.handle_line(line);
    }
    for (const engine::Player* player : (*game)->server()->connected_players()) {
      players[player->player_name()] = player_text(*player);
    }
    const std::size_t said = out.str().size();
    session.leave_player();
    fuzz::require(out.str().find("could not be saved", said) == std::string::npos,
                  "the session's last save succeeds");
  }

  engine::App app(app_config(folder));
  auto again = app.start_game(*start);
  fuzz::require(again.ok(), "the saved world starts again");
  for (const engine::LogLine& line : (*again)->log().lines()) {
    fuzz::require(line.level != engine::LogLevel::error, "the saved world reads without errors");
  }
  for (const auto& [name, text] : players) {
    auto joined = (*again)->server()->join(name);
    fuzz::require(joined.ok(), "every player joins again");
    fuzz::require(player_text(**joined) == text, "and stands where it stood with what it held");
  }
  return 0;
}
