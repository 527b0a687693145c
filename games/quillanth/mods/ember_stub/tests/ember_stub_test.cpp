// The stub mod prints "ignore" while it loads and adds nothing to the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"

namespace {

// Each name becomes a mod entry with its other two fields left empty; an empty list gives the game
// without added mods.
testkit::TestGameOptions options_with(const std::vector<std::string>& mods) {
  std::vector<testkit::TestMod> game_mods;
  for (const std::string& name : mods) game_mods.push_back({name, {}, {}});
  return quillanth::game_kit::game_options(std::move(game_mods));
}

// The two games differ only in the stub mod, so any difference in their counts must come from it.
TEST(EmberStub, PrintsIgnoreAndRegistersNothing) {
  testkit::TestGame without(options_with({}));
  testkit::TestGame with(options_with({"ember_stub"}));
  // Both games must have started before their servers and console lines are compared; otherwise
  // the start error is reported.
  ASSERT_TRUE(without.ok()) << without.error();
  ASSERT_TRUE(with.ok()) << with.error();

  const std::vector<std::string>& lines = with.console_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ignore"), 1);
  EXPECT_EQ(std::count(without.console_lines().begin(), without.console_lines().end(), "ignore"),
            0);

  const engine::Registry& a = without.server().registry();
  const engine::Registry& b = with.server().registry();
  // Comparing with the other game instead of fixed numbers keeps the test valid when the engine
  // itself registers more or fewer things.
  EXPECT_EQ(b.items().size(), a.items().size());
  EXPECT_EQ(b.nodes().size(), a.nodes().size());
  EXPECT_EQ(b.node_actions().size(), a.node_actions().size());
  EXPECT_EQ(b.entity_kinds().size(), a.entity_kinds().size());
  EXPECT_EQ(with.server().recipes().records().size(), without.server().recipes().records().size());
  EXPECT_EQ(with.server().commands().all().size(), without.server().commands().all().size());
}

}  // namespace
