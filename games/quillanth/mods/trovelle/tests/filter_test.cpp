// The item filter's list-building step, items_in_group and sort_inventory, on a registry of
// their own (no game).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "trovelle/form_builder.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using quillanth::trovelle::CraftIndex;
using quillanth::trovelle::filtered_items;
using quillanth::trovelle::items_in_group;
using quillanth::trovelle::sort_inventory;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Inventories and filters in these tests read item definitions from this registry, and an
// Inventory keeps a pointer to it. Declare it before the inventories that use it, so that it
// outlives them.
struct TestRegistry {
  engine::Registry registry;
  TestRegistry() {
    for (const ItemRow& row : test_items()) {
      engine::ItemDef def;
      def.description = row.description;
      def.groups = row.groups;
      // Tools need their own call because they do not stack. The sort test depends on this: its
      // two picks must stay in separate slots.
      const engine::Status status = row.tool ? registry.register_tool(row.name, def)
                                             : registry.register_craft_item(row.name, def);
      EXPECT_TRUE(status.ok()) << status.error;
    }
  }
};

// Kept in the sorted order that filtered_items returns, as the comparison is element by element.
// The registry also holds test:hidden and test:nodesc, which must stay out; a new listable row in
// test_items needs an entry here.
const std::vector<std::string> every_listable = {
    "test:charged", "test:coal",      "test:cobble",  "test:dot.ted", "test:lone",
    "test:meter",   "test:negative",  "test:percent", "test:pick",    "test:plank",
    "test:stick",   "test:stickwood", "test:stone",   "test:torch",   "test:zero",
};

// Case is ignored in the text, the group prefix and the group names, and empty group pieces are
// skipped, so "group:" alone filters nothing. "wooden plank" cannot match the name test:plank, so
// descriptions are searched as well. ".", "%" and "[a-z]" are plain text: as a pattern, "." would
// list everything.
TEST(ItemFilter, ListsByTextOrGroupsSortedAndNeverTheHiddenOrUndescribed) {
  const TestRegistry items;
  const struct {
    const char* filter;
    std::vector<std::string> listed;
  } cases[] = {
      {"", every_listable},
      {"group:", every_listable},
      {"GROUP:", every_listable},
      {"WOOD", {"test:plank", "test:stickwood"}},
      {"wooden plank", {"test:plank"}},
      {"GROUP:Wood", {"test:negative", "test:plank", "test:stickwood"}},
      // Both groups above 0: a rating of 0 or below matches no group filter.
      {"group:stick,wood", {"test:stickwood"}},
      {"group:,wood,,stick,", {"test:stickwood"}},
      {"group: wood", {}},  // pieces are not trimmed
      {"group:nothing", {}},
      {".", {"test:dot.ted"}},
      {"%", {"test:percent"}},
      {"[a-z]", {}},
      {"hidden", {}},
  };
  for (const auto& c : cases) {
    // The third argument grants creative rights, so the empty recipe index passed last hides
    // nothing.
    EXPECT_EQ(filtered_items(items.registry.items(), c.filter, true, {}), c.listed) << c.filter;
  }
}

TEST(ItemFilter, APlayerWithoutCreativeRightsSeesOnlyItemsWithARecipe) {
  const TestRegistry items;
  CraftIndex recipe;
  // Having a key in the index is enough: these record lists are empty and the items still show.
  // The key for test:hidden must not get it listed.
  recipe["test:torch"] = {};
  recipe["test:hidden"] = {};  // still never listed
  recipe["test:stone"] = {};
  EXPECT_THAT(filtered_items(items.registry.items(), "", false, recipe),
              ElementsAre("test:stone", "test:torch"));
  EXPECT_THAT(filtered_items(items.registry.items(), "group:stone", false, recipe),
              ElementsAre("test:stone"));
  EXPECT_TRUE(filtered_items(items.registry.items(), "", false, {}).empty());
}

TEST(ItemsInGroup, CountsEveryRatingOncePerGroupNamed) {
  const TestRegistry items;
  // Unlike the filter, this joins the groups instead of intersecting them, takes ratings of 0 and
  // below, and includes hidden and undescribed items. An item in both groups appears twice, as
  // test:stickwood does, and the matcher counts those duplicates. Callers that need distinct items
  // must remove them.
  EXPECT_THAT(items_in_group(items.registry, "wood,stick"),
              UnorderedElementsAre("test:plank", "test:stick", "test:stickwood", "test:stickwood",
                                   "test:zero", "test:zero", "test:negative", "test:negative",
                                   "test:hidden", "test:nodesc"));
  EXPECT_TRUE(items_in_group(items.registry, "").empty());
}

// The torches add up to 60 + 90 = 150 and are split at the limit into 99 and 51. The picks cannot
// merge and are ordered by wear, 100 before 300. Empty slots move to the end.
TEST(SortInventory, MergesByNameThenWearAndKeepsTheListWhenItWouldNotFit) {
  const TestRegistry items;
  engine::Inventory inv(&items.registry);
  inv.set_size("main", 8);
  inv.set_stack("main", 3, engine::ItemStack("test:torch", 60));
  inv.set_stack("main", 7, engine::ItemStack("test:torch", 90));
  engine::ItemStack worn("test:pick", 1);
  worn.set_wear(300);
  engine::ItemStack less_worn("test:pick", 1);
  less_worn.set_wear(100);
  inv.set_stack("main", 0, worn);
  inv.set_stack("main", 5, less_worn);
  inv.set_stack("main", 1, engine::ItemStack("test:coal", 2));
  ASSERT_TRUE(sort_inventory(inv));
  EXPECT_THAT(inv.list("main"),
              ElementsAre(engine::ItemStack("test:coal", 2), less_worn, worn,
                          engine::ItemStack("test:torch", 99), engine::ItemStack("test:torch", 51),
                          engine::ItemStack(), engine::ItemStack(), engine::ItemStack()));

  engine::Inventory full(&items.registry);
  full.set_size("main", 2);
  // Sorting would split these 150 torches into 99 and 51, and with the coal that needs three slots
  // where there are two. The sort must refuse before it writes, or items would be lost.
  full.set_stack("main", 0, engine::ItemStack("test:torch", 150));
  full.set_stack("main", 1, engine::ItemStack("test:coal", 5));
  // Held by value, so a change made by the sort cannot show up in the expected list too.
  const std::vector<engine::ItemStack> before = full.list("main");
  EXPECT_FALSE(sort_inventory(full));
  EXPECT_EQ(full.list("main"), before);
}

}  // namespace
}  // namespace trovelle_tests
