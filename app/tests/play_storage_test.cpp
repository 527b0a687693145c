// The play console saves the world when it ends: on ":quit" and at the end of input.
#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
}  // namespace cli
