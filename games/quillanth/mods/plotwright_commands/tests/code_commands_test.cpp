// /lua, /luatransform and /clearobjects in a hosted game, where a player holds "server" only
// by the stored record.
#include <string>
#include <vector>

#include "commands_game.hpp"
#include "engine/auth.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/settings.hpp"

namespace plotwright_commands_tests {
namespace {

testkit::TestGameOptions hosted_game() {
  testkit::TestGameOptions options = commands_game_options();
  options.single_player = std::nullopt;
  return options;
}

// A 3 x 1 x 3 region of stone at origin, selected, by a player without "server".
class CodeCommands : public CommandsGame {
 protected:
  CodeCommands() : CommandsGame(hosted_game()) {
    quillanth::game_kit::fill_box(map(), origin, far_corner,
                                  [](const NodePos&) { return engine::Node{"default:stone"}; });
    select(origin, far_corner);
  }

  void grant_server() {
    ASSERT_TRUE(server().auth().set_privileges("singleplayer", {{"server", true}}));
  }
  [[nodiscard]] std::vector<std::string> console() const { return game_.console_lines(); }

  const NodePos far_corner = origin + NodePos{2, 0, 2};
};

TEST_F(CodeCommands, WithoutServerTheEngineRefusesAndNothingRuns) {
  EXPECT_EQ(reply("//lua print(1) engine.set_node({x=110,y=100,z=110}, {name='air'})"),
            "Missing privileges for /lua: server");
  EXPECT_EQ(reply("//luatransform engine.set_node(pos, {name = 'air'})"),
            "Missing privileges for /luatransform: server");
  EXPECT_TRUE(console().empty());
  EXPECT_EQ(name_at(origin), "default:stone");
  EXPECT_FALSE(game_.logged(engine::LogLevel::action, "runs command: //lua"));
}

TEST_F(CodeCommands, WithServerCodeRunsKeepsItsGlobalsAndReportsItsErrors) {
  grant_server();
  struct Case {
    std::string line;
    std::string reply;
  };
  const std::vector<Case> cases{
      {"//lua print(1)", "code successfully executed"},
      {"//lua error(\"x\")", "code error: code:1: x"},
      {"//lua n = 41", "code successfully executed"},
      {"//lua print(n + 1)", "code successfully executed"},
      {"//lua", "code successfully executed"},
      {"//lua this is not lua", "code error: code:1: syntax error near 'is'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reply(c.line), c.reply) << c.line;
    EXPECT_TRUE(game_.logged(engine::LogLevel::action, "singleplayer runs command: " + c.line))
        << c.line;
  }
  EXPECT_EQ(console(), (std::vector<std::string>{"1", "42"}));
  // No file access: io is absent.
  EXPECT_EQ(reply("//lua io.open('f')").rfind("code error: code:1: ", 0), 0u);
}

TEST_F(CodeCommands, PerNodeCodeSeesEachPositionAndStopsAtTheFirstError) {
  grant_server();
  EXPECT_EQ(reply("//luatransform engine.set_node(pos, {name = 'default:glass', param2 = pos.x "
                  "- 110 + 3 * (pos.z - 110)})"),
            "code successfully executed");
  for (int z = 0; z < 3; ++z) {
    for (int x = 0; x < 3; ++x) {
      const engine::Node node = map().get_node(origin + NodePos{x, 0, z});
      EXPECT_EQ(node.name, "default:glass");
      EXPECT_EQ(node.param2, x + 3 * z);
    }
  }
  EXPECT_TRUE(game_.logged(engine::LogLevel::action, "singleplayer runs command: //luatransform"));

  // The run stops at the third node; what it changed before stays.
  EXPECT_EQ(reply("//luatransform if pos.x == 112 then error('stop') end "
                  "engine.set_node(pos, {name = 'air'})"),
            "code error: code:1: stop");
  EXPECT_EQ(name_at(origin), "air");
  EXPECT_EQ(name_at(origin + NodePos{1, 0, 0}), "air");
  EXPECT_EQ(name_at(origin + NodePos{2, 0, 0}), "default:glass");

  server().settings().set("plotwright_max_volume", "8");
  EXPECT_EQ(reply("//luatransform x = 1"), "region too large: 9 nodes (limit 8)");
}

TEST_F(CodeCommands, ClearingRemovesDroppedAndStoredObjectsButNoPlayer) {
  engine::ObjectStore& objects = server().objects();
  // The player stands inside the region; one item lies in it, another in a block that is
  // stored (not loaded) when the command runs.
  const NodePos far = origin + NodePos{20, 2, 3};
  select(origin, far);
  ASSERT_TRUE(objects
                  .drop_item(engine::Vec3::of(origin + NodePos{1, 1, 1}),
                             engine::ItemStack("default:dirt", 2))
                  .has_value());
  const NodePos stored = origin + NodePos{19, 1, 2};
  map().load_area(stored, stored);
  ASSERT_TRUE(objects.drop_item(engine::Vec3::of(stored), engine::ItemStack("default:stone", 1))
                  .has_value());
  // An item outside the region stays.
  ASSERT_TRUE(objects
                  .drop_item(engine::Vec3::of(origin + NodePos{1, 5, 1}),
                             engine::ItemStack("default:wood", 1))
                  .has_value());
  map().unload_area(stored, stored);
  ASSERT_EQ(objects.size(), 3u);  // the player and two items

  EXPECT_EQ(reply("//clearobjects"), "2 objects cleared");
  EXPECT_TRUE(player_.connected());
  EXPECT_EQ(objects.size(), 2u);  // the player and the item outside
  EXPECT_EQ(reply("//clearobjects"), "0 objects cleared");
}

}  // namespace
}  // namespace plotwright_commands_tests
