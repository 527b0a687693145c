// The inventory form handler: search, paging, item and group buttons, forged fields, the
// button row with and without its privileges, and cycling recipes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests on this fixture rely on the base game's defaults: the player is "me", clicks on the
// craft page give items, and the button row finds its privileges.
class Events : public TrovelleGame {};

// Typed text and the active filter are separate state. Closing the form stores the text in
// current_searchbox, so the next form shows it again, but activefilter stays empty and no page
// sound is played.
TEST_F(Events, TypedTextSurvivesClosingAndIsSearchedOnlyByTheSearchButton) {
  submit({{"searchbox", "wood"}, {"quit", "true"}});
  EXPECT_TRUE(has_element(form(), "field", "searchbox||wood"));
  EXPECT_EQ(table().activefilter.at("me"), "");
  EXPECT_THAT(sounds_heard(me_), IsEmpty());

  // No searchbox field is sent here, so "wood" can only come from the text stored by the earlier
  // submit. The search then empties that store, which is why the redrawn box is blank.
  submit({{"searchbutton", ""}});
  EXPECT_EQ(table().activefilter.at("me"), "wood");
  EXPECT_EQ(table().current_searchbox.at("me"), "");
  EXPECT_TRUE(has_element(form(), "field", "searchbox||"));
  EXPECT_THAT(table().filtered_items_list.at("me"), ElementsAre("test:plank", "test:stickwood"));
  EXPECT_THAT(sounds_heard(me_), ElementsAre("paperflip2"));

  // An empty search lists everything again and drops the filter labels.
  submit({{"searchbox", ""}, {"searchbutton", ""}});
  EXPECT_EQ(table().activefilter.at("me"), "");
  EXPECT_FALSE(has_element(form(), "label", "Filter"));
  EXPECT_GT(table().filtered_items_list.at("me").size(), 10U);
}

class LitePaging : public TrovelleGame {
 protected:
  // The paging tests count on 24 items to a page in this setup. With 50 items the pages start at
  // 1, 25 and 49.
  LitePaging() : TrovelleGame(item_game(lite(), true)) {}
};

TEST_F(LitePaging, FiftyItemsTurnOverThreePagesAndOnlyAChangeFlipsThePaper) {
  ASSERT_TRUE(table().apply_filter(&player(), "bulk", "nochange"));
  ASSERT_EQ(table().filtered_items_list.at("me").size(), 50U);
  // The index is the 1-based position of the first item on the page, and the steps run in order,
  // each from where the last one stopped. From 25, rewind3 would pass the start and stops at 1;
  // from 1, forward3 would reach 73 and stops at 49. A press that leaves the index alone makes no
  // sound.
  const struct {
    const char* field;
    int index;
    bool flips;
  } steps[] = {
      {"end_list", 49, true},  {"forward1", 49, false}, {"rewind1", 25, true},
      {"rewind3", 1, true},    {"rewind1", 1, false},   {"forward3", 49, true},
      {"start_list", 1, true}, {"forward1", 25, true},
  };
  for (const auto& step : steps) {
    // The sound list keeps growing over the steps, so the count from before the press is needed to
    // tell what this press added.
    const std::size_t heard = me_.heard().size();
    submit({{step.field, ""}});
    EXPECT_EQ(table().current_index.at("me"), step.index) << step.field;
    const auto now = sounds_heard(me_);
    EXPECT_EQ(now.size() - heard, step.flips ? 1U : 0U) << step.field;
    if (step.flips) {
      EXPECT_EQ(now.back(), "paperflip1") << step.field;
    }
  }
  submit({{"end_list", ""}});
  // Index 49 is page (49 - 1) / 24 + 1 = 3, and 50 - 48 leaves two item buttons on it.
  EXPECT_TRUE(has_element(form(), "label", "Page: 3 of 3"));
  EXPECT_EQ(elements_of(form(), "item_image_button").size(), 2U);
}

TEST_F(LitePaging, AnEmptyListStaysOnItsOnePage) {
  // A filter that matches nothing is still applied and returns true; the empty list then counts as
  // one page. The index has to stay at 1 for the end and forward buttons as well, not drop to 0 or
  // below.
  ASSERT_TRUE(table().apply_filter(&player(), "no such thing", "nochange"));
  for (const char* field : {"end_list", "forward1", "forward3", "rewind1"}) submit({{field, ""}});
  EXPECT_EQ(table().current_index.at("me"), 1);
  EXPECT_THAT(sounds_heard(me_), IsEmpty());
}

TEST_F(Events, ACreativeClickOnTheCraftPageGivesAFullStackOrNothingWithoutRoom) {
  // Field names carry the encoded item name: 58 is the colon and 95 the underscore, so the third
  // click below names "test:old_torch", which resolves to test:torch.
  submit({{"item_button_nochange_test_58_torch", ""}});
  submit({{"item_button_nochange_test_58_pick", ""}});
  // An alias acts as its target.
  submit({{"item_button_nochange_test_58_old_95_torch", ""}});
  // A full stack is the item's own limit: 99 torches but a single pick. The second 99 torches take
  // a new slot because the first torch stack has no room left.
  EXPECT_THAT(stacks_of(inv(), "main"), ElementsAre("test:torch 99", "test:pick", "test:torch 99"));
  EXPECT_THAT(sounds_heard(me_), ElementsAre("click", "click", "click"));
  // Giving an item does not select it, so the guide still has no current item.
  EXPECT_EQ(table().current_item.at("me"), std::nullopt);

  // Coal in every slot leaves no empty place and nothing a torch could merge with. The gift must
  // then fail as a whole, without replacing or changing a stack. The expected 32 entries match the
  // main list's size.
  for (int i = 0; i < engine::main_list_size; ++i)
    inv().set_stack("main", i, stack("test:coal 98"));
  submit({{"item_button_nochange_test_58_torch", ""}});
  EXPECT_EQ(stacks_of(inv(), "main"), std::vector<std::string>(32, "test:coal 98"));
}

TEST_F(Events, OnTheGuideAClickShowsTheItemAndTakesTheButtonsDirection) {
  submit({{"craftguide", ""}});
  submit({{"item_button_usage_test_58_coal", ""}});
  EXPECT_EQ(table().current_item.at("me"), "test:coal");
  EXPECT_EQ(table().current_craft_direction.at("me"), "usage");
  EXPECT_TRUE(inv().is_empty("main"));
  // Moved off 1 on purpose, so that the check below shows that choosing another item starts again
  // at its first recipe. Without this line the value could be 1 merely because nothing touched it.
  table().alternate["me"] = 2;
  submit({{"item_button_nochange_test_58_old_95_torch", ""}});
  EXPECT_EQ(table().current_item.at("me"), "test:torch");
  EXPECT_EQ(table().current_craft_direction.at("me"), "usage");  // nochange leaves it
  EXPECT_EQ(table().alternate.at("me"), 1);
  EXPECT_TRUE(has_element(form(), "textarea", "Ingredient: test:torch"));
}

class NonCreativeEvents : public TrovelleGame {
 protected:
  // In this game the player has neither creative rights nor the privileges behind the button row,
  // so the same fields that act in the tests above take their other branch here.
  NonCreativeEvents() : TrovelleGame(without_policy(item_game())) {}
};

// The click that gives a stack to a creative player selects the item here and switches the page
// from craft to craftguide. The inventory must stay empty, or items would be free.
TEST_F(NonCreativeEvents, AClickOnTheCraftPageShowsTheGuide) {
  submit({{"item_button_recipe_test_58_torch", ""}});
  EXPECT_EQ(table().current_page.at("me"), "craftguide");
  EXPECT_EQ(table().current_item.at("me"), "test:torch");
  EXPECT_TRUE(inv().is_empty("main"));
  EXPECT_TRUE(has_element(form(), "textarea", "Result: test:torch"));
}

TEST_F(Events, AGroupButtonListsTheMembersWithItsDirection) {
  show_guide("test:stone");
  // The name part decodes to "group:stone", which becomes the active filter as if it had been
  // searched for. Only the list changes: the guide keeps showing test:stone, as the last check
  // confirms.
  submit({{"item_button_recipe_group_58_stone", ""}});
  EXPECT_EQ(table().activefilter.at("me"), "group:stone");
  EXPECT_THAT(table().filtered_items_list.at("me"), ElementsAre("test:cobble", "test:stone"));
  EXPECT_TRUE(has_element(form(), "item_image_button", "item_button_recipe_test_58_cobble"));
  EXPECT_TRUE(has_element(form(), "label", "9.1,0.4|group:stone"));
  EXPECT_EQ(table().current_item.at("me"), "test:stone");
}

TEST_F(Events, ForgedItemButtonsChangeNothing) {
  const std::string before = form();
  // The fields fail at different stages: no direction or no name, a direction in the wrong case or
  // empty, an unknown item, items that may not be listed, and a run above 255 that stays undecoded
  // and so names no item. The form is compared with the same starting text after each one, so a
  // change that builds up over several submits is caught too.
  for (const char* field : {
           "item_button_",
           "item_button_recipe",
           "item_button_recipe_",
           "item_button_Recipe_test_58_torch",
           "item_button__test_58_torch",
           "item_button_recipe_test_58_nothing",
           "item_button_nochange_test_58_hidden",  // not listable: no creative give
           "item_button_nochange_test_58_nodesc",
           "item_button_nochange__300_",
       }) {
    submit({{field, ""}});
    EXPECT_EQ(form(), before) << field;
  }
  EXPECT_TRUE(inv().is_empty("main"));
  EXPECT_THAT(sounds_heard(me_), IsEmpty());
  EXPECT_EQ(table().current_item.at("me"), std::nullopt);
  EXPECT_EQ(table().current_craft_direction.at("me"), "recipe");
}

// Going home is told by sound alone, so seven buttons leave only four chat lines. Time of day is a
// fraction of 24 hours: 0.875 is 21:00 and 0.25 is 06:00.
TEST_F(Events, TheButtonRowActsAndClicks) {
  me_.player().set_pos({1.5, 2, -3});
  submit({{"home_gui_set", ""}});
  // Moved away first, since otherwise the position would match even if the button did nothing.
  me_.player().set_pos({40, 2, 40});
  submit({{"home_gui_go", ""}});
  EXPECT_EQ(me_.player().pos(), (engine::Vec3{1.5, 2, -3}));
  submit({{"misc_set_night", ""}});
  EXPECT_DOUBLE_EQ(server().time_of_day(), 0.875);
  submit({{"misc_set_day", ""}});
  EXPECT_DOUBLE_EQ(server().time_of_day(), 0.25);
  inv().set_stack("main", 4, stack("test:coal 3"));
  submit({{"clear_inv", ""}});
  EXPECT_TRUE(inv().is_empty("main"));
  submit({{"craftguide", ""}});
  EXPECT_EQ(table().current_page.at("me"), "craftguide");
  submit({{"craft", ""}});
  EXPECT_EQ(table().current_page.at("me"), "craft");
  EXPECT_THAT(me_.new_chat(),
              ElementsAre("Home position set to: (1.5,2,-3)", "Time of day set to 9pm",
                          "Time of day set to 6am", "Inventory Cleared!"));
  // A button's own sound comes before its click, and the two page buttons have only the click. The
  // order is part of the check.
  EXPECT_THAT(sounds_heard(me_),
              ElementsAre("dingdong", "click", "teleport", "click", "owl", "click", "birds",
                          "click", "trash_all", "click", "click", "click"));
  // Sounds go to the pressing player alone; the click is played at a tenth of the gain of the
  // others.
  for (const engine::SoundEvent& event : me_.heard()) {
    EXPECT_EQ(event.params.to_player, "me");
    EXPECT_DOUBLE_EQ(event.params.gain, event.name == "click" ? 0.1 : 1.0);
  }
}

// A refused button still clicks, but its effect sound, state change and success message must all
// be absent. For home_gui_go the privilege is checked before the missing home, as its message
// shows.
TEST_F(NonCreativeEvents, ButtonsWithoutTheirPrivilegesOnlyRefuse) {
  me_.player().set_pos({1, 2, 3});
  inv().set_stack("main", 0, stack("test:coal 3"));
  // Exact comparison of this double works below because a refused button must not write the time
  // at all.
  const double time = server().time_of_day();
  for (const char* field :
       {"home_gui_set", "home_gui_go", "misc_set_day", "misc_set_night", "clear_inv"}) {
    submit({{field, ""}});
  }
  EXPECT_THAT(
      me_.new_chat(),
      ElementsAre("You don't have the \"home\" privilege!",
                  "You don't have the \"home\" privilege!", "You don't have the settime privilege!",
                  "You don't have the settime privilege!",
                  "This button has been disabled outside of creative mode to prevent "
                  "accidental inventory trashing.\nUse the trash slot instead."));
  EXPECT_TRUE(table().home_pos.empty());
  EXPECT_EQ(server().time_of_day(), time);
  EXPECT_THAT(stacks_of(inv(), "main"), ElementsAre("test:coal 3"));
  EXPECT_THAT(sounds_heard(me_), ElementsAre("click", "click", "click", "click", "click"));
}

TEST_F(Events, AlternateCyclesThroughThreeRecipes) {
  show_guide("test:torch");
  // The list starts with the value before the first press, so three presses give four entries and
  // show the wrap from 3 back to 1.
  std::vector<int> shown{table().alternate.at("me")};
  for (int i = 0; i < 3; ++i) {
    submit({{"alternate", ""}});
    shown.push_back(table().alternate.at("me"));
  }
  EXPECT_THAT(shown, ElementsAre(1, 2, 3, 1));
  // Past the records (they may have changed), the next press starts again.
  table().alternate["me"] = 7;
  // Stepping on from 7 would give 8, which is still past the three records; the handler goes to 1
  // instead.
  submit({{"alternate", ""}});
  EXPECT_EQ(table().alternate.at("me"), 1);
  // One record, or no item: only the click.
  show_guide("test:stone");
  submit({{"alternate", ""}});
  EXPECT_EQ(table().alternate.at("me"), 1);
}

TEST_F(Events, OtherFormsAreNotTheScreens) {
  ASSERT_TRUE(server().show_form("me", "other", "size[1,1]"));
  // Submit returning true shows that the fields were delivered, so the silence comes from the
  // handler passing over a form name that is not its own. For this player clear_inv would
  // otherwise sound at once, even with an empty inventory.
  ASSERT_TRUE(me_.submit("other", {{"searchbox", "x"}, {"end_list", ""}, {"clear_inv", ""}}));
  EXPECT_EQ(table().current_searchbox.at("me"), "");
  EXPECT_THAT(sounds_heard(me_), IsEmpty());
}

}  // namespace
}  // namespace trovelle_tests
