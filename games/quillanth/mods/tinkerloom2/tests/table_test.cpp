// The crafting table: its product list and pages, min and max mode, payment for what is
// taken or moved into the store, where outputs and returns go, and digging.
#include "tinkerloom2/table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/object.hpp"
#include "engine/sound.hpp"
#include "station.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {
namespace {

namespace crafting = quillanth::crafting;
using crafting::CountMap;
using crafting::Recipe;
using engine::ItemStack;

// A table in the shipped game.
class ShippedTable : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test gets its own game and an empty
  // table. Station sets the node and right-clicks it, so the form is already open when a test body
  // begins.
  ShippedTable() : table_(shipped_game(), "crafting:table") {}
  Station table_;
};

// A table in a game of the base mod, the crafting mod without the base recipes, and the
// numbered test items; each test registers the recipes it needs.
class TestTable : public ::testing::Test {
 protected:
  // With the default recipes not imported, the output stays empty until a test registers a recipe
  // and then changes the store. Register first and put items in afterwards, because the product
  // list is worked out when the inventory changes.
  TestTable()
      : table_(small_game({{switch_key("import_default_recipes"), "false"}}, numbered_items_mod),
               "crafting:table") {}

  void add_recipe(CountMap input, CountMap output, CountMap returns = {}) {
    add_table_recipe(table_.mod(), std::move(input), std::move(output), std::move(returns));
  }
  void add_products(int n) { add_numbered_products(table_.mod(), n); }
  // A table with a single page has no label at all, so the empty result means "no paging", not
  // "page unknown". The form is parsed afresh on each call, so the answer follows the latest
  // change.
  std::string page_label() {
    const auto labels = labels_of(table_.form());
    return labels.empty() ? "" : labels.front();
  }
  std::vector<std::string> paging() {
    std::vector<std::string> found;
    for (const std::string& b : buttons_of(table_.form())) {
      // buttons_of gives "name=label", and rfind with position 0 matches only at the start, so
      // this is a prefix test on the button's name that keeps its label in the result.
      if (b.rfind("next=", 0) == 0 || b.rfind("prev=", 0) == 0) found.push_back(b);
    }
    return found;
  }

  Station table_;
};

TEST_F(ShippedTable, ANewTableShowsMinModeAnEmptyStoreAndOnePageOfEmptySlots) {
  const auto form = table_.form();
  EXPECT_EQ(buttons_of(form),
            (std::vector<std::string>{"max_mode=Min\nOutput", "show_guide=Show\nGuide"}));
  EXPECT_TRUE(labels_of(form).empty());
  EXPECT_EQ(table_.node_inv().size("store"), 10);
  EXPECT_EQ(table_.node_inv().size("output"), 48);
  EXPECT_TRUE(table_.node_inv().is_empty("store"));
  EXPECT_TRUE(table_.node_inv().is_empty("output"));
  // The row is kept as text in the node's metadata, so it belongs to the table and not to the
  // player who has it open.
  EXPECT_EQ(table_.meta().text("row"), "0");
  // The lists and their rings, in order.
  EXPECT_EQ(lists_of(form), (std::vector<std::string>{
                                "list current_name store ", "list current_name output ",
                                "list current_player main ", "list current_player main 8",
                                "listring current_name output", "listring current_player main",
                                "listring current_name store", "listring current_player main"}));
}

TEST_F(ShippedTable, ListsOneCraftInMinModeAndAllTheStorePaysForInMaxMode) {
  ASSERT_EQ(table_.put(ItemStack("default:tree", 1), "store", 0), 1);
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"), std::vector<std::string>{"default:wood 4"});
  // This adds to the trunk already in slot 0, so the store now holds 10. In max mode that makes 10
  // * 4 = 40 planks.
  ASSERT_EQ(table_.put(ItemStack("default:tree", 9), "store", 0), 9);
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"max_mode", "x"}}));
  EXPECT_EQ(table_.meta().text("max_mode"), "True");
  // Each product is counted as if the whole store were spent on it alone: the 40 planks would use
  // up all ten trunks, and yet two tables are listed beside them. The counts are therefore
  // alternatives, not a sum that can be taken together.
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"),
            (std::vector<std::string>{"crafting:table 2", "default:wood 40"}));
  EXPECT_EQ(buttons_of(table_.form()).front(), "max_mode=Max\nOutput");
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"max_mode", "x"}}));
  EXPECT_EQ(table_.meta().text("max_mode"), "");
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"),
            (std::vector<std::string>{"crafting:table", "default:wood 4"}));
}

TEST_F(ShippedTable, TakingPlanksPaysOneTrunkAndHandsOutTheRest) {
  struct Case {
    int taken;
    std::vector<std::string> main;  // after taking into main slot 5
  };
  // The rest of the craft joins the taken stack in main.
  for (const Case& c : {Case{4, {"default:wood 4"}}, Case{3, {"default:wood 4"}}}) {
    // Each case needs its own station, because the first one leaves a spent trunk and planks
    // behind. The fixture's table_ plays no part here.
    Station table(shipped_game(), "crafting:table");
    ASSERT_EQ(table.put(ItemStack("default:tree", 2), "store", 0), 2);
    // The move reports what the player asked for, 3 in the second case, although a whole craft is
    // paid and the slot ends up with 4: the three moved and the one left over.
    ASSERT_EQ(table.take("output", 0, c.taken, 5), c.taken);
    EXPECT_EQ(table.own_inv().stack("main", 5).count(), 4);
    EXPECT_EQ(stacks_of(table.node_inv(), "store"), std::vector<std::string>{"default:tree"});
    EXPECT_EQ(stacks_of(table.own_inv(), "main"), c.main) << c.taken;
    // The log names the whole craft and not the amount dragged, so taking 3 is logged as 4 too.
    EXPECT_EQ(lines_with(table.game(), engine::LogLevel::action, "crafts"),
              std::vector<std::string>{"ann crafts default:wood 4"});
    // The list is worked out again from the trunk that is left, so the same four planks are on
    // offer once more.
    EXPECT_EQ(stacks_of(table.node_inv(), "output"), std::vector<std::string>{"default:wood 4"});
  }
}

TEST_F(ShippedTable, FiveFencesPayFifteenSticks) {
  ASSERT_EQ(table_.put(ItemStack("default:stick", 16), "store", 0), 16);
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"max_mode", "x"}}));
  const std::vector<ItemStack> output = table_.node_inv().list("output");
  // The fence's slot depends on what else the sticks can make, so it is searched for by name and
  // its index computed from the iterator.
  const auto fence = std::find_if(output.begin(), output.end(), [](const ItemStack& s) {
    return s.name() == "default:fence_wood";
  });
  ASSERT_NE(fence, output.end());
  ASSERT_EQ(fence->count(), 5);
  ASSERT_EQ(table_.take("output", static_cast<int>(fence - output.begin()), 5, 0), 5);
  // Five fences cost 15 of the 16 sticks, and the sixteenth stays in the store because it cannot
  // pay for another fence.
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"), std::vector<std::string>{"default:stick"});
  EXPECT_EQ(stacks_of(table_.own_inv(), "main"), std::vector<std::string>{"default:fence_wood 5"});
}

TEST_F(ShippedTable, PlanksMovedOntoPlanksInTheStorePayForTheMovedOnes) {
  ASSERT_EQ(table_.put(ItemStack("default:tree", 1), "store", 0), 1);
  ASSERT_EQ(table_.put(ItemStack("default:wood", 10), "store", 1), 10);
  const std::vector<ItemStack> output = table_.node_inv().list("output");
  const auto wood = std::find_if(output.begin(), output.end(),
                                 [](const ItemStack& s) { return s.name() == "default:wood"; });
  ASSERT_NE(wood, output.end());
  const int from = static_cast<int>(wood - output.begin());
  // Station::take only moves into the player's main list, so a move from the output to the store
  // of the same node is made through the player directly.
  ASSERT_EQ(table_.player().move(node_slot("output", from), node_slot("store", 1), 4), 4);
  // The four new planks join the ten and the trunk is gone: 10 + 4 = 14. The planks that were
  // already there are neither spent nor lost.
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"), std::vector<std::string>{"default:wood 14"});
  EXPECT_EQ(lines_with(table_.game(), engine::LogLevel::action, "crafts"),
            std::vector<std::string>{"ann crafts default:wood 4"});
}

TEST_F(ShippedTable, NothingGoesIntoTheOutputAndAProductIsNotSwappedIntoIt) {
  ASSERT_EQ(table_.put(ItemStack("default:tree", 1), "store", 0), 1);
  ASSERT_EQ(table_.put(ItemStack("default:dirt", 5), "store", 1), 5);
  // The output refuses items from the player, from another output slot and from the store, which
  // are the three moves tried here. It holds offers, so a stack put there would be something
  // nobody had paid for.
  EXPECT_EQ(table_.put(ItemStack("default:dirt", 1), "output", 5), 0);
  EXPECT_EQ(table_.player().move(node_slot("output", 0), node_slot("output", 7), 4), 0);
  EXPECT_EQ(table_.player().move(node_slot("store", 1), node_slot("output", 7), 1), 0);
  // Onto a different store item: refused, both stacks stay, nothing paid.
  EXPECT_EQ(table_.player().move(node_slot("output", 0), node_slot("store", 1), 4), 0);
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"),
            (std::vector<std::string>{"default:tree", "default:dirt 5"}));
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"), std::vector<std::string>{"default:wood 4"});
}

TEST_F(ShippedTable, DiggingNeedsAnEmptyStoreAndDropsOneTable) {
  ASSERT_EQ(table_.put(ItemStack("default:tree", 1), "store", 0), 1);
  EXPECT_FALSE(table_.player().dig(table_.pos).ok());
  EXPECT_EQ(table_.map().get_node(table_.pos).name, "crafting:table");
  ASSERT_EQ(table_.take("store", 0, 1, 0), 1);
  // The trunk just taken sits in main slot 0. Emptying the list leaves the dug table as the only
  // stack the last check can find.
  table_.own_inv().set_list("main", std::vector<ItemStack>(32));
  EXPECT_TRUE(table_.player().dig(table_.pos).ok());
  EXPECT_EQ(table_.map().get_node(table_.pos).name, "air");
  // Only the node's item arrives; the products listed in the output are never dropped, since they
  // were not paid for.
  EXPECT_EQ(stacks_of(table_.own_inv(), "main"), std::vector<std::string>{"crafting:table"});
}

TEST_F(ShippedTable, TwoPlayersShareThePageAndTheMode) {
  auto bob = table_.game().join("bob");
  bob.player().set_pos({1, 1, 2});
  ASSERT_TRUE(bob.rightclick(table_.pos).ok());
  EXPECT_TRUE(bob.submit_node(table_.pos, {{"max_mode", "x"}}));
  // Both forms follow the node's.
  EXPECT_EQ(buttons_of(table_.form()).front(), "max_mode=Max\nOutput");
  const auto bobs = engine::parse_form(bob.shown_form()->form);
  ASSERT_TRUE(bobs.has_value());
  EXPECT_EQ(buttons_of(*bobs).front(), "max_mode=Max\nOutput");
  // Ann puts the trunks in after Bob switched the mode, and gets the max count, 3 * 4 = 12, since
  // the mode is stored in the node.
  ASSERT_EQ(table_.put(ItemStack("default:tree", 3), "store", 0), 3);
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"), (std::vector<std::string>{"default:wood 12"}));
}

TEST_F(TestTable, ReturnsGoToTheStoreThenMainThenTheGround) {
  add_recipe({{numbered_item(1), 1}}, {{numbered_item(2), 1}}, {{numbered_item(3), 1}});
  // Room in the store.
  ASSERT_EQ(table_.put(ItemStack(numbered_item(1), 5), "store", 0), 5);
  ASSERT_EQ(table_.take("output", 0, 1, 0), 1);
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"),
            (std::vector<std::string>{"test:n01 4", "test:n03"}));
  // A full store: into main.
  table_.node_inv().set_stack("store", 1, ItemStack());
  // Slot 0 still holds n01, so filling slots 1 to 9 with nine other items, n51 to n59, leaves
  // neither an empty slot nor an n03 stack the return could join.
  for (int i = 1; i < 10; ++i)
    table_.node_inv().set_stack("store", i, ItemStack(numbered_item(50 + i), 99));
  ASSERT_EQ(table_.take("output", 0, 1, 0), 1);
  EXPECT_EQ(stacks_of(table_.own_inv(), "main"),
            (std::vector<std::string>{"test:n02 2", "test:n03"}));
  // Both full: dropped at the player.
  for (int i = 1; i < 32; ++i)
    table_.own_inv().set_stack("main", i, ItemStack(numbered_item(90), 99));
  // Main slots 1 to 31 are now full of n90, which also overwrote the n03 from the step before.
  // Slot 0 holds n02 and can still take the product, so only the return is left without room.
  ASSERT_EQ(table_.take("output", 0, 1, 0), 1);
  EXPECT_EQ(table_.own_inv().stack("main", 0).to_string(), "test:n02 3");
  std::vector<std::string> dropped;
  for (const auto& object :
       table_.server().objects().objects_in_radius(table_.player().player().pos(), 1)) {
    // Other kinds of object may be within the radius, so the cast picks out just the dropped
    // items.
    if (const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic())) {
      dropped.push_back(item->stack().to_string());
    }
  }
  EXPECT_EQ(dropped, std::vector<std::string>{"test:n03"});
}

TEST_F(TestTable, FortyEightProductsMakeASecondEmptyPage) {
  // Each product costs a single n01, so one item in the store is enough to list all 48 of them at
  // once.
  add_products(48);
  ASSERT_EQ(table_.put(ItemStack(numbered_item(1), 1), "store", 0), 1);
  // A page has 48 slots, and a list that fills it exactly still gets a further page: 48 products
  // give 96 slots.
  EXPECT_EQ(table_.node_inv().size("output"), 96);
  EXPECT_EQ(paging(), std::vector<std::string>{"next=»"});
  EXPECT_EQ(page_label(), "Page 1");
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"next", "x"}}));
  // The row counts rows of eight slots, not pages or slots. The second page begins at row 6, which
  // is slot 6 * 8 = 48, the start index checked in the form below.
  EXPECT_EQ(table_.meta().text("row"), "6");
  EXPECT_EQ(paging(), std::vector<std::string>{"prev=«"});
  EXPECT_EQ(page_label(), "Page 2");
  const auto lists = elements_named(table_.form(), "list");
  // The output is the second list in the form, after the store.
  EXPECT_EQ(lists[1].field(4), "48");
  // Past the last page: it stays; both paging sounds went to the submitter alone.
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"next", "x"}}));
  EXPECT_EQ(table_.meta().text("row"), "6");
  const auto heard = table_.player().heard();
  // Two submissions, two sounds: the page flip is heard even when the second "next" has no page to
  // go to.
  ASSERT_EQ(heard.size(), 2U);
  EXPECT_EQ(heard[0].name, "paperflip1");
  EXPECT_EQ(heard[0].params.to_player, "ann");
  EXPECT_EQ(heard[0].params.gain, 1.0);
}

TEST_F(TestTable, PagingStopsAtBothEnds) {
  add_products(5);
  ASSERT_EQ(table_.put(ItemStack(numbered_item(1), 1), "store", 0), 1);
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"prev", "x"}}));
  EXPECT_EQ(table_.meta().text("row"), "0");
  // Five products fit on one page, so however often "next" is submitted the row must not grow past
  // what the list can show.
  for (int i = 0; i < 100; ++i) table_.player().submit_node(table_.pos, {{"next", "x"}});
  EXPECT_EQ(table_.meta().text("row"), "0");
  EXPECT_TRUE(paging().empty());
  EXPECT_EQ(page_label(), "");
  // "next" wins over everything else in one submission; "quit" and unknown fields do nothing.
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"max_mode", "x"}, {"next", "x"}}));
  EXPECT_EQ(table_.meta().text("max_mode"), "");
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"other", "x"}}));
  EXPECT_EQ(table_.meta().text("max_mode"), "");
}

TEST_F(TestTable, AnInventoryChangeKeepsThePageWhileItExists) {
  add_products(50);
  ASSERT_EQ(table_.put(ItemStack(numbered_item(1), 1), "store", 0), 1);
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"next", "x"}}));
  // No recipe uses n70, so this changes the inventory and refreshes the table while the products
  // stay the same.
  ASSERT_EQ(table_.put(ItemStack(numbered_item(70), 1), "store", 1), 1);
  EXPECT_EQ(table_.meta().text("row"), "6");
  EXPECT_EQ(page_label(), "Page 2");
  // Without n01 nothing can be made. The output shrinks from 96 slots to 48, the second page no
  // longer exists, and the row must fall back to the first.
  ASSERT_EQ(table_.take("store", 0, 1, 0), 1);
  EXPECT_EQ(table_.node_inv().size("output"), 48);
  EXPECT_EQ(table_.meta().text("row"), "0");
  EXPECT_EQ(page_label(), "");
}

TEST_F(TestTable, AStoredRowIsReadAsAPage) {
  add_products(50);
  ASSERT_EQ(table_.put(ItemStack(numbered_item(1), 1), "store", 0), 1);
  struct Case {
    const char* stored;
    const char* row;
  };
  // The number is cut down to the start of its page and then held within the list: 7.9 gives 6,
  // while 13 would begin a third page at row 12 and comes back to 6, the last page of 96 slots.
  // Negative values and text that is no number give 0.
  for (const Case c :
       {Case{"-7", "0"}, Case{"13", "6"}, Case{"abc", "0"}, Case{"7.9", "6"}, Case{"6", "6"}}) {
    // Writing the metadata does not refresh the table by itself; the put that follows does, and it
    // also writes the corrected row back.
    table_.meta().set_text("row", c.stored);
    ASSERT_EQ(table_.put(ItemStack(numbered_item(70), 1), "store", 1), 1);
    EXPECT_EQ(table_.meta().text("row"), c.row) << c.stored;
    EXPECT_EQ(page_label(), std::string(c.row) == "6" ? "Page 2" : "Page 1") << c.stored;
    // Slot 1 is emptied again so that the next case can put its item there.
    ASSERT_EQ(table_.take("store", 1, 1, 0), 1);
  }
  // A mode other than "True" is min mode, and switching it gives max mode.
  table_.meta().set_text("max_mode", "yes");
  ASSERT_EQ(table_.put(ItemStack(numbered_item(70), 1), "store", 1), 1);
  const auto buttons = buttons_of(table_.form());
  // With 50 products the form has a paging button as well, so the mode button is looked up instead
  // of being expected in front.
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "max_mode=Min\nOutput"), buttons.end());
  EXPECT_TRUE(table_.player().submit_node(table_.pos, {{"max_mode", "x"}}));
  EXPECT_EQ(table_.meta().text("max_mode"), "");
}

TEST_F(TestTable, TwoRecipesOfOneProductListItOnce) {
  add_recipe({{numbered_item(1), 1}}, {{numbered_item(5), 1}});
  add_recipe({{numbered_item(1), 2}}, {{numbered_item(5), 3}});
  ASSERT_EQ(table_.put(ItemStack(numbered_item(1), 2), "store", 0), 2);
  // One craft of the first recipe gives 1 and one of the second gives 3. The larger single craft
  // is listed, not their sum of 4.
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"), std::vector<std::string>{"test:n05 3"});
}

// One A makes one P, one B makes four; the store holds one of each, and min mode lists 4 P.
class OneAFourB : public TestTable {
 protected:
  OneAFourB() {
    add_recipe({{numbered_item(1), 1}}, {{numbered_item(3), 1}});
    add_recipe({{numbered_item(2), 1}}, {{numbered_item(3), 4}});
    // These are EXPECT checks because GoogleTest's ASSERT macros return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(table_.put(ItemStack(numbered_item(1), 1), "store", 0), 1);
    EXPECT_EQ(table_.put(ItemStack(numbered_item(2), 1), "store", 1), 1);
    EXPECT_EQ(stacks_of(table_.node_inv(), "output"), std::vector<std::string>{"test:n03 4"});
  }
};

TEST_F(OneAFourB, OnlyWhatTheChosenRecipeCanPayForIsHandedOut) {
  // Three would be paid with three A: refused, nothing changes.
  EXPECT_EQ(table_.take("output", 0, 3, 0), 0);
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"),
            (std::vector<std::string>{"test:n01", "test:n02"}));
  EXPECT_TRUE(table_.own_inv().is_empty("main"));
  // One is paid by A, then four by B.
  ASSERT_EQ(table_.take("output", 0, 1, 0), 1);
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"), std::vector<std::string>{"test:n02"});
  // With A gone the list still offers 4, now from B alone. Taking all four uses B's whole craft,
  // so nothing is left over to hand out.
  ASSERT_EQ(table_.take("output", 0, 4, 1), 4);
  EXPECT_TRUE(table_.node_inv().is_empty("store"));
  EXPECT_EQ(stacks_of(table_.own_inv(), "main"),
            (std::vector<std::string>{"test:n03", "test:n03 4"}));
}

TEST_F(OneAFourB, WhatAReceiverTookUnpaidIsTakenBack) {
  // A list that takes one item fewer than it is offered.
  engine::DetachedCallbacks short_by_one;
  // The table approves the move for the full amount before the receiver cuts it down, so the count
  // that really leaves differs from the one the table checked.
  short_by_one.allow_put = [](const std::string&, int, const ItemStack& stack, engine::Player&) {
    return stack.count() - 1;
  };
  table_.server().create_detached_inventory("short", std::move(short_by_one));
  table_.server().detached_inventory("short")->set_size("in", 1);
  // These five are what the table can take back from: the three unpaid ones come out of the
  // player's main list, leaving 5 - 3 = 2.
  table_.own_inv().set_stack("main", 0, ItemStack(numbered_item(3), 5));
  // The table allows 4 (B pays); the list takes 3, which only three A would pay.
  EXPECT_EQ(table_.player().move(node_slot("output", 0), {"detached:short", "in", 0}, 4), 3);
  EXPECT_EQ(stacks_of(table_.node_inv(), "store"),
            (std::vector<std::string>{"test:n01", "test:n02"}));
  EXPECT_EQ(stacks_of(table_.own_inv(), "main"), std::vector<std::string>{"test:n03 2"});
  EXPECT_EQ(stacks_of(table_.node_inv(), "output"), std::vector<std::string>{"test:n03 4"});
  EXPECT_EQ(table_.game().log_lines(engine::LogLevel::error),
            std::vector<std::string>{
                "ann took test:n03 3 from the crafting table at (0,1,0) unpaid; 3 taken back"});
}

TEST(StaleTable, AListWithoutRecipesGivesNothing) {
  // A table stored while the base recipes were imported, in a game that no longer imports them.
  Station table(small_game({{switch_key("import_default_recipes"), "false"}}), "crafting:table");
  // Writing the slots directly leaves the product list as written, so the planks stay on offer
  // with no recipe behind them. The take must check for a recipe itself and not trust the list.
  table.node_inv().set_stack("store", 0, ItemStack("default:tree", 1));
  table.node_inv().set_stack("output", 0, ItemStack("default:wood", 4));
  EXPECT_EQ(table.take("output", 0, 4, 0), 0);
  EXPECT_EQ(stacks_of(table.node_inv(), "store"), std::vector<std::string>{"default:tree"});
  EXPECT_TRUE(table.own_inv().is_empty("main"));
}

TEST(TableForm, RowsAreClampedToAPageThatExists) {
  testkit::TestGame game(small_game());
  ASSERT_TRUE(game.ok()) << game.error();
  struct Case {
    long long row;
    int size;
    long long clamped;
  };
  // For whole pages of 48 slots the last one begins at row (size / 48 - 1) * 6. So 144 slots have
  // pages at rows 0, 6 and 12, and 30 comes down to 12. With 47 or 48 slots there is only the
  // first page, so 6 becomes 0.
  for (const Case c : {Case{6, 47, 0}, Case{6, 48, 0}, Case{6, 96, 6}, Case{12, 96, 6},
                       Case{-6, 96, 0}, Case{0, 144, 0}, Case{30, 144, 12}}) {
    EXPECT_EQ(crafting::make_table_formspec(crafting_of(game), c.row, c.size, false).row, c.clamped)
        << c.row << " " << c.size;
  }
}

TEST(TableForm, NoGuideButtonWithGuidesOff) {
  Station table(small_game({{switch_key("show_guides"), "false"}}), "crafting:table");
  EXPECT_EQ(buttons_of(table.form()), std::vector<std::string>{"max_mode=Min\nOutput"});
  // The field is sent although the form has no such button, so the handler has to respect the
  // setting too, not just the form.
  EXPECT_TRUE(table.player().submit_node(table.pos, {{"show_guide", "x"}}));
  EXPECT_EQ(table.player().shown_form()->name, "");
}

}  // namespace
}  // namespace crafting_tests
