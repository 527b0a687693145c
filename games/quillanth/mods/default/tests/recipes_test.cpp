// The base recipe set as the engine holds it after the base mod has loaded, checked through
// the engine's own matcher.
#include <map>
#include <string>
#include <vector>

#include "default/crafting.hpp"
#include "default_game.hpp"
#include "engine/craft.hpp"
#include "engine/items.hpp"

namespace default_tests {
namespace {

using engine::CraftKind;
using engine::CraftMethod;

class BaseRecipes : public DefaultGame {
 protected:
  // What one craft from a grid of item texts ("" empty) makes, as an item string.
  std::string craft(int width, const std::vector<std::string>& cells) {
    return query(CraftMethod::normal, width, cells).item.to_string();
  }
  double cook_time(CraftMethod method, const std::string& item) {
    return query(method, 1, {item}).time;
  }
  std::string cooked(const std::string& item) {
    return query(CraftMethod::cooking, 1, {item}).item.to_string();
  }

  engine::CraftResult query(CraftMethod method, int width, const std::vector<std::string>& cells) {
    auto items = engine::craft_items_from_texts(registry(), cells);
    EXPECT_TRUE(items.ok()) << items.error();
    if (!items.ok()) return {};
    const engine::CraftQuery q{.method = method, .width = width, .items = *items};
    return server().recipes().craft_query(q, registry()).result;
  }

  [[nodiscard]] const std::vector<engine::CraftDef>& records() {
    return game_.server().recipes().records();
  }
};

TEST_F(BaseRecipes, AreAllRegisteredOnceInTheirOrder) {
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
  const std::vector<engine::CraftDef> expected = quillanth::default_::base_recipes();
  ASSERT_EQ(records().size(), 107u);
  ASSERT_EQ(expected.size(), records().size());
  std::map<CraftKind, int> by_kind;
  int asking_for_sticks = 0;
  for (std::size_t i = 0; i < records().size(); ++i) {
    const engine::CraftDef& def = records()[i];
    ++by_kind[def.kind];
    EXPECT_EQ(def.kind, expected[i].kind) << i;
    EXPECT_EQ(def.output, expected[i].output) << i;
    EXPECT_EQ(def.rows, expected[i].rows) << i;
    bool sticks = false;
    for (const auto& row : def.rows) {
      for (const std::string& cell : row) sticks = sticks || cell == "group:stick";
    }
    asking_for_sticks += sticks ? 1 : 0;
  }
  EXPECT_EQ(by_kind[CraftKind::shaped], 73);
  EXPECT_EQ(by_kind[CraftKind::shapeless], 1);
  EXPECT_EQ(by_kind[CraftKind::toolrepair], 1);
  EXPECT_EQ(by_kind[CraftKind::cooking], 9);
  EXPECT_EQ(by_kind[CraftKind::fuel], 23);
  EXPECT_EQ(asking_for_sticks, 35);
  // Shaped and shapeless first, then tool repair, cooking and fuels.
  EXPECT_EQ(records()[41].kind, CraftKind::shapeless);
  EXPECT_EQ(records()[74].kind, CraftKind::toolrepair);
  EXPECT_EQ(records()[75].kind, CraftKind::cooking);
  EXPECT_EQ(records()[84].kind, CraftKind::fuel);
}

// A misspelt name would make a recipe nobody can use or one for an item nobody has.
TEST_F(BaseRecipes, NameOnlyRegisteredItemsAndRectangularPatterns) {
  auto check = [this](const std::string& text, std::size_t i) {
    if (text.empty() || engine::starts_with(text, "group:")) return;
    EXPECT_NE(registry().find_item(engine::output_item_name(text)), nullptr)
        << "recipe " << i + 1 << ": " << text;
  };
  for (std::size_t i = 0; i < records().size(); ++i) {
    const engine::CraftDef& def = records()[i];
    check(def.output, i);
    check(def.input, i);
    for (const std::string& item : def.list) check(item, i);
    for (const auto& row : def.rows) {
      EXPECT_EQ(row.size(), def.rows.front().size()) << "recipe " << i + 1;
      for (const std::string& cell : row) check(cell, i);
    }
  }
}

TEST_F(BaseRecipes, BothAxeLayoutsMakeTheSameAxe) {
  const std::vector<std::pair<std::string, std::string>> materials{
      {"wood", "default:wood"},         {"stone", "default:cobble"},
      {"steel", "default:steel_ingot"}, {"bronze", "default:bronze_ingot"},
      {"mese", "default:mese_crystal"}, {"diamond", "default:diamond"},
  };
  const std::string stick = "default:stick";
  for (const auto& [material, m] : materials) {
    const std::string axe = "default:axe_" + material;
    EXPECT_EQ(craft(2, {m, m, m, stick, "", stick}), axe);
    EXPECT_EQ(craft(2, {m, m, stick, m, stick, ""}), axe);
    // Shifted inside a 3 by 3 grid as well.
    EXPECT_EQ(craft(3, {"", m, m, "", stick, m, "", stick, ""}), axe);
  }
}

TEST_F(BaseRecipes, BronzeIsShapelessAndStoresAsABlock) {
  const std::string steel = "default:steel_ingot";
  const std::string copper = "default:copper_ingot";
  EXPECT_EQ(craft(3, {steel, "", "", "", "", "", "", "", copper}), "default:bronze_ingot");
  EXPECT_EQ(craft(3, {"", copper, "", "", "", "", steel, "", ""}), "default:bronze_ingot");
  EXPECT_EQ(craft(3, {steel, steel, "", "", "", "", "", "", ""}), "");

  const std::string bronze = "default:bronze_ingot";
  EXPECT_EQ(craft(3, std::vector<std::string>(9, bronze)), "default:bronzeblock");
  EXPECT_EQ(craft(1, {"default:bronzeblock"}), "default:bronze_ingot 9");
}

TEST_F(BaseRecipes, CoalBlockBurnsTenSecondsLongerThanItsNineLumps) {
  EXPECT_EQ(craft(3, std::vector<std::string>(9, "default:coal_lump")), "default:coalblock");
  EXPECT_EQ(cook_time(CraftMethod::fuel, "default:coal_lump"), 40);
  EXPECT_EQ(cook_time(CraftMethod::fuel, "default:coalblock"), 9 * 40 + 10);
}

TEST_F(BaseRecipes, GroupsCookAndBurnForEveryMember) {
  const std::pair<const char*, const char*> cooking[] = {
      {"default:sand", "default:glass"},
      {"default:desert_sand", "default:glass"},
      {"default:cobble", "default:stone"},
      {"default:mossycobble", "default:stone"},
      {"default:desert_cobble", "default:desert_stone"},
      {"default:iron_lump", "default:steel_ingot"},
  };
  for (const auto& [input, output] : cooking) EXPECT_EQ(cooked(input), output) << input;

  const std::pair<const char*, double> fuels[] = {
      {"default:tree", 30},        {"default:jungletree", 30},   {"default:pinetree", 30},
      {"default:wood", 7},         {"default:junglewood", 7},    {"default:pinewood", 7},
      {"default:leaves", 1},       {"default:jungleleaves", 1},  {"default:pine_needles", 1},
      {"default:lava_source", 60}, {"default:chest_locked", 30}, {"default:grass_1", 2},
  };
  for (const auto& [input, seconds] : fuels) {
    EXPECT_EQ(cook_time(CraftMethod::fuel, input), seconds) << input;
  }
  EXPECT_EQ(cook_time(CraftMethod::fuel, "default:stone"), 0);
}

TEST_F(BaseRecipes, ToolRepairAddsTwoPercent) {
  // Two picks with 5535 uses left each: 11070 plus 2 % of a new tool's 65535 (1311).
  const engine::CraftResult repaired = query(
      CraftMethod::normal, 3,
      {"default:pick_stone 1 60000", "", "", "", "default:pick_stone 1 60000", "", "", "", ""});
  EXPECT_EQ(repaired.item.name(), "default:pick_stone");
  EXPECT_EQ(repaired.item.wear(), 65535 - (2 * 5535 + 1311));
}

}  // namespace
}  // namespace default_tests
