// Spawn rules (each condition of the periodic test, the registered action, a real pass with
// the engine's counts, the announcement), spawn_mob with its free-space test, and get_random.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/node_actions.hpp"
#include "mobs/mob.hpp"
#include "mobs/mobs_table.hpp"
#include "mobs_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::MobState;
using quillanth::mobs::RandomKind;
using quillanth::mobs::SpawnResult;
using quillanth::mobs::SpawnRule;

const std::string grass = "default:dirt_with_grass";

// A rule on grass with no light bound, at most 3 objects around.
SpawnRule grass_rule() {
  return SpawnRule{.nodes = {grass},
                   .max_light = 20,
                   .min_light = -1,
                   .chance = 1,
                   .active_object_count = 3,
                   .max_height = 31000};
}

class Spawning : public MobsGame {
 protected:
  // Loads the map below the usual test area, since the height cases put their grass at y -51 and
  // -50.
  Spawning() { map().load_area({-16, -64, -16}, {15, -17, 15}); }

  // The kind's mobs within half a node of pos.
  int mobs_at(const engine::Vec3& pos, const std::string& kind) {
    int n = 0;
    for (const engine::ObjectHandle& o : objects().objects_in_radius(pos, 0.5)) {
      if (o.kind() == kind) ++n;
    }
    return n;
  }
};

// change edits a fresh grass_rule, and objects_in_wider_area is handed to the action as its count,
// so no such objects have to exist.
struct RuleCase {
  const char* what;
  std::function<void(SpawnRule&)> change;
  engine::NodePos spawn_node;
  double time_of_day;
  int objects_in_wider_area;
  bool spawns;
};

TEST_F(Spawning, EachConditionOfARuleStopsTheSpawnOnItsOwn) {
  const auto none = [](SpawnRule& /*rule*/) {};
  const engine::NodePos on_grass{2, floor_y, 2};
  // The first case meets all conditions, and each refused case breaks one of them. That way a
  // refusal can be traced to the condition named in its text.
  const RuleCase cases[] = {
      {"all conditions met", none, on_grass, 0.5, 3, true},
      {"wider count above the limit", none, on_grass, 0.5, 4, false},
      {"light unknown above the node", none, {2, 31, 2}, 0.5, 0, false},
      {"max light 22 is no upper bound", [](SpawnRule& r) { r.max_light = 22; }, on_grass, 0.5, 0,
       true},
      {"light above max light", [](SpawnRule& r) { r.max_light = 14; }, on_grass, 0.5, 0, false},
      {"min light -1 at night", none, on_grass, 0, 0, true},
      {"light below min light", [](SpawnRule& r) { r.min_light = 8; }, on_grass, 0, 0, false},
      {"max height -50, node above at -50",
       [](SpawnRule& r) { r.max_height = -50; },
       {2, -51, 2},
       0.5,
       0,
       true},
      {"max height -50, node above at -49",
       [](SpawnRule& r) { r.max_height = -50; },
       {2, -50, 2},
       0.5,
       0,
       false},
      {"min dist reached",
       [](SpawnRule& r) {
         // The spawn node is at x 2 and z 2, so a minimum of 2 shows that the bound itself is
         // allowed.
         r.min_dist = {2, 2};
       },
       on_grass, 0.5, 0, true},
      {"x below min dist",
       [](SpawnRule& r) {
         // Only x can fail here: 2 is below 3, while -1 lets any z from there up pass. The next
         // case swaps the two.
         r.min_dist = {3, -1};
       },
       on_grass, 0.5, 0, false},
      {"z below min dist",
       [](SpawnRule& r) {
         r.min_dist = {-1, 3};
       },
       on_grass, 0.5, 0, false},
      {"max dist reached",
       [](SpawnRule& r) {
         r.max_dist = {2, 2};
       },
       on_grass, 0.5, 0, true},
      {"x beyond max dist",
       [](SpawnRule& r) {
         // x 2 is beyond 1, and 33000 keeps the z bound out of play; the next case swaps them.
         r.max_dist = {1, 33000};
       },
       on_grass, 0.5, 0, false},
      {"z beyond max dist",
       [](SpawnRule& r) {
         r.max_dist = {33000, 1};
       },
       on_grass, 0.5, 0, false},
      {"spawn_func vetoes",
       [](SpawnRule& r) {
         r.spawn_func = [](const engine::NodePos&, const engine::Node&) { return false; };
       },
       on_grass, 0.5, 0, false},
  };
  int n = 0;
  for (const RuleCase& c : cases) {
    // Rules stay registered for the whole test, so each case has a kind of its own, and "#1" in
    // the action name is then the rule of this case.
    const std::string kind = "test:kind" + std::to_string(n++);
    add_kind(kind, test_kind(MobType::animal));
    SpawnRule rule = grass_rule();
    c.change(rule);
    ASSERT_TRUE(table().register_spawn(kind, rule));
    set(c.spawn_node, grass);
    server().set_time_of_day(c.time_of_day);
    run_action("mobs spawn " + kind + " #1", c.spawn_node, 0, c.objects_in_wider_area);
    const engine::Vec3 above = engine::Vec3::of(c.spawn_node + engine::NodePos{0, 1, 0});
    EXPECT_EQ(mobs_at(above, kind), c.spawns ? 1 : 0) << c.what;
    // Removes the mobs of this case and then puts the floor or the air back, so that nothing is
    // left to block or feed the next one.
    for (engine::ObjectHandle o : objects().all_objects()) o.remove();
    set(c.spawn_node, c.spawn_node.y == floor_y ? "default:stone" : "air");
  }
}

TEST_F(Spawning, ClearingTheKindFromSpawningMobsSwitchesItsRulesOff) {
  add_kind("test:sheep", test_kind(MobType::animal));
  ASSERT_TRUE(table().register_spawn("test:sheep", grass_rule()));
  EXPECT_TRUE(table().spawning_mobs.contains("test:sheep"));
  set({2, floor_y, 2}, grass);
  // spawning_mobs is looked up each time the action runs, not at registration, so erasing a name
  // stops its rules and inserting it again revives them without a new registration.
  table().spawning_mobs.erase("test:sheep");
  run_action("mobs spawn test:sheep #1", {2, floor_y, 2}, 0, 0);
  EXPECT_EQ(mobs_at({2, 0, 2}, "test:sheep"), 0);
  table().spawning_mobs.insert("test:sheep");
  run_action("mobs spawn test:sheep #1", {2, floor_y, 2}, 0, 0);
  EXPECT_EQ(mobs_at({2, 0, 2}, "test:sheep"), 1);
}

TEST_F(Spawning, SpawnFuncIsGivenTheNodeAboveAndTheSpawnNode) {
  add_kind("test:sheep", test_kind(MobType::animal));
  std::vector<std::string> seen;
  SpawnRule rule = grass_rule();
  // The two arguments belong to different places: pos is where the mob would appear, one above,
  // and node is the grass the rule matched.
  rule.spawn_func = [&seen](const engine::NodePos& pos, const engine::Node& node) {
    seen.push_back(engine::pos_text(pos) + " " + node.name);
    return true;
  };
  ASSERT_TRUE(table().register_spawn("test:sheep", std::move(rule)));
  set({2, floor_y, 2}, grass);
  run_action("mobs spawn test:sheep #1", {2, floor_y, 2}, 0, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"(2,0,2) default:dirt_with_grass"});
  EXPECT_EQ(mobs_at({2, 0, 2}, "test:sheep"), 1);
}

TEST_F(Spawning, EachRuleIsAPeriodicActionOnItsNodesEveryThirtySeconds) {
  add_kind("test:spider", test_kind(MobType::monster));
  SpawnRule leaves = grass_rule();
  leaves.nodes = {"default:leaves", "default:jungleleaves"};
  leaves.chance = 7000;
  ASSERT_TRUE(table().register_spawn("test:spider", leaves));
  // The same object is changed and registered again. The first action must still have 7000 below,
  // so a registration keeps the values it was given.
  leaves.chance = 3000;
  ASSERT_TRUE(table().register_spawn("test:spider", leaves));
  using quillanth::game_kit::expect_action;
  using quillanth::game_kit::node_action;
  expect_action(
      node_action(registry(), "mobs spawn test:spider #1"),
      {"mobs spawn test:spider #1", {"default:leaves", "default:jungleleaves"}, {}, 30, 7000});
  // A second rule for a kind gets the next number and stands beside the first instead of replacing
  // it.
  expect_action(
      node_action(registry(), "mobs spawn test:spider #2"),
      {"mobs spawn test:spider #2", {"default:leaves", "default:jungleleaves"}, {}, 30, 3000});
}

TEST_F(Spawning, APassCountsTheObjectsAroundTheNodeAsTheEngineDoes) {
  add_kind("test:sheep", test_kind(MobType::animal));
  add_kind("test:rat", test_kind(MobType::animal));
  SpawnRule rule = grass_rule();
  // Three rats count towards the limit of 2, so the first pass refuses. With the third one removed
  // exactly 2 are left, which is allowed, and the uncounted rat at y 17 may stay.
  rule.active_object_count = 2;
  ASSERT_TRUE(table().register_spawn("test:sheep", rule));
  set({2, floor_y, 2}, grass);
  // Three rats around: one under the floor in the node's block, two in neighbouring blocks,
  // and one in a block beyond those, which does not count.
  spawn("test:rat", {5, 0, 5});
  spawn("test:rat", {-5, 0, 5});
  spawn("test:rat", {5, 17, 5});
  engine::ObjectHandle third = spawn("test:rat", {5, -8, 5});
  const engine::NodeActionDef& def =
      quillanth::game_kit::node_action(registry(), "mobs spawn test:sheep #1");
  engine::NodeActionScheduler& scheduler = server().node_action_scheduler();
  // The pass returns 1 both here and after the removal, so it counts the nodes the action ran on
  // and not the mobs that came of it.
  EXPECT_EQ(scheduler.run_pass(def), 1);
  EXPECT_EQ(mobs_at({2, 0, 2}, "test:sheep"), 0);
  third.remove();
  EXPECT_EQ(scheduler.run_pass(def), 1);
  EXPECT_EQ(mobs_at({2, 0, 2}, "test:sheep"), 1);
}

TEST_F(Spawning, AnnouncedSpawnsAreAnnouncedEvenWhenTheFreeSpaceTestRefuses) {
  add_kind("test:sheep", test_kind(MobType::animal));
  ASSERT_TRUE(table().register_spawn("test:sheep", grass_rule()));
  testkit::PlayerDriver alice = game_.join("alice");
  set({2, floor_y, 2}, grass);
  set({2, 1, 2}, "default:stone");  // no room above the node above
  run_action("mobs spawn test:sheep #1", {2, floor_y, 2}, 0, 0);
  EXPECT_TRUE(alice.new_chat().empty());  // "display_mob_spawn" unset
  // Set after the rule was registered and still obeyed, so the setting is read when the action
  // runs.
  game_.settings().set("display_mob_spawn", "true");
  run_action("mobs spawn test:sheep #1", {2, floor_y, 2}, 0, 0);
  // The line names the position although nothing appears there: the announcement goes out before
  // spawn_mob tests for room.
  EXPECT_EQ(alice.new_chat(), std::vector<std::string>{"[mobs] Add test:sheep at (2,0,2)"});
  EXPECT_EQ(mobs_at({2, 0, 2}, "test:sheep"), 0);
}

struct SpawnCase {
  const char* what;
  std::string here;   // the node at the spawn position
  std::string above;  // the node above it
  std::string kind;
  SpawnResult result;
};

TEST_F(Spawning, SpawnMobTestsForRoomThenAddsAWalkingMobWithTheSpawnHitPoints) {
  MobDef def = test_kind(MobType::animal);
  def.hp_min = 8;
  // So large because the position is only 5 nodes out. With an hp_max of 10 the growth of 10 * 5 /
  // 15000 would round down to 0 and prove nothing.
  def.hp_max = 10000;
  add_kind("test:sheep", def);
  // Both the node at the position and the one above must leave room, which air and plants do and
  // stone does not. An unregistered node refuses when it is above, but at the position itself it
  // lets the mob in, even with stone overhead.
  const SpawnCase cases[] = {
      {"air under air", "air", "air", "test:sheep", SpawnResult::spawned},
      {"air under stone", "air", "default:stone", "test:sheep", SpawnResult::refused},
      {"air under an unregistered node", "air", "no:such", "test:sheep", SpawnResult::refused},
      {"in stone", "default:stone", "air", "test:sheep", SpawnResult::refused},
      {"in a plant", "default:grass_1", "default:grass_1", "test:sheep", SpawnResult::spawned},
      {"in an unregistered node", "no:such", "default:stone", "test:sheep", SpawnResult::spawned},
      {"an unknown kind", "air", "air", "test:nothing", SpawnResult::none},
  };
  const engine::Vec3 pos{3, 0, 4};  // 5 nodes from the origin
  for (const SpawnCase& c : cases) {
    set(pos.node(), c.here);
    set(pos.node() + engine::NodePos{0, 1, 0}, c.above);
    // refused means there was no room, none that no mob came of the call; an unknown kind gives
    // none and adds no object.
    EXPECT_EQ(table().spawn_mob(pos, c.kind), c.result) << c.what;
    const auto there = objects().objects_in_radius(pos, 0.1);
    ASSERT_EQ(there.size(), c.result == SpawnResult::spawned ? 1u : 0u) << c.what;
    if (!there.empty()) {
      // spawn_mob sets the mob walking; one added directly starts in the state stand.
      EXPECT_EQ(mob(there[0]).state, MobState::walk) << c.what;
      EXPECT_EQ(there[0].hp(), 8 + 3) << c.what;  // 8 + floor(10000 * 5 / 15000)
      engine::ObjectHandle(there[0]).remove();
    }
  }
}

// The result none does not mean that the world is unchanged: the dropped item is a valid entity
// and stays, but it has no mob to hand back.
TEST_F(Spawning, AKindWithoutMobFieldsIsAddedAndStaysButGivesNone) {
  EXPECT_EQ(table().spawn_mob({3, 0, 4}, std::string(engine::dropped_item_kind)),
            SpawnResult::none);
  const auto there = objects().objects_in_radius({3, 0, 4}, 0.1);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].kind(), engine::dropped_item_kind);
  EXPECT_EQ(table().spawn_mob({3, 200, 4}, "test:nothing"), SpawnResult::none);  // not loaded
}

TEST_F(Spawning, GetRandomDrawsEveryKindOfATypeAndTellsEmptyListsAndOtherTexts) {
  // Without this the shipped kinds would be drawn as well, and "monster" would not be an empty
  // list.
  table().mob_list = {};  // only the kinds below
  add_kind("test:man", test_kind(MobType::npc));
  add_kind("test:woman", test_kind(MobType::npc));
  add_kind("test:explorer", test_kind(MobType::npc));
  add_kind("test:sheep", test_kind(MobType::animal));
  std::map<std::string, int> drawn;
  for (int i = 0; i < 300; ++i) {
    const RandomKind kind = table().get_random("npc");
    ASSERT_TRUE(std::holds_alternative<std::string>(kind));
    ++drawn[std::get<std::string>(kind)];
  }
  EXPECT_EQ(drawn.size(), 3u);
  // An even draw gives each kind about 100 of the 300. The bound of 60 lies nearly five standard
  // deviations (about 8 each) below that, so chance hardly ever fails the test.
  for (const auto& [kind, times] : drawn) EXPECT_GT(times, 60) << kind;
  EXPECT_EQ(table().get_random("animal"), RandomKind{std::string("test:sheep")});
  // Two different answers for no kind: false when the text is a type whose list is empty, and a
  // default RandomKind when it is no type at all, even if it names a registered kind.
  EXPECT_EQ(table().get_random("monster"), RandomKind{false});
  EXPECT_EQ(table().get_random("test:sheep"), RandomKind{});
  EXPECT_EQ(table().get_random(""), RandomKind{});
}

}  // namespace
}  // namespace mobs_tests
