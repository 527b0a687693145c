// The recipe guide: product pages, recipe pages, the rows drawn for a recipe, the example items
// of groups, its form reaction, and the guide items.
#include "tinkerloom2/guide.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/chat.hpp"
#include "engine/form.hpp"
#include "station.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {
namespace {

namespace crafting = quillanth::crafting;
using crafting::CountMap;
using crafting::Recipe;
using engine::ItemStack;

// One item image button as drawn.
struct Cell {
  std::string at;  // "x,y"
  std::string item;
  // The field name a press on the button submits; the blank cells that pad the product grid have
  // none.
  std::string name;
  std::string label;
  // Compares all four strings exactly, so the line breaks and spaces that place a label's count
  // are checked too.
  friend bool operator==(const Cell&, const Cell&) = default;
  // GoogleTest calls this to print a cell when an expectation fails. Labels contain line breaks,
  // so they are escaped to keep each cell on one line.
  friend void PrintTo(const Cell& c, std::ostream* os) {
    *os << c.at << " " << c.item << " " << c.name << " \"" << engine::escape_control_chars(c.label)
        << "\"";
  }
};

std::vector<Cell> cells_of(const std::vector<engine::FormElement>& form) {
  std::vector<Cell> cells;
  for (const auto& e : elements_named(form, "item_image_button")) {
    // Field 1 is skipped, so no test here depends on it.
    cells.push_back({e.field(0), e.field(2), e.field(3), e.field(4)});
  }
  return cells;
}

// Joins each tooltip's button name and text as "recipe_button_1=1 Group: stick", so one string
// comparison checks both.
std::vector<std::string> tooltips_of(const std::vector<engine::FormElement>& form) {
  std::vector<std::string> found;
  for (const auto& e : elements_named(form, "tooltip"))
    found.push_back(e.field(0) + "=" + e.field(1));
  return found;
}

// The cells of the product grid: the first 32 buttons.
std::vector<Cell> grid_of(const std::vector<engine::FormElement>& form) {
  auto cells = cells_of(form);
  // The grid is padded with blank buttons to 32, so a cut by position separates it from the recipe
  // rows even on a part-filled page. The minimum keeps a shorter form from being padded here,
  // which would hide missing cells.
  cells.resize(std::min<std::size_t>(cells.size(), 32));
  return cells;
}
std::vector<Cell> recipe_cells_of(const std::vector<engine::FormElement>& form) {
  auto cells = cells_of(form);
  // Everything after the grid belongs to recipe rows. The offset is capped at the number of cells,
  // so a form with fewer than 32 buttons gives an empty result instead of an iterator past the
  // end.
  return {cells.begin() + std::min<std::ptrdiff_t>(32, static_cast<std::ptrdiff_t>(cells.size())),
          cells.end()};
}
// Blank padding cells have an empty item and are not counted: the second page of 33 products has
// 32 cells but gives 1.
long products_in(const std::vector<Cell>& cells) {
  return std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return !c.item.empty(); });
}

// A guide over the numbered test items, with the base recipes left out; each test registers
// the "table" recipes it needs before the guide is first drawn.
class TestGuide : public ::testing::Test {
 protected:
  explicit TestGuide(Settings settings = {})
      : station_(small_game(with_no_import(std::move(settings)), numbered_items_mod),
                 "crafting:table") {}

  // Static because the constructor calls it while station_ is still being built. It overwrites any
  // value the caller gave for this switch, so the product lists hold only what a test registers.
  static Settings with_no_import(Settings settings) {
    settings[switch_key("import_default_recipes")] = "false";
    return settings;
  }
  void add_recipe(CountMap input, CountMap output, CountMap returns = {}) {
    add_table_recipe(station_.mod(), std::move(input), std::move(output), std::move(returns));
  }
  void add_products(int n) { add_numbered_products(station_.mod(), n); }
  // k recipes for one product, from k other single items.
  void add_recipes_of(int product, int k, int first_input) {
    // Each recipe takes a different input, because the registry refuses an identical record. With
    // k = 5 and first_input = 10 the inputs are items 10 to 14, in that order.
    for (int i = 0; i < k; ++i) {
      add_recipe({{numbered_item(first_input + i), 1}}, {{numbered_item(product), 1}});
    }
  }
  void show() { station_.mod().show_crafting_guide("table", station_.player().player()); }
  // Tells whether the guide answered by showing a form again, judged by the growth of the
  // shown-form history. That the submission itself went through is expected separately, so false
  // means "ignored" and not "failed".
  bool submit(const engine::Fields& fields) {
    const std::size_t before = station_.player().player().shown_forms().size();
    EXPECT_TRUE(station_.player().submit("crafting:craftguide_table", fields));
    return station_.player().player().shown_forms().size() > before;
  }
  std::vector<engine::FormElement> form() { return station_.form(); }
  // Uses at(), so the player's entry must already exist: call it only after the guide was shown to
  // "ann" or answered a submission from her.
  const crafting::GuidePage& page() {
    return station_.mod().guide->playerdata.at("table").at("ann");
  }
  // The number of a product in the guide's list.
  std::string product_field(const std::string& item) {
    const auto& products = crafting::guide_products(station_.mod(), "table");
    const auto at = std::find(products.begin(), products.end(), item);
    EXPECT_NE(at, products.end()) << item;
    return "product_" + std::to_string(at - products.begin() + 1);
  }

  Station station_;
};

// One product more than the 32 cells of a page, the smallest number that needs paging.
TEST_F(TestGuide, ThirtyThreeProductsMakeTwoPages) {
  add_products(33);
  show();
  ASSERT_EQ(station_.player().shown_form()->name, "crafting:craftguide_table");
  auto f = form();
  EXPECT_EQ(products_in(grid_of(f)), 32);
  EXPECT_EQ(grid_of(f)[0], (Cell{"0,0", "test:n02", "product_1", ""}));
  // Cells run along rows of eight: index 9 is 1 x 8 + 1, so column 1 of row 1. The button number
  // is the index plus one, here 10.
  EXPECT_EQ(grid_of(f)[9], (Cell{"1,1", "test:n11", "product_10", ""}));
  EXPECT_EQ(buttons_of(f), (std::vector<std::string>{"previous_output=Prev", "next_output=Next"}));
  EXPECT_EQ(labels_of(f), std::vector<std::string>{"Product\npage 1"});
  EXPECT_TRUE(submit({{"next_output", "x"}}));
  f = form();
  EXPECT_EQ(products_in(grid_of(f)), 1);
  // Button numbers count through the whole list rather than restarting on each page, so the first
  // cell of page two is product_33.
  EXPECT_EQ(grid_of(f)[0], (Cell{"0,0", "test:n34", "product_33", ""}));
  // The rest of the last page is filled with unnamed blank cells, down to the corner at column 7,
  // row 3.
  EXPECT_EQ(grid_of(f)[31], (Cell{"7,3", "", "", ""}));
  EXPECT_EQ(labels_of(f), std::vector<std::string>{"Product\npage 2"});
  // At the end of the range the reaction leaves the submission alone.
  EXPECT_FALSE(submit({{"next_output", "x"}}));
  // The stored page counts from 0 while the label counts from 1, so "page 2" is stored as 1.
  EXPECT_EQ(page().output_page, 1);
  EXPECT_TRUE(submit({{"previous_output", "x"}}));
  EXPECT_FALSE(submit({{"previous_output", "x"}}));
  EXPECT_EQ(page().output_page, 0);
}

// Exactly one full page: no buttons and no page label are drawn, and a "next_output" sent anyway
// gets no answer.
TEST_F(TestGuide, ThirtyTwoProductsHaveNoPaging) {
  add_products(32);
  show();
  EXPECT_EQ(products_in(grid_of(form())), 32);
  EXPECT_TRUE(buttons_of(form()).empty());
  EXPECT_TRUE(labels_of(form()).empty());
  EXPECT_FALSE(submit({{"next_output", "x"}}));
}

// The counts sit on both sides of the page limit of four: 3 and 4 recipes need one page, 5 and 8
// need two.
TEST_F(TestGuide, RecipesComeFourToAPage) {
  add_recipes_of(50, 4, 1);   // product 1 (n50): 4 recipes
  add_recipes_of(51, 5, 10);  // product 2 (n51): 5 recipes
  add_recipes_of(52, 8, 20);  // product 3 (n52): 8 recipes
  add_recipes_of(53, 3, 30);  // product 4 (n53): 3 recipes
  show();
  // A recipe with one input and one output draws two cells, so half the number of recipe cells is
  // the number of rows. This holds only for such recipes.
  auto rows = [&] { return recipe_cells_of(form()).size() / 2; };  // one input, one output
  EXPECT_TRUE(submit({{"product_1", "x"}}));
  EXPECT_EQ(rows(), 4U);
  EXPECT_TRUE(buttons_of(form()).empty());
  EXPECT_TRUE(submit({{"product_2", "x"}}));
  EXPECT_EQ(buttons_of(form()),
            (std::vector<std::string>{"previous_input=Prev", "next_input=Next"}));
  EXPECT_EQ(labels_of(form()), std::vector<std::string>{"Recipe\npage 1"});
  EXPECT_TRUE(submit({{"next_input", "x"}}));
  EXPECT_EQ(labels_of(form()), std::vector<std::string>{"Recipe\npage 2"});
  ASSERT_EQ(rows(), 1U);
  // The fifth recipe takes item 10 + 4 = 14. Recipe rows start at y = 5, and their button numbers
  // restart at 1 on each page, unlike those of the products.
  EXPECT_EQ(recipe_cells_of(form())[0], (Cell{"0,5", "test:n14", "recipe_button_1", "\n\n    1"}));
  // The second page of 8, then a product of 4 and one of 3: their only pages.
  EXPECT_TRUE(submit({{"product_3", "x"}}));
  EXPECT_TRUE(submit({{"next_input", "x"}}));
  EXPECT_EQ(page().input_page, 1);
  // Page index 1 starts at the fifth of the eight recipes, whose input is item 20 + 4 = 24.
  EXPECT_EQ(recipe_cells_of(form())[0].item, "test:n24");
  EXPECT_TRUE(submit({{"product_1", "x"}}));
  EXPECT_EQ(rows(), 4U);
  EXPECT_EQ(recipe_cells_of(form())[0].item, "test:n01");
  // Choosing a product sets the recipe page back to 0. Had page 1 been kept from the product with
  // eight recipes, this one with four would have no row to show.
  EXPECT_EQ(page().input_page, 0);
  EXPECT_TRUE(submit({{"product_4", "x"}}));
  EXPECT_EQ(rows(), 3U);
}

TEST_F(TestGuide, ManyNextInputThenOnePreviousGoesBackAtOnce) {
  add_recipes_of(50, 8, 1);
  show();
  EXPECT_TRUE(submit({{"product_1", "x"}}));
  // Unlike "next_output" on the last product page, "next_input" is answered with a new form even
  // at the end. The page must stop at 1 all the same; if it counted on to 50, one "previous_input"
  // would not bring back the first page.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(submit({{"next_input", "x"}}));
  EXPECT_EQ(page().input_page, 1);
  EXPECT_TRUE(submit({{"previous_input", "x"}}));
  EXPECT_EQ(labels_of(form()), std::vector<std::string>{"Recipe\npage 1"});
}

// Inputs fill columns from the left in key order, so "stick" comes before "test:n01". Outputs fill
// from column 7 leftwards, and returns continue after them: 7 and 6 for the outputs, 5 for the
// return.
TEST_F(TestGuide, TwoOutputsAndAReturnFillTheRowFromTheRight) {
  add_recipe({{numbered_item(1), 2}, {"stick", 1}}, {{numbered_item(5), 1}, {numbered_item(6), 3}},
             {{numbered_item(7), 1}});
  show();
  EXPECT_TRUE(submit({{"product_1", "x"}}));
  const auto f = form();
  // One counter numbers the buttons through inputs, outputs and returns. A group input has a "G"
  // line in its label and shows an example item in place of the group.
  EXPECT_EQ(recipe_cells_of(f),
            (std::vector<Cell>{{"0,5", "default:stick", "recipe_button_1", "\n  G\n      1"},
                               {"1,5", "test:n01", "recipe_button_2", "\n\n    2"},
                               {"7,5", "test:n05", "recipe_button_3", "\n\n    1"},
                               {"6,5", "test:n06", "recipe_button_4", "\n\n    3"},
                               {"5,5", "test:n07", "recipe_button_5", "\n\n    1"}}));
  // The descriptions of the numbered items run against their names: item 1 is "Item 99" and item 5
  // is "Item 95". Sorting by description therefore reverses sorting by name.
  EXPECT_EQ(tooltips_of(f),
            (std::vector<std::string>{"recipe_button_1=1 Group: stick", "recipe_button_2=2 Item 99",
                                      "recipe_button_3=1 Item 95", "recipe_button_4=3 Item 94",
                                      "recipe_button_5=1 Item 93"}));
  const auto images = elements_named(f, "image");
  ASSERT_EQ(images.size(), 1U);
  // The arrow takes the column just left of the last right-hand cell: the return is at 5, so the
  // arrow is at 4.
  EXPECT_EQ(images[0].field(0), "4,5");
  EXPECT_EQ(images[0].field(2), "gui_furnace_arrow_bg.png^[transformR270");
  // The selection at the middle of row 4.
  const auto shown = elements_named(f, "item_image");
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].field(0) + " " + shown[0].field(2), "3.5,4 test:n05");
}

TEST_F(TestGuide, WithoutTheBaseModTheArrowIsALabel) {
  // Starts at 7 to show that a row goes on from the number it is given. The two buttons take 7 and
  // 8, and the counter is left at 9 for the next row.
  int counter = 7;
  const std::string row = crafting::guide_recipe_row(
      station_.mod(), Recipe{.input = {{numbered_item(1), 1}}, .output = CountMap{{"x:y", 2}}}, 6,
      counter, false);
  const auto f = engine::parse_form(row);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(cells_of(*f), (std::vector<Cell>{{"0,6", "test:n01", "recipe_button_7", "\n\n    1"},
                                             {"7,6", "x:y", "recipe_button_8", "\n\n    2"}}));
  // An item without a definition is named by its name.
  EXPECT_EQ(tooltips_of(*f)[1], "recipe_button_8=2 x:y");
  EXPECT_EQ(labels_of(*f), std::vector<std::string>{"=>"});
  // The two buttons and their two tooltips come first, so the arrow label is the fifth element. It
  // stands in column 6, next to the only output in column 7.
  EXPECT_EQ((*f)[4].field(0), "6,6");
  EXPECT_EQ(counter, 9);
}

// An item has to be in all groups of a comma-separated key to serve as its example; being in one
// of them is not enough.
TEST_F(TestGuide, AMultiGroupKeyGetsTheFirstItemWithEveryGroup) {
  add_recipe({{"flammable,wood", 2}, {"no_such,wood", 1}}, {{numbered_item(5), 1}});
  show();
  EXPECT_TRUE(submit({{"product_1", "x"}}));
  const auto& groups = station_.mod().guide->groups;
  // The first registered item in both groups, by registration order.
  std::string first;
  // Works out the expected item from the registry itself, so the test does not depend on which
  // item happens to be registered first.
  for (const engine::ItemDef* item : station_.server().registry().items()) {
    if (item->groups.contains("flammable") && item->groups.contains("wood")) {
      first = item->name;
      break;
    }
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(groups.at("flammable,wood"), first);
  // A key that no item satisfies is kept with an empty example instead of being left out.
  EXPECT_EQ(groups.at("no_such,wood"), "");
  const auto cells = recipe_cells_of(form());
  EXPECT_EQ(cells[0], (Cell{"0,5", first, "recipe_button_1", "\n  G\n      2"}));
  // The cell is still drawn without an item, so the row keeps its button number, group mark and
  // count.
  EXPECT_EQ(cells[1], (Cell{"1,5", "", "recipe_button_2", "\n  G\n      1"}));
  EXPECT_EQ(tooltips_of(form())[0], "recipe_button_1=2 Groups: flammable,wood");
}

TEST_F(TestGuide, ForgedFieldsAndNamesAreIgnored) {
  add_products(74);
  show();
  // Only a whole number from 1 to the length of the list may follow "product_". With 74 products,
  // 0 and 75 lie just outside, and "2.5" and "+3" would slip through a lenient number parser.
  for (const char* field : {"product_0", "product_abc", "product_75", "product_-1", "product_2.5",
                            "product_", "product_+3", "recipe_button_1"}) {
    EXPECT_FALSE(submit({{field, "x"}})) << field;
  }
  // The selection counts from 1, so 0 means that nothing is chosen.
  EXPECT_EQ(page().selection, 0);
  // Product 74 is on the third page while the first is shown. It is accepted, so the limit is the
  // length of the list and not the visible page.
  EXPECT_TRUE(submit({{"product_74", "x"}}));
  EXPECT_EQ(page().selection, 74);
  // A type the registry does not hold: not answered.
  station_.server().show_form("ann", "crafting:craftguide_nothing", "size[1,1]");
  const std::size_t shown = station_.player().player().shown_forms().size();
  // The submission itself goes through; that the guide ignored it shows only in the unchanged
  // number of forms.
  EXPECT_TRUE(station_.player().submit("crafting:craftguide_nothing", {{"next_output", "x"}}));
  EXPECT_EQ(station_.player().player().shown_forms().size(), shown);
}

TEST_F(TestGuide, ASubmissionBeforeAnyDrawingBuildsTheList) {
  add_products(40);
  // Shows a bare form under the guide's name, so the guide has drawn nothing and holds no page for
  // the player yet. To answer "next_output" it must first build the product list, or it could not
  // tell that a second page exists.
  station_.server().show_form("ann", "crafting:craftguide_table", "size[1,1]");
  EXPECT_TRUE(submit({{"next_output", "x"}}));
  EXPECT_EQ(page().output_page, 1);
  // 40 products leave 40 - 32 = 8 for the second page.
  EXPECT_EQ(products_in(grid_of(form())), 8);
}

TEST_F(TestGuide, ProductsInGroupNotInCraftGuideAreLeftOut) {
  station_.server().registry().register_craft_item("test:hidden",
                                                   {.groups = {{"not_in_craft_guide", 1}}});
  // A rating of 0 is the same as not being in the group, so this product stays listed although its
  // definition names the group.
  station_.server().registry().register_craft_item("test:shown",
                                                   {.groups = {{"not_in_craft_guide", 0}}});
  add_recipe({{numbered_item(1), 1}}, {{"test:hidden", 1}});
  add_recipe({{numbered_item(1), 1}}, {{"test:shown", 1}});
  EXPECT_EQ(crafting::guide_products(station_.mod(), "table"),
            std::vector<std::string>{"test:shown"});
}

TEST(GuideSorting, ByDescriptionWhenOnByNameWhenOff) {
  for (const char* sort : {"true", "false"}) {
    Station station(small_game({{switch_key("import_default_recipes"), "false"},
                                {switch_key("sort_alphabetically"), sort}},
                               numbered_items_mod),
                    "crafting:table");
    // Registered in an order that matches neither expected list, so a list left in registration
    // order fails both cases.
    for (int i : {3, 1, 2}) {
      crafting::register_recipe(
          station.mod(), "table",
          Recipe{.input = {{numbered_item(9), 1}}, .output = CountMap{{numbered_item(i), 1}}});
    }
    const std::vector<std::string> by_name{"test:n01", "test:n02", "test:n03"};
    const std::vector<std::string> by_description{"test:n03", "test:n02", "test:n01"};
    EXPECT_EQ(crafting::guide_products(station.mod(), "table"),
              std::string(sort) == "true" ? by_description : by_name)
        << sort;
  }
}

// The shipped game: the fence's row, the example presets, and the guide items.
class ShippedGuide : public ::testing::Test {
 protected:
  // Unlike TestGuide, this fixture keeps the imported default recipes, so its numbers depend on
  // what the shipped game registers.
  ShippedGuide() : station_(shipped_game(), "crafting:table") {}
  Station station_;
};

TEST_F(ShippedGuide, TheFenceRowShowsTheStickExample) {
  const auto& products = crafting::guide_products(station_.mod(), "table");
  EXPECT_EQ(products.size(), 74U);
  EXPECT_EQ(products[12], "default:bronze_ingot");
  EXPECT_EQ(products[25], "default:fence_wood");
  EXPECT_EQ(products[73], "doors:trapdoor");
  EXPECT_EQ(crafting::guide_products(station_.mod(), "furnace").size(), 10U);
  station_.mod().show_crafting_guide("table", station_.player().player());
  // Field numbers count from 1, so products[25], the fence, is product_26.
  EXPECT_TRUE(station_.player().submit("crafting:craftguide_table", {{"product_26", "x"}}));
  const auto f = station_.form();
  EXPECT_EQ(recipe_cells_of(f),
            (std::vector<Cell>{{"0,5", "default:stick", "recipe_button_1", "\n  G\n      3"},
                               {"7,5", "default:fence_wood", "recipe_button_2", "\n\n    1"}}));
  EXPECT_EQ(tooltips_of(f), (std::vector<std::string>{"recipe_button_1=3 Group: stick",
                                                      "recipe_button_2=1 Wooden Fence"}));
  // One output in column 7 and no returns put the arrow in column 6.
  EXPECT_EQ(elements_named(f, "image").at(0).field(0), "6,5");
  // The presets, the wool stand-in's included, and the first-step examples.
  const auto& groups = station_.mod().guide->groups;
  EXPECT_EQ(groups.at("wood"), "default:wood");
  EXPECT_EQ(groups.at("tree"), "default:tree");
  EXPECT_EQ(groups.at("wool"), "wool:white");
  EXPECT_EQ(groups.at("book"), "default:book");
}

TEST_F(ShippedGuide, TheGuideItemsOpenTheirGuideAndStayInHand) {
  for (const char* type : {"table", "furnace"}) {
    const std::string item = std::string("crafting:") + type + "_guide";
    station_.player().hold(ItemStack(item, 1));
    ASSERT_TRUE(station_.player().use().ok());
    EXPECT_EQ(station_.player().shown_form()->name, std::string("crafting:craftguide_") + type);
    // The wielded stack must read the same after use: opening the guide does not use up the item.
    EXPECT_EQ(station_.player().player().wielded().to_string(), item);
    // Membership in "book" is checked for both guide items because a bookshelf should accept them.
    EXPECT_EQ(station_.server().registry().group_rating(item, "book"), 1);
  }
  // The table's guide button shows the same guide and leaves the table as it was.
  station_.open();
  // Taken after the table is opened and before the button is pressed, so the comparison below
  // covers only what the button does.
  const std::string row = station_.meta().text("row");
  EXPECT_TRUE(station_.player().submit_node(station_.pos, {{"show_guide", "x"}}));
  EXPECT_EQ(station_.player().shown_form()->name, "crafting:craftguide_table");
  EXPECT_EQ(station_.meta().text("row"), row);
}

TEST(GuideItems, ABookshelfTakesThem) {
  Station shelf(shipped_game(), "default:bookshelf");
  // put gives the number of items the shelf accepted, so 1 means that the whole stack went in.
  EXPECT_EQ(shelf.put(ItemStack("crafting:table_guide", 1), "books", 0), 1);
  EXPECT_EQ(shelf.put(ItemStack("crafting:furnace_guide", 1), "books", 1), 1);
  EXPECT_EQ(stacks_of(shelf.node_inv(), "books"),
            (std::vector<std::string>{"crafting:table_guide", "crafting:furnace_guide"}));
}

// The switch removes the guide's state as well as its two items, so code that reads mod.guide has
// to check that it holds a value.
TEST(GuidesOff, NothingOfTheGuideExists) {
  Station station(shipped_game({{switch_key("show_guides"), "false"}}), "crafting:table");
  EXPECT_FALSE(station.mod().guide.has_value());
  EXPECT_EQ(station.server().registry().find_item("crafting:table_guide"), nullptr);
  EXPECT_EQ(station.server().registry().find_item("crafting:furnace_guide"), nullptr);
  const std::size_t shown = station.player().player().shown_forms().size();
  // Asking for a guide that does not exist must do nothing: no form is shown.
  station.mod().show_crafting_guide("table", station.player().player());
  EXPECT_EQ(station.player().player().shown_forms().size(), shown);
}

// A form reaction older than the guide's: it sees what the guide leaves alone.
std::vector<std::string> heard_by_older;
// Passed to the game as a plain function pointer, which cannot carry state, so what it hears goes
// into a variable at namespace scope.
void load_listener(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  env.server()->on_form_input(
      [](engine::Player&, const std::string& formname, const engine::Fields& fields) {
        for (const auto& [name, value] : fields.entries())
          heard_by_older.push_back(formname + " " + name);
        // Returning false leaves the submission unanswered, so this reaction only listens.
        return false;
      });
}

TEST(GuideReaction, LeavesTheRestToOlderReactions) {
  // The list outlives a single test run, so entries from an earlier run in the same process have
  // to go first.
  heard_by_older.clear();
  auto options = quillanth::game_kit::game_options(
      {{"default", {}, {}}, {"aaa_listener", {}, {}}, {"crafting", {"default"}, {}}});
  // The listener has to register its reaction before "crafting" does. The guide's newer reaction
  // is then asked first, and the listener hears only what the guide leaves.
  options.mods.push_back({"aaa_listener", &load_listener});
  Station station(std::move(options), "crafting:table");
  station.mod().show_crafting_guide("table", station.player().player());
  EXPECT_TRUE(station.player().submit("crafting:craftguide_table", {{"recipe_button_3", "x"}}));
  // The guide answers this one, so it must be missing from the list below. The recipe button
  // before it and the "quit" field sent on closing are both passed on.
  EXPECT_TRUE(station.player().submit("crafting:craftguide_table", {{"product_1", "x"}}));
  EXPECT_TRUE(station.player().close());
  EXPECT_EQ(heard_by_older, (std::vector<std::string>{"crafting:craftguide_table recipe_button_3",
                                                      "crafting:craftguide_table quit"}));
}

}  // namespace
}  // namespace crafting_tests
