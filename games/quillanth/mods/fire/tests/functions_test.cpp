// The table `fire`: the cubes that share a sound, the search for a flame's cell and the
// extinguish test.
#include <optional>
#include <string>

#include "fire_game.hpp"

namespace fire_tests {
namespace {

using FireFunctions = FireGame;

// A position with the low and high corner expected for its cube, both inclusive.
struct CubeCase {
  engine::NodePos pos;
  engine::NodePos p0;
  engine::NodePos p1;
};

TEST_F(FireFunctions, CubesAreSixNodesWideAndRoundDownAlsoBelowZero) {
  // The axes are independent. In the first row 7 falls in 6 to 11, -1 in -6 to -1 and 13 in 12 to
  // 17. The values 5, 6, -1, -6 and -7 sit on either side of a cube's edge.
  const CubeCase cases[] = {
      {{7, -1, 13}, {6, -6, 12}, {11, -1, 17}},
      {{0, 0, 0}, {0, 0, 0}, {5, 5, 5}},
      {{5, 6, -6}, {0, 6, -6}, {5, 11, -1}},
      {{-1, -6, -7}, {-6, -6, -12}, {-1, -1, -7}},
  };
  for (const CubeCase& c : cases) {
    const quillanth::fire::CubeArea area = table().get_area_p0p1(c.pos);
    EXPECT_EQ(area.p0, c.p0) << engine::pos_text(c.pos);
    EXPECT_EQ(area.p1, c.p1) << engine::pos_text(c.pos);
  }
  EXPECT_EQ(table().D, 6);
  // Asking for an area is a pure calculation and must not create a sound entry.
  EXPECT_TRUE(table().sounds.empty());
}

struct WaterCase {
  engine::NodePos offset;
  std::string liquid;
  bool extinguishes;
};

TEST_F(FireFunctions, OnlyWaterInTheFlatFiveByFiveLayerPutsFireOut) {
  const WaterCase cases[] = {
      {{0, 0, 0}, "default:water_source", true},   {{2, 0, 2}, "default:water_source", true},
      {{-2, 0, 1}, "default:water_flowing", true}, {{0, 0, -2}, "default:water_flowing", true},
      {{3, 0, 0}, "default:water_source", false},  {{0, 0, -3}, "default:water_source", false},
      {{0, 1, 0}, "default:water_source", false},  // directly above
      {{0, -1, 0}, "default:water_source", false}, {{1, 1, 1}, "default:water_source", false},
      {{1, 0, 1}, "default:lava_source", false},
  };
  // Without this dry start, a true result in the cases below could come from something other than
  // the placed liquid.
  EXPECT_FALSE(table().flame_should_extinguish(origin));
  // Each liquid is replaced by air again before the next case, so a case sees only its own cell.
  // Offsets of 2 are the last that count, 3 the first that don't.
  for (const WaterCase& c : cases) {
    const engine::NodePos at = origin + c.offset;
    set(at, c.liquid);
    EXPECT_EQ(table().flame_should_extinguish(origin), c.extinguishes)
        << c.liquid << " at offset " << engine::pos_text(c.offset);
    set(at, "air");
  }
}

TEST_F(FireFunctions, DisableFireIsReadAtEveryTest) {
  // The values are stored as text, so this also fixes how they are read: "1" counts as on, "off"
  // as off.
  const std::pair<const char*, bool> cases[] = {
      {"true", true}, {"false", false}, {"1", true}, {"off", false}};
  for (const auto& [value, extinguishes] : cases) {
    game_.settings().set("disable_fire", value);
    EXPECT_EQ(table().flame_should_extinguish(origin), extinguishes) << value;
  }
  // A removed setting has no value at all, which is a different path from "false" but must end in
  // the same answer.
  game_.settings().remove("disable_fire");
  EXPECT_FALSE(table().flame_should_extinguish(origin));
}

TEST_F(FireFunctions, AFlameGoesIntoAnAirCellAroundThePositionButNotIntoItself) {
  // Enclose the origin in stone but for one cell; the origin itself is air.
  for (int x = -1; x <= 1; ++x) {
    for (int y = -1; y <= 1; ++y) {
      for (int z = -1; z <= 1; ++z) {
        if (x != 0 || y != 0 || z != 0) set(origin + engine::NodePos{x, y, z}, "default:stone");
      }
    }
  }
  // The only air in reach is the origin itself, so finding nothing shows that the search leaves
  // out its own centre.
  EXPECT_EQ(table().find_pos_for_flame_around(origin), std::nullopt);
  set(origin + engine::NodePos{1, -1, 0}, "air");
  // The gap lies diagonally below, so the search must cover more than the six cells that share a
  // face.
  const engine::NodePos gap = origin + engine::NodePos{1, -1, 0};
  EXPECT_EQ(table().find_pos_for_flame_around(origin), gap);
}

}  // namespace
}  // namespace fire_tests
