// The shapes: how many cells each adds, where, and what they leave alone.
#include <functional>
#include <string>
#include <vector>

#include "plotwright_game.hpp"

namespace plotwright_tests {
namespace {

namespace pw = quillanth::plotwright;

using Shapes = PlotwrightGame;

// Clearing leaves no glass in the box, so counting this name counts just the cells a shape has
// added.
const std::string glass = "default:glass";

TEST_F(Shapes, EachShapeAddsTheCellsOfItsGeometry) {
  struct Case {
    std::string what;
    std::function<pw::CountResult(pw::PlotwrightTable&, engine::Server&, const NodePos&)> add;
    long long count;
  };
  // The sphere counts equal the cells whose squared distance from the centre is at most r * (r +
  // 1): 19 for radius 1 and 81 for radius 2. A hollow sphere lacks the next smaller one, 81 - 19 =
  // 62. A dome keeps the middle layer, (81 + 21) / 2 = 51. A cylinder of radius 1 has 9 cells per
  // layer, 8 when hollow. The pyramid is 25 + 9 + 1 = 35, and the spiral of side 5 has 17 cells
  // per layer, 34 at height 2.
  const std::vector<Case> cases{
      {"sphere 0", [](auto& t, auto& s, auto& p) { return t.sphere(s, p, 0, glass); }, 1},
      {"sphere 1", [](auto& t, auto& s, auto& p) { return t.sphere(s, p, 1, glass); }, 19},
      {"sphere 2", [](auto& t, auto& s, auto& p) { return t.sphere(s, p, 2, glass); }, 81},
      {"hollow sphere 0", [](auto& t, auto& s, auto& p) { return t.hollow_sphere(s, p, 0, glass); },
       1},
      {"hollow sphere 1", [](auto& t, auto& s, auto& p) { return t.hollow_sphere(s, p, 1, glass); },
       18},
      {"hollow sphere 2", [](auto& t, auto& s, auto& p) { return t.hollow_sphere(s, p, 2, glass); },
       62},
      {"dome 2", [](auto& t, auto& s, auto& p) { return t.dome(s, p, 2, glass); }, 51},
      {"dome -2", [](auto& t, auto& s, auto& p) { return t.dome(s, p, -2, glass); }, 51},
      {"dome 0", [](auto& t, auto& s, auto& p) { return t.dome(s, p, 0, glass); }, 1},
      {"hollow dome 2", [](auto& t, auto& s, auto& p) { return t.hollow_dome(s, p, 2, glass); },
       37},
      {"cylinder y 3 1",
       [](auto& t, auto& s, auto& p) { return t.cylinder(s, p, Axis::y, 3, 1, glass); }, 27},
      {"cylinder x -3 1",
       [](auto& t, auto& s, auto& p) { return t.cylinder(s, p, Axis::x, -3, 1, glass); }, 27},
      {"cylinder y 0 1",
       [](auto& t, auto& s, auto& p) { return t.cylinder(s, p, Axis::y, 0, 1, glass); }, 0},
      {"hollow cylinder z 2 1",
       [](auto& t, auto& s, auto& p) { return t.hollow_cylinder(s, p, Axis::z, 2, 1, glass); }, 16},
      {"pyramid y 3", [](auto& t, auto& s, auto& p) { return t.pyramid(s, p, Axis::y, 3, glass); },
       35},
      {"pyramid y -3",
       [](auto& t, auto& s, auto& p) { return t.pyramid(s, p, Axis::y, -3, glass); }, 35},
      {"pyramid x 0", [](auto& t, auto& s, auto& p) { return t.pyramid(s, p, Axis::x, 0, glass); },
       0},
      {"spiral 5 2 1", [](auto& t, auto& s, auto& p) { return t.spiral(s, p, 5, 2, 1, glass); },
       34},
      {"spiral 1 3 0", [](auto& t, auto& s, auto& p) { return t.spiral(s, p, 1, 3, 0, glass); }, 3},
      {"spiral 0 2 1", [](auto& t, auto& s, auto& p) { return t.spiral(s, p, 0, 2, 1, glass); }, 0},
      {"spiral 5 0 1", [](auto& t, auto& s, auto& p) { return t.spiral(s, p, 5, 0, 1, glass); }, 0},
  };
  for (const Case& c : cases) {
    // All cases build at the same origin, so glass left by the previous one would be counted
    // again. Six cells each way leave room around the largest shape here.
    quillanth::game_kit::clear_box(map(), origin - NodePos{6, 6, 6}, origin + NodePos{6, 6, 6});
    const pw::CountResult r = c.add(table(), server(), origin);
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    EXPECT_EQ(*r, c.count) << c.what;
    // The returned count is checked against the map too, so a cell counted twice or placed outside
    // the box shows up as a difference.
    EXPECT_EQ(count(origin - NodePos{6, 6, 6}, origin + NodePos{6, 6, 6}, glass), c.count)
        << c.what;
  }
}

TEST_F(Shapes, SignedSizesGrowTowardTheirSignFromPosition1) {
  table().dome(server(), origin, -2, glass);
  EXPECT_EQ(node_at(origin + NodePos{0, -2, 0}).name, glass);
  EXPECT_EQ(node_at(origin + NodePos{0, 1, 0}).name, "air");
  quillanth::game_kit::clear_box(map(), origin - NodePos{6, 6, 6}, origin + NodePos{6, 6, 6});
  // Radius 0 leaves a single row, and the length includes the starting cell: -3 covers x from -2
  // to 0.
  table().cylinder(server(), origin, Axis::x, -3, 0, glass);
  EXPECT_EQ(count(origin - NodePos{2, 0, 0}, origin, glass), 3);
  quillanth::game_kit::clear_box(map(), origin - NodePos{6, 6, 6}, origin + NodePos{6, 6, 6});
  table().pyramid(server(), origin, Axis::y, -3, glass);
  // The 5 x 5 base lies in the layer of position 1 and the layers shrink downward, 25, 9 and 1
  // cells, so the apex is two below.
  EXPECT_EQ(count(origin - NodePos{2, 0, 2}, origin + NodePos{2, 0, 2}, glass), 25);
  EXPECT_EQ(node_at(origin + NodePos{0, -2, 0}).name, glass);  // the apex, one cell
  EXPECT_EQ(count(origin + NodePos{-1, -2, -1}, origin + NodePos{1, -2, 1}, glass), 1);
}

TEST_F(Shapes, CellsAroundAShapeAreLeftAsTheyAre) {
  // The corner of a sphere's box is not in the sphere.
  const NodePos corner = origin + NodePos{2, 2, 2};
  set(corner, "default:chest");
  // The name alone would not tell an untouched chest from one placed anew, so the cell also
  // carries a text of its own to look for afterwards.
  map().meta(corner).set_text("infotext", "kept");
  table().sphere(server(), origin, 2, glass);
  EXPECT_EQ(node_at(corner).name, "default:chest");
  EXPECT_EQ(map().meta(corner).text("infotext"), "kept");
}

TEST_F(Shapes, TheSpiralWalksOutwardWithItsSpaceBetweenTheWalls) {
  // Side 5 keeps the walk within two cells of origin. After the segments named below come four
  // cells along -z and four along +x, which end at (2, 0, -2).
  table().spiral(server(), origin, 5, 1, 1, glass);
  // The first segments: two cells along +x, two along +z, four along -x.
  for (const NodePos d : {NodePos{0, 0, 0}, NodePos{1, 0, 0}, NodePos{2, 0, 0}, NodePos{2, 0, 2},
                          NodePos{-2, 0, 2}, NodePos{-2, 0, -2}, NodePos{2, 0, -2}}) {
    EXPECT_EQ(node_at(origin + d).name, glass) << engine::pos_text(d);
  }
  // The row z = 1 separates the first segment at z = 0 from the wall at z = 2, the one cell of
  // space asked for.
  EXPECT_EQ(node_at(origin + NodePos{0, 0, 1}).name, "air");
  EXPECT_EQ(node_at(origin + NodePos{-1, 0, 1}).name, "air");
}

}  // namespace
}  // namespace plotwright_tests
