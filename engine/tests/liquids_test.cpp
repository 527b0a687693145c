// Liquid flow on small fixtures: spreading with falling levels, waterfalls, recession, the
// renewable rule, viscosity, what liquid may replace, and flow across a block that loads.
#include "engine/liquids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::LiquidForm;
using engine::Node;
using engine::NodeDef;
using engine::NodePos;

NodeDef liquid(LiquidForm form, const std::string& kind, int viscosity, bool renewable,
               int range = 8) {
  return NodeDef{.solid = false,
                 .replaceable = true,
                 .liquid = {.form = form,
                            .source = "test:" + kind + "_source",
                            .flowing = "test:" + kind + "_flowing",
                            .viscosity = viscosity,
                            .renewable = renewable,
                            .range = range}};
}

// Water (viscosity 1, renewable), lava (viscosity 7, not renewable), a short-range liquid
// (range 3), on a stone floor with its top at y = 0 over x in [-44, 44] and z in [-12, 12].
// Only the blocks from -48 to 47 along x and -16 to 15 along y and z are loaded.
class Liquids : public ::testing::Test {
 protected:
  Liquids() {
    EXPECT_TRUE(game.ok()) << game.error();
    auto& r = server().registry();
    for (const auto& [kind, viscosity, renewable, range] :
         {std::tuple{"water", 1, true, 8}, std::tuple{"lava", 7, false, 8},
          std::tuple{"short", 1, false, 3}}) {
      const std::string k = kind;
      EXPECT_TRUE(r.register_node("test:" + k + "_source",
                                  liquid(LiquidForm::source, k, viscosity, renewable, range)));
      EXPECT_TRUE(r.register_node("test:" + k + "_flowing",
                                  liquid(LiquidForm::flowing, k, viscosity, renewable, range)));
    }
    EXPECT_TRUE(r.register_node("test:stone", NodeDef{}));
    EXPECT_TRUE(r.register_node("test:grass", NodeDef{.solid = false, .replaceable = true}));
    EXPECT_TRUE(r.register_node("test:pole", NodeDef{.solid = false}));
    map().load_area({-48, -16, -16}, {47, 15, 15});
    for (int z = -12; z <= 12; ++z)
      for (int x = -44; x <= 44; ++x) put({x, -1, z}, "test:stone");
    settle();  // the floor woke nothing
  }
  engine::Server& server() { return game.server(); }
  engine::Map& map() { return server().map(); }
  engine::LiquidFlow& flow() { return server().liquids(); }
  void put(const NodePos& pos, const std::string& name) {
    ASSERT_TRUE(map().set_node(pos, Node{name}));
  }
  // Runs updates until the liquids rest; returns how many ran.
  int settle(int at_most = 200) {
    int runs = 0;
    while (!flow().at_rest() && runs < at_most) {
      flow().update();
      ++runs;
    }
    EXPECT_TRUE(flow().at_rest());
    return runs;
  }
  // "name level" with " falling" for falling liquid; the name alone for other nodes.
  std::string at(const NodePos& pos) {
    const Node n = map().get_node(pos);
    if (n.name.find("_flowing") == std::string::npos) return n.name;
    return n.name + " " + std::to_string(n.param2 & 7) +
           ((n.param2 & engine::liquid_falling_bit) != 0 ? " falling" : "");
  }

  testkit::TestGame game;
};

TEST_F(Liquids, ASourceOnAFloorSpreadsWithLevelsFallingOutward) {
  put({0, 0, 0}, "test:water_source");
  settle();
  // Level 8 - d at d nodes (counted along the axes) from the source, for d = 1..8.
  for (int x = 1; x <= 8; ++x) {
    EXPECT_EQ(at({x, 0, 0}), "test:water_flowing " + std::to_string(8 - x)) << x;
    EXPECT_EQ(at({0, 0, -x}), "test:water_flowing " + std::to_string(8 - x)) << x;
  }
  EXPECT_EQ(at({9, 0, 0}), "air");
  EXPECT_EQ(at({3, 0, 2}), "test:water_flowing 3");
  EXPECT_EQ(at({0, 1, 0}), "air");  // never upward

  // A shorter range reaches fewer nodes.
  put({0, 0, 0}, "air");
  settle();
  put({0, 0, 0}, "test:short_source");
  settle();
  EXPECT_EQ(at({3, 0, 0}), "test:short_flowing 5");
  EXPECT_EQ(at({4, 0, 0}), "air");
}

TEST_F(Liquids, AWaterfallFallsOverAnEdgeAndSpreadsWhereItLands) {
  // A ledge two nodes high along x <= 0; the source at its edge.
  for (int z = -12; z <= 12; ++z)
    for (int x = -12; x <= 0; ++x) {
      put({x, 0, z}, "test:stone");
      put({x, 1, z}, "test:stone");
    }
  put({0, 2, 0}, "test:water_source");
  settle();
  EXPECT_EQ(at({1, 2, 0}), "test:water_flowing 7");
  EXPECT_EQ(at({2, 2, 0}), "air");  // it goes down, not on
  EXPECT_EQ(at({1, 1, 0}), "test:water_flowing 7 falling");
  EXPECT_EQ(at({1, 0, 0}), "test:water_flowing 7 falling");
  EXPECT_EQ(at({2, 0, 0}), "test:water_flowing 6");
  EXPECT_EQ(at({8, 0, 0}), "test:water_flowing 0");
  EXPECT_EQ(at({9, 0, 0}), "air");
  EXPECT_EQ(at({-1, 2, 0}), "test:water_flowing 7");  // on the ledge it spreads
}

TEST_F(Liquids, FlowWithoutASourceRecedes) {
  put({0, 0, 0}, "test:water_source");
  settle();
  put({0, 0, 0}, "air");  // dug
  const int runs = settle();
  EXPECT_GE(runs, 2);
  for (int x = -9; x <= 9; ++x)
    for (int z = -9; z <= 9; ++z) EXPECT_EQ(at({x, 0, z}), "air") << x << "," << z;
}

TEST_F(Liquids, ARenewableLiquidMakesASourceBetweenTwoSourcesOverSupport) {
  struct Case {
    std::string kind;
    std::string below;  // what lies under the gap
    bool renews;
  };
  const Case cases[] = {
      {"water", "test:stone", true},
      {"water", "test:water_source", true},
      {"water", "air", false},
      {"lava", "test:stone", false},
  };
  int x = -36;  // far enough apart that no two flows meet
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " over " + c.below);
    const NodePos gap{x, 0, 0};
    put(gap + NodePos{0, -1, 0}, c.below);
    put(gap + NodePos{-1, 0, 0}, "test:" + c.kind + "_source");
    put(gap + NodePos{1, 0, 0}, "test:" + c.kind + "_source");
    settle();
    EXPECT_EQ(map().get_node(gap).name, "test:" + c.kind + (c.renews ? "_source" : "_flowing"));
    x += 24;
  }
}

TEST_F(Liquids, ViscosityDelaysTheSpreadAndAQuickerLiquidTakesTheCellMeanwhile) {
  put({0, 0, 0}, "test:lava_source");
  int runs = 0;
  while (at({1, 0, 0}) == "air" && runs < 20) {
    server().step(engine::liquid_update_interval);
    ++runs;
  }
  EXPECT_LE(runs, 7);
  EXPECT_EQ(at({1, 0, 0}), "test:lava_flowing 7");
  EXPECT_EQ(at({-1, 0, 0}), "test:lava_flowing 7");
  // Lava and water both reach (-2, 0, 0): water, ready at every update, takes it first.
  put({-5, 0, 0}, "test:water_source");
  for (int i = 0; i < 3; ++i) server().step(engine::liquid_update_interval);
  EXPECT_EQ(at({-2, 0, 0}), "test:water_flowing 5");
  for (int i = 0; i < 14; ++i) server().step(engine::liquid_update_interval);
  EXPECT_EQ(at({-2, 0, 0}), "test:water_flowing 5");  // lava never washes water away
  EXPECT_EQ(at({2, 0, 0}), "test:lava_flowing 6");
}

TEST_F(Liquids, LiquidReplacesOnlyReplaceableNodesWithoutMetadata) {
  put({1, 0, 0}, "test:grass");
  put({-1, 0, 0}, "test:grass");
  map().meta({-1, 0, 0}).set_text("owner", "ann");  // a chest-like node that can be built over
  put({0, 0, 1}, "test:pole");                      // not replaceable
  put({0, 0, 0}, "test:water_source");
  settle();
  EXPECT_EQ(at({1, 0, 0}), "test:water_flowing 7");
  EXPECT_EQ(at({-1, 0, 0}), "test:grass");
  EXPECT_EQ(map().meta({-1, 0, 0}).text("owner"), "ann");
  EXPECT_EQ(at({0, 0, 1}), "test:pole");
  EXPECT_EQ(at({0, 0, -1}), "test:water_flowing 7");
}

TEST_F(Liquids, FlowGoesOnIntoABlockThatLoads) {
  // The fixture's blocks end at z = 15; the next block is not loaded.
  for (int z = 13; z <= 15; ++z) put({0, -1, z}, "test:stone");
  put({0, 0, 13}, "test:water_source");
  settle();
  EXPECT_EQ(at({0, 0, 15}), "test:water_flowing 6");
  EXPECT_EQ(at({0, 0, 16}), "ignore");
  // The block loads (all air): the water at its edge flows into it and falls there.
  map().load_area({0, -1, 16}, {0, 0, 16});
  EXPECT_FALSE(flow().at_rest());
  settle();
  EXPECT_EQ(at({0, 0, 16}), "test:water_flowing 5");
  EXPECT_EQ(at({0, -1, 16}), "test:water_flowing 7 falling");
}

// A box of one node, written through the map's bulk access.
void write_box(engine::Map& map, const NodePos& p1, const NodePos& p2, const std::string& name) {
  engine::RegionBuffer r = engine::RegionBuffer::blank(p1, p2);
  std::fill(r.content.begin(), r.content.end(), map.content_id_of(name));
  map.write_region(r, engine::RegionWrite::set);
}

TEST_F(Liquids, RegionWritesWakeTheLiquidsInAndBesideTheirBox) {
  write_box(map(), {0, 0, 0}, {0, 0, 0}, "test:water_source");
  EXPECT_FALSE(flow().at_rest());
  settle();
  EXPECT_EQ(at({3, 0, 0}), "test:water_flowing 5");
  // A wall between the source and its flow: what lies behind it recedes.
  write_box(map(), {1, 0, -12}, {1, 3, 12}, "test:stone");
  settle();
  EXPECT_EQ(at({3, 0, 0}), "air");
  EXPECT_EQ(at({-3, 0, 0}), "test:water_flowing 5");
  // The wall taken away again lets it back through.
  write_box(map(), {1, 0, -12}, {1, 3, 12}, "air");
  settle();
  EXPECT_EQ(at({3, 0, 0}), "test:water_flowing 5");
  // Far from any liquid nothing waits.
  write_box(map(), {40, 0, 10}, {44, 2, 12}, "test:stone");
  EXPECT_TRUE(flow().at_rest());
}

TEST_F(Liquids, ChangesAwayFromLiquidsWakeNothing) {
  put({5, 0, 5}, "test:stone");
  map().remove_node({5, 0, 5});
  EXPECT_TRUE(flow().at_rest());
  put({0, 0, 0}, "test:water_source");
  EXPECT_FALSE(flow().at_rest());
}

// A walled scene 12 x 6 x 12 from o: a floor, a two-high ledge along low x with a water
// source on it (a waterfall), a pole, grass and a short-range source that meets the water.
void build_scene(engine::Map& map, const NodePos& o) {
  for (int z = 0; z < 12; ++z)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool rim = x == 0 || x == 11 || z == 0 || z == 11;
        const bool ledge = x <= 4 && y <= 2;
        ASSERT_TRUE(map.set_node(o + NodePos{x, y, z},
                                 Node{y == 0 || rim || ledge ? "test:stone" : "air"}));
      }
  for (const auto& [pos, name] :
       {std::pair{NodePos{2, 3, 5}, "test:water_source"}, std::pair{NodePos{8, 1, 3}, "test:pole"},
        std::pair{NodePos{6, 1, 7}, "test:grass"},
        std::pair{NodePos{9, 1, 9}, "test:short_source"}})
    ASSERT_TRUE(map.set_node(o + pos, Node{name}));
}

TEST_F(Liquids, FlowIsTheSameWhereverTheBlockFacesLie) {
  map().load_area({-48, -16, -16}, {47, 31, 31});
  settle();
  // Apart from each other: the scene inside one block, then across a face along x, z, y and
  // all three.
  const NodePos offsets[] = {{2, 2, -14}, {-22, 2, -14}, {2, 2, 10}, {18, 12, -14}, {-22, 12, 10}};
  std::vector<std::string> reference;
  for (const NodePos& o : offsets) {
    SCOPED_TRACE(::testing::Message() << o.x << "," << o.y << "," << o.z);
    build_scene(map(), o);
    std::vector<std::string> seen;
    const auto look = [&] {
      seen.push_back("runs " + std::to_string(settle()));
      for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < 12; ++x) seen.push_back(at(o + NodePos{x, y, z}));
    };
    look();
    EXPECT_EQ(at(o + NodePos{5, 1, 5}), "test:water_flowing 7 falling");
    put(o + NodePos{2, 3, 5}, "air");  // the water source dug: its flow recedes
    look();
    EXPECT_EQ(at(o + NodePos{5, 1, 5}), "air");
    if (reference.empty()) reference = seen;
    EXPECT_EQ(seen, reference);
  }
}

}  // namespace
