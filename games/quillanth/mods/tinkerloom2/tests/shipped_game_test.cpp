// The shipped game at its default settings, after one server step: what the registry holds
// after converting the base recipes, the doors and the mod's own, what stays with the
// engine, and what the player's own craft grid still makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/craft.hpp"
#include "engine/player.hpp"

namespace crafting_tests {
namespace {

using quillanth::crafting::CountMap;
using quillanth::crafting::FuelGrade;
using quillanth::crafting::Recipe;
using quillanth::crafting::RecipePtr;

class ShippedGame : public ::testing::Test {
 protected:
  ShippedGame() : game_(shipped_game()) {
    EXPECT_TRUE(game_.ok()) << game_.error();
    game_.step(0.1);
  }

  // The records of a type whose only output is the item, in registration order.
  std::vector<RecipePtr> giving_only(const std::string& craft_type, const std::string& item) {
    std::vector<RecipePtr> found;
    for (const RecipePtr& r : records(game_, craft_type)) {
      if (r->output && r->output->size() == 1 && r->output->contains(item)) found.push_back(r);
    }
    return found;
  }

  testkit::TestGame game_;
};

// The mod that a record's first output comes from ("default", "doors", "crafting").
std::string mod_of(const Recipe& record) {
  return record.output->begin()->first.substr(0, record.output->begin()->first.find(':'));
}

TEST_F(ShippedGame, RegistryHoldsTheConvertedRecipesAndNothingIsPurged) {
  std::map<std::string, int> table_by_mod;
  for (const RecipePtr& r : records(game_, "table")) ++table_by_mod[mod_of(*r)];
  EXPECT_EQ(table_by_mod,
            (std::map<std::string, int>{{"crafting", 3}, {"default", 67}, {"doors", 5}}));
  EXPECT_EQ(records(game_, "table").size(), 75U);
  EXPECT_EQ(records(game_, "furnace").size(), 11U);
  EXPECT_EQ(records(game_, "fuel").size(), 29U);
  // The guide's page counts rest on these.
  EXPECT_EQ(crafting_of(game_).type.at("table").recipes_by_out.size(), 74U);
  EXPECT_EQ(crafting_of(game_).type.at("furnace").recipes_by_out.size(), 10U);
  // The base furnace recipe stays with the engine; nothing in the registry makes a furnace.
  for (const auto& [craft_type, info] : crafting_of(game_).type) {
    EXPECT_FALSE(info.recipes_by_out.contains("crafting:furnace")) << craft_type;
  }
  EXPECT_EQ(giving(game_, "table", "default:furnace"), 0);
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
  EXPECT_TRUE(lines_with(game_, engine::LogLevel::info, "purged").empty());
}

TEST_F(ShippedGame, ReducesCountsByTheirCommonFactor) {
  struct Case {
    const char* output;
    CountMap input;
  };
  const Case cases[] = {
      {"default:fence_wood", {{"stick", 3}}},
      {"default:stonebrick", {{"default:stone", 1}}},
      {"default:desert_stonebrick", {{"default:desert_stone", 1}}},
      {"default:sandstonebrick", {{"default:sandstone", 1}}},
      {"default:obsidianbrick", {{"default:obsidian", 1}}},
      {"doors:trapdoor", {{"wood", 3}}},
      // Not reducible: 8 of one input and 1 output.
      {"default:chest", {{"wood", 8}}},
  };
  for (const Case& c : cases) {
    const auto found = giving_only("table", c.output);
    ASSERT_EQ(found.size(), 1U) << c.output;
    EXPECT_EQ(found[0]->input, c.input) << c.output;
    EXPECT_EQ(*found[0]->output, (CountMap{{c.output, 1}})) << c.output;
  }
  // The six mirrored axes are folded into the six axes.
  EXPECT_EQ(giving_only("table", "default:axe_steel").size(), 1U);
}

TEST_F(ShippedGame, TheModsOwnRecipesGiveTheTableOrFurnaceBack) {
  struct Case {
    const char* output;
    CountMap input;
    CountMap returns;
  };
  const Case cases[] = {
      {"crafting:table", {{"tree", 4}}, {}},
      {"crafting:table_guide",
       {{"crafting:table", 1}, {"default:book", 1}},
       {{"crafting:table", 1}}},
      {"crafting:furnace_guide",
       {{"crafting:furnace", 1}, {"default:book", 1}},
       {{"crafting:furnace", 1}}},
  };
  for (const Case& c : cases) {
    const auto found = giving_only("table", c.output);
    ASSERT_EQ(found.size(), 1U) << c.output;
    EXPECT_EQ(found[0]->input, c.input) << c.output;
    EXPECT_EQ(found[0]->returns, c.returns) << c.output;
  }
}

TEST_F(ShippedGame, FurnaceRecipesTakeEveryGradeAndFuelsAreKeyedByItem) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const RecipePtr& r : records(game_, "furnace")) {
    EXPECT_EQ(r->fuel_grade, (FuelGrade{.min = 0, .max = inf}));
    // The creatures' cooking recipes take 5 seconds, the base ones the engine's 3.
    const bool creature = mod_of(*r) == "mobs";
    EXPECT_EQ(r->cooktime, creature ? 5.0 : 3.0) << mod_of(*r);
    EXPECT_EQ(r->input.size(), 1U);
  }
  // Glass from the group the base recipe names, with the engine's own time for it.
  const auto glass = giving_only("furnace", "default:glass");
  ASSERT_EQ(glass.size(), 1U);
  EXPECT_EQ(glass[0]->input, (CountMap{{"sand", 1}}));

  std::map<std::string, double> burn;
  for (const RecipePtr& r : records(game_, "fuel")) {
    ASSERT_EQ(r->input.size(), 1U);
    const std::string& key = r->input.begin()->first;
    EXPECT_NE(key.find(':'), std::string::npos) << key;  // an item, never a group
    EXPECT_EQ(r->input.begin()->second, 1);
    EXPECT_EQ(r->grade, 1.0) << key;
    EXPECT_TRUE(r->returns.empty()) << key;
    EXPECT_FALSE(r->output.has_value()) << key;
    burn[key] = r->burntime.value_or(0);
  }
  const std::map<std::string, double> members{
      {"default:tree", 30},      {"default:jungletree", 30},  {"default:pinetree", 30},
      {"default:wood", 7},       {"default:junglewood", 7},   {"default:pinewood", 7},
      {"default:leaves", 1},     {"default:jungleleaves", 1}, {"default:pine_needles", 1},
      {"default:coal_lump", 40}, {"default:coalblock", 370},  {"default:lava_source", 60},
  };
  for (const auto& [item, seconds] : members) EXPECT_EQ(burn[item], seconds) << item;
}

TEST_F(ShippedGame, TheEngineKeepsTheTableRecipeTheBaseFurnaceAndToolRepair) {
  const std::vector<engine::CraftDef>& native = game_.server().recipes().records();
  ASSERT_EQ(native.size(), 3U);
  std::vector<engine::CraftKind> kinds(native.size());
  std::transform(native.begin(), native.end(), kinds.begin(),
                 [](const engine::CraftDef& def) { return def.kind; });
  // The base furnace and tool repair as the base mod registered them, then the table's
  // recipe registered again once the import had cleared it.
  EXPECT_EQ(kinds, (std::vector<engine::CraftKind>{engine::CraftKind::shaped,
                                                   engine::CraftKind::toolrepair,
                                                   engine::CraftKind::shaped}));
  EXPECT_EQ(native.back().output, "crafting:table");
  EXPECT_EQ(native_giving(game_, "default:furnace"), 1);
  EXPECT_EQ(native_giving(game_, "crafting:table"), 1);
  const std::vector<std::string> stone(3, "group:stone");
  for (const engine::CraftDef& def : native) {
    if (def.output != "default:furnace") continue;
    EXPECT_EQ(def.rows, (std::vector<std::vector<std::string>>{
                            stone, {"group:stone", "", "group:stone"}, stone}));
  }
}

// The player's own craft grid: what it previews for a grid of item strings ("" empty).
class OwnGrid : public ShippedGame {
 protected:
  std::string preview(const std::vector<std::string>& cells) {
    auto ann = game_.join("ann");
    engine::Inventory& inv = ann.player().inventory();
    for (int i = 0; i < engine::craft_list_size; ++i) {
      const std::string& text = cells[static_cast<std::size_t>(i)];
      auto stack = text.empty() ? engine::Result<engine::ItemStack>(engine::ItemStack())
                                : engine::ItemStack::parse(game_.server().registry(), text);
      EXPECT_TRUE(stack.ok()) << text;
      inv.set_stack("craft", i, *stack);
    }
    std::string shown = inv.stack("craftpreview", 0).to_string();
    ann.leave();
    return shown;
  }
};

TEST_F(OwnGrid, MakesTheTableTheFurnaceAndToolRepairOnly) {
  const std::string tree = "default:tree";
  const std::string pine = "default:pinetree";
  const std::string cobble = "default:cobble";
  struct Case {
    const char* label;
    std::vector<std::string> cells;
    const char* preview;
  };
  const Case cases[] = {
      {"one trunk: the planks recipe is gone", {tree, "", "", "", "", "", "", "", ""}, ""},
      {"2 + 2 trunks of two kinds", {tree, pine, "", pine, tree, "", "", "", ""}, "crafting:table"},
      {"8 cobble around an empty centre: the base furnace through its alias",
       {cobble, cobble, cobble, cobble, "", cobble, cobble, cobble, cobble},
       "crafting:furnace"},
      {"two worn wooden picks are repaired",
       {"default:pick_wood 1 40000", "default:pick_wood 1 40000", "", "", "", "", "", "", ""},
       // 2 x 25535 left, plus 2 % of a new pick (1311): 52381 left, wear 13154.
       "default:pick_wood 1 13154"},
      {"a chest's recipe is the table's now",
       {"default:wood", "default:wood", "default:wood", "default:wood", "", "default:wood",
        "default:wood", "default:wood", "default:wood"},
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(preview(c.cells), c.preview) << c.label;
}

}  // namespace
}  // namespace crafting_tests
