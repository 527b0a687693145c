/*
 * Checks how command lines become one of the argument structs or an error. Each test passes a
 * braced list of words through a small helper and looks at which alternative the returned variant
 * holds, asserting that pointer before it reads fields. Refusals sit in one table that pins both
 * the message and the usage text. Player names are also checked directly, without a command line.
 */
#include "app/cli.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cli {
namespace {

Command parse(std::vector<std::string_view> args) {
  // The vector dies on return, but its views point at the callers' string literals, so text the
  // result may still refer to stays valid.
  return parse_args(args);
}

TEST(ParseArgs, PlayTakesEveryOption) {
  auto command = parse({"play", "Levelmoor", "--name", "ann_1", "--data", "/d", "--seed", "42",
                        "--script", "in.txt"});
  const auto* play = std::get_if<PlayArgs>(&command);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->world, "Levelmoor");
  EXPECT_EQ(play->name, "ann_1");
  EXPECT_EQ(play->data, std::filesystem::path("/d"));
  EXPECT_EQ(play->seed, 42u);
  EXPECT_EQ(play->script, std::filesystem::path("in.txt"));
}

TEST(ParseArgs, PlayDefaults) {
  // The option stands before the world name, so order is free. The seed is given, so its 0 shows
  // that the lowest seed is accepted, not what an omitted one becomes.
  auto command = parse({"play", "--seed", "0", "Levelmoor"});
  const auto* play = std::get_if<PlayArgs>(&command);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->world, "Levelmoor");
  EXPECT_EQ(play->name, "singleplayer");
  EXPECT_FALSE(play->data.has_value());
  EXPECT_EQ(play->seed, 0u);
  EXPECT_FALSE(play->script.has_value());
}

TEST(ParseArgs, HelpWinsAnywhere) {
  // The last row has an unknown option ahead of "-h", and help still wins over that error. The
  // streamed size only helps to tell which row failed.
  for (auto args : std::vector<std::vector<std::string_view>>{
           {"--help"}, {"-h"}, {"help"}, {"play", "--help"}, {"menu", "--bogus", "-h"}}) {
    EXPECT_TRUE(std::holds_alternative<HelpArgs>(parse(args))) << args.size();
  }
}

TEST(ParseArgs, MenuTakesDataAndScript) {
  auto command = parse({"menu", "--data", "d", "--script", "s"});
  const auto* menu = std::get_if<MenuArgs>(&command);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->data, std::filesystem::path("d"));
  EXPECT_EQ(menu->script, std::filesystem::path("s"));
}

TEST(ParseArgs, WrongCommandLinesNameTheProblemAndUsage) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view message;
    std::string_view usage;
  };
  // The usage follows the command once it is known: "--seed" is refused for "menu" with the menu's
  // usage, while an unknown command gets the general one. "-1" is taken as the seed's value
  // despite its dash, "12x" shows that the whole text must be a number, and the twenty nines
  // exceed 64 bits and are refused, not wrapped.
  const std::vector<Case> cases = {
      {{}, "no command given", general_usage},
      {{"fly"}, "unknown command fly", general_usage},
      {{"--fly"}, "unknown option --fly", general_usage},
      {{"play"}, "play needs a world name", play_usage},
      {{"play", "A", "B"}, "unexpected argument B", play_usage},
      {{"play", "A", "--bogus", "1"}, "unknown option --bogus", play_usage},
      {{"play", "A", "--seed"}, "option --seed needs a value", play_usage},
      {{"play", "A", "--seed", "-1"}, "bad seed \"-1\" (a whole number from 0)", play_usage},
      {{"play", "A", "--seed", "12x"}, "bad seed \"12x\" (a whole number from 0)", play_usage},
      {{"play", "A", "--seed", "99999999999999999999"},
       "bad seed \"99999999999999999999\" (a whole number from 0)",
       play_usage},
      {{"play", "A", "--seed", "1", "--seed", "2"}, "option --seed given twice", play_usage},
      {{"play", "A", "--name", "a b"},
       "bad player name \"a b\" (1 to 20 letters, digits, '_' or '-')",
       play_usage},
      {{"play", "A", "--data", ""}, "option --data needs a folder", play_usage},
      {{"menu", "extra"}, "unexpected argument extra", menu_usage},
      {{"menu", "--seed", "1"}, "unknown option --seed", menu_usage},
      // What comes from the command line is echoed with its control characters escaped.
      {{"play", "A", "--name", "a\x1b[2J"},
       "bad player name \"a\\x1b[2J\" (1 to 20 letters, digits, '_' or '-')",
       play_usage},
      {{"play", "A", "--seed", "1\r2"}, "bad seed \"1\\x0d2\" (a whole number from 0)", play_usage},
      {{"play", "A", "B\n"}, "unexpected argument B\\x0a", play_usage},
      {{"--\x07"}, "unknown option --\\x07", general_usage},
  };
  for (const auto& c : cases) {
    auto command = parse(c.args);
    const auto* error = std::get_if<ArgError>(&command);
    ASSERT_NE(error, nullptr) << c.message;
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->usage, c.usage) << c.message;
  }
}

TEST(PlayerName, LettersDigitsUnderscoreDashUpToTwenty) {
  EXPECT_TRUE(is_valid_player_name("singleplayer"));
  EXPECT_TRUE(is_valid_player_name("A-b_9"));
  // Twenty and twenty-one characters pin both sides of the upper limit, as the empty name below
  // pins the lower one.
  EXPECT_TRUE(is_valid_player_name(std::string(20, 'x')));
  EXPECT_FALSE(is_valid_player_name(""));
  EXPECT_FALSE(is_valid_player_name(std::string(21, 'x')));
  EXPECT_FALSE(is_valid_player_name("../x"));
  EXPECT_FALSE(is_valid_player_name("a:b"));
}

}  // namespace
}  // namespace cli
