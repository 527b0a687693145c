// A mob's life: the lifetime kept through unloading and through a restart of the world, and
// despawning; peaceful mode; environment and fall damage through real steps; gravity while
// rising and the pause after a punch.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/sound.hpp"
#include "engine/value.hpp"
#include "mobs/mob.hpp"
#include "mobs/mobs_table.hpp"
#include "mobs_game.hpp"
#include "testkit/storage_kit.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::Mob;
using quillanth::mobs::MobDrawType;
using quillanth::mobs::MobState;

using Lifecycle = MobsGame;

// The mobs of a kind within 40 nodes of the origin, in id order.
std::vector<engine::ObjectHandle> of_kind(engine::ObjectStore& objects, const std::string& kind) {
  std::vector<engine::ObjectHandle> out;
  for (const engine::ObjectHandle& o : objects.objects_in_radius({0, 0, 0}, 40)) {
    if (o.kind() == kind) out.push_back(o);
  }
  return out;
}

// Looks for part of the message, so it holds for a mob of whatever kind. The tests that expect
// false use it to show that a mob stayed, or that one whose time ran out in storage went without
// the line.
bool despawn_logged(const testkit::TestGame& game) {
  return game.logged(engine::LogLevel::action, "lifetimer expired");
}

TEST_F(Lifecycle, StaticDataKeepsLifetimeTamedAndTheKindsTextures) {
  MobDef def = test_kind(MobType::animal);
  def.textures = std::vector<std::string>{"a.png", "b.png"};
  add_kind("test:sheep", def);
  Mob& m = mob(spawn("test:sheep", {1, 0, 1}));
  // 42.5 has an exact binary form, so the comparison below can ask for equality after the trip
  // through text.
  m.lifetimer = 42.5;
  m.tamed = true;
  const std::optional<engine::Value> data = engine::deserialize(m.static_data());
  ASSERT_TRUE(data && data->is_table());
  EXPECT_EQ((*data)["lifetimer"], engine::Value(42.5));
  EXPECT_EQ((*data)["tamed"], engine::Value(true));
  engine::Table list;
  list.push("a.png");
  list.push("b.png");
  // The list sits one level down: the record's "textures" is itself a table that holds the kind's
  // list under "textures".
  EXPECT_EQ((*data)["textures"]["textures"], engine::Value(list));
  // Pins the record to these three keys. Hit points are not among them, which is why a reloaded
  // mob comes back unhurt.
  EXPECT_EQ(data->as_table()->size(), 3u);
}

// One row serves both the unloading test and the restart test. `what` is also part of the kind's
// name, and the restart test has the mobs of every row in the world at once, so two rows with the
// same text would be counted together. The time left is the stored time minus 150: 300 becomes
// 150, and 100 becomes -50, which removes an untamed animal but is kept as a negative number for a
// tamed mob or an npc.
struct StoredCase {
  const char* what;
  MobType type;
  bool tamed;
  double left;
  bool stays;
  double left_after;  // when it stays
};

// 150 seconds stored, through unloading and loading.
const StoredCase stored_cases[] = {
    {"runs out while stored", MobType::animal, false, 100, false, 0},
    {"tamed", MobType::monster, true, 100, true, -50},
    {"npc", MobType::npc, false, 100, true, -50},
    {"time left", MobType::barbarian, false, 300, true, 150},
};

TEST_F(Lifecycle, TheRemainingLifetimeSurvivesUnloadingMinusTheTimeStored) {
  for (const StoredCase& c : stored_cases) {
    const std::string kind = std::string("test:") + c.what;
    add_kind(kind, test_kind(c.type));
    Mob& m = mob(spawn(kind, {3, 0, 3}));
    m.lifetimer = c.left;
    m.tamed = c.tamed;
    // Lowered from 10 so that the check after loading can tell fresh hit points from kept ones.
    m.object().set_hp(3);
    // The clock moves between unloading and loading, and no step is run. The whole 150 seconds
    // therefore count as storage time and none as time lived.
    map().unload_area(low, high);
    server().set_game_time(server().game_time() + 150);
    map().load_area(low, high);
    auto found = of_kind(objects(), kind);
    ASSERT_EQ(found.size(), c.stays ? 1u : 0u) << c.what;
    if (c.stays) {
      // Looked up again because `m` belonged to the object that was unloaded.
      const Mob& back = mob(found[0]);
      EXPECT_DOUBLE_EQ(back.lifetimer, c.left_after) << c.what;
      EXPECT_EQ(back.tamed, c.tamed) << c.what;
      EXPECT_EQ(found[0].hp(), 10) << c.what;  // damage is forgotten
      found[0].remove();
    }
  }
  // Running out in storage removes the mob as it is loaded, without the log line that a despawn
  // during a step writes.
  EXPECT_FALSE(despawn_logged(game_));
}

TEST_F(Lifecycle, UnreadableOrWrongStoredValuesCountAsMissing) {
  add_kind("test:sheep", test_kind(MobType::animal));
  const engine::Vec3 pos{3, 0, 3};
  // Stored objects are filed by block, so the mob's position has to be turned into its block
  // first.
  const engine::NodePos block = engine::block_pos_of(pos.node());
  auto record = [](engine::Value lifetimer, engine::Value tamed) {
    engine::Table t;
    t.set("lifetimer", std::move(lifetimer));
    t.set("tamed", std::move(tamed));
    return engine::serialize(engine::Value(std::move(t)));
  };
  // In order: text that is no serialized value, a value that is not a table, strings in place of
  // the number and the boolean, an infinite lifetime with a number for `tamed`, and empty values
  // for both.
  const std::vector<std::string> data = {
      "not a record",
      engine::serialize(engine::Value("text")),
      record("100", "true"),
      record(std::numeric_limits<double>::infinity(), 1),
      record(engine::Value(), engine::Value()),
  };
  // The area has to be out of memory before objects are stored for it, as it is load_area that
  // turns the stored record into a mob.
  map().unload_area(low, high);
  for (const std::string& text : data) {
    objects().set_stored_objects(
        block, {engine::StoredObject{"test:sheep", pos, text, server().game_time()}});
    server().set_game_time(server().game_time() + 150);
    map().load_area(low, high);
    auto found = of_kind(objects(), "test:sheep");
    ASSERT_EQ(found.size(), 1u) << text;
    // A lifetime that counts as missing starts from 600, and the time in storage still comes off
    // because the stored object carries its own game time: 600 - 150 = 450.
    EXPECT_DOUBLE_EQ(mob(found[0]).lifetimer, 600 - 150) << text;
    EXPECT_FALSE(mob(found[0]).tamed) << text;
    // Clears the mob and the area so that the next text is loaded afresh and found alone.
    found[0].remove();
    map().unload_area(low, high);
  }
}

// Needs two games in turn over one folder, so it does without the fixture and repeats the parts of
// its setup that it needs: kinds, ground and loaded area.
TEST(LifecycleRestart, TheRemainingLifetimeSurvivesARestartOfTheWorld) {
  testkit::WorldFolder folder(mobs_game_options());
  // Run for each of the two games before its area is loaded, so that the kinds are known when
  // stored mobs come back.
  auto register_kinds = [](testkit::StoredGame& game) {
    quillanth::mobs::MobsTable& table = quillanth::mobs::mobs_table(game.env());
    for (const StoredCase& c : stored_cases) {
      ASSERT_TRUE(table.register_mob(std::string("test:") + c.what, test_kind(c.type)));
    }
  };
  const engine::NodePos low{-16, -16, -16};
  const engine::NodePos high{15, 15, 15};
  {
    // The inner scope ends the first game before the second one opens the same folder.
    auto first = folder.start();
    ASSERT_NE(first, nullptr);
    register_kinds(*first);
    flat_ground(first->server().map());
    first->server().map().load_area(low, high);
    double x = 0;
    for (const StoredCase& c : stored_cases) {
      auto added =
          first->server().objects().spawn_entity({x += 2, 0, 3}, std::string("test:") + c.what);
      ASSERT_TRUE(added);
      mob(*added).lifetimer = c.left;
      mob(*added).tamed = c.tamed;
    }
    // Saved without a step in between, so the lifetimes go to storage exactly as set above.
    ASSERT_TRUE(first->server().save());
  }
  auto second = folder.start();
  ASSERT_NE(second, nullptr);
  register_kinds(*second);
  // The expected values also require the second game to take up the clock where the first one
  // saved it; only then are exactly 150 seconds taken off. The clock must move before the area is
  // loaded, since the loss is worked out on activation.
  second->server().set_game_time(second->server().game_time() + 150);
  second->server().map().load_area(low, high);
  for (const StoredCase& c : stored_cases) {
    const auto found = of_kind(second->server().objects(), std::string("test:") + c.what);
    ASSERT_EQ(found.size(), c.stays ? 1u : 0u) << c.what;
    if (c.stays) {
      EXPECT_DOUBLE_EQ(mob(found[0]).lifetimer, c.left_after) << c.what;
    }
  }
  EXPECT_FALSE(second->logged(engine::LogLevel::action, "lifetimer expired"));
}

// Takes away the two things that hold a run-out mob one after the other. The lifetime of 0.1 is
// used up in the first step, so from then on only the player's distance or the attack state keeps
// the sheep.
TEST_F(Lifecycle, ARunOutMobStaysNearAPlayerOrWhileAttackingAndGoesWithTheLogLine) {
  add_kind("test:sheep", test_kind(MobType::animal));
  engine::ObjectHandle sheep = spawn("test:sheep", {0, 0, 0});
  Mob& m = mob(sheep);
  testkit::PlayerDriver player = game_.join("alice");
  player.player().set_pos({0, 0, 9.5});
  m.lifetimer = 0.1;
  game_.step(0.25, 4);
  ASSERT_TRUE(sheep.is_valid());  // a player within 10 nodes
  EXPECT_LT(m.lifetimer, 0);
  // Just past the 10 nodes, which leaves the attack state as the one reason to stay.
  player.player().set_pos({0, 0, 10.5});
  m.state = MobState::attack;
  game_.step(0.25, 4);
  ASSERT_TRUE(sheep.is_valid());  // attacking
  m.state = MobState::stand;
  // A single step is enough because the lifetime is already below zero. `m` refers to the mob's
  // own fields and must not be used after this.
  game_.step(0.25);
  EXPECT_FALSE(sheep.is_valid());
  EXPECT_EQ(game_.log_lines(engine::LogLevel::action).back(),
            "lifetimer expired, removed mob test:sheep");
  EXPECT_EQ(game_.log_lines(engine::LogLevel::action).size(), 2u);  // and the join
}

// No player joins and neither mob attacks, so nothing but `tamed` or the npc type can hold them
// through two seconds with a lifetime of 0.1.
TEST_F(Lifecycle, TamedMobsAndNpcsNeverDespawn) {
  add_kind("test:sheep", test_kind(MobType::animal));
  add_kind("test:man", test_kind(MobType::npc));
  engine::ObjectHandle sheep = spawn("test:sheep", {0, 0, 0});
  engine::ObjectHandle man = spawn("test:man", {3, 0, 0});
  mob(sheep).tamed = true;
  mob(sheep).lifetimer = 0.1;
  mob(man).lifetimer = 0.1;
  game_.step(0.25, 8);
  EXPECT_TRUE(sheep.is_valid());
  EXPECT_TRUE(man.is_valid());
  EXPECT_FALSE(despawn_logged(game_));
}

TEST_F(Lifecycle, PeacefulModeRemovesMonstersOnActivationAndAtTheirNextStep) {
  add_kind("test:monster", test_kind(MobType::monster));
  add_kind("test:barbarian", test_kind(MobType::barbarian));
  engine::ObjectHandle early = spawn("test:monster", {0, 0, 0});
  engine::ObjectHandle barbarian = spawn("test:barbarian", {3, 0, 0});
  game_.settings().set("only_peaceful_mobs", "true");
  // Goes to the object store directly, because the fixture's spawn() reports a refused mob as a
  // test failure.
  EXPECT_FALSE(objects().spawn_entity({5, 0, 0}, "test:monster"));
  EXPECT_TRUE(early.is_valid());
  // Far shorter than the one-second behaviour tick, so the removal is seen not to wait for it.
  game_.step(0.05);
  EXPECT_FALSE(early.is_valid());
  EXPECT_TRUE(barbarian.is_valid());
}

// Mobs start with 10 hit points and four steps of 0.25 s make one behaviour tick, so 8 steps at 2
// damage leave 10 - 2 * 2 = 6.
struct DamageCase {
  const char* what;
  MobDef def;
  int height;        // the mob stands on a stone node below this height
  std::string node;  // at the mob's node
  double time;       // of day
  bool attacking;
  int steps;  // of 0.25 s
  int hp_after;
};

MobDef damaged_by(int light, int water, int lava) {
  MobDef def = test_kind(MobType::monster);
  def.light_damage = light;
  def.water_damage = water;
  def.lava_damage = lava;
  return def;
}

TEST_F(Lifecycle, EnvironmentDamageByLightWaterAndLavaOncePerBehaviourTick) {
  // Besides the plain sums, the rows fix the edges: daylight hurts at height 5 but not at height
  // 0, and at time 0.75 but not at 0.2.
  const DamageCase cases[] = {
      {"daylight at height 5", damaged_by(2, 0, 0), 5, "air", 0.5, false, 4, 8},
      {"two seconds of daylight", damaged_by(2, 0, 0), 5, "air", 0.5, false, 8, 6},
      {"daylight at height 0", damaged_by(2, 0, 0), 0, "air", 0.5, false, 8, 10},
      {"time of day 0.2", damaged_by(2, 0, 0), 5, "air", 0.2, false, 8, 10},
      {"time of day 0.75", damaged_by(2, 0, 0), 5, "air", 0.75, false, 4, 8},
      {"water", damaged_by(0, 1, 5), 0, "default:water_source", 0.5, false, 8, 8},
      {"lava", damaged_by(0, 1, 5), 0, "default:lava_source", 0.5, false, 4, 5},
      {"no water damage", damaged_by(0, 0, 5), 0, "default:water_source", 0.5, false, 8, 10},
      // While attacking the damage waits until env_damage_timer is past 1.
      {"attacking, one second", damaged_by(0, 1, 5), 0, "default:water_source", 0.5, true, 4, 10},
      {"attacking, 1.25 s", damaged_by(0, 1, 5), 0, "default:water_source", 0.5, true, 5, 9},
  };
  int n = 0;
  for (const DamageCase& c : cases) {
    const std::string kind = "test:kind" + std::to_string(n++);
    add_kind(kind, c.def);
    const engine::NodePos at{4, c.height, 4};
    // At height 0 the floor at y = -1 already carries the mob; higher up it needs a stone of its
    // own.
    if (c.height > 0) set(at - engine::NodePos{0, 1, 0}, "default:stone");
    set(at, c.node);
    server().set_time_of_day(c.time);
    engine::ObjectHandle m = spawn(kind, engine::Vec3::of(at));
    if (c.attacking) mob(m).state = MobState::attack;
    game_.step(0.25, c.steps);
    EXPECT_EQ(m.hp(), c.hp_after) << c.what;
    // The rows share one column of nodes, so the mob and its surroundings are cleared for the next
    // one. The node below goes back to air at height 5, but at height 0 it is part of the floor
    // and stays stone.
    m.remove();
    set(at, "air");
    set(at - engine::NodePos{0, 1, 0}, c.height > 0 ? "air" : "default:stone");
  }
}

TEST_F(Lifecycle, NoLightDamageWhereTheLightIsNotKnown) {
  add_kind("test:burning", damaged_by(100, 0, 0));
  engine::ObjectHandle lit = spawn("test:burning", {4, 5, 4});
  engine::ObjectHandle unknown = spawn("test:burning", {6, 5, 4});
  // With the timer already at 1, the one short step below reaches the behaviour tick, where 100
  // damage would kill either mob.
  mob(lit).timer = 1;
  mob(unknown).timer = 1;
  // Beyond the loaded area: the mob steps there once, then is stored with that block.
  const engine::Vec3 outside{6, 40, 4};
  unknown.set_pos(outside);
  game_.step(0.05);
  EXPECT_FALSE(lit.is_valid());
  EXPECT_FALSE(unknown.is_valid());
  // An invalid handle alone could also mean death. Finding the mob in storage shows that it left
  // with its block and was not burnt.
  const auto stored = objects().stored_objects(engine::block_pos_of(outside.node()));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].kind, "test:burning");
}

TEST_F(Lifecycle, AMobBroughtToZeroIsRemovedSilentlyWithNothingLeftBehind) {
  MobDef def = damaged_by(0, 0, 5);
  // One tick of lava costs 5, so 4 hit points end at -1.
  def.hp_min = 4;
  add_kind("test:frail", def);
  set({2, 0, 2}, "default:lava_source");
  engine::ObjectHandle m = spawn("test:frail", {2, 0, 2});
  game_.step(0.25, 4);
  EXPECT_FALSE(m.is_valid());
  EXPECT_TRUE(objects().all_objects().empty());
  EXPECT_TRUE(server().sounds().events().empty());
  // The log can be expected to be empty because no player joins here; a join writes an action line
  // too.
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::action).empty());
}

struct FallCase {
  const char* what = "";
  // A fall costs hit points when this is true; false and an absent value both leave the mob
  // unhurt.
  std::optional<bool> disable_fall_damage{};
  double box_bottom = 0;
  int ground = 0;  // the node the mob lands on
  int drop = 0;
  int hp_after = 0;
};

TEST_F(Lifecycle, FallDamageTakesTheNodesBeyondFiveForTheKindsThatTakeIt) {
  // Down at -70 a drop of 8 nodes measures 7.999999999999993, yet costs 3.
  map().load_area({-16, -96, -16}, {15, -17, 15});
  // The cost is the drop minus 5: 8 nodes cost 3 and leave 7, 13 cost 8 and leave 2, and 5 cost
  // nothing. In the row at -70, cutting the measured drop down to whole nodes would give 7 and a
  // cost of 2.
  const FallCase cases[] = {
      {"five nodes", true, -0.5, floor_y, 5, 10},
      {"eight nodes", true, -0.5, floor_y, 8, 7},
      {"eight nodes, low box", true, -0.01, floor_y, 8, 7},
      {"eight nodes down at -70", true, -0.01, -71, 8, 7},
      {"thirteen nodes, low box", true, -0.01, floor_y, 13, 2},
      {"no fall damage field", std::nullopt, -0.5, floor_y, 8, 10},
      {"fall damage field false", false, -0.5, floor_y, 8, 10},
  };
  int n = 0;
  for (const FallCase& c : cases) {
    const std::string kind = "test:faller" + std::to_string(n++);
    MobDef def = test_kind(MobType::animal);
    def.collisionbox = std::array<double, 6>{-0.3, c.box_bottom, -0.3, 0.3, 0.5, 0.3};
    def.disable_fall_damage = c.disable_fall_damage;
    add_kind(kind, def);
    set({-4, c.ground, -4}, "default:stone");
    const engine::NodePos pillar{-4, c.ground + c.drop, -4};
    set(pillar, "default:stone");
    // Puts the bottom of the box on the pillar's top face. With a drop of 5 onto the floor at -1
    // the pillar is at y = 4, so a box reaching 0.5 down starts at y = 5 and lands at y = 0.
    engine::ObjectHandle m = spawn(kind, {-4, pillar.y + 0.5 - c.box_bottom, -4});
    game_.step(0.05, 4);  // at rest on the pillar
    set(pillar, "air");
    // Three seconds, while the longest drop of 13 nodes takes about 1.6 at an acceleration of 10.
    game_.step(0.05, 60);
    ASSERT_TRUE(m.is_valid()) << c.what;
    // Shows that the mob has landed, so full hit points cannot come from a fall still going on.
    EXPECT_NEAR(m.pos()->y, c.ground + 0.5 - c.box_bottom, 1e-9) << c.what;
    EXPECT_EQ(m.hp(), c.hp_after) << c.what;
    m.remove();
  }
}

TEST_F(Lifecycle, AFallBelowZeroHitPointsRemovesTheMob) {
  MobDef def = test_kind(MobType::animal);
  // From y = 9 down to 0 is 9 nodes, which cost 4 and take 3 hit points to -1.
  def.hp_min = 3;
  def.disable_fall_damage = true;
  add_kind("test:faller", def);
  set({-4, 8, -4}, "default:stone");
  engine::ObjectHandle m = spawn("test:faller", {-4, 9, -4});
  game_.step(0.05, 4);
  set({-4, 8, -4}, "air");
  game_.step(0.05, 60);
  EXPECT_FALSE(m.is_valid());
  EXPECT_TRUE(objects().all_objects().empty());
}

TEST_F(Lifecycle, RisingMobsArePushedAlongTheirMovementDirection) {
  struct Case {
    MobDrawType drawtype = MobDrawType::front;
    engine::Vec3 push{};
  };
  // At yaw 0 a `front` kind is pushed towards positive z and a `side` kind towards negative x,
  // both by 2, while the downward 10 stays the same.
  const Case cases[] = {{MobDrawType::front, {0, -10, 2}}, {MobDrawType::side, {-2, -10, 0}}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string kind = "test:hopper" + std::to_string(n++);
    MobDef def = test_kind(MobType::animal);
    def.drawtype = c.drawtype;
    add_kind(kind, def);
    engine::ObjectHandle m = spawn(kind, {0, 0, 0});
    m.set_yaw(0);
    // At an acceleration of -10 this speed lasts half a second, so the mob is still rising after
    // the one step of 0.05.
    m.set_velocity({0, 5, 0});
    game_.step(0.05);
    const engine::Vec3 a = *m.acceleration();
    EXPECT_NEAR(a.x, c.push.x, 1e-9);
    EXPECT_EQ(a.y, c.push.y);
    EXPECT_NEAR(a.z, c.push.z, 1e-9);
    // Up and down again takes about one second of these 1.5. On the ground the sideways push has
    // to be gone.
    game_.step(0.05, 30);  // back on the ground
    EXPECT_EQ(m.acceleration(), (engine::Vec3{0, -10, 0}));
    m.remove();
  }
}

TEST_F(Lifecycle, APauseStopsTheBehaviourTickUntilItRunsOut) {
  add_kind("test:swimmer", damaged_by(0, 1, 0));
  set({2, 0, 2}, "default:water_source");
  engine::ObjectHandle m = spawn("test:swimmer", {2, 0, 2});
  Mob& swimmer = mob(m);
  swimmer.pause_timer = 0.6;
  game_.step(0.25, 3);
  // Three steps make 0.75, more than the pause of 0.6; the timer ends at exactly 0 and not at
  // -0.15.
  EXPECT_EQ(swimmer.pause_timer, 0);
  EXPECT_EQ(swimmer.timer, 0);  // the gate is not reached during the pause
  // The step that ended the pause added nothing to `timer`, so these three bring it to 0.75 and
  // the water does no harm yet. The next step completes the second and costs 1.
  game_.step(0.25, 3);
  EXPECT_EQ(m.hp(), 10);
  game_.step(0.25);
  EXPECT_EQ(m.hp(), 9);
}

}  // namespace
}  // namespace mobs_tests
