#include "engine/node_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::Node;
using engine::NodeActionDef;
using engine::NodeDef;
using engine::NodePos;
using testkit::TestGame;

struct Visit {
  NodePos pos;
  std::string name;
  int in_block = 0;
  int wider = 0;
};

// A game with the blocks of nodes 0..31 loaded (all air), a few nodes, and a record of the
// action's visits.
class NodeActionTest : public ::testing::Test {
 protected:
  NodeActionTest() {
    EXPECT_TRUE(game.ok()) << game.error();
    auto& registry = server().registry();
    EXPECT_TRUE(registry.register_node("test:dirt", NodeDef{.groups = {{"soil", 1}}}));
    EXPECT_TRUE(registry.register_node("test:sand", NodeDef{.groups = {{"soil", 0}}}));
    EXPECT_TRUE(registry.register_node("test:water", NodeDef{.groups = {{"water", 3}}}));
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
    EXPECT_TRUE(registry.register_alias("test:mud", "test:dirt"));
    server().map().load_area({0, 0, 0}, {31, 31, 31});
  }

  engine::Server& server() { return game.server(); }
  void put(const NodePos& pos, const std::string& name) {
    ASSERT_TRUE(server().map().set_node(pos, Node{name}));
  }
  // Registers an action that records its visits.
  void add_action(NodeActionDef def) {
    def.action = [this](const NodePos& pos, const Node& node, int in_block, int wider) {
      visits.push_back({pos, node.name, in_block, wider});
    };
    ASSERT_TRUE(server().registry().register_node_action(std::move(def)));
  }
  [[nodiscard]] std::vector<NodePos> visited() const {
    std::vector<NodePos> out;
    for (const Visit& v : visits) out.push_back(v.pos);
    return out;
  }

  TestGame game;
  std::vector<Visit> visits;
};

TEST_F(NodeActionTest, PassesOnceEveryIntervalOverMatchingNodesInBlockThenNodeOrder) {
  put({20, 1, 1}, "test:dirt");  // block (1, 0, 0)
  put({3, 2, 1}, "test:dirt");
  put({1, 1, 2}, "test:dirt");
  put({2, 1, 1}, "test:dirt");
  put({5, 5, 5}, "test:stone");
  add_action({.nodes = {"test:dirt"}, .interval = 10});
  game.step(1.0, 9);
  EXPECT_TRUE(visits.empty());
  game.step(1.0);
  EXPECT_EQ(visited(), (std::vector<NodePos>{{2, 1, 1}, {3, 2, 1}, {1, 1, 2}, {20, 1, 1}}));
  EXPECT_EQ(visits[0].name, "test:dirt");
  game.step(1.0, 10);
  EXPECT_EQ(visits.size(), 8u);
}

TEST_F(NodeActionTest, TenthSecondStepsReachTheIntervalOnTime) {
  put({1, 1, 1}, "test:dirt");
  add_action({.nodes = {"test:dirt"}, .interval = 1});
  game.step(0.1, 9);
  EXPECT_TRUE(visits.empty());
  game.step(0.1);
  EXPECT_EQ(visits.size(), 1u);
  game.step(0.1, 10);
  EXPECT_EQ(visits.size(), 2u);
}

TEST_F(NodeActionTest, ALongStepMakesOnePassAndKeepsOnlyTheTimeShortOfTheNext) {
  put({1, 1, 1}, "test:dirt");
  add_action({.nodes = {"test:dirt"}, .interval = 10});
  game.step(35);
  EXPECT_EQ(visits.size(), 1u);
  game.step(4);
  EXPECT_EQ(visits.size(), 1u);
  game.step(1);
  EXPECT_EQ(visits.size(), 2u);
}

TEST_F(NodeActionTest, EntriesMatchByNameAliasAndGroupAndUnknownNamesNever) {
  put({1, 1, 1}, "test:dirt");
  put({2, 1, 1}, "test:sand");  // soil 0 is not in the group
  put({3, 1, 1}, "test:water");
  // A stored name no mod registers stays in the map, but does not match.
  put({4, 1, 1}, "oldmod:gone");
  struct Case {
    std::vector<std::string> nodes;
    std::vector<NodePos> expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"test:dirt"}, {{1, 1, 1}}},
           {{"test:mud"}, {{1, 1, 1}}},
           {{"group:soil"}, {{1, 1, 1}}},
           {{"group:soil", "test:water"}, {{1, 1, 1}, {3, 1, 1}}},
           {{"nomod:thing"}, {}},
           {{"oldmod:gone"}, {}},
           {{"group:nothing"}, {}},
       }) {
    visits.clear();
    NodeActionDef def{.nodes = c.nodes};
    def.action = [this](const NodePos& pos, const Node& node, int, int) {
      visits.push_back({pos, node.name, 0, 0});
    };
    EXPECT_EQ(server().node_action_scheduler().run_pass(def), static_cast<int>(c.expected.size()));
    EXPECT_EQ(visited(), c.expected) << c.nodes[0];
  }
  // "air" is a node like any other.
  NodeActionDef air{.nodes = {"air"}};
  air.action = [](const NodePos&, const Node&, int, int) {};
  const auto loaded = static_cast<int>(server().map().loaded_blocks().size());
  EXPECT_EQ(server().node_action_scheduler().run_pass(air), loaded * engine::block_volume - 4);
}

TEST_F(NodeActionTest, NeighbourConditionLooksAtAll26SurroundingNodes) {
  put({5, 5, 5}, "test:water");
  put({6, 6, 6}, "test:dirt");  // a corner neighbour
  put({4, 5, 5}, "test:dirt");  // a face neighbour
  put({7, 5, 5}, "test:dirt");  // two away
  put({20, 20, 20}, "test:dirt");
  add_action({.nodes = {"test:dirt"}, .neighbours = {"group:water"}, .interval = 1});
  game.step(1);
  EXPECT_EQ(visited(), (std::vector<NodePos>{{4, 5, 5}, {6, 6, 6}}));
  // A neighbour entry no mod registers can never be met.
  visits.clear();
  NodeActionDef never{.nodes = {"test:dirt"}, .neighbours = {"nomod:thing"}};
  never.action = [](const NodePos&, const Node&, int, int) { FAIL(); };
  EXPECT_EQ(server().node_action_scheduler().run_pass(never), 0);
}

TEST_F(NodeActionTest, ANodeChangedEarlierInThePassIsNotVisited) {
  put({1, 1, 1}, "test:dirt");
  put({2, 1, 1}, "test:dirt");
  put({3, 1, 1}, "test:dirt");
  NodeActionDef def{.nodes = {"test:dirt"}, .interval = 1};
  def.action = [this](const NodePos& pos, const Node& node, int, int) {
    visits.push_back({pos, node.name, 0, 0});
    server().map().set_node(pos + NodePos{1, 0, 0}, Node{"test:stone"});
  };
  ASSERT_TRUE(server().registry().register_node_action(std::move(def)));
  game.step(1);
  EXPECT_EQ(visited(), (std::vector<NodePos>{{1, 1, 1}, {3, 1, 1}}));
}

// With chance 1 in 4 over 400 nodes, the draws come from the environment's generator: the
// same seed picks the same nodes, another seed others.
std::vector<NodePos> chance_run(std::uint64_t seed) {
  testkit::TestGameOptions options;
  options.seed = seed;
  TestGame game(std::move(options));
  EXPECT_TRUE(game.ok());
  engine::Server& server = game.server();
  EXPECT_TRUE(server.registry().register_node("test:dirt", NodeDef{}));
  server.map().load_area({0, 0, 0}, {15, 15, 15});
  for (int z = 0; z < 20; ++z)
    for (int x = 0; x < 20; ++x)
      server.map().set_node({x % 16, x / 16 + 2 * (z / 16), z % 16}, Node{"test:dirt"});
  std::vector<NodePos> picked;
  NodeActionDef def{.nodes = {"test:dirt"}, .interval = 1, .chance = 4};
  def.action = [&](const NodePos& pos, const Node&, int, int) { picked.push_back(pos); };
  EXPECT_TRUE(server.registry().register_node_action(std::move(def)));
  game.step(1);
  return picked;
}

TEST(NodeActionChance, OneInNFromTheSeededGenerator) {
  const auto first = chance_run(42);
  EXPECT_GT(first.size(), 60u);
  EXPECT_LT(first.size(), 140u);
  EXPECT_EQ(chance_run(42), first);
  EXPECT_NE(chance_run(43), first);
}

TEST_F(NodeActionTest, ActionsGetTheObjectCountsOfTheBlockAndItsNeighbours) {
  testkit::PlayerDriver ann = game.join("ann");
  server().map().load_area({32, 0, 0}, {63, 15, 15});
  // Held where it is: a player who may fly does not fall.
  ASSERT_TRUE(server().auth().set_privileges("ann", engine::make_privset({"fly"})));
  ann.player().set_pos({5, 5, 5});
  put({6, 6, 6}, "test:dirt");   // the player's block
  put({20, 5, 5}, "test:dirt");  // the next block
  put({40, 5, 5}, "test:dirt");  // two blocks away
  add_action({.nodes = {"test:dirt"}, .interval = 1});
  game.step(1);
  ASSERT_EQ(visits.size(), 3u);
  EXPECT_EQ(visits[0].in_block, 1);
  EXPECT_EQ(visits[0].wider, 1);
  EXPECT_EQ(visits[1].in_block, 0);
  EXPECT_EQ(visits[1].wider, 1);
  EXPECT_EQ(visits[2].in_block, 0);
  EXPECT_EQ(visits[2].wider, 0);
}

// A pass against a plain one that reads every node of the active blocks through the map, on
// a table of actions, some of which change params and nodes further on as they run: the same
// calls (position, name, params) in the same order, and the same draws from the generator.
struct Call {
  NodePos pos;
  std::string name;
  int param1 = 0;
  int param2 = 0;
  friend bool operator==(const Call&, const Call&) = default;
};

// 27 loaded blocks, the 8 of nodes 0..31 active, filled from a seeded generator.
struct PassWorld {
  engine::Registry registry;
  engine::Log log;
  engine::Map map{registry, log};
  engine::Random random{5};

  PassWorld() {
    for (const char* name : {"test:dirt", "test:sand", "test:water", "test:stone"}) {
      const int soil = std::string(name) == "test:dirt" || std::string(name) == "test:sand";
      EXPECT_TRUE(registry.register_node(name, NodeDef{.groups = {{"soil", soil}}}));
    }
    map.load_area({0, 0, 0}, {47, 47, 47});
    engine::Random place(9);
    for (int z = 0; z < 48; ++z)
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
          const long long draw = place.range(1, 100);
          const char* name = draw <= 10   ? "test:dirt"
                             : draw <= 15 ? "test:sand"
                             : draw <= 17 ? "test:water"
                                          : "test:stone";
          map.set_node({x, y, z}, Node{name, static_cast<std::uint8_t>(place.range(0, 255)),
                                       static_cast<std::uint8_t>(place.range(0, 255))});
        }
    map.set_active_area({{0, 0, 0}}, 1);
  }

  [[nodiscard]] bool matches(const std::vector<std::string>& entries,
                             const std::string& name) const {
    const NodeDef* def = registry.find_node(name);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
      if (entry.rfind("group:", 0) != 0) return entry == name;
      if (def == nullptr) return false;
      auto it = def->groups.find(entry.substr(6));
      return it != def->groups.end() && it->second > 0;
    });
  }

  // The plain pass.
  int plain_pass(const NodeActionDef& def) {
    int ran = 0;
    for (const NodePos& bp : map.active_blocks()) {
      if (!map.is_block_active(bp)) continue;
      std::vector<NodePos> listed;
      const NodePos min = engine::block_min_of(bp);
      for (int i = 0; i < engine::block_volume; ++i) {
        const NodePos pos = min + NodePos{i & 15, (i >> 4) & 15, i >> 8};
        if (matches(def.nodes, map.get_node(pos).name)) listed.push_back(pos);
      }
      for (const NodePos& pos : listed) {
        const Node node = map.get_node(pos);
        if (!matches(def.nodes, node.name)) continue;
        if (!def.neighbours.empty()) {
          bool found = false;
          for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                if ((dx | dy | dz) == 0) continue;
                found =
                    found || matches(def.neighbours, map.get_node(pos + NodePos{dx, dy, dz}).name);
              }
          if (!found) continue;
        }
        if (!random.one_in(std::max(1, def.chance))) continue;
        def.action(pos, node, 0, 0);
        ++ran;
      }
    }
    return ran;
  }
};

TEST(NodeActionPass, VisitsAsAPlainScanOfEveryNodeDoes) {
  const struct {
    std::vector<std::string> nodes;
    std::vector<std::string> neighbours;
    int chance;
    bool changes;  // the action changes params and nodes further on
  } cases[] = {
      {{"test:dirt"}, {}, 1, false},
      {{"group:soil"}, {}, 3, false},
      {{"test:sand", "test:water"}, {}, 2, true},
      {{"test:dirt"}, {"test:water"}, 1, false},
      {{"group:soil"}, {"group:soil", "ignore"}, 5, true},
      {{"test:dirt"}, {}, 1, true},
  };
  for (const auto& c : cases) {
    const auto run = [&](bool plain) {
      PassWorld world;
      engine::NodeActionScheduler scheduler(world.map, world.registry, world.random);
      std::vector<Call> calls;
      NodeActionDef def{.nodes = c.nodes, .neighbours = c.neighbours, .chance = c.chance};
      def.action = [&](const NodePos& pos, const Node& node, int, int) {
        calls.push_back({pos, node.name, node.param1, node.param2});
        if (!c.changes) return;
        // The next node's param2, and every third call a node two on, change.
        const NodePos next = pos + NodePos{1, 0, 0};
        const Node old = world.map.get_node(next);
        world.map.swap_node(next,
                            Node{old.name, old.param1, static_cast<std::uint8_t>(old.param2 + 1)});
        if (calls.size() % 3 == 0) {
          world.map.set_node(pos + NodePos{2, 0, 0},
                             Node{calls.size() % 2 == 0 ? "test:stone" : "test:dirt"});
        }
      };
      const int ran = plain ? world.plain_pass(def) : scheduler.run_pass(def);
      EXPECT_EQ(ran, static_cast<int>(calls.size()));
      return std::pair{calls, world.random.next_u64()};
    };
    const auto [calls, next_draw] = run(false);
    const auto [plain_calls, plain_next_draw] = run(true);
    EXPECT_GT(calls.size(), 20u) << c.nodes[0];
    EXPECT_TRUE(calls == plain_calls) << c.nodes[0] << " chance " << c.chance;
    EXPECT_EQ(next_draw, plain_next_draw) << c.nodes[0] << " chance " << c.chance;
  }
}

// Blocks 0 .. count - 1 along x loaded and active, each with one "test:dirt" at (3, 4, 5)
// inside it; "test:sand" registered too.
struct RowWorld {
  engine::Registry registry;
  engine::Log log;
  engine::Map map{registry, log};
  engine::Random random{3};
  engine::NodeActionScheduler scheduler{map, registry, random};

  explicit RowWorld(int count) {
    EXPECT_TRUE(registry.register_node("test:dirt", NodeDef{}));
    EXPECT_TRUE(registry.register_node("test:sand", NodeDef{}));
    map.load_area({0, 0, 0}, {16 * count - 1, 15, 15});
    for (int b = 0; b < count; ++b)
      EXPECT_TRUE(map.set_node({16 * b + 3, 4, 5}, Node{"test:dirt"}));
  }
};

// A visit that unloads a later block (and hands it back to storage, freeing it) and narrows
// the active area away from another: the pass skips both and visits the rest.
TEST(NodeActionPass, SkipsLaterBlocksAVisitUnloadsOrDeactivates) {
  RowWorld world(5);
  engine::Map& map = world.map;
  std::vector<NodePos> visits;
  NodeActionDef def{.nodes = {"test:dirt"}};
  def.action = [&](const NodePos& pos, const Node&, int, int) {
    visits.push_back(pos);
    if (visits.size() > 1) return;
    map.unload_area({16, 0, 0}, {16, 0, 0});
    map.mark_block_saved({1, 0, 0});
    EXPECT_TRUE(map.drop_block({1, 0, 0}));
    map.set_active_area({{0, 0, 0}, {4, 0, 0}}, 1);  // block 2 leaves, 3 and 4 stay
  };
  EXPECT_EQ(world.scheduler.run_pass(def), 3);
  EXPECT_EQ(visits, (std::vector<NodePos>{{3, 4, 5}, {51, 4, 5}, {67, 4, 5}}));
}

// Passes with no change in between share one list of the active blocks; loading, unloading,
// the active area and a pass made from inside an action's visit all list them anew.
TEST(NodeActionPass, PassesListTheActiveBlocksAnewAfterTheMapChanged) {
  RowWorld world(3);
  engine::Map& map = world.map;
  engine::NodeActionScheduler& scheduler = world.scheduler;
  std::vector<NodePos> visits;
  NodeActionDef def{.nodes = {"test:dirt"}};
  def.action = [&](const NodePos& pos, const Node&, int, int) { visits.push_back(pos); };
  const auto pass = [&] {
    visits.clear();
    return scheduler.run_pass(def);
  };
  EXPECT_EQ(pass(), 3);
  EXPECT_EQ(pass(), 3);
  map.unload_area({16, 0, 0}, {16, 0, 0});
  EXPECT_EQ(pass(), 2);
  EXPECT_EQ(visits, (std::vector<NodePos>{{3, 4, 5}, {35, 4, 5}}));
  map.set_active_area({{0, 0, 0}}, 1);
  EXPECT_EQ(pass(), 1);
  map.set_active_area({{0, 0, 0}}, 0);
  map.load_area({16, 0, 0}, {16 * 4 - 1, 0, 0});  // block 3 is new
  ASSERT_TRUE(map.set_node({51, 4, 5}, Node{"test:dirt"}));
  EXPECT_EQ(pass(), 4);

  // The first visit changes a node and makes a pass of its own, which lists the blocks anew
  // while the outer pass still walks its list.
  std::vector<NodePos> inner_visits;
  NodeActionDef inner{.nodes = {"test:sand"}};
  inner.action = [&](const NodePos& pos, const Node&, int, int) { inner_visits.push_back(pos); };
  NodeActionDef outer{.nodes = {"test:dirt"}};
  outer.action = [&](const NodePos& pos, const Node&, int, int) {
    visits.push_back(pos);
    if (visits.size() > 1) return;
    map.unload_area({32, 0, 0}, {32, 0, 0});
    EXPECT_TRUE(map.set_node({20, 4, 5}, Node{"test:sand"}));
    EXPECT_EQ(scheduler.run_pass(inner), 1);
  };
  visits.clear();
  EXPECT_EQ(scheduler.run_pass(outer), 3);
  EXPECT_EQ(visits, (std::vector<NodePos>{{3, 4, 5}, {19, 4, 5}, {51, 4, 5}}));
  EXPECT_EQ(inner_visits, (std::vector<NodePos>{{20, 4, 5}}));
}

// Node timers: the map counts, the server's stage calls the node's timer action.
class NodeTimerTest : public ::testing::Test {
 protected:
  NodeTimerTest() {
    EXPECT_TRUE(game.ok()) << game.error();
    NodeDef clock;
    clock.timer_action = [this](const NodePos&, double elapsed) {
      fired.push_back(elapsed);
      return restart;
    };
    EXPECT_TRUE(server().registry().register_node("test:clock", std::move(clock)));
    EXPECT_TRUE(server().registry().register_node("test:plain", NodeDef{}));
    server().map().load_area(pos, pos);
    EXPECT_TRUE(server().map().set_node(pos, Node{"test:clock"}));
  }
  engine::Server& server() { return game.server(); }

  TestGame game;
  const NodePos pos{3, 3, 3};
  std::vector<double> fired;
  bool restart = true;
};

TEST_F(NodeTimerTest, ALongStepFiresOnceWithTheFullElapsedAndATrueResultRestarts) {
  server().map().timer(pos).start(2);
  game.step(1);
  EXPECT_TRUE(fired.empty());
  game.step(6.5);  // over three timeouts at once
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_DOUBLE_EQ(fired[0], 7.5);
  EXPECT_TRUE(server().map().timer(pos).is_started());
  EXPECT_DOUBLE_EQ(server().map().timer(pos).timeout(), 2);
  EXPECT_DOUBLE_EQ(server().map().timer(pos).elapsed(), 0);
  game.step(1, 2);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_DOUBLE_EQ(fired[1], 2);
}

TEST_F(NodeTimerTest, AFalseResultStopsTheTimer) {
  restart = false;
  server().map().timer(pos).start(1);
  game.step(1);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(server().map().timer(pos).is_started());
  game.step(5);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(NodeTimerTest, TimeSpentUnloadedIsCaughtUpAfterLoading) {
  server().map().timer(pos).start(5);
  game.step(1);
  server().map().unload_area(pos, pos);
  game.step(10, 3);
  EXPECT_TRUE(fired.empty());
  server().map().load_area(pos, pos);
  game.step(0.5);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_DOUBLE_EQ(fired[0], 31.5);
}

TEST_F(NodeTimerTest, ANodeSwappedInWithoutATimerActionJustStopsIt) {
  server().map().timer(pos).start(1);
  ASSERT_TRUE(server().map().swap_node(pos, Node{"test:plain"}));
  game.step(2);
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(server().map().timer(pos).is_started());
}

}  // namespace
