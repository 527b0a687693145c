#include "app/play.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/play_actions.hpp"
#include "testkit/test_game.hpp"

namespace cli {
namespace {

// A bare game environment: enough for the console, which reaches the game only through it.
class PlayConsole : public ::testing::Test {
 protected:
  static engine::AppConfig config() {
    engine::AppConfig config;
    config.seed = 1;
    return config;
  }
  PlayConsole() : app_(config()), game_(app_, "game") {}

  std::string run(const std::string& input, bool echo = true) {
    std::istringstream in(input);
    std::ostringstream out;
    PlayOptions options{.world = "W", .player_name = "p", .echo_input = echo};
    EXPECT_EQ(run_play_console(app_, game_, in, out, options), 0);
    return out.str();
  }

  engine::App app_;
  engine::ScriptEnv game_;
};

TEST_F(PlayConsole, HelpListsEveryActionAligned) {
  const std::string out = run(":help\n", false);
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the greeting
  std::getline(lines, line);
  EXPECT_EQ(line, "console actions:");
  std::size_t help_column = std::string::npos;
  for (const auto& action : play_actions()) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("  :" + std::string(action.name), 0), 0u) << line;
    const auto column = line.find(action.help);
    ASSERT_NE(column, std::string::npos) << line;
    if (help_column == std::string::npos) help_column = column;
    EXPECT_EQ(column, help_column) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(PlayConsole, QuitStopsReadingAndEchoShowsEachLine) {
  EXPECT_EQ(run(":quit\nhello\n"),
            "playing W as p; :help lists the console actions\n"
            "> :quit\n");
}

TEST_F(PlayConsole, LinesAreSortedIntoActionsCommandsAndChat) {
  EXPECT_EQ(run(":nope x\n/me waves\nhello there\n\n  \r\n:\n", false),
            "playing W as p; :help lists the console actions\n"
            "unknown console action \":nope\"; :help lists them\n"
            "chat commands are not available yet (/me)\n"
            "chat is not available yet\n"
            "unknown console action \":\"; :help lists them\n");
}

TEST_F(PlayConsole, EveryActionHasAUniqueNameAndAHelpLine) {
  for (const auto& action : play_actions()) {
    EXPECT_FALSE(action.help.empty()) << action.name;
    EXPECT_NE(action.run, nullptr) << action.name;
    EXPECT_EQ(find_play_action(action.name), &action) << action.name;
  }
  EXPECT_EQ(find_play_action("nope"), nullptr);
}

// A real game server, for the cases that need players.
std::string play_on(testkit::TestGame& game, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  const PlayOptions options{.world = "W", .player_name = "p", .echo_input = false};
  EXPECT_EQ(run_play_console(game.app(), game.env(), in, out, options), 0);
  return out.str();
}

TEST(PlayConsolePlayers, AsSwitchesPlayersAndShowsEachOneItsOwnLinesOnce) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  EXPECT_EQ(play_on(game,
                    "hello\n"
                    ":as q\n"
                    "hi\n"
                    ":as bad name\n"
                    ":as\n"
                    ":as p\n"
                    "back\n"
                    ":as q\n"
                    ":as q\n"),
            "playing W as p; :help lists the console actions\n"
            "<p> hello\n"
            "acting as q\n"
            "<q> hi\n"
            "cannot join: Invalid player name \"bad name\": use 1 to 20 letters, digits, "
            "\"_\" or \"-\".\n"
            "acting as q; connected: p, q\n"
            "acting as p\n"
            "<q> hi\n"
            "<p> back\n"
            "acting as q\n"
            "<p> back\n"
            "acting as q\n");
  EXPECT_TRUE(game.server().connected_players().empty());
}

TEST(PlayConsolePlayers, LeavingLeavesOnlyThePlayersTheSessionJoined) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  testkit::PlayerDriver other = game.join("other");
  EXPECT_EQ(play_on(game, ":as other\n:pos 3 4 5\n:as q\n:as\n:quit\n:as p\n"),
            "playing W as p; :help lists the console actions\n"
            "acting as other\n"
            "position (3,4,5)\n"
            "acting as q\n"
            "acting as q; connected: other, p, q\n");
  EXPECT_TRUE(other.connected());
  EXPECT_EQ(game.server().connected_players().size(), 1u);
  EXPECT_EQ(other.player().pos(), (engine::Vec3{3, 4, 5}));
}

TEST(LogLineFormat, LevelInBracketsExceptForDebugOutput) {
  EXPECT_EQ(format_log_line({engine::LogLevel::action, "a did b"}), "[action] a did b");
  EXPECT_EQ(format_log_line({engine::LogLevel::error, "bad"}), "[error] bad");
  EXPECT_EQ(format_log_line({engine::LogLevel::none, "plain"}), "plain");
}

}  // namespace
}  // namespace cli
