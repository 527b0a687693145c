/*
 * Checks how objects in the engine move, get punched, are stored with map blocks and are found by
 * queries, all through a real game rather than mocks. The fixture builds a small loaded world and
 * registers two entity kinds whose factory hands out probes. A probe writes its hook calls into a
 * script owned by the fixture and then runs the callback the test put there, so a test can act
 * from inside a hook and read the order of calls afterwards. Time moves only when a test steps the
 * game. Activation entries land in the same log as the rest, so tests that compare the log exactly
 * clear it after spawning.
 */
#include "engine/object.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::EntityDef;
using engine::EntityLogic;
using engine::Node;
using engine::NodePos;
using engine::ObjectHandle;
using engine::ObjectId;
using engine::ObjectStore;
using engine::StoredObject;
using engine::ToolCaps;
using engine::Vec3;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using testkit::TestGame;

// Declared ahead because the script's callbacks take a Probe, while Probe in turn holds a
// reference to the script.
class Probe;

// What probes do and what they saw, shared by every probe of a test.
struct ProbeScript {
  // One line per hook call in the order they ran, across all probes of the test. Asking for static
  // data adds no line, so saving or querying a block leaves the log as it was.
  std::vector<std::string> calls;
  // An empty callback is skipped, so a test sets only the hooks it needs. Setting one back to
  // nullptr switches it off again.
  std::function<void(Probe&)> on_activate;
  std::function<void(Probe&)> on_step;
  std::function<void(Probe&, ObjectHandle*)> on_punched;
  // Takes a const Probe because the engine's static_data hook is const. The callback can still
  // change the world through the fixture it captures.
  std::function<void(const Probe&)> on_static_data;
};

// An entity whose hooks record themselves and run the test's script.
class Probe : public EntityLogic {
 public:
  explicit Probe(ProbeScript& script) : script_(script) {}

  // Stores both arguments before the callback runs, so a script acting during activation already
  // sees the data and seconds handed in.
  void activate(const std::string& static_data, double seconds_stored) override {
    data = static_data;
    seconds = seconds_stored;
    script_.calls.push_back("activate " + std::to_string(object().id()));
    if (script_.on_activate) script_.on_activate(*this);
  }
  void step(double /*dtime*/) override {
    script_.calls.push_back("step " + std::to_string(object().id()));
    if (script_.on_step) script_.on_step(*this);
  }
  // The callback runs before the data is returned, which lets a test remove or spawn objects while
  // the store is in the middle of collecting records.
  [[nodiscard]] std::string static_data() const override {
    if (script_.on_static_data) script_.on_static_data(*this);
    return data;
  }
  void punched(ObjectHandle* hitter, double /*time_from_last_punch*/, const ToolCaps* /*tool_caps*/,
               const Vec3& /*dir*/) override {
    // Records the hp as it stands on entry, before the callback can heal the entity. The value
    // -999 appears only if the object no longer answers for its hp.
    script_.calls.push_back("punched hp " + std::to_string(object().hp().value_or(-999)));
    if (script_.on_punched) script_.on_punched(*this, hitter);
  }
  void rightclicked(ObjectHandle& clicker) override {
    script_.calls.push_back("rightclicked by " + clicker.player_name());
  }

  std::string data;
  // Stays -1 until activate runs, which tells a probe that was never activated from a fresh one,
  // whose seconds are 0.
  double seconds = -1;

 private:
  ProbeScript& script_;
};

// A box a little narrower than a node, standing from its position 0.5 down and up.
constexpr std::array<double, 6> probe_box{-0.4, -0.5, -0.4, 0.4, 0.5, 0.4};

// Tool with a single damage group. The interval is the time after which a punch counts in full; a
// shorter wait scales the damage down in proportion.
ToolCaps fleshy_tool(int damage, double interval = 1.0) {
  ToolCaps caps;
  caps.full_punch_interval = interval;
  caps.damage_groups = {{"fleshy", damage}};
  return caps;
}

// A game with a loaded area (x and z -32..31, y -16..31), a stone floor at y = 0 over
// x, z -8..8, and two probe kinds: "test:walker" (physical) and "test:arrow" (not).
class ObjectWorld : public ::testing::Test {
 protected:
  // The default argument makes this usable as the default constructor for plain tests, while
  // derived fixtures pass their own settings. Options have to arrive here because the game is
  // built in the initializer list.
  explicit ObjectWorld(testkit::TestGameOptions options = {}) : game(std::move(options)) {}

  // The setup is here rather than in the constructor because the ASSERT macros return from the
  // function on failure, which a constructor does not allow. A fatal failure here also keeps the
  // test body from running.
  void SetUp() override {
    ASSERT_TRUE(game.ok()) << game.error();
    engine::Registry& registry = server().registry();
    ASSERT_TRUE(registry.register_node("test:stone", engine::NodeDef{}));
    ASSERT_TRUE(registry.register_node("test:sand", engine::NodeDef{}));
    // Neither air nor solid, which is what the line of sight and falling node tests need to tell
    // the two apart.
    ASSERT_TRUE(registry.register_node("test:grass", engine::NodeDef{.solid = false}));
    ASSERT_TRUE(registry.register_craft_item("test:apple", engine::ItemDef{}));
    // Captures the fixture, so each probe the engine creates, including those made when a block
    // loads, reports to the same script.
    auto factory = [this] { return std::make_unique<Probe>(script); };
    // The two kinds share box and factory and differ only in the physical flag, so a difference in
    // behaviour between them comes from collision alone.
    ASSERT_TRUE(registry.register_entity(
        "test:walker", EntityDef{.properties = {.physical = true, .collisionbox = probe_box},
                                 .factory = factory}));
    ASSERT_TRUE(registry.register_entity(
        "test:arrow", EntityDef{.properties = {.physical = false, .collisionbox = probe_box},
                                .factory = factory}));
    // The corners are inclusive node positions and lie on block borders: with 16 nodes to a block
    // this is 4 blocks along x and z and 3 along y.
    map().load_area(NodePos{-32, -16, -32}, NodePos{31, 31, 31});
    for (int x = -8; x <= 8; ++x) {
      // A node reaches half a unit around its position, so the floor's top is at y = 0.5 and a
      // probe box, 0.5 deep below its position, rests at y = 1.
      for (int z = -8; z <= 8; ++z) map().set_node(NodePos{x, 0, z}, Node{"test:stone"});
    }
  }

  engine::Server& server() { return game.server(); }
  engine::Map& map() { return server().map(); }
  ObjectStore& objects() { return server().objects(); }

  // For spawns that must succeed. A failure is reported without ending the test and yields a
  // default handle; tests that expect a refusal call spawn_entity themselves.
  ObjectHandle spawn(const Vec3& pos, const char* kind = "test:walker") {
    auto handle = objects().spawn_entity(pos, kind);
    EXPECT_TRUE(handle.has_value()) << kind;
    return handle.value_or(ObjectHandle());
  }

  // Gives the test access to the entity behind a handle. The assertion stops at once on a removed
  // object, whose logic is null, and on a built-in kind, whose logic is not a Probe.
  static Probe& probe(const ObjectHandle& handle) {
    auto* logic = dynamic_cast<Probe*>(handle.logic());
    ENGINE_ASSERT(logic != nullptr);
    return *logic;
  }

  TestGame game;
  ProbeScript script;
};

testkit::TestGameOptions with_damage(bool enabled) {
  testkit::TestGameOptions options;
  options.settings = {{"enable_damage", enabled ? "true" : "false"}};
  return options;
}

// Clears the optional single player, so the game starts without one. The test on refused player
// actions uses it and later takes the player's privileges away.
testkit::TestGameOptions multi_player() {
  testkit::TestGameOptions options;
  options.single_player.reset();
  return options;
}

// Physics.

TEST_F(ObjectWorld, FallingOntoGroundEndsExactlyOnTopWithVerticalVelocityZero) {
  // The start is off the node grid, so the landing height cannot come out even by chance. From
  // 5.27 to 1 is 4.27 down, which takes about 0.92 s at 10 per second squared; the 40 steps cover
  // 2 s.
  ObjectHandle mob = spawn({0.3, 5.27, -0.2});
  mob.set_acceleration({0, -10, 0});
  game.step(0.05, 40);
  // Compared exactly, not within a tolerance: the box has to be set onto the surface, since
  // stopping at whatever height the last step reached would miss 1.0.
  EXPECT_EQ(mob.pos()->y, 1.0);  // the floor's top is 0.5, the box reaches 0.5 down
  EXPECT_EQ(mob.velocity()->y, 0.0);
  EXPECT_TRUE(mob.touching_ground());
  // One more step under the same acceleration shows that a resting box neither sinks nor bounces.
  game.step(0.05);
  EXPECT_EQ(mob.pos()->y, 1.0);
  EXPECT_EQ(mob.velocity()->y, 0.0);
}

// A box whose bottom starts inside a floor cell rests on that cell, lifted onto it when there
// is room; with min y -0.01 it starts above the floor and falls onto it as any box does.
TEST_F(ObjectWorld, BoxStartingInsideTheFloorIsLiftedOntoItAndNeverFallsThrough) {
  // Expected heights are the floor's top plus the box's depth. A box 1.0 deep spawned at y = 1 has
  // its bottom at 0, inside the floor cell, and belongs at 0.5 + 1.0 = 1.5. With stone at y = 2,
  // which fills 1.5 to 2.5, the lifted box would end at 1.5 + 0.8 = 2.3, inside that stone, so it
  // stays at 1.0. The box 0.01 deep lands at 0.51.
  struct Case {
    const char* what;
    std::array<double, 6> box;
    std::vector<NodePos> stone;  // beside the floor at y = 0
    double rests_at;
  };
  const Case cases[] = {
      {"air under the floor", {-0.35, -1.0, -0.35, 0.35, 0.8, 0.35}, {}, 1.5},
      {"stone under the floor", {-0.35, -1.0, -0.35, 0.35, 0.8, 0.35}, {{0, -1, 0}}, 1.5},
      {"no room once lifted", {-0.35, -1.0, -0.35, 0.35, 0.8, 0.35}, {{0, 2, 0}}, 1.0},
      {"bottom above the floor", {-0.2, -0.01, -0.2, 0.2, 0.3, 0.2}, {}, 0.51},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The collision box belongs to the kind, so each case registers a kind of its own under a
    // fresh name.
    const std::string kind = "test:box" + std::to_string(n++);
    ASSERT_TRUE(server().registry().register_entity(
        kind, EntityDef{.properties = {.physical = true, .collisionbox = c.box},
                        .factory = [this] { return std::make_unique<Probe>(script); }}));
    for (const NodePos& p : c.stone) map().set_node(p, Node{"test:stone"});
    ObjectHandle mob = spawn({0, 1, 0}, kind.c_str());
    mob.set_acceleration({0, -10, 0});
    game.step(0.05, 20);
    EXPECT_DOUBLE_EQ(mob.pos()->y, c.rests_at) << c.what;
    EXPECT_EQ(mob.velocity()->y, 0.0) << c.what;
    EXPECT_TRUE(mob.touching_ground()) << c.what;
    mob.remove();
    // Takes the case's extra stone away again, so that it cannot hold up or block the box of the
    // next case.
    for (const NodePos& p : c.stone) map().set_node(p, Node{});
  }
}

TEST_F(ObjectWorld, WalkingAlongTheGroundStopsAtAWallWithHorizontalVelocityZero) {
  map().set_node(NodePos{4, 1, 0}, Node{"test:stone"});
  map().set_node(NodePos{4, 2, 0}, Node{"test:stone"});
  ObjectHandle mob = spawn({0, 1, 0});
  // Gravity stays on while it walks, so the box is pressed against the floor in each step and must
  // still slide over the borders between floor nodes.
  mob.set_acceleration({0, -10, 0});
  mob.set_velocity({2, 0, 0});
  game.step(0.1, 5);  // 1 node on: the ground does not slow it
  EXPECT_DOUBLE_EQ(mob.pos()->x, 1.0);
  // The wall node at x = 4 begins at 3.5 and the box reaches 0.4 ahead, so it stops at 3.1. The
  // remaining 2.1 take 1.05 s at speed 2, well within these 2 s.
  game.step(0.1, 20);
  EXPECT_DOUBLE_EQ(mob.pos()->x, 3.5 - 0.4);  // against the wall's face
  EXPECT_EQ(mob.velocity()->x, 0.0);
  EXPECT_EQ(mob.velocity()->y, 0.0);
  EXPECT_EQ(mob.pos()->y, 1.0);
}

TEST_F(ObjectWorld, UnloadedCellsBlockLikeSolidNodes) {
  // The first unloaded cell, x = 32, begins at 31.5, which stops the box at 31.1. It gets there
  // after 0.42 s of the 1 s stepped.
  ObjectHandle mob = spawn({29, 10, 0});  // x = 31 is the last loaded node
  mob.set_velocity({5, 0, 0});
  game.step(0.1, 10);
  // Being stopped at the edge keeps a physical entity in the loaded map. One that passes through
  // nodes would cross over and be stored instead.
  ASSERT_TRUE(mob.is_valid());
  EXPECT_DOUBLE_EQ(mob.pos()->x, 31.5 - 0.4);
  EXPECT_EQ(mob.velocity()->x, 0.0);
}

TEST_F(ObjectWorld, NonPhysicalEntitiesFlyThroughNodes) {
  map().set_node(NodePos{3, 5, 0}, Node{"test:stone"});
  ObjectHandle arrow = spawn({0, 5, 0}, "test:arrow");
  arrow.set_velocity({10, 0, 0});
  game.step(0.1, 5);
  // At speed 10 for 0.5 s it covers the full 5 nodes, straight through the stone at x = 3, with
  // its velocity untouched.
  EXPECT_DOUBLE_EQ(arrow.pos()->x, 5.0);
  EXPECT_EQ(arrow.velocity(), (Vec3{10, 0, 0}));
}

// Spawning, handles and stepping.

TEST_F(ObjectWorld, SpawnGivesNothingForAnUnknownKindOrAnUnloadedPlace) {
  EXPECT_FALSE(objects().spawn_entity({0, 5, 0}, "test:nothing").has_value());
  EXPECT_FALSE(objects().spawn_entity({500, 5, 0}, "test:walker").has_value());
  // A position that is not a number lies in no block, so it is refused like an unloaded one.
  EXPECT_FALSE(objects().spawn_entity({0, std::nan(""), 0}, "test:walker").has_value());
  // An empty log shows that a refused spawn never activated a probe, not merely that it returned
  // nothing.
  EXPECT_TRUE(script.calls.empty());
  EXPECT_EQ(objects().size(), 0u);
}

TEST_F(ObjectWorld, NewEntityIsActivatedBeforeSpawnReturnsWithTheKindsStart) {
  script.on_activate = [](Probe& p) {
    // Already in place while activating.
    EXPECT_EQ(p.object().pos(), (Vec3{1, 2, 3}));
  };
  ObjectHandle mob = spawn({1, 2, 3});
  EXPECT_EQ(script.calls, std::vector<std::string>{"activate " + std::to_string(mob.id())});
  EXPECT_EQ(probe(mob).data, "");
  // Zero means the entity is new; a positive value is what an entity coming back from storage
  // gets.
  EXPECT_EQ(probe(mob).seconds, 0.0);
  EXPECT_EQ(mob.hp(), engine::entity_initial_hp);
  EXPECT_EQ(mob.armor_groups(), engine::default_armor_groups());
  EXPECT_EQ(mob.kind(), "test:walker");
  EXPECT_TRUE(mob.properties()->physical);
  EXPECT_FALSE(mob.is_player());
  EXPECT_EQ(mob.player_name(), "");
  EXPECT_EQ(mob.inventory(), nullptr);
  EXPECT_TRUE(mob.wielded().empty());
}

TEST_F(ObjectWorld, EntityRemovingItselfDuringActivationIsNeverReturnedNorStepped) {
  script.on_activate = [](Probe& p) { p.object().remove(); };
  // Kind and place are both valid here. The spawn yields nothing because the object is already
  // gone when activation returns, so callers must check the result even for a known kind.
  EXPECT_FALSE(objects().spawn_entity({0, 3, 0}, "test:walker").has_value());
  game.step(0.1, 3);
  EXPECT_EQ(script.calls.size(), 1u);  // only the activation
  EXPECT_EQ(objects().size(), 0u);
}

TEST_F(ObjectWorld, RemovedObjectAnswersNothingAndIgnoresChanges) {
  ObjectHandle mob = spawn({0, 3, 0});
  // A handle names an object by id and does not own it, so removing through one handle makes its
  // copies invalid too. The id itself can still be read afterwards.
  const ObjectHandle copy = mob;
  mob.remove();
  EXPECT_FALSE(copy.is_valid());
  EXPECT_FALSE(copy.pos().has_value());
  EXPECT_FALSE(copy.velocity().has_value());
  EXPECT_FALSE(copy.hp().has_value());
  EXPECT_FALSE(copy.properties().has_value());
  EXPECT_EQ(copy.logic(), nullptr);
  EXPECT_EQ(copy.kind(), "");
  // Changes through a dead handle are silently dropped, and a punch reports 0 damage without
  // running any hook, so callers need no validity check first.
  mob.set_pos({1, 1, 1});
  mob.set_hp(5);
  EXPECT_EQ(mob.punch(nullptr, 1, nullptr, {}), 0);
  EXPECT_FALSE(mob.pos().has_value());
  // Ids are never reused.
  EXPECT_GT(spawn({0, 3, 0}).id(), copy.id());
}

TEST_F(ObjectWorld, EveryIdFindsItsObjectWhateverIdsAreMissingAroundIt) {
  // Runs of ids gone at the front, in the middle and at the end, single gaps, before and
  // after the list is compacted (a step compacts once more than half are gone).
  std::vector<ObjectHandle> spawned;
  // Lays the objects out in rows of 8 along x. The integer division i / 8 picks the row, and x
  // tells apart the objects within a row.
  for (int i = 0; i < 60; ++i) spawned.push_back(spawn({-4.0 + i % 8, 3, -4.0 + i / 8}));
  // Removes 40 of the 60: the first 12, the 15 from 25 to 39, the last 3, and 10 single ones in
  // between. That is more than half, which the later step needs in order to compact.
  auto gone = [](std::size_t i) { return i < 12 || (i >= 25 && i < 40) || i % 3 == 0 || i >= 57; };
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    if (gone(i)) spawned[i].remove();
  }
  // The first round looks ids up while the removed entries are still in the list, the second after
  // the step has compacted it.
  for (const bool compacted : {false, true}) {
    if (compacted) game.step(0.05);
    const ObjectId last = spawned.back().id();
    // Starts at 0 and runs two past the last id, so ids that no spawn in this test returned are
    // looked up at both ends as well.
    for (ObjectId id = 0; id <= last + 2; ++id) {
      const auto it = std::find_if(spawned.begin(), spawned.end(),
                                   [&](const ObjectHandle& h) { return h.id() == id; });
      const bool alive =
          it != spawned.end() && !gone(static_cast<std::size_t>(it - spawned.begin()));
      EXPECT_EQ(ObjectHandle(objects(), id).is_valid(), alive) << id << " compacted " << compacted;
    }
    // Found in any order, not only the order of the ids.
    for (std::size_t i = spawned.size(); i-- > 0;) {
      EXPECT_EQ(spawned[i].pos().has_value(), !gone(i)) << i;
      if (!gone(i)) {
        // Checks the position too, because a lookup that lands on a neighbouring entry would still
        // return a valid object, only the wrong one.
        EXPECT_EQ(spawned[i].pos()->x, -4.0 + static_cast<double>(i % 8)) << i;
      }
    }
  }
}

TEST_F(ObjectWorld, EachEntityStepsAfterItsPhysicsInIdOrder) {
  ObjectHandle a = spawn({-2, 5, 0});
  ObjectHandle b = spawn({2, 5, 0});
  a.set_acceleration({0, -10, 0});
  std::vector<double> seen_velocity;
  // The hook must see the velocity after this step's physics: 0.1 s at -10 gives -1.0 for the
  // first, while the second has no acceleration and stays at 0.
  script.on_step = [&](Probe& p) { seen_velocity.push_back(p.object().velocity()->y); };
  script.calls.clear();
  game.step(0.1);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"step " + std::to_string(a.id()),
                                                    "step " + std::to_string(b.id())}));
  EXPECT_EQ(seen_velocity, (std::vector<double>{-1.0, 0.0}));
}

TEST_F(ObjectWorld, EntityRemovedDuringTheStepDoesNothingMoreInIt) {
  ObjectHandle first = spawn({-2, 5, 0});
  ObjectHandle second = spawn({2, 5, 0});
  std::vector<ObjectHandle> spawned;
  // The first object has the lower id and steps first, so it removes the second before that one's
  // turn. The spawned object goes in while the store is still walking its objects.
  script.on_step = [&](Probe& p) {
    if (p.object() != first) return;
    second.remove();
    p.object().remove();  // removing itself mid-hook is safe
    spawned.push_back(spawn({0, 5, 0}));
  };
  script.calls.clear();
  game.step(0.1);
  // Neither the removed one nor the one spawned during the stage stepped.
  EXPECT_EQ(script.calls,
            (std::vector<std::string>{"step " + std::to_string(first.id()),
                                      "activate " + std::to_string(spawned[0].id())}));
  EXPECT_FALSE(second.is_valid());
  EXPECT_TRUE(spawned[0].is_valid());
}

// Punches.

TEST_F(ObjectWorld, PunchDamageScalesWithArmourAndTimeSinceTheLastPunch) {
  // Damage is the tool's damage times armour / 100 times the share of the punch interval that has
  // passed, at most 1, rounded to the nearest whole number. For example 4 x 0.6 x 0.5 = 1.2 gives
  // 1, and 4 x 2 x 0.3 = 2.4 gives 2.
  struct Case {
    int armor;
    double since;
    int damage;
  };
  const Case cases[] = {
      {100, 1.0, 4}, {200, 1.0, 8}, {60, 1.0, 2},  // 2.4 rounds down
      {100, 0.5, 2}, {60, 0.5, 1},                 // 1.2
      {200, 0.3, 2},                               // 2.4
      {100, 5.0, 4},                               // more than the interval counts as it
      {100, 0.0, 0}, {0, 1.0, 0},
  };
  const ToolCaps caps = fleshy_tool(4);
  for (const Case& c : cases) {
    // A fresh entity with its 10 hp for each case, so the damage of one case cannot carry over
    // into the next.
    ObjectHandle mob = spawn({0, 3, 0});
    mob.set_armor_groups({{"fleshy", c.armor}});
    EXPECT_EQ(mob.punch(nullptr, c.since, &caps, {1, 0, 0}), c.damage)
        << "armor " << c.armor << " since " << c.since;
    EXPECT_EQ(mob.hp(), 10 - c.damage) << "armor " << c.armor << " since " << c.since;
  }
  // Half rounds away from zero; a group the armour lacks takes nothing; groups add up.
  ToolCaps mixed = fleshy_tool(5);
  // Now fleshy 5 and cracky 3. With fleshy armour 100 and cracky 200 the sum is 5 + 6 = 11. With
  // fleshy alone at half the interval it is 2.5, which gives 3.
  mixed.damage_groups["cracky"] = 3;
  EXPECT_EQ(engine::punch_damage(mixed, {{"fleshy", 100}}, 0.5), 3);  // 2.5
  EXPECT_EQ(engine::punch_damage(mixed, {{"cracky", 100}}, 1.0), 3);
  EXPECT_EQ(engine::punch_damage(mixed, {{"fleshy", 100}, {"cracky", 200}}, 1.0), 11);
  EXPECT_EQ(engine::punch_damage(mixed, {}, 1.0), 0);
}

TEST_F(ObjectWorld, PunchSubtractsDamageThenRunsTheHookThenRemovesAtZero) {
  const ToolCaps caps = fleshy_tool(4);
  bool valid_in_hook = false;
  // Overwritten by each punch, so the check at the end speaks for the last one, where hp is
  // already below zero.
  script.on_punched = [&](Probe& p, ObjectHandle*) { valid_in_hook = p.object().is_valid(); };
  ObjectHandle mob = spawn({0, 3, 0});
  mob.set_hp(6);
  script.calls.clear();
  mob.punch(nullptr, 1, &caps, {});
  EXPECT_EQ(script.calls, std::vector<std::string>{"punched hp 2"});
  EXPECT_TRUE(mob.is_valid());
  mob.punch(nullptr, 1, &caps, {});
  EXPECT_EQ(script.calls.back(), "punched hp -2");  // the hook saw it below 0, still there
  EXPECT_TRUE(valid_in_hook);
  EXPECT_FALSE(mob.is_valid());
  EXPECT_FALSE(mob.pos().has_value());
}

TEST_F(ObjectWorld, PunchedHookMayHealTheEntityAndKeepIt) {
  const ToolCaps caps = fleshy_tool(20);
  // The damage of 20 takes the 10 hp to -10 before this runs. Whether to remove the entity is
  // decided from the hp after the hook, so raising it to 1 saves it.
  script.on_punched = [](Probe& p, ObjectHandle*) { p.object().set_hp(1); };
  ObjectHandle mob = spawn({0, 3, 0});
  mob.punch(nullptr, 1, &caps, {});
  EXPECT_TRUE(mob.is_valid());
  EXPECT_EQ(mob.hp(), 1);
}

class ObjectWorldDamageOn : public ObjectWorld {
 protected:
  ObjectWorldDamageOn() : ObjectWorld(with_damage(true)) {}
};
class ObjectWorldDamageOff : public ObjectWorld {
 protected:
  ObjectWorldDamageOff() : ObjectWorld(with_damage(false)) {}
};
class ObjectWorldMultiPlayer : public ObjectWorld {
 protected:
  ObjectWorldMultiPlayer() : ObjectWorld(multi_player()) {}
};

TEST_F(ObjectWorldDamageOff, PlayerTargetTakesNoDamageWhileDamageIsOff) {
  testkit::PlayerDriver ann = game.join("ann");
  ObjectHandle target = ann.object();
  const ToolCaps caps = fleshy_tool(4);
  // The return value is the damage worked out for the punch, not the hp lost: it is 4 even though
  // the player's hp does not move.
  EXPECT_EQ(target.punch(nullptr, 1, &caps, {}), 4);
  EXPECT_EQ(target.hp(), engine::max_hp);
}

TEST_F(ObjectWorldDamageOn, PlayerTargetTakesDamageAndDiesAtZero) {
  testkit::PlayerDriver ann = game.join("ann");
  ObjectHandle target = ann.object();
  ASSERT_TRUE(target.is_player());
  EXPECT_EQ(target.player_name(), "ann");
  const ToolCaps caps = fleshy_tool(4);
  target.punch(nullptr, 1, &caps, {});
  EXPECT_EQ(target.hp(), engine::max_hp - 4);
  const ToolCaps heavy = fleshy_tool(100);
  target.punch(nullptr, 1, &heavy, {});
  EXPECT_TRUE(ann.player().is_dead());
  // Reaching zero removes an entity, but a player's object lasts as long as the player is in the
  // game.
  EXPECT_TRUE(target.is_valid());  // a dead player is still an object
}

TEST_F(ObjectWorld, PlayerPunchUsesTheWieldedToolAndTheTimeSinceItsLastPunch) {
  ToolCaps sword = fleshy_tool(6, 1.0);
  ASSERT_TRUE(server().registry().register_tool("test:sword", engine::ItemDef{.tool_caps = sword}));
  testkit::PlayerDriver ann = game.join("ann");
  ann.player().set_pos({0, 1, 0});
  ann.player().set_wielded(engine::ItemStack("test:sword", 1));
  ObjectHandle mob = spawn({2, 1, 0});
  // Enough hp to live through both punches, so the two losses can be read off one object.
  mob.set_hp(100);
  ObjectHandle* seen_hitter = nullptr;
  std::string hitter_name;
  script.on_punched = [&](Probe&, ObjectHandle* hitter) {
    // The pointer is only compared with null later on; the name is copied here, while the hitter
    // is certain to exist.
    seen_hitter = hitter;
    hitter_name = hitter != nullptr ? hitter->player_name() : "";
  };
  ASSERT_TRUE(ann.punch_object(mob));
  EXPECT_EQ(mob.hp(), 94);  // a first punch counts as a full interval
  EXPECT_NE(seen_hitter, nullptr);
  EXPECT_EQ(hitter_name, "ann");
  // The sword's interval is 1 s, so after 0.5 s the second punch does 6 x 0.5 = 3 and takes 94 to
  // 91.
  game.step(0.5);
  ASSERT_TRUE(ann.punch_object(mob));
  EXPECT_EQ(mob.hp(), 91);  // half the interval: half the damage
}

TEST_F(ObjectWorldMultiPlayer, PlayerActionsOnObjectsNeedInteractReachAndATarget) {
  testkit::PlayerDriver ann = game.join("ann");
  ann.player().set_pos({0, 1, 0});
  ObjectHandle near = spawn({3, 1, 0});
  // One beyond the reach, measured from the player at the same x and y, which gives the 11 in the
  // message below.
  ObjectHandle far = spawn({0, 1, engine::object_reach + 1});
  script.calls.clear();
  EXPECT_EQ(ann.punch_object(far).error,
            "That object is out of reach: it is 11 away, the reach is 10.");
  EXPECT_FALSE(ann.rightclick_object(far));
  EXPECT_FALSE(ann.punch_object(ann.object()));
  ASSERT_TRUE(ann.rightclick_object(near));
  // Only the accepted right-click is in the log: a refused action stops before the entity's hooks
  // run.
  EXPECT_EQ(script.calls, std::vector<std::string>{"rightclicked by ann"});

  ASSERT_TRUE(server().auth().set_privileges("ann", {}));
  EXPECT_FALSE(ann.punch_object(near));
  EXPECT_FALSE(ann.rightclick_object(near));
  EXPECT_EQ(script.calls.size(), 1u);
  EXPECT_EQ(near.hp(), engine::entity_initial_hp);
  near.remove();
  // The privileges are still gone at this point, yet the message is about the object: a missing
  // target is reported ahead of a missing privilege.
  EXPECT_EQ(ann.punch_object(near).error, "That object is gone.");
}

// Storage with blocks.

TEST_F(ObjectWorld, UnloadingStoresEntitiesAndLoadingActivatesThemWithTheSecondsStored) {
  ObjectHandle mob = spawn({20.5, 3, 20.25});
  probe(mob).data = "hunger=7";
  ObjectHandle other = spawn({0, 3, 0});  // another block: stays
  // With 16 nodes to a block this is block (1, 0, 1). Naming one node of it is enough to unload or
  // load the whole block.
  const NodePos block = engine::block_pos_of(NodePos{20, 3, 20});
  map().unload_area(NodePos{20, 3, 20}, NodePos{20, 3, 20});
  EXPECT_FALSE(mob.is_valid());
  EXPECT_TRUE(other.is_valid());
  // The record carries the game time of unloading. The seconds passed to activate later are the
  // difference between that and the time of loading.
  const std::vector<StoredObject> expected{
      {"test:walker", {20.5, 3, 20.25}, "hunger=7", server().game_time()}};
  EXPECT_EQ(objects().stored_objects(block), expected);

  game.step(1.0, 30);
  map().load_area(NodePos{20, 3, 20}, NodePos{20, 3, 20});
  // Loading uses the records up. If they stayed, the entity would exist both as an object and as a
  // record.
  EXPECT_TRUE(objects().stored_objects(block).empty());
  const auto found = objects().objects_in_radius({20.5, 3, 20.25}, 0.01);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GT(found[0].id(), other.id());  // a new object, with a new id
  EXPECT_EQ(probe(found[0]).data, "hunger=7");
  EXPECT_DOUBLE_EQ(probe(found[0]).seconds, 30.0);
}

TEST_F(ObjectWorld, RecordsOfABlockSkipWhatStaticDataRemovesAndLeaveOutWhatItSpawns) {
  std::vector<ObjectHandle> mobs;
  for (int i = 0; i < 4; ++i) mobs.push_back(spawn({1.5 + i, 1, 1.5}));
  for (int i = 0; i < 4; ++i) probe(mobs[static_cast<std::size_t>(i)]).data = std::to_string(i);
  // The first one's static data removes the third and spawns enough others that the store
  // must grow its lists.
  script.on_static_data = [&](const Probe& p) {
    // Acts only for the first probe, whose record is collected first, so the changes hit the store
    // while the other three are still to come.
    if (p.object() != mobs[0]) return;
    mobs[2].remove();
    for (int i = 0; i < 100; ++i)
      static_cast<void>(objects().spawn_entity({2.5, 1, 2.5}, "test:arrow"));
  };
  std::vector<std::string> data;
  for (const StoredObject& record : objects().records_for_block({0, 0, 0})) {
    data.push_back(record.static_data);
  }
  EXPECT_EQ(data, (std::vector<std::string>{"0", "1", "3"}));
  // Without this the next query would spawn another hundred arrows. The second count is the 3
  // surviving walkers plus the 100 arrows from before.
  script.on_static_data = nullptr;
  EXPECT_EQ(objects().records_for_block({0, 0, 0}).size(), 103u);
}

TEST_F(ObjectWorld, StoredRecordsOfAnUnknownKindStayStored) {
  const NodePos block{1, 0, 1};
  // The block has to be unloaded before records are put on it, because entities are activated from
  // them when it loads.
  map().unload_area(engine::block_min_of(block), engine::block_min_of(block));
  const std::vector<StoredObject> records{{"gone:kind", {20, 3, 20}, "x", {}},
                                          {"test:walker", {21, 3, 21}, "y", {}}};
  objects().set_stored_objects(block, records);
  EXPECT_EQ(objects().blocks_with_stored_objects(), std::vector<NodePos>{block});
  map().load_area(engine::block_min_of(block), engine::block_min_of(block));
  EXPECT_TRUE(game.logged(engine::LogLevel::warning, "gone:kind"));
  EXPECT_EQ(objects().stored_objects(block), std::vector<StoredObject>{records[0]});
  // Combines the record that could not be activated with one made from the live walker. Both come
  // back as they were given, so saving loses nothing of a kind that is not registered at the
  // moment.
  EXPECT_EQ(objects().records_for_block(block), records);  // what a save would write
}

TEST_F(ObjectWorld, EntityLeavingTheLoadedMapIsStoredWithItsBlock) {
  ObjectHandle arrow = spawn({30, 5, 0}, "test:arrow");
  probe(arrow).data = "flying";
  // This kind is not physical, so the unloaded cells do not stop it as they would a walker.
  arrow.set_velocity({10, 0, 0});
  game.step(0.1);  // x = 31: still loaded
  ASSERT_TRUE(arrow.is_valid());
  game.step(0.1);  // x = 32: the next block is not loaded
  EXPECT_FALSE(arrow.is_valid());
  // It is filed under the block it flew into, not the one it came from, although that block is not
  // loaded.
  const auto stored = objects().stored_objects(engine::block_pos_of(NodePos{32, 5, 0}));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].static_data, "flying");
}

testkit::TestGameOptions active_area(int blocks) {
  testkit::TestGameOptions options;
  options.settings = {{"active_area_blocks", std::to_string(blocks)}};
  return options;
}

class ObjectWorldActiveArea : public ObjectWorld {
 protected:
  // One block around the player: from block 0 the area spans blocks -1 to 1, so an entity at x =
  // -30, in block -2, is outside.
  ObjectWorldActiveArea() : ObjectWorld(active_area(1)) {}
};

TEST_F(ObjectWorldActiveArea, EntitiesOutsideAreStoredAndComeBackWithTheSecondsThatPassed) {
  testkit::PlayerDriver ann = game.join("ann");
  ann.player().set_pos({0, 1, 0});
  ObjectHandle near = spawn({0, 3, 0});
  ObjectHandle far = spawn({-30, 3, 0}, "test:arrow");  // block (-2, 0, 0): outside
  probe(far).data = "waiting";
  const ObjectId far_id = far.id();
  game.step(0.5);
  EXPECT_TRUE(near.is_valid());
  EXPECT_FALSE(far.is_valid());  // stored before it ever stepped
  EXPECT_THAT(script.calls, Not(Contains("step " + std::to_string(far_id))));
  const NodePos block{-2, 0, 0};
  const std::vector<StoredObject> stored{{"test:arrow", {-30, 3, 0}, "waiting", 0.5}};
  EXPECT_EQ(objects().stored_objects(block), stored);
  EXPECT_THAT(objects().objects_in_radius({-30, 3, 0}, 5), IsEmpty());  // counts for nothing

  game.step(1.0, 10);
  // Block -2 becomes the centre and the area spans -3 to -1. That brings the stored arrow back and
  // leaves out block 0, where the walker is.
  ann.player().set_pos({-30, 1, 0});
  game.step(0.5);  // the area moves at the start of the step, at game time 10.5
  const auto found = objects().objects_in_radius({-30, 3, 0}, 0.01);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(probe(found[0]).data, "waiting");
  // Stored at 0.5 and activated at 10.5, which makes 10 seconds away.
  EXPECT_DOUBLE_EQ(probe(found[0]).seconds, 10);
  EXPECT_TRUE(objects().stored_objects(block).empty());
  EXPECT_FALSE(near.is_valid());  // its block left the area in turn
}

// Queries.

TEST_F(ObjectWorld, RadiusFindsPlayersAndEntitiesInIdOrder) {
  ObjectHandle first = spawn({2, 1, 0});
  testkit::PlayerDriver ann = game.join("ann");
  ann.player().set_pos({0, 1, 1});
  ObjectHandle arrow = spawn({-1, 1, 0}, "test:arrow");
  ObjectHandle far = spawn({0, 1, 8});
  ObjectHandle item = *objects().drop_item({0, 1, -2}, engine::ItemStack("test:apple", 1));
  // The radius is inclusive: the walker and the dropped item are both exactly 2 away and still
  // count.
  const auto found = objects().objects_in_radius({0, 1, 0}, 2.0);
  EXPECT_EQ(found, (std::vector<ObjectHandle>{first, ann.object(), arrow, item}));
  // The corners are given the wrong way round on every axis and still span the same box. Its faces
  // count as inside: the arrow is at x = -1 and the player at z = 1. The item at z = -2 is out.
  EXPECT_EQ(objects().objects_in_box({3, 2, 1}, {-1, 0, -1}),
            (std::vector<ObjectHandle>{first, ann.object(), arrow}));
  ann.leave();
  // A player who leaves takes the object along, so 3 of the 4 remain.
  EXPECT_EQ(objects().objects_in_radius({0, 1, 0}, 2.0).size(), 3u);
  EXPECT_TRUE(far.is_valid());
}

// Objects found through the blocks they are in: moving (by physics or set_pos) across block
// borders, removed, and with queries too wide or not finite for the blocks to be told.
TEST_F(ObjectWorld, ObjectsMovingAcrossBlockBordersStayFindable) {
  ObjectHandle arrow = spawn({14.5, 5, 0}, "test:arrow");
  ObjectHandle mob = spawn({-20, 5, -20});
  ObjectHandle other = spawn({0, 5, 0}, "test:arrow");
  arrow.set_velocity({10, 0, 0});
  game.step(0.1, 3);  // 14.5 -> 17.5: into the next block
  ASSERT_TRUE(arrow.is_valid());
  EXPECT_EQ(objects().objects_in_radius({17.5, 5, 0}, 0.5), std::vector<ObjectHandle>{arrow});
  // Looking at the old place catches an object that was added to its new block's list without
  // being taken off the old one.
  EXPECT_TRUE(objects().objects_in_radius({14.5, 5, 0}, 0.5).empty());
  EXPECT_EQ(objects().records_for_block({1, 0, 0}).size(), 1u);
  EXPECT_EQ(objects().records_for_block({0, 0, 0}).size(), 1u);  // other's alone

  // A jump with no step in between, so set_pos itself has to move the object to the new block's
  // list.
  mob.set_pos({25, 5, 25});  // three blocks away on two axes
  EXPECT_TRUE(objects().objects_in_box({-21, 4, -21}, {-19, 6, -19}).empty());
  EXPECT_EQ(objects().objects_in_box({24, 4, 24}, {26, 6, 26}), std::vector<ObjectHandle>{mob});
  // The new block's list is the one unloading stores.
  map().unload_area(NodePos{25, 5, 25}, NodePos{25, 5, 25});
  EXPECT_FALSE(mob.is_valid());
  EXPECT_EQ(objects().stored_objects(engine::block_pos_of(NodePos{25, 5, 25})).size(), 1u);

  const std::vector<ObjectHandle> both{arrow, other};  // in id order
  // Walking all blocks within such a radius would not be feasible, and infinity cannot be turned
  // into block positions at all. The answer has to stay exact regardless, here the two arrows left
  // after the unload.
  EXPECT_EQ(objects().objects_in_radius({0, 5, 0}, 1e9), both);
  EXPECT_EQ(objects().objects_in_radius({0, 5, 0}, std::numeric_limits<double>::infinity()), both);
  // No distance to a centre that is not a number compares as within the radius, so nothing is
  // found.
  EXPECT_TRUE(objects().objects_in_radius({std::nan(""), 5, 0}, 100).empty());
  EXPECT_EQ(objects().objects_in_box({-1e300, -1e300, -1e300}, {1e300, 1e300, 1e300}), both);
  other.remove();
  EXPECT_EQ(objects().objects_in_radius({0, 5, 0}, 100), std::vector<ObjectHandle>{arrow});
  EXPECT_EQ(objects().size(), 1u);
}

// Many entities moving about, crossing block borders, removed and spawned in between: every
// query answers what a look at every object gives, in id order.
TEST_F(ObjectWorld, QueriesAnswerWhatALookAtEveryObjectGivesAsObjectsMoveAndGo) {
  // A fixed seed and a generator written out here make each run use the same positions, so a
  // failing round can be repeated.
  std::uint32_t seed = 12345;
  auto draw = [&seed](double lo, double hi) {
    // The arithmetic wraps at 32 bits, which is well defined for unsigned numbers. The upper 24
    // bits divided by 2 to the 24th give a share from 0 up to but not including 1.
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<double>(seed >> 8) / double(1u << 24);
  };
  // Stays inside the loaded area, so no spawn is refused. The braces matter too: they fix the
  // order of the three draws, which plain call arguments would leave open.
  auto random_pos = [&] { return Vec3{draw(-30, 30), draw(-14, 30), draw(-30, 30)}; };
  auto spawn_some = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ObjectHandle arrow = spawn(random_pos(), "test:arrow");
      arrow.set_velocity({draw(-12, 12), draw(-12, 12), draw(-12, 12)});
    }
  };
  // The reference answer: tests each live object by itself, without the block lists, and keeps the
  // id order of all_objects.
  auto all_where = [&](auto&& keep) {
    std::vector<ObjectHandle> out;
    for (const ObjectHandle& handle : objects().all_objects()) {
      if (keep(*handle.pos())) out.push_back(handle);
    }
    return out;
  };
  spawn_some(80);
  for (int round = 0; round < 12; ++round) {
    game.step(0.25);
    // A copy taken before the changes, so the indexes stay put while objects go. Some, such as 30
    // and 65, fall in both loops; moving those already removed objects does nothing.
    std::vector<ObjectHandle> all = objects().all_objects();
    for (std::size_t i = 0; i < all.size(); i += 5) all[i].remove();
    for (std::size_t i = 2; i < all.size(); i += 7) all[i].set_pos(random_pos());
    spawn_some(10);

    for (const double r : {0.0, 1.5, 4.0, 9.0, 40.0}) {
      // Every third round the centre is exactly on an object, so that radius 0 has something to
      // find. The spawns just above make sure there is a first object.
      const Vec3 centre = round % 3 == 0 ? *objects().all_objects().front().pos() : random_pos();
      EXPECT_EQ(objects().objects_in_radius(centre, r),
                all_where([&](const Vec3& p) { return engine::distance(p, centre) <= r; }))
          << "round " << round << " radius " << r;
    }
    // The corners are left unsorted on purpose; the expected side sorts them with min and max on
    // each axis.
    const Vec3 a = random_pos();
    const Vec3 b = random_pos();
    EXPECT_EQ(objects().objects_in_box(a, b), all_where([&](const Vec3& p) {
                return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                       p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y) &&
                       p.z >= std::min(a.z, b.z) && p.z <= std::max(a.z, b.z);
              }))
        << "round " << round;
    // Each block's records are the entities in it, in id order.
    for (const NodePos& bp : map().loaded_blocks()) {
      std::vector<Vec3> expected;
      for (const ObjectHandle& handle :
           all_where([&](const Vec3& p) { return engine::block_pos_of(p.node()) == bp; })) {
        expected.push_back(*handle.pos());
      }
      std::vector<Vec3> stored;
      for (const StoredObject& record : objects().records_for_block(bp)) {
        // A record with a time on it was stored earlier and is no live object, so it has no
        // counterpart in the expected list.
        if (!record.stored_at) stored.push_back(record.pos);
      }
      EXPECT_EQ(stored, expected) << "round " << round;
    }
  }
}

TEST_F(ObjectWorld, LineOfSightIsBlockedByAnyNodeButAir) {
  map().set_node(NodePos{3, 5, 0}, Node{"test:stone"});
  map().set_node(NodePos{0, 5, 3}, Node{"test:grass"});  // not solid, still not air
  // The stone fills x from 2.5 to 3.5 and y from 4.5 to 5.5, so a line ending at 2.4 is clear. The
  // blocked slanted line is at y = 5.23 when x reaches 2.5, inside the stone; the clear one is
  // already at 6.18 there.
  struct Case {
    Vec3 from;
    Vec3 to;
    bool clear;
  };
  const Case cases[] = {
      {{0, 5, 0}, {6, 5, 0}, false},      // through the stone
      {{0, 6, 0}, {6, 6, 0}, true},       // above it
      {{0, 5, 0}, {0, 5, 6}, false},      // through the grass
      {{0, 5, 0}, {2.4, 5, 0}, true},     // stops short of the stone
      {{0, 5, 0}, {3, 5, 0}, false},      // ends inside the stone
      {{0, 4.4, 0}, {6, 6.4, 0}, false},  // slanted through (3, 5, 0)
      {{0, 5.6, 0}, {6, 7, 0}, true},     // slanted above it
      {{0, 5, 0}, {40, 5, 0}, false},     // into unloaded cells
      {{0, 5, 0}, {0, 5, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(objects().line_of_sight(c.from, c.to), c.clear)
        << engine::pos_text(c.from) << " -> " << engine::pos_text(c.to);
    // Each line is tried from the far end as well, since the answer must not depend on which end
    // the walk starts from.
    EXPECT_EQ(objects().line_of_sight(c.to, c.from), c.clear)
        << engine::pos_text(c.to) << " -> " << engine::pos_text(c.from);
  }
}

// Built-in objects.

TEST_F(ObjectWorld, DroppedItemFallsAndAPlayersPunchPicksItUp) {
  ObjectHandle item = *objects().drop_item({1, 4, 0}, engine::ItemStack("test:apple", 5));
  EXPECT_EQ(item.kind(), engine::dropped_item_kind);
  EXPECT_FALSE(objects().drop_item({1, 4, 0}, engine::ItemStack()).has_value());
  game.step(0.1, 20);
  EXPECT_DOUBLE_EQ(item.pos()->y, 0.8);  // resting on the floor
  EXPECT_EQ(item.velocity()->y, 0.0);

  testkit::PlayerDriver ann = game.join("ann");
  ann.player().set_pos({0, 1, 0});
  engine::Inventory& inv = ann.player().inventory();
  // A nearly full list takes what fits and leaves the rest lying.
  for (int i = 1; i < inv.size("main"); ++i) {
    // Full stacks of something else leave slot 0 as the only place an apple can go.
    inv.set_stack("main", i, engine::ItemStack("test:stone", 99));
  }
  // With 99 to a stack there is room for 2 of the 5 apples, so the item must stay with 3.
  inv.set_stack("main", 0, engine::ItemStack("test:apple", 97));
  ASSERT_TRUE(ann.punch_object(item));
  ASSERT_TRUE(item.is_valid());
  EXPECT_EQ(dynamic_cast<engine::DroppedItem*>(item.logic())->stack(),
            engine::ItemStack("test:apple", 3));
  // With the slot emptied the remaining 3 fit, and an item with nothing left to hold is removed.
  inv.set_stack("main", 0, engine::ItemStack());
  ASSERT_TRUE(ann.punch_object(item));
  EXPECT_FALSE(item.is_valid());
  EXPECT_EQ(inv.stack("main", 0), engine::ItemStack("test:apple", 3));
}

TEST_F(ObjectWorld, DroppedItemKeepsItsStackThroughUnloadAndLoad) {
  ASSERT_TRUE(objects().drop_item({20, 3, 20}, engine::ItemStack("test:apple", 7)));
  map().unload_area(NodePos{20, 3, 20}, NodePos{20, 3, 20});
  // The stack is written as item text, name and count, and the dropped item rebuilds it from this
  // when the block loads.
  EXPECT_EQ(objects().stored_objects(engine::block_pos_of(NodePos{20, 3, 20}))[0].static_data,
            "test:apple 7");
  map().load_area(NodePos{20, 3, 20}, NodePos{20, 3, 20});
  const auto found = objects().objects_in_radius({20, 3, 20}, 0.01);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(dynamic_cast<engine::DroppedItem*>(found[0].logic())->stack(),
            engine::ItemStack("test:apple", 7));
}

TEST_F(ObjectWorld, FallingNodeLandsAsTheSameNode) {
  map().set_node(NodePos{2, 1, 0}, Node{"test:grass"});
  // Carries a param2 of 3, which must still be there after landing, so the whole node is kept and
  // not just its name.
  ObjectHandle sand = *objects().spawn_falling_node({0, 6, 0}, Node{"test:sand", 0, 3});
  ObjectHandle onto_grass = *objects().spawn_falling_node({2, 6, 0}, Node{"test:sand"});
  EXPECT_EQ(sand.kind(), engine::falling_node_kind);
  game.step(0.1, 20);
  EXPECT_FALSE(sand.is_valid());
  EXPECT_EQ(map().get_node(NodePos{0, 1, 0}), (Node{"test:sand", 0, 3}));
  // The grass is not replaceable, so the sand comes down beside it as an item.
  EXPECT_FALSE(onto_grass.is_valid());
  EXPECT_EQ(map().get_node(NodePos{2, 1, 0}).name, "test:grass");
  // Searches around the grass because the item need not lie at an exact spot. Finding just one
  // also shows that the other sand, which became a node, dropped nothing here.
  const auto items = objects().objects_in_radius({2, 1, 0}, 1.5);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dynamic_cast<engine::DroppedItem*>(items[0].logic())->stack(),
            engine::ItemStack("test:sand", 1));
}

}  // namespace
