// The starter kit: given once, to new players only, while the switch reads true, with its log
// line; nothing at all otherwise.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/player.hpp"
#include "kit_game.hpp"
#include "testkit/test_game.hpp"

namespace {

// Stacks are in slot order, so an equality check against this list covers order and counts as well
// as names. A single item is written without a count, the way to_string gives it.
const std::vector<std::string> kit{"default:pick_wood", "default:torch 5", "default:axe_steel",
                                   "default:shovel_wood", "default:cobble 10"};

using newcomer_kit_tests::kit_game;

// The non-empty stacks of the player's "main" list, as item strings.
std::vector<std::string> main_list(const engine::Player& player) {
  // Empty slots are dropped, so a gap between two stacks does not show in the result. A test that
  // cares about the slot itself has to ask for it by index.
  std::vector<std::string> stacks;
  for (const engine::ItemStack& stack : player.inventory().list("main")) {
    if (!stack.empty()) stacks.push_back(stack.to_string());
  }
  return stacks;
}

std::vector<std::string> kit_log_lines(const testkit::TestGame& game) {
  std::vector<std::string> lines;
  // Other action lines may be in the log too; filtering by text keeps the comparisons to the kit's
  // own lines.
  for (const std::string& line : game.log_lines(engine::LogLevel::action)) {
    if (engine::contains_text(line, "initial stuff")) lines.push_back(line);
  }
  return lines;
}

struct SwitchCase {
  // nullopt leaves the setting out of the game's options altogether, which is a different case
  // from setting it to some text.
  std::optional<std::string> setting;
  bool gives;
};

TEST(NewcomerKit, GivenOnlyWhileTheSwitchReadsTrue) {
  const SwitchCase cases[] = {
      {std::nullopt, false},
      {"false", false},
      {"", false},
      {"true", true},
  };
  for (const SwitchCase& c : cases) {
    // Each case gets its own game, so "ann" is a new player every time and the log holds lines
    // from this case only.
    testkit::TestGame game(kit_game(c.setting));
    ASSERT_TRUE(game.ok()) << game.error();
    auto ann = game.join("ann");
    const std::string label = c.setting ? "\"" + *c.setting + "\"" : "unset";
    if (c.gives) {
      EXPECT_EQ(main_list(ann.player()), kit) << label;
      // In the first slots, in the kit's order.
      EXPECT_EQ(ann.player().inventory().stack("main", 1).to_string(), "default:torch 5");
      EXPECT_EQ(kit_log_lines(game), std::vector<std::string>{"Giving initial stuff to player ann"})
          << label;
    } else {
      EXPECT_TRUE(main_list(ann.player()).empty()) << label;
      EXPECT_TRUE(kit_log_lines(game).empty()) << label;
    }
  }
}

TEST(NewcomerKit, RejoiningOrRespawningPlayersGetNothingMore) {
  testkit::TestGame game(kit_game("true"));
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  ann.leave();
  auto again = game.join("ann");
  game.server().respawn(again.player());
  EXPECT_EQ(main_list(again.player()), kit);
  // One log line after two joins and a respawn shows that the kit was not handed out again, which
  // the list alone could not tell if a second kit had not fitted.
  EXPECT_EQ(kit_log_lines(game).size(), 1U);
}

TEST(NewcomerKit, TheSwitchIsReadWhenEachNewPlayerArrives) {
  testkit::TestGame game(kit_game(std::nullopt));
  ASSERT_TRUE(game.ok()) << game.error();
  auto before = game.join("before");
  // Changed while the game runs: "before" stays without a kit although the switch is now on, and
  // "after" gets one without a restart.
  game.settings().set("newcomer_kit", "true");
  auto after = game.join("after");
  EXPECT_TRUE(main_list(before.player()).empty());
  EXPECT_EQ(main_list(after.player()), kit);
  EXPECT_EQ(kit_log_lines(game), std::vector<std::string>{"Giving initial stuff to player after"});
}

}  // namespace
