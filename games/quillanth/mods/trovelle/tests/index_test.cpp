// The recipe index in the whole game: built once every mod has loaded from every native
// record, keyed by what the output resolves to now, with each record once per ingredient item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mods.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using quillanth::trovelle::CraftList;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

// Serves twice: as the game directory of the shipped game, and as the root of the `mods` folder
// that `game_with_late_mods` searches.
const fs::path shipped_game_dir = fs::path(QUILLANTH_ROOT) / "games" / "quillanth";

// The shipped game folder itself, at its default settings.
testkit::TestGameOptions shipped_game(Settings settings = {}) {
  // The kit gets an empty mod list here, and the directory set next names the real game folder
  // instead. `ShippedIndex` passes no settings, so its checks hold for the defaults.
  testkit::TestGameOptions options = quillanth::game_kit::game_options({});
  options.game_dir = shipped_game_dir;
  options.settings = std::move(settings);
  return options;
}

// A game mod loaded after the inventory mod and a world mod, each with a native recipe.
void register_late_recipe(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The same ingredient fills two cells on purpose: the usage index has to list this record once
  // under the torch, not once per cell.
  env.server()->engine_register_recipe(
      {.output = "default:mese", .rows = {{"default:torch", "default:torch"}}});
}
void register_world_recipe(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  env.server()->engine_register_recipe({.kind = engine::CraftKind::shapeless,
                                        .output = "default:gravel 2",
                                        .list = {"default:cobble"}});
}

// Every shipped mod as its mod.conf gives it, a late mod after the inventory mod, and a world
// mod.
testkit::TestGameOptions game_with_late_mods() {
  // Reading the folder gives the test the shipped names and dependencies without a second list to
  // maintain here.
  auto found = engine::find_mods(shipped_game_dir / "mods");
  EXPECT_TRUE(found.ok()) << found.error();
  std::vector<testkit::TestMod> mods;
  for (const engine::ModInfo& mod : *found)
    mods.push_back({mod.name, mod.depends, mod.optional_depends});
  // Depending on both `trovelle` and `crafting` puts this mod's recipe registration after those
  // two have loaded, which is the case the test needs.
  mods.push_back({"trovelle_late", {"trovelle", "crafting"}, {}});
  testkit::TestGameOptions options = quillanth::game_kit::game_options(std::move(mods));
  // A mod is set up in two places: the game or world list gives its name and dependencies, and
  // `options.mods` binds that name to the function that runs when it loads.
  options.world_mods = {{"trovelle_world", {}, {}}};
  options.mods.push_back({"trovelle_late", &register_late_recipe});
  options.mods.push_back({"trovelle_world", &register_world_recipe});
  return options;
}

// The items an index lists, sorted.
std::vector<std::string> keys_of(const quillanth::trovelle::CraftIndex& index) {
  std::vector<std::string> keys;
  for (const auto& [item, records] : index) keys.push_back(item);
  // Sorting frees the comparisons from the index's own iteration order, so `ElementsAre` can name
  // the keys alphabetically.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Nothing is sorted or merged here, so a comparison with `ElementsAre` also checks the order of
// the records and fails when a record is listed twice.
std::vector<std::string> outputs_of(const CraftList& records) {
  std::vector<std::string> outputs;
  for (const auto& record : records) outputs.push_back(record->output);
  return outputs;
}

class ShippedIndex : public TrovelleGame {
 protected:
  ShippedIndex() : TrovelleGame(shipped_game()) {}
};

TEST_F(ShippedIndex, RecipesAreTheTableAndTheFurnaceUnderTheNamesTheyMake) {
  EXPECT_THAT(keys_of(table().crafts_for.recipe),
              ElementsAre("crafting:furnace", "crafting:table"));
  const auto& furnace = table().crafts_for.recipe.at("crafting:furnace");
  // Fatal, because the next lines read element 0.
  ASSERT_EQ(furnace.size(), 1U);
  // The record's output carries its count even when that is 1, while the index key is the bare
  // item name.
  EXPECT_EQ(furnace[0]->output, "crafting:furnace 1");
  EXPECT_EQ(std::count(furnace[0]->items.begin(), furnace[0]->items.end(), "group:stone"), 8);
  const auto& crafting_table = table().crafts_for.recipe.at("crafting:table");
  ASSERT_EQ(crafting_table.size(), 1U);
  EXPECT_EQ(
      std::count(crafting_table[0]->items.begin(), crafting_table[0]->items.end(), "group:tree"),
      4);
}

TEST_F(ShippedIndex, EveryTreeListsTheTableOnceAndCobbleTheFurnaceOnce) {
  int trees = 0;
  // Goes by the group rating rather than by a list of names, so a tree added to the game is
  // covered without a change here.
  for (const engine::ItemDef* def : registry().items()) {
    if (registry().group_rating(def->name, "tree") <= 0) continue;
    ++trees;
    // Fatal, because `at` on the next line would throw for a missing key.
    ASSERT_TRUE(table().crafts_for.usage.contains(def->name)) << def->name;
    EXPECT_THAT(outputs_of(table().crafts_for.usage.at(def->name)), ElementsAre("crafting:table 1"))
        << def->name;
  }
  // Keeps the loop from passing without having checked anything, as it would if no item were rated
  // as a tree.
  EXPECT_GE(trees, 3);
  // The furnace takes eight `group:stone` cells and cobble can fill each of them, yet the record
  // appears once.
  EXPECT_THAT(outputs_of(table().crafts_for.usage.at("default:cobble")),
              ElementsAre("crafting:furnace 1"));
}

TEST_F(ShippedIndex, TheGuideShowsTheFurnaceThatTheGridMakes) {
  show_guide("crafting:furnace");
  EXPECT_TRUE(has_element(form(), "textarea", "Result: crafting:furnace"));
  int stone_cells = 0;
  for (const std::string& button : elements_of(form(), "item_image_button")) {
    // Button names carry the item name with special characters replaced by their character code
    // between underscores, so the colon of `group:stone` becomes `_58_`.
    stone_cells += engine::contains_text(button, "item_button_recipe_group_58_stone") ? 1 : 0;
  }
  EXPECT_EQ(stone_cells, 8);
  EXPECT_TRUE(has_element(form(), "item_image_button", "item_button_usage_crafting_58_furnace"));
  EXPECT_FALSE(has_element(form(), "label", "No recipes"));
  // The lite layout is the shipped one.
  EXPECT_TRUE(table().lite_mode);
}

TEST(IndexAfterEveryMod, SeesRecipesOfLaterGameModsAndOfWorldMods) {
  // Built directly instead of through the fixture: the index is read from the script environment,
  // so no player has to join.
  testkit::TestGame game(game_with_late_mods());
  ASSERT_TRUE(game.ok()) << game.error();
  const auto& recipe = quillanth::trovelle::trovelle_table(game.env()).crafts_for.recipe;
  EXPECT_THAT(keys_of(recipe),
              ElementsAre("crafting:furnace", "crafting:table", "default:gravel", "default:mese"));
  const auto& usage = quillanth::trovelle::trovelle_table(game.env()).crafts_for.usage;
  // Two torch cells, one record.
  EXPECT_THAT(outputs_of(usage.at("default:torch")), ElementsAre("default:mese 1"));
  // Cobble reaches the furnace through its group and the gravel by its own name. The order is
  // checked as well, with the furnace first.
  EXPECT_THAT(outputs_of(usage.at("default:cobble")),
              ElementsAre("crafting:furnace 1", "default:gravel 2"));
}

class NativeRecipes : public TrovelleGame {
 protected:
  // With this setting off the base recipes stay registered, which gives the guide items with more
  // than one recipe to page through.
  NativeRecipes() : TrovelleGame(shipped_game({{"crafting_clear_default_crafting", "false"}})) {}
};

TEST_F(NativeRecipes, WithoutClearingTheBaseRecipesShowWithTheirAlternatives) {
  // A floor rather than an exact count, so that adding or removing a few base recipes does not
  // break the test.
  EXPECT_GT(table().crafts_for.recipe.size(), 50U);
  // The craft type's description stands at (5.5, 2).
  auto type_shown = [this] {
    // `elements_of` joins the fields with "|", so the label reads like "5.5,2|Cooking". The prefix
    // is six characters long, and `substr(6)` leaves "Cooking".
    for (const std::string& label : elements_of(form(), "label")) {
      if (engine::starts_with(label, "5.5,2|")) return label.substr(6);
    }
    // Without a label at that position the text is empty, which the final comparison does not
    // accept.
    return std::string();
  };
  show_guide("default:steel_ingot");
  EXPECT_TRUE(has_element(form(), "label", "Recipe 1 of 2"));
  // Has to be read before the next submission, which redraws the form with the other recipe.
  const std::string first = type_shown();
  submit({{"alternate", ""}});
  EXPECT_TRUE(has_element(form(), "label", "Recipe 2 of 2"));
  // Either type may come first, but both have to appear: seeing the same one twice fails.
  EXPECT_THAT((std::vector<std::string>{first, type_shown()}),
              ::testing::UnorderedElementsAre("Crafting", "Cooking"));
}

}  // namespace
}  // namespace trovelle_tests
