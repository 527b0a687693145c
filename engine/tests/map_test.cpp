#include "engine/map.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/registry.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A registry with a few nodes, a map with the block around the origin loaded, and a record
// of the hooks that ran.
class MapTest : public ::testing::Test {
 protected:
  MapTest() {
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{.groups = {{"cracky", 3}}}));
    EXPECT_TRUE(registry.register_node("test:wood", NodeDef{.groups = {{"flammable", 2}}}));
    NodeDef hooked;
    hooked.constructed = [this](const NodePos& p) {
      hooks.push_back("constructed " + pos_text(p));
    };
    hooked.destructed = [this](const NodePos& p) { hooks.push_back("destructed " + pos_text(p)); };
    EXPECT_TRUE(registry.register_node("test:hooked", std::move(hooked)));
    map.load_area({0, 0, 0}, {15, 15, 15});
  }

  Registry registry;
  Log log;
  Map map{registry, log};
  std::vector<std::string> hooks;
};

const NodePos origin{0, 0, 0};
const NodePos far_away{1000, 0, 0};

// A block whose cells all differ, with ids above 0x8000 and params above 127 among them.
Block distinct_cells() {
  Block block;
  for (std::size_t i = 0; i < block.cells.size(); ++i) {
    block.cells[i] = NodeCell{static_cast<ContentId>(0x9100 + i), static_cast<std::uint8_t>(i * 7),
                              static_cast<std::uint8_t>(255 - i)};
  }
  return block;
}

// Cells moved to three arrays and back, whole rows at once and the rest one by one, against
// the same moves made field by field: runs of every length around one and two rows, from
// several starts inside a block, with every byte of a cell different.
TEST(NodeCells, GatherAndScatterMoveEveryFieldOfEveryCell) {
  const Block block = distinct_cells();
  for (const std::size_t start :
       {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{4050}}) {
    for (std::size_t n = 0; n <= 40 && start + n <= block.cells.size(); ++n) {
      const NodeCell* cells = &block.cells[start];
      std::vector<ContentId> content(n + 1, 1);  // one more, which stays untouched
      std::vector<std::uint8_t> param1(n + 1, 1);
      std::vector<std::uint8_t> param2(n + 1, 1);
      gather_cells(cells, n, content.data(), param1.data(), param2.data());
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(content[k], cells[k].content) << start << " " << n << " " << k;
        ASSERT_EQ(param1[k], cells[k].param1) << start << " " << n << " " << k;
        ASSERT_EQ(param2[k], cells[k].param2) << start << " " << n << " " << k;
      }
      EXPECT_EQ(content[n], 1);
      EXPECT_EQ(param1[n], 1);
      EXPECT_EQ(param2[n], 1);

      std::vector<NodeCell> back(n + 1, NodeCell{1, 1, 1});
      scatter_cells(content.data(), param1.data(), param2.data(), n, back.data());
      for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(back[k], cells[k]) << start << " " << n << " " << k;
      EXPECT_EQ(back[n], (NodeCell{1, 1, 1}));
    }
  }
}

// Rows of a block gathered into strided arrays, against the same moves made cell by cell:
// whole and part rows from several starts, one row and many, with room between the runs that
// stays untouched.
TEST(NodeCells, BlockRowsGatherAsTheCellByCellCopy) {
  const Block block = distinct_cells();
  struct Case {
    std::size_t start, rows, length, stride;
  };
  for (const Case& c :
       {Case{0, 1, 16, 16}, Case{0, 16, 16, 16}, Case{256, 16, 16, 35}, Case{3, 5, 13, 17},
        Case{7, 2, 1, 1}, Case{4080, 1, 16, 40}, Case{1029, 11, 11, 128}, Case{0, 256, 16, 16}}) {
    const std::size_t n = (c.rows - 1) * c.stride + c.length;
    std::vector<ContentId> content(n + 1, 1);  // one more, which stays untouched
    std::vector<std::uint8_t> param1(n + 1, 1);
    std::vector<std::uint8_t> param2(n + 1, 1);
    gather_block_rows(&block.cells[c.start], c.rows, c.length, content.data(), param1.data(),
                      param2.data(), c.stride);
    for (std::size_t k = 0; k <= n; ++k) {
      const std::size_t row = k / c.stride;
      const std::size_t x = k % c.stride;
      const NodeCell expected =
          k < n && x < c.length ? block.cells[c.start + row * block_size + x] : NodeCell{1, 1, 1};
      ASSERT_EQ((NodeCell{content[k], param1[k], param2[k]}), expected)
          << c.start << " " << c.rows << " " << c.length << " " << c.stride << " at " << k;
    }
  }
}

// A cell array keeps its cells across growth, sets added cells only where asked, and copies,
// moves and compares as the cells it holds.
TEST(CellArrays, GrowCopyAndCompareAsTheirCells) {
  CellArray<ContentId> a(5, 7);
  EXPECT_THAT(a, ElementsAre(7, 7, 7, 7, 7));
  a.resize(7);  // added cells are 0
  EXPECT_THAT(a, ElementsAre(7, 7, 7, 7, 7, 0, 0));
  a[1] = 3;
  a.resize_for_overwrite(5000);  // past its room: the cells kept keep their values
  ASSERT_EQ(a.size(), 5000u);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(a[1], 3);
  EXPECT_EQ(a[6], 0);
  a.resize(3);
  a.append(20, 9);  // a pattern's length and more
  a.append(1, 2);
  ASSERT_EQ(a.size(), 24u);
  EXPECT_EQ(a[2], 7);
  for (std::size_t k = 3; k < 23; ++k) EXPECT_EQ(a[k], 9) << k;
  EXPECT_EQ(a[23], 2);

  const CellArray<ContentId> copy = a;
  EXPECT_EQ(copy, a);
  CellArray<ContentId> other(24, 9);
  EXPECT_NE(other, a);
  other = copy;
  EXPECT_EQ(other, a);
  other[23] = 1;
  EXPECT_NE(other, a);
  EXPECT_NE(CellArray<ContentId>(23, 9), CellArray<ContentId>(24, 9));
  EXPECT_EQ(CellArray<ContentId>(), CellArray<ContentId>(0, 4));

  CellArray<ContentId> moved = std::move(other);
  EXPECT_EQ(moved.size(), 24u);
  EXPECT_EQ(moved[23], 1);
  moved = copy;
  EXPECT_EQ(moved, a);

  CellArray<std::uint8_t> bytes;
  bytes.assign(33, 0xab);
  bytes.assign(3, 1);
  EXPECT_THAT(bytes, ElementsAre(1, 1, 1));
}

// Only a content id counts, whatever the params hold, at any place of a run.
TEST(NodeCells, OtherContentMeansAnotherIdNotOtherParams) {
  std::vector<NodeCell> cells(40, NodeCell{0x1234, 0, 0});
  for (std::size_t k = 0; k < cells.size(); ++k) {
    cells[k].param1 = static_cast<std::uint8_t>(k + 1);
    cells[k].param2 = static_cast<std::uint8_t>(200 - k);
  }
  EXPECT_FALSE(holds_other_content(cells.data(), cells.size(), 0x1234));
  EXPECT_TRUE(holds_other_content(cells.data(), cells.size(), 0x1235));
  for (const std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{39}}) {
    std::vector<NodeCell> one_apart = cells;
    one_apart[at].content = 0x0234;
    EXPECT_TRUE(holds_other_content(one_apart.data(), one_apart.size(), 0x1234)) << at;
    EXPECT_FALSE(holds_other_content(one_apart.data(), at, 0x1234)) << at;
  }
}

TEST_F(MapTest, UnloadedPositionsReadIgnoreAndRefuseWrites) {
  EXPECT_FALSE(map.is_loaded(far_away));
  EXPECT_EQ(map.get_node(far_away), (Node{"ignore", 0, 0}));
  EXPECT_FALSE(map.set_node(far_away, {"test:stone"}));
  EXPECT_FALSE(map.swap_node(far_away, {"test:stone"}));
  EXPECT_FALSE(map.remove_node(far_away));
  // A name written where nothing is loaded gets no content id.
  EXPECT_FALSE(map.set_node(far_away, {"test:unwritten"}));
  EXPECT_FALSE(map.swap_node(far_away, {"test:unwritten"}));
  EXPECT_EQ(registry.find_content_id("test:unwritten"), std::nullopt);
  map.meta(far_away).set_text("k", "v");
  map.timer(far_away).start(5);
  EXPECT_EQ(map.meta(far_away).text("k"), "");
  EXPECT_EQ(map.meta(far_away).inventory(), nullptr);
  EXPECT_FALSE(map.timer(far_away).is_started());

  map.load_area(far_away, far_away);
  EXPECT_EQ(map.get_node(far_away), (Node{"air", 0, 0}));
  EXPECT_TRUE(hooks.empty());
}

TEST_F(MapTest, NegativeCoordinatesLieInTheirOwnBlocks) {
  EXPECT_EQ(block_pos_of({-1, -16, -17}), (NodePos{-1, -1, -2}));
  EXPECT_EQ(block_pos_of({15, 16, 0}), (NodePos{0, 1, 0}));
  EXPECT_FALSE(map.is_loaded({-1, 0, 0}));
  map.load_area({-1, 0, 0}, {-1, 0, 0});
  ASSERT_TRUE(map.set_node({-1, 0, 0}, {"test:stone", 4, 5}));
  EXPECT_EQ(map.get_node({-1, 0, 0}), (Node{"test:stone", 4, 5}));
  EXPECT_EQ(map.get_node({15, 0, 0}), (Node{"air", 0, 0}));
  EXPECT_EQ(map.get_node({-16, 0, 0}), (Node{"air", 0, 0}));
}

TEST_F(MapTest, SetNodeRunsHooksAndDropsMetadataAndTimer) {
  ASSERT_TRUE(map.set_node(origin, {"test:hooked", 7, 3}));
  map.meta(origin).set_text("owner", "ann");
  map.meta(origin).inventory()->set_size("main", 4);
  map.timer(origin).start(5);

  ASSERT_TRUE(map.set_node(origin, {"test:stone", 1, 2}));
  EXPECT_EQ(map.get_node(origin), (Node{"test:stone", 1, 2}));
  EXPECT_TRUE(map.meta(origin).fields().empty());
  EXPECT_EQ(map.meta(origin).inventory()->size("main"), 0);
  EXPECT_FALSE(map.timer(origin).is_started());
  EXPECT_THAT(hooks, ElementsAre("constructed (0,0,0)", "destructed (0,0,0)"));

  ASSERT_TRUE(map.remove_node(origin));
  EXPECT_EQ(map.get_node(origin), (Node{"air", 0, 0}));
}

TEST_F(MapTest, SwapNodeKeepsMetadataTimerAndParam1AndRunsNoHook) {
  ASSERT_TRUE(map.set_node(origin, {"test:stone", 7, 3}));
  map.meta(origin).set_text("owner", "ann");
  map.meta(origin).inventory()->set_size("main", 4);
  map.timer(origin).set(5, 2);

  ASSERT_TRUE(map.swap_node(origin, {"test:hooked", 9, 1}));
  EXPECT_EQ(map.get_node(origin), (Node{"test:hooked", 7, 1}));
  EXPECT_EQ(map.meta(origin).text("owner"), "ann");
  EXPECT_EQ(map.meta(origin).inventory()->size("main"), 4);
  EXPECT_EQ(map.timer(origin).timeout(), 5);
  EXPECT_EQ(map.timer(origin).elapsed(), 2);
  EXPECT_TRUE(hooks.empty());

  ASSERT_TRUE(map.swap_node(origin, {"test:stone", 9, 0}, SwapParam1::replace));
  EXPECT_EQ(map.get_node(origin), (Node{"test:stone", 9, 0}));
  EXPECT_TRUE(hooks.empty());
}

TEST_F(MapTest, HooksMaySetOtherNodes) {
  // A constructor that covers the node above, as snow on grass does, and a destructor that
  // clears it again.
  NodeDef grower;
  grower.constructed = [this](const NodePos& p) {
    EXPECT_TRUE(map.set_node(p + NodePos{0, 1, 0}, {"test:hooked"}));
  };
  grower.destructed = [this](const NodePos& p) {
    EXPECT_TRUE(map.remove_node(p + NodePos{0, 1, 0}));
  };
  ASSERT_TRUE(registry.register_node("test:grower", std::move(grower)));

  ASSERT_TRUE(map.set_node(origin, {"test:grower"}));
  EXPECT_EQ(map.get_node({0, 1, 0}).name, "test:hooked");
  ASSERT_TRUE(map.set_node(origin, {"test:stone"}));
  EXPECT_EQ(map.get_node({0, 1, 0}).name, "air");
  EXPECT_THAT(hooks, ElementsAre("constructed (0,1,0)", "destructed (0,1,0)"));
}

TEST_F(MapTest, DestructorThatUnloadsTheBlockMakesSetNodeFail) {
  NodeDef unloader;
  unloader.destructed = [this](const NodePos& p) { map.unload_area(p, p); };
  ASSERT_TRUE(registry.register_node("test:unloader", std::move(unloader)));
  ASSERT_TRUE(map.set_node(origin, {"test:unloader"}));

  EXPECT_FALSE(map.set_node(origin, {"test:stone"}));
  map.load_area(origin, origin);
  EXPECT_EQ(map.get_node(origin).name, "test:unloader");
}

TEST_F(MapTest, NamesGoThroughAliasesAndUnregisteredNamesStay) {
  ASSERT_TRUE(registry.register_alias("stone", "test:stone"));
  ASSERT_TRUE(map.set_node(origin, {"stone"}));
  EXPECT_EQ(map.get_node(origin).name, "test:stone");

  ASSERT_TRUE(map.set_node({1, 0, 0}, {"gone:thing", 0, 6}));
  EXPECT_EQ(map.get_node({1, 0, 0}), (Node{"gone:thing", 0, 6}));
  EXPECT_THAT(map.nodes_in_box(origin, {15, 0, 0}, {"gone:thing"}), ElementsAre(NodePos{1, 0, 0}));
}

// The map keeps a copy of the last name it resolved: a caller's text changed in place between
// two writes is the new name.
TEST_F(MapTest, ANameChangedInPlaceBetweenWritesIsResolvedAgain) {
  ASSERT_TRUE(registry.register_node("test:slate", NodeDef{}));
  Node node{"test:stone"};
  ASSERT_TRUE(map.set_node(origin, node));
  node.name.replace(5, 5, "slate");
  ASSERT_TRUE(map.set_node({1, 0, 0}, node));
  ASSERT_TRUE(map.swap_node({2, 0, 0}, node));
  EXPECT_EQ(map.get_node(origin).name, "test:stone");
  EXPECT_EQ(map.get_node({1, 0, 0}).name, "test:slate");
  EXPECT_EQ(map.get_node({2, 0, 0}).name, "test:slate");
}

TEST_F(MapTest, ANameSetBeforeItsAliasExistedResolvesThroughTheAliasAfterwards) {
  ASSERT_TRUE(map.set_node(origin, {"old:stone"}));
  EXPECT_EQ(map.get_node(origin).name, "old:stone");
  ASSERT_TRUE(registry.register_alias("old:stone", "test:stone"));
  ASSERT_TRUE(map.set_node({1, 0, 0}, {"old:stone"}));
  EXPECT_EQ(map.get_node({1, 0, 0}).name, "test:stone");
  // A forced alias over a registered node changes what its name means too.
  ASSERT_TRUE(map.set_node({2, 0, 0}, {"test:wood"}));
  ASSERT_TRUE(registry.register_forced_alias("test:wood", "test:stone"));
  ASSERT_TRUE(map.set_node({3, 0, 0}, {"test:wood"}));
  EXPECT_EQ(map.get_node({3, 0, 0}).name, "test:stone");
}

// The map remembers which ids have hooks; what registrations change after writes began
// counts: a node registered later, a name written before it was registered, a forced alias.
TEST_F(MapTest, HooksFollowRegistrationsMadeAfterWritesBegan) {
  ASSERT_TRUE(map.set_node(origin, {"test:stone"}));
  ASSERT_TRUE(map.set_node({1, 0, 0}, {"later:hooked"}));  // not a node yet: no hook
  NodeDef later;
  later.constructed = [this](const NodePos& p) { hooks.push_back("later on " + pos_text(p)); };
  later.destructed = [this](const NodePos& p) { hooks.push_back("later off " + pos_text(p)); };
  ASSERT_TRUE(registry.register_node("later:hooked", std::move(later)));
  ASSERT_TRUE(map.set_node({1, 0, 0}, {"test:stone"}));
  ASSERT_TRUE(map.set_node({2, 0, 0}, {"later:hooked"}));
  ASSERT_TRUE(registry.register_forced_alias("test:stone", "test:hooked"));
  ASSERT_TRUE(map.set_node(origin, {"test:wood"}));  // the stone written before is hooked now
  EXPECT_THAT(hooks, ElementsAre("later off (1,0,0)", "later on (2,0,0)", "destructed (0,0,0)"));
}

// Writes by id behave as the writes by name: hooks, metadata and timers, params, the
// content index and unloaded blocks.
TEST_F(MapTest, WritesByContentIdMatchWritesByName) {
  const ContentId hooked = map.content_id_of("test:hooked");
  const ContentId wood = map.content_id_of("test:wood");
  EXPECT_EQ(hooked, registry.find_content_id("test:hooked"));

  ASSERT_TRUE(map.set_content(origin, hooked, 3, 4));
  EXPECT_EQ(map.get_node(origin), (Node{"test:hooked", 3, 4}));
  EXPECT_EQ(map.get_node(origin).id, hooked);
  map.meta(origin).set_text("k", "v");
  map.timer(origin).start(5);
  ASSERT_TRUE(map.swap_content(origin, wood, 9, 7));
  EXPECT_EQ(map.get_node(origin), (Node{"test:wood", 3, 7}));
  EXPECT_EQ(map.meta(origin).text("k"), "v");
  EXPECT_TRUE(map.timer(origin).is_started());
  ASSERT_TRUE(map.swap_content(origin, hooked, 9, 7, SwapParam1::replace));
  EXPECT_EQ(map.get_node(origin), (Node{"test:hooked", 9, 7}));
  ASSERT_TRUE(map.set_content(origin, wood));
  EXPECT_EQ(map.meta(origin).text("k"), "");
  EXPECT_FALSE(map.timer(origin).is_started());
  EXPECT_THAT(hooks, ElementsAre("constructed (0,0,0)", "destructed (0,0,0)"));
  ASSERT_NE(map.content_index({0, 0, 0})->find(wood), nullptr);
  EXPECT_EQ(map.content_index({0, 0, 0})->find(hooked), nullptr);

  EXPECT_FALSE(map.set_content(far_away, wood));
  EXPECT_FALSE(map.swap_content(far_away, wood, 0, 0));
  EXPECT_EQ(map.get_node(far_away).name, "ignore");
}

TEST_F(MapTest, BlocksComeFromTheGeneratorOnceAndKeepTheirDataWhenUnloaded) {
  std::vector<NodePos> generated;
  map.set_generator([&](const NodePos& min, BlockWriter& writer) {
    generated.push_back(min);
    const ContentId stone = writer.content_id("test:stone");
    for (int x = 0; x < block_size; ++x) writer.set_content(min + NodePos{x, 0, 0}, stone, 0, 1);
  });
  std::vector<std::string> events;
  map.on_block_load([&](const NodePos& bp, double stored) {
    events.push_back("load " + pos_text(bp) + " " + num_to_string(stored));
  });
  map.on_block_unload([&](const NodePos& bp) {
    // Objects are stored while the block still reads.
    events.push_back("unload " + pos_text(bp) + " " + map.get_node(block_min_of(bp)).name);
  });

  EXPECT_EQ(map.load_area({31, 0, 0}, {16, 0, 16}), 2);
  EXPECT_THAT(generated, ElementsAre(NodePos{16, 0, 0}, NodePos{16, 0, 16}));
  EXPECT_EQ(map.get_node({20, 0, 16}), (Node{"test:stone", 0, 1}));
  EXPECT_EQ(map.get_node({20, 1, 16}).name, "air");
  map.meta({20, 0, 16}).set_text("note", "kept");

  map.set_game_time(100);
  EXPECT_EQ(map.unload_area({16, 0, 0}, {16, 0, 16}), 2);
  EXPECT_EQ(map.get_node({20, 0, 16}).name, "ignore");
  map.set_game_time(130);
  EXPECT_EQ(map.load_area({16, 0, 16}, {16, 0, 16}), 1);
  EXPECT_EQ(map.load_area({16, 0, 16}, {16, 0, 16}), 0);

  EXPECT_EQ(generated.size(), 2u);
  EXPECT_EQ(map.get_node({20, 0, 16}), (Node{"test:stone", 0, 1}));
  EXPECT_EQ(map.meta({20, 0, 16}).text("note"), "kept");
  EXPECT_THAT(events, ElementsAre("load (1,0,0) 0", "load (1,0,1) 0", "unload (1,0,0) test:stone",
                                  "unload (1,0,1) test:stone", "load (1,0,1) 30"));
}

// Every entry's cell list, once made, follows the block's nodes through node writes, swaps,
// a region write and unloading: it lists exactly the nodes of that id, ascending.
TEST_F(MapTest, ContentIndexCellListsFollowEveryChange) {
  const auto expect_lists_current = [&](const std::string& step) {
    const ContentIndex* index = map.content_index(origin);
    ASSERT_NE(index, nullptr) << step;
    for (const ContentIndex::Entry& entry : index->entries()) {
      std::vector<std::uint16_t> plain;
      for (int i = 0; i < block_volume; ++i) {
        if (map.get_content(Block::pos_of(origin, i)) == entry.id) {
          plain.push_back(static_cast<std::uint16_t>(i));
        }
      }
      EXPECT_EQ(ContentIndex::cells(entry), plain) << step << ", id " << entry.id;
    }
  };
  const struct {
    const char* step;
    std::function<void()> change;
  } steps[] = {
      {"first nodes",
       [&] {
         for (int x = 0; x < 16; x += 3) map.set_node({x, x, 15 - x}, Node{"test:stone"});
       }},
      {"one more",
       [&] {
         map.set_node({1, 2, 3}, Node{"test:stone"});
       }},
      {"one less",
       [&] {
         map.set_node({0, 0, 15}, Node{"air"});
       }},
      {"a swap to another id",
       [&] {
         map.swap_node({3, 3, 12}, Node{"test:wood"});
       }},
      {"a write of the same id",
       [&] {
         map.set_node({6, 6, 9}, Node{"test:stone", 0, 4});
       }},
      {"a region write",
       [&] {
         RegionBuffer r = RegionBuffer::blank({0, 0, 0}, {3, 3, 3});
         std::fill(r.content.begin(), r.content.end(), map.content_id_of("test:wood"));
         map.write_region(r, RegionWrite::swap);
       }},
      {"unloaded and loaded again",
       [&] {
         map.unload_area(origin, origin);
         map.load_area(origin, origin);
       }},
      {"the last stone gone",
       [&] {
         for (int i = 0; i < block_volume; ++i) {
           const NodePos pos = Block::pos_of(origin, i);
           if (map.get_node(pos).name == "test:stone") map.set_node(pos, Node{"air"});
         }
       }},
      // Past a few changes between two reads the index is made again when read.
      {"the whole block filled by id, then a few more",
       [&] {
         const ContentId wood = map.content_id_of("test:wood");
         for (int i = 0; i < block_volume; ++i) map.set_content(Block::pos_of(origin, i), wood);
         map.set_content({4, 5, 6}, map.content_id_of("test:stone"));
         map.swap_content({7, 8, 9}, content_air, 0, 0);
       }},
      {"just as many changes as are applied one by one, then one more",
       [&] {
         const ContentId stone = map.content_id_of("test:stone");
         for (int x = 0; x < 16; ++x)
           for (int y = 0; y < 4; ++y) map.set_content({x, y, 1}, stone);
         map.set_content({0, 0, 2}, stone);
       }},
      {"a whole block copied from one whose index went stale",
       [&] {
         map.load_area({16, 0, 0}, {31, 15, 15});
         for (int i = 0; i < block_volume; ++i) {
           map.set_node(Block::pos_of({1, 0, 0}, i), Node{i % 3 == 0 ? "test:stone" : "air"});
         }
         map.copy_region({16, 0, 0}, {31, 15, 15}, origin);
       }},
  };
  for (const auto& s : steps) {
    s.change();
    expect_lists_current(s.step);
  }
}

// A change record keeps the positions while they are few, always the box around them, and
// whether what lets sunlight through changed; writes that change no id, writes where nothing
// is loaded and region writes (told through their own callbacks) are not node changes.
TEST_F(MapTest, AChangeRecordKeepsFewPositionsThenTheBoxAndTheSunlightFlag) {
  ASSERT_TRUE(registry.register_node("test:glass", NodeDef{.sunlight_through = true}));
  map.load_area({0, 0, 0}, {40, 15, 15});
  NodeChangeRecord& record = map.record_node_changes();
  EXPECT_TRUE(record.empty());

  // Air lets sunlight through, as glass does.
  map.set_node({1, 2, 3}, Node{"test:glass"});
  map.swap_node({20, 0, 0}, Node{"test:glass"});
  map.set_node({1, 2, 3}, Node{"test:glass", 0, 5});  // the same id
  map.set_node(far_away, Node{"test:stone"});         // not loaded
  RegionBuffer region = RegionBuffer::blank({30, 0, 0}, {31, 1, 1}, map.content_id_of("test:wood"));
  map.write_region(region, RegionWrite::set);
  EXPECT_EQ(record.count(), 2U);
  EXPECT_THAT(record.positions(), ElementsAre(NodePos{1, 2, 3}, NodePos{20, 0, 0}));
  EXPECT_EQ(record.lo(), (NodePos{1, 0, 0}));
  EXPECT_EQ(record.hi(), (NodePos{20, 2, 3}));
  EXPECT_FALSE(record.sunlight_through_changed());

  record.clear();
  EXPECT_TRUE(record.empty());
  // Past max_positions only the box grows, and once what lets sunlight through changed, the
  // flag stays.
  const ContentId stone = map.content_id_of("test:stone");
  const ContentId glass = map.content_id_of("test:glass");
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 4; ++y) map.set_content({x, y, 5}, glass);
  map.set_content({3, 9, 2}, glass);
  EXPECT_FALSE(record.sunlight_through_changed());
  map.set_content({2, 7, 14}, stone);
  EXPECT_EQ(record.count(), NodeChangeRecord::max_positions + 1);
  ASSERT_EQ(record.positions().size(), NodeChangeRecord::max_positions);
  EXPECT_EQ(record.positions().front(), (NodePos{0, 0, 5}));
  EXPECT_EQ(record.positions().back(), (NodePos{15, 3, 5}));
  EXPECT_EQ(record.lo(), (NodePos{0, 0, 2}));
  EXPECT_EQ(record.hi(), (NodePos{39, 9, 14}));
  EXPECT_TRUE(record.sunlight_through_changed());

  // A second record starts empty and follows the same changes from then on.
  NodeChangeRecord& second = map.record_node_changes();
  record.clear();
  map.set_content({5, 5, 5}, stone);
  EXPECT_THAT(second.positions(), ElementsAre(NodePos{5, 5, 5}));
  EXPECT_THAT(record.positions(), ElementsAre(NodePos{5, 5, 5}));
  EXPECT_TRUE(second.sunlight_through_changed());

  // Once the box holds a whole block, a record cleared and a callback registered still see
  // the next change there.
  for (int i = 0; i < block_volume; ++i) map.set_content(Block::pos_of(origin, i), glass);
  record.clear();
  map.set_content({6, 6, 6}, stone);
  EXPECT_THAT(record.positions(), ElementsAre(NodePos{6, 6, 6}));
  std::vector<NodePos> told;
  map.on_node_change([&](const NodePos& pos, ContentId, ContentId) { told.push_back(pos); });
  map.set_content({7, 7, 7}, stone);
  EXPECT_THAT(told, ElementsAre(NodePos{7, 7, 7}));
  EXPECT_THAT(record.positions(), ElementsAre(NodePos{6, 6, 6}, NodePos{7, 7, 7}));
}

// A run of writes into one block marks it once; saving it or moving the game time in
// between makes the next write mark it again.
TEST_F(MapTest, EveryWriteAfterASaveOrATimeStepMarksItsBlockAgain) {
  const ContentId stone = map.content_id_of("test:stone");
  ASSERT_TRUE(map.set_content({1, 0, 0}, stone));
  map.mark_block_saved(origin);
  EXPECT_FALSE(map.is_block_changed(origin));
  ASSERT_TRUE(map.set_content({2, 0, 0}, stone));
  EXPECT_TRUE(map.is_block_changed(origin));

  map.set_game_time(50);
  ASSERT_TRUE(map.swap_content({3, 0, 0}, stone, 0, 0));
  map.set_active_area({{9, 9, 9}}, 1);  // the block is not active now
  EXPECT_THAT(map.idle_blocks({}, 1, 49), IsEmpty());
  EXPECT_THAT(map.idle_blocks({}, 1, 50), ElementsAre(origin));
  map.mark_block_saved(origin);
  map.set_game_time(60);
  map.meta({4, 0, 0}).set_text("k", "v");
  ASSERT_TRUE(map.set_content({4, 0, 0}, stone));
  EXPECT_TRUE(map.is_block_changed(origin));
  EXPECT_THAT(map.idle_blocks({}, 1, 59), IsEmpty());
  EXPECT_EQ(map.meta({4, 0, 0}).text("k"), "");
}

// Writes along rows that cross several blocks keep each block's changed marks and quiet
// state at hand; a save, an unload, a drop or a time step makes the next write to every one
// of them mark it again, and a record cleared or started or a callback registered sees the
// next change in every one of them.
TEST_F(MapTest, RowsOfWritesAcrossBlocksKeepNoMarkOrQuietStatePastWhatEndsThem) {
  ASSERT_TRUE(registry.register_node("test:glass", NodeDef{.sunlight_through = true}));
  constexpr int blocks = 8;
  const NodePos row_hi{blocks * block_size - 1, block_size - 1, block_size - 1};
  map.load_area(origin, row_hi);
  NodeChangeRecord& record = map.record_node_changes();
  const ContentId stone = map.content_id_of("test:stone");
  const ContentId wood = map.content_id_of("test:wood");
  const ContentId glass = map.content_id_of("test:glass");
  // Whole rows, x fastest, so each row goes through every block in turn.
  const auto fill = [&](ContentId id) {
    for (int z = 0; z <= row_hi.z; ++z)
      for (int y = 0; y <= row_hi.y; ++y)
        for (int x = 0; x <= row_hi.x; ++x) ASSERT_TRUE(map.set_content({x, y, z}, id));
  };
  const auto block_pos = [](int b) { return NodePos{b, 0, 0}; };
  // One node in each block, at the same place in every one.
  const auto write_each = [&](ContentId id, NodePos at) {
    for (int b = 0; b < blocks; ++b) {
      ASSERT_TRUE(map.set_content(block_min_of(block_pos(b)) + at, id));
    }
  };
  const auto save_all = [&] {
    for (int b = 0; b < blocks; ++b) map.mark_block_saved(block_pos(b));
  };
  const auto expect_all_changed = [&](const std::string& after) {
    for (int b = 0; b < blocks; ++b) {
      EXPECT_TRUE(map.is_block_changed(block_pos(b))) << "block " << b << " after " << after;
    }
  };
  fill(stone);
  fill(wood);
  fill(stone);

  save_all();
  write_each(wood, {1, 1, 1});
  expect_all_changed("a save");

  save_all();
  map.set_game_time(30);
  write_each(stone, {1, 1, 1});
  expect_all_changed("a time step");
  EXPECT_THAT(map.idle_blocks({{100, 100, 100}}, 1, 29), IsEmpty());

  // Nothing is written while unloaded.
  ASSERT_EQ(map.unload_area(origin, row_hi), blocks);
  for (int b = 0; b < blocks; ++b) {
    EXPECT_FALSE(map.set_content(block_min_of(block_pos(b)) + NodePos{1, 1, 1}, wood));
  }
  save_all();
  ASSERT_EQ(map.load_area(origin, row_hi), blocks);
  EXPECT_EQ(map.get_content({1, 1, 1}), stone);
  write_each(wood, {1, 1, 1});
  expect_all_changed("an unload");

  // Dropped and put back by the source, as storage does.
  std::map<std::int64_t, Block> stored;
  map.set_block_source(
      [&](const NodePos& bp) { map.store_block(bp, stored.at(pos_key(bp)), map.game_time()); });
  ASSERT_EQ(map.unload_area(origin, row_hi), blocks);
  for (int b = 0; b < blocks; ++b) {
    stored.emplace(pos_key(block_pos(b)), *map.find_block(block_pos(b)));
    map.mark_block_saved(block_pos(b));
    ASSERT_TRUE(map.drop_block(block_pos(b)));
  }
  ASSERT_EQ(map.load_area(origin, row_hi), blocks);
  save_all();
  write_each(stone, {1, 1, 1});
  expect_all_changed("a drop");
  fill(wood);
  fill(stone);

  // With the record past its positions again and holding every block, a change of what lets
  // sunlight through still reaches it, in any block.
  record.clear();
  fill(wood);
  fill(stone);
  ASSERT_FALSE(record.sunlight_through_changed());
  ASSERT_TRUE(map.set_content({(blocks - 1) * block_size + 9, 9, 9}, glass));
  EXPECT_TRUE(record.sunlight_through_changed());

  // Quiet writes end for every block at once.
  std::vector<NodePos> told;
  map.on_node_change([&](const NodePos& pos, ContentId, ContentId) { told.push_back(pos); });
  write_each(wood, {2, 3, 4});
  ASSERT_EQ(told.size(), static_cast<std::size_t>(blocks));
  EXPECT_EQ(told.back(), (NodePos{(blocks - 1) * block_size + 2, 3, 4}));

  record.clear();
  write_each(stone, {2, 3, 4});
  ASSERT_EQ(record.positions().size(), static_cast<std::size_t>(blocks));
  EXPECT_EQ(record.positions().back(), (NodePos{(blocks - 1) * block_size + 2, 3, 4}));
  NodeChangeRecord& second = map.record_node_changes();
  write_each(wood, {5, 6, 7});
  EXPECT_EQ(second.positions().size(), static_cast<std::size_t>(blocks));
  EXPECT_EQ(record.positions().size(), static_cast<std::size_t>(2 * blocks));

  // A block whose index was read takes every later change into it.
  fill(stone);
  for (int b = 0; b < blocks; ++b) ASSERT_NE(map.content_index(block_pos(b)), nullptr);
  write_each(wood, {0, 0, 0});
  for (int b = 0; b < blocks; ++b) {
    const ContentIndex* index = map.content_index(block_pos(b));
    ASSERT_NE(index, nullptr);
    ASSERT_NE(index->find(wood), nullptr) << "block " << b;
    EXPECT_EQ(index->find(wood)->count, 1) << "block " << b;
    EXPECT_EQ(index->find(stone)->count, block_volume - 1) << "block " << b;
  }
}

// Once a block's writes need nothing but the layout revision (a whole fill under a change
// record), whatever is put in place between two writes still counts at the next one: metadata
// and a timer, hooked nodes, a node registered since, a whole block copied over it.
TEST_F(MapTest, QuietWritesSeeWhatChangedInTheirBlockBetweenThem) {
  NodeChangeRecord& record = map.record_node_changes();
  const ContentId stone = map.content_id_of("test:stone");
  const ContentId wood = map.content_id_of("test:wood");
  const ContentId hooked = map.content_id_of("test:hooked");
  const auto fill = [&](ContentId id) {
    for (int z = 0; z < block_size; ++z)
      for (int y = 0; y < block_size; ++y)
        for (int x = 0; x < block_size; ++x) ASSERT_TRUE(map.set_content({x, y, z}, id));
  };
  fill(stone);
  fill(wood);
  ASSERT_GT(record.count(), NodeChangeRecord::max_positions);

  const NodePos at{3, 4, 5};
  map.meta(at).set_text("owner", "ann");
  ASSERT_TRUE(map.timer(at).start(5));
  ASSERT_TRUE(map.set_content({6, 6, 6}, stone));
  ASSERT_TRUE(map.swap_content(at, stone, 0, 0));
  EXPECT_EQ(map.meta(at).text("owner"), "ann");
  EXPECT_TRUE(map.timer(at).is_started());
  ASSERT_TRUE(map.set_node(at, {"test:wood", 0, 0}));
  EXPECT_TRUE(map.meta(at).empty());
  EXPECT_FALSE(map.timer(at).is_started());
  ASSERT_TRUE(map.set_content({7, 7, 7}, stone));
  EXPECT_EQ(map.get_content({7, 7, 7}), stone);

  ASSERT_TRUE(map.set_content({1, 1, 1}, hooked));
  ASSERT_TRUE(map.swap_content({1, 1, 1}, stone, 0, 0));
  ASSERT_TRUE(map.swap_content({1, 1, 1}, hooked, 0, 0));
  ASSERT_TRUE(map.set_node({1, 1, 1}, {"test:stone", 0, 0}));
  NodeDef late;
  late.constructed = [this](const NodePos& p) { hooks.push_back("late " + pos_text(p)); };
  ASSERT_TRUE(registry.register_node("test:late", std::move(late)));
  ASSERT_TRUE(map.set_node({2, 1, 1}, {"test:late", 0, 0}));
  EXPECT_THAT(hooks, ElementsAre("constructed (1,1,1)", "destructed (1,1,1)", "late (2,1,1)"));

  // A whole air block copied over: the index starts from the copy and takes the next write.
  ASSERT_EQ(map.load_area({16, 0, 0}, {31, 15, 15}), 1);
  fill(stone);
  fill(wood);
  ASSERT_EQ(map.copy_region({16, 0, 0}, {31, 15, 15}, origin), block_volume);
  ASSERT_TRUE(map.set_content({2, 2, 2}, stone));
  const ContentIndex* index = map.content_index({0, 0, 0});
  ASSERT_NE(index, nullptr);
  ASSERT_NE(index->find(stone), nullptr);
  EXPECT_EQ(index->find(stone)->count, 1);
  EXPECT_EQ(index->find(content_air)->count, block_volume - 1);
}

TEST_F(MapTest, LoadedBlocksIterateByZThenYThenX) {
  map.load_area({-16, -16, -16}, {16, 0, 0});
  const std::vector<NodePos> blocks = map.loaded_blocks();
  ASSERT_EQ(blocks.size(), 12u);
  EXPECT_EQ(blocks.front(), (NodePos{-1, -1, -1}));
  EXPECT_EQ(blocks[1], (NodePos{0, -1, -1}));
  EXPECT_EQ(blocks[3], (NodePos{-1, 0, -1}));
  EXPECT_EQ(blocks[6], (NodePos{-1, -1, 0}));
  EXPECT_EQ(blocks.back(), (NodePos{1, 0, 0}));
}

// Timers

TEST_F(MapTest, TimerFiresWithTheFullElapsedAfterBeingStopped) {
  map.timer(origin).start(5);
  std::vector<double> fired;
  auto fire = [&](const NodePos& p, double elapsed) {
    EXPECT_FALSE(map.timer(p).is_started());
    fired.push_back(elapsed);
    return false;
  };
  map.step_timers(3, fire);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(map.timer(origin).elapsed(), 3);
  map.step_timers(3.5, fire);
  EXPECT_THAT(fired, ElementsAre(6.5));
  EXPECT_FALSE(map.timer(origin).is_started());
  map.step_timers(10, fire);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MapTest, TimesStorageCannotReadBackAreRefusedAndLogged) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  ASSERT_TRUE(map.timer(origin).set(8, 2));
  struct Case {
    double timeout;
    double elapsed;
  };
  for (const Case c : {Case{inf, 0}, Case{-inf, 0}, Case{std::nan(""), 0}, Case{-1, 0},
                       Case{5, inf}, Case{5, -0.5}, Case{5, std::nan("")}}) {
    EXPECT_FALSE(map.timer(origin).set(c.timeout, c.elapsed)) << c.timeout << " " << c.elapsed;
    EXPECT_EQ(map.timer(origin).timeout(), 8);
    EXPECT_EQ(map.timer(origin).elapsed(), 2);
  }
  EXPECT_FALSE(map.timer(origin).start(inf));
  EXPECT_FALSE(map.timer({1, 0, 0}).start(-3));
  EXPECT_FALSE(map.timer({1, 0, 0}).is_started());
  const auto errors = log.texts(engine::LogLevel::error);
  ASSERT_EQ(errors.size(), 9U);
  EXPECT_EQ(errors[0],
            "Node timer at (0,0,0) refused: timeout inf, elapsed 0; a time must be "
            "a finite number of at least 0.");
  // A time of 0 is a real time: the timer fires at the next step.
  EXPECT_TRUE(map.timer(origin).start(0));
  EXPECT_FALSE(map.timer(far_away).start(1));  // not loaded
}

TEST_F(MapTest, EveryMetadataWriteIsAnnounced) {
  std::vector<std::string> heard;
  map.on_meta_change([&](const NodePos& p) { heard.push_back(pos_text(p)); });
  engine::MetaHandle meta = map.meta(origin);
  meta.set_text("a", "x");
  meta.set_integer("b", 3);
  meta.set_number("c", 0.5);
  meta.set_text("a", "x");  // unchanged, still a write
  const engine::NodeMeta saved = meta.snapshot();
  map.meta({1, 2, 3}).restore(saved);
  map.meta({4, 0, 0}).set_text("gone", "");  // no metadata there, nothing written
  map.meta(far_away).set_text("a", "x");     // not loaded
  EXPECT_EQ(heard,
            (std::vector<std::string>{"(0,0,0)", "(0,0,0)", "(0,0,0)", "(0,0,0)", "(1,2,3)"}));
}

TEST_F(MapTest, TrueResultRestartsTheTimerWithTheSameTimeout) {
  map.timer(origin).set(4, 3);
  int runs = 0;
  auto fire = [&](const NodePos&, double) { return ++runs < 3; };
  map.step_timers(1, fire);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(map.timer(origin).is_started());
  EXPECT_EQ(map.timer(origin).timeout(), 4);
  EXPECT_EQ(map.timer(origin).elapsed(), 0);
  map.step_timers(4, fire);
  map.step_timers(4, fire);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(map.timer(origin).is_started());
}

TEST_F(MapTest, TimersFireInBlockOrderThenNodeOrder) {
  map.load_area({-16, 0, 0}, {16, 0, 16});
  const std::vector<NodePos> positions = {{17, 0, 0}, {0, 0, 16}, {1, 0, 0}, {-3, 0, 0},
                                          {0, 1, 0},  {5, 0, 0},  {0, 0, 1}};
  for (const NodePos& p : positions) map.timer(p).start(1);
  std::vector<NodePos> order;
  map.step_timers(1, [&](const NodePos& p, double) {
    order.push_back(p);
    // A timer started while stepping waits for the next step.
    map.timer(p + NodePos{0, 2, 0}).start(0);
    return false;
  });
  EXPECT_THAT(order,
              ElementsAre(NodePos{-3, 0, 0}, NodePos{1, 0, 0}, NodePos{5, 0, 0}, NodePos{0, 1, 0},
                          NodePos{0, 0, 1}, NodePos{17, 0, 0}, NodePos{0, 0, 16}));
}

TEST_F(MapTest, TimersOfUnloadedBlocksCatchUpOnReload) {
  map.set_game_time(10);
  map.timer(origin).start(30);
  map.step_timers(5, [](const NodePos&, double) { return false; });
  map.unload_area(origin, origin);

  std::vector<double> fired;
  auto fire = [&](const NodePos&, double elapsed) {
    fired.push_back(elapsed);
    return false;
  };
  map.step_timers(100, fire);  // not loaded: does not count
  EXPECT_TRUE(fired.empty());
  map.set_game_time(110);
  map.load_area(origin, origin);
  EXPECT_EQ(map.timer(origin).elapsed(), 105);
  map.step_timers(1, fire);
  EXPECT_THAT(fired, ElementsAre(106));
}

// The active area

TEST_F(MapTest, OnlyActiveBlocksStepTimersAndAnInactiveOneCatchesUpWhenActiveAgain) {
  const NodePos near{0, 0, 0};
  const NodePos far{48, 0, 0};  // block 3
  map.load_area(near, far);
  std::vector<std::string> seen;
  map.on_block_activate([&](const NodePos& bp) { seen.push_back("on " + pos_text(bp)); });
  map.on_block_deactivate([&](const NodePos& bp) { seen.push_back("off " + pos_text(bp)); });
  map.timer(near).start(100);
  map.timer(far).start(100);
  map.set_active_area({{0, 0, 0}}, 1);
  EXPECT_THAT(seen, ElementsAre("off (2,0,0)", "off (3,0,0)"));
  EXPECT_THAT(map.active_blocks(), ElementsAre(NodePos{0, 0, 0}, NodePos{1, 0, 0}));
  const std::vector<Map::ActiveBlock> listed = map.active_block_list();
  ASSERT_EQ(listed.size(), 2u);
  for (const Map::ActiveBlock& active : listed) {
    EXPECT_EQ(active.block, map.find_block(active.pos)) << pos_text(active.pos);
    EXPECT_EQ(active.index, map.content_index(active.pos)) << pos_text(active.pos);
  }
  EXPECT_EQ(listed[0].pos, (NodePos{0, 0, 0}));
  EXPECT_EQ(listed[1].pos, (NodePos{1, 0, 0}));

  auto never = [](const NodePos&, double) { return false; };
  for (int i = 1; i <= 4; ++i) {
    map.set_game_time(i * 5.0);
    map.step_timers(5, never);
  }
  EXPECT_EQ(map.timer(near).elapsed(), 20);
  EXPECT_EQ(map.timer(far).elapsed(), 0);  // stands still
  EXPECT_EQ(map.timers_current_at({3, 0, 0}), 0);
  // A timer started in an inactive block counts from then; the others keep their seconds.
  map.timer({49, 0, 0}).start(100);

  seen.clear();
  map.set_active_area({{3, 0, 0}}, 0);  // 0: every loaded block
  EXPECT_THAT(seen, ElementsAre("on (2,0,0)", "on (3,0,0)"));
  EXPECT_EQ(map.timer(far).elapsed(), 20);
  EXPECT_EQ(map.timer({49, 0, 0}).elapsed(), 0);
  // With the whole map active, blocks that load are active at once.
  map.load_area({64, 0, 0}, {64, 0, 0});
  EXPECT_TRUE(map.is_block_active({4, 0, 0}));
  EXPECT_EQ(seen.back(), "on (4,0,0)");
}

TEST_F(MapTest, UnloadingAnActiveBlockDeactivatesItFirst) {
  std::vector<std::string> seen;
  map.on_block_deactivate([&](const NodePos& bp) {
    seen.push_back("off " + std::string(map.is_block_loaded(bp) ? "loaded" : "gone"));
  });
  map.on_block_unload([&](const NodePos& bp) {
    seen.push_back("unload " + std::string(map.is_block_active(bp) ? "active" : "inactive"));
  });
  map.unload_area(origin, origin);
  EXPECT_THAT(seen, ElementsAre("off loaded", "unload inactive"));
}

TEST_F(MapTest, ADroppedBlockComesBackThroughTheSourceAndIsNeverGeneratedOver) {
  ASSERT_TRUE(map.set_node({1, 2, 3}, Node{"test:stone", 0, 0}));
  map.timer({1, 2, 3}).start(50);
  map.set_game_time(4);
  map.unload_area(origin, origin);
  EXPECT_FALSE(map.drop_block({0, 0, 0}));  // changed since the last save
  const Block kept = *map.find_block({0, 0, 0});
  map.mark_block_saved({0, 0, 0});
  ASSERT_TRUE(map.drop_block({0, 0, 0}));
  EXPECT_EQ(map.find_block({0, 0, 0}), nullptr);
  EXPECT_TRUE(map.is_block_dropped({0, 0, 0}));

  std::vector<NodePos> asked;
  map.set_block_source([&](const NodePos& bp) {
    asked.push_back(bp);
    map.store_block(bp, kept, 4);
  });
  map.set_generator([](const NodePos&, BlockWriter&) { FAIL() << "generated over"; });
  map.set_game_time(10);
  ASSERT_EQ(map.load_area(origin, origin), 1);
  EXPECT_THAT(asked, ElementsAre(NodePos{0, 0, 0}));
  EXPECT_EQ(map.get_node({1, 2, 3}).name, "test:stone");
  EXPECT_EQ(map.timer({1, 2, 3}).elapsed(), 6);

  // A source that cannot put it back leaves it unreadable, not generated.
  map.unload_area(origin, origin);
  map.mark_block_saved({0, 0, 0});
  ASSERT_TRUE(map.drop_block({0, 0, 0}));
  map.set_block_source([](const NodePos&) {});
  EXPECT_EQ(map.load_area(origin, origin), 0);
  EXPECT_TRUE(map.is_block_unreadable({0, 0, 0}));
  EXPECT_EQ(map.get_node({1, 2, 3}).name, "ignore");
}

TEST_F(MapTest, IdleBlocksAreInactiveFarFromEveryCentreAndUnwrittenSince) {
  map.load_area({0, 0, 0}, {63, 0, 0});  // blocks 0..3
  map.set_game_time(40);
  ASSERT_TRUE(map.set_node({50, 0, 0}, Node{"test:stone", 0, 0}));  // block 3, at 40
  map.set_active_area({{0, 0, 0}}, 1);
  EXPECT_THAT(map.idle_blocks({{0, 0, 0}}, 1, 30), ElementsAre(NodePos{2, 0, 0}));
  EXPECT_THAT(map.idle_blocks({{0, 0, 0}}, 2, 30), IsEmpty());
  EXPECT_THAT(map.idle_blocks({}, 1, 45), ElementsAre(NodePos{2, 0, 0}, NodePos{3, 0, 0}));
}

// Metadata

TEST_F(MapTest, MetadataFieldsKeepInfinityAndEmptyTextRemovesTheKey) {
  MetaHandle meta = map.meta(origin);
  meta.set_number("limit", std::numeric_limits<double>::infinity());
  meta.set_number("low", -std::numeric_limits<double>::infinity());
  meta.set_number("half", 0.5);
  meta.set_integer("count", -12);
  meta.set_text("text", "hello");
  EXPECT_EQ(meta.text("limit"), "inf");
  EXPECT_TRUE(std::isinf(meta.number("limit")) && meta.number("limit") > 0);
  EXPECT_GT(meta.number("limit"), 1e308);
  EXPECT_LT(meta.number("low"), -1e308);
  EXPECT_EQ(meta.number("half"), 0.5);
  EXPECT_EQ(meta.integer("count"), -12);
  EXPECT_EQ(meta.integer("half"), 0);
  EXPECT_EQ(meta.integer("text"), 0);
  EXPECT_EQ(meta.number("text"), 0);
  EXPECT_EQ(meta.integer("missing"), 0);

  meta.set_text("text", "");
  EXPECT_EQ(meta.fields().count("text"), 0u);
  EXPECT_EQ(meta.fields().size(), 4u);
  // Another handle sees the same position.
  EXPECT_EQ(map.meta(origin).integer("count"), -12);
}

TEST_F(MapTest, MetadataSnapshotIsACopy) {
  MetaHandle meta = map.meta(origin);
  meta.set_text("infotext", "Chest");
  Inventory* inv = meta.inventory();
  ASSERT_NE(inv, nullptr);
  inv->set_size("main", 2);
  inv->set_stack("main", 1, ItemStack("test:stone", 5));

  const NodeMeta snap = meta.snapshot();
  meta.set_text("infotext", "changed");
  inv->set_stack("main", 1, ItemStack());
  EXPECT_EQ(snap.text("infotext"), "Chest");
  EXPECT_EQ(snap.inventory().stack("main", 1), ItemStack("test:stone", 5));

  ASSERT_TRUE(map.set_node(origin, {"test:stone"}));
  EXPECT_TRUE(map.meta(origin).snapshot().empty());
  map.meta(origin).restore(snap);
  EXPECT_EQ(map.meta(origin).text("infotext"), "Chest");
  EXPECT_EQ(map.meta(origin).inventory()->stack("main", 1).count(), 5);
}

// Searches

TEST_F(MapTest, NearestNodeVisitsShellsInYXZOrder) {
  // Each search finds the first remaining cell; removing it exposes the next.
  const std::vector<NodePos> expected = {
      {5, 4, 6},             // shell 1: y = -1 first, then x = 0 before x = 1
      {6, 4, 5},             // y = -1, x = 1
      {4, 5, 5},             // y = 0, x = -1
      {5, 5, 4},             // y = 0, x = 0: z = -1 comes before z = +1
      {5, 5, 6}, {5, 6, 4},  // y = +1
      {3, 3, 5},             // shell 2
      {7, 7, 7},
  };
  const NodePos centre{5, 5, 5};
  // Written in scrambled order; the centre itself never counts.
  for (const NodePos& p : {expected[7], expected[2], expected[5], centre, expected[0], expected[4],
                           expected[6], expected[1], expected[3]}) {
    ASSERT_TRUE(map.set_node(p, {"test:stone"}));
  }
  for (const NodePos& want : expected) {
    const std::optional<NodePos> got = map.nearest_node(centre, 2, {"test:stone"});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, want);
    ASSERT_TRUE(map.remove_node(*got));
  }
  EXPECT_EQ(map.nearest_node(centre, 2, {"test:stone"}), std::nullopt);
  EXPECT_EQ(map.nearest_node(centre, 0, {"air"}), std::nullopt);
}

TEST_F(MapTest, NearestNodeMatchesGroupsAirAndUnloadedIgnore) {
  ASSERT_TRUE(map.set_node({2, 3, 3}, {"test:wood"}));
  struct Case {
    NodePos centre;
    int radius;
    std::vector<std::string> names;
    std::optional<NodePos> found;
  };
  const std::vector<Case> cases = {
      {{3, 3, 3}, 1, {"group:flammable"}, NodePos{2, 3, 3}},
      {{3, 3, 3}, 3, {"group:cracky"}, std::nullopt},
      {{3, 3, 3}, 1, {"test:stone", "group:flammable"}, NodePos{2, 3, 3}},
      {{3, 3, 3}, 1, {"air"}, NodePos{2, 2, 2}},
      // Only block (0,0,0) is loaded: its corner sees unloaded cells as "ignore".
      {{0, 0, 0}, 1, {"ignore"}, NodePos{-1, -1, -1}},
      {{15, 15, 15}, 1, {"ignore"}, NodePos{14, 14, 16}},
      {{8, 8, 8}, 7, {"ignore"}, std::nullopt},
      {{8, 8, 8}, 8, {"ignore"}, NodePos{0, 0, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.nearest_node(c.centre, c.radius, c.names), c.found)
        << pos_text(c.centre) << " r=" << c.radius << " " << c.names.front();
  }
}

TEST_F(MapTest, BoxSearchAcceptsAnyCornerOrderAndListsByZYX) {
  const std::vector<NodePos> stones = {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 2, 2}, {9, 9, 9}};
  for (const NodePos& p : stones) ASSERT_TRUE(map.set_node(p, {"test:stone"}));
  const std::vector<NodePos> expected = {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 2, 2}};
  const std::vector<std::pair<NodePos, NodePos>> corners = {{{1, 1, 1}, {2, 2, 2}},
                                                            {{2, 2, 2}, {1, 1, 1}},
                                                            {{1, 2, 1}, {2, 1, 2}},
                                                            {{2, 1, 2}, {1, 2, 1}}};
  for (const auto& [a, b] : corners) {
    EXPECT_EQ(map.nodes_in_box(a, b, {"group:cracky"}), expected) << pos_text(a);
    EXPECT_EQ(map.count_in_box(a, b, {"test:stone"}), 4);
  }
  EXPECT_EQ(map.count_in_box({0, 0, 0}, {2, 2, 2}, {"air", "test:stone"}), 27);
  // Cells outside the loaded block count as "ignore".
  EXPECT_EQ(map.count_in_box({15, 0, 0}, {16, 0, 0}, {"ignore"}), 1);
}

// Texts of every length up to a few words, alike and differing in any one byte or in length,
// compared directly and with a kept copy (kept after another text, so nothing of that stays).
TEST(SameText, ComparesEveryByteOfTextsOfAnyLength) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string a;
    for (std::size_t k = 0; k < n; ++k) a.push_back(static_cast<char>('a' + k % 26));
    KeptText kept;
    kept.assign(std::string(n, '#'));
    kept.assign(a);
    EXPECT_TRUE(same_text(a, std::string(a))) << n;
    EXPECT_TRUE(kept.equals(std::string(a))) << n;
    EXPECT_FALSE(same_text(a, a + "x")) << n;
    EXPECT_FALSE(kept.equals(a + "x")) << n;
    if (n > 0) EXPECT_FALSE(kept.equals(a.substr(1))) << n;
    for (std::size_t d = 0; d < n; ++d) {
      std::string b = a;
      b[d] = '#';
      EXPECT_FALSE(same_text(a, b)) << n << " at " << d;
      EXPECT_FALSE(kept.equals(b)) << n << " at " << d;
    }
  }
}

TEST(PosKey, RoundTripsAndIsUniqueAcrossTheWorld) {
  const std::vector<NodePos> positions = {{0, 0, 0},
                                          {-1, 0, 0},
                                          {0, -1, 0},
                                          {0, 0, -1},
                                          {32767, 32767, 32767},
                                          {-32767, -32767, -32767},
                                          {-32768, 5, 32767},
                                          {1, 2, 3},
                                          {3, 2, 1}};
  std::vector<std::int64_t> keys;
  for (const NodePos& p : positions) {
    keys.push_back(pos_key(p));
    EXPECT_EQ(pos_from_key(keys.back()), p);
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

// Protection

TEST_F(MapTest, ProtectionIsOffUntilARuleIsSetAndViolationsAreRecorded) {
  EXPECT_FALSE(map.is_protected(origin, "ann"));
  map.set_protection_rule(
      [](const NodePos& p, const std::string& name) { return p.x >= 0 && name != "owner"; });
  EXPECT_TRUE(map.is_protected(origin, "ann"));
  EXPECT_FALSE(map.is_protected(origin, "owner"));
  EXPECT_FALSE(map.is_protected({-1, 0, 0}, "ann"));

  map.report_violation({1, 2, 3}, "ann");
  EXPECT_THAT(map.violations(), ElementsAre(ProtectionViolation{{1, 2, 3}, "ann"}));
  EXPECT_THAT(log.texts(LogLevel::action),
              ElementsAre("ann tried to change protected node at (1,2,3)"));
}

}  // namespace
}  // namespace engine
