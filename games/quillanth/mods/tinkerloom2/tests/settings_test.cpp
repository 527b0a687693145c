// The mod's four switches and its settings reader, and what the other setting combinations
// do to the shipped game's recipes.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "crafting_game.hpp"
#include "engine/registry.hpp"
#include "tinkerloom2/config.hpp"

namespace crafting_tests {
namespace {

namespace crafting = quillanth::crafting;
using crafting::SettingKind;
using crafting::SettingRow;
using crafting::SettingValue;

// Everything the base mod, the doors, the crafting mod and the creatures' two cooking recipes
// register natively while loading.
constexpr std::size_t all_native = 107 + 5 + 4 + 2;

// Each case builds its own game, since the settings go in when the game is made. The key is
// written only when the case holds a text, which keeps an absent key apart from an empty one:
// clear_default_crafting is true when absent but false when set to "".
TEST(Settings, OnlyAnUnsetKeyTakesTheDefault) {
  struct Case {
    const char* name = "";
    std::optional<std::string> text{};
    bool value = false;
  };
  // Three of the switches default to true, so their false rows prove that the text was read;
  // sort_alphabetically defaults to false, so there "true" and "1" do. "On" matches its default
  // and shows only that the capital letter does not turn it into false.
  const Case cases[] = {
      {"import_default_recipes", std::nullopt, true},
      {"import_default_recipes", "false", false},
      {"clear_default_crafting", std::nullopt, true},
      {"clear_default_crafting", "no", false},
      {"clear_default_crafting", "", false},
      {"sort_alphabetically", std::nullopt, false},
      {"sort_alphabetically", "true", true},
      {"sort_alphabetically", "1", true},
      {"show_guides", std::nullopt, true},
      {"show_guides", "false", false},
      {"show_guides", "On", true},
  };
  for (const Case& c : cases) {
    Settings settings;
    if (c.text) settings[switch_key(c.name)] = *c.text;
    testkit::TestGame game(small_game(settings));
    // A game that fails to load ends the whole test here, while a wrong value below is reported
    // and the next case still runs.
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_EQ(crafting_of(game).config.flag(c.name), c.value)
        << c.name << " = " << c.text.value_or("(unset)");
  }
}

TEST(Settings, TheReaderKnowsTextAndNumberRowsForOtherMods) {
  // The keys carry the "other_" prefix, but the rows below name them without it; the reader gets
  // "other" as a separate argument.
  testkit::TestGame game(small_game({{"other_label", " spaced "},
                                     {"other_count", "12"},
                                     {"other_ratio", "0.25"},
                                     {"other_bad_count", "many"},
                                     {"other_half_count", "2.5"},
                                     {"other_bad_ratio", "x1"}}));
  ASSERT_TRUE(game.ok()) << game.error();
  // Each fallback has the type of its kind (string, long long or double) and differs from the text
  // set for its row, so a fallback cannot pass for a parsed value.
  const std::array<SettingRow, 7> rows{{
      {.name = "label", .kind = SettingKind::text, .fallback = std::string("none")},
      {.name = "count", .kind = SettingKind::whole, .fallback = 3LL},
      {.name = "ratio", .kind = SettingKind::decimal, .fallback = 1.0},
      {.name = "bad_count", .kind = SettingKind::whole, .fallback = 3LL},
      {.name = "half_count", .kind = SettingKind::whole, .fallback = 3LL},
      {.name = "bad_ratio", .kind = SettingKind::decimal, .fallback = 1.0},
      {.name = "missing", .kind = SettingKind::text, .fallback = std::string("none")},
  }};
  const crafting::Config config = crafting::read_config(game.env(), "other", rows);
  // The spaces around the text are kept.
  EXPECT_EQ(config.values.at("label"), SettingValue(std::string(" spaced ")));
  EXPECT_EQ(config.values.at("count"), SettingValue(12LL));
  EXPECT_EQ(config.values.at("ratio"), SettingValue(0.25));
  // A text that is no number (of the row's kind) counts as unset.
  EXPECT_EQ(config.values.at("bad_count"), SettingValue(3LL));
  // "2.5" is not cut down to 2 for a whole row; the fallback 3 is used.
  EXPECT_EQ(config.values.at("half_count"), SettingValue(3LL));
  EXPECT_EQ(config.values.at("bad_ratio"), SettingValue(1.0));
  // No other_missing key is set, yet the row still gets an entry; without one, at() would throw.
  EXPECT_EQ(config.values.at("missing"), SettingValue(std::string("none")));
}

// Only clearing is turned off; import keeps its default of true. The table then holds 77 records,
// the 75 of the default settings plus the two furnace recipes.
TEST(Settings, ImportWithoutClearingConvertsAndKeepsEverything) {
  testkit::TestGame game(shipped_game({{switch_key("clear_default_crafting"), "false"}}));
  ASSERT_TRUE(game.ok()) << game.error();
  game.step(0.1);
  // The base furnace recipe and the crafting-furnace recipe join the table's.
  EXPECT_EQ(records(game, "table").size(), 77U);
  EXPECT_EQ(giving(game, "table", "default:furnace"), 1);
  EXPECT_EQ(giving(game, "table", "crafting:furnace"), 1);
  // The base furnace is a node of its own.
  const engine::NodeDef* base = game.server().registry().find_node("default:furnace");
  // The next line dereferences the pointer, so a null must end the test here. An alias would show
  // up there as a different name, crafting:furnace.
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->name, "default:furnace");
  // With nothing cleared, the engine still holds all 118 native recipes (107 + 5 + 4 + 2) after
  // the conversion.
  EXPECT_EQ(game.server().recipes().records().size(), all_native);
  // A later registration lands in both.
  game.server().register_recipe(
      {.kind = engine::CraftKind::cooking, .output = "default:glass", .input = "default:gravel"});
  EXPECT_EQ(game.server().recipes().records().size(), all_native + 1);
  // The furnace records go from 11 to 12 with no further server step, so a late registration is
  // converted at once.
  EXPECT_EQ(records(game, "furnace").size(), 12U);
}

TEST(Settings, WithoutImportTheRegistryStaysEmpty) {
  struct Case {
    const char* clear;
    bool aliased;
    int native_tables;
  };
  // Import is off in both cases, so the clear switch alone decides whether default:furnace is an
  // alias and how many native recipes give the table.
  for (const Case c : {Case{"true", true, 2}, Case{"false", false, 1}}) {
    testkit::TestGame game(shipped_game({{switch_key("import_default_recipes"), "false"},
                                         {switch_key("clear_default_crafting"), c.clear}}));
    ASSERT_TRUE(game.ok()) << game.error();
    game.step(0.1);
    // The map itself is empty: there is not even a "table" or "furnace" type without records.
    EXPECT_TRUE(crafting_of(game).type.empty()) << c.clear;
    // The registration is the engine's own.
    game.server().register_recipe({.output = "default:stick", .rows = {{"default:dry_shrub"}}});
    EXPECT_TRUE(crafting_of(game).type.empty()) << c.clear;
    const engine::ItemDef* base = game.server().registry().find_item("default:furnace");
    ASSERT_NE(base, nullptr);
    // The lookup follows aliases, so the name of the definition it returns tells whether
    // default:furnace now leads to crafting:furnace. Comparing with the expected bool checks both
    // outcomes.
    EXPECT_EQ(base->name == "crafting:furnace", c.aliased) << c.clear;
    EXPECT_EQ(native_giving(game, "crafting:table"), c.native_tables) << c.clear;
  }
}

TEST(Settings, WithoutGuidesThereAreNoGuideItemsOrRecipes) {
  testkit::TestGame game(shipped_game({{switch_key("show_guides"), "false"}}));
  ASSERT_TRUE(game.ok()) << game.error();
  game.step(0.1);
  // These are the 75 table records of the default settings less the two guide recipes.
  EXPECT_EQ(records(game, "table").size(), 73U);
  EXPECT_EQ(game.server().registry().find_item("crafting:table_guide"), nullptr);
  EXPECT_EQ(game.server().registry().find_item("crafting:furnace_guide"), nullptr);
  EXPECT_TRUE(game.log_lines(engine::LogLevel::error).empty());
}

}  // namespace
}  // namespace crafting_tests
