// Filling and replacing the nodes of a region, and the light it leaves.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/light.hpp"
#include "plotwright_game.hpp"

namespace plotwright_tests {
namespace {

namespace pw = quillanth::plotwright;

using Fill = PlotwrightGame;

// The corners go in as hi then origin, so the fill has to sort them itself. The box is 3 * 2 * 3 =
// 18 cells.
TEST_F(Fill, FillSetsEveryCellWithParamsZeroAndDropsTheOldMetadata) {
  const NodePos hi = origin + NodePos{2, 1, 2};
  set(origin, "default:chest", 2);
  // Gives the first cell an inventory to lose. Without it the checks on empty fields and lists
  // below would prove little.
  map().meta(origin).inventory()->set_stack("main", 0, engine::ItemStack("default:dirt", 3));
  const pw::CountResult r = table().fill(server(), hi, origin, "default:stone");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 18);
  EXPECT_EQ(count(origin, hi, "default:stone"), 18);
  EXPECT_EQ(node_at(origin), (engine::Node{"default:stone", 0, 0}));
  EXPECT_TRUE(map().meta(origin).fields().empty());
  EXPECT_EQ(map().meta(origin).inventory()->list_names().size(), 0u);
}

// A row of stone, dirt and air. The second call keeps only the cobble that the first one wrote, so
// its count of 2 is the dirt and the air.
TEST_F(Fill, ReplaceChangesTheSearchNodeAndReplaceAllButEveryOtherCellAirIncluded) {
  const NodePos hi = origin + NodePos{2, 0, 0};
  set(origin, "default:stone", 3);
  set(origin + NodePos{1, 0, 0}, "default:dirt");
  // (2,0,0) stays air.
  pw::CountResult r = table().replace(server(), origin, hi, "default:stone", "default:cobble");
  EXPECT_EQ(*r, 1);
  // The stone had param2 3. A replaced cell takes the new node with both params 0 and does not
  // inherit the old ones.
  EXPECT_EQ(node_at(origin), (engine::Node{"default:cobble", 0, 0}));
  r = table().replace_all_but(server(), origin, hi, "default:cobble", "default:glass");
  EXPECT_EQ(*r, 2);
  EXPECT_EQ(node_at(origin).name, "default:cobble");
  EXPECT_EQ(node_at(origin + NodePos{1, 0, 0}).name, "default:glass");
  EXPECT_EQ(node_at(hi).name, "default:glass");
  // A search node that is not in the box gives a count of 0, not a refusal.
  r = table().replace(server(), origin, hi, "default:wood", "default:stone");
  EXPECT_EQ(*r, 0);
}

// "ignore" differs from the kept node, so a plain name comparison would overwrite it. Of the three
// cells only the two air cells may be counted.
TEST_F(Fill, ReplacingNeverTouchesACellThatReadsAsIgnore) {
  const NodePos hi = origin + NodePos{2, 0, 0};
  map().set_node(origin, {"ignore"});  // a damaged cell in a loaded block
  EXPECT_EQ(*table().replace_all_but(server(), origin, hi, "default:wood", "default:glass"), 2);
  EXPECT_EQ(node_at(origin).name, "ignore");
  EXPECT_EQ(node_at(hi).name, "default:glass");
}

TEST_F(Fill, ChestsFilledInRunTheirHookAndGetTheirInventory) {
  const pw::CountResult r =
      table().fill(server(), origin, origin + NodePos{1, 0, 0}, "default:chest");
  EXPECT_EQ(*r, 2);
  // The fill writes only the node's name and params. The 32 slots and the infotext come from the
  // chest's own hook, so they show that it ran for both cells.
  EXPECT_EQ(map().meta(origin + NodePos{1, 0, 0}).inventory()->size("main"), 32);
  EXPECT_EQ(map().meta(origin).text("infotext"), "Chest");
}

TEST_F(Fill, FixLightRecomputesTheLoadedNodesOfTheBox) {
  // The count is the cells of the box, 4 * 4 * 4 = 64, whether or not their light changed.
  const pw::CountResult r = table().fix_light(server(), origin, origin + NodePos{3, 3, 3});
  EXPECT_EQ(*r, 64);
}

// The light of a box, at noon and at midnight, after a roofed room with a torch and a hole in
// the roof is built by the library's fill or by set_node.
std::vector<std::optional<int>> light_after_building(bool by_region) {
  // A new game for each call, so neither way of building sees light or nodes left by the other.
  testkit::TestGame game(plotwright_game_options());
  EXPECT_TRUE(game.ok()) << game.error();
  engine::Server& server = game.server();
  const NodePos lo{96, 96, 96};
  const NodePos hi{111, 111, 111};
  // Clears a margin of 16 nodes around the box as well, so terrain nearby casts no shade or light
  // into it.
  quillanth::game_kit::clear_box(server.map(), lo - NodePos{16, 16, 16}, hi + NodePos{16, 16, 16});
  // Here a must be the low corner on the three axes: the set_node loops run upward from a to b and
  // would write nothing otherwise.
  auto build = [&](const NodePos& a, const NodePos& b, const std::string& node) {
    if (by_region) {
      EXPECT_TRUE(pw::plotwright_table(game.env()).fill(server, a, b, node));
      return;
    }
    for (int z = a.z; z <= b.z; ++z)
      for (int y = a.y; y <= b.y; ++y)
        for (int x = a.x; x <= b.x; ++x) server.map().set_node({x, y, z}, {node});
  };
  build({96, 105, 96}, {111, 105, 111}, "default:stone");
  build({100, 98, 100}, {100, 98, 100}, "default:torch");
  build({96, 96, 103}, {111, 104, 103}, "default:glass");
  // Asking for a light level makes the light current with the roof, torch and wall in place. The
  // changes after it must then take old light away as well as add new light.
  static_cast<void>(server.light_at(lo));  // relit now, then changed again
  // Opens a 2 * 2 hole in the roof for the sun. The next call removes the first torch, and the
  // last one puts a torch on the other side of the glass wall at z = 103.
  build({103, 105, 103}, {104, 105, 104}, "air");
  build({100, 98, 100}, {100, 98, 100}, "air");
  build({108, 97, 108}, {108, 97, 108}, "default:torch");
  std::vector<std::optional<int>> levels;
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) {
        // Two entries per cell, noon (0.5) then midnight (0.0), in (z, y, x) order. Both runs must
        // push in the same order, as the test compares them by index.
        levels.push_back(server.light_at({x, y, z}, 0.5));
        levels.push_back(server.light_at({x, y, z}, 0.0));
      }
  return levels;
}

TEST(FillLight, LightAfterARegionFillEqualsLightAfterTheSameSetNodeChanges) {
  const std::vector<std::optional<int>> by_region = light_after_building(true);
  const std::vector<std::optional<int>> by_node = light_after_building(false);
  // Must stop the test on a difference, since the loop indexes both lists by the size of the
  // first.
  ASSERT_EQ(by_region.size(), by_node.size());
  int mismatches = 0;
  std::set<int> levels;
  for (std::size_t i = 0; i < by_region.size(); ++i) {
    // Adds 1 for a differing pair. Counting gives one failure at the end instead of up to 16 * 16
    // * 16 * 2 = 8192 of them.
    mismatches += by_region[i] != by_node[i];
    if (by_region[i]) levels.insert(*by_region[i]);
  }
  EXPECT_EQ(mismatches, 0);
  // Two equally dark boxes would also match, so the comparison means something only if many
  // different levels occur.
  EXPECT_GE(levels.size(), 10u);  // sun, shade and torch light all reached the box
}

}  // namespace
}  // namespace plotwright_tests
