// Homes: set and go through the buttons, kept in the world folder's home file across a
// restart, unreadable lines skipped, and a failed write that keeps the old file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/test_app.hpp"
#include "trovelle/registration.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// The tests build the path on their own instead of reading home_filename, so a change of the
// file's name or folder in the mod shows up as a failure.
fs::path home_file(testkit::TestGame& game) {
  return game.world_dir() / "trovelle_home.home";
}

class Homes : public TrovelleGame {
 protected:
  explicit Homes(testkit::TestGameOptions options = item_game())
      : TrovelleGame(std::move(options)) {}
};

TEST_F(Homes, SetAndGoKeepTheExactPositionInTheWorldFolder) {
  EXPECT_EQ(table().home_filename, home_file(game_).string());
  // These values test the number format. Six significant digits would turn 12345.678 into 12345.7,
  // and the small value is written with an exponent. The position is compared exactly, so the text
  // must carry enough digits to restore the same doubles.
  const engine::Vec3 home{0.1, -1e-7, 12345.678};
  player().set_pos(home);
  submit({{"home_gui_set", ""}});
  player().set_pos({0, 10, 0});
  submit({{"home_gui_go", ""}});
  EXPECT_EQ(player().pos(), home);
  EXPECT_EQ(testkit::read_file(home_file(game_)), "me 0.1 -1e-07 12345.678\n");

  // The next start on this world reads it back exactly.
  testkit::TestGameOptions again = item_game();
  // The second game is given the saved text as a world file before it starts, because homes are
  // read while the mod loads.
  again.world_files["trovelle_home.home"] = testkit::read_file(home_file(game_));
  testkit::TestGame restarted(std::move(again));
  ASSERT_TRUE(restarted.ok()) << restarted.error();
  testkit::PlayerDriver me = restarted.join("me");
  me.player().set_pos({0, 10, 0});
  // The empty form name stands for the player's inventory form.
  ASSERT_TRUE(me.submit("", {{"home_gui_go", ""}}));
  EXPECT_EQ(me.player().pos(), home);
}

TEST(HomeFile, LinesThatDoNotReadAreSkippedWithAWarning) {
  testkit::TestGameOptions options = item_game();
  options.world_files["trovelle_home.home"] =
      "me 1 2 3\n"
      "two words\n"
      "bad$name 1 2 3\n"
      "you 1 nan 2\n"
      "they 1 2 inf\n"
      "\n"
      "a-b 4.5 -6 7\r\n"
      "x 1 2 3 4\n";
  testkit::TestGame game(std::move(options));
  ASSERT_TRUE(game.ok()) << game.error();
  const auto& homes = trovelle::trovelle_table(game.env()).home_pos;
  EXPECT_EQ(homes.size(), 2U);
  EXPECT_EQ(homes.at("me"), (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(homes.at("a-b"), (engine::Vec3{4.5, -6, 7}));
  std::vector<std::string> warned;
  for (const std::string& line : game.log_lines(engine::LogLevel::warning)) {
    // Cuts off whatever the log puts before "line ", leaving the line number and the reason to
    // compare.
    warned.push_back(line.substr(line.find("line ")));
  }
  EXPECT_THAT(warned,
              ElementsAre("line 2 skipped: not \"name x y z\"", "line 3 skipped: not a player name",
                          "line 4 skipped: not three finite numbers",
                          "line 5 skipped: not three finite numbers",
                          "line 8 skipped: not \"name x y z\""));
}

TEST_F(Homes, AFailedWriteKeepsTheOldFileAndTheHomeForThisSession) {
  player().set_pos({1, 2, 3});
  submit({{"home_gui_set", ""}});
  const std::string old = testkit::read_file(home_file(game_));
  // The helper writes beside the file first; a folder in that place makes the write fail.
  fs::create_directory(home_file(game_).string() + ".tmp");
  // Drops the message of the first, successful set, so that the check below sees only what the
  // second one says.
  static_cast<void>(me_.new_chat());
  player().set_pos({7, 8, 9});
  submit({{"home_gui_set", ""}});
  // The home in memory is set whether or not the write succeeds, so the player gets the usual
  // message and can go there until the game stops. The failure goes to the error log, once and
  // with the file's name.
  EXPECT_THAT(me_.new_chat(), ElementsAre("Home position set to: (7,8,9)"));
  EXPECT_EQ(testkit::read_file(home_file(game_)), old);
  EXPECT_EQ(table().home_pos.at("me"), (engine::Vec3{7, 8, 9}));
  const auto errors = game_.log_lines(engine::LogLevel::error);
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("trovelle_home.home"));
}

void register_home_first(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  ENGINE_ASSERT(env.server()->register_privilege("home", {.description = "Someone else's"}).ok());
}

TEST(HomePrivilege, ARefusedRegistrationIsLoggedAndTheModLoadsOn) {
  testkit::TestGameOptions options = item_game();
  // Load order decides who owns the privilege: "aaa_homes" sorts before "trovelle", so its
  // registration succeeds and the later one is refused.
  options.game_mods.push_back({"aaa_homes", {}, {}});  // loads first, by name
  options.mods.push_back({"aaa_homes", &register_home_first});
  testkit::TestGame game(std::move(options));
  ASSERT_TRUE(game.ok()) << game.error();
  EXPECT_TRUE(game.logged(engine::LogLevel::warning,
                          "trovelle: Privilege \"home\" is already registered."));
  // The first description must survive the refused call. The creative privilege shows that the mod
  // went on to register its others after the refusal.
  EXPECT_EQ(game.server().privileges().find("home")->description, "Someone else's");
  EXPECT_EQ(game.server().privileges().find("creative")->description,
            "Can use the creative inventory");
  EXPECT_FALSE(game.server().privileges().find("creative")->for_single_player);
}

TEST(HomeFile, TextAndParseAgree) {
  // Very large, very small and non-terminating values check that the writer and the parser agree
  // without a game or a file. A fixed number of decimals would turn 1e-300 into 0.
  std::map<std::string, engine::Vec3, std::less<>> homes{{"a", {1e300, -0.0, 3.25}},
                                                         {"b", {1.0 / 3, 2, 1e-300}}};
  const trovelle::HomeFile back = trovelle::parse_home_file(trovelle::home_file_text(homes));
  EXPECT_TRUE(back.skipped.empty());
  EXPECT_EQ(back.homes, homes);
}

}  // namespace
}  // namespace trovelle_tests
