// The craft guide page: alternatives, the no-record form in both directions, grids by craft
// type and display size, type defaults and icons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using quillanth::trovelle::CraftRecord;
using quillanth::trovelle::CraftType;
using quillanth::trovelle::DisplaySize;
using ::testing::ElementsAre;

class Guide : public TrovelleGame {
 protected:
  // Shows a record of its own for an item that has none.
  void show_record(CraftRecord record) {
    // Replaces the whole recipe list of test:percent, so the given record is alternative 1 of 1.
    // It must be in place before show_guide, which draws the form from this table.
    table().crafts_for.recipe["test:percent"] = {std::make_shared<CraftRecord>(std::move(record))};
    show_guide("test:percent");
  }
  // The grid's cells: "x,y|item|field" for item buttons, "x,y|blank" for blank cells.
  std::vector<std::string> grid() {
    // Cells are told apart by the direction in their field: in a recipe view the ingredients link
    // to recipes, while the item itself and the result link to usages and are left out. In a usage
    // view the item's own button has the recipe prefix as well, so call this only while recipes
    // are shown.
    std::vector<std::string> cells;
    const auto elements = engine::parse_form(form());
    for (const auto& element : *elements) {
      const std::string field = element.field(3);
      if (element.name == "item_image_button" &&
          engine::starts_with(field, "item_button_recipe_")) {
        cells.push_back(element.field(0) + "|" + element.field(2) + "|" + field);
      } else if (element.name == "image_button" && element.field(2) == "ui_blank_image.png") {
        cells.push_back(element.field(0) + "|blank");
      }
    }
    return cells;
  }
};

TEST_F(Guide, AnItemWithThreeRecipesShowsTheFirstOfThreeAndTheAlternateButton) {
  // The item stands at the left and again as the result at x 6.5, where the button's text carries
  // the count 4, pushed down by line breaks. Both link to usages, the opposite of the direction on
  // show.
  show_guide("test:torch");
  EXPECT_TRUE(has_element(form(), "label", "5.5,2.6|Recipe 1 of 3"));
  EXPECT_TRUE(has_element(form(), "button", "5.5,3|2,1|alternate|Alternate"));
  EXPECT_TRUE(has_element(form(), "textarea", "0.3,0.5|10,1||Result: test:torch|"));
  EXPECT_TRUE(has_element(form(), "label", "0,0|Crafting Guide"));
  EXPECT_TRUE(has_element(form(), "background", "0.5,1.2|8,3|ui_craftguide_form.png"));
  EXPECT_TRUE(has_element(
      form(), "item_image_button",
      "0.000000,1.000000|1.100000,1.100000|test:torch|item_button_usage_test_58_torch"));
  EXPECT_TRUE(
      has_element(form(), "item_image_button",
                  "6.500000,1.000000|1.100000,1.100000|test:torch|item_button_usage_test_58_torch|"
                  "\n\n        4"));
  EXPECT_TRUE(has_element(form(), "label", "5.5,2|Crafting"));
  EXPECT_FALSE(engine::contains_text(form(), "craftguide_giveme"));
  // Two equal fields in one submit move from recipe 1 to 2, not to 3. The next submit reaches the
  // third record, a cooking one, which gets no craft buttons.
  submit({{"alternate", ""}, {"alternate", ""}});  // one press, whatever the field count
  EXPECT_TRUE(has_element(form(), "label", "Recipe 2 of 3"));
  submit({{"alternate", ""}});
  EXPECT_TRUE(has_element(form(), "label", "5.5,2|Cooking"));
  EXPECT_FALSE(has_element(form(), "button", "craftguide_craft_1"));

  show_guide("test:stone");
  EXPECT_FALSE(has_element(form(), "label", "Recipe"));
  EXPECT_FALSE(has_element(form(), "button", "alternate"));
  // The exact list also proves that the three craft buttons are the only plain buttons left when
  // there is a single recipe.
  EXPECT_THAT(
      elements_of(form(), "button"),
      ElementsAre("0,2.5|0.6,0.5|craftguide_craft_1|1", "0.6,2.5|0.7,0.5|craftguide_craft_10|10",
                  "1.3,2.5|0.8,0.5|craftguide_craft_max|All"));
}

// The refusal picture takes the place of whatever is missing: the ingredients at x 4.5 when there
// are no recipes, the result at x 6.5 when there are no usages. The item fills the other place.
TEST_F(Guide, WithoutRecordsTheRefusalAndTheItemSwapPlacesByDirection) {
  show_guide("test:lone");
  EXPECT_TRUE(has_element(form(), "label", "5.5,3.35|No recipes"));
  EXPECT_TRUE(has_element(form(), "image", "4.5,1|1.1,1.1|ui_no.png"));
  EXPECT_TRUE(
      has_element(form(), "item_image_button",
                  "6.500000,1.000000|1.100000,1.100000|test:lone|item_button_usage_test_58_lone"));
  // The item's own button names the other direction, so pressing it turns the guide from recipes
  // to usages; its field then changes to recipe for the way back.
  submit({{"item_button_usage_test_58_lone", ""}});
  EXPECT_TRUE(has_element(form(), "textarea", "Ingredient: test:lone"));
  EXPECT_TRUE(has_element(form(), "label", "5.5,3.35|No usages"));
  EXPECT_TRUE(has_element(form(), "image", "6.5,1|1.1,1.1|ui_no.png"));
  EXPECT_TRUE(
      has_element(form(), "item_image_button",
                  "4.500000,1.000000|1.100000,1.100000|test:lone|item_button_recipe_test_58_lone"));
  EXPECT_TRUE(
      has_element(form(), "item_image_button",
                  "0.000000,1.000000|1.100000,1.100000|test:lone|item_button_recipe_test_58_lone"));
  // An alternative beyond the list shows the same.
  show_guide("test:torch");
  // The value 4 is past the three torch records. Drawing must check the range and fall back to the
  // form without records; wrapping to 1 is left to the alternate button.
  table().alternate["me"] = 4;
  // Writing to the table does not redraw anything, so the form has to be built again before it is
  // read.
  table().set_inventory_formspec(&player(), "craftguide");
  EXPECT_TRUE(has_element(form(), "label", "No recipes"));
}

TEST_F(Guide, ATwoWideRecipeStandsLeftInThreeByThreeAndMovesRightInTwoByTwo) {
  show_guide("test:stone");
  // The grid's first column is at 5.5 minus the display width: 2.5 for three columns, 3.5 for two.
  // The last column thus stays at 4.5, beside the result. A group ingredient is drawn as one of
  // its members, here test:stone, but its field keeps the group's name.
  EXPECT_THAT(grid(), ElementsAre("2.500000,1.000000|test:stone|item_button_recipe_group_58_stone",
                                  "3.500000,1.000000|test:stone|item_button_recipe_group_58_stone",
                                  "4.5,1|blank",
                                  "2.500000,2.000000|test:cobble|item_button_recipe_test_58_cobble",
                                  "3.500000,2.000000|test:cobble|item_button_recipe_test_58_cobble",
                                  "4.5,2|blank", "2.5,3|blank", "3.5,3|blank", "4.5,3|blank"));

  // The two callbacks answer different questions: how large a grid to draw, and how many items of
  // the record make up one row. With both at 2, no blank third column is added.
  table().registered_craft_types["small"] = CraftType{
      .description = "Small",
      .dynamic_display_size =
          [](const CraftRecord&) {
            return DisplaySize{2, 2};
          },
      .get_shaped_craft_width = [](const CraftRecord& record) { return record.width; },
  };
  // The empty string holds its place in the row. Without it test:stick, the third item, would move
  // up from row two to the second cell of row one.
  show_record({.type = "small",
               .output = "test:percent 1",
               .items = {"test:coal", "", "test:stick", "test:plank"},
               .width = 2});
  EXPECT_THAT(grid(), ElementsAre("3.500000,1.000000|test:coal|item_button_recipe_test_58_coal",
                                  "4.5,1|blank",
                                  "3.500000,2.000000|test:stick|item_button_recipe_test_58_stick",
                                  "4.500000,2.000000|test:plank|item_button_recipe_test_58_plank"));
  EXPECT_FALSE(has_element(form(), "button", "craftguide_craft_1"));
}

TEST_F(Guide, ATypeWithoutARecordTakesTheDefaultsAndAnIconIsDrawn) {
  // No type named "mill" is registered at this point, so the label falls back to the type's own
  // name, the grid to 3 by 3, and there is no icon.
  show_record({.type = "mill", .output = "test:percent 3", .items = {"test:coal"}, .width = 0});
  EXPECT_TRUE(has_element(form(), "label", "5.5,2|mill"));
  EXPECT_EQ(grid().size(), 9U);  // 3 by 3, the shaped width that of the display
  EXPECT_EQ(grid().front(), "2.500000,1.000000|test:coal|item_button_recipe_test_58_coal");
  EXPECT_FALSE(has_element(form(), "button", "craftguide_craft_1"));
  EXPECT_FALSE(has_element(form(), "image", "5.7"));

  // Only a description and an icon are set, so the two empty callbacks have to be allowed for. A
  // semicolon separates fields in a form, so the description must be escaped to read back as one
  // label.
  table().registered_craft_types["mill"] =
      CraftType{.description = "Mill; old", .icon = "mill.png"};
  table().set_inventory_formspec(&player(), "craftguide");
  EXPECT_TRUE(has_element(form(), "image", "5.7,1.05|0.5,0.5|mill.png"));
  EXPECT_TRUE(has_element(form(), "label", "5.5,2|Mill; old"));
}

TEST_F(Guide, AShapelessRecordIsReadThreeToARowAndAWideOneIsShownWhole) {
  // Width 0 means no shape, so the five items fill rows of three. The fourth, test:stick, opens
  // row two at 2.5,2, and cell 5 is the sixth place, which has no item.
  show_record({.type = "normal",
               .output = "test:percent 1",
               .items = {"test:coal", "test:coal", "test:coal", "test:stick", "test:stick"},
               .width = 0});
  EXPECT_EQ(grid()[3], "2.500000,2.000000|test:stick|item_button_recipe_test_58_stick");
  EXPECT_EQ(grid()[5], "4.5,2|blank");
  show_record({.type = "normal",
               .output = "test:percent 1",
               .items = {"a:1", "a:2", "a:3", "a:4", "a:5", "a:6", "a:7", "a:8"},
               .width = 4});
  // A width of 4 goes beyond the usual three columns: eight items make 8 / 4 = 2 rows, and the
  // first column moves left to 5.5 - 4 = 1.5. The last cell is still at x 4.5.
  const std::vector<std::string> cells = grid();
  ASSERT_EQ(cells.size(), 8U);  // 4 by 2
  EXPECT_EQ(cells[0], "1.500000,1.000000|a:1|item_button_recipe_a_58_1");
  EXPECT_EQ(cells[7], "4.500000,2.000000|a:8|item_button_recipe_a_58_8");
}

}  // namespace
}  // namespace trovelle_tests
