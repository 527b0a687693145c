// The recipe registry on its own: a table of the mod's own over a game that holds only a few
// test items, so every count and payer is visible.
#include "engine/registry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/items.hpp"
#include "engine/object.hpp"
#include "tinkerloom2/legacy.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {
namespace {

using engine::ItemStack;
using quillanth::crafting::CountMap;
using quillanth::crafting::CraftingMod;
using quillanth::crafting::Recipe;
namespace crafting = quillanth::crafting;

class Registry : public ::testing::Test {
 protected:
  Registry() : game_(quillanth::game_kit::game_options({})), mod_(game_.env()) {
    EXPECT_TRUE(game_.ok()) << game_.error();
    engine::Registry& registry = game_.server().registry();
    struct ItemRow {
      const char* name;
      engine::Groups groups;
      int stack_limit = ItemStack::default_stack_limit;
    };
    const ItemRow rows[] = {
        // Two members of one group, and a trunk in two groups.
        {.name = "t:oak_plank", .groups = {{"wood", 1}}},
        {.name = "t:pine_plank", .groups = {{"wood", 1}}},
        {.name = "t:log", .groups = {{"tree", 1}, {"wood", 1}}},
        // A multi-group pair: only the red wool is in both.
        {.name = "t:red_wool", .groups = {{"wool", 1}, {"red", 1}}},
        {.name = "t:blue_wool", .groups = {{"wool", 1}}},
        {.name = "t:stick", .groups = {{"stick", 1}}},
        {.name = "t:fence", .groups = {}},
        {.name = "t:stone", .groups = {}},
        {.name = "t:coal", .groups = {}},
        {.name = "t:pane", .groups = {}, .stack_limit = 10},
    };
    for (const ItemRow& row : rows) {
      engine::ItemDef def;
      def.description = row.name;
      def.groups = row.groups;
      def.stack_limit = row.stack_limit;
      EXPECT_TRUE(registry.register_craft_item(row.name, def).ok()) << row.name;
    }
  }

  // A "table" recipe of these inputs giving one item.
  void add(const CountMap& input, const std::string& output, long long count) {
    crafting::register_recipe(mod_, "table",
                              Recipe{.input = input, .output = CountMap{{output, count}}});
  }
  [[nodiscard]] const crafting::CraftingInfo& table() {
    return crafting::get_crafting_info(mod_, "table");
  }
  [[nodiscard]] std::vector<std::string> products(const std::vector<ItemStack>& store,
                                                  bool max_mode) {
    std::vector<std::string> out;
    for (const ItemStack& stack :
         crafting::get_craftable_items(mod_, "table", store, max_mode, false)) {
      out.push_back(stack.to_string());
    }
    return out;
  }

  testkit::TestGame game_;
  CraftingMod mod_;
};

TEST_F(Registry, StoresReducedRecordsWithBareGroupsAndRefusesDuplicates) {
  add({{"group:stick", 6}}, "t:fence", 2);
  ASSERT_EQ(table().recipes.size(), 1U);
  const Recipe& fence = *table().recipes.front();
  EXPECT_EQ(fence.input, (CountMap{{"stick", 3}}));
  EXPECT_EQ(*fence.output, (CountMap{{"t:fence", 1}}));
  // The same record after reduction: refused, and still true.
  EXPECT_TRUE(crafting::register_recipe(
      mod_, "table", Recipe{.input = {{"group:stick", 3}}, .output = CountMap{{"t:fence", 1}}}));
  EXPECT_EQ(table().recipes.size(), 1U);
  // A further field makes another record.
  crafting::register_recipe(
      mod_, "table",
      Recipe{.input = {{"stick", 3}}, .output = CountMap{{"t:fence", 1}}, .cooktime = 4});
  EXPECT_EQ(table().recipes.size(), 2U);
  // The indexes share the records.
  EXPECT_EQ(table().recipes_by_out.at("t:fence").size(), 2U);
  EXPECT_EQ(table().recipes_by_in.at("stick").front().get(), table().recipes.front().get());
  // Registration never changes times or grades, and a record with nothing to reduce stays.
  EXPECT_EQ(table().recipes.back()->cooktime, 4.0);

  // Two mirrored shaped recipes, as the engine lists them, give one record.
  const std::vector<std::string> left{"t:stone", "t:stone", "t:stone", "t:stick", "", "t:stick"};
  const std::vector<std::string> right{"t:stone", "t:stone", "t:stick", "t:stone", "t:stick", ""};
  for (const auto& cells : {left, right}) {
    crafting::register_recipe(mod_, "table", *crafting::create_recipe(cells, "t:pane", {}));
  }
  EXPECT_EQ(table().recipes_by_out.at("t:pane").size(), 1U);
}

TEST_F(Registry, SkipsDegenerateRecordsWithAnInfoLine) {
  struct Case {
    const char* label = "";
    Recipe record{};
    const char* reason = "";
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"empty input", Recipe{.output = CountMap{{"t:fence", 1}}}, "it has no input"},
      {"output count 0", Recipe{.input = {{"t:stick", 1}}, .output = CountMap{{"t:fence", 0}}},
       "a count is below 1"},
      {"negative return", Recipe{.input = {{"t:stick", 1}}, .returns = {{"t:coal", -1}}},
       "a count is below 1"},
      {"burn time 0", Recipe{.input = {{"t:coal", 1}}, .burntime = 0.0},
       "its burn time is not a positive number"},
      {"burn time NaN", Recipe{.input = {{"t:coal", 1}}, .burntime = nan},
       "its burn time is not a positive number"},
  };
  for (const Case& c : cases) {
    game_.env().log().clear();
    EXPECT_TRUE(crafting::register_recipe(mod_, "skipped", c.record)) << c.label;
    const auto lines = game_.log_lines(engine::LogLevel::info);
    ASSERT_EQ(lines.size(), 1U) << c.label;
    EXPECT_TRUE(engine::starts_with(
        lines[0], std::string("Recipe skipped by [crafting] mod, ") + c.reason + ":\n"))
        << lines[0];
  }
  EXPECT_TRUE(crafting::get_crafting_info(mod_, "skipped").recipes.empty());
}

TEST_F(Registry, PaysEachGroupWithOneItemKind) {
  struct Case {
    const char* label;
    CountMap input;
    std::vector<ItemStack> store;
    // The resolved input of the one craftable copy; empty when it is not craftable.
    CountMap paid;
    // Max mode's amount of the output (one per craft).
    std::vector<std::string> max_products;
  };
  const Case cases[] = {
      {"3 + 2 of a group cannot pay 4",
       {{"wood", 4}},
       {ItemStack("t:oak_plank", 3), ItemStack("t:pine_plank", 2)},
       {},
       {}},
      {"4 + 1 pays from the 4",
       {{"wood", 4}},
       {ItemStack("t:oak_plank", 1), ItemStack("t:pine_plank", 4)},
       {{"t:pine_plank", 4}},
       {"t:fence"}},
      {"equal members: the first by name",
       {{"wood", 2}},
       {ItemStack("t:pine_plank", 2), ItemStack("t:oak_plank", 2)},
       {{"t:oak_plank", 2}},
       {"t:fence"}},
      {"a group and its member add up",
       {{"wood", 2}, {"t:oak_plank", 1}},
       {ItemStack("t:oak_plank", 3)},
       {{"t:oak_plank", 3}},
       {"t:fence"}},
      {"stacks of one item count together",
       {{"t:stick", 3}},
       {ItemStack("t:stick", 2), ItemStack(), ItemStack("t:stick", 5)},
       {{"t:stick", 3}},
       {"t:fence 2"}},
      {"a multi-group key with an item in one of its groups",
       {{"wool,red", 1}},
       {ItemStack("t:blue_wool", 5)},
       {},
       {}},
      {"a multi-group key paid from the intersection",
       {{"wool,red", 1}},
       {ItemStack("t:blue_wool", 5), ItemStack("t:red_wool", 2)},
       {{"t:red_wool", 1}},
       {"t:fence 2"}},
      {"an item without a definition is in no group",
       {{"wood", 1}},
       {ItemStack("t:unknown", 9)},
       {},
       {}},
  };
  for (const Case& c : cases) {
    CraftingMod mod(game_.env());
    crafting::register_recipe(mod, "table",
                              Recipe{.input = c.input, .output = CountMap{{"t:fence", 1}}});
    const auto craftable = crafting::get_craftable_recipes(mod, "table", c.store);
    if (c.paid.empty()) {
      EXPECT_TRUE(craftable.empty()) << c.label;
    } else {
      ASSERT_EQ(craftable.size(), 1U) << c.label;
      EXPECT_EQ(craftable[0].input, c.paid) << c.label;
      EXPECT_EQ(craftable[0].source.get(), mod.type.at("table").recipes[0].get()) << c.label;
    }
    std::vector<std::string> got;
    for (const ItemStack& s : crafting::get_craftable_items(mod, "table", c.store, true, false)) {
      got.push_back(s.to_string());
    }
    EXPECT_EQ(got, c.max_products) << c.label;
  }
}

TEST_F(Registry, ListsEachProductOnceCutToWholeCraftsInAStack) {
  // Max mode: 250 planks and 1 plank for 4 sticks give 96 sticks, not 99.
  add({{"wood", 1}}, "t:stick", 4);
  const std::vector<ItemStack> planks{ItemStack("t:oak_plank", 99), ItemStack("t:oak_plank", 99),
                                      ItemStack("t:oak_plank", 52)};
  EXPECT_EQ(products(planks, true), std::vector<std::string>{"t:stick 96"});
  EXPECT_EQ(products(planks, false), std::vector<std::string>{"t:stick 4"});
  // Min mode takes the largest single craft: a later recipe giving 4 replaces one giving 1.
  add({{"t:stone", 1}}, "t:pane", 1);
  add({{"t:coal", 1}}, "t:pane", 4);
  const std::vector<ItemStack> both{ItemStack("t:stone", 8), ItemStack("t:coal", 3)};
  EXPECT_EQ(products(both, false), std::vector<std::string>{"t:pane 4"});
  // One craft above the stack limit (10) lists a full stack rather than nothing.
  add({{"t:fence", 1}}, "t:pane", 12);
  EXPECT_EQ(products({ItemStack("t:fence", 1)}, false), std::vector<std::string>{"t:pane 10"});
}

TEST_F(Registry, KeepsTheEarlierRecipeAmongEqualAmounts) {
  // Both give 12 panes in max mode; the earlier one's output count (4) cuts the stack of 10
  // to 8, the later one's (3) would cut it to 9.
  struct Case {
    bool four_first;
    const char* expected;
  };
  for (const Case c : {Case{true, "t:pane 8"}, Case{false, "t:pane 9"}}) {
    CraftingMod mod(game_.env());
    const Recipe fours{.input = {{"t:stone", 1}}, .output = CountMap{{"t:pane", 4}}};
    const Recipe threes{.input = {{"t:coal", 1}}, .output = CountMap{{"t:pane", 3}}};
    crafting::register_recipe(mod, "table", c.four_first ? fours : threes);
    crafting::register_recipe(mod, "table", c.four_first ? threes : fours);
    const auto stacks = crafting::get_craftable_items(
        mod, "table", {ItemStack("t:stone", 3), ItemStack("t:coal", 4)}, true, false);
    ASSERT_EQ(stacks.size(), 1U);
    EXPECT_EQ(stacks[0].to_string(), c.expected);
  }
}

TEST_F(Registry, SortsProductsByDescriptionOrByName) {
  engine::ItemDef zed;
  // Plain byte order: "t:fence" sorts before "zed".
  zed.description = "zed";
  ASSERT_TRUE(game_.server().registry().register_craft_item("t:a_last", zed).ok());
  add({{"t:stone", 1}}, "t:a_last", 1);
  add({{"t:stone", 1}}, "t:fence", 1);
  const std::vector<ItemStack> store{ItemStack("t:stone", 1)};
  auto names = [&](bool sort) {
    std::vector<std::string> out;
    for (const ItemStack& s : crafting::get_craftable_items(mod_, "table", store, false, sort)) {
      out.push_back(s.name());
    }
    return out;
  };
  EXPECT_EQ(names(false), (std::vector<std::string>{"t:a_last", "t:fence"}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"t:fence", "t:a_last"}));
}

TEST_F(Registry, ChoosesAndScalesTheRecipeForARequestedStack) {
  struct Case {
    const char* label;
    std::vector<Recipe> recipes;
    ItemStack requested;
    std::optional<Recipe> result;  // its input, output and returns
  };
  const std::vector<ItemStack> store{ItemStack("t:stone", 50), ItemStack("t:coal", 50)};
  const Case cases[] = {
      {"6 from recipes giving 4 (first) and 3",
       {Recipe{.input = {{"t:stone", 1}}, .output = CountMap{{"t:pane", 4}}},
        Recipe{.input = {{"t:coal", 1}}, .output = CountMap{{"t:pane", 3}}}},
       ItemStack("t:pane", 6),
       Recipe{.input = {{"t:stone", 2}}, .output = CountMap{{"t:pane", 8}}}},
      {"3 from a recipe giving 2, returns scaled too",
       {Recipe{.input = {{"t:stone", 2}},
               .output = CountMap{{"t:pane", 2}},
               .returns = {{"t:coal", 1}},
               .cooktime = 3}},
       ItemStack("t:pane", 3),
       Recipe{.input = {{"t:stone", 4}},
              .output = CountMap{{"t:pane", 4}},
              .returns = {{"t:coal", 2}},
              .cooktime = 3}},
      {"a smaller remainder with a larger output replaces",
       {Recipe{.input = {{"t:stone", 1}}, .output = CountMap{{"t:pane", 4}}},
        Recipe{.input = {{"t:coal", 1}}, .output = CountMap{{"t:pane", 5}}}},
       ItemStack("t:pane", 10),
       Recipe{.input = {{"t:coal", 2}}, .output = CountMap{{"t:pane", 10}}}},
      {"not craftable",
       {Recipe{.input = {{"t:log", 1}}, .output = CountMap{{"t:pane", 1}}}},
       ItemStack("t:pane", 1),
       std::nullopt},
      {"no recipe gives it", {}, ItemStack("t:fence", 1), std::nullopt},
  };
  for (const Case& c : cases) {
    CraftingMod mod(game_.env());
    for (const Recipe& r : c.recipes) crafting::register_recipe(mod, "table", r);
    const auto result = crafting::get_crafting_result(mod, "table", store, c.requested);
    ASSERT_EQ(result.has_value(), c.result.has_value()) << c.label;
    if (!result) continue;
    EXPECT_EQ(result->input, c.result->input) << c.label;
    EXPECT_EQ(result->output, c.result->output) << c.label;
    EXPECT_EQ(result->returns, c.result->returns) << c.label;
    EXPECT_EQ(result->cooktime, c.result->cooktime) << c.label;
  }
}

TEST_F(Registry, FindsFuelsByItemBeforeGroups) {
  auto fuel = [&](const std::string& key, double seconds) {
    crafting::register_recipe(mod_, "fuel",
                              Recipe{.input = {{key, 1}}, .burntime = seconds, .grade = 1});
  };
  fuel("group:tree", 30);
  fuel("group:wood", 7);
  fuel("t:oak_plank", 1);
  auto burn = [&](const std::string& item) {
    const Recipe* found = crafting::is_fuel(mod_, "fuel", item);
    return found == nullptr ? 0.0 : found->burntime.value_or(-1);
  };
  // The plank's own 1 s beats its group's 7 s; the log's tree (30 s) beats its wood (7 s).
  EXPECT_EQ(burn("t:oak_plank"), 1);
  EXPECT_EQ(burn("t:log"), 30);
  EXPECT_EQ(burn("t:pine_plank"), 7);
  EXPECT_EQ(burn("t:stone"), 0);
  EXPECT_EQ(burn("t:unknown"), 0);
  EXPECT_EQ(crafting::is_fuel(mod_, "no such type", "t:log"), nullptr);
  // The latest record of an item counts.
  fuel("t:oak_plank", 2);
  EXPECT_EQ(burn("t:oak_plank"), 2);
  // Every item and group of the list asks: the log, its groups tree and wood.
  EXPECT_EQ(crafting::get_fuels(mod_, "fuel", {ItemStack("t:log", 1)}).size(), 3U);
}

TEST_F(Registry, AnswersWhatATypeTakesAndGives) {
  add({{"group:wood", 2}}, "t:fence", 1);
  EXPECT_TRUE(crafting::is_possible_input(mod_, "table", "t:log"));  // through its group
  EXPECT_TRUE(crafting::is_possible_input(mod_, "table", "wood"));
  EXPECT_FALSE(crafting::is_possible_input(mod_, "table", "t:stone"));
  EXPECT_TRUE(crafting::is_possible_output(mod_, "table", "t:fence"));
  EXPECT_FALSE(crafting::is_possible_output(mod_, "table", "t:log"));
  // Queries never make a type.
  EXPECT_FALSE(crafting::is_possible_output(mod_, "nowhere", "t:fence"));
  EXPECT_TRUE(
      crafting::get_craftable_items(mod_, "nowhere", {ItemStack("t:log", 9)}, true, true).empty());
  EXPECT_FALSE(mod_.type.contains("nowhere"));
}

TEST_F(Registry, RegistersReversibleRecipesOfItemsOnly) {
  // The reverse takes the output and the returns, gives the largest input (the first by
  // key among equals) and returns the others, and is then reduced like any record.
  ASSERT_TRUE(
      crafting::register_reversible(mod_, "table",
                                    Recipe{.input = {{"t:stone", 2}, {"t:coal", 2}, {"t:stick", 1}},
                                           .output = CountMap{{"t:pane", 1}},
                                           .returns = {{"t:fence", 1}}})
          .ok());
  ASSERT_EQ(table().recipes.size(), 2U);
  const Recipe& reverse = *table().recipes[1];
  EXPECT_EQ(reverse.input, (CountMap{{"t:fence", 1}, {"t:pane", 1}}));
  EXPECT_EQ(*reverse.output, (CountMap{{"t:coal", 2}}));
  EXPECT_EQ(reverse.returns, (CountMap{{"t:stick", 1}, {"t:stone", 2}}));

  // A group input: the forward alone, a failure and its error line.
  const engine::Status status = crafting::register_reversible(
      mod_, "table", Recipe{.input = {{"group:wood", 4}}, .output = CountMap{{"t:log", 1}}});
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(engine::contains_text(status.error, "\"group:wood\""));
  EXPECT_EQ(game_.log_lines(engine::LogLevel::error), std::vector<std::string>{status.error});
  EXPECT_EQ(table().recipes.size(), 3U);
  EXPECT_EQ(table().recipes[2]->input, (CountMap{{"wood", 4}}));
}

class Helpers : public Registry {
 protected:
  engine::Inventory inventory_{&game_.server().registry()};
  Helpers() { inventory_.set_size("main", 3); }
};

TEST_F(Helpers, PayAllOrNothing) {
  inventory_.set_stack("main", 0, ItemStack("t:stone", 5));
  EXPECT_FALSE(crafting::remove_items(inventory_, "main", {{"t:stone", 2}, {"t:coal", 1}}));
  EXPECT_EQ(stacks_of(inventory_, "main"), std::vector<std::string>{"t:stone 5"});
  inventory_.set_stack("main", 2, ItemStack("t:coal", 1));
  EXPECT_TRUE(crafting::remove_items(inventory_, "main", {{"t:stone", 2}, {"t:coal", 1}}));
  EXPECT_EQ(stacks_of(inventory_, "main"), std::vector<std::string>{"t:stone 3"});
}

TEST_F(Helpers, AddAllOrNothing) {
  inventory_.set_stack("main", 0, ItemStack("t:stone", 99));
  inventory_.set_stack("main", 1, ItemStack("t:coal", 98));
  // Only the first entry fits (the coal joins its stack, the sticks have no slot left).
  const CountMap two{{"t:coal", 1}, {"t:stick", 100}};
  const auto before = inventory_.list("main");
  EXPECT_FALSE(crafting::room_for_items(inventory_, "main", two));
  EXPECT_FALSE(crafting::add_items_if_room(inventory_, "main", two));
  EXPECT_EQ(inventory_.list("main"), before);
  EXPECT_TRUE(crafting::room_for_items(inventory_, "main", {{"t:coal", 1}, {"t:stick", 99}}));
  EXPECT_EQ(inventory_.list("main"), before);
  // add_items hands back what did not fit.
  EXPECT_EQ(crafting::add_items(inventory_, "main", two), (CountMap{{"t:stick", 1}}));
  EXPECT_EQ(stacks_of(inventory_, "main"),
            (std::vector<std::string>{"t:stone 99", "t:coal 99", "t:stick 99"}));
  // A list that does not exist takes nothing and is not made.
  EXPECT_FALSE(crafting::add_items_if_room(inventory_, "none", {{"t:coal", 1}}));
  EXPECT_FALSE(inventory_.has_list("none"));
}

TEST_F(Helpers, HandOutCountsAboveOneStackInFull) {
  // 65535 x 2 + 10 items of an item with a stack limit above that.
  engine::ItemDef dust;
  dust.stack_limit = ItemStack::max_count;
  ASSERT_TRUE(game_.server().registry().register_craft_item("t:dust", dust).ok());
  const long long many = 2LL * ItemStack::max_count + 10;
  EXPECT_TRUE(crafting::add_items(inventory_, "main", {{"t:dust", many}}).empty());
  EXPECT_EQ(stacks_of(inventory_, "main"),
            (std::vector<std::string>{"t:dust 65535", "t:dust 65535", "t:dust 10"}));
  EXPECT_FALSE(crafting::remove_items(inventory_, "main", {{"t:dust", many + 1}}));
  EXPECT_TRUE(crafting::remove_items(inventory_, "main", {{"t:dust", many}}));
  EXPECT_TRUE(inventory_.is_empty("main"));
  // What does not fit is handed back whole.
  EXPECT_EQ(crafting::add_items(inventory_, "main", {{"t:dust", 4LL * ItemStack::max_count}}),
            (CountMap{{"t:dust", ItemStack::max_count}}));
}

TEST_F(Helpers, DropEveryEntryOrSayWhatWasLost) {
  game_.server().map().load_area({0, 0, 0}, {0, 0, 0});
  crafting::drop_items(mod_, {0.5, 0.5, 0.5},
                       {{"t:stone", 3}, {"t:coal", ItemStack::max_count + 1}});
  std::vector<std::string> dropped;
  for (engine::ObjectHandle object : game_.server().objects().all_objects()) {
    if (const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic())) {
      dropped.push_back(item->stack().to_string());
    }
  }
  EXPECT_EQ(dropped, (std::vector<std::string>{"t:coal 65535", "t:coal", "t:stone 3"}));
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
  // Far out of the loaded world nothing can drop: each stack gets its error line.
  crafting::drop_items(mod_, {0, 30000, 0}, {{"t:stone", 3}});
  EXPECT_EQ(game_.log_lines(engine::LogLevel::error),
            std::vector<std::string>{"Could not drop t:stone 3 at (0,30000,0); it is lost"});
}

}  // namespace
}  // namespace crafting_tests
