/*
 * Covers crafting from recipe matching up to a player's craft grid. The first tests use Book, a
 * bare registry with items and a recipe store, and ask the store directly what a grid makes, what
 * stays in it and what is handed back, then how recipes are listed and cleared. The last tests use
 * GridGame, where setting stacks and moving items in a real inventory must keep the preview slot
 * in step and use up ingredients once per take. Grids are flat lists read row by row, so with a
 * width of 3 the cell below cell 0 is cell 3.
 */
#include "engine/craft.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds a definition with nothing but groups set, as recipes match on names and groups only.
ItemDef item_in(Groups groups) {
  ItemDef def;
  def.groups = std::move(groups);
  return def;
}

// Registers the items the recipe cases name into a registry.
void register_items(Registry& registry) {
  const struct {
    const char* name;
    Groups groups;
  } items[] = {
      {"default:wood", {{"wood", 1}, {"flammable", 2}}},
      {"default:junglewood", {{"wood", 1}}},
      {"default:tree", {{"tree", 1}, {"flammable", 2}}},
      {"default:jungletree", {{"tree", 1}}},
      {"default:stick", {{"stick", 1}}},
      {"default:coal_lump", {}},
      {"default:torch", {}},
      {"default:steel_ingot", {}},
      {"default:copper_ingot", {}},
      {"default:bronze_ingot", {}},
      {"default:sand", {{"sand", 1}}},
      {"default:desert_sand", {{"sand", 1}}},
      {"default:glass", {}},
      {"default:cobble", {}},
      {"default:stone", {}},
      {"default:mese", {}},
      {"default:clay", {}},
      {"default:grass", {{"flora", 0}}},
      {"bucket:water", {}},
      {"bucket:lava", {}},
      {"bucket:empty", {}},
  };
  for (const auto& [name, groups] : items) {
    // A failed ASSERT leaves only this function, not the test that called it, so later failures in
    // the same test may follow from a missing item.
    ASSERT_TRUE(registry.register_craft_item(name, item_in(groups)).ok()) << name;
  }
  // Registered as tools and not as craft items, which the repair cases depend on.
  ASSERT_TRUE(registry.register_tool("default:pick_steel", ItemDef{}).ok());
  ASSERT_TRUE(registry.register_tool("default:axe_steel", ItemDef{}).ok());
  // The alias points from a name that is not an item itself to default:mese; the alias, listing
  // and parsing tests rely on it.
  ASSERT_TRUE(registry.register_alias("default:mese_block", "default:mese").ok());
}

// A registry with items and an empty store; recipes are added per test.
struct Book {
  Registry registry;
  Log log;

  Book() { register_items(registry); }
  // The store is part of the registry, yet queries are handed the registry as well, because group
  // membership and aliases are looked up while matching.
  RecipeStore& store() { return registry.recipes(); }
  void add(CraftDef def) {
    // Copied first, because def has been moved from by the time the failure message would be
    // written.
    const std::string output = def.output;
    ASSERT_TRUE(store().add(std::move(def)).ok()) << output;
  }
  CraftQueryResult query(CraftMethod method, int width, const std::vector<std::string>& texts) {
    // Goes through the same text conversion that is tested further down, so aliases in a grid are
    // already resolved before the store sees them.
    auto items = craft_items_from_texts(registry, texts);
    EXPECT_TRUE(items.ok()) << items.error();
    return store().craft_query({.method = method, .width = width, .items = *items}, registry);
  }
  // The output text of a normal craft; "" when nothing matches.
  std::string craft(const std::vector<std::string>& grid, int width = 3) {
    // The grid may be shorter than full rows; cells left off the end count as empty. A count of 1
    // is not written, so a single item reads as its bare name.
    return query(CraftMethod::normal, width, grid).result.item.to_string();
  }
};

// Turns stacks into text so that whole grids can be compared and printed; an empty stack becomes
// "".
std::vector<std::string> texts_of(const std::vector<ItemStack>& stacks) {
  std::vector<std::string> texts;
  for (const ItemStack& stack : stacks) texts.push_back(stack.to_string());
  return texts;
}

// Empty rows and columns around a pattern do not count, in the recipe or in the grid, so only the
// filled block is compared. It may sit anywhere but has to match cell by cell, with nothing else
// in the grid.
TEST(CraftMatch, ShapedPatternsMatchWhereverTheySitButAreNeverMirrored) {
  Book book;
  book.add({.output = "default:torch 4", .rows = {{"default:coal_lump"}, {"group:stick"}}});
  book.add({.output = "default:axe_steel",
            .rows = {{"default:steel_ingot", "default:steel_ingot"},
                     {"default:steel_ingot", "group:stick"},
                     {"", "group:stick"}}});
  // Written with empty cells around it, as a 3 by 3 pattern.
  book.add(
      {.output = "default:wood 4",
       .rows = {{"group:tree", "group:tree", ""}, {"group:tree", "group:tree", ""}, {"", "", ""}}});
  const std::string c = "default:coal_lump";
  const std::string s = "default:stick";
  const std::string i = "default:steel_ingot";
  const std::string t = "default:tree";
  // In "shifted right and down" the coal is in cell 5 and the stick in cell 8, one below the other
  // in the last column, just like cells 0 and 3. "Axe mirrored" holds the same items as the
  // written axe and still makes nothing.
  const struct {
    const char* what;
    std::vector<std::string> grid;
    std::string made;
  } cases[] = {
      {"top left", {c, "", "", s, "", "", "", "", ""}, "default:torch 4"},
      {"shifted right and down", {"", "", "", "", "", c, "", "", s}, "default:torch 4"},
      {"upside down", {s, "", "", c, "", "", "", "", ""}, ""},
      {"a stray item beside it", {c, "", s, s, "", "", "", "", ""}, ""},
      {"pattern cut short", {c, "", "", "", "", "", "", "", ""}, ""},
      {"axe as written", {i, i, "", i, s, "", "", s, ""}, "default:axe_steel"},
      {"axe shifted", {"", i, i, "", i, s, "", "", s}, "default:axe_steel"},
      {"axe mirrored", {i, i, "", s, i, "", s, "", ""}, ""},
      {"padded pattern at the bottom right", {"", "", "", "", t, t, "", t, t}, "default:wood 4"},
      {"padded pattern with a hole", {t, t, "", t, "", "", "", "", ""}, ""},
  };
  for (const auto& [what, grid, made] : cases) EXPECT_EQ(book.craft(grid), made) << what;
  // A narrower grid holds the same pattern.
  EXPECT_EQ(book.craft({c, s}, 1), "default:torch 4");
  // The same two cells lie side by side once the width is 2, and the recipe wants them one above
  // the other.
  EXPECT_EQ(book.craft({c, s}, 2), "");
}

// Position is ignored, but the number of filled cells must equal the number of inputs and each
// input must get a cell of its own. Two copper ingots therefore do not stand in for copper and
// steel.
TEST(CraftMatch, ShapelessInputsMatchAsMultisets) {
  Book book;
  book.add({.kind = CraftKind::shapeless,
            .output = "default:bronze_ingot",
            .list = {"default:steel_ingot", "default:copper_ingot"}});
  book.add({.kind = CraftKind::shapeless,
            .output = "default:clay",
            .list = {"default:wood", "default:wood", "default:stick"}});
  // A group input and a name input that the first cell could both take: only one pairing works.
  book.add({.kind = CraftKind::shapeless,
            .output = "default:glass",
            .list = {"group:wood", "default:wood"}});
  const std::string w = "default:wood";
  // The last row needs a real search for a pairing: giving default:wood to the group input would
  // leave junglewood for the input that names default:wood, which it cannot fill. The matcher has
  // to end up with the opposite pairing.
  const struct {
    const char* what;
    std::vector<std::string> grid;
    std::string made;
  } cases[] = {
      {"any two cells",
       {"", "default:copper_ingot", "", "", "", "", "default:steel_ingot"},
       "default:bronze_ingot"},
      {"one of them missing", {"default:copper_ingot"}, ""},
      {"one too many", {"default:copper_ingot", "default:steel_ingot", "default:stick"}, ""},
      {"twice the same", {"default:copper_ingot", "default:copper_ingot"}, ""},
      {"counts per kind", {"default:stick", "", w, "", w}, "default:clay"},
      {"wrong counts per kind", {"default:stick", "default:stick", w}, ""},
      {"pairing found whatever the order", {w, "default:junglewood"}, "default:glass"},
  };
  for (const auto& [what, grid, made] : cases) EXPECT_EQ(book.craft(grid), made) << what;
}

// A cell naming several groups wants an item that is in all of them. Where both a group recipe and
// a recipe naming the item fit, the one with the name is chosen, whatever the order of
// registration.
TEST(CraftMatch, GroupCellsNeedEveryGroupNamedAndNamesWinOverGroups) {
  Book book;
  book.add({.output = "default:stick 4", .rows = {{"group:wood"}}});
  // Both groups after the prefix apply to the upper cell only; the lower cell takes any wood.
  book.add({.output = "default:torch", .rows = {{"group:wood,flammable"}, {"group:wood"}}});
  // Registered later, but it names the item: it wins over the group recipe above.
  book.add({.output = "default:coal_lump", .rows = {{"default:wood"}}});
  book.add({.output = "default:glass", .rows = {{"group:flora"}}});
  EXPECT_EQ(book.craft({"default:junglewood"}), "default:stick 4");
  EXPECT_EQ(book.craft({"default:wood"}), "default:coal_lump");
  // Cells 0 and 3 are one above the other. The wood on top is also flammable and so fills the
  // stricter cell; swapping the two, as below, leaves junglewood there and fails.
  EXPECT_EQ(book.craft({"default:wood", "", "", "default:junglewood"}), "default:torch");
  // junglewood is wood but not flammable.
  EXPECT_EQ(book.craft({"default:junglewood", "", "", "default:wood"}), "");
  // A group rating of 0 is no membership.
  EXPECT_EQ(book.craft({"default:grass"}), "");
}

// Names in recipes are kept as written and resolved when a craft is looked up, on the input side
// as well as for the output.
TEST(CraftMatch, AliasesResolveAtCraftingTime) {
  Book book;
  book.add({.output = "default:clay", .rows = {{"default:mese_block"}}});
  // No item of this output name is registered at this point, and the recipe is accepted all the
  // same.
  book.add({.output = "default:furnace", .rows = {{"default:cobble", "default:cobble"}}});
  EXPECT_EQ(book.craft({"default:mese"}), "default:clay");
  // A stack still under the alias name (as made before the alias existed).
  const CraftQueryResult old = book.store().craft_query(
      {.width = 1, .items = {ItemStack("default:mese_block", 1)}}, book.registry);
  // The stack was built directly, because the text conversion in Book::query would have changed
  // the alias into default:mese before matching.
  EXPECT_EQ(old.result.item.to_string(), "default:clay");
  // The output follows an alias set after the recipe was registered.
  EXPECT_EQ(book.craft({"default:cobble", "default:cobble"}), "default:furnace");
  // Only the alias is new here. The recipe record is untouched, yet the same grid now makes
  // default:stone.
  ASSERT_TRUE(book.registry.register_alias("default:furnace", "default:stone").ok());
  EXPECT_EQ(book.craft({"default:cobble", "default:cobble"}), "default:stone");
}

// A craft takes one item from each filled cell, whatever the size of the stack. A replacement goes
// into the cell its ingredient came from if that cell is now empty, and otherwise into the
// result's list for the caller to place.
TEST(CraftMatch, OneItemPerCellIsUsedAndReplacementsStayInTheirCells) {
  Book book;
  book.add({.kind = CraftKind::shapeless,
            .output = "default:clay 2",
            .list = {"bucket:water", "default:sand", "bucket:water"},
            .replacements = {{"bucket:water", "bucket:empty"}}});
  const CraftQueryResult one =
      book.query(CraftMethod::normal, 3, {"bucket:water", "default:sand 5", "bucket:water"});
  EXPECT_EQ(one.result.item.to_string(), "default:clay 2");
  // Both single buckets are used up and leave their empty bucket behind, while the sand goes from
  // 5 to 4 and has no replacement.
  EXPECT_THAT(texts_of(one.remaining),
              ElementsAre("bucket:empty", "default:sand 4", "bucket:empty"));
  EXPECT_TRUE(one.result.replacements.empty());
  // A cell that still holds items leaves no room: the replacement is handed back.
  const CraftQueryResult more =
      book.query(CraftMethod::normal, 3, {"bucket:water 3", "default:sand", "bucket:water"});
  // The first cell keeps two water buckets, so its empty bucket is handed back. The last cell is
  // emptied and holds its own, and the single sand leaves an empty cell.
  EXPECT_THAT(texts_of(more.remaining), ElementsAre("bucket:water 2", "", "bucket:empty"));
  EXPECT_THAT(texts_of(more.result.replacements), ElementsAre("bucket:empty"));
  // Nothing matches: the grid comes back as it was.
  const CraftQueryResult none = book.query(CraftMethod::normal, 3, {"default:sand 5"});
  EXPECT_TRUE(none.result.item.empty());
  // A null recipe together with an empty item is how a caller can tell that nothing matched.
  EXPECT_EQ(none.result.recipe, nullptr);
  EXPECT_THAT(texts_of(none.remaining), ElementsAre("default:sand 5"));
}

// Each tool has 65535 minus its wear left. The two amounts are added, the extra wear is taken off
// as a share of 65535, and the rest is turned back into wear. A negative extra wear is therefore a
// bonus.
TEST(CraftMatch, ToolRepairAddsTheRemainingDurabilitiesWithTheExtraWear) {
  // Without extra wear, 15535 + 15535 = 31070 is left, giving wear 34465. With wear 10000 twice
  // the sum is above 65535 and is capped, so the text shows no wear. In the last row 535 + 535 is
  // far less than the half taken off, so there is no repair.
  const struct {
    const char* what;
    double additional_wear;
    int wear_a;
    int wear_b;
    std::string made;
  } cases[] = {
      // 25535 + 35535 + 1311 (2 % of 65535) left = wear 3154.
      {"bonus of 2 %", -0.02, 40000, 30000, "default:pick_steel 1 3154"},
      {"capped at a new tool", -0.02, 10000, 10000, "default:pick_steel"},
      {"no extra wear", 0, 50000, 50000, "default:pick_steel 1 34465"},
      // 5535 + 5535 - 6554 (10 %) left = wear 61019.
      {"extra wear costs", 0.1, 60000, 60000, "default:pick_steel 1 61019"},
      {"nothing would be left", 0.5, 65000, 65000, ""},
  };
  for (const auto& [what, extra, wear_a, wear_b, made] : cases) {
    // A new book for each row, because the extra wear belongs to the recipe and an earlier repair
    // recipe would still be in the store.
    Book book;
    book.add({.kind = CraftKind::toolrepair, .additional_wear = extra});
    ItemStack a("default:pick_steel", 1);
    ItemStack b("default:pick_steel", 1);
    a.set_wear(wear_a);
    b.set_wear(wear_b);
    // The tools sit in cells 0 and 4 with empty stacks between, as their position plays no part in
    // a repair.
    const CraftQueryResult repaired =
        book.store().craft_query({.width = 3, .items = {a, {}, {}, {}, b}}, book.registry);
    EXPECT_EQ(repaired.result.item.to_string(), made) << what;
    // Only a successful repair uses up both tools, so the rows that make nothing skip this check.
    if (!made.empty()) {
      EXPECT_THAT(texts_of(repaired.remaining), ElementsAre("", "", "", "", "")) << what;
    }
  }
  // The remaining checks need both inputs to be the same tool, exactly two of them, and tools at
  // all.
  Book book;
  book.add({.kind = CraftKind::toolrepair, .additional_wear = -0.02});
  EXPECT_EQ(book.craft({"default:pick_steel 1 100", "default:axe_steel 1 100"}), "")
      << "two different tools";
  EXPECT_EQ(book.craft({"default:pick_steel 1 100", "default:pick_steel 1 100",
                        "default:pick_steel 1 100"}),
            "")
      << "three tools";
  EXPECT_EQ(book.craft({"default:stick", "default:stick"}), "") << "not tools";
}

// A cooking recipe without a cooktime gets 3. One item is taken from the input per cook, and a
// query that finds nothing reports time 0 and returns the input unchanged.
TEST(CraftQuery, CookingGivesTheOutputAndItsTime) {
  Book book;
  book.add({.kind = CraftKind::cooking, .output = "default:glass", .input = "group:sand"});
  book.add({.kind = CraftKind::cooking,
            .output = "default:stone",
            .input = "default:cobble",
            .cooktime = 5});
  // "The group text itself" puts the string "group:sand" in the cell in place of an item, and it
  // still matches the recipe. In "one cell only" each item could be cooked alone, but two filled
  // cells make nothing.
  const struct {
    const char* what;
    std::vector<std::string> grid;
    std::string made;
    double time;
    std::vector<std::string> remaining;
  } cases[] = {
      {"group member, default time",
       {"default:desert_sand 2"},
       "default:glass",
       3,
       {"default:desert_sand"}},
      {"the group text itself", {"group:sand"}, "default:glass", 3, {""}},
      {"own time", {"default:cobble"}, "default:stone", 5, {""}},
      {"one cell only",
       {"default:cobble", "default:sand"},
       "",
       0,
       {"default:cobble", "default:sand"}},
      {"no recipe", {"default:wood"}, "", 0, {"default:wood"}},
  };
  for (const auto& [what, grid, made, time, remaining] : cases) {
    const CraftQueryResult cooked = book.query(CraftMethod::cooking, 1, grid);
    EXPECT_EQ(cooked.result.item.to_string(), made) << what;
    EXPECT_EQ(cooked.result.time, time) << what;
    EXPECT_EQ(texts_of(cooked.remaining), remaining) << what;
  }
  // Grid recipes are not cooked, and cooking recipes are not crafted.
  book.add({.output = "default:clay", .rows = {{"default:wood"}}});
  // The method limits which kinds of recipe are considered, so the wood that a grid would turn
  // into clay has no cooking result.
  EXPECT_TRUE(book.query(CraftMethod::cooking, 1, {"default:wood"}).result.item.empty());
  EXPECT_EQ(book.craft({"default:cobble"}), "");
}

// Fuel makes no item: the burn time is returned in the result's time field, and 0 means that the
// item does not burn. What remains and what is handed back follow the same rule as in a grid
// craft.
TEST(CraftQuery, FuelGivesTheBurnTimeAndWhatStaysInTheGrid) {
  Book book;
  book.add({.kind = CraftKind::fuel, .input = "group:tree", .burntime = 30});
  // Added after the group fuel that also covers default:tree, so getting 35 rather than 30 shows
  // that naming the item counts for more than being first.
  book.add({.kind = CraftKind::fuel, .input = "default:tree", .burntime = 35});
  book.add({.kind = CraftKind::fuel,
            .input = "bucket:lava",
            .replacements = {{"bucket:lava", "bucket:empty"}},
            .burntime = 60});
  // The last bucket row has two lava buckets: one stays in the cell, so the empty bucket finds no
  // room and is handed back. With a single bucket it takes the cell.
  const struct {
    const char* what;
    std::string fuel;
    double time;
    std::vector<std::string> remaining;
    std::vector<std::string> handed_back;
  } cases[] = {
      {"group fuel", "default:jungletree 3", 30, {"default:jungletree 2"}, {}},
      {"own record before the group's", "default:tree", 35, {""}, {}},
      {"replacement stays", "bucket:lava", 60, {"bucket:empty"}, {}},
      {"replacement without room", "bucket:lava 2", 60, {"bucket:lava"}, {"bucket:empty"}},
      {"no fuel", "default:stick", 0, {"default:stick"}, {}},
  };
  for (const auto& [what, fuel, time, remaining, handed_back] : cases) {
    const CraftQueryResult burnt = book.query(CraftMethod::fuel, 1, {fuel});
    // Checked for every row, because a fuel result is recognised by its time and not by an item.
    EXPECT_TRUE(burnt.result.item.empty()) << what;
    EXPECT_EQ(burnt.result.time, time) << what;
    EXPECT_EQ(texts_of(burnt.remaining), remaining) << what;
    EXPECT_EQ(texts_of(burnt.result.replacements), handed_back) << what;
  }
}

TEST(CraftQuery, MethodsAndItemTextsAreParsedWithClearFailures) {
  Book book;
  EXPECT_EQ(craft_method_from_text("cooking"), CraftMethod::cooking);
  EXPECT_EQ(craft_method_from_text("fuel"), CraftMethod::fuel);
  EXPECT_EQ(craft_method_from_text("normal"), CraftMethod::normal);
  // An unknown method gives nullopt and does not fall back to normal.
  EXPECT_EQ(craft_method_from_text("grinding"), std::nullopt);
  // An empty text makes an empty stack and so keeps its cell, an alias is replaced by its target
  // with the count kept, and a group text passes through as it is.
  auto items = craft_items_from_texts(book.registry, {"", "default:mese_block 2", "group:sand"});
  ASSERT_TRUE(items.ok());
  EXPECT_THAT(texts_of(*items), ElementsAre("", "default:mese 2", "group:sand"));
  auto bad = craft_items_from_texts(book.registry, {"default:wood lots"});
  ASSERT_FALSE(bad.ok());
  // The message has to quote the whole faulty text, so that whoever wrote the recipe or grid can
  // find it.
  EXPECT_THAT(bad.error(), HasSubstr("default:wood lots"));
  // A width below 1 matches nothing and keeps the grid.
  book.add({.output = "default:stick", .rows = {{"default:wood"}}});
  // The grid would match at any usable width, so the empty result comes from the width alone.
  EXPECT_EQ(book.craft({"default:wood"}, 0), "");
}

// Asks by output name. Records without an output, such as fuel and tool repair, cannot be found
// this way, even where the asked item is their input.
TEST(RecipeListing, ListsEveryKindWithAnOutputInRegistrationOrder) {
  Book book;
  // The empty cells are part of the listing, so the diagonal pattern is shown as written with its
  // width of 2.
  book.add({.output = "default:torch 4", .rows = {{"default:coal_lump", ""}, {"", "group:stick"}}});
  book.add({.kind = CraftKind::fuel, .input = "default:torch", .burntime = 4});
  book.add({.kind = CraftKind::cooking, .output = "default:torch", .input = "default:stick"});
  book.add({.kind = CraftKind::shapeless,
            .output = "default:mese_block",
            .list = {"bucket:water", "default:coal_lump"},
            .replacements = {{"bucket:water", "bucket:empty"}}});
  book.add({.kind = CraftKind::toolrepair, .additional_wear = -0.02});
  // A recipe of a kind the engine does not craft itself; its type text takes the place of the
  // method when it is listed.
  book.add({.kind = CraftKind::other, .type = "mill", .output = "default:torch 2"});
  book.add({.output = "default:glass", .rows = {{"default:sand"}}});

  const std::vector<CraftListing> torches =
      book.store().recipes_for_output("default:torch", book.registry);
  // Has to stop the test on a wrong size, as the lines below index into the list.
  ASSERT_EQ(torches.size(), 3U);
  EXPECT_EQ(torches[0].method, "normal");
  EXPECT_EQ(torches[0].width, 2);
  EXPECT_THAT(torches[0].items, ElementsAre("default:coal_lump", "", "", "group:stick"));
  EXPECT_EQ(torches[0].output, "default:torch 4");
  EXPECT_EQ(torches[1].method, "cooking");
  EXPECT_EQ(torches[1].width, 1);
  EXPECT_THAT(torches[1].items, ElementsAre("default:stick"));
  // Listings write the count even when it is 1, unlike the text of a stack.
  EXPECT_EQ(torches[1].output, "default:torch 1");
  EXPECT_EQ(torches[2].method, "mill");
  EXPECT_EQ(torches[2].output, "default:torch 2");

  // Listed by the output name as written, which may be an alias; the listing shows what it
  // makes now. The alias' target does not list it: the recipe is not written for it.
  const auto mese = book.store().recipes_for_output("default:mese_block", book.registry);
  ASSERT_EQ(mese.size(), 1U);
  EXPECT_EQ(mese[0].method, "normal");
  // Width 0 marks a shapeless recipe, whose items are a plain list without rows.
  EXPECT_EQ(mese[0].width, 0);
  EXPECT_THAT(mese[0].items, ElementsAre("bucket:water", "default:coal_lump"));
  EXPECT_EQ(mese[0].output, "default:mese 1");
  EXPECT_EQ(mese[0].replacements,
            (std::vector<std::pair<std::string, std::string>>{{"bucket:water", "bucket:empty"}}));
  EXPECT_TRUE(book.store().recipes_for_output("default:mese", book.registry).empty());
  // The stick is an ingredient of two recipes here but the output of none.
  EXPECT_TRUE(book.store().recipes_for_output("default:stick", book.registry).empty());
}

// Unlike a search by output, listings walks the records themselves and so also finds those whose
// written output is no registered item any more.
TEST(RecipeListing, ListingsGiveEveryRecordWithAnOutputUnderWhatItMakesNow) {
  Book book;
  book.add({.output = "default:torch 4", .rows = {{"default:coal_lump"}, {"group:stick"}}});
  book.add({.kind = CraftKind::fuel, .input = "default:torch", .burntime = 4});
  book.add({.kind = CraftKind::toolrepair, .additional_wear = -0.02});
  // Written with a name that a forced alias later takes over.
  book.add({.output = "default:furnace", .rows = {{"group:stone", "group:stone"}}});
  book.add({.kind = CraftKind::cooking, .output = "default:glass", .input = "group:sand"});
  book.add({.kind = CraftKind::other, .type = "mill", .output = "default:stick 2"});
  book.add({.kind = CraftKind::other, .type = "sifting"});  // no output: not listed
  ASSERT_TRUE(book.registry.register_craft_item("crafting:furnace", ItemDef{}).ok());
  // The target is registered first and the alias set after the recipe, so the record still holds
  // the old name while its listing shows the new one.
  ASSERT_TRUE(book.registry.register_forced_alias("default:furnace", "crafting:furnace").ok());

  const std::vector<CraftListing> all = book.store().listings(book.registry);
  std::vector<std::string> shown;
  for (const CraftListing& listing : all) {
    // One line per listing in the form "method width items -> output". The mill recipe has width 0
    // and no items, which is why its expected text has two spaces before the arrow.
    shown.push_back(listing.method + " " + std::to_string(listing.width) + " " +
                    engine::join(listing.items, ",") + " -> " + listing.output);
  }
  EXPECT_THAT(shown,
              ElementsAre("normal 1 default:coal_lump,group:stick -> default:torch 4",
                          "normal 2 group:stone,group:stone -> crafting:furnace 1",
                          "cooking 1 group:sand -> default:glass 1", "mill 0  -> default:stick 2"));

  // Walking the registered items by output misses the record written with the alias; the
  // listings hold it, and the grid makes it.
  std::size_t by_items = 0;
  // Goes through the items as a recipe viewer might. The name default:furnace is only an alias and
  // so is not among them, and asking for crafting:furnace does not find a record written under the
  // other name.
  for (const ItemDef* def : book.registry.items()) {
    for (const CraftListing& listing : book.store().recipes_for_output(def->name, book.registry)) {
      by_items += listing.output == "crafting:furnace 1" ? 1 : 0;
    }
  }
  EXPECT_EQ(by_items, 0U);
  // Asking with the name as written does find it, so the record is present and only the walk above
  // misses it.
  EXPECT_EQ(book.store().recipes_for_output("default:furnace", book.registry).size(), 1U);
  // The first member of the group stone is registered after the recipe that asks for it.
  // Membership is looked up at crafting time, so the recipe works at once.
  ASSERT_TRUE(
      book.registry.register_craft_item("default:cobble_stone", item_in({{"stone", 1}})).ok());
  EXPECT_EQ(book.craft({"default:cobble_stone", "default:cobble_stone", ""}), "crafting:furnace");
}

// Clearing compares names as written in the records and ignores counts. It covers every kind of
// recipe with that output, but for fuel only the records that name the item itself.
TEST(RecipeClearing, ClearsEveryRecipeOfAnOutputAndOnlyExactFuels) {
  Book book;
  book.add({.output = "default:glass", .rows = {{"default:sand"}}});
  book.add({.kind = CraftKind::cooking, .output = "default:glass", .input = "group:sand"});
  book.add({.kind = CraftKind::shapeless, .output = "default:glass 2", .list = {"default:mese"}});
  book.add({.output = "default:stick", .rows = {{"default:wood"}}});
  // Its output names an alias: it is not a recipe of the alias' target.
  book.add({.output = "default:furnace", .rows = {{"default:cobble"}}});
  book.add({.kind = CraftKind::fuel, .input = "group:tree", .burntime = 30});
  book.add({.kind = CraftKind::fuel, .input = "default:tree", .burntime = 35});
  // Written with a count of 1, which still names the same item and has to be cleared with the
  // record above.
  book.add({.kind = CraftKind::fuel, .input = "default:tree 1", .burntime = 36});
  book.add({.kind = CraftKind::toolrepair, .additional_wear = -0.02});
  ASSERT_TRUE(book.registry.register_forced_alias("default:furnace", "default:stone").ok());

  // The shaped, the cooking and the shapeless recipe all go, the last one although its output is
  // written with a count of 2.
  EXPECT_EQ(book.store().clear_recipes_for_output("default:glass", book.registry), 3U);
  // The furnace recipe would make default:stone through the alias, but its record says
  // default:furnace, so it stays and still crafts at the end of the test.
  EXPECT_EQ(book.store().clear_recipes_for_output("default:stone", book.registry), 0U);
  EXPECT_EQ(book.store().clear_fuel_for_item("default:tree"), 2U);
  // This item burns only through the group record, which names no single item, so there is nothing
  // to clear for it.
  EXPECT_EQ(book.store().clear_fuel_for_item("default:jungletree"), 0U);

  // Reads the raw records to show that the survivors keep their order. Fuel and tool repair have
  // no output, which leaves the space at the end of their text.
  std::vector<std::string> kinds;
  for (const CraftDef& def : book.store().records()) kinds.push_back(def.type + " " + def.output);
  EXPECT_THAT(
      kinds, ElementsAre("shaped default:stick", "shaped default:furnace", "fuel ", "toolrepair "));
  // The group fuel still burns every member, the cleared item included.
  EXPECT_EQ(book.query(CraftMethod::fuel, 1, {"default:tree"}).result.time, 30);
  // Sand was covered by the shaped recipe and by the cooking recipe through its group; neither may
  // remain in the store.
  EXPECT_EQ(book.craft({"default:sand"}), "");
  EXPECT_EQ(book.craft({"default:wood"}), "default:stick");
  EXPECT_EQ(book.craft({"default:cobble"}), "default:stone");
}

// A game whose player has a craft grid, with a bucket recipe that leaves buckets behind.
struct GridGame {
  // Declared before sam, whose initializer joins this game. Members are initialized in the order
  // of declaration, so swapping the two would use a game that is not there yet.
  testkit::TestGame game;
  testkit::PlayerDriver sam = game.join("sam");

  GridGame() {
    Registry& registry = game.server().registry();
    register_items(registry);
    Log& log = game.server().log();
    registry.recipes().register_recipe(
        {.output = "default:torch 4", .rows = {{"default:coal_lump"}, {"default:stick"}}}, log);
    registry.recipes().register_recipe({.kind = CraftKind::shapeless,
                                        .output = "default:clay",
                                        .list = {"bucket:water", "default:sand"},
                                        .replacements = {{"bucket:water", "bucket:empty"}}},
                                       log);
  }
  Inventory& inv() { return sam.player().inventory(); }
  // The preview is an ordinary one-slot inventory list that the server fills; "" means that the
  // grid makes nothing.
  std::string preview() { return inv().stack("craftpreview", 0).to_string(); }
  // Replaces the whole content of a cell, and "" empties it. It writes through the inventory
  // itself, which is the kind of change the preview has to notice.
  void put(int cell, const std::string& text) {
    auto stacks = craft_items_from_texts(game.server().registry(), {text});
    ASSERT_TRUE(stacks.ok()) << stacks.error();
    ASSERT_TRUE(inv().set_stack("craft", cell, stacks->front()));
  }
  std::vector<std::string> grid() { return texts_of(inv().list("craft")); }
};

// Cells 1 and 4 lie one above the other in the middle column, so coal and stick there make
// torches. Any further item in the grid breaks the match until it is removed again.
TEST(CraftGrid, PreviewFollowsEveryChangeOfTheGrid) {
  GridGame g;
  EXPECT_EQ(g.preview(), "");
  g.put(1, "default:coal_lump 2");
  EXPECT_EQ(g.preview(), "");
  g.put(4, "default:stick 2");
  EXPECT_EQ(g.preview(), "default:torch 4");
  g.put(7, "default:stick");
  EXPECT_EQ(g.preview(), "");
  g.put(7, "");
  EXPECT_EQ(g.preview(), "default:torch 4");
  // A move into the grid counts as a change too.
  ASSERT_TRUE(g.inv().set_stack("main", 0, ItemStack("default:sand", 1)));
  // Goes through a player's move instead of set_stack. The sand lands in cell 8, outside the
  // pattern, so the preview has to be cleared.
  EXPECT_EQ(g.sam.move_own("main", 0, "craft", 8, 1), 1);
  EXPECT_EQ(g.preview(), "");
}

// The requested count has no effect on how much is crafted. Asking for 99 and asking for 1 both
// give one full output of 4 and use up one coal and one stick.
TEST(CraftGrid, TakingFromThePreviewCraftsOncePerTake) {
  GridGame g;
  g.put(0, "default:coal_lump 2");
  g.put(3, "default:stick 3");
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 5, 99), 4);
  EXPECT_EQ(g.inv().stack("main", 5).to_string(), "default:torch 4");
  EXPECT_EQ(g.grid()[0], "default:coal_lump");
  EXPECT_EQ(g.grid()[3], "default:stick 2");
  // The preview is filled again right after the take, as a coal and two sticks are left.
  EXPECT_EQ(g.preview(), "default:torch 4");
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 5, 1), 4);
  EXPECT_EQ(g.inv().stack("main", 5).to_string(), "default:torch 8");
  EXPECT_EQ(g.grid()[0], "");
  // The coal is gone and one stick remains, so the pattern is incomplete.
  EXPECT_EQ(g.preview(), "");
  // Nothing left to craft.
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 6, 1), 0);
}

// Each refused move returns 0 and must leave the grid, the target and the preview as they were. An
// output is not split up to fill a partly free slot.
TEST(CraftGrid, PreviewTakesNothingInAndTakesGoOnlyWhereTheWholeOutputFits) {
  GridGame g;
  g.put(0, "default:coal_lump");
  g.put(3, "default:stick");
  ASSERT_TRUE(g.inv().set_stack("main", 0, ItemStack("default:sand", 1)));
  // A stack of 97 has room for 2 more, fewer than the 4 torches of one craft.
  ASSERT_TRUE(g.inv().set_stack("main", 1, ItemStack("default:torch", 97)));
  EXPECT_EQ(g.sam.move_own("main", 0, "craftpreview", 0, 1), 0);
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 0, 1), 0) << "another item there";
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 1, 1), 0) << "only 2 of 4 fit";
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "craft", 8, 1), 0) << "into the grid";
  EXPECT_EQ(g.inv().stack("main", 0).to_string(), "default:sand");
  EXPECT_EQ(g.preview(), "default:torch 4");
  EXPECT_EQ(g.grid()[0], "default:coal_lump");
}

// One inventory is carried through all four stages, so the clay in the first main slot counts the
// crafts: 1, 2, 3, and still 3 after the refused one.
TEST(CraftGrid, ReplacementsStayInTheGridThenGoToMainThenToTheCraftResult) {
  GridGame g;
  // The cell empties: the empty bucket takes its place.
  g.put(0, "bucket:water");
  g.put(1, "default:sand 3");
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 0, 1), 1);
  EXPECT_EQ(g.grid()[0], "bucket:empty");
  EXPECT_EQ(g.grid()[1], "default:sand 2");
  // The empty bucket now in cell 0 is no ingredient, so there is nothing more to make although
  // sand is left.
  EXPECT_EQ(g.preview(), "");

  // The cell still holds water: the empty bucket goes to "main".
  g.put(0, "bucket:water 3");
  EXPECT_EQ(g.preview(), "default:clay");
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 0, 1), 1);
  EXPECT_EQ(g.grid()[0], "bucket:water 2");
  // Slot 0 holds the clay, so the empty bucket goes to the next free slot.
  EXPECT_EQ(g.inv().stack("main", 1).to_string(), "bucket:empty");
  EXPECT_EQ(g.inv().stack("main", 0).to_string(), "default:clay 2");

  // "main" full: it is kept in "craftresult" and the player is told.
  for (int i = 1; i < g.inv().size("main"); ++i) {
    ASSERT_TRUE(g.inv().set_stack("main", i, ItemStack("default:stone", 99)));
  }
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 0, 1), 1);
  EXPECT_EQ(g.inv().stack("craftresult", 0).to_string(), "bucket:empty");
  // The player gets a message, as the bucket ends up in a slot where it is not expected; the log
  // carries a line about it too.
  EXPECT_THAT(g.sam.last_chat(), HasSubstr("bucket:empty is kept in the craft result slot"));
  EXPECT_TRUE(g.game.logged(LogLevel::info, "bucket:empty is kept in craftresult"));

  // No room anywhere: nothing is crafted and nothing changes.
  ASSERT_TRUE(g.inv().set_stack("craftresult", 0, ItemStack("default:stone", 99)));
  // Two buckets again, since a single one would leave its cell free for the empty bucket and the
  // craft would succeed.
  g.put(0, "bucket:water 2");
  g.put(1, "default:sand");
  // The preview depends on the grid alone. That there is no room for the replacement is only found
  // out when the output is taken.
  ASSERT_EQ(g.preview(), "default:clay");
  const std::vector<std::string> before = g.grid();
  EXPECT_EQ(g.sam.move_own("craftpreview", 0, "main", 0, 1), 0);
  // The room for replacements has to be known before any ingredient is used, otherwise a refused
  // craft would cost the player items.
  EXPECT_EQ(g.grid(), before);
  EXPECT_EQ(g.inv().stack("main", 0).to_string(), "default:clay 3");
  EXPECT_EQ(g.inv().stack("craftresult", 0).to_string(), "default:stone 99");
  EXPECT_THAT(g.sam.last_chat(), HasSubstr("nothing was crafted"));
}

}  // namespace
}  // namespace engine
