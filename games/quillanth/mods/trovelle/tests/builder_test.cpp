// The screen's form, in both layouts: the button row, the item grid and its pages, the empty
// list, pages that hide parts, the refill frame, the filter labels and unknown pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The button row's image buttons: "x,y|name".
std::vector<std::string> row_of(const std::string& form) {
  std::vector<std::string> row;
  const auto elements = engine::parse_form(form);
  for (const engine::FormElement& element : *elements) {
    // Fields 0, 2 and 3 are read below as position, texture and name, so a button with fewer than
    // four is passed over.
    if (element.name != "image_button" || element.fields.size() < 4) continue;
    const std::string texture = element.field(2);
    if (!engine::starts_with(texture, "ui_") || !engine::ends_with(texture, "_icon.png")) continue;
    // Search and paging buttons share the "ui_..._icon.png" pattern but do not belong to the row,
    // so they are left out by texture.
    if (texture == "ui_search_icon.png" || engine::contains_text(texture, "skip") ||
        texture == "ui_left_icon.png" || texture == "ui_right_icon.png") {
      continue;
    }
    row.push_back(element.field(0) + "|" + element.field(3));
  }
  return row;
}

// Names "test:n00" ... for a list of n entries.
std::vector<std::string> names(int n) {
  std::vector<std::string> list;
  // Counting from 100 keeps the numbers at three digits for up to 900 entries: names(3) gives
  // "test:n100", "test:n101" and "test:n102".
  for (int i = 0; i < n; ++i) list.push_back("test:n" + std::to_string(100 + i));
  return list;
}

class NormalForm : public TrovelleGame {};

class LiteForm : public TrovelleGame {
 protected:
  LiteForm() : TrovelleGame(item_game(lite())) {}
  // The craft page with the player's list set to these entries, from a 1-based index.
  std::string with_list(const std::vector<std::string>& list, int index = 1) {
    // The list and index are written straight into the player's state, so a test controls the
    // count and the page without going through a filter.
    table().filtered_items_list["me"] = list;
    table().current_index["me"] = index;
    return table().get_formspec(&player(), "craft");
  }
};

TEST_F(NormalForm, SevenButtonsInOneRowAtNine) {
  EXPECT_THAT(row_of(form()),
              ElementsAre("0,9|craft", "1.5,9|craftguide", "3,9|home_gui_set", "4.5,9|home_gui_go",
                          "6,9|misc_set_day", "7.5,9|misc_set_night", "9,9|clear_inv"));
  // The background is larger than the form: 14 + 0.4 wide and 10 + 0.75 high.
  EXPECT_TRUE(
      engine::starts_with(form(), "size[14,10]background[-0.19,-0.25;14.4,10.75;ui_form_bg.png]"));
  EXPECT_TRUE(has_element(form(), "tooltip", "misc_set_night|Set time to night"));
}

TEST_F(LiteForm, ThreeButtonsAndFurtherOnesOnASecondLine) {
  // The row stands at main_button_y of the lite layout, 10.8, with the same 1.5 step between
  // buttons as in the normal form.
  EXPECT_THAT(row_of(form()),
              ElementsAre("0,10.8|craft", "1.5,10.8|craftguide", "3,10.8|clear_inv"));
  EXPECT_TRUE(
      engine::starts_with(form(), "size[18,12]background[-0.19,-0.2;18.4,12.4;ui_form_bg.png]"));
  table().register_button("fourth", {.image = "ui_four_icon.png", .tooltip = "4"});
  table().register_button("fifth", {.image = "ui_five_icon.png", .tooltip = "5"});
  // This button is not drawn as an image button, yet it keeps its slot. The second line starts at
  // 0.8 with a step of 1.5, so "unseen" takes 2.3 and "seventh" lands on 3.8.
  table().register_button("unseen", {.type = "text", .image = "ui_six_icon.png"});
  table().register_button("seventh", {.image = "ui_seven_icon.png"});
  // register_button adds to the table's list without drawing, so the form is built anew here to
  // show the added buttons.
  EXPECT_THAT(row_of(table().get_formspec(&player(), "craft")),
              ElementsAre("0,10.8|craft", "1.5,10.8|craftguide", "3,10.8|clear_inv",
                          "4.5,10.8|fourth", "0.8,11.5|fifth", "3.8,11.5|seventh"));
}

TEST_F(LiteForm, TwentyFourItemsFillOnePageAndTheTwentyFifthOpensASecond) {
  std::string page = with_list(names(24));
  EXPECT_EQ(elements_of(page, "item_image_button").size(), 24U);
  EXPECT_TRUE(has_element(page, "label", "11,-0.1|Page: 1 of 1"));
  // The first of 4 columns and 6 rows. With a step of 1.6 the last cell is at 11 + 3 * 1.6 = 15.8
  // and 1.25 + 5 * 1.6 = 9.25, as checked next. In the button's name the item's colon appears as
  // "_58_".
  EXPECT_TRUE(has_element(page, "item_image_button",
                          "11,1.25|1.6,1.6|test:n100|item_button_nochange_test_58_n100"));
  EXPECT_TRUE(has_element(page, "item_image_button", "15.8,9.25|1.6,1.6|test:n123"));

  page = with_list(names(25));
  EXPECT_EQ(elements_of(page, "item_image_button").size(), 24U);
  EXPECT_TRUE(has_element(page, "label", "Page: 1 of 2"));
  // Index 25 is the first place after the 24 of page one, so the second page holds just
  // "test:n124", drawn in the first cell.
  page = with_list(names(25), 25);
  EXPECT_THAT(elements_of(page, "item_image_button"),
              ElementsAre("11,1.25|1.6,1.6|test:n124|item_button_nochange_test_58_n124|"));
  EXPECT_TRUE(has_element(page, "label", "Page: 2 of 2"));
}

// The lite form has its own shorter wording, "No matches.", where the normal form says "No
// matching items". Neither shows a page label for an empty list.
TEST_F(LiteForm, AnEmptyListSaysNoMatchesAndHasNoPageLabel) {
  const std::string page = with_list({});
  EXPECT_TRUE(has_element(page, "label", "8.2,-0.1|No matches."));
  EXPECT_FALSE(has_element(page, "label", "Page"));
  EXPECT_TRUE(elements_of(page, "item_image_button").empty());
}

TEST_F(NormalForm, AnEmptyListSaysNoMatchingItems) {
  // apply_filter returns true even when nothing matches; the empty result shows in the form, not
  // in the return value.
  ASSERT_TRUE(table().apply_filter(&player(), "nothing like this", "nochange"));
  EXPECT_TRUE(has_element(form(), "label", "8.2,0|No matching items"));
  EXPECT_FALSE(has_element(form(), "label", "Page"));
}

TEST_F(NormalForm, TheGridFitsTheFormAndCarriesTheDirection) {
  std::vector<std::string> list = names(90);
  table().filtered_items_list["me"] = list;
  table().active_search_direction["me"] = "usage";
  const std::string page = table().get_formspec(&player(), "craft");
  const std::vector<std::string> cells = elements_of(page, "item_image_button");
  // Cells are 0.7 apart: x from 8.2 to 13.1 makes 8 columns and y from 1 to 7.3 makes 10 rows, so
  // 80 of the 90 items fit and the rest need a second page. The 80th is "test:n179", as the names
  // count from 100.
  ASSERT_EQ(cells.size(), 80U);
  EXPECT_EQ(cells.front(), "8.2,1|0.7,0.7|test:n100|item_button_usage_test_58_n100|");
  EXPECT_EQ(cells.back(), "13.1,7.3|0.7,0.7|test:n179|item_button_usage_test_58_n179|");
  EXPECT_TRUE(has_element(page, "label", "11,0|Page: 1 of 2"));
}

// Each page switches off one part and leaves the other at its default, which shows that the two
// flags work independently.
TEST_F(NormalForm, PagesMayHideTheItemListOrTheMainList) {
  table().register_page("bare", {.get_formspec = [](engine::Player&) {
                          return quillanth::trovelle::PageResult{.formspec = "label[0,0;bare]",
                                                                 .draw_item_list = false};
                        }});
  table().register_page("full", {.get_formspec = [](engine::Player&) {
                          return quillanth::trovelle::PageResult{.formspec = "label[0,0;full]",
                                                                 .draw_inventory = false};
                        }});
  const std::string bare = table().get_formspec(&player(), "bare");
  EXPECT_TRUE(has_element(bare, "label", "bare"));
  EXPECT_TRUE(has_element(bare, "list", "current_player|main|0,4.5|8,4"));
  EXPECT_TRUE(has_element(bare, "image_button", "craft"));
  // The whole form text is searched, so a leftover tooltip or field with one of these names would
  // fail the test as well as a button.
  for (const char* gone : {"searchbox", "start_list", "end_list", "searchbutton"}) {
    EXPECT_FALSE(engine::contains_text(bare, gone)) << gone;
  }
  EXPECT_TRUE(elements_of(bare, "item_image_button").empty());

  const std::string full = table().get_formspec(&player(), "full");
  EXPECT_FALSE(has_element(full, "list", "main"));
  EXPECT_TRUE(has_element(full, "field", "9.5,8.5|3,1|searchbox||"));
  EXPECT_TRUE(
      has_element(full, "image_button", "9.35,10.8|0.8,0.8|ui_search_icon.png|searchbutton"));
  // Hiding the main list must leave the item grid drawn.
  EXPECT_FALSE(elements_of(full, "item_image_button").empty());
}

TEST_F(LiteForm, PagingAndSearchStandOnTheLowerRow) {
  // A superset match, since the form carries other tooltips too, such as those of the button row;
  // the order does not matter.
  EXPECT_THAT(elements_of(form(), "tooltip"),
              ::testing::IsSupersetOf({"start_list|First page", "rewind1|Back one page",
                                       "forward1|Forward one page", "end_list|Last page",
                                       "searchbutton|Search"}));
  // The four paging buttons start at x 11 with a step of 1.65, on the same height as the main
  // button row. The streamed text names the place that failed.
  for (const char* place : {"11,10.8|1.6,1.6|ui_skip_backward_icon.png|start_list",
                            "12.65,10.8|1.6,1.6|ui_left_icon.png|rewind1",
                            "14.3,10.8|1.6,1.6|ui_right_icon.png|forward1",
                            "15.95,10.8|1.6,1.6|ui_skip_forward_icon.png|end_list",
                            "9,10.8|1.6,1.6|ui_search_icon.png|searchbutton"}) {
    EXPECT_TRUE(has_element(form(), "image_button", place)) << place;
  }
  EXPECT_TRUE(has_element(form(), "field", "5.9,11|3.2,1.5|searchbox||"));
}

TEST_F(NormalForm, TheRefillFrameIsOnlyOnTheCraftPage) {
  EXPECT_TRUE(has_element(form(), "background", "0,3|1,1|ui_single_slot.png"));
  // The guide is built directly, without becoming the player's current page.
  EXPECT_FALSE(
      engine::contains_text(table().get_formspec(&player(), "craftguide"), "ui_single_slot.png"));
}

class NonCreativeForm : public TrovelleGame {
 protected:
  // The privilege policy is what gives `creative` to every player; without it the player lacks the
  // creative rights.
  NonCreativeForm() : TrovelleGame(without_policy(item_game())) {}
};

TEST_F(NonCreativeForm, HasNoRefillFrameOrSlot) {
  EXPECT_FALSE(engine::contains_text(form(), "ui_single_slot.png"));
  EXPECT_FALSE(engine::contains_text(form(), "refill"));
  // The trash slot does not depend on the creative rights, so it must still be there.
  EXPECT_TRUE(has_element(form(), "list", "detached:trash|main|7,3|1,1"));
}

TEST_F(NormalForm, TheFilterLabelsShowTheFilterAsTypedAndEscaped) {
  EXPECT_FALSE(has_element(form(), "label", "Filter"));
  ASSERT_TRUE(table().apply_filter(&player(), "Wood;[x]", "nochange"));
  EXPECT_TRUE(has_element(form(), "label", "8.2,0.4|Filter:"));
  // has_element compares the text with its escapes removed, while the check after it looks at the
  // raw form. There ";", "[" and "]" each need a backslash, or the typed filter would break up the
  // label element.
  EXPECT_TRUE(has_element(form(), "label", "9.1,0.4|Wood;[x]"));
  EXPECT_TRUE(engine::contains_text(form(), "label[9.1,0.4;Wood\\;\\[x\\]]"));
}

TEST_F(NormalForm, AnUnknownPageEmptiesTheFormButTheNextRedrawShowsThePageBefore) {
  table().set_inventory_formspec(&player(), "nowhere");
  EXPECT_EQ(form(), "");
  // The failed switch leaves current_page alone. A redraw reads the page from there, so the filter
  // change below brings the craft page back instead of the empty form.
  EXPECT_EQ(table().current_page.at("me"), "craft");
  ASSERT_TRUE(table().apply_filter(&player(), "", "nochange"));
  EXPECT_TRUE(has_element(form(), "label", "Crafting"));
}

TEST_F(NormalForm, WithoutAPlayerNothingIsBuilt) {
  EXPECT_EQ(table().get_formspec(nullptr, "craft"), "");
  EXPECT_FALSE(table().apply_filter(nullptr, "", "nochange"));
  // There is no result to check here: the test passes if the call returns without touching the
  // null player.
  table().set_inventory_formspec(nullptr, "craft");
}

}  // namespace
}  // namespace trovelle_tests
