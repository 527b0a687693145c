#include "app/play.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/play_actions.hpp"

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

TEST(LogLineFormat, LevelInBracketsExceptForDebugOutput) {
  EXPECT_EQ(format_log_line({engine::LogLevel::action, "a did b"}), "[action] a did b");
  EXPECT_EQ(format_log_line({engine::LogLevel::error, "bad"}), "[error] bad");
  EXPECT_EQ(format_log_line({engine::LogLevel::none, "plain"}), "plain");
}

}  // namespace
}  // namespace cli
