// The optional outside mods: a translation mod's texts, a creative-inventory mod's form
// setter, and the outside modules that load by layout and by whether `stashery` is present.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A translation mod that knows three of the inventory mod's texts.
void load_translation(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  auto table = std::make_shared<trovelle::TranslationTable>();
  // The getter works in two steps: it takes a mod name and hands back that mod's translator, a
  // function from text to text.
  table->getter = [](const std::string& mod) -> std::function<std::string(const std::string&)> {
    // An empty function stands for a mod without translations, so the caller's mod name has to be
    // exactly `trovelle` to get any German text.
    if (mod != "trovelle") return {};
    return [](const std::string& text) {
      static const std::map<std::string, std::string> known = {
          {"Crafting Grid", "Werkbank"}, {"Page", "Seite"}, {"%s of %s", "%s von %s"}};
      const auto it = known.find(text);
      // An unknown text comes back unchanged. That is why the first test still expects "Crafting
      // Guide" in English beside "Werkbank".
      return it == known.end() ? text : it->second;
    };
  };
  env.globals().define<trovelle::TranslationTable>(trovelle::translation_global, table);
}

void load_creative_inventory(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  auto table = std::make_shared<trovelle::CreativeInventoryTable>();
  // Sets a form text that is easy to tell from a real screen, so a call that still gets through
  // shows up in the player's form.
  table->set_creative_form = [](engine::Player& player) { player.set_inventory_form("creative"); };
  env.globals().define<trovelle::CreativeInventoryTable>(trovelle::creative_inventory_global,
                                                         table);
}

// Does nothing on purpose: the mod's presence under this name is all the module loading test
// needs.
void load_stashery(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

testkit::TestGameOptions with_mods(const std::vector<std::string>& names, Settings settings = {}) {
  testkit::TestGameOptions options = item_game(std::move(settings));
  // Only the mods named by the caller join the game. The functions bound below for the others are
  // not run, so all three can be bound every time.
  for (const std::string& name : names) options.game_mods.push_back({name, {}, {}});
  options.mods.push_back({"translation", &load_translation});
  options.mods.push_back({"creative_inventory", &load_creative_inventory});
  options.mods.push_back({"stashery", &load_stashery});
  return options;
}

class Translated : public TrovelleGame {
 protected:
  Translated() : TrovelleGame(with_mods({"translation"})) {}
};

// "Page" becomes "Seite" and "%s of %s" becomes "%s von %s" before the numbers go in, giving
// "Seite: 1 von 1". Filling first would look up "1 of 1", which the table does not know.
TEST_F(Translated, TextsGoThroughTheTranslatorAndPlaceholdersAreFilledAfterwards) {
  EXPECT_TRUE(has_element(form(), "tooltip", "craft|Werkbank"));
  EXPECT_TRUE(has_element(form(), "tooltip", "craftguide|Crafting Guide"));
  EXPECT_TRUE(has_element(form(), "label", "Seite: 1 von 1"));
  // Untranslated wherever the screen says so.
  EXPECT_TRUE(has_element(form(), "label", "0,0|Crafting"));
}

class WithCreativeInventory : public TrovelleGame {
 protected:
  WithCreativeInventory() : TrovelleGame(with_mods({"creative_inventory"})) {}
};

TEST_F(WithCreativeInventory, ItsFormSetterNoLongerSetsTheForm) {
  // Taken before the setter is called, so the comparison at the end shows whether the call changed
  // anything.
  const std::string screen = form();
  // The lookup uses the same type and name as the definition in `load_creative_inventory`, and the
  // pointer is checked before it is used.
  auto* creative = game_.env().globals().get<trovelle::CreativeInventoryTable>(
      trovelle::creative_inventory_global);
  ASSERT_NE(creative, nullptr);
  creative->set_creative_form(player());
  EXPECT_EQ(form(), screen);
}

// `waypoints` needs both the normal layout and `stashery`, `bags` needs just the normal layout,
// and `item_names` loads in all four cases.
TEST(OutsideModules, LoadByLayoutAndByWhetherStasheryIsPresent) {
  const struct {
    bool lite;
    bool stashery;
    std::vector<std::string> loaded;
  } cases[] = {
      {false, false, {"bags", "item_names"}},
      {false, true, {"bags", "item_names", "waypoints"}},
      {true, false, {"item_names"}},
      {true, true, {"item_names"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lite ? "lite" : "normal") + (c.stashery ? " with stashery" : ""));
    // Each case starts a game of its own, since the set of mods and the layout setting are fixed
    // when the game is built.
    testkit::TestGame game(
        with_mods(c.stashery ? std::vector<std::string>{"stashery"} : std::vector<std::string>{},
                  c.lite ? lite() : Settings{}));
    ASSERT_TRUE(game.ok()) << game.error();
    // Compares the order of the modules too, not just which ones are there.
    EXPECT_THAT(trovelle::trovelle_table(game.env()).extra_modules, ElementsAreArray(c.loaded));
  }
}

}  // namespace
}  // namespace trovelle_tests
