// The play console saves the world when it ends (on ":quit", at the end of input, and when
// its output closes) and every 30 s of wall-clock time between lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <streambuf>

#include "app/play.hpp"
#include "engine/registry.hpp"
#include "testkit/storage_kit.hpp"

namespace cli {
namespace {

void load_items(engine::ScriptEnv& env, const engine::ModInfo&) {
  ENGINE_ASSERT(env.server()->registry().register_craft_item("test:torch", {}).ok());
}

testkit::TestGameOptions options() {
  testkit::TestGameOptions o;
  o.game_mods = {{.name = "items", .depends = {}, .optional_depends = {}}};
  o.mods = {{"items", load_items}};
  o.single_player = "p";
  return o;
}

std::string play(const testkit::WorldFolder& folder, const std::string& input) {
  auto game = folder.start();
  EXPECT_NE(game, nullptr);
  if (game == nullptr) return {};
  std::istringstream in(input);
  std::ostringstream out;
  const PlayOptions play_options{.world = "W", .player_name = "p", .echo_input = false};
  EXPECT_EQ(run_play_console(game->app(), game->env(), in, out, play_options), 0);
  return out.str();
}

TEST(PlayConsoleStorage, QuitAndEndOfInputBothSaveTheWorld) {
  for (const char* end : {":quit\n", ""}) {
    testkit::WorldFolder folder(options());
    play(folder, "/giveme test:torch 5\n:step 3\n" + std::string(end));
    auto again = folder.start();
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->server().game_time(), 3, 1e-9) << end;
    EXPECT_EQ(again->join("p").player().inventory().stack("main", 0).to_string(), "test:torch 5")
        << end;
  }
}

// Each reading of the clock is `step` later than the one before; at each reading after the
// first, the test looks at what the world folder holds.
struct SteppingClock {
  std::chrono::seconds step;
  std::function<void(int reading)> look;
  int readings = 0;
  std::chrono::steady_clock::time_point now{};
  std::chrono::steady_clock::time_point operator()() {
    if (readings > 0) look(readings);
    ++readings;
    now += step;
    return now;
  }
};

int torches_saved(const testkit::WorldFolder& folder) {
  if (!std::filesystem::exists(folder.db_path())) return 0;
  auto other = folder.start();
  if (other == nullptr) return -1;
  return other->join("p").player().inventory().stack("main", 0).count();
}

TEST(PlayConsoleStorage, SavesAfterThirtySecondsOfWallClockBetweenLines) {
  const struct {
    int seconds_per_line;
    std::vector<int> torches_seen;  // before the clock is read after lines 1, 2 and 3
  } cases[] = {
      {10, {0, 0, 0}},  // 30 s are reached only at the third line
      {20, {0, 0, 5}},  // the second line passes 30 s: saved before the third
      {40, {0, 5, 5}},
  };
  for (const auto& c : cases) {
    testkit::WorldFolder folder(options());
    auto game = folder.start();
    ASSERT_NE(game, nullptr);
    std::vector<int> seen;
    SteppingClock clock{std::chrono::seconds(c.seconds_per_line),
                        [&](int) { seen.push_back(torches_saved(folder)); }};
    std::istringstream in("/giveme test:torch 5\n:help\n:help\n");
    std::ostringstream out;
    PlayOptions play_options{.world = "W", .player_name = "p", .echo_input = false};
    play_options.clock = std::ref(clock);
    EXPECT_EQ(run_play_console(game->app(), game->env(), in, out, play_options), 0);
    EXPECT_EQ(seen, c.torches_seen) << c.seconds_per_line << " s per line";
    EXPECT_EQ(torches_saved(folder), 5);
  }
}

// Output that takes `room` bytes and then fails, as a closed pipe does.
class ClosingBuffer : public std::streambuf {
 public:
  explicit ClosingBuffer(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  std::size_t room_;
};

TEST(PlayConsoleStorage, ClosedOutputEndsTheSessionWithASave) {
  testkit::WorldFolder folder(options());
  auto game = folder.start();
  ASSERT_NE(game, nullptr);
  std::string input = "/giveme test:torch 5\n";
  for (int i = 0; i < 50; ++i) input += ":help\n";
  input += "/giveme test:torch 5\n";  // never reached: the output closed long before
  std::istringstream in(input);
  ClosingBuffer buffer(2000);
  std::ostream out(&buffer);
  const PlayOptions play_options{.world = "W", .player_name = "p", .echo_input = true};
  EXPECT_EQ(run_play_console(game->app(), game->env(), in, out, play_options), 1);
  game.reset();
  EXPECT_EQ(torches_saved(folder), 5);
}

}  // namespace
}  // namespace cli
