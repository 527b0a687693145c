/*
 * Pins the helpers of engine/vec.hpp down by example: vector arithmetic, rounding to nodes,
 * coordinate text in both directions, and the mapping between directions and small integer codes.
 * Several tests walk a local table and stream the input into the failure message, so a failing row
 * names itself. The facing and mounting tests also turn each code into a direction and back, which
 * ties the two functions of a pair together.
 */
#include "engine/vec.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

TEST(Vec3, ArithmeticLengthAndDistance) {
  const Vec3 a{1, 2, 2};
  EXPECT_EQ(a + Vec3({1, 1, 1}), (Vec3{2, 3, 3}));
  EXPECT_EQ(a - Vec3({1, 2, 2}), Vec3());
  EXPECT_EQ(a * 2, (Vec3{2, 4, 4}));
  EXPECT_EQ(a.length(), 3);
  EXPECT_EQ(distance({0, 0, 0}, {3, 0, 4}), 5);
  // Thirds have no exact binary form, so the unit length is compared within a tolerance. The zero
  // vector has no direction and must come back as zero, not NaN.
  EXPECT_NEAR(a.normalized().length(), 1, 1e-12);
  EXPECT_EQ(Vec3{}.normalized(), Vec3{});
}

TEST(Vec3, FloorRoundAndNodeRounding) {
  EXPECT_EQ((Vec3{1.7, -1.2, -0.5}).floored(), (Vec3{1, -2, -1}));
  EXPECT_EQ((Vec3{0.5, -0.5, 2.4}).rounded(), (Vec3{1, -1, 2}));  // halves away from zero
  // A node holds the points within half a unit of its centre; a boundary point belongs to
  // the node above it on every axis.
  const struct {
    double v;
    int node;
  } cases[] = {{0, 0},     {0.49, 0}, {0.5, 1},   {-0.5, 0},         {-0.51, -1},
               {-1.5, -1}, {2.5, 3},  {-2.6, -3}, {std::nan(""), 0}, {1e300, 2147483647}};
  for (const auto& c : cases) {
    // node() parts from rounded() on negative halves: -0.5 belongs to node 0, while rounded()
    // takes it to -1. NaN gives 0, and 1e300 stops at the largest int.
    EXPECT_EQ((Vec3{c.v, c.v, c.v}).node(), (NodePos{c.node, c.node, c.node})) << c.v;
  }
  EXPECT_EQ(Vec3::of({1, -2, 3}), (Vec3{1, -2, 3}));
}

TEST(PosText, WritesNumberTexts) {
  EXPECT_EQ(pos_text(NodePos{10, -3, 42}), "(10,-3,42)");
  EXPECT_EQ(pos_text(Vec3{45, 3.5, -4.1}), "(45,3.5,-4.1)");
  // Negative zero is written without its sign, and a third is cut to 14 digits.
  EXPECT_EQ(pos_text(Vec3{-0.0, 1.0 / 3.0, 0}), "(0,0.33333333333333,0)");
}

TEST(ParseCoords, ReadsThreeFiniteNumbersAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<Vec3> pos;
  } cases[] = {
      {"1,2,3", Vec3{1, 2, 3}},     {"-4.5, 0x10 ,1e2", Vec3{-4.5, 16, 100}},
      {" 0,10,0 ", Vec3{0, 10, 0}}, {"1,2", std::nullopt},
      {"1,2,3,4", std::nullopt},    {"1,,3", std::nullopt},
      {"1,two,3", std::nullopt},    {"1,2,1e999", std::nullopt},  // out of range reads as infinity
      {"(1,2,3)", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_coords(c.text), c.pos) << c.text;
}

TEST(ParseCoords, WordsGiveTheSamePositionAsOneText) {
  EXPECT_EQ(coords_from_words({"1", "-2", "3.5"}), (Vec3{1, -2, 3.5}));
  EXPECT_EQ(coords_from_words({"1", "2"}), std::nullopt);
  EXPECT_EQ(coords_from_words({"1", "2", "3", "4"}), std::nullopt);
  EXPECT_EQ(coords_from_words({"1", "2", "x"}), std::nullopt);
}

TEST(Facing, FromDirectionWithTiesToZ) {
  const struct {
    Vec3 dir;
    int facing;
  } cases[] = {
      {{0, 0, 1}, 0},     {{1, 0, 0}, 1},      {{0, 0, -1}, 2}, {{-1, 0, 0}, 3},
      {{0.6, 5, 0.5}, 1}, {{0.4, 0, -0.5}, 2}, {{1, 0, 1}, 0},  {{1, 0, -1}, 2},
      {{-1, 0, 1}, 0},    {{-1, 0, -1}, 2},    {{0, 0, 0}, 0},  {{0, 1, 0}, 0},
  };
  // Only x and z count: {0.6, 5, 0.5} gives 1 despite its large y. Equal sizes go to z, and no
  // horizontal part at all gives 0.
  for (const auto& c : cases) {
    EXPECT_EQ(facing_from_dir(c.dir), c.facing) << pos_text(c.dir);
  }
}

TEST(Facing, DirectionsRoundTripAndWrap) {
  for (int f = 0; f < 4; ++f) EXPECT_EQ(facing_from_dir(Vec3::of(dir_from_facing(f))), f);
  EXPECT_EQ(dir_from_facing(4), dir_from_facing(0));
  // Codes wrap modulo 4 below zero too, so -1 means 3.
  EXPECT_EQ(dir_from_facing(-1), dir_from_facing(3));
}

TEST(Mounting, LargestComponentDecidesTiesPreferYThenX) {
  const struct {
    Vec3 dir;
    int mounting;
  } cases[] = {
      {{0, 1, 0}, 0}, {{0, -1, 0}, 1}, {{1, 0, 0}, 2},        {{-1, 0, 0}, 3},
      {{0, 0, 1}, 4}, {{0, 0, -1}, 5}, {{0.2, -0.9, 0.3}, 1}, {{2, 1, -3}, 5},
      {{1, 1, 0}, 0}, {{1, -1, 1}, 1}, {{-1, 0, 1}, 3},       {{1, 0, -1}, 2},
  };
  // Signs don't affect the choice of axis: {2, 1, -3} gives 5 because z is largest in size, and
  // {-1, 0, 1} is a tie that x wins, giving 3.
  for (const auto& c : cases) {
    EXPECT_EQ(mounting_from_dir(c.dir), c.mounting) << pos_text(c.dir);
  }
  for (int m = 0; m < 6; ++m) EXPECT_EQ(mounting_from_dir(Vec3::of(dir_from_mounting(m))), m);
  EXPECT_EQ(dir_from_mounting(6), dir_from_mounting(0));
  EXPECT_EQ(dir_from_mounting(-1), dir_from_mounting(5));
}

TEST(NodePos, OrdersByXThenYThenZ) {
  EXPECT_LT((NodePos{0, 5, 5}), (NodePos{1, 0, 0}));
  EXPECT_LT((NodePos{1, 0, 9}), (NodePos{1, 1, 0}));
  EXPECT_EQ((NodePos{1, 2, 3} + NodePos{1, 1, 1}), (NodePos{2, 3, 4}));
}

}  // namespace
}  // namespace engine
