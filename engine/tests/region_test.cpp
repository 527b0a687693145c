// Bulk region access: read_region and write_region against what the per-node writes do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;

// A registry with plain and hooked nodes and a map with the blocks of 0..31 on x and 0..15 on
// y and z loaded (two blocks side by side), recording the hooks and callbacks that ran.
class RegionTest : public ::testing::Test {
 protected:
  RegionTest() {
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
    EXPECT_TRUE(
        registry.register_node("test:glass", NodeDef{.lit = true, .sunlight_through = true}));
    EXPECT_TRUE(registry.register_node(
        "test:torch", NodeDef{.lit = true, .sunlight_through = true, .light_source = 13}));
    NodeDef made;
    // The hook writes "k" as well as "made". The tests' buffers also carry "k", so its final value
    // tells which of the two wrote last.
    made.constructed = [this](const NodePos& p) {
      hooks.push_back("constructed " + pos_text(p));
      map.meta(p).set_text("made", "by hook");
      map.meta(p).set_text("k", "hook");
    };
    EXPECT_TRUE(registry.register_node("test:made", std::move(made)));
    NodeDef unmade;
    unmade.destructed = [this](const NodePos& p) { hooks.push_back("destructed " + pos_text(p)); };
    EXPECT_TRUE(registry.register_node("test:unmade", std::move(unmade)));
    map.load_area({0, 0, 0}, {31, 15, 15});
    // Logged twice on purpose: regions holds the box, while the bare word in hooks shows where the
    // callback falls among the hooks.
    map.on_region_change([this](const NodePos& lo, const NodePos& hi) {
      regions.push_back(pos_text(lo) + " " + pos_text(hi));
      hooks.push_back("region");
    });
    // Records changes reported node by node, so that a test can show a region write reports none.
    map.on_node_change(
        [this](const NodePos& p, ContentId, ContentId) { node_changes.push_back(p); });
  }

  // A buffer of the box filled with one node.
  RegionBuffer filled(const NodePos& p1, const NodePos& p2, const std::string& name,
                      std::uint8_t param2 = 0) {
    // blank() leaves ignore in the cells, which a write would skip, so every cell gets the id
    // here. param1 stays 0 unless the test sets it.
    RegionBuffer r = RegionBuffer::blank(p1, p2);
    std::fill(r.content.begin(), r.content.end(), map.content_id_of(name));
    std::fill(r.param2.begin(), r.param2.end(), param2);
    return r;
  }

  Registry registry;
  Log log;
  Map map{registry, log};
  std::vector<std::string> hooks;
  std::vector<std::string> regions;
  std::vector<NodePos> node_changes;
};

TEST_F(RegionTest, CellsLieInZYXOrderFromTheLowCornerWhateverTheCornersOrder) {
  map.set_node({3, 1, 2}, {"test:stone", 5, 6});
  // The high corner comes first; lo is the smaller value on each axis.
  const RegionBuffer r = map.read_region({4, 2, 3}, {2, 0, 1});
  EXPECT_EQ(r.lo, (NodePos{2, 0, 1}));
  EXPECT_EQ(r.size, (NodePos{3, 3, 3}));
  EXPECT_EQ(r.hi(), (NodePos{4, 2, 3}));
  // x runs fastest, then y, then z: in a box of 3 by 3 by 3 the offset (1,1,1) is 1 * 9 + 1 * 3 +
  // 1 = 13. Offsets count from lo, so this is the node at (3,1,2).
  const std::size_t i = r.index({1, 1, 1});
  EXPECT_EQ(i, 13u);
  EXPECT_EQ(r.offset(i), (NodePos{1, 1, 1}));
  EXPECT_EQ(registry.content_name(r.content[i]), "test:stone");
  EXPECT_EQ(r.param1[i], 5);
  EXPECT_EQ(r.param2[i], 6);
  EXPECT_EQ(registry.content_name(r.content[0]), "air");
}

TEST_F(RegionTest, UnloadedBlocksReadIgnoreWithParamsZeroAndNoMetadata) {
  map.set_node({31, 0, 0}, {"test:stone", 1, 2});
  map.meta({31, 0, 0}).set_text("k", "v");
  // x = 31 is the last loaded column and x = 32 the first unloaded one, so the two cells show both
  // sides of the edge.
  const RegionBuffer r = map.read_region({31, 0, 0}, {32, 0, 0}, RegionData::with_meta);
  EXPECT_EQ(registry.content_name(r.content[0]), "test:stone");
  EXPECT_EQ(r.content[1], content_ignore);
  EXPECT_EQ(r.param1[1], 0);
  EXPECT_EQ(r.param2[1], 0);
  EXPECT_EQ(r.meta.size(), 1u);
  EXPECT_TRUE(map.read_region({31, 0, 0}, {31, 0, 0}).meta.empty());  // nodes only
}

TEST_F(RegionTest, UnloadedCellsReadParamsZeroWhereAnEarlierBufferLeftOthers) {
  // A buffer of set params dropped first, so the next one may grow into its memory.
  RegionBuffer lit = filled({0, 0, 0}, {31, 15, 15}, "test:stone", 9);
  std::fill(lit.param1.begin(), lit.param1.end(), std::uint8_t{7});
  static_cast<void>(map.write_region(lit, RegionWrite::set));
  // Reads 32 * 16 * 16 = 8192 cells, all with params 7 and 9, and drops them at once. The next
  // read has the same number of cells, so leftovers would fit it exactly.
  static_cast<void>(map.read_region({0, 0, 0}, {31, 15, 15}));
  const RegionBuffer r = map.read_region({16, 0, 0}, {47, 15, 15});
  for (std::size_t i = 0; i < r.cells(); ++i) {
    // The box starts at x = 16, so offsets below 16 are x = 16..31, the loaded block; the rest is
    // unloaded.
    const bool loaded = r.offset(i).x < 16;
    ASSERT_EQ(r.content[i], loaded ? map.content_id_of("test:stone") : content_ignore) << i;
    ASSERT_EQ(r.param1[i], loaded ? 7 : 0) << i;
    ASSERT_EQ(r.param2[i], loaded ? 9 : 0) << i;
  }
}

TEST_F(RegionTest, ARoundTripCarriesContentParamsMetadataInventoriesAndTimers) {
  map.set_node({14, 3, 4}, {"test:stone", 7, 3});
  map.meta({14, 3, 4}).set_text("owner", "ann");
  Inventory* inv = map.meta({14, 3, 4}).inventory();
  inv->set_size("main", 4);
  inv->set_stack("main", 2, ItemStack("test:stone", 5));
  // The timer sits on the neighbour, a node of air without metadata, so metadata and timers have
  // to travel independently of each other.
  map.timer({15, 3, 4}).set(10, 2.5);
  const RegionBuffer source = map.read_region({14, 3, 4}, {15, 4, 4}, RegionData::with_meta);
  // Asserted, because the checks further down use at(0) on this metadata.
  ASSERT_EQ(source.meta.size(), 1u);
  ASSERT_EQ(source.timers.size(), 1u);

  RegionBuffer moved = source;
  // Changing lo is all it takes to move a buffer: cells, metadata and timers are indexed from the
  // low corner and hold no map positions.
  moved.lo = {17, 3, 4};  // across the block border
  // Air counts as written: one stone and three cells of air make 4.
  EXPECT_EQ(map.write_region(moved, RegionWrite::set), 4);
  EXPECT_EQ(map.get_node({17, 3, 4}), (Node{"test:stone", 7, 3}));
  EXPECT_EQ(map.meta({17, 3, 4}).text("owner"), "ann");
  EXPECT_EQ(map.meta({17, 3, 4}).inventory()->stack("main", 2).to_string(), "test:stone 5");
  EXPECT_TRUE(map.timer({18, 3, 4}).is_started());
  EXPECT_EQ(map.timer({18, 3, 4}).timeout(), 10);
  EXPECT_EQ(map.timer({18, 3, 4}).elapsed(), 2.5);
  const RegionBuffer back = map.read_region({17, 3, 4}, {18, 4, 4}, RegionData::with_meta);
  EXPECT_EQ(back.content, source.content);
  EXPECT_EQ(back.param1, source.param1);
  EXPECT_EQ(back.param2, source.param2);
  EXPECT_EQ(back.timers, source.timers);
  // Index 0 is the low corner, where the stone with the metadata lies in both boxes.
  EXPECT_EQ(back.meta.at(0).fields(), source.meta.at(0).fields());
  EXPECT_EQ(back.meta.at(0).inventory(), source.meta.at(0).inventory());
}

TEST_F(RegionTest, SetRunsDestructedThenCellsThenConstructedInNodeOrderOnlyWhereDefined) {
  // Block order would visit x = 20 (second block) after x = 2 for both z; node order does not.
  map.set_node({20, 0, 0}, {"test:unmade"});
  map.set_node({2, 0, 1}, {"test:unmade"});
  map.set_node({3, 0, 0}, {"test:stone"});
  map.meta({3, 0, 0}).set_text("old", "gone");
  map.timer({3, 0, 0}).start(5);
  // Placing the nodes was logged too; from here on the logs hold the region write alone.
  hooks.clear();
  node_changes.clear();
  // The box is 21 by 1 by 2, so 42 cells. Index 20 is (20,0,0) and index 23 is (2,0,1), which is
  // why the destructed hook at x = 20 runs first.
  RegionBuffer r = filled({0, 0, 0}, {20, 0, 1}, "test:stone");
  r.content[r.index({3, 0, 0})] = map.content_id_of("test:made");
  r.content[r.index({1, 0, 1})] = map.content_id_of("test:made");
  r.meta.emplace(r.index({3, 0, 0}), NodeMeta(&registry));
  r.meta.at(r.index({3, 0, 0})).set_text("k", "buffer");

  EXPECT_EQ(map.write_region(r, RegionWrite::set), 42);
  // Every destructed hook has run before the first constructed one, and the region callback falls
  // between the two groups.
  EXPECT_THAT(hooks, ElementsAre("destructed (20,0,0)", "destructed (2,0,1)", "region",
                                 "constructed (3,0,0)", "constructed (1,0,1)"));
  // The buffer's metadata goes in last, over what the hook wrote; the old field is gone.
  EXPECT_EQ(map.meta({3, 0, 0}).fields(), (std::map<std::string, std::string>{{"k", "buffer"}}));
  EXPECT_FALSE(map.timer({3, 0, 0}).is_started());
  // The buffer has no metadata for this cell, so what the hook wrote stays.
  EXPECT_EQ(map.meta({1, 0, 1}).text("made"), "by hook");
  EXPECT_THAT(regions, ElementsAre("(0,0,0) (20,0,1)"));
  // A region write reports its box once and does not call the callback for single nodes.
  EXPECT_TRUE(node_changes.empty());
}

TEST_F(RegionTest, SwapKeepsMetadataAndTimersRunsNoHookAndIgnoresTheBuffersMetadata) {
  map.set_node({5, 5, 5}, {"test:unmade", 9, 1});
  map.meta({5, 5, 5}).set_text("k", "kept");
  map.timer({5, 5, 5}).start(3);
  hooks.clear();
  // The old node has a destructed hook and the new one a constructed hook, so a swap that ran
  // either kind would show in the log.
  RegionBuffer r = filled({5, 5, 5}, {5, 5, 5}, "test:made", 2);
  r.param1[0] = 4;
  r.meta.emplace(0, NodeMeta(&registry));
  r.meta.at(0).set_text("k", "buffer");
  EXPECT_EQ(map.write_region(r, RegionWrite::swap), 1);
  EXPECT_EQ(map.get_node({5, 5, 5}), (Node{"test:made", 4, 2}));
  EXPECT_EQ(map.meta({5, 5, 5}).text("k"), "kept");
  EXPECT_TRUE(map.timer({5, 5, 5}).is_started());
  // The region callback is no node hook, and a swap still calls it.
  EXPECT_THAT(hooks, ElementsAre("region"));
}

TEST_F(RegionTest, IgnoreCellsAndUnloadedBlocksAreLeftAloneAndNotCounted) {
  map.set_node({1, 1, 1}, {"test:unmade"});
  hooks.clear();
  // A single row from x = 0, so the cell index equals x. Of its 41 cells one is ignore and nine
  // are unloaded, which leaves 31.
  RegionBuffer r = filled({0, 1, 1}, {40, 1, 1}, "test:stone");
  r.content[1] = content_ignore;                         // (1,1,1)
  EXPECT_EQ(map.write_region(r, RegionWrite::set), 31);  // 0 and 2..31; 32..40 not loaded
  EXPECT_EQ(map.get_node({1, 1, 1}).name, "test:unmade");
  EXPECT_EQ(map.get_node({31, 1, 1}).name, "test:stone");
  EXPECT_THAT(hooks, ElementsAre("region"));
  // Loading the block afterwards shows that the write was dropped for it and not held back until
  // it loads.
  map.load_area({32, 1, 1}, {32, 1, 1});
  EXPECT_EQ(map.get_node({32, 1, 1}).name, "air");

  hooks.clear();
  // A blank buffer is all ignore, and the one after it lies wholly in unloaded blocks. Either way
  // the count is 0.
  EXPECT_EQ(map.write_region(RegionBuffer::blank({0, 0, 0}, {3, 3, 3}), RegionWrite::set), 0);
  EXPECT_EQ(map.write_region(filled({100, 0, 0}, {101, 0, 0}, "test:stone"), RegionWrite::swap), 0);
  EXPECT_TRUE(hooks.empty());  // nothing written: no callback either
}

TEST_F(RegionTest, AHookThatUnloadsABlockLeavesItsCellsUnwritten) {
  map.set_node({0, 0, 0}, {"test:unmade"});
  NodeDef unloading;
  // Pulls the block of x = 16..31 out of the map while the write is under way.
  unloading.destructed = [this](const NodePos&) { map.unload_area({16, 0, 0}, {16, 0, 0}); };
  ASSERT_TRUE(registry.register_node("test:unloading", std::move(unloading)));
  map.set_node({1, 0, 0}, {"test:unloading"});
  // Of 18 cells, x = 0..15 are written, and 16 and 17 went with their block. Whether a block is
  // loaded therefore has to be settled after the destructed hooks have run, not before.
  EXPECT_EQ(map.write_region(filled({0, 0, 0}, {17, 0, 0}, "test:stone"), RegionWrite::set), 16);
  // Takes a block position, not a node position: block 1 on x holds the nodes 16..31.
  EXPECT_FALSE(map.is_block_loaded({1, 0, 0}));
}

// Writes of whole block rows of one id against the same cells written one by one, each in a
// map of its own: cells, indexes, layout revision and hooks agree, ignore cells included.
TEST(RegionRows, WholeRowsOfOneIdWriteAsTheCellsOneByOne) {
  // Both maps of a case share this registry, so content ids can be compared and passed between
  // them. They share the hook log too, which is why it is cleared between the two ways of writing.
  Registry registry;
  Log log;
  std::vector<std::string> hooks;
  ASSERT_TRUE(registry.register_node("test:stone", NodeDef{}));
  ASSERT_TRUE(registry.register_node("test:glass", NodeDef{}));
  NodeDef made;
  made.constructed = [&hooks](const NodePos& p) { hooks.push_back("constructed " + pos_text(p)); };
  ASSERT_TRUE(registry.register_node("test:made", std::move(made)));
  NodeDef unmade;
  unmade.destructed = [&hooks](const NodePos& p) { hooks.push_back("destructed " + pos_text(p)); };
  ASSERT_TRUE(registry.register_node("test:unmade", std::move(unmade)));
  struct Case {
    const char* name;
    NodePos p1, p2;
    // Map positions, not offsets; the low corner is taken off when they are looked up in the
    // buffer.
    std::vector<NodePos> ignored;
  };
  const Case cases[] = {
      {"test:stone", {0, 0, 0}, {31, 15, 15}, {}},           // two whole blocks
      {"test:stone", {0, 2, 3}, {15, 9, 3}, {}},             // rows of a block
      {"test:glass", {0, 0, 0}, {31, 15, 15}, {{3, 4, 5}}},  // one cell left alone
      {"air", {0, 0, 0}, {15, 15, 15}, {}},                  // all but one cell as it was
      {"test:made", {16, 0, 0}, {31, 1, 0}, {}},             // a constructed hook on each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + pos_text(c.p1) + " " + pos_text(c.p2));
    Map by_region(registry, log);
    Map by_cell(registry, log);
    // Both maps start with the same two odd nodes. The one at (20,1,0) gives the boxes that cover
    // it a destructed hook to run: the last case logs 1 destructed and 32 constructed.
    for (Map* m : {&by_region, &by_cell}) {
      m->load_area({0, 0, 0}, {31, 15, 15});
      m->set_node({7, 7, 7}, {"test:glass", 2, 3});
      m->set_node({20, 1, 0}, {"test:unmade"});
    }
    RegionBuffer r = RegionBuffer::blank(c.p1, c.p2, by_region.content_id_of(c.name));
    // Together with the blank buffer's param1 of 0 this matches the params 0 and 1 given to
    // set_content below.
    std::fill(r.param2.begin(), r.param2.end(), 1);
    for (const NodePos& p : c.ignored) r.content[r.index(p - r.lo)] = content_ignore;
    hooks.clear();
    const std::uint64_t revision = by_region.layout_revision();
    EXPECT_EQ(by_region.write_region(r, RegionWrite::set),
              static_cast<long long>(r.cells() - c.ignored.size()));
    const std::vector<std::string> region_hooks = hooks;
    hooks.clear();
    bool changed = false;
    for (std::size_t i = 0; i < r.cells(); ++i) {
      if (r.content[i] == content_ignore) continue;
      const NodePos p = r.lo + r.offset(i);
      // Has to be read before the cell is overwritten. Only a different id counts as a change of
      // layout; new params alone do not.
      changed |= by_cell.get_content(p) != r.content[i];
      by_cell.set_content(p, r.content[i], 0, 1);
    }
    // The revision moves if at least one id changed and stays put otherwise. How far it moves is
    // left open.
    EXPECT_EQ(by_region.layout_revision() != revision, changed);
    // The same hooks, though a region write runs every destructed hook first.
    EXPECT_THAT(region_hooks, ::testing::UnorderedElementsAreArray(hooks));
    const RegionBuffer got = by_region.read_region({0, 0, 0}, {31, 15, 15});
    const RegionBuffer expected = by_cell.read_region({0, 0, 0}, {31, 15, 15});
    EXPECT_EQ(got.content, expected.content);
    EXPECT_EQ(got.param1, expected.param1);
    EXPECT_EQ(got.param2, expected.param2);
    // These are block positions, the two blocks that are loaded.
    for (const NodePos& bp : {NodePos{0, 0, 0}, NodePos{1, 0, 0}}) {
      const auto& a = by_region.content_index(bp)->entries();
      const auto& b = by_cell.content_index(bp)->entries();
      // Asserted, since the loop indexes both lists by the same k. The entries must agree in order
      // too, not just as a set.
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].id, b[k].id);
        EXPECT_EQ(a[k].count, b[k].count);
        EXPECT_EQ(a[k].nodes, b[k].nodes);
      }
    }
  }
}

TEST_F(RegionTest, ContentIndexesFollowSoSearchesAndNodeActionsSeeTheNewContent) {
  const ContentId stone = map.content_id_of("test:stone");
  map.write_region(filled({10, 2, 2}, {20, 3, 2}, "test:stone"), RegionWrite::set);
  // Asserted, because the next line dereferences the result.
  ASSERT_NE(map.content_index({0, 0, 0})->find(stone), nullptr);
  // The box has 11 by 2 nodes. x = 10..15 gives 6 * 2 = 12 in the first block and x = 16..20 gives
  // 5 * 2 = 10 in the second.
  EXPECT_EQ(map.content_index({0, 0, 0})->find(stone)->count, 12);
  EXPECT_EQ(map.content_index({1, 0, 0})->find(stone)->count, 10);
  EXPECT_EQ(map.count_in_box({0, 0, 0}, {31, 15, 15}, {"test:stone"}), 22);
  map.write_region(filled({10, 2, 2}, {20, 3, 2}, "test:glass"), RegionWrite::swap);
  // When the last stone is gone its entry goes too: find() returns null, not an entry with a count
  // of 0.
  EXPECT_EQ(map.content_index({0, 0, 0})->find(stone), nullptr);
  EXPECT_EQ(map.count_in_box({0, 0, 0}, {31, 15, 15}, {"test:glass"}), 22);
}

TEST_F(RegionTest, SavingFindsOnlyTheBlocksThatWereWritten) {
  // Clears the marks left by the fixture's setup, or both blocks might be listed whatever the
  // write does.
  for (const NodePos& bp : map.changed_blocks()) map.mark_block_saved(bp);
  RegionBuffer r = filled({0, 0, 0}, {31, 0, 0}, "test:stone");
  // The row starts at x = 0, so the index is x. The second block lies inside the box, but gets no
  // cell and must not be marked.
  for (int x = 16; x < 32; ++x) r.content[static_cast<std::size_t>(x)] = content_ignore;
  map.write_region(r, RegionWrite::set);
  EXPECT_THAT(map.changed_blocks(), ElementsAre(NodePos{0, 0, 0}));
  // Reading, metadata included, must not mark a block as changed.
  static_cast<void>(map.read_region({0, 0, 0}, {31, 15, 15}, RegionData::with_meta));
  EXPECT_THAT(map.changed_blocks(), ElementsAre(NodePos{0, 0, 0}));
}

// A map of nodes without hooks: blocks 0..2 on x, 0..1 on y and z loaded but for (1,1,1), a
// scatter of nodes, params, metadata with inventories, timers and a cell of ignore.
struct CopyWorld {
  explicit CopyWorld(Registry& registry) : map(registry, log) {
    map.load_area({0, 0, 0}, {47, 31, 31});
    map.unload_area({16, 16, 16}, {16, 16, 16});
    const ContentId ids[3] = {map.content_id_of("test:stone"), map.content_id_of("test:glass"),
                              content_air};
    unsigned seed = 7;
    // A fixed seed makes every CopyWorld the same, which the comparison of two of them rests on.
    // Unsigned arithmetic wraps by definition, so the overflow is intended. The assignment comes
    // before the comma; the shifted new seed is what is returned.
    auto next = [&seed] { return seed = seed * 1103515245U + 12345U, seed >> 16; };
    for (int z = 0; z < 32; ++z)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
          // Drawn before the loaded check, so unloaded cells use up a number as well and a node's
          // value depends on its position in the scan alone.
          const unsigned r = next();
          if (!map.is_loaded({x, y, z})) continue;
          // The casts keep the low 8 bits, so the params take values over the whole byte range.
          map.set_content({x, y, z}, ids[r % 3], static_cast<std::uint8_t>(r >> 2),
                          static_cast<std::uint8_t>(r >> 10));
          if (r % 29 == 0) {
            map.meta({x, y, z}).set_text("k", pos_text(NodePos{x, y, z}));
            map.meta({x, y, z}).inventory()->set_size("main", 1);
            map.meta({x, y, z}).inventory()->set_stack("main", 0,
                                                       ItemStack("test:stone", 1 + r % 7));
          }
          // The elapsed time is 0 to 4, below the timeout of 10.
          if (r % 31 == 0) map.timer({x, y, z}).set(10, r % 5);
        }
    // An ignore cell inside a loaded block: a copy has to leave the node alone that it would land
    // on.
    map.set_content({5, 6, 7}, content_ignore);
    map.on_region_change([this](const NodePos& lo, const NodePos& hi) {
      regions.push_back(pos_text(lo) + " " + pos_text(hi));
    });
  }
  // Declared before map, whose constructor takes it.
  Log log;
  Map map;
  std::vector<std::string> regions;
};

// The direct copy against the buffer read first and written after, on a table of boxes that
// overlap along each axis and both ways, cross block borders, reach unloaded blocks or not.
TEST(RegionCopy, CopyingBlockToBlockGivesWhatTheBufferedCopyGives) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("test:stone", NodeDef{}));
  ASSERT_TRUE(registry.register_node("test:glass", NodeDef{}));
  struct Case {
    // to is the place for the low corner of the box, whichever way round p1 and p2 are given.
    NodePos p1, p2, to;
  };
  // Overlap makes the order of copying matter. In the +x case x = 3 goes to 8; if that were
  // written before 8 had been read, x = 13 would receive the wrong node. A shift the other way
  // needs the opposite order, hence both signs.
  const Case cases[] = {
      {{0, 0, 0}, {15, 15, 15}, {16, 0, 0}},       // whole blocks side by side
      {{0, 0, 0}, {15, 15, 15}, {16, 16, 16}},     // into the unloaded block
      {{3, 2, 1}, {20, 9, 12}, {8, 2, 1}},         // overlapping, +x
      {{3, 2, 1}, {20, 9, 12}, {-2, 2, 1}},        // overlapping, -x, partly outside
      {{3, 2, 1}, {20, 9, 12}, {3, 7, 1}},         // overlapping, +y
      {{3, 2, 4}, {20, 9, 12}, {3, 2, 1}},         // overlapping, -z
      {{2, 3, 4}, {30, 28, 20}, {5, 1, 9}},        // overlapping on all three axes
      {{10, 10, 10}, {25, 25, 25}, {11, 10, 10}},  // from the unloaded block, by one
      {{40, 20, 20}, {20, 10, 5}, {18, 12, 6}},    // corners in any order
      {{4, 5, 6}, {6, 7, 8}, {4, 5, 6}},           // onto itself
      {{0, 0, 0}, {47, 31, 31}, {0, 0, 1}},        // everything, by one along z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pos_text(c.p1) + " " + pos_text(c.p2) + " to " + pos_text(c.to));
    CopyWorld direct(registry);
    CopyWorld buffered(registry);
    // The two worlds are built alike, so one starting revision serves for both.
    const std::uint64_t revision = buffered.map.layout_revision();
    // The whole source is in the buffer before the first write, so overlap cannot disturb it. That
    // makes this way the yardstick.
    RegionBuffer r = buffered.map.read_region(c.p1, c.p2, RegionData::with_meta);
    r.lo = c.to;
    const long long want = buffered.map.write_region(r, RegionWrite::set);
    EXPECT_EQ(direct.map.copy_region(c.p1, c.p2, c.to), want);
    EXPECT_EQ(direct.regions, buffered.regions);
    EXPECT_EQ(direct.map.layout_revision() - revision, buffered.map.layout_revision() - revision);
    EXPECT_EQ(direct.map.changed_blocks(), buffered.map.changed_blocks());
    // The indexes are compared as well as the cells, since equal cells alone would not show a
    // stale index.
    for (const NodePos& bp : buffered.map.loaded_blocks()) {
      const auto& got = direct.map.content_index(bp)->entries();
      const auto& expected = buffered.map.content_index(bp)->entries();
      ASSERT_EQ(got.size(), expected.size()) << pos_text(bp);
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].id, expected[k].id);
        EXPECT_EQ(got[k].count, expected[k].count);
        EXPECT_EQ(got[k].nodes, expected[k].nodes);
      }
    }
    // Loaded only now, after the copies and the checks on changed blocks. Both maps must show the
    // same there, so cells aimed at the unloaded block cannot have slipped in by one way alone.
    direct.map.load_area({16, 16, 16}, {16, 16, 16});
    buffered.map.load_area({16, 16, 16}, {16, 16, 16});
    const RegionBuffer got = direct.map.read_region({0, 0, 0}, {47, 31, 31}, RegionData::with_meta);
    const RegionBuffer expected =
        buffered.map.read_region({0, 0, 0}, {47, 31, 31}, RegionData::with_meta);
    EXPECT_EQ(got.content, expected.content);
    EXPECT_EQ(got.param1, expected.param1);
    EXPECT_EQ(got.param2, expected.param2);
    EXPECT_EQ(got.timers, expected.timers);
    ASSERT_EQ(got.meta.size(), expected.meta.size());
    // Both iterators move in step and only a is tested for the end; the equal sizes asserted above
    // keep b from running past its own.
    for (auto a = got.meta.begin(), b = expected.meta.begin(); a != got.meta.end(); ++a, ++b) {
      EXPECT_EQ(a->first, b->first);
      EXPECT_EQ(a->second.fields(), b->second.fields());
      EXPECT_EQ(a->second.inventory(), b->second.inventory());
    }
  }
}

// With a hooked node in either box the copy takes the buffered way: hooks run as there.
TEST_F(RegionTest, ACopyWithHookedNodesRunsTheirHooksAsAWriteDoes) {
  // Registering types with hooks is not enough: what counts is whether such a node stands in the
  // box.
  EXPECT_FALSE(map.holds_hooked_nodes({0, 0, 0}, {31, 15, 15}));
  map.set_node({1, 0, 0}, {"test:made"});
  map.set_node({17, 0, 0}, {"test:unmade"});
  hooks.clear();
  EXPECT_TRUE(map.holds_hooked_nodes({0, 0, 0}, {2, 0, 0}));
  // The corners may come in any order here too.
  EXPECT_TRUE(map.holds_hooked_nodes({31, 15, 15}, {16, 0, 0}));
  // x = 0..2 goes to 16..18, so the node with a constructed hook at 1 lands on the one with a
  // destructed hook at 17. The two cells of air count as well, which makes 3.
  EXPECT_EQ(map.copy_region({0, 0, 0}, {2, 0, 0}, {16, 0, 0}), 3);
  // The source at (1,0,0) stays as it is and runs no hook; only the target does.
  EXPECT_THAT(hooks, ElementsAre("destructed (17,0,0)", "region", "constructed (17,0,0)"));
  EXPECT_EQ(map.get_node({17, 0, 0}).name, "test:made");
}

// The same change by a region write and by set_node, each in a map of its own: every node's
// light must agree.
TEST(RegionLight, ARegionWriteLightsAsTheSameSetNodeChangesDo) {
  const NodePos lo{0, 0, 0};
  const NodePos hi{31, 31, 31};
  Registry registry;
  Log log;
  ASSERT_TRUE(registry.register_node("test:stone", NodeDef{}));
  ASSERT_TRUE(registry.register_node(
      "test:torch", NodeDef{.lit = true, .sunlight_through = true, .light_source = 13}));
  Map by_region(registry, log);
  Map by_node(registry, log);
  // Each model follows its own map, so the two never share light.
  LightModel region_light(by_region);
  LightModel node_light(by_node);
  by_region.load_area(lo, hi);
  by_node.load_area(lo, hi);
  // A roof with a torch under it, then a wall across the room and the torch moved.
  auto change = [&](const NodePos& p1, const NodePos& p2, const std::string& name) {
    // The region write takes the box in one go, while by_node gets the same nodes one set_node at
    // a time.
    RegionBuffer r = RegionBuffer::blank(p1, p2);
    std::fill(r.content.begin(), r.content.end(), by_region.content_id_of(name));
    by_region.write_region(r, RegionWrite::set);
    for (int z = r.lo.z; z <= r.hi().z; ++z)
      for (int y = r.lo.y; y <= r.hi().y; ++y)
        for (int x = r.lo.x; x <= r.hi().x; ++x) by_node.set_node({x, y, z}, Node{name});
  };
  change({0, 20, 0}, {31, 20, 31}, "test:stone");
  change({8, 5, 8}, {8, 5, 8}, "test:torch");
  // Light is read once in the middle, so the later changes meet models that have already given an
  // answer and have to bring it up to date.
  static_cast<void>(region_light.levels_at({0, 0, 0}));
  static_cast<void>(node_light.levels_at({0, 0, 0}));
  // Reaches from the floor to just under the roof at y = 20 and across all of z, dividing the room
  // at x = 12.
  change({12, 0, 0}, {12, 19, 31}, "test:stone");
  change({8, 5, 8}, {8, 5, 8}, "air");
  // The new torch stands on the other side of the wall from the old one.
  change({20, 3, 20}, {20, 3, 20}, "test:torch");
  // Opens 3 by 3 nodes of the roof, which lets light in from above as well.
  change({4, 20, 4}, {6, 20, 6}, "air");
  int mismatches = 0;
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) {
        // The right side of && runs only for a mismatch, so all of them are counted but just the
        // first five are named.
        if (region_light.levels_at({x, y, z}) != node_light.levels_at({x, y, z}) &&
            ++mismatches <= 5) {
          ADD_FAILURE() << "at " << pos_text(NodePos{x, y, z});
        }
      }
  EXPECT_EQ(mismatches, 0);
  // A fixed value, as two models could agree and both be wrong. The torch gives 13, and one node
  // away 12 is left.
  EXPECT_EQ(region_light.levels_at({20, 4, 20})->night, 12);
}

}  // namespace
}  // namespace engine
