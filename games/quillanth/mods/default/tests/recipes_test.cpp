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

// The helpers craft, cook_time and cooked each reduce one matcher query to the single value a test
// compares, and all three go through query. Tests about the stored set read records instead, so a
// failure there points at registration rather than at matching.
class BaseRecipes : public DefaultGame {
 protected:
  // What one craft from a grid of item texts ("" empty) makes, as an item string.
  std::string craft(int width, const std::vector<std::string>& cells) {
    // The normal method answers for shaped, shapeless and tool repair recipes alike, which is why
    // the bronze and axe tests can share this helper. When nothing matches, the result is an empty
    // string, so a test can also assert that a grid makes nothing.
    return query(CraftMethod::normal, width, cells).item.to_string();
  }
  // The time depends on the method passed in: with CraftMethod::fuel it is how long the item
  // burns, and 0 means the item is no fuel.
  double cook_time(CraftMethod method, const std::string& item) {
    return query(method, 1, {item}).time;
  }
  std::string cooked(const std::string& item) {
    return query(CraftMethod::cooking, 1, {item}).item.to_string();
  }

  // Cells are listed row by row and width says where each row ends, so six cells with width 2 form
  // a grid of two columns and three rows.
  engine::CraftResult query(CraftMethod method, int width, const std::vector<std::string>& cells) {
    auto items = engine::craft_items_from_texts(registry(), cells);
    // A bad item text is reported with EXPECT and then answered with an empty result, because
    // googletest's ASSERT macros can only leave functions that return void. The early return keeps
    // the failed value from being dereferenced below.
    EXPECT_TRUE(items.ok()) << items.error();
    if (!items.ok()) return {};
    const engine::CraftQuery q{.method = method, .width = width, .items = *items};
    return server().recipes().craft_query(q, registry()).result;
  }

  [[nodiscard]] const std::vector<engine::CraftDef>& records() {
    return game_.server().recipes().records();
  }
};

// Compares the engine's stored records with the module's own list, index by index. That shows
// nothing was dropped, doubled or reordered on the way in, but a mistake in the module's list
// would appear on both sides; the hand-written rows in
// EveryRowHasItsOutputCountPatternInputAndTime cover that.
TEST_F(BaseRecipes, AreAllRegisteredOnceInTheirOrder) {
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
  const std::vector<engine::CraftDef> expected = quillanth::default_::base_recipes();
  // Both sizes are asserted, not just expected, because the loop indexes expected with the same i
  // and the checks at the end read fixed positions up to 84. A shorter list has to end the test
  // here.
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
    // One flag per recipe, so a recipe counts once however many stick cells it has; the fence has
    // six and still adds one.
    bool sticks = false;
    for (const auto& row : def.rows) {
      for (const std::string& cell : row) sticks = sticks || cell == "group:stick";
    }
    asking_for_sticks += sticks ? 1 : 0;
  }
  // The five kinds add up to the whole set: 73 + 1 + 1 + 9 + 23 = 107. A kind with no recipes
  // reads as 0 here, since the map's operator[] creates the missing entry.
  EXPECT_EQ(by_kind[CraftKind::shaped], 73);
  EXPECT_EQ(by_kind[CraftKind::shapeless], 1);
  EXPECT_EQ(by_kind[CraftKind::toolrepair], 1);
  EXPECT_EQ(by_kind[CraftKind::cooking], 9);
  EXPECT_EQ(by_kind[CraftKind::fuel], 23);
  // Thirty tool recipes (five patterns in six materials) plus fence, sign, torch, rail and ladder.
  // Only cells count, so the recipe that makes sticks from wood is not among them.
  EXPECT_EQ(asking_for_sticks, 35);
  // Shaped and shapeless first, then tool repair, cooking and fuels.
  EXPECT_EQ(records()[41].kind, CraftKind::shapeless);
  // These positions follow from the counts: 73 shaped and 1 shapeless fill 0 to 73, tool repair
  // sits at 74, nine cooking recipes take 75 to 83, and fuels start at 84.
  EXPECT_EQ(records()[74].kind, CraftKind::toolrepair);
  EXPECT_EQ(records()[75].kind, CraftKind::cooking);
  EXPECT_EQ(records()[84].kind, CraftKind::fuel);
}

// One registration as a line, item names without their "default:" prefix: shaped as
// "out = a,b / c,d" (an empty cell is left empty), shapeless as "out = shapeless a,b",
// "toolrepair W", "cook in -> out", "fuel in T".
std::string recipe_line(const engine::CraftDef& def) {
  // Only a leading prefix of eight characters is cut, and a count after the name stays:
  // "default:wood 4" becomes "wood 4". Texts such as "group:wood" pass through unchanged.
  auto bare = [](const std::string& text) {
    return engine::starts_with(text, "default:") ? text.substr(8) : text;
  };
  // Separators are written even around empty cells, so the row "", "group:stick", "" becomes
  // ",group:stick,". This keeps a cell's column visible in the text, and a shifted pattern gives a
  // different line.
  auto cells = [&bare](const std::vector<std::string>& row) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i == 0 ? "" : ",") + bare(row[i]);
    return line;
  };
  switch (def.kind) {
    case CraftKind::shaped: {
      std::string line = bare(def.output) + " =";
      for (std::size_t i = 0; i < def.rows.size(); ++i) {
        line += (i == 0 ? " " : " / ") + cells(def.rows[i]);
      }
      return line;
    }
    case CraftKind::shapeless:
      return bare(def.output) + " = shapeless " + cells(def.list);
    case CraftKind::toolrepair:
      return "toolrepair " + engine::num_to_string(def.additional_wear);
    case CraftKind::cooking:
      return "cook " + bare(def.input) + " -> " + bare(def.output);
    case CraftKind::fuel:
      return "fuel " + bare(def.input) + " " + engine::num_to_string(def.burntime);
    case CraftKind::other:
      break;
  }
  // Reached for CraftKind::other; no expected line is "?", so such a record fails the comparison.
  return "?";
}

// The recipe rows written out once more, by hand, so a wrong cell or count in the module's
// tables shows up here rather than only in play.
std::vector<std::string> expected_recipe_lines() {
  const std::string w = "group:wood";
  const std::string s = "group:stick";
  std::vector<std::string> lines{
      "wood 4 = tree",
      "junglewood 4 = jungletree",
      "pinewood 4 = pinetree",
      "stick 4 = group:wood",
      "fence_wood 2 = group:stick,group:stick,group:stick / group:stick,group:stick,group:stick",
      "sign_wall = group:wood,group:wood,group:wood / group:wood,group:wood,group:wood / "
      ",group:stick,",
      "torch 4 = coal_lump / group:stick",
  };
  const std::pair<const char*, std::string> materials[] = {
      {"wood", w},
      {"stone", "group:stone"},
      {"steel", "steel_ingot"},
      {"bronze", "bronze_ingot"},
      {"mese", "mese_crystal"},
      {"diamond", "diamond"},
  };
  // Kind and pattern with M for the material's cell and S for the stick.
  const std::pair<const char*, const char*> tools[] = {
      {"pick", "M,M,M / ,S, / ,S,"}, {"shovel", "M / S / S"}, {"axe", "M,M / M,S / ,S"},
      {"axe", "M,M / S,M / S,"},     {"sword", "M / M / S"},
  };
  // The pattern is the outer loop, so all six picks come first, then six shovels, and so on. The
  // two axe entries give each material two recipes with the same output, six places apart.
  for (const auto& [kind, pattern] : tools) {
    for (const auto& [material, cell] : materials) {
      std::string line = std::string(kind) + "_" + material + " = ";
      // Expands the pattern one character at a time: for the steel shovel, "M / S / S" becomes
      // "steel_ingot / group:stick / group:stick". Inserted names are not scanned again, and
      // commas, spaces and slashes are copied as they are.
      for (const char* c = pattern; *c != '\0'; ++c) {
        line += *c == 'M' ? cell : *c == 'S' ? s : std::string(1, *c);
      }
      lines.push_back(line);
    }
  }
  const std::vector<std::string> more{
      "rail 15 = steel_ingot,,steel_ingot / steel_ingot,group:stick,steel_ingot / "
      "steel_ingot,,steel_ingot",
      "chest = group:wood,group:wood,group:wood / group:wood,,group:wood / "
      "group:wood,group:wood,group:wood",
      "chest_locked = group:wood,group:wood,group:wood / group:wood,steel_ingot,group:wood / "
      "group:wood,group:wood,group:wood",
      "furnace = group:stone,group:stone,group:stone / group:stone,,group:stone / "
      "group:stone,group:stone,group:stone",
      "bronze_ingot = shapeless steel_ingot,copper_ingot",
  };
  lines.insert(lines.end(), more.begin(), more.end());
  // Builds an n by n pattern filled with one item, in the format recipe_line writes:
  // square("snow", 2) would give "snow,snow / snow,snow".
  auto square = [](const std::string& item, int n) {
    std::string text;
    for (int y = 0; y < n; ++y) {
      text += y == 0 ? "" : " / ";
      for (int x = 0; x < n; ++x) text += (x == 0 ? "" : ",") + item;
    }
    return text;
  };
  const std::pair<const char*, const char*> storage[] = {
      {"coalblock", "coal_lump"},      {"steelblock", "steel_ingot"},
      {"copperblock", "copper_ingot"}, {"bronzeblock", "bronze_ingot"},
      {"goldblock", "gold_ingot"},     {"diamondblock", "diamond"},
  };
  // Each block's recipe is followed directly by the one that turns it back into nine items. The
  // mese and snow pairs are written out further down because their records come later.
  for (const auto& [block, item] : storage) {
    lines.push_back(std::string(block) + " = " + square(item, 3));
    lines.push_back(std::string(item) + " 9 = " + block);
  }
  const std::vector<std::string> blocks{
      "sandstone = " + square("group:sand", 2),
      "sand 4 = sandstone",
      "sandstonebrick 4 = " + square("sandstone", 2),
      "clay = " + square("clay_lump", 2),
      "brick = " + square("clay_brick", 2),
      "clay_brick 4 = brick",
      "paper = papyrus,papyrus,papyrus",
      "book = paper / paper / paper",
      "bookshelf = group:wood,group:wood,group:wood / book,book,book / "
      "group:wood,group:wood,group:wood",
      "ladder = group:stick,,group:stick / group:stick,group:stick,group:stick / "
      "group:stick,,group:stick",
      "mese = " + square("mese_crystal", 3),
      "mese_crystal 9 = mese",
      "mese_crystal_fragment 9 = mese_crystal",
      "obsidian_shard 9 = obsidian",
      "obsidian = " + square("obsidian_shard", 3),
      "obsidianbrick 4 = " + square("obsidian", 2),
      "stonebrick 4 = " + square("stone", 2),
      "desert_stonebrick 4 = " + square("desert_stone", 2),
      "snowblock = " + square("snow", 3),
      "snow 9 = snowblock",
      "toolrepair -0.02",
      "cook group:sand -> glass",
      "cook obsidian_shard -> obsidian_glass",
      "cook cobble -> stone",
      "cook mossycobble -> stone",
      "cook desert_cobble -> desert_stone",
      "cook iron_lump -> steel_ingot",
      "cook copper_lump -> copper_ingot",
      "cook gold_lump -> gold_ingot",
      "cook clay_lump -> clay_brick",
      "fuel group:tree 30",
      "fuel junglegrass 2",
      "fuel group:leaves 1",
      "fuel cactus 15",
      "fuel papyrus 1",
      "fuel bookshelf 30",
      "fuel fence_wood 15",
      "fuel ladder 5",
      "fuel group:wood 7",
      "fuel lava_source 60",
      "fuel torch 4",
      "fuel sign_wall 10",
      "fuel chest 30",
      "fuel chest_locked 30",
      "fuel nyancat 1",
      "fuel nyancat_rainbow 1",
      "fuel sapling 10",
      "fuel apple 3",
      "fuel coal_lump 40",
      "fuel coalblock 370",
      "fuel junglesapling 10",
      "fuel grass_1 2",
      "fuel pine_sapling 10",
  };
  lines.insert(lines.end(), blocks.begin(), blocks.end());
  return lines;
}

TEST_F(BaseRecipes, EveryRowHasItsOutputCountPatternInputAndTime) {
  const std::vector<std::string> expected = expected_recipe_lines();
  // Checks the hand-written table on its own first, so a line lost here is told apart from a
  // recipe lost in the module.
  ASSERT_EQ(expected.size(), 107u);
  ASSERT_EQ(records().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Messages count recipes from 1 while the records are indexed from 0, so "recipe 42" is
    // records()[41], the bronze ingot.
    EXPECT_EQ(recipe_line(records()[i]), expected[i]) << "recipe " << i + 1;
  }
  // No cooking time is given, so every cooking recipe keeps the engine's default.
  const engine::CraftDef engine_default{};
  // The lines from recipe_line leave the cooking time out, so it is compared separately with a
  // default-constructed definition. Giving any recipe its own cooking time means changing this
  // loop.
  for (const engine::CraftDef& def : records()) {
    if (def.kind == CraftKind::cooking) {
      EXPECT_EQ(def.cooktime, engine_default.cooktime);
    }
  }
}

// A misspelt name would make a recipe nobody can use or one for an item nobody has.
TEST_F(BaseRecipes, NameOnlyRegisteredItemsAndRectangularPatterns) {
  // Empty texts are skipped because blank cells and the fields a kind does not use are empty, and
  // groups because they name no single item. The rest goes through output_item_name, which takes
  // the name out of a text that may carry a count, such as "default:wood 4".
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
      // Each row is measured against the first. Calling front() is fine here because the loop body
      // only runs when there is at least one row.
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
    // The first layout has the stick column on the right and the next one has it on the left.
    // Passing cobble for stone and plain wood for wood also makes the matcher resolve group:stone
    // and group:wood.
    EXPECT_EQ(craft(2, {m, m, m, stick, "", stick}), axe);
    EXPECT_EQ(craft(2, {m, m, stick, m, stick, ""}), axe);
    // Shifted inside a 3 by 3 grid as well.
    EXPECT_EQ(craft(3, {"", m, m, "", stick, m, "", stick, ""}), axe);
  }
}

TEST_F(BaseRecipes, BronzeIsShapelessAndStoresAsABlock) {
  const std::string steel = "default:steel_ingot";
  const std::string copper = "default:copper_ingot";
  // The two ingots lie in opposite corners, then in swapped order with other gaps, so neither
  // position nor order may matter. Two steel ingots make nothing: the second cannot stand in for
  // the copper.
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
  // Nine lumps burn 9 * 40 = 360 seconds and the block 370.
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
  // Sand and desert sand both reach glass through the single group:sand recipe, while the two
  // kinds of cobble that give stone have a recipe each.
  for (const auto& [input, output] : cooking) EXPECT_EQ(cooked(input), output) << input;

  const std::pair<const char*, double> fuels[] = {
      {"default:tree", 30},        {"default:jungletree", 30},   {"default:pinetree", 30},
      {"default:wood", 7},         {"default:junglewood", 7},    {"default:pinewood", 7},
      {"default:leaves", 1},       {"default:jungleleaves", 1},  {"default:pine_needles", 1},
      {"default:lava_source", 60}, {"default:chest_locked", 30}, {"default:grass_1", 2},
  };
  // Trees, woods and leaves get their time from a group recipe, so dropping one of these items
  // from its group shows up as a wrong time here. Locked chest, lava source and grass are named
  // directly.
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
  // Wear counts upwards, so the uses left are subtracted from 65535: 65535 - 12381 = 53154. The
  // recipe's additional wear of -0.02 is negative because it takes wear away.
  EXPECT_EQ(repaired.item.wear(), 65535 - (2 * 5535 + 1311));
}

}  // namespace
}  // namespace default_tests
