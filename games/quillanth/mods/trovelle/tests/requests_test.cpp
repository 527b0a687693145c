// The guide's requests: moving the shown record into the craft grid pass by pass, and giving
// the shown item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "trovelle/craft_guide.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using quillanth::trovelle::craft_passes;
using quillanth::trovelle::CraftRecord;
using ::testing::ElementsAre;

// A finite number is cut to its whole part and held between 0 and 99: "2.7" gives 2, "150" gives
// 99 and "-3" gives 0. Text that yields no finite number counts as 99, and that includes "-1e999"
// despite its sign.
TEST(CraftPasses, TextsGiveTheWholePartUpToNinetyNine) {
  const struct {
    const char* text;
    int passes;
  } cases[] = {
      {"1", 1},   {"10", 10},   {"max", 99}, {"abc", 99}, {"", 99},   {"1e999", 99}, {"nan", 99},
      {"2.7", 2}, {"99.9", 99}, {"150", 99}, {"0", 0},    {"0.5", 0}, {"-3", 0},     {"-1e999", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(craft_passes(c.text), c.passes) << c.text;
}

class Requests : public TrovelleGame {
 protected:
  // The craft grid, "-" for an empty cell.
  std::vector<std::string> grid() {
    // The result has one entry per slot, row by row, so index 3 is the first cell of the second
    // row.
    std::vector<std::string> cells;
    for (const engine::ItemStack& s : inv().list("craft"))
      cells.push_back(s.empty() ? "-" : s.to_string());
    return cells;
  }
  // Overwrites the first slots only. Whatever lies further back in the main list stays, so a test
  // that needs an empty list has to reset it first.
  void fill_main(const std::vector<std::string>& stacks) {
    for (std::size_t i = 0; i < stacks.size(); ++i) {
      inv().set_stack("main", static_cast<int>(i), stack(stacks[i]));
    }
  }
  // Shows a record of its own for an item that has none.
  void show_record(CraftRecord record) {
    // Has to happen before the guide is opened, because the guide draws what the index holds at
    // that moment. `test:percent` has no recipe in the test mod, so no registered one is replaced.
    table().crafts_for.recipe["test:percent"] = {std::make_shared<CraftRecord>(std::move(record))};
    show_guide("test:percent");
  }
};

// The torch recipe is one cell wide with coal above stick, so it uses slots 0 and 3. Each cell
// fills on its own: with 4 coal and 20 sticks, ten passes leave 4 coal and 10 sticks in the grid.
TEST_F(Requests, EachPassPutsOneItemOnEveryCellTheRecipeUses) {
  const struct {
    const char* field;
    std::vector<std::string> main;
    std::vector<std::string> grid;
  } cases[] = {
      {"craftguide_craft_1",
       {"test:coal 20", "test:stick 20"},
       {"test:coal", "-", "-", "test:stick", "-", "-", "-", "-", "-"}},
      {"craftguide_craft_10",
       {"test:coal 20", "test:stick 20"},
       {"test:coal 10", "-", "-", "test:stick 10", "-", "-", "-", "-", "-"}},
      // Material for four only, on one cell.
      {"craftguide_craft_10",
       {"test:coal 4", "test:stick 20"},
       {"test:coal 4", "-", "-", "test:stick 10", "-", "-", "-", "-", "-"}},
      // max stops at the stack maximum.
      {"craftguide_craft_max",
       {"test:coal 99", "test:coal 60", "test:stick 99", "test:stick 99"},
       {"test:coal 99", "-", "-", "test:stick 99", "-", "-", "-", "-", "-"}},
      {"craftguide_craft_2.7",
       {"test:coal 20", "test:stick 20"},
       {"test:coal 2", "-", "-", "test:stick 2", "-", "-", "-", "-", "-"}},
      {"craftguide_craft_1e999",
       {"test:coal 5", "test:stick 5"},
       {"test:coal 5", "-", "-", "test:stick 5", "-", "-", "-", "-", "-"}},
      {"craftguide_craft_abc",
       {"test:coal 5", "test:stick 5"},
       {"test:coal 5", "-", "-", "test:stick 5", "-", "-", "-", "-", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Both lists are cleared for each case, or leftovers and filled cells from the case before
    // would count towards the next.
    inv().set_list("main", std::vector<engine::ItemStack>(engine::main_list_size));
    inv().set_list("craft", std::vector<engine::ItemStack>(engine::craft_list_size));
    fill_main(c.main);
    // Needed in every round, since a successful move switches the player to the craft page.
    show_guide("test:torch");
    submit({{c.field, ""}});
    EXPECT_EQ(grid(), c.grid);
    EXPECT_EQ(table().current_page.at("me"), "craft");
  }
  // The last case leaves five of each in the grid, but the preview shows the output of a single
  // craft.
  EXPECT_EQ(inv().stack("craftpreview", 0).to_string(), "test:torch 4");
}

TEST_F(Requests, NoPassesOrNothingShownChangesNothingAndDoesNotRedraw) {
  fill_main({"test:coal 20", "test:stick 20"});
  // The material is already there, so the missing item is the sole reason for nothing to move.
  submit({{"craftguide_craft_1", ""}});  // no current item
  show_guide("test:torch");
  const std::string shown = form();
  // Both texts come to zero passes, so the grid, the form and the page all have to stay as they
  // were.
  for (const char* field : {"craftguide_craft_0", "craftguide_craft_-3"}) submit({{field, ""}});
  EXPECT_EQ(grid(), std::vector<std::string>(9, "-"));
  EXPECT_EQ(form(), shown);
  // The direction has no list for the item.
  submit({{"item_button_usage_test_58_torch", ""}});
  // The torch is still the current item, but no recipe uses it, so the usage direction offers no
  // record to move.
  submit({{"craftguide_craft_1", ""}});
  EXPECT_EQ(grid(), std::vector<std::string>(9, "-"));
  EXPECT_EQ(table().current_page.at("me"), "craftguide");
}

TEST_F(Requests, ACellHoldingAnotherItemGetsNothing) {
  fill_main({"test:coal 20", "test:stick 20"});
  // Blocks the coal cell alone. The stick cell still gets its ten, and the coal stays whole in the
  // main list.
  inv().set_stack("craft", 0, stack("test:plank 3"));
  show_guide("test:torch");
  submit({{"craftguide_craft_10", ""}});
  EXPECT_THAT(grid(),
              ElementsAre("test:plank 3", "-", "-", "test:stick 10", "-", "-", "-", "-", "-"));
  EXPECT_THAT(stacks_of(inv(), "main"), ElementsAre("test:coal 20", "test:stick 10"));
}

// A width of 0 marks a record without a shape, so its items go into slots 0 to 4 in order instead
// of being laid out in rows.
TEST_F(Requests, FiveShapelessIngredientsFillTheFirstFiveSlots) {
  fill_main({"test:coal 9", "test:stick 9", "test:plank 9"});
  show_record({.type = "normal",
               .output = "test:percent 1",
               .items = {"test:coal", "test:stick", "test:plank", "test:coal", "test:stick"},
               .width = 0});
  submit({{"craftguide_craft_1", ""}});
  EXPECT_THAT(grid(), ElementsAre("test:coal", "test:stick", "test:plank", "test:coal",
                                  "test:stick", "-", "-", "-", "-"));
}

// The cobble comes first in the main list and fills the cell for three passes. The other seven
// find only stone, which cannot join a cobble stack, so 3 cobble is the result and all 50 stone
// remain.
TEST_F(Requests, AGroupCellKeepsToTheFirstMemberItTook) {
  fill_main({"test:cobble 3", "test:stone 50"});
  show_record({.type = "normal", .output = "test:percent 1", .items = {"group:stone"}, .width = 1});
  submit({{"craftguide_craft_10", ""}});
  EXPECT_EQ(grid()[0], "test:cobble 3");
  EXPECT_THAT(stacks_of(inv(), "main"), ElementsAre("test:stone 50"));
  // Both groups of "a,b" count.
  inv().set_list("craft", std::vector<engine::ItemStack>(engine::craft_list_size));
  // The plank lies first but is rated for wood alone, so it is passed over. The `test:stickwood`
  // item is rated for both groups and supplies the two passes.
  fill_main({"test:plank 5", "test:stickwood 5"});
  show_record(
      {.type = "normal", .output = "test:percent 1", .items = {"group:wood,stick"}, .width = 1});
  submit({{"craftguide_craft_2", ""}});
  EXPECT_EQ(grid()[0], "test:stickwood 2");
}

// Four columns do not fit the three of the craft grid, so the move is refused as a whole and not
// cut to what would fit.
TEST_F(Requests, AWideRecordMovesNothing) {
  fill_main({"test:coal 20"});
  show_record({.type = "normal",
               .output = "test:percent 1",
               .items = {"test:coal", "test:coal", "test:coal", "test:coal"},
               .width = 4});
  submit({{"craftguide_craft_1", ""}});
  EXPECT_EQ(grid(), std::vector<std::string>(9, "-"));
}

TEST_F(Requests, AnItemThatWouldNotJoinTheCellIsNotTaken) {
  fill_main({"test:coal 5"});
  // The item string gives name, count, wear and metadata. The metadata keeps plain coal from
  // stacking onto this one although the names match.
  inv().set_stack("craft", 0, stack("test:coal 1 0 marked"));
  show_guide("test:torch");
  submit({{"craftguide_craft_3", ""}});
  EXPECT_EQ(grid()[0], "test:coal 1 0 marked");
  // Checks that nothing is lost: a coal taken from the main list before the cell turned it down
  // would be missing here.
  EXPECT_THAT(stacks_of(inv(), "main"), ElementsAre("test:coal 5"));
}

TEST_F(Requests, TheMoveFieldWorksInAnyFormsSubmission) {
  fill_main({"test:coal 20", "test:stick 20"});
  // The item shown in the guide remains the current one after another form opens, and the request
  // depends on it.
  show_guide("test:torch");
  ASSERT_TRUE(server().show_form("me", "elsewhere", "size[1,1]"));
  // The field also has a prefix before `craftguide_craft_1`, so the request is found inside a
  // field name and not just at its start.
  ASSERT_TRUE(me_.submit("elsewhere", {{"other", "x"}, {"my_craftguide_craft_1", ""}}));
  EXPECT_THAT(grid(), ElementsAre("test:coal", "-", "-", "test:stick", "-", "-", "-", "-", "-"));
}

// An amount is given or refused as a whole at the limit of 32 slots of 99. 3168 fills every slot,
// 3169 gives nothing, and 150 is split into 99 and 51.
TEST_F(Requests, GivingNeedsAWholeAmountWithinTheMainList) {
  show_guide("test:torch");
  const struct {
    const char* amount;
    std::vector<std::string> main;
  } cases[] = {
      {"0", {}},
      {"2.5", {}},
      {"-3", {}},
      {"x", {}},
      {"3169", {}},  // 99 times 32, and one more
      {"150", {"test:torch 99", "test:torch 51"}},
  };
  for (const auto& c : cases) {
    inv().set_list("main", std::vector<engine::ItemStack>(engine::main_list_size));
    submit({{std::string("craftguide_giveme_") + c.amount, ""}});
    EXPECT_EQ(stacks_of(inv(), "main"), c.main) << c.amount;
  }
  inv().set_list("main", std::vector<engine::ItemStack>(engine::main_list_size));
  submit({{"craftguide_giveme_3168", ""}});
  EXPECT_EQ(stacks_of(inv(), "main"), std::vector<std::string>(32, "test:torch 99"));
  // What does not fit is not given.
  inv().set_list("main", std::vector<engine::ItemStack>(engine::main_list_size));
  // Starts at 1 to leave slot 0 as the single free one. The 500 is within the limit, so the
  // request is accepted, but just 99 fit.
  for (int i = 1; i < engine::main_list_size; ++i) inv().set_stack("main", i, stack("test:coal"));
  submit({{"craftguide_giveme_500", ""}});
  EXPECT_EQ(inv().stack("main", 0).to_string(), "test:torch 99");
}

TEST_F(Requests, GivingWithoutAShownItemGivesNothing) {
  // The amount is valid and the list has room, so the lack of a current item decides the outcome.
  submit({{"craftguide_giveme_5", ""}});
  EXPECT_TRUE(inv().is_empty("main"));
}

class RequestsWithoutGive : public TrovelleGame {
 protected:
  // Without a policy the player holds only `interact`, the default that `without_policy` gives to
  // new players.
  RequestsWithoutGive() : TrovelleGame(without_policy(item_game())) {}
};

TEST_F(RequestsWithoutGive, GivingNeedsThePrivilege) {
  submit({{"item_button_nochange_test_58_torch", ""}});
  // Makes sure an item is selected, so that the empty list below comes from the missing privilege
  // and not from a missing item.
  ASSERT_EQ(table().current_item.at("me"), "test:torch");
  submit({{"craftguide_giveme_5", ""}});
  EXPECT_TRUE(inv().is_empty("main"));
}

}  // namespace
}  // namespace trovelle_tests
