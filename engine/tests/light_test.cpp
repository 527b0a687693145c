#include "engine/light.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::LightLevels;
using engine::Node;
using engine::NodeDef;
using engine::NodePos;
using testkit::TestGame;

constexpr double noon = 0.5;
constexpr double midnight = 0.0;

void register_light_nodes(engine::Registry& registry) {
  EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
  EXPECT_TRUE(registry.register_node("test:glass", NodeDef{.lit = true, .sunlight_through = true}));
  EXPECT_TRUE(registry.register_node("test:ice", NodeDef{.lit = true}));
  EXPECT_TRUE(registry.register_node(
      "test:torch",
      NodeDef{.lit = true, .sunlight_through = true, .light_source = 13, .solid = false}));
  EXPECT_TRUE(registry.register_node("test:lamp", NodeDef{.light_source = 14}));
}

// A game with the blocks of nodes 0..31 on every axis loaded (all air) over a stone floor at
// y = 0.
class LightTest : public ::testing::Test {
 protected:
  LightTest() {
    EXPECT_TRUE(game.ok()) << game.error();
    register_light_nodes(server().registry());
    server().map().load_area({0, 0, 0}, {31, 31, 31});
    fill({0, 0, 0}, {31, 0, 31}, "test:stone");
  }

  engine::Server& server() { return game.server(); }
  void fill(const NodePos& lo, const NodePos& hi, const std::string& name) {
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) server().map().set_node({x, y, z}, Node{name});
  }
  std::optional<int> at(const NodePos& pos, double t) { return server().light_at(pos, t); }

  TestGame game;
};

TEST(DayNightRatio, FullByDayNoneByNightLinearBetween) {
  struct Case {
    double t;
    double ratio;
  };
  for (const Case& c : std::vector<Case>{{0.0, 0},
                                         {0.2, 0},
                                         {0.225, 0.5},
                                         {0.25, 1},
                                         {0.5, 1},
                                         {0.75, 1},
                                         {0.775, 0.5},
                                         {0.8, 0},
                                         {0.95, 0},
                                         {1.5, 1}}) {
    EXPECT_NEAR(engine::day_night_ratio(c.t), c.ratio, 1e-9) << "t = " << c.t;
  }
}

TEST_F(LightTest, OpenSkyIsFullAtNoonDarkAtMidnightAndBlendedAtDawn) {
  const NodePos p{10, 5, 10};
  EXPECT_EQ(at(p, noon), 15);
  EXPECT_EQ(at(p, midnight), 0);
  EXPECT_EQ(at(p, 0.23), 9);
  EXPECT_EQ(at(p, 0.77), 9);
  EXPECT_EQ(at(p, 0.21), 3);
  EXPECT_EQ(server().light().levels_at(p), (LightLevels{15, 0}));
  // The current time of day when none is given.
  server().set_time_of_day(0.0);
  EXPECT_EQ(server().light_at(p), 0);
  server().set_time_of_day(0.5);
  EXPECT_EQ(server().light_at(p), 15);
}

TEST_F(LightTest, SolidNodesReadZeroAndUnloadedPositionsReadNothing) {
  EXPECT_EQ(at({10, 0, 10}, noon), 0);
  EXPECT_EQ(at({10, 5, 100}, noon), std::nullopt);
  EXPECT_EQ(at({10, 32, 10}, noon), std::nullopt);
  EXPECT_EQ(server().light().levels_at({-1, 5, 10}), std::nullopt);
}

TEST_F(LightTest, GlassLetsFullSunThroughAndStoneShadesWithSidewaysLight) {
  fill({0, 20, 0}, {15, 20, 31}, "test:glass");
  EXPECT_EQ(at({5, 20, 5}, noon), 15);
  EXPECT_EQ(at({5, 10, 5}, noon), 15);
  // A 5 x 5 stone slab: below its middle only light from the side arrives, 1 less per node.
  fill({20, 20, 10}, {24, 20, 14}, "test:stone");
  EXPECT_EQ(at({22, 20, 12}, noon), 0);
  EXPECT_EQ(at({22, 19, 12}, noon), 12);
  EXPECT_EQ(at({20, 19, 12}, noon), 14);
  EXPECT_EQ(at({22, 19, 12}, midnight), 0);
  // Lit nodes that do not let sunlight through take it in with a loss of 1.
  server().map().set_node({5, 25, 20}, Node{"test:ice"});
  EXPECT_EQ(at({5, 25, 20}, noon), 14);
  EXPECT_EQ(at({5, 24, 20}, noon), 14);  // from the sunlit cells beside it
}

TEST_F(LightTest, ARoofDarkensEverythingBelowAndAHoleLetsTheSunBackIn) {
  fill({0, 20, 0}, {31, 20, 31}, "test:stone");
  EXPECT_EQ(at({16, 10, 16}, noon), 0);
  EXPECT_EQ(at({16, 25, 16}, noon), 15);

  server().map().remove_node({16, 20, 16});
  EXPECT_EQ(at({16, 10, 16}, noon), 15);
  EXPECT_EQ(at({17, 10, 16}, noon), 14);
  EXPECT_EQ(at({19, 10, 18}, noon), 10);

  server().map().set_node({16, 20, 16}, Node{"test:stone"});
  EXPECT_EQ(at({16, 10, 16}, noon), 0);
  EXPECT_EQ(at({17, 10, 16}, noon), 0);
}

TEST_F(LightTest, ASourceSpreadsLosingOnePerNodeAndStopsAtSolidNodes) {
  fill({0, 20, 0}, {31, 20, 31}, "test:stone");  // no sun below the roof
  server().map().set_node({10, 5, 10}, Node{"test:torch"});
  struct Case {
    NodePos pos;
    int level;
  };
  for (const Case& c : std::vector<Case>{{{10, 5, 10}, 13},
                                         {{11, 5, 10}, 12},
                                         {{10, 8, 10}, 10},
                                         {{12, 6, 11}, 9},
                                         {{10, 0, 10}, 0},  // the stone floor
                                         {{10, 5, 23}, 0},
                                         {{10, 5, 22}, 1}}) {
    EXPECT_EQ(at(c.pos, noon), c.level) << engine::pos_text(c.pos);
    EXPECT_EQ(at(c.pos, midnight), c.level) << engine::pos_text(c.pos);
  }
  // A wall cuts the short path: light goes around it.
  fill({12, 1, 0}, {12, 19, 31}, "test:stone");
  EXPECT_EQ(at({13, 5, 10}, midnight), 0);
  server().map().remove_node({12, 5, 12});
  EXPECT_EQ(at({13, 5, 10}, midnight), 6);  // 10,5,10 -> 12,5,12 -> 13,5,10: 7 steps

  // A solid source shines from where it stands.
  server().map().set_node({25, 5, 25}, Node{"test:lamp"});
  EXPECT_EQ(at({25, 5, 25}, midnight), 14);
  EXPECT_EQ(at({25, 6, 25}, midnight), 13);
  // Taking a source away takes its light.
  server().map().remove_node({10, 5, 10});
  EXPECT_EQ(at({11, 5, 10}, midnight), 0);
}

TEST_F(LightTest, SunEntersAboveTheHighestLoadedBlockOfEachColumn) {
  fill({0, 20, 0}, {31, 20, 31}, "test:stone");
  EXPECT_EQ(at({5, 10, 5}, noon), 0);
  // Without the roof's blocks, the blocks below are the top of their columns.
  server().map().unload_area({0, 16, 0}, {31, 31, 31});
  EXPECT_EQ(at({5, 10, 5}, noon), 15);
  EXPECT_EQ(at({5, 20, 5}, noon), std::nullopt);
  server().map().load_area({0, 16, 0}, {31, 31, 31});
  EXPECT_EQ(at({5, 10, 5}, noon), 0);
  EXPECT_EQ(at({5, 20, 5}, noon), 0);
  EXPECT_EQ(at({5, 21, 5}, noon), 15);
}

TEST_F(LightTest, FixLightCountsTheLoadedNodesOfTheBox) {
  EXPECT_EQ(server().fix_light({0, 0, 0}, {40, 5, 5}), 32 * 6 * 6);
  EXPECT_EQ(server().fix_light({5, 5, 5}, {0, 0, 0}), 6 * 6 * 6);
  EXPECT_EQ(server().fix_light({100, 0, 0}, {110, 5, 5}), 0);
  EXPECT_EQ(at({3, 3, 3}, noon), 15);
}

// The loading pattern of a joining player: the spawn column first, then the area around the
// spawn, then the area around a start point further away, then that area again every step.
// The columns around the start point end far below the top of the spawn column.
TEST(LightJoin, OpenAirIsSunlitAfterTheLoadsOfAJoiningPlayer) {
  for (const bool read_between : {false, true}) {
    SCOPED_TRACE(read_between ? "read after every load" : "read at the end");
    engine::Registry registry;
    engine::Log log;
    engine::Map map(registry, log);
    register_light_nodes(registry);
    // Flat terrain: stone up to y = 0, air above.
    map.set_generator([](const NodePos& block_min, engine::BlockWriter& writer) {
      const engine::ContentId stone = writer.content_id("test:stone");
      for (int z = 0; z < engine::block_size; ++z)
        for (int y = 0; y < engine::block_size && block_min.y + y <= 0; ++y)
          for (int x = 0; x < engine::block_size; ++x)
            writer.set_content(block_min + NodePos{x, y, z}, stone);
    });
    engine::LightModel model(map);
    const NodePos spawn{0, 1, 0};
    const NodePos start{45, 1, -4};
    const NodePos reach{16, 16, 16};
    const std::vector<std::pair<NodePos, NodePos>> loads{{{0, -64, 0}, {0, 64, 0}},
                                                         {spawn - reach, spawn + reach},
                                                         {start - reach, start + reach},
                                                         {start - reach, start + reach}};
    for (const auto& [lo, hi] : loads) {
      map.load_area(lo, hi);
      if (read_between) static_cast<void>(model.levels_at(start));
    }
    auto at = [&](const NodePos& pos) { return model.light_at(pos, noon); };
    EXPECT_EQ(at(start), 15);
    EXPECT_EQ(at(start + NodePos{0, 2, 0}), 15);
    EXPECT_EQ(at({45, 31, -4}), 15);
    EXPECT_EQ(at({60, 1, 10}), 15);
    EXPECT_EQ(at({10, 1, 10}), 15);
    EXPECT_EQ(at({-10, 1, -10}), 15);
    EXPECT_EQ(at({0, 60, 0}), 15);
    EXPECT_EQ(at({45, 0, -4}), 0);
    EXPECT_EQ(at({45, -10, -4}), 0);

    // A 5 x 5 roof over the start point: below its middle only light from the side.
    for (int z = -6; z <= -2; ++z)
      for (int x = 43; x <= 47; ++x) map.set_node({x, 5, z}, engine::Node{"test:stone"});
    map.load_area(start - reach, start + reach);
    EXPECT_EQ(at({45, 5, -4}), 0);
    EXPECT_EQ(at({45, 4, -4}), 12);
    EXPECT_EQ(at({45, 6, -4}), 15);
    EXPECT_EQ(at(start), 12);
    EXPECT_EQ(at({45, 0, -4}), 0);

    // A model built over the loaded map computes everything at once; it must agree.
    const engine::LightModel fresh(map);  // no map changes follow
    int mismatches = 0;
    for (int z = -20; z <= 12; ++z)
      for (int y = -20; y <= 40; ++y)
        for (int x = -16; x <= 61; ++x) {
          const NodePos p{x, y, z};
          if (model.levels_at(p) != fresh.levels_at(p) && ++mismatches <= 5) {
            ADD_FAILURE() << "at " << engine::pos_text(p);
          }
        }
    EXPECT_EQ(mismatches, 0);
  }
}

const NodePos area_lo{-16, -16, -16};
const NodePos area_hi{31, 31, 15};

// The light nodes and a map with the area loaded, under a stone roof at y = 8 from the low x
// of the area to roof_end.
struct RoofedArea {
  engine::Registry registry;
  engine::Log log;
  engine::Map map{registry, log};
  explicit RoofedArea(int roof_end) {
    register_light_nodes(registry);
    map.load_area(area_lo, area_hi);
    for (int z = area_lo.z; z <= area_hi.z; ++z)
      for (int x = area_lo.x; x <= roof_end; ++x) map.set_node({x, 8, z}, Node{"test:stone"});
  }
};

// The nodes of the area where a model disagrees with one built afresh over a copy of the map,
// which computes everything at once; the first few are reported as failures.
int disagreements_with_a_fresh_compute(engine::Registry& registry, engine::Log& log,
                                       const engine::Map& map, const engine::LightModel& model,
                                       const std::string& what) {
  engine::Map copy(registry, log);
  copy.load_area(area_lo, area_hi);
  for (int z = area_lo.z; z <= area_hi.z; ++z)
    for (int y = area_lo.y; y <= area_hi.y; ++y)
      for (int x = area_lo.x; x <= area_hi.x; ++x)
        copy.set_node({x, y, z}, map.get_node({x, y, z}));
  engine::LightModel fresh(copy);  // goes before the copy, whose callbacks refer to it
  int mismatches = 0;
  for (int z = area_lo.z; z <= area_hi.z; ++z)
    for (int y = area_lo.y; y <= area_hi.y; ++y)
      for (int x = area_lo.x; x <= area_hi.x; ++x) {
        if (model.levels_at({x, y, z}) != fresh.levels_at({x, y, z}) && ++mismatches <= 5) {
          ADD_FAILURE() << what << " at " << engine::pos_text(NodePos{x, y, z});
        }
      }
  return mismatches;
}

// The model follows changes one by one; a model built afresh over a copy of the map computes
// everything at once. They must agree on every node.
TEST(LightIncremental, AgreesWithAFreshComputeAfterRandomChanges) {
  // A roof over most of the area, so shade, sideways light and sources all matter.
  RoofedArea area(23);
  engine::Registry& registry = area.registry;
  engine::Log& log = area.log;
  engine::Map& map = area.map;
  engine::LightModel model(map);
  const std::vector<std::string> names{"air",        "air",      "test:stone", "test:stone",
                                       "test:glass", "test:ice", "test:torch", "test:lamp"};
  engine::Random random(7);
  for (int round = 0; round < 6; ++round) {
    for (int k = 0; k < 60; ++k) {
      const NodePos p{static_cast<int>(random.range(area_lo.x, area_hi.x)),
                      static_cast<int>(random.range(area_lo.y, area_hi.y)),
                      static_cast<int>(random.range(area_lo.z, area_hi.z))};
      map.set_node(p, Node{names[static_cast<std::size_t>(random.range(0, 7))]});
      // Read now and then, so some changes are recomputed alone and some together.
      if (random.one_in(4)) static_cast<void>(model.levels_at(p));
    }
    if (round == 3) {
      map.unload_area({16, 16, -16}, area_hi);
      map.load_area({16, 16, -16}, area_hi);
    }
    EXPECT_EQ(disagreements_with_a_fresh_compute(registry, log, map, model,
                                                 "round " + std::to_string(round)),
              0);
  }
}

// Changes made without a read between them are taken in together at the next read: few of
// them by position, more as one box, with a box that waited before them or came between
// them. Every way must agree with a fresh compute.
TEST(LightIncremental, ChangesTakenInTogetherAgreeWithAFreshCompute) {
  // The roof at y = 8 covers x <= 23; the steps write nodes of a row of the roof or of the
  // open air beside it.
  const auto roof_row = [](engine::Map& map, int count, const char* name) {
    for (int k = 0; k < count; ++k) map.set_node({-16 + k % 40, 8, -10 + k / 40}, Node{name});
  };
  const struct {
    const char* what;
    std::function<void(engine::Map&, engine::LightModel&)> steps;
  } cases[] = {
      {"a few changes", [&](engine::Map& map, engine::LightModel&) { roof_row(map, 5, "air"); }},
      {"exactly as many as are relit one by one",
       [&](engine::Map& map, engine::LightModel&) {
         roof_row(map, static_cast<int>(engine::NodeChangeRecord::max_positions), "air");
       }},
      {"one more than that",
       [&](engine::Map& map, engine::LightModel&) {
         roof_row(map, static_cast<int>(engine::NodeChangeRecord::max_positions) + 1, "air");
       }},
      {"many that open the roof",
       [&](engine::Map& map, engine::LightModel&) { roof_row(map, 150, "test:glass"); }},
      {"many that keep the sun out",
       [&](engine::Map& map, engine::LightModel&) {
         roof_row(map, 150, "test:ice");
         map.set_node({28, 20, 2}, Node{"test:stone"});  // and one in the open
       }},
      {"a few, a block loaded again, a few more",
       [&](engine::Map& map, engine::LightModel&) {
         roof_row(map, 3, "air");
         map.unload_area({16, 16, 0}, {16, 16, 0});
         map.load_area({16, 16, 0}, {16, 16, 0});
         map.set_node({4, 3, 4}, Node{"test:torch"});
         map.set_node({10, 8, 12}, Node{"air"});
       }},
      {"a block loaded again, then a few that keep the sun out",
       [&](engine::Map& map, engine::LightModel&) {
         map.unload_area({0, 0, 0}, {0, 0, 0});
         map.load_area({0, 0, 0}, {0, 0, 0});
         roof_row(map, 5, "test:ice");
       }},
      // Far enough from the region written that their boxes stay apart.
      {"a region written, then a few that open the roof",
       [&](engine::Map& map, engine::LightModel&) {
         const engine::RegionBuffer region =
             engine::RegionBuffer::blank(area_hi, area_hi, map.content_id_of("test:stone"));
         map.write_region(region, engine::RegionWrite::set);
         for (int x = -16; x <= -12; ++x) map.set_node({x, 8, -16}, Node{"air"});
       }},
      {"a box relit, then many",
       [&](engine::Map& map, engine::LightModel& model) {
         map.set_node({0, 3, 0}, Node{"test:lamp"});
         model.relight_box({-16, -16, -16}, {-1, 7, -1});
         roof_row(map, 100, "air");
       }},
  };
  for (const auto& c : cases) {
    RoofedArea area(23);
    engine::LightModel model(area.map);
    static_cast<void>(model.levels_at(area_lo));  // everything lit before the steps
    c.steps(area.map, model);
    EXPECT_EQ(disagreements_with_a_fresh_compute(area.registry, area.log, area.map, model, c.what),
              0)
        << c.what;
  }
}

// One change at a time, each read at once so that it is relit alone, against a recompute of
// the whole area afterwards: every node's levels must agree.
TEST(LightIncremental, EachChangeOfATableAgreesWithAFullRecompute) {
  struct Change {
    const char* what;
    NodePos pos;
    const char* name;
  };
  // A stone floor at y = 0, a stone roof at y = 8 over x < 24 and a cave below it; block
  // borders at multiples of 16, the top of the loaded area at y = 31.
  const std::vector<Change> table{
      {"a torch in the cave", {4, 3, 4}, "test:torch"},
      {"a lamp beside it", {6, 3, 4}, "test:lamp"},
      {"the torch taken away", {4, 3, 4}, "air"},
      {"a hole in the roof lets the sun in", {10, 8, 10}, "air"},
      {"glass in the hole keeps the sun", {10, 8, 10}, "test:glass"},
      {"ice in the hole shades below", {10, 8, 10}, "test:ice"},
      {"the roof closed again", {10, 8, 10}, "test:stone"},
      {"a torch across a block border", {15, 3, 15}, "test:torch"},
      {"stone beside it on the other block", {16, 3, 15}, "test:stone"},
      {"a torch at the corner of the area", {-16, -16, -16}, "test:torch"},
      {"stone at the top of the loaded area", {28, 31, 2}, "test:stone"},
      {"stone under it in the open", {28, 20, 2}, "test:stone"},
      {"the top stone gone", {28, 31, 2}, "air"},
      {"the lamp taken away", {6, 3, 4}, "air"},
      {"a wall cut open at the roof's edge", {23, 8, 0}, "air"},
  };
  engine::Registry registry;
  engine::Log log;
  engine::Map map(registry, log);
  register_light_nodes(registry);
  map.load_area(area_lo, area_hi);
  for (int z = area_lo.z; z <= area_hi.z; ++z)
    for (int x = area_lo.x; x <= area_hi.x; ++x) {
      map.set_node({x, 0, z}, Node{"test:stone"});
      if (x <= 23) map.set_node({x, 8, z}, Node{"test:stone"});
    }
  engine::LightModel model(map);
  for (const Change& change : table) {
    map.set_node(change.pos, Node{change.name});
    static_cast<void>(model.levels_at(change.pos));  // relit now, alone
    std::vector<std::optional<LightLevels>> relit;
    for (int z = area_lo.z; z <= area_hi.z; ++z)
      for (int y = area_lo.y; y <= area_hi.y; ++y)
        for (int x = area_lo.x; x <= area_hi.x; ++x) relit.push_back(model.levels_at({x, y, z}));
    model.relight_box(area_lo, area_hi);
    int mismatches = 0;
    std::size_t k = 0;
    for (int z = area_lo.z; z <= area_hi.z; ++z)
      for (int y = area_lo.y; y <= area_hi.y; ++y)
        for (int x = area_lo.x; x <= area_hi.x; ++x, ++k) {
          const auto full = model.levels_at({x, y, z});
          if (relit[k] != full && ++mismatches <= 3) {
            ADD_FAILURE() << change.what << ": at " << engine::pos_text(NodePos{x, y, z})
                          << " relit " << relit[k]->day << "/" << relit[k]->night << ", full "
                          << full->day << "/" << full->night;
          }
        }
    EXPECT_EQ(mismatches, 0) << change.what;
  }
}

// What a content id lets through and gives off is read again once registrations change: a
// node placed before it was registered and again afterwards lights as registered.
TEST(LightIncremental, ANodeRegisteredAfterTheModelLightsAsRegistered) {
  RoofedArea area(area_hi.x);
  engine::Registry& registry = area.registry;
  engine::Map& map = area.map;
  engine::LightModel model(map);
  const NodePos lamp{4, 3, 4};
  map.set_node(lamp, Node{"later:lamp"});
  EXPECT_EQ(model.levels_at(lamp), (LightLevels{0, 0}));
  ASSERT_TRUE(registry.register_node("later:lamp", NodeDef{.lit = true, .light_source = 12}));
  map.set_node(lamp, Node{"air"});
  map.set_node(lamp, Node{"later:lamp"});
  EXPECT_EQ(model.levels_at(lamp), (LightLevels{12, 12}));
  EXPECT_EQ(model.levels_at(lamp + NodePos{2, 0, 0}), (LightLevels{10, 10}));
  const auto relit = model.levels_at(lamp + NodePos{5, 1, 3});
  model.relight_box(area_lo, area_hi);
  EXPECT_EQ(model.levels_at(lamp + NodePos{5, 1, 3}), relit);
}

}  // namespace
