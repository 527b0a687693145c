// The behaviour tick: the movement geometry, target and monster search, following a player,
// standing and walking with their hops.
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "mobs/mob.hpp"
#include "mobs_game.hpp"
#include "testkit/test_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::MobDrawType;
using quillanth::mobs::MobState;

constexpr double pi = std::numbers::pi;

class Behaviour : public MobsGame {
 protected:
  Behaviour() : MobsGame({{"enable_damage", "true"}}) {}

  // A player standing on the floor at (x, z).
  testkit::PlayerDriver player_at(const std::string& name, double x, double z) {
    testkit::PlayerDriver driver = game_.join(name);
    driver.player().set_pos({x, -0.5, z});
    return driver;
  }
  // One second in steps whose sum is exact, so that each call ends with one behaviour tick;
  // short enough for a hop to clear a one-node step.
  void tick() { game_.step(1.0 / 16, 16); }
};

TEST_F(Behaviour, MovementAndFacingFollowTheYawAQuarterTurnOnForSideKinds) {
  MobDef front = test_kind(MobType::animal);
  MobDef side = front;
  side.drawtype = MobDrawType::side;
  add_kind("test:front", front);
  add_kind("test:side", side);
  struct Case {
    double yaw = 0;
    engine::Vec3 front_dir{};  // (-sin y, cos y)
  };
  const Case cases[] = {
      {0, {0, 0, 1}}, {pi / 2, {-1, 0, 0}}, {pi, {0, 0, -1}}, {-pi / 2, {1, 0, 0}}};
  engine::ObjectHandle f = spawn("test:front", {0, 0, 0});
  engine::ObjectHandle s = spawn("test:side", {4, 0, 0});
  for (const Case& c : cases) {
    for (engine::ObjectHandle* m : {&f, &s}) {
      m->set_velocity({0, -3, 0});
      m->set_yaw(c.yaw);
      mob(*m).set_velocity(2);
      // A side kind moves a quarter turn further: (-sin(y + pi/2), cos(y + pi/2)).
      const engine::Vec3 dir =
          m == &f ? c.front_dir : engine::Vec3{-c.front_dir.z, 0, c.front_dir.x};
      EXPECT_NEAR(m->velocity()->x, 2 * dir.x, 1e-12) << c.yaw;
      EXPECT_NEAR(m->velocity()->z, 2 * dir.z, 1e-12) << c.yaw;
      EXPECT_EQ(m->velocity()->y, -3);
      EXPECT_NEAR(mob(*m).get_velocity(), 2, 1e-12);
      // Facing a point along (-sin y, cos y) sets the yaw y, and a side kind's y + pi/2.
      mob(*m).face(*m->pos() + c.front_dir * 3);
      const double expected = m == &f ? c.yaw : c.yaw + pi / 2;
      EXPECT_NEAR(std::remainder(*m->yaw() - expected, 2 * pi), 0, 1e-12) << c.yaw;
    }
  }
}

TEST_F(Behaviour, FieldOfViewIsHalfTheAngleEachWayAndOverheadIsInView) {
  add_kind("test:seer", test_kind(MobType::monster));
  engine::ObjectHandle m = spawn("test:seer", {0, 0, 0});
  m.set_yaw(0);  // moving along +z
  auto at_degrees = [](double degrees) {
    const double r = degrees * pi / 180;
    return engine::Vec3{-std::sin(r) * 5, 0, std::cos(r) * 5};
  };
  EXPECT_TRUE(mob(m).in_fov(at_degrees(0)));
  EXPECT_TRUE(mob(m).in_fov(at_degrees(60)));
  EXPECT_TRUE(mob(m).in_fov(at_degrees(-60)));
  EXPECT_FALSE(mob(m).in_fov(at_degrees(61)));
  EXPECT_FALSE(mob(m).in_fov(at_degrees(-61)));
  EXPECT_FALSE(mob(m).in_fov(at_degrees(180)));
  EXPECT_TRUE(mob(m).in_fov({0, 7, 0}));
}

TEST_F(Behaviour, AMonsterAttacksAPlayerInViewWithAClearLineOnlyWithDamageOn) {
  testkit::PlayerDriver alice = player_at("alice", 0, 6);
  struct Case {
    const char* what = nullptr;
    const char* damage = nullptr;
    bool wall{};
    bool turned_away{};
    bool attacks{};
  };
  const Case cases[] = {
      {"in view", "true", false, false, true},
      {"damage off", "false", false, false, false},
      {"damage unset", nullptr, false, false, false},
      {"behind a wall", "true", true, false, false},
      {"behind its back", "true", false, true, false},
  };
  for (const Case& c : cases) {
    if (c.damage != nullptr) {
      game_.settings().set("enable_damage", c.damage);
    } else {
      game_.settings().remove("enable_damage");
    }
    for (int y = 0; y <= 2; ++y) set({0, y, 3}, c.wall ? "default:stone" : "air");
    engine::ObjectHandle m = spawn("mobs:sand_monster", {0, -0.49, 0});
    mob(m).face(c.turned_away ? engine::Vec3{0, 0, -6} : alice.player().pos());
    tick();
    EXPECT_EQ(mob(m).state == MobState::attack, c.attacks) << c.what;
    if (c.attacks) EXPECT_EQ(mob(m).attack.player, alice.object()) << c.what;
    m.remove();
  }
}

TEST_F(Behaviour, AMaleNpcAttacksAMonsterInRangeWithoutSeeingIt) {
  game_.settings().set("enable_damage", "false");
  add_kind("test:monster", test_kind(MobType::monster));
  engine::ObjectHandle npc = spawn("mobs:male1_npc", {0, 0.5, 0});
  engine::ObjectHandle woman = spawn("mobs:female1_npc", {0, 0.5, 2});
  npc.set_yaw(0);
  for (int y = 0; y <= 2; ++y) set({0, y, -3}, "default:stone");
  engine::ObjectHandle monster = spawn("test:monster", {0, 0, -6});  // behind it and the wall
  tick();
  EXPECT_EQ(mob(npc).state, MobState::attack);
  EXPECT_EQ(mob(npc).attack.player, monster);
  EXPECT_NEAR(mob(npc).attack.dist, std::hypot(6, 0.5), 0.05);
  EXPECT_NE(mob(woman).state, MobState::attack);  // women do not hunt monsters
}

class Following : public Behaviour {
 protected:
  Following() {
    game_.settings().set("enable_damage", "false");
    sheep = spawn("mobs:sheep", {0, -0.49, 0});
  }
  [[nodiscard]] std::optional<engine::ObjectHandle> followed() const {
    return mob(sheep).following;
  }
  engine::ObjectHandle sheep;
};

TEST_F(Following, ASheepComesToAPlayerWieldingWheatAndStandsAtTwoNodes) {
  testkit::PlayerDriver alice = player_at("alice", 0, 4);
  alice.hold(engine::ItemStack("farming:wheat", 5));
  tick();
  ASSERT_EQ(followed(), alice.object());
  EXPECT_EQ(mob(sheep).describe().find("following alice") != std::string::npos, true);
  for (int i = 0; i < 5; ++i) tick();
  const double d = engine::distance(*sheep.pos(), alice.player().pos());
  EXPECT_LE(d, 2.2);
  EXPECT_GT(d, 1);
  EXPECT_EQ(followed(), alice.object());
  EXPECT_NEAR(mob(sheep).get_velocity(), 0, 1e-9);
  EXPECT_FALSE(mob(sheep).v_start);
}

TEST_F(Following, ChangingTheItemOrGoingBeyondFiveEndsIt) {
  testkit::PlayerDriver alice = player_at("alice", 0, 4);
  alice.hold(engine::ItemStack("farming:wheat", 5));
  tick();
  ASSERT_EQ(followed(), alice.object());
  alice.hold(engine::ItemStack("default:dirt", 1));
  tick();
  EXPECT_EQ(followed(), std::nullopt);
  tick();  // picked again, whatever she wields, and dropped at once
  EXPECT_EQ(followed(), std::nullopt);

  alice.hold(engine::ItemStack("farming:wheat", 5));
  tick();
  ASSERT_EQ(followed(), alice.object());
  mob(sheep).v_start = true;
  // Beyond 5 still after the sheep walked towards her for a second.
  alice.player().set_pos(*sheep.pos() + engine::Vec3{0, 0, 7});
  tick();
  EXPECT_EQ(followed(), std::nullopt);
  EXPECT_FALSE(mob(sheep).v_start);
}

TEST_F(Following, OnlyTheFirstConnectedPlayerInRangeCountsAndOneWhoLeavesIsDropped) {
  testkit::PlayerDriver alice = player_at("alice", 0, 3);
  testkit::PlayerDriver bob = player_at("bob", 0, -3);
  bob.hold(engine::ItemStack("farming:wheat", 5));
  for (int i = 0; i < 4; ++i) {
    tick();
    EXPECT_EQ(followed(), std::nullopt);  // alice first, and she wields no wheat
  }
  alice.hold(engine::ItemStack("farming:wheat", 5));
  tick();
  ASSERT_EQ(followed(), alice.object());
  alice.leave();
  tick();
  // Dropped; and at the same tick bob, now the first in range, is not yet taken.
  EXPECT_EQ(followed(), std::nullopt);
  tick();
  EXPECT_EQ(followed(), bob.object());
}

TEST_F(Behaviour, StandingAndWalkingTakeTurnsAndWalkingGoesAtTheWalkVelocity) {
  MobDef def = test_kind(MobType::animal);
  def.walk_chance = 50;
  def.walk_velocity = 1.5;
  add_kind("test:wanderer", def);
  engine::ObjectHandle m = spawn("test:wanderer", {0, 0, 0});
  std::set<MobState> seen;
  std::set<double> yaws;
  for (int i = 0; i < 30; ++i) {
    tick();
    seen.insert(mob(m).state);
    yaws.insert(*m.yaw());
    const double speed = mob(m).get_velocity();
    if (mob(m).state == MobState::walk) {
      EXPECT_NEAR(speed, 1.5, 1e-9) << i;
    } else {
      EXPECT_NEAR(speed, 0, 1e-9) << i;
    }
  }
  EXPECT_EQ(seen, (std::set<MobState>{MobState::stand, MobState::walk}));
  EXPECT_GT(yaws.size(), 3u);  // it turns now and then
}

TEST_F(Behaviour, AWalkingMobHopsOntoAStepUnlessItsKindNeverHops) {
  MobDef def = test_kind(MobType::animal);
  def.walk_chance = 100;
  def.walk_velocity = 1;
  def.jump = true;
  add_kind("test:hopper", def);
  def.jump = false;
  add_kind("test:walker", def);
  for (const char* kind : {"test:hopper", "test:walker"}) {
    // Ringed in by one-node steps on every side.
    for (int x = -1; x <= 1; ++x)
      for (int z = -1; z <= 1; ++z)
        if (x != 0 || z != 0) set({x, 0, z}, "default:stone");
    engine::ObjectHandle m = spawn(kind, {0, 0, 0});
    double highest = 0;
    for (int i = 0; i < 20 * 16 && highest < 1; ++i) {
      game_.step(1.0 / 16);
      highest = std::max(highest, m.pos()->y);
    }
    if (std::string(kind) == "test:hopper") {
      EXPECT_GE(highest, 1 - 1e-9) << kind;  // up on a step
    } else {
      EXPECT_NEAR(highest, 0, 1e-9) << kind;
    }
    m.remove();
  }
}

}  // namespace
}  // namespace mobs_tests
