// Moving the nodes of a region: what lands where, what comes along, and the corners given
// back.
#include <string>
#include <vector>

#include "plotwright_game.hpp"

namespace plotwright_tests {
namespace {

namespace pw = quillanth::plotwright;

using engine::Node;

// A region of 2 x 1 x 3 nodes at origin, every cell different: a chest facing +z with items
// and a torch on a wall toward +z among plain nodes.
//   z = 0: stone dirt
//   z = 1: chest wood
//   z = 2: torch cobble
class Transform : public PlotwrightGame {
 protected:
  // Neighbouring cells differ in name, so a swapped or shifted cell is noticed. The chest's param2
  // 0 and the torch's 4 are the values for +z that the turn tables map to other directions.
  Transform() {
    set(at(0, 0), "default:stone");
    set(at(1, 0), "default:dirt");
    set(at(0, 1), "default:chest", 0);
    map().meta(at(0, 1)).inventory()->set_stack("main", 3, engine::ItemStack("default:dirt", 7));
    set(at(1, 1), "default:wood");
    set(at(0, 2), "default:torch", 4);
    set(at(1, 2), "default:cobble");
  }

  static NodePos at(int x, int z) { return origin + NodePos{x, 0, z}; }
  // Reads slot 3 of the main list, the slot the constructor fills. A node without an inventory
  // gives an empty string, so a lost chest fails the comparison instead of dereferencing null.
  [[nodiscard]] std::string items_at(const NodePos& pos) {
    const engine::Inventory* inv = map().meta(pos).inventory();
    return inv != nullptr ? inv->stack("main", 3).to_string() : "";
  }

  const NodePos far_corner = at(1, 2);
};

TEST_F(Transform, ACopyOverlappingItsSourceByOneNodeEqualsAShiftedCopy) {
  // The source covers z 0..2 and the copy z 2..4, so they share the row z = 2. With a chest in the
  // region, copy reads the whole source into a buffer before writing; the torch at z = 2 therefore
  // still reaches z = 4 although stone lands on it.
  const pw::CountResult r = table().copy(server(), origin, far_corner, Axis::z, 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 6);
  EXPECT_EQ(node_at(at(0, 2)).name, "default:stone");  // the overlap holds the source's first row
  EXPECT_EQ(node_at(at(1, 2)).name, "default:dirt");
  EXPECT_EQ(node_at(at(0, 3)), (Node{"default:chest", 0, 0}));
  EXPECT_EQ(items_at(at(0, 3)), "default:dirt 7");
  EXPECT_EQ(node_at(at(0, 4)), (Node{"default:torch", 0, 4}));
  EXPECT_EQ(node_at(at(1, 4)).name, "default:cobble");
  EXPECT_EQ(node_at(at(0, 1)).name, "default:chest");  // the source's rest stays
  EXPECT_EQ(items_at(at(0, 1)), "default:dirt 7");
}

TEST_F(Transform, AMovedChestKeepsItsItemsAndATimerKeepsRunning) {
  set(at(1, 1), "test:ticking");
  map().timer(at(1, 1)).set(10, 2.5);
  // The corners are given high first; the region is the same box either way. It is two cells wide,
  // so a shift of 3 puts it at x 3..4, clear of the source, and every source cell must turn to
  // air.
  const pw::CountResult r = table().move(server(), far_corner, origin, Axis::x, 3);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 6);
  EXPECT_EQ(node_at(at(3, 1)).name, "default:chest");
  EXPECT_EQ(items_at(at(3, 1)), "default:dirt 7");
  EXPECT_EQ(map().meta(at(3, 1)).text("infotext"), "Chest");
  EXPECT_TRUE(map().timer(at(4, 1)).is_started());
  EXPECT_EQ(map().timer(at(4, 1)).timeout(), 10);
  // The elapsed time moves along with the timeout; a timer started afresh would read 0 here.
  EXPECT_EQ(map().timer(at(4, 1)).elapsed(), 2.5);
  for (const NodePos& old : {at(0, 1), at(1, 1), at(0, 2)}) {
    EXPECT_EQ(node_at(old).name, "air");
    EXPECT_TRUE(map().meta(old).fields().empty());
    EXPECT_FALSE(map().timer(old).is_started());
  }
}

TEST_F(Transform, AMoveOverlappingItsSourceLeavesAirOnlyWhereTheSourceWasUncovered) {
  // The source covers z 0..2 and the target z 1..3, so only the row z = 0 is left uncovered. The
  // air is written after the moved cells and must skip the shared rows, or it would erase the
  // chest that has just arrived at z = 2.
  ASSERT_TRUE(table().move(server(), origin, far_corner, Axis::z, 1));
  EXPECT_EQ(node_at(at(0, 0)).name, "air");
  EXPECT_EQ(node_at(at(0, 1)).name, "default:stone");
  EXPECT_EQ(node_at(at(0, 2)).name, "default:chest");
  EXPECT_EQ(items_at(at(0, 2)), "default:dirt 7");
  EXPECT_EQ(node_at(at(0, 3)).name, "default:torch");
}

TEST_F(Transform, StackingWithANegativeCountGoesTheOtherWay) {
  // The region is two cells wide, so the copies are shifted by -2 and -4 and cover x -4..-1. Each
  // copy keeps its own order, stone below dirt in x; only the shift follows the sign.
  const pw::CountResult r = table().stack(server(), origin, at(1, 0), Axis::x, -2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 4);
  EXPECT_EQ(node_at(at(-2, 0)).name, "default:stone");
  EXPECT_EQ(node_at(at(-1, 0)).name, "default:dirt");
  EXPECT_EQ(node_at(at(-4, 0)).name, "default:stone");
  EXPECT_EQ(node_at(at(-3, 0)).name, "default:dirt");
  EXPECT_EQ(node_at(at(-5, 0)).name, "air");
  // A count of 0 returns before any limit is checked or any cell is read.
  EXPECT_EQ(*table().stack(server(), origin, at(1, 0), Axis::x, 0), 0);
}

TEST_F(Transform, ScalingFromAHighPosition1GrowsTowardTheLowSide) {
  // Position 1 is the fixed point, here at x = 1 with the other corner at x = 0. The low corner
  // goes to 1 + (0 - 1) * 2 = -1 and the high one to 1 + 0 * 2 + 1 = 2. Stone fills x -1..0 and
  // dirt x 1..2, and the loops check the lowest and highest cell of each block.
  const pw::MovedResult r = table().scale(server(), at(1, 0), origin, 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->count, 16);
  EXPECT_EQ(r->pos1, at(-1, 0));
  EXPECT_EQ(r->pos2, (at(2, 1) + NodePos{0, 1, 0}));
  for (const NodePos& stone : {at(-1, 0), at(0, 1) + NodePos{0, 1, 0}}) {
    EXPECT_EQ(node_at(stone).name, "default:stone") << engine::pos_text(stone);
  }
  for (const NodePos& dirt : {at(1, 0), at(2, 1) + NodePos{0, 1, 0}}) {
    EXPECT_EQ(node_at(dirt).name, "default:dirt") << engine::pos_text(dirt);
  }
}

TEST_F(Transform, ARegionScaledWithItsChestCopiesTheItemsIntoEveryNewCell) {
  const pw::MovedResult r = table().scale(server(), at(0, 1), at(0, 1), 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->count, 8);
  // This is the far corner of the 2 x 2 x 2 block, the new cell furthest from the original chest.
  EXPECT_EQ(items_at(at(1, 2) + NodePos{0, 1, 0}), "default:dirt 7");
}

TEST_F(Transform, RotatingAboutYTurnsPlusZToPlusXWithFacingAndMountingAndAirBehind) {
  // With a size of 2 x 1 x 3, an offset (x, z) goes to (z, 1 - x): the chest from (0, 1) to (1,
  // 1), the torch from (0, 2) to (2, 1). Facing 0 becomes 1 and wall value 4 becomes 2. The new
  // box is 3 x 1 x 2, so the old row z = 2 is left over and turns to air.
  const pw::MovedResult r = table().rotate(server(), origin, far_corner, Axis::y, 90);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->count, 6);
  EXPECT_EQ(r->pos1, origin);
  EXPECT_EQ(r->pos2, at(2, 1));
  EXPECT_EQ(node_at(at(0, 1)).name, "default:stone");
  EXPECT_EQ(node_at(at(0, 0)).name, "default:dirt");
  EXPECT_EQ(node_at(at(1, 1)), (Node{"default:chest", 0, 1}));
  EXPECT_EQ(items_at(at(1, 1)), "default:dirt 7");
  EXPECT_EQ(node_at(at(1, 0)).name, "default:wood");
  EXPECT_EQ(node_at(at(2, 1)), (Node{"default:torch", 0, 2}));
  EXPECT_EQ(node_at(at(2, 0)).name, "default:cobble");
  EXPECT_EQ(node_at(at(0, 2)).name, "air");
  EXPECT_EQ(node_at(at(1, 2)).name, "air");
}

TEST_F(Transform, AnglesTurnByTheirQuarterTurnsModuloFour) {
  // Three cells along both x and z hold the region before and after a quarter turn, so leftovers
  // of either form would show.
  const RegionState before = state(origin, at(2, 2));
  pw::MovedResult r = table().rotate(server(), origin, far_corner, Axis::y, 0);
  EXPECT_EQ(r->count, 6);
  EXPECT_EQ(state(origin, at(2, 2)), before);
  // 450 / 90 is 5, and 5 modulo 4 is 1. The -90 below becomes 3 turns, not -1, which together with
  // this one makes a full circle for cells and param2.
  r = table().rotate(server(), origin, far_corner, Axis::y, 450);  // one quarter turn
  EXPECT_EQ(node_at(at(2, 1)), (Node{"default:torch", 0, 2}));
  r = table().rotate(server(), r->pos1, r->pos2, Axis::y, -90);  // and back
  EXPECT_EQ(r->pos2, far_corner);
  EXPECT_EQ(state(origin, at(2, 2)), before);
}

TEST_F(Transform, RotatingAboutXOrZMovesCellsButKeepsParam2) {
  const pw::MovedResult r = table().rotate(server(), origin, far_corner, Axis::x, 90);
  ASSERT_TRUE(r) << r.error();
  // About x +y turns to +z: the three rows of z stand up along y.
  EXPECT_EQ(r->pos2, (origin + NodePos{1, 2, 0}));
  EXPECT_EQ(node_at(origin + NodePos{0, 2, 0}).name, "default:stone");
  EXPECT_EQ(node_at(origin + NodePos{0, 1, 0}), (Node{"default:chest", 0, 0}));
  EXPECT_EQ(node_at(origin), (Node{"default:torch", 0, 4}));
  EXPECT_EQ(node_at(at(0, 1)).name, "air");
}

TEST_F(Transform, TransposingXAndZSwapsFacingAndMounting) {
  const pw::MovedResult r = table().transpose(server(), origin, far_corner, Axis::x, Axis::z);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->count, 6);
  EXPECT_EQ(r->pos2, at(2, 1));
  EXPECT_EQ(node_at(at(0, 0)).name, "default:stone");
  EXPECT_EQ(node_at(at(0, 1)).name, "default:dirt");
  EXPECT_EQ(node_at(at(1, 0)), (Node{"default:chest", 0, 1}));
  EXPECT_EQ(node_at(at(2, 0)), (Node{"default:torch", 0, 2}));
  EXPECT_EQ(node_at(at(2, 1)).name, "default:cobble");
  EXPECT_EQ(node_at(at(0, 2)).name, "air");
  // Transposing with y keeps param2.
  const pw::MovedResult up = table().transpose(server(), r->pos1, r->pos2, Axis::x, Axis::y);
  ASSERT_TRUE(up);
  EXPECT_EQ(node_at(origin + NodePos{0, 2, 0}), (Node{"default:torch", 0, 2}));
}

TEST_F(Transform, FlippingMirrorsTheCellsAndTheirFacing) {
  set(at(0, 1), "default:chest", 1);
  set(at(0, 2), "default:torch", 2);
  // The values 1 and 2 set above replace the fixture's 0 and 4, which a mirror along x leaves as
  // they are. Here facing 1 becomes 3 and wall value 2 becomes 3.
  const pw::CountResult r = table().flip(server(), origin, far_corner, Axis::x);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 6);
  EXPECT_EQ(node_at(at(1, 0)).name, "default:stone");
  EXPECT_EQ(node_at(at(0, 0)).name, "default:dirt");
  EXPECT_EQ(node_at(at(1, 1)), (Node{"default:chest", 0, 3}));
  EXPECT_EQ(node_at(at(1, 2)), (Node{"default:torch", 0, 3}));
  // Mirroring along z exchanges the rows z = 0 and z = 2 and leaves the chest's row in place. Both
  // param2 values of 3 point along x now, so this flip keeps them.
  table().flip(server(), origin, far_corner, Axis::z);
  EXPECT_EQ(node_at(at(1, 2)).name, "default:stone");
  EXPECT_EQ(node_at(at(1, 0)), (Node{"default:torch", 0, 3}));
  EXPECT_EQ(node_at(at(1, 1)), (Node{"default:chest", 0, 3}));
}

TEST_F(Transform, OrientTurnsFacingAndWallMountedNodesInPlaceAndCountsThem) {
  set(at(1, 0), "default:torch", 1);  // on the floor: no horizontal turn
  const pw::CountResult r = table().orient(server(), origin, far_corner, 90);
  ASSERT_TRUE(r) << r.error();
  // The chest and both torches count, including the floor torch whose param2 stays 1: the count is
  // of nodes that use param2 for a direction, not of changed ones.
  EXPECT_EQ(*r, 3);
  EXPECT_EQ(node_at(at(0, 1)), (Node{"default:chest", 0, 1}));
  EXPECT_EQ(items_at(at(0, 1)), "default:dirt 7");
  EXPECT_EQ(node_at(at(0, 2)), (Node{"default:torch", 0, 2}));
  EXPECT_EQ(node_at(at(1, 0)), (Node{"default:torch", 0, 1}));
  EXPECT_EQ(node_at(at(0, 0)).name, "default:stone");
  // -270 / 90 is -3, which modulo 4 is 1. The chest goes on from 1 to 2 and the wall torch from 2
  // to 5.
  table().orient(server(), origin, far_corner, -270);  // one more quarter turn
  EXPECT_EQ(node_at(at(0, 1)).param2, 2);
  EXPECT_EQ(node_at(at(0, 2)).param2, 5);
}

}  // namespace
}  // namespace plotwright_tests
