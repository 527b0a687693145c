// How fire starts, leaps, burns and dies: the three periodic actions one node at a time, and
// a whole fire left to itself.
#include <string>

#include "fire_game.hpp"

namespace fire_tests {
namespace {

using Spreading = FireGame;

const std::string flame = quillanth::fire::flame_name;
const engine::NodePos east{1, 0, 0};
const engine::NodePos west{-1, 0, 0};

// Counts flames in a cube with edge 2r + 1, the centre included: r = 1 looks at 27 cells.
int flames_around(engine::Map& map, const engine::NodePos& pos, int r) {
  return map.count_in_box(pos - engine::NodePos{r, r, r}, pos + engine::NodePos{r, r, r}, {flame});
}

TEST_F(Spreading, RegistersItsThreeActionsWithTheirIntervalsAndChances) {
  const quillanth::game_kit::ActionRow rows[] = {
      {"fire: ignition", {"group:flammable"}, {"group:igniter"}, 1, 2},
      {"fire: far ignition", {"group:igniter"}, {"air"}, 2, 10},
      {"fire: burning", {flame}, {}, 1, 2},
  };
  for (const quillanth::game_kit::ActionRow& row : rows) {
    quillanth::game_kit::expect_action(quillanth::game_kit::node_action(registry(), row.label),
                                       row);
  }
}

// Ignition runs on the flammable node, not on the lava. The flame goes into an air cell beside the
// wood, and the wood itself stays until a burning run removes it.
TEST_F(Spreading, LavaSetsAFlameBesideTheFlammableNodeItTouches) {
  set(origin, "default:wood");
  set(origin + west, "default:lava_source");
  run_action("fire: ignition", origin);
  EXPECT_EQ(flames_around(map(), origin, 1), 1);
  EXPECT_EQ(name_at(origin), "default:wood");
}

// The water sits at a corner of the 5 by 5 layer around the wood, the farthest cell that still
// counts.
TEST_F(Spreading, WaterInTheFlammableNodesLayerKeepsFireFromStartingThere) {
  set(origin, "default:wood");
  set(origin + west, "default:lava_source");
  set(origin + engine::NodePos{2, 0, -2}, "default:water_flowing");
  run_action("fire: ignition", origin);
  // A flame two cells off cannot light it either.
  set(origin + engine::NodePos{0, 2, 0}, flame);
  // The wood is within this flame's reach of 2, but the extinguish test is made at the fuel, which
  // is near the water. The flame itself is outside the radius of 1 counted below.
  run_action("fire: far ignition", origin + engine::NodePos{0, 2, 0});
  EXPECT_EQ(flames_around(map(), origin, 1), 0);
}

TEST_F(Spreading, DisableFireStopsIgnitionUntilItIsSwitchedBack) {
  set(origin, "default:wood");
  set(origin + west, "default:lava_source");
  // Four cells away on z, so this flame stays out of the count around the origin.
  const engine::NodePos burning = origin + engine::NodePos{0, 0, 4};
  set(burning, flame);
  set(burning + east, "default:wood");
  game_.settings().set("disable_fire", "true");
  run_action("fire: ignition", origin);
  EXPECT_EQ(flames_around(map(), origin, 1), 0);
  run_action("fire: burning", burning);  // every flame goes out at its next run
  EXPECT_EQ(name_at(burning), "air");
  game_.settings().set("disable_fire", "false");
  run_action("fire: ignition", origin);
  EXPECT_EQ(flames_around(map(), origin, 1), 1);
}

TEST_F(Spreading, AFlameLightsFlammableNodesUpToTwoAwayWithTheNewFlameBesideThem) {
  // Two away on both x and z: the reach is a box and not a straight-line distance, which would be
  // about 2.8 here.
  const engine::NodePos fuel = origin + engine::NodePos{2, 0, 2};
  set(origin, flame);
  set(fuel, "default:tree");
  run_action("fire: far ignition", origin);
  EXPECT_EQ(map().count_in_box(corner_low, corner_high, {flame}), 2);
  EXPECT_EQ(flames_around(map(), fuel, 1), 1);  // the new one; the igniter is two away
}

// The two runs stop at different checks: the lava at its rating, which is below 2, and the
// unregistered node because it has no definition to read groups from.
TEST_F(Spreading, LavaNeverIgnitesFromAfarNorDoesAnUnknownNode) {
  const engine::NodePos fuel = origin + engine::NodePos{1, 0, 0};
  set(origin, "default:lava_source");
  set(fuel + east, "default:wood");  // two away from the lava
  set(origin + west, "no_such:igniter");
  for (int i = 0; i < 20; ++i) {
    run_action("fire: far ignition", origin);
    run_action("fire: far ignition", origin + west);
  }
  EXPECT_EQ(map().count_in_box(corner_low, corner_high, {flame}), 0);
}

// One run is enough, because the extinguish test comes before any random draw. The wood must
// survive, as that branch removes only the flame.
TEST_F(Spreading, AFlameNearWaterGoesOutAtItsNextBurningRun) {
  set(origin, flame);
  set(origin + west, "default:wood");
  set(origin + engine::NodePos{-2, 0, 2}, "default:water_source");
  run_action("fire: burning", origin);
  EXPECT_EQ(name_at(origin), "air");
  EXPECT_EQ(name_at(origin + west), "default:wood");
}

// Water at x - 3 is two cells from the fuel but three from the flame. Fire could not start at this
// fuel, yet burning tests the flame's own position and may still consume it.
TEST_F(Spreading, WaterNearTheFuelButOutsideTheFlamesLayerStillLetsTheFlameBurnIt) {
  const engine::NodePos fuel = origin + west;
  set(fuel, "default:wood");
  set(fuel + engine::NodePos{-2, 0, 0}, "default:water_source");  // three from the flame
  ASSERT_TRUE(table().flame_should_extinguish(fuel));
  ASSERT_FALSE(table().flame_should_extinguish(origin));
  // A run burns the wood with 1/6 and often puts the flame out, so the flame is set again each
  // time. Missing 200 times in a row has a chance of about 1 in 10^16.
  for (int i = 0; i < 200 && name_at(fuel) == "default:wood"; ++i) {
    set(origin, flame);
    run_action("fire: burning", origin);
  }
  EXPECT_EQ(name_at(fuel), "air");
}

TEST_F(Spreading, AFlameWithoutFuelStaysOrGoesOutAndNothingElse) {
  set(origin, flame);
  int runs = 0;
  // Each run leaves the flame alone with 1/3 and otherwise removes it, so the limit of 100 only
  // ends the loop if burning is broken.
  while (name_at(origin) == flame && runs < 100) {
    run_action("fire: burning", origin);
    ++runs;
  }
  EXPECT_EQ(name_at(origin), "air");
  // The box runs from 96 to 107 inclusive, 12 cells per axis, and all of it must be air again.
  EXPECT_EQ(map().count_in_box(corner_low, corner_high, {"air"}), 12 * 12 * 12);
}

TEST_F(Spreading, BesideFuelAFlameStaysBurnsOrGoesOutInTheirProportions) {
  // 1/3 nothing, 1/6 the fuel burns, 1/2 the flame goes out.
  constexpr int trials = 1200;
  int stayed = 0;
  int burnt = 0;
  int out = 0;
  for (int i = 0; i < trials; ++i) {
    set(origin, flame);
    set(origin + west, "default:wood");
    run_action("fire: burning", origin);
    const bool flame_left = name_at(origin) == flame;
    const bool fuel_left = name_at(origin + west) == "default:wood";
    // A single run removes the flame or the fuel, never both, so the three counts are exclusive
    // and add up to the number of trials.
    ASSERT_TRUE(flame_left || fuel_left);
    if (flame_left && fuel_left) ++stayed;
    if (!fuel_left) ++burnt;
    if (!flame_left) ++out;
  }
  // The first draw stops with 1/3; of the other 2/3 a quarter burns the fuel, 1/6, and the rest
  // puts the flame out, 1/2. That means 400, 200 and 600 of 1200 trials, and the margin of 60 is
  // over three standard deviations for each.
  EXPECT_NEAR(stayed, trials / 3, trials / 20);
  EXPECT_NEAR(burnt, trials / 6, trials / 20);
  EXPECT_NEAR(out, trials / 2, trials / 20);
}

TEST_F(Spreading, BurntFuelLeavesNoDropAndWhatRestedOnItFalls) {
  const engine::NodePos fuel = origin + west;
  set(fuel, "default:wood");
  set(fuel + engine::NodePos{0, 1, 0}, "default:sand");
  for (int i = 0; i < 200 && name_at(fuel) == "default:wood"; ++i) {
    set(origin, flame);
    run_action("fire: burning", origin);
  }
  ASSERT_EQ(name_at(fuel), "air");
  EXPECT_EQ(name_at(fuel + engine::NodePos{0, 1, 0}), "air");  // the sand is falling
  game_.step(0.1, 30);
  // The fuel was at height 100, so the sand must end at 96, the lowest layer of the cleared box.
  EXPECT_EQ(name_at(fuel + engine::NodePos{0, -4, 0}), "default:sand");
}

TEST_F(Spreading, AFireBesideWoodSpreadsAndBurnsOutByItself) {
  // A floor of planks with one flame on it; fire left to the periodic actions.
  for (int x = 97; x <= 103; ++x) {
    for (int z = 97; z <= 103; ++z) set({x, 99, z}, "default:wood");
  }
  set({100, 100, 100}, flame);
  int most_flames = 0;
  for (int second = 0; second < 600; ++second) {
    game_.step(1.0);
    // Sampled once per second of game time, so a short peak between two samples can be missed; the
    // check below needs only more than one flame.
    most_flames = std::max(most_flames, map().count_in_box(corner_low, corner_high, {flame}));
  }
  EXPECT_GT(most_flames, 1);
  EXPECT_EQ(map().count_in_box(corner_low, corner_high, {flame}), 0);
  // The floor is 7 by 7, so 49 planks were laid and at least one must have burnt.
  EXPECT_LT(map().count_in_box(corner_low, corner_high, {"default:wood"}), 49);
  EXPECT_TRUE(table().sounds.empty());
  EXPECT_TRUE(server().sounds().active().empty());
}

}  // namespace
}  // namespace fire_tests
