// The crafting table given to new and respawning players while "newcomer_kit" reads true.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/items.hpp"
#include "engine/player.hpp"

namespace crafting_tests {
namespace {

// Adds up item counts rather than stacks, so the total is the same whether the gifts merged into
// one stack or lie in several slots. Only the "main" list is searched.
int tables(const engine::Player& player) {
  int n = 0;
  for (const engine::ItemStack& stack : player.inventory().list("main")) {
    n += stack.name() == "crafting:table" ? stack.count() : 0;
  }
  return n;
}

TEST(Gift, ATableForEveryNewPlayerAndEveryRespawnWhileTheSwitchIsOn) {
  struct Case {
    std::optional<std::string> setting;
    // With the switch on, one table for the join and one for each of the five respawns make 6.
    int tables = 0;  // after joining and five respawns
  };
  for (const Case& c : {Case{"true", 6}, Case{std::nullopt, 0}, Case{"false", 0}}) {
    Settings settings;
    // An empty optional leaves the key out of the settings altogether, so an unset switch is
    // tested apart from one set to "false".
    if (c.setting) settings["newcomer_kit"] = *c.setting;
    testkit::TestGame game(small_game(settings));
    ASSERT_TRUE(game.ok()) << game.error();
    auto ann = game.join("ann");
    for (int i = 0; i < 5; ++i) game.server().respawn(ann.player());
    EXPECT_EQ(tables(ann.player()), c.tables) << c.setting.value_or("(unset)");
  }
}

TEST(Gift, NoTableWhenMainIsFull) {
  testkit::TestGame game(small_game({{"newcomer_kit", "true"}}));
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  engine::Inventory& inv = ann.player().inventory();
  // Overwrites every slot, including the one holding the table from the join, so a table found
  // later could only come from the respawn.
  for (int i = 0; i < inv.size("main"); ++i)
    inv.set_stack("main", i, engine::ItemStack("default:dirt", 99));
  game.server().respawn(ann.player());
  EXPECT_EQ(tables(ann.player()), 0);
  // The dirt must still fill every slot: the gift neither replaces a stack nor enlarges the list.
  EXPECT_EQ(stacks_of(inv, "main").size(), static_cast<std::size_t>(engine::main_list_size));
}

TEST(Gift, TheStarterKitComesFirst) {
  testkit::TestGame game(shipped_game({{"newcomer_kit", "true"}}));
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  EXPECT_EQ(
      stacks_of(ann.player().inventory(), "main"),
      (std::vector<std::string>{"default:pick_wood", "default:torch 5", "default:axe_steel",
                                "default:shovel_wood", "default:cobble 10", "crafting:table"}));
}

}  // namespace
}  // namespace crafting_tests
