// Box arithmetic in 64 bits and the limits every operation applies before it writes: the
// volume cap, the world limit, loading the box and the hook cap.
#include "plotwright/limits.hpp"

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "plotwright_game.hpp"

namespace plotwright_tests {
namespace {

namespace pw = quillanth::plotwright;

TEST(BoxArithmetic, VolumesAre64BitAndSaturateInsteadOfOverflowing) {
  EXPECT_EQ(pw::volume({0, 0, 0}, {0, 0, 0}), 1);
  // Corners may come in any order and both ends count: 3 * 3 * 3 = 27.
  EXPECT_EQ(pw::volume({2, 5, -1}, {0, 3, 1}), 27);
  // The whole world is 62001 cells a side. Its cube is far beyond 32 bits but fits in 64.
  EXPECT_EQ(pw::volume({-31000, -31000, -31000}, {31000, 31000, 31000}), 238339532186001LL);
  // A side of 2^32 gives 2^96 cells, which 64 bits cannot hold. The result stays at LLONG_MAX, so
  // a comparison with a cap still refuses it.
  EXPECT_EQ(pw::volume({INT_MIN, INT_MIN, INT_MIN}, {INT_MAX, INT_MAX, INT_MAX}), LLONG_MAX);
  EXPECT_EQ(pw::saturating_mul(LLONG_MAX / 2, 3), LLONG_MAX);
  EXPECT_EQ(pw::saturating_mul(0, LLONG_MAX), 0);
  // Sorted per axis this is (1,0,0) to (3,2,0). Shifting by 40000 leaves the world, yet it must
  // still give exact corners for the refusal's text.
  const pw::Box box = pw::box_of({3, 0, 0}, {1, 2, 0});
  EXPECT_EQ(pw::box_text(pw::shifted(box, Axis::x, 40000)), "(40001,0,0) to (40003,2,0)");
  EXPECT_FALSE(pw::within_world(pw::shifted(box, Axis::x, 40000)));
  // The world's edge at 31000 is itself inside, on both sides.
  EXPECT_TRUE(pw::within_world(pw::box_of({-31000, 0, 0}, {31000, 0, 0})));
  EXPECT_FALSE(pw::within_world(pw::box_of({-31001, 0, 0}, {0, 0, 0})));
}

class Limits : public PlotwrightGame {
 protected:
  // The refusal or count of a fill of the box.
  std::string fill(const NodePos& p1, const NodePos& p2, const std::string& node) {
    // Count and refusal both come back as text, so one comparison covers either outcome.
    const pw::CountResult r = table().fill(server(), p1, p2, node);
    return r ? std::to_string(*r) : r.error();
  }
};

TEST_F(Limits, UnsetOrUnreadableCapSettingsReadAsTheirDefaults) {
  const std::vector<std::pair<std::string, long long>> cases{
      {"abc", pw::default_max_volume},
      {"0", pw::default_max_volume},
      {"-5", pw::default_max_volume},
      {"1073741825", pw::default_max_volume},
      {"2.5", pw::default_max_volume},
      {"1073741824", 1073741824},
      {"10", 10},
      {"1", 1},
  };
  // Read before the loop sets anything, so these two cover the unset settings.
  EXPECT_EQ(pw::max_volume(game_.settings()), pw::default_max_volume);
  EXPECT_EQ(pw::max_hooked(game_.settings()), pw::default_max_hooked);
  for (const auto& [text, expected] : cases) {
    game_.settings().set(pw::max_volume_setting, text);
    game_.settings().set(pw::max_hooked_setting, text);
    EXPECT_EQ(pw::max_volume(game_.settings()), expected) << text;
    // The table lists only volume caps. Its default marks a text that is refused, for which the
    // hook cap must fall back to its own default instead.
    EXPECT_EQ(pw::max_hooked(game_.settings()),
              expected == pw::default_max_volume ? pw::default_max_hooked : expected)
        << text;
  }
}

TEST_F(Limits, TheVolumeCapRefusesTheFirstNodeOverItAndChangesNothing) {
  const NodePos hi = origin + NodePos{1, 1, 1};  // 8 nodes
  // One below, at and one above the 8 nodes of the box: the cap itself is still allowed.
  for (const auto& [cap, reply] : std::vector<std::pair<std::string, std::string>>{
           {"7", "region too large: 8 nodes (limit 7)"}, {"8", "8"}, {"9", "8"}}) {
    // An earlier round may have filled the box with stone, so each round starts again from air.
    quillanth::game_kit::clear_box(map(), origin, hi);
    game_.settings().set(pw::max_volume_setting, cap);
    const RegionState before = state(origin, hi);
    EXPECT_EQ(fill(origin, hi, "default:stone"), reply) << cap;
    if (reply != "8") EXPECT_EQ(state(origin, hi), before);
  }
}

TEST_F(Limits, WritesThatWouldLeaveTheWorldAreRefusedWithTheirCorners) {
  const NodePos lo{30998, 10, 0};
  const NodePos hi{30999, 10, 0};
  // The box at the edge is loaded up to x = 31000, the last column, before a node is set in it.
  map().load_area(lo, hi + NodePos{1, 0, 0});
  set(lo, "default:stone");
  // The target is 30999 to 31000, the last place that fits. It overlaps the source by one cell,
  // and the stone from 30998 must arrive at 30999.
  const pw::CountResult inside = table().copy(server(), lo, hi, Axis::x, 1);
  ASSERT_TRUE(inside) << inside.error();
  EXPECT_EQ(node_at({30999, 10, 0}).name, "default:stone");
  const pw::CountResult outside = table().copy(server(), lo, hi, Axis::x, 2);
  EXPECT_EQ(outside.error(), "region outside the world: (31000,10,0) to (31001,10,0)");
  // The bounding box is what counts: 30999 + 2 = 31001 is one past the edge, though the centre
  // lies inside.
  EXPECT_EQ(table().sphere(server(), {30999, 10, 0}, 2, "default:glass").error(),
            "region outside the world: (30997,8,-2) to (31001,12,2)");
}

TEST_F(Limits, OperationsLoadTheirBoxesFirstAndSkipBlocksThatCannotLoad) {
  const NodePos far{2000, 100, 2000};
  // The fill can only show that it loads its box if the box is not loaded yet.
  ASSERT_FALSE(map().is_loaded(far));
  EXPECT_EQ(fill(far, far + NodePos{1, 1, 1}, "default:stone"), "8");
  EXPECT_EQ(node_at(far).name, "default:stone");
  // The block beside it has a stored record that cannot be read: it stays out of play.
  const NodePos damaged_block{126, 6, 125};
  map().mark_block_unreadable(damaged_block);
  // Two nodes before the damaged block, so the row of four has two cells in the good block and two
  // in the damaged one. Only the first two are written and counted.
  const NodePos lo = engine::block_min_of(damaged_block) - NodePos{2, 0, 0};
  EXPECT_EQ(fill(lo, lo + NodePos{3, 0, 0}, "default:stone"), "2");
  EXPECT_EQ(node_at(lo + NodePos{2, 0, 0}).name, "ignore");
}

TEST_F(Limits, TheHookCapCountsCellsWhoseNewOrOldNodeHasAHook) {
  engine::NodeDef fragile;
  // The hook does nothing. Having one is enough for a node to count toward the cap.
  fragile.destructed = [](const NodePos&) {};
  ASSERT_TRUE(server().registry().register_node("test:fragile", std::move(fragile)));
  game_.settings().set(pw::max_hooked_setting, "4");
  const NodePos hi = origin + NodePos{1, 1, 0};  // 4 nodes
  EXPECT_EQ(fill(origin, hi, "default:chest"), "4");
  // Four of these eight cells already hold chests from the call above. A cell whose old and new
  // nodes both have hooks counts once, so the number is 8, not 12.
  EXPECT_EQ(fill(origin, hi + NodePos{0, 0, 1}, "default:chest"),
            "region too large: 8 nodes with node hooks (limit 4)");
  // Old nodes with a destructed hook count as well.
  const NodePos row = origin + NodePos{0, 5, 0};
  for (int x = 0; x < 5; ++x) set(row + NodePos{x, 0, 0}, "test:fragile");
  const RegionState before = state(row, row + NodePos{5, 0, 0});
  // Six cells, of which five hold the old node with a hook. Stone adds none, so only those five
  // are held against the limit of 4.
  EXPECT_EQ(fill(row, row + NodePos{5, 0, 0}, "default:stone"),
            "region too large: 5 nodes with node hooks (limit 4)");
  EXPECT_EQ(state(row, row + NodePos{5, 0, 0}), before);
  // An unreadable cap reads as the default, so the same fill now goes through.
  game_.settings().set(pw::max_hooked_setting, "not a number");
  EXPECT_EQ(fill(row, row + NodePos{5, 0, 0}, "default:stone"), "6");
}

TEST_F(Limits, FactorsAndCountsNearTheEndOfThe32BitRangeAreRefusedWithoutOverflow) {
  const NodePos hi = origin + NodePos{2, 0, 2};  // 9 nodes
  // The refusal counts the copies and not the source: 9 * 2147483647 = 19327352823. The box would
  // also leave the world, but the volume is judged first.
  EXPECT_EQ(table().stack(server(), origin, hi, Axis::x, 2147483647).error(),
            "region too large: 19327352823 nodes (limit 16777216)");
  // The size of this count, 2147483648, does not fit in a signed 32-bit integer, so it has to be
  // taken in 64 bits.
  EXPECT_EQ(table().stack(server(), origin, hi, Axis::x, -2147483648LL).error(),
            "region too large: 19327352832 nodes (limit 16777216)");
  // Scaling multiplies the volume by the cube of the factor, here about 2^93, so the number shown
  // is the saturated one.
  EXPECT_EQ(table().scale(server(), origin, hi, 2147483647).error(),
            "region too large: 9223372036854775807 nodes (limit 16777216)");
  // A side is 2 * 2147483647 + 1 cells. The refusal has to come before the shape's buffer is made,
  // as no such buffer could be allocated.
  EXPECT_EQ(table().sphere(server(), origin, 2147483647, "default:stone").error(),
            "region too large: 9223372036854775807 nodes (limit 16777216)");
  EXPECT_EQ(table()
                .cylinder(server(), origin, Axis::y, -2147483648LL, 2147483647, "default:stone")
                .error(),
            "region too large: 9223372036854775807 nodes (limit 16777216)");
}

}  // namespace
}  // namespace plotwright_tests
