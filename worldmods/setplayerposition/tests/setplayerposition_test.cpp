// The start-point world mod in a running game: placement of new and respawning players, the
// hook behind "/teleport home", the flag it sets, its refusal of a bad start point, and the
// start points of every shipped world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "builtin/scripts.hpp"
#include "engine/player.hpp"
#include "games/quillanth/catalogue.hpp"
#include "testkit/test_game.hpp"
#include "worldmods/setplayerposition/placement.hpp"

namespace {

namespace fs = std::filesystem;

// Must match the coordinates in the fixture's conf text, because the tests compare positions
// exactly, without a tolerance.
const engine::Vec3 levelmoor{45, 3.5, -4.1};

// The conf text is handed over unparsed, so a test can pass a broken one and watch the mod itself
// refuse it.
testkit::TestGameOptions options_with_start_point(const std::string& start_point_conf) {
  testkit::TestGameOptions options;
  options.scripts = builtin::scripts();
  options.mods = quillanth::mods();
  options.world_mods = {testkit::TestMod{"setplayerposition", {}, {}}};
  options.world_files = {{"worldmods/setplayerposition/start_point.conf", start_point_conf}};
  // Far from every start point, so a placement by the engine cannot pass for the mod's.
  options.settings = {{"spawn_point", "500,20,-500"}, {"enable_damage", "true"}};
  return options;
}

// Gives each test a fresh game of its own with a valid start point, so positions, chat and log
// lines never carry over from one test to another.
class StartPoint : public ::testing::Test {
 protected:
  StartPoint() : game_(options_with_start_point("x = 45\ny = 3.5\nz = -4.1\n")) {
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(game_.ok()) << game_.error();
  }

  // Calls the global as another mod would, through the environment and under the type it was
  // registered with. A failed ASSERT_NE leaves only this helper; the calling test runs on, so its
  // position checks would then fail as well.
  void set_player_home(const std::string& name) {
    const auto* hook =
        game_.env().globals().get<setplayerposition::SetPlayerHomeFn>("set_player_home");
    ASSERT_NE(hook, nullptr);
    (*hook)(name);
  }

  testkit::TestGame game_;
};

TEST_F(StartPoint, NewPlayerStandsAtTheStartPointWithFractionsKept) {
  auto player = game_.join("newcomer");
  EXPECT_EQ(player.player().pos(), levelmoor);
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
}

TEST_F(StartPoint, RespawnPutsThePlayerAtTheStartPoint) {
  auto player = game_.join("newcomer");
  // Moved away first: joining has already put the player at the start point, so without this the
  // last check would pass even if respawning moved nobody.
  player.player().set_pos({100, 7, 100});
  player.player().set_hp(0);
  ASSERT_TRUE(player.player().is_dead());
  game_.server().respawn(player.player());
  EXPECT_EQ(player.player().pos(), levelmoor);
}

// The second join uses the same name, so the player is no longer new and the new-player handler
// must not claim the event; the position held on leaving has to survive.
TEST_F(StartPoint, RejoiningPlayerStaysWhereTheyLeft) {
  auto player = game_.join("regular");
  player.player().set_pos({12.25, 8, -3});
  player.leave();
  auto again = game_.join("regular");
  EXPECT_EQ(again.player().pos(), (engine::Vec3{12.25, 8, -3}));
}

TEST_F(StartPoint, HookMovesOnlyAndOnlyConnectedPlayers) {
  auto player = game_.join("walker");
  auto gone = game_.join("gone");
  gone.player().set_pos({1, 2, 3});
  engine::Player* gone_player = &gone.player();
  gone.leave();

  // Sets up a distant position, reduced hit points and an emptied chat, so the checks after the
  // call can tell that the position alone changed.
  player.player().set_pos({-20, 4, 9});
  player.player().set_hp(5);
  (void)player.new_chat();
  set_player_home("walker");
  EXPECT_EQ(player.player().pos(), levelmoor);
  EXPECT_EQ(player.player().hp(), 5);
  EXPECT_TRUE(player.new_chat().empty());

  // One name that has played but left and one that never joined: both must be ignored, with
  // nothing on the console or in the error log.
  set_player_home("gone");
  set_player_home("never_seen");
  EXPECT_EQ(gone_player->pos(), (engine::Vec3{1, 2, 3}));
  EXPECT_TRUE(game_.console_lines().empty());
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
}

TEST_F(StartPoint, TeleportHomeTakesOnlyTheExactWord) {
  auto player = game_.join("walker");
  (void)player.new_chat();
  const struct {
    const char* command;
    bool goes_home;
  } cases[] = {
      {"teleport home", true},
      {"teleport Home", false},
      {"teleport home ", false},
  };
  for (const auto& c : cases) {
    // Reset for each case, since the first one ends at the start point and would make the later
    // ones look as if they had gone home too.
    player.player().set_pos({30, 5, 30});
    player.command(c.command);
    EXPECT_EQ(player.player().pos() == levelmoor, c.goes_home) << '"' << c.command << '"';
    const std::vector<std::string> replies = player.new_chat();
    // Silence is required only when the command succeeds; what the other spellings answer is left
    // open.
    if (c.goes_home) {
      EXPECT_TRUE(replies.empty()) << "no reply to " << c.command;
    }
  }
}

TEST_F(StartPoint, FlagIsSetOnceLoaded) {
  EXPECT_EQ(game_.settings().get("subgame.enable.teleport.home"),
            std::optional<std::string>("true"));
}

// Each case breaks the file in a different way, yet all must end alike: one logged error, no flag,
// no global, and a new player placed by the engine.
TEST(StartPointFile, BadStartPointIsLoggedAndTheModDoesNothing) {
  const struct {
    const char* what;
    std::optional<std::string> conf;  // nothing: no file at all
  } cases[] = {
      {"missing file", std::nullopt},
      {"missing z", "x = 1\ny = 2\n"},
      {"not a number", "x = 1\ny = two\nz = 3\n"},
      {"not finite", "x = 1\ny = inf\nz = 3\n"},
      {"empty value", "x = \ny = 2\nz = 3\n"},
  };
  for (const auto& c : cases) {
    testkit::TestGameOptions options = options_with_start_point(c.conf.value_or(""));
    // A case without conf text got an empty file from value_or above; dropping the entry makes the
    // file absent instead of empty.
    if (!c.conf) options.world_files.clear();
    testkit::TestGame game(std::move(options));
    ASSERT_TRUE(game.ok()) << c.what << ": " << game.error();
    // Fatal, because the next check indexes the first line. One error is expected even when
    // several keys might be bad, as reading stops at the first failure.
    ASSERT_EQ(game.log_lines(engine::LogLevel::error).size(), 1u) << c.what;
    EXPECT_NE(game.log_lines(engine::LogLevel::error)[0].find("setplayerposition"),
              std::string::npos);
    // Loading returns before install_placement is reached, so neither the flag nor the global may
    // exist.
    EXPECT_EQ(game.settings().get("subgame.enable.teleport.home"), std::nullopt) << c.what;
    EXPECT_FALSE(game.env().globals().has("set_player_home")) << c.what;
    auto player = game.join("newcomer");
    EXPECT_EQ(player.player().pos(), game.server().spawn_position()) << c.what;
  }
}

// The shipped worlds and their start points, as the world folders must give them.
const std::map<std::string, engine::Vec3> shipped_start_points = {
    {"Cinderhulk", {54, 25, 95}},          {"Cogtown", {169.6, 1, 115}},
    {"Crownspire", {151.6, 0.5, 104.2}},   {"Cubbardfield", {270, 35, 253}},
    {"Deephold", {404, 61, 262.5}},        {"Dotcanvas", {142, 8.6, 232}},
    {"Emberspire", {123.6, 48, 47.4}},     {"Frostwyrm", {90.6, 93, 43.8}},
    {"Glimmerwood", {86, 8, 207}},         {"HallOfMarvels2", {211.7, 6.5, 164.2}},
    {"Levelmoor", {45, 3.5, -4.1}},        {"Marrowgate", {41.3, 10, 95}},
    {"Nestbough", {133.7, 5.5, 97}},       {"Pipehop", {6, 2, 47.8}},
    {"Playthingvale", {45, 6, 255.5}},     {"Quellmark", {27, 1, 2.4}},
    {"Rivetkeep", {71, 35.5, 40.9}},       {"Sandcrate2", {7.9, 59, 31.1}},
    {"SunkenHoard2", {3.867, 1.5, -5.01}}, {"TallplumeRoost", {3.3, 1.5, -8.3}},
    {"Twistwall", {25.14, 0.5, -25.2}},    {"Wreckhorn", {47, 45, 27.5}},
};

// The world's worldmods/ folder as world files for a test game.
std::map<std::string, std::string> worldmod_files(const fs::path& world) {
  std::map<std::string, std::string> files;
  // Keys are paths relative to the world folder, such as
  // worldmods/setplayerposition/start_point.conf, the same form the hand-written options use. The
  // iterator throws if a world has no worldmods folder.
  for (const auto& entry : fs::recursive_directory_iterator(world / "worldmods")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    files[fs::relative(entry.path(), world).string()] = text.str();
  }
  return files;
}

// Each world is one map for everyone: its world.conf names a seed of its own, and the player
// lands from the start point onto that map's ground without harm.
TEST(ShippedWorlds, EveryWorldPutsANewPlayerAtItsStartPointAndOntoItsGround) {
  const fs::path worlds = fs::path(QUILLANTH_ROOT) / "worlds";
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(worlds)) {
    if (entry.is_directory()) found.insert(entry.path().filename().string());
  }
  std::set<std::string> expected;
  for (const auto& [world, start] : shipped_start_points) expected.insert(world);
  // Compared as whole sets, so a world folder missing from the table fails just as a table entry
  // without a folder does. Adding a world means adding its start point above.
  ASSERT_EQ(found, expected);

  std::set<std::string> seeds;
  for (const auto& [world, start] : shipped_start_points) {
    SCOPED_TRACE(world);
    const auto conf = engine::SettingsFile::read(worlds / world / "world.conf");
    EXPECT_EQ(conf.get("gameid"), std::optional<std::string>("quillanth"));
    const std::optional<std::string> seed = conf.get("seed");
    ASSERT_TRUE(seed.has_value());
    // insert reports false in second when an earlier world already used this seed; seeds are
    // compared as text.
    EXPECT_TRUE(seeds.insert(*seed).second) << "seed " << *seed << " is not the world's own";
    // The map the e2e cases play on: sand at y = -1 under the start point.
    if (world == "Levelmoor") {
      EXPECT_EQ(*seed, "1");
    }

    testkit::TestGameOptions options;
    options.scripts = builtin::scripts();
    options.mods = quillanth::mods();
    options.world_files = worldmod_files(worlds / world);
    // Replaces the shipped settings with just the game and the seed, so other keys in the world's
    // own file do not affect this game.
    options.world_files["world.conf"] = "gameid = quillanth\nseed = " + *seed + "\n";
    options.game_dir = fs::path(QUILLANTH_ROOT) / "games" / "quillanth";
    // Damage is on so that the hit point check at the end means something: a harmful landing would
    // show.
    options.settings = {{"spawn_point", "500,20,-500"}, {"enable_damage", "true"}};
    testkit::TestGame game(std::move(options));
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_TRUE(game.log_lines(engine::LogLevel::error).empty());
    auto player = game.join("newcomer");
    // Checked before the game is stepped, while the player has not yet begun to fall.
    EXPECT_EQ(player.player().pos(), start);

    // The highest start point lies 94 nodes above its ground: a fall of under 5 s.
    game.step(0.1, 60);
    const engine::Vec3 landed = player.player().pos();
    EXPECT_EQ(landed.x, start.x);
    EXPECT_EQ(landed.z, start.z);
    EXPECT_LE(landed.y, start.y);
    // The node under the player's feet. On Levelmoor the fall ends at y = -0.5, whose node is y =
    // 0, so the ground is y = -1 and its top face lies at -1 + 0.5 = -0.5; z = -4.1 falls in node
    // -4.
    const engine::NodePos ground = landed.node() - engine::NodePos{0, 1, 0};
    const engine::NodeDef* def =
        game.server().registry().find_node(game.server().map().get_node(ground).name);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->solid) << def->name;
    EXPECT_EQ(landed.y, ground.y + 0.5);
    if (world == "Levelmoor") {
      EXPECT_EQ(ground, (engine::NodePos{45, -1, -4}));
      EXPECT_EQ(def->name, "default:sand");
    }
    EXPECT_EQ(player.player().hp(), engine::max_hp);
  }
}

}  // namespace
