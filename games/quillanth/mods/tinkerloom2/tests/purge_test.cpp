// The first-step purge: recipes naming an item nobody registered, or a group no item is in,
// are dropped with one log line each; everything else, and whatever comes later, stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {
namespace {

namespace crafting = quillanth::crafting;
using crafting::CountMap;
using crafting::Recipe;

Recipe making(const std::string& output, CountMap input, CountMap returns = {}) {
  return Recipe{
      .input = std::move(input), .output = CountMap{{output, 1}}, .returns = std::move(returns)};
}

TEST(Purge, DropsWhatNamesNothingOnTheFirstStepOnly) {
  testkit::TestGame game(small_game());
  ASSERT_TRUE(game.ok()) << game.error();
  crafting::CraftingMod& mod = crafting_of(game);
  struct Case {
    const char* label;
    Recipe record;
    bool stays;
  };
  const std::vector<Case> cases{
      {"an output nobody registered", making("test:nothing", {{"default:stone", 1}}), false},
      {"a group a registered item carries", making("default:cobble", {{"group:wood", 5}}), true},
      {"a group no item carries", making("default:cobble", {{"wool", 5}}), false},
      {"an alias of a registered item",
       making("default:cobble", {{"default:furnace", 1}, {"default:dirt", 2}}), true},
      {"a multi-group some item has all of", making("default:cobble", {{"tree,flammable", 7}}),
       true},
      {"a multi-group no item has all of", making("default:cobble", {{"tree,leaves", 7}}), false},
      {"a return nobody registered",
       making("default:cobble", {{"default:dirt", 3}}, {{"test:bucket", 1}}), false},
      {"a fuel of a registered item", Recipe{.input = {{"default:dirt", 1}}, .burntime = 2}, true},
  };
  for (const Case& c : cases) crafting::register_recipe(mod, "test", c.record);
  ASSERT_EQ(mod.type.at("test").recipes.size(), cases.size());
  game.step(0.1);

  // Each case's record as the registry stores it (reduced, bare groups), looked up after.
  const auto& info = mod.type.at("test");
  std::size_t staying = 0;
  for (const Case& c : cases) {
    crafting::CraftingMod stored(game.env());
    crafting::register_recipe(stored, "test", c.record);
    const Recipe& normal = *stored.type.at("test").recipes.front();
    const bool found = std::any_of(info.recipes.begin(), info.recipes.end(),
                                   [&](const crafting::RecipePtr& r) { return *r == normal; });
    EXPECT_EQ(found, c.stays) << c.label;
    staying += c.stays ? 1 : 0;
  }
  EXPECT_EQ(info.recipes.size(), staying);
  // One info line per purged record, with every field of it.
  const auto purged = lines_with(game, engine::LogLevel::info, "Uncraftable recipe purged");
  ASSERT_EQ(purged.size(), cases.size() - staying);
  EXPECT_EQ(purged[0],
            "Uncraftable recipe purged from [crafting] mod:\n"
            "{\n"
            "  input = {\n"
            "    [\"default:stone\"] = 1\n"
            "  },\n"
            "  output = {\n"
            "    [\"test:nothing\"] = 1\n"
            "  },\n"
            "  returns = {}\n"
            "}");
  // The last one purged names the return nobody registered.
  EXPECT_TRUE(engine::contains_text(purged.back(), "\n  returns = {\n    [\"test:bucket\"] = 1\n"))
      << purged.back();
  // The indexes hold what stayed, and no empty entries.
  EXPECT_FALSE(info.recipes_by_out.contains("test:nothing"));
  EXPECT_FALSE(info.recipes_by_in.contains("wool"));
  EXPECT_FALSE(info.recipes_by_in.contains("tree,leaves"));
  EXPECT_EQ(info.recipes_by_out.at("default:cobble").size(), 3U);
  EXPECT_TRUE(info.recipes_by_in.contains("default:furnace"));

  // A registration after the first step is kept.
  crafting::register_recipe(mod, "test", making("test:nothing", {{"default:stone", 1}}));
  game.step(0.1, 3);
  EXPECT_TRUE(info.recipes_by_out.contains("test:nothing"));
  EXPECT_EQ(lines_with(game, engine::LogLevel::info, "Uncraftable recipe purged").size(),
            purged.size());
}

}  // namespace
}  // namespace crafting_tests
