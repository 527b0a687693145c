// The furnace: slot sorting, starting, the timer reaction and its catch-up, changes while
// burning, room for outputs and fuel returns, digging, repair of a furnace stored without its
// lists, and bounded stored times.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/map.hpp"
#include "engine/storage.hpp"
#include "station.hpp"
#include "testkit/storage_kit.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {
namespace {

namespace crafting = quillanth::crafting;
using crafting::CountMap;
using crafting::FuelGrade;
using crafting::Recipe;
using engine::ItemStack;

// Slot 0 is the item slot and slot 1 the fuel slot; an empty slot reads as "".
std::vector<std::string> input_of(Station& furnace) {
  return {furnace.node_inv().stack("input", 0).to_string(),
          furnace.node_inv().stack("input", 1).to_string()};
}

// Each test gets a new fixture, and so a new game with one idle furnace and the shipped recipes.
class ShippedFurnace : public ::testing::Test {
 protected:
  ShippedFurnace() : furnace_(shipped_game(), "crafting:furnace") {}

  // Cobble and coal put in their slots.
  void load(int cobble, int coal) {
    // The cobble goes in first, so the coal completes the pair and the furnace starts during the
    // second put. One lump is burnt at once: after load(5, 1) the fuel slot is already empty and
    // 40 s of burn time are running.
    ASSERT_EQ(furnace_.put(ItemStack("default:cobble", cobble), "input", 0), cobble);
    ASSERT_EQ(furnace_.put(ItemStack("default:coal_lump", coal), "input", 1), coal);
  }
  // The node's name tells the state: "crafting:furnace" is idle and "crafting:furnace_active" is
  // burning.
  std::string node() { return furnace_.map().get_node(furnace_.pos).name; }
  engine::TimerHandle timer() { return furnace_.map().timer(furnace_.pos); }

  Station furnace_;
};

// A furnace in a game without the base recipes, with the test recipes and fuels below.
class TestFurnace : public ::testing::Test {
 protected:
  // With the default recipes left out, the numbered items have just the recipes a test registers,
  // so nothing else can match them.
  TestFurnace()
      : furnace_(small_game({{switch_key("import_default_recipes"), "false"}}, numbered_items_mod),
                 "crafting:furnace") {
    // n01 burns 10 s, leaving n02; n20 burns 50 s.
    fuel(1, 10, {{numbered_item(2), 1}});
    fuel(20, 50, {});
  }
  // Registers one item as a fuel of grade 1. The returns are what burning it leaves behind, which
  // needs room in the output list.
  void fuel(int item, double burntime, CountMap returns) {
    crafting::register_recipe(furnace_.mod(), "fuel",
                              Recipe{.input = {{numbered_item(item), 1}},
                                     .returns = std::move(returns),
                                     .burntime = burntime,
                                     .grade = 1});
  }
  // Registers a furnace recipe with a default-constructed fuel grade, which the grade 1 fuels
  // above satisfy. Unless a test says otherwise a batch takes 2 s, so a step of 4 s has time for
  // two.
  void cook(CountMap input, CountMap output, CountMap returns = {}, double cooktime = 2) {
    crafting::register_recipe(furnace_.mod(), "furnace",
                              Recipe{.input = std::move(input),
                                     .output = std::move(output),
                                     .returns = std::move(returns),
                                     .cooktime = cooktime,
                                     .fuel_grade = FuelGrade{}});
  }
  // Writes the list directly and not as a player's put, so the tests follow it with a put to make
  // the furnace look at its new contents.
  void fill_output(std::vector<ItemStack> stacks) {
    furnace_.node_inv().set_list("output", std::move(stacks));
  }
  std::string node() { return furnace_.map().get_node(furnace_.pos).name; }

  Station furnace_;
};

// Sorting follows what the items can do, not the slot they were put into. In the last case the two
// stacks trade places: the coal put into slot 0 ends in the fuel slot and the dirt in slot 0.
TEST(FurnaceSorting, EveryStackEndsInItsSlot) {
  struct Case {
    std::vector<std::string> before;  // the slots before the put, "" for empty
    std::string put;
    int slot;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      // A fuel alone goes to the fuel slot, an ingredient alone to the item slot.
      {{"", ""}, "default:coal_lump", 0, {"", "default:coal_lump"}},
      {{"", ""}, "default:cobble", 1, {"default:cobble", ""}},
      // A valid pair the wrong way round is put right (and starts).
      {{"default:coal_lump", ""}, "default:cobble", 1, {"default:cobble", ""}},
      // Junk stays where it was put, and so does what came with it.
      {{"", ""}, "default:dirt", 0, {"default:dirt", ""}},
      {{"", ""}, "default:dirt", 1, {"", "default:dirt"}},
      {{"default:dirt", ""}, "default:coal_lump", 1, {"default:dirt", "default:coal_lump"}},
      {{"", "default:dirt"}, "default:coal_lump", 0, {"default:dirt", "default:coal_lump"}},
  };
  // Each case builds its own game, so a furnace that started in one case cannot affect the next.
  // The case with a valid pair does start, which is why its lump is gone from the expected slots.
  for (const Case& c : cases) {
    Station furnace(shipped_game(), "crafting:furnace");
    for (int i = 0; i < 2; ++i) {
      // The slots are filled directly, so that the put below is the one action that can sort them.
      if (!c.before[i].empty()) furnace.node_inv().set_stack("input", i, ItemStack(c.before[i], 1));
    }
    ASSERT_EQ(furnace.put(ItemStack(c.put, 1), "input", c.slot), 1);
    EXPECT_EQ(input_of(furnace), c.after) << c.put << " into " << c.slot;
  }
}

// Both puts aim at slot 0. The second one has room only because the coal, put there first, was
// moved to the fuel slot.
TEST_F(ShippedFurnace, StartsWithCobbleAndCoal) {
  ASSERT_EQ(furnace_.put(ItemStack("default:coal_lump", 3), "input", 0), 3);
  EXPECT_EQ(node(), "crafting:furnace");
  // Fuel alone starts nothing, so no lump is lost while there is nothing to cook.
  EXPECT_FALSE(timer().is_started());
  EXPECT_EQ(furnace_.meta().text("infotext"), "");
  ASSERT_EQ(furnace_.put(ItemStack("default:cobble", 5), "input", 0), 5);
  EXPECT_EQ(node(), "crafting:furnace_active");
  EXPECT_EQ(input_of(furnace_),
            (std::vector<std::string>{"default:cobble 5", "default:coal_lump 2"}));
  // One of the 3 lumps was burnt at the start and gives the full 40 s. The cobble is still 5,
  // because an ingredient is used up when its batch is done, not when it begins.
  EXPECT_EQ(furnace_.meta().number("burntime"), 40);
  EXPECT_EQ(furnace_.meta().text("fuel"), "default:coal_lump");
  EXPECT_EQ(furnace_.meta().text("item"), "default:cobble");
  EXPECT_TRUE(timer().is_started());
  EXPECT_EQ(timer().timeout(), 3);
  EXPECT_EQ(furnace_.meta().text("infotext"), "Fuel time: 40 | Item time: 3");
}

// Ten seconds in one step hold three batches of 3 s, due at 3, 6 and 9 s, and the single reaction
// has to make all of them.
TEST_F(ShippedFurnace, OneReactionCatchesUpOnALongElapsedTime) {
  load(5, 1);
  furnace_.game().step(10);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"), std::vector<std::string>{"default:stone 3"});
  EXPECT_EQ(input_of(furnace_), (std::vector<std::string>{"default:cobble 2", ""}));
  // The fourth is due 3 s after the third, 1 s of which has passed.
  EXPECT_EQ(timer().timeout(), 3);
  EXPECT_NEAR(timer().elapsed(), 1, 1e-9);
  // The text counts burn time up to the last batch: 40 - 9 = 31, although 10 s have passed.
  EXPECT_EQ(furnace_.meta().text("infotext"), "Fuel time: 31 | Item time: 3");
  furnace_.game().step(2);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"), std::vector<std::string>{"default:stone 4"});
}

TEST_F(ShippedFurnace, CatchesUpOnTheTimeItsBlockWasStored) {
  load(5, 1);
  // The player leaves first, and the assertion below then makes sure that the block really was
  // unloaded; otherwise the furnace would simply have gone on running.
  furnace_.player().leave();
  ASSERT_EQ(furnace_.map().unload_area(furnace_.pos, furnace_.pos), 1);
  furnace_.game().step(10);
  furnace_.map().load_area(furnace_.pos, furnace_.pos);
  // Loading alone cooks nothing. The missed time is served by the timer in the next step, however
  // short that step is.
  EXPECT_TRUE(furnace_.node_inv().is_empty("output"));
  furnace_.game().step(0.001);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"), std::vector<std::string>{"default:stone 3"});
  EXPECT_EQ(timer().timeout(), 3);
  // Of the 10.001 s that passed, three batches used 9.
  EXPECT_NEAR(timer().elapsed(), 1.001, 1e-6);
}

// With the item slot empty the fuel burns on: 3 of its 40 s went into the stone, and the timer
// then waits for the remaining 37 s. The item time reads "inf" because nothing is cooking.
TEST_F(ShippedFurnace, TheLastItemCookedThenTheFuelBurnsOutAndTheFurnaceStops) {
  load(1, 1);
  furnace_.game().step(3);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"), std::vector<std::string>{"default:stone"});
  EXPECT_EQ(node(), "crafting:furnace_active");
  EXPECT_EQ(furnace_.meta().text("infotext"), "Fuel time: 37 | Item time: inf");
  EXPECT_EQ(furnace_.meta().text("item"), "");
  furnace_.game().step(37);
  EXPECT_EQ(node(), "crafting:furnace");
  EXPECT_FALSE(timer().is_started());
  EXPECT_EQ(furnace_.meta().text("infotext"), "Fuel time: 0 | Item time: inf");
}

// Swapping the ingredient after 1 s keeps the fire, so 39 s are left and the second lump stays in
// its slot. The cooking progress is lost: the timer starts again at 0 and the sand needs its full
// 3 s.
TEST_F(ShippedFurnace, ANewItemWithTheSameRecipeKeepsTheBurningFuel) {
  load(5, 2);
  furnace_.game().step(1);
  ASSERT_EQ(furnace_.take("input", 0, 5, 0), 5);
  ASSERT_EQ(furnace_.put(ItemStack("default:sand", 4), "input", 0), 4);
  EXPECT_EQ(furnace_.meta().text("item"), "default:sand");
  EXPECT_NEAR(furnace_.meta().number("burntime"), 39, 1e-9);
  EXPECT_EQ(furnace_.node_inv().stack("input", 1).to_string(), "default:coal_lump");
  EXPECT_EQ(timer().timeout(), 3);
  EXPECT_EQ(timer().elapsed(), 0);
  furnace_.game().step(3);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"), std::vector<std::string>{"default:glass"});
}

// Fuel put in beside a running fire must not replace it. The 20 cobble outlast the coal, so the
// change of fuel is not mixed up with a lack of items.
TEST_F(ShippedFurnace, ADifferentFuelWaitsForTheBurnout) {
  load(20, 1);
  ASSERT_EQ(furnace_.put(ItemStack("default:wood", 3), "input", 1), 3);
  EXPECT_EQ(furnace_.meta().number("burntime"), 40);
  EXPECT_EQ(furnace_.meta().text("fuel"), "default:coal_lump");
  EXPECT_EQ(furnace_.node_inv().stack("input", 1).to_string(), "default:wood 3");
  // 13 batches leave 1 s of coal: the burnout is due at once, at the next step.
  furnace_.game().step(40);
  EXPECT_EQ(furnace_.meta().text("fuel"), "default:coal_lump");
  // A further step, however small, lets the due burnout react. Only then is one of the 3 wood
  // burnt, and the burn time becomes the wood's own 7 s.
  furnace_.game().step(0.1);
  EXPECT_EQ(furnace_.meta().text("fuel"), "default:wood");
  EXPECT_EQ(furnace_.node_inv().stack("input", 1).to_string(), "default:wood 2");
  EXPECT_EQ(furnace_.meta().number("burntime"), 7);
}

// A furnace refuses digging for the fuel in its input list and later for the stone in its output.
// Once both lists are empty it can be dug even while the fire still burns.
TEST_F(ShippedFurnace, DiggingNeedsEveryListEmpty) {
  ASSERT_EQ(furnace_.put(ItemStack("default:coal_lump", 1), "input", 1), 1);
  EXPECT_FALSE(furnace_.player().dig(furnace_.pos).ok());
  ASSERT_EQ(furnace_.put(ItemStack("default:cobble", 1), "input", 0), 1);
  furnace_.game().step(3);
  ASSERT_EQ(node(), "crafting:furnace_active");
  EXPECT_FALSE(furnace_.player().dig(furnace_.pos).ok());  // the stone
  ASSERT_EQ(furnace_.take("output", 0, 1, 0), 1);
  // Empties the player's list of the stone just taken, so the last check sees nothing but the dug
  // node. It has to be the idle furnace item, although the active node was dug.
  furnace_.own_inv().set_list("main", std::vector<ItemStack>(32));
  EXPECT_TRUE(furnace_.player().dig(furnace_.pos).ok());
  EXPECT_EQ(stacks_of(furnace_.own_inv(), "main"), std::vector<std::string>{"crafting:furnace"});
}

// The input list appears twice, from slot 0 and from slot 1, so that item and fuel have separate
// places. The player's main list is likewise split at slot 8.
TEST_F(ShippedFurnace, TheFormHasItsListsAndTheGuideButton) {
  const auto form = furnace_.form();
  EXPECT_EQ(lists_of(form),
            (std::vector<std::string>{"list current_name input ", "list current_name input 1",
                                      "list current_name output ", "list current_player main ",
                                      "list current_player main 8", "listring current_name output",
                                      "listring current_player main", "listring current_name input",
                                      "listring current_player main"}));
  EXPECT_EQ(buttons_of(form), std::vector<std::string>{"show_guide=Show\nGuide"});
  EXPECT_TRUE(furnace_.player().submit_node(furnace_.pos, {{"show_guide", "x"}}));
  EXPECT_EQ(furnace_.player().shown_form()->name, "crafting:craftguide_furnace");
}

// A submission naming the button by hand is still accepted, but it must not open a guide; the
// shown form keeps its empty name.
TEST(FurnaceGuides, NoButtonAndNoGuideWithGuidesOff) {
  Station furnace(small_game({{switch_key("show_guides"), "false"}}), "crafting:furnace");
  EXPECT_TRUE(buttons_of(furnace.form()).empty());
  EXPECT_TRUE(furnace.player().submit_node(furnace.pos, {{"show_guide", "x"}}));
  EXPECT_EQ(furnace.player().shown_form()->name, "");
}

// Of the four output slots three are full and the last has room for exactly one n04. The batch
// would fit, but the n02 left by the n01 fuel would not, so the furnace must not start and neither
// item may be used.
TEST_F(TestFurnace, AFuelWhoseReturnsDoNotFitIsNotBurnt) {
  cook({{numbered_item(3), 1}}, {{numbered_item(4), 1}});
  // Room for the batch, none for the fuel's return.
  fill_output({ItemStack(numbered_item(90), 99), ItemStack(numbered_item(90), 99),
               ItemStack(numbered_item(90), 99), ItemStack(numbered_item(4), 98)});
  // A copy taken before the puts, to prove below that the output list did not change at all.
  const auto output = furnace_.node_inv().list("output");
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(3), 1), "input", 0), 1);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(1), 1), "input", 1), 1);
  EXPECT_EQ(node(), "crafting:furnace");
  EXPECT_EQ(furnace_.node_inv().list("output"), output);
  EXPECT_EQ(input_of(furnace_), (std::vector<std::string>{"test:n03", "test:n01"}));
  EXPECT_EQ(furnace_.meta().text("fuel"), "");
}

// Ten items and a valid fuel are present, and the 10 s step would be long enough for five batches,
// so an idle furnace here can only be due to the input count of 2.
TEST_F(TestFurnace, ARecipeNeedingTwoNeverCooks) {
  cook({{numbered_item(5), 2}}, {{numbered_item(6), 1}});
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(5), 10), "input", 0), 10);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(20), 1), "input", 1), 1);
  EXPECT_EQ(node(), "crafting:furnace");
  furnace_.game().step(10);
  EXPECT_TRUE(furnace_.node_inv().is_empty("output"));
}

// One free slot cannot take two different outputs, so the furnace stays idle rather than making
// only the one that fits.
TEST_F(TestFurnace, TwoOutputsCookOnlyWhenBothFit) {
  cook({{numbered_item(7), 1}}, {{numbered_item(8), 1}, {numbered_item(9), 1}});
  fill_output({ItemStack(numbered_item(90), 99), ItemStack(numbered_item(90), 99),
               ItemStack(numbered_item(90), 99), ItemStack()});
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(7), 2), "input", 0), 2);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(20), 1), "input", 1), 1);
  EXPECT_EQ(node(), "crafting:furnace");
  // Room for both: it starts, and a batch stops at the room it needs.
  fill_output({ItemStack(numbered_item(90), 99), ItemStack(numbered_item(90), 99), ItemStack(),
               ItemStack(numbered_item(8), 98)});
  // Taking the fuel out and putting it back is the change that makes the furnace check its output
  // list again.
  ASSERT_EQ(furnace_.take("input", 1, 1, 0), 1);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(20), 1), "input", 1), 1);
  ASSERT_EQ(node(), "crafting:furnace_active");
  // Time for two batches, but only one fits: it fills n08 from 98 to 99 and puts n09 in the free
  // slot. A second n08 would have no place, so one n07 stays unused and no item is being cooked.
  furnace_.game().step(4);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"),
            (std::vector<std::string>{"test:n90 99", "test:n90 99", "test:n09", "test:n08 99"}));
  EXPECT_EQ(furnace_.node_inv().stack("input", 0).to_string(), "test:n07");
  EXPECT_EQ(furnace_.meta().text("item"), "");
}

// The returned n12 lands beside the product in the output list, not in the input slot that has
// just become free.
TEST_F(TestFurnace, ARecipesReturnsGoToTheOutput) {
  cook({{numbered_item(10), 1}}, {{numbered_item(11), 1}}, {{numbered_item(12), 1}});
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(10), 1), "input", 0), 1);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(20), 1), "input", 1), 1);
  furnace_.game().step(2);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"),
            (std::vector<std::string>{"test:n11", "test:n12"}));
}

// A cook time of 0 would make batches due without end, so 3 s stand in for it. In 7 s two batches
// are done, at 3 and 6 s; the third would be due at 9 s.
TEST_F(TestFurnace, ACookTimeOfZeroTakesThreeSeconds) {
  cook({{numbered_item(13), 1}}, {{numbered_item(14), 1}}, {}, 0);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(13), 3), "input", 0), 3);
  ASSERT_EQ(furnace_.put(ItemStack(numbered_item(20), 1), "input", 1), 1);
  EXPECT_EQ(furnace_.map().timer(furnace_.pos).timeout(), 3);
  furnace_.game().step(7);
  EXPECT_EQ(stacks_of(furnace_.node_inv(), "output"), std::vector<std::string>{"test:n14 2"});
}

// The station starts as air and the furnace is swapped in, so the node has no lists of its own
// until it is opened. Opening adds "input" and "output" and leaves the older "fuel" list alone.
TEST(FurnaceRepair, AStoredBaseFurnaceGetsItsListsAndKeepsWhatItHeld) {
  Station furnace(small_game(), "air");
  engine::Map& map = furnace.map();
  // As a world stored with the base furnace loads: the alias's node, the base lists.
  ASSERT_TRUE(map.swap_node(furnace.pos, engine::Node{"default:furnace", 0, 1}));
  ASSERT_EQ(map.get_node(furnace.pos).name, "crafting:furnace");
  furnace.meta().inventory()->set_size("fuel", 1);
  furnace.meta().inventory()->set_stack("fuel", 0, ItemStack("default:coal_lump", 4));
  furnace.open();
  ASSERT_TRUE(furnace.player().shown_form().has_value());
  EXPECT_EQ(furnace.player().shown_form()->node, furnace.pos);
  EXPECT_EQ(furnace.node_inv().size("input"), 2);
  EXPECT_EQ(furnace.node_inv().size("output"), 4);
  // The new lists are empty; the 4 lumps in the old "fuel" list are what must still prevent
  // digging.
  EXPECT_FALSE(furnace.player().dig(furnace.pos).ok());
  // The facing given at the swap, 1, has to survive the repair.
  EXPECT_EQ(map.get_node(furnace.pos).param2, 1);
}

// Without a timer an active furnace would never react again and would look lit for good, so
// opening it has to make it idle and give it its lists.
TEST(FurnaceRepair, ABurningFurnaceWithoutATimerTurnsIdle) {
  Station furnace(small_game(), "air");
  ASSERT_TRUE(furnace.map().swap_node(furnace.pos, engine::Node{"crafting:furnace_active"}));
  furnace.open();
  EXPECT_EQ(furnace.map().get_node(furnace.pos).name, "crafting:furnace");
  ASSERT_TRUE(furnace.player().shown_form().has_value());
  EXPECT_EQ(furnace.node_inv().size("input"), 2);
}

// A furnace in a game on a world folder, and a player who puts fuel into it.
class StoredFurnace : public ::testing::Test {
 protected:
  // The furnace set, its form open, 3 cobble in it; with fuel, one coal lump, so it burns.
  testkit::PlayerDriver set_up(testkit::StoredGame& game, bool fuel) {
    // This helper returns a value, so it can use only EXPECT checks; gtest's ASSERT macros need a
    // function returning void.
    engine::Map& map = game.server().map();
    quillanth::game_kit::clear_box(map, {-2, -2, -2}, {2, 3, 2});
    EXPECT_TRUE(map.set_node(pos_, engine::Node{"crafting:furnace"}));
    // Set directly, so the cobble alone does not make the furnace react; add_coal does that with a
    // real move.
    map.meta(pos_).inventory()->set_stack("input", 0, ItemStack("default:cobble", 3));
    auto ann = game.join("ann");
    ann.player().set_pos({0, 1, 2});
    EXPECT_TRUE(ann.rightclick(pos_).ok());
    if (fuel) add_coal(ann);
    return ann;
  }
  // The lump is moved as a player would move it, so the furnace's own callbacks run and the fire
  // starts.
  void add_coal(testkit::PlayerDriver& ann) {
    ann.player().inventory().set_stack("main", 0, ItemStack("default:coal_lump", 1));
    EXPECT_EQ(ann.move(own_slot("main", 0), node_slot("input", 1), 1), 1);
  }
  // The second game on the folder, with the furnace's block loaded.
  std::unique_ptr<testkit::StoredGame> restart() {
    auto game = folder_.start();
    EXPECT_NE(game, nullptr);
    // A game that failed to start is returned as null, and each test asserts on that before using
    // it.
    if (game != nullptr) game->server().map().load_area(pos_, pos_);
    return game;
  }

  // Both games of a test start on this one folder, so the second finds what the first one saved.
  const testkit::WorldFolder folder_{shipped_game()};
  const engine::NodePos pos_{0, 1, 0};
};

// The inner scope ends the first game before the second one opens the same folder.
TEST_F(StoredFurnace, ABurningFurnaceGoesOnAfterARestart) {
  {
    auto game = folder_.start();
    ASSERT_NE(game, nullptr);
    auto ann = set_up(*game, true);
    game->server().step(1);
    ASSERT_TRUE(game->server().save().ok());
  }
  auto game = restart();
  ASSERT_NE(game, nullptr);
  engine::Map& map = game->server().map();
  EXPECT_EQ(map.get_node(pos_).name, "crafting:furnace_active");
  // 1 s burnt before the save: the first batch is due 2 s after the restart.
  game->server().step(1.5);
  EXPECT_TRUE(map.meta(pos_).inventory()->is_empty("output"));
  // With the 1 s from before the save, 2.5 s had passed at the check above and 3.5 s have now, so
  // the 3 s batch falls between the two.
  game->server().step(1);
  EXPECT_EQ(map.meta(pos_).inventory()->stack("output", 0).to_string(), "default:stone");
}

TEST_F(StoredFurnace, AnInfiniteStoredBurnTimeReadsAsBurntOut) {
  {
    auto game = folder_.start();
    ASSERT_NE(game, nullptr);
    engine::Map& map = game->server().map();
    auto ann = set_up(*game, true);
    ASSERT_EQ(map.get_node(pos_).name, "crafting:furnace_active");
    // Started, then the stored time damaged.
    map.meta(pos_).set_text("burntime", "inf");
    // The timer set at the start still fires after 3 s. The reaction then finds the damaged burn
    // time and no further coal, so the furnace goes idle and shows a fuel time of 0.
    game->server().step(3);
    EXPECT_EQ(map.get_node(pos_).name, "crafting:furnace");
    EXPECT_EQ(map.meta(pos_).text("infotext"), "Fuel time: 0 | Item time: inf");
    // Once more on a burning node, so a timer is saved beside the damaged time.
    add_coal(ann);
    // This number is too large for a double and overflows to infinity, so it tests the same rule
    // through a text that looks like an ordinary number.
    map.meta(pos_).set_text("burntime", "1e999");
    ASSERT_TRUE(game->server().save().ok());
    EXPECT_FALSE(game->logged(engine::LogLevel::error, ""));  // no error line at all
  }
  auto game = restart();
  ASSERT_NE(game, nullptr);
  engine::Map& map = game->server().map();
  EXPECT_EQ(map.get_node(pos_).name, "crafting:furnace_active");
  // "1e999" reads as a burnt-out fuel too, and no coal is left to burn.
  game->server().step(3);
  EXPECT_EQ(map.get_node(pos_).name, "crafting:furnace");
  EXPECT_FALSE(map.timer(pos_).is_started());
  EXPECT_FALSE(game->logged(engine::LogLevel::error, ""));
}

}  // namespace
}  // namespace crafting_tests
