/*
 * Tests item stacks and inventories against a small registry, without a server or a map. Item
 * strings are parsed into stacks and written back, stacks are joined, split and worn, and
 * inventories do the same across the slots of named lists. Limits and tool data are not stored in
 * a stack but looked up in the registry passed to the call. Methods that add or take change their
 * object and return the rest or the part taken, so the tests check both sides. Each test gets a
 * fixture of its own, so no change carries over to the next.
 */
#include "engine/items.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/registry.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small game: a node with the default limit, one with a small limit, a craft item, a tool
// and an alias.
class Items : public ::testing::Test {
 protected:
  // Fatal assertions cannot be used in a constructor, so a failed registration is reported here
  // and the test still runs on.
  Items() {
    EXPECT_TRUE(registry.register_node("default:torch", {}));
    EXPECT_TRUE(registry.register_node("default:sign", {.stack_limit = 10}));
    EXPECT_TRUE(registry.register_craft_item("default:stick", {}));
    EXPECT_TRUE(registry.register_tool("default:pick", {.tool_caps = ToolCaps{}}));
    EXPECT_TRUE(registry.register_alias("torch", "default:torch"));
  }

  // For strings that should parse. A failure is reported and an empty stack returned, so the
  // caller's checks go on without touching a result that is not there. Strings meant to fail go
  // straight to ItemStack::parse.
  ItemStack parse(std::string_view text) const {
    Result<ItemStack> stack = ItemStack::parse(registry, text);
    EXPECT_TRUE(stack.ok()) << text << ": " << stack.error();
    return stack.ok() ? *stack : ItemStack();
  }

  // An empty slot becomes an empty text instead of being left out, so the positions in the
  // expected lists match the slot numbers.
  std::vector<std::string> texts(const std::string& list) const {
    std::vector<std::string> out;
    for (const ItemStack& stack : inv.list(list)) out.push_back(stack.to_string());
    return out;
  }

  // Has to be declared before inv, which keeps its address: members are built in this order and
  // destroyed in reverse, so the registry is there for as long as the inventory.
  Registry registry;
  Inventory inv{&registry};
};

TEST_F(Items, ParsesItemStrings) {
  // The parts are name, count, wear and metadata, and those left out at the end mean 1, 0 and
  // empty. Extra spaces around the name and count are skipped. Metadata is everything after the
  // wear, its own spaces included, so "some text here" stays one text.
  const struct {
    const char* text;
    const char* name;
    int count;
    int wear;
    const char* metadata;
  } cases[] = {
      {"default:torch", "default:torch", 1, 0, ""},
      {"default:torch 5", "default:torch", 5, 0, ""},
      {"  default:torch   7  ", "default:torch", 7, 0, ""},
      {"default:pick 1 300", "default:pick", 1, 300, ""},
      {"default:pick 1 65535", "default:pick", 1, 65535, ""},
      {"default:stick 3 0 some text here", "default:stick", 3, 0, "some text here"},
      {"torch 2", "default:torch", 2, 0, ""},                        // alias resolved
      {"mod:never_registered 4", "mod:never_registered", 4, 0, ""},  // unknown items kept
      {"default:torch 65535", "default:torch", 65535, 0, ""},
  };
  for (const auto& c : cases) {
    const ItemStack stack = parse(c.text);
    EXPECT_EQ(stack.name(), c.name) << c.text;
    EXPECT_EQ(stack.count(), c.count) << c.text;
    EXPECT_EQ(stack.wear(), c.wear) << c.text;
    EXPECT_EQ(stack.metadata(), c.metadata) << c.text;
  }
}

TEST_F(Items, BadItemStringsGiveAClearFailure) {
  // message_part is the word the error has to contain, so that it points to the part that is
  // wrong. Counts run from 1 to 65535 and wear from 0 to 65535, in plain decimal digits: "1e3" and
  // "0x10" are refused instead of being read up to the first letter as 1 and 0.
  const struct {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"", "Empty"},
      {"   ", "Empty"},
      {"default:torch -3", "count"},
      {"default:torch 0", "count"},
      {"x 99999999999", "count"},
      {"default:torch 65536", "count"},
      {"default:torch five", "count"},
      {"default:torch 1e3", "count"},
      {"default:torch 0x10", "count"},
      {"default:pick 1 -1", "wear"},
      {"default:pick 1 70000", "wear"},
      {"default:pick 1 worn", "wear"},
  };
  for (const auto& c : cases) {
    const Result<ItemStack> stack = ItemStack::parse(registry, c.text);
    EXPECT_FALSE(stack.ok()) << c.text;
    EXPECT_THAT(stack.error(), HasSubstr(c.message_part)) << c.text;
  }
}

TEST_F(Items, ToStringDropsTrailingDefaultsAndReadsBack) {
  const struct {
    ItemStack stack;
    const char* text;
  } cases[] = {
      {ItemStack("default:torch", 1), "default:torch"},
      {ItemStack("default:torch", 5), "default:torch 5"},
      {ItemStack(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.stack.to_string(), c.text);

  // The parts are told apart by their place, so a later one forces the earlier ones to be written.
  // Wear 300 brings the count 1 with it, and the metadata below needs its wear of 0 written out.
  ItemStack worn("default:pick", 1);
  worn.set_wear(300);
  EXPECT_EQ(worn.to_string(), "default:pick 1 300");
  ItemStack named("default:stick", 2);
  named.set_metadata("a name");
  EXPECT_EQ(named.to_string(), "default:stick 2 0 a name");

  // Parsing the written text must give an equal stack, with wear and metadata intact.
  for (const ItemStack& stack : {worn, named}) EXPECT_EQ(parse(stack.to_string()), stack);
}

TEST_F(Items, PlainConstructionKeepsTheEmptyStackEmpty) {
  // Unlike parse, the constructor reports no failure. A count of 0 or less or an empty name gives
  // the empty stack, and a count that is too large is cut to max_count.
  EXPECT_TRUE(ItemStack("default:torch", 0).empty());
  EXPECT_TRUE(ItemStack("default:torch", -4).empty());
  EXPECT_TRUE(ItemStack("", 5).empty());
  EXPECT_EQ(ItemStack("", 5).name(), "");
  EXPECT_EQ(ItemStack("default:torch", 1000000).count(), ItemStack::max_count);
  ItemStack stack("default:torch", 3);
  stack.set_count(0);
  // A stack emptied by its count equals one that was never filled, so there is only one kind of
  // empty stack to deal with.
  EXPECT_EQ(stack, ItemStack());
}

TEST_F(Items, StackLimitsComeFromTheDefinition) {
  // The sign's 10 comes from its definition. Nodes without a limit get 99, and so do names the
  // registry does not know, while a tool gets 1.
  EXPECT_EQ(ItemStack("default:torch", 1).stack_limit(registry), 99);
  EXPECT_EQ(ItemStack("default:sign", 1).stack_limit(registry), 10);
  EXPECT_EQ(ItemStack("default:pick", 1).stack_limit(registry), 1);
  EXPECT_EQ(ItemStack("mod:unknown", 1).stack_limit(registry), 99);
  // 10 less the 4 already there leaves 6. An empty stack has no item to ask about and reports the
  // default of 99.
  EXPECT_EQ(ItemStack("default:sign", 4).free_space(registry), 6);
  EXPECT_EQ(ItemStack().free_space(registry), 99);
  // Only the tool was registered with capabilities; an item without them gives a null pointer,
  // which callers have to expect.
  EXPECT_NE(ItemStack("default:pick", 1).tool_caps(registry), nullptr);
  EXPECT_EQ(ItemStack("default:stick", 1).tool_caps(registry), nullptr);
}

TEST_F(Items, StacksJoinOnlyWithEqualNameWearAndMetadata) {
  ItemStack worn("default:stick", 1);
  worn.set_wear(5);
  ItemStack named("default:stick", 1);
  named.set_metadata("x");
  const struct {
    const char* what;
    ItemStack other;
    bool joins;
  } cases[] = {
      {"same item", ItemStack("default:stick", 2), true},
      {"other name", ItemStack("default:torch", 2), false},
      {"other wear", worn, false},
      {"other metadata", named, false},
  };
  for (const auto& c : cases) {
    ItemStack base("default:stick", 3);
    // add() changes base and returns what did not join. If the kinds differ, that is the whole
    // other stack, and base must be left as it was.
    const ItemStack leftover = base.add(c.other, registry);
    if (c.joins) {
      EXPECT_TRUE(leftover.empty()) << c.what;
      EXPECT_EQ(base.count(), 3 + c.other.count()) << c.what;
    } else {
      EXPECT_EQ(leftover, c.other) << c.what;
      EXPECT_EQ(base.count(), 3) << c.what;
    }
    // base holds 3 or 5 by now, far from the limit of 99, so the answer depends on the kind of
    // item and not on the room left.
    EXPECT_EQ(base.fits(c.other, registry), c.joins) << c.what;
  }
}

TEST_F(Items, AddingStopsAtTheLimitAndReturnsTheRest) {
  ItemStack signs("default:sign", 8);
  // 8 and 5 make 13, so the stack stops at 10 and 3 come back.
  const ItemStack leftover = signs.add(ItemStack("default:sign", 5), registry);
  EXPECT_EQ(signs.count(), 10);
  EXPECT_EQ(leftover, ItemStack("default:sign", 3));

  ItemStack slot;
  // An empty slot takes on the kind of what is added, but still no more than one full stack: 10 of
  // the 25 stay and 15 come back.
  const ItemStack rest = slot.add(ItemStack("default:sign", 25), registry);
  EXPECT_EQ(slot.count(), 10);
  EXPECT_EQ(rest.count(), 15);

  ItemStack pick("default:pick", 1);
  // The limit of a tool is 1, so even an equal pick has no room and is returned.
  EXPECT_EQ(pick.add(ItemStack("default:pick", 1), registry).count(), 1);
  EXPECT_FALSE(pick.fits(ItemStack("default:pick", 1), registry));
}

TEST_F(Items, TakeAndPeek) {
  ItemStack stack = parse("default:stick 5 0 meta");
  // peek() gives what take() would give but leaves the stack at 5.
  EXPECT_EQ(stack.peek(2).count(), 2);
  EXPECT_EQ(stack.count(), 5);
  const ItemStack taken = stack.take(2);
  // The part taken carries the metadata along, so both halves remain the same kind of item.
  EXPECT_EQ(taken.to_string(), "default:stick 2 0 meta");
  EXPECT_EQ(stack.count(), 3);
  // Asking for 10 when 3 are left gives 3 and leaves the stack empty, after which a further take
  // gives nothing.
  EXPECT_EQ(stack.take(10).count(), 3);
  EXPECT_TRUE(stack.empty());
  EXPECT_TRUE(stack.take(1).empty());
  ItemStack more("default:stick", 2);
  EXPECT_TRUE(more.take(0).empty());
  // A negative number must count as nothing; subtracting it would make the stack grow.
  EXPECT_TRUE(more.take(-1).empty());
  EXPECT_EQ(more.count(), 2);
}

TEST_F(Items, OnlyToolsTakeWearAndFullWearDestroysThem) {
  ItemStack stick("default:stick", 1);
  // False means that the item does not take wear at all, and its wear stays 0.
  EXPECT_FALSE(stick.add_wear(100, registry));
  EXPECT_EQ(stick.wear(), 0);

  ItemStack pick("default:pick", 1);
  EXPECT_TRUE(pick.add_wear(65000, registry));
  EXPECT_EQ(pick.wear(), 65000);
  // 65000 and 535 make 65535, the highest wear at which the pick still exists. A single point more
  // destroys it.
  EXPECT_TRUE(pick.add_wear(535, registry));
  EXPECT_EQ(pick.wear(), 65535);
  EXPECT_FALSE(pick.empty());
  // Still true although the pick is gone: the result says that the item takes wear, not that it
  // survived.
  EXPECT_TRUE(pick.add_wear(1, registry));
  EXPECT_TRUE(pick.empty());
}

TEST_F(Items, InventoryAddFillsMatchingStacksFirstThenEmptySlots) {
  inv.set_size("main", 4);
  ASSERT_TRUE(inv.set_stack("main", 1, ItemStack("default:stick", 90)));
  ASSERT_TRUE(inv.set_stack("main", 3, ItemStack("default:stick", 98)));

  // The 50 are split into 9 for slot 1, which had 90, 1 for slot 3, which had 98, and 40 for slot
  // 0.
  EXPECT_TRUE(inv.add("main", ItemStack("default:stick", 50)).empty());
  // Slot 1 fills to the limit, slot 3 takes one, the rest goes into the first empty slot.
  EXPECT_THAT(texts("main"),
              ElementsAre("default:stick 40", "default:stick 99", "", "default:stick 99"));

  const ItemStack leftover = inv.add("main", ItemStack("default:stick", 200));
  EXPECT_EQ(leftover, ItemStack("default:stick", 42));  // 59 onto slot 0, 99 into slot 2
  EXPECT_THAT(texts("main"), ElementsAre("default:stick 99", "default:stick 99", "default:stick 99",
                                         "default:stick 99"));
  // Adding to a list that does not exist gives the whole stack back.
  EXPECT_EQ(inv.add("nothing", ItemStack("default:stick", 1)).count(), 1);
}

TEST_F(Items, InventoryRoomContainsAndRemoveSpanSeveralStacks) {
  inv.set_size("main", 3);
  ASSERT_TRUE(inv.set_stack("main", 0, ItemStack("default:sign", 6)));
  ASSERT_TRUE(inv.set_stack("main", 1, ItemStack("default:torch", 1)));
  ASSERT_TRUE(inv.set_stack("main", 2, ItemStack("default:sign", 9)));

  // The sign stacks of 6 and 9 have room for 4 and 1 up to their limit of 10, which makes 5. No
  // slot is empty, so a stick, which matches nothing here, has no place at all.
  EXPECT_TRUE(inv.room_for("main", ItemStack("default:sign", 5)));
  EXPECT_FALSE(inv.room_for("main", ItemStack("default:sign", 6)));
  EXPECT_FALSE(inv.room_for("main", ItemStack("default:stick", 1)));
  // room_for() only asks, so the slots must look the same afterwards.
  EXPECT_THAT(texts("main"), ElementsAre("default:sign 6", "default:torch", "default:sign 9"));

  // 6 and 9 are counted together across the slots, so 15 signs are there and 16 are not.
  EXPECT_TRUE(inv.contains("main", ItemStack("default:sign", 15)));
  EXPECT_FALSE(inv.contains("main", ItemStack("default:sign", 16)));
  EXPECT_FALSE(inv.contains("main", ItemStack("default:stick", 1)));

  // Removing takes from the last slot backwards.
  const ItemStack removed = inv.remove("main", ItemStack("default:sign", 11));
  // Slot 2 gives its 9 and slot 0 the other 2, which leaves 4 there. The torch in between is not
  // touched.
  EXPECT_EQ(removed, ItemStack("default:sign", 11));
  EXPECT_THAT(texts("main"), ElementsAre("default:sign 4", "default:torch", ""));
  // The result holds the 4 signs that were really there, so a caller has to look at its count and
  // not at the 50 asked for.
  EXPECT_EQ(inv.remove("main", ItemStack("default:sign", 50)).count(), 4);
  EXPECT_TRUE(inv.remove("main", ItemStack("default:sign", 1)).empty());
}

TEST_F(Items, InventoryListsKeepCreationOrderAndShrinkFromTheTail) {
  inv.set_size("main", 3);
  inv.set_size("craft", 9);
  inv.set_width("craft", 3);
  inv.set_size("craftpreview", 1);
  EXPECT_THAT(inv.list_names(), ElementsAre("main", "craft", "craftpreview"));
  EXPECT_EQ(inv.width("craft"), 3);
  // A list whose width was never set reports 0.
  EXPECT_EQ(inv.width("main"), 0);

  ASSERT_TRUE(inv.set_stack("main", 0, ItemStack("default:stick", 1)));
  ASSERT_TRUE(inv.set_stack("main", 2, ItemStack("default:torch", 1)));
  // Slot 2 is cut off with the torch in it. Growing the list again brings back an empty slot, not
  // the torch.
  inv.set_size("main", 2);
  EXPECT_THAT(texts("main"), ElementsAre("default:stick", ""));
  inv.set_size("main", 3);
  EXPECT_TRUE(inv.stack("main", 2).empty());

  // With three slots the valid indexes are 0 to 2. Writing outside them or to a missing list
  // returns false, while reading gives an empty stack, and a missing list has size 0 and counts as
  // empty.
  EXPECT_FALSE(inv.set_stack("main", 3, ItemStack("default:stick", 1)));
  EXPECT_FALSE(inv.set_stack("main", -1, ItemStack("default:stick", 1)));
  EXPECT_FALSE(inv.set_stack("missing", 0, ItemStack("default:stick", 1)));
  EXPECT_TRUE(inv.stack("main", 7).empty());
  EXPECT_EQ(inv.size("missing"), 0);
  EXPECT_TRUE(inv.is_empty("missing"));
  EXPECT_FALSE(inv.is_empty("main"));
  EXPECT_TRUE(inv.is_empty("craft"));
}

TEST_F(Items, WholeListsSaveAndRestore) {
  inv.set_size("main", 2);
  ASSERT_TRUE(inv.set_stack("main", 1, ItemStack("default:torch", 4)));
  // This has to be a copy: a reference to the list would lose its contents when the list is
  // cleared on the next line.
  const std::vector<ItemStack> saved = inv.list("main");
  inv.set_list("main", {});
  EXPECT_EQ(inv.size("main"), 0);
  // set_list() sets the size along with the stacks: the list grows from 0 back to 2, and the empty
  // slot 0 keeps its place.
  inv.set_list("main", saved);
  EXPECT_THAT(texts("main"), ElementsAre("", "default:torch 4"));
  // Setting a list that does not exist yet creates it after the others.
  inv.set_list("new", {ItemStack("default:stick", 1)});
  EXPECT_THAT(inv.list_names(), ElementsAre("main", "new"));
}

TEST_F(Items, ChangeCallbackHearsChangedListsButCopiesDoNotCarryIt) {
  std::vector<std::string> heard;
  inv.on_change([&](const std::string& list) { heard.push_back(list); });
  inv.set_size("craft", 9);
  ASSERT_TRUE(inv.set_stack("craft", 0, ItemStack("default:stick", 1)));
  EXPECT_TRUE(inv.add("craft", ItemStack("default:stick", 1)).empty());
  EXPECT_TRUE(inv.remove("craft", ItemStack("default:stick", 1)).count() == 1);
  // Nothing changes: nothing heard.
  EXPECT_TRUE(inv.remove("craft", ItemStack("default:torch", 1)).empty());
  // The resize, the set, the add and the remove were each told once.
  EXPECT_THAT(heard, ElementsAre("craft", "craft", "craft", "craft"));

  Inventory copy = inv;
  // Changing the copy must not be heard, since the callback belongs to inv.
  copy.set_size("main", 1);
  EXPECT_EQ(heard.size(), 4U);
  EXPECT_NE(copy, inv);
  inv = copy;  // the target keeps its callback, without being called
  EXPECT_EQ(heard.size(), 4U);
  // The assignment gave inv the copy's "main" list with one slot. Growing it to 2 is a real
  // change, and hearing it shows that the callback is still in place.
  inv.set_size("main", 2);
  EXPECT_EQ(heard.size(), 5U);
}

}  // namespace
}  // namespace engine
