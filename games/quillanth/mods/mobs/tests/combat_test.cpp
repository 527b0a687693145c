// Fights: close combat, shooting, the punch handler and the weapon's wear and swing sound.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/sound.hpp"
#include "mobs/arrow.hpp"
#include "mobs/mob.hpp"
#include "mobs_game.hpp"
#include "testkit/test_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::ArrowDef;
using quillanth::mobs::AttackType;
using quillanth::mobs::BloodParticlesFn;
using quillanth::mobs::MobSounds;
using quillanth::mobs::MobState;
using quillanth::mobs::ProcessWeaponFn;

// Supplies two monster kinds that differ only in how they attack, an arrow for the shooter, and a
// player within reach. The tests start attacks themselves instead of waiting for a monster to
// notice somebody.
class Combat : public MobsGame {
 protected:
  Combat() : MobsGame({{"enable_damage", "true"}}) {
    MobDef fighter = test_kind(MobType::monster);
    fighter.view_range = 10;
    fighter.run_velocity = 2;
    fighter.damage = 3;
    fighter.attack_type = AttackType::dogfight;
    // The attack sound serves as the counter for both punches and shots, because the shooter below
    // is a copy of this kind.
    fighter.sounds = MobSounds{.war_cry = "test_cry", .attack = "test_hit"};
    add_kind("test:fighter", fighter);
    MobDef shooter = fighter;
    shooter.attack_type = AttackType::shoot;
    shooter.arrow = "test:bolt";
    // With no interval to wait for, the random draw alone decides at which steps a shot follows.
    shooter.shoot_interval = 0;
    add_kind("test:shooter", shooter);
    EXPECT_TRUE(table().register_arrow("test:bolt", ArrowDef{.velocity = 4}));
    // Her feet are on the floor, 1.5 in front of the origin where most fights are set up. She has
    // already joined by now, since members are initialised before the constructor's body.
    alice.player().set_pos({0, -0.5, 1.5});
  }

  // Counts over the whole log since the game started. A test that runs several cases has to take
  // the number beforehand and subtract it.
  [[nodiscard]] int sounds_named(const std::string& name) {
    const auto& events = game_.server().sounds().events();
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
  }
  // Returns only arrows still in the world: one that has hit something and been removed is not
  // found here, although its shot is still in the sound log.
  [[nodiscard]] std::vector<engine::ObjectHandle> arrows() {
    std::vector<engine::ObjectHandle> found;
    for (const engine::ObjectHandle& o : objects().all_objects())
      if (o.kind() == "test:bolt") found.push_back(o);
    return found;
  }
  // Turns the mob on the target as being punched would, without the punch.
  static void attack(engine::ObjectHandle m, const engine::ObjectHandle& target) {
    // Starts the attack time at zero whatever the mob had counted before, so that the number of
    // punches in a given time can be foretold.
    mob(m).timer = 0;
    mob(m).do_attack(target, 1);
  }

  // Depends on the game of the base class, which exists before this member is initialised.
  testkit::PlayerDriver alice = game_.join("alice");
};

// Separates three things: whether a punch is thrown, whether it costs hit points, and whether the
// mob keeps attacking. The last holds in every case, even when the wall stops all punches.
TEST_F(Combat, CloseCombatPunchesOncePerSecondOnlyWithAClearLineAndHurtsOnlyWithDamage) {
  struct Case {
    const char* what = nullptr;
    bool wall{};
    const char* damage = nullptr;
    int punches{};
    int hp_lost{};
  };
  // Three punches at 3 damage each cost 9 hit points. With damage off the punches are still thrown
  // and heard. Glass can be seen through and yet counts as a wall.
  const Case cases[] = {
      {"in the open", false, "true", 3, 9},
      {"damage off", false, "false", 3, 0},
      {"a wall between the points 1.5 up", true, "true", 0, 0},
  };
  for (const Case& c : cases) {
    game_.settings().set("enable_damage", c.damage);
    set({0, 1, 1}, c.wall ? "default:glass" : "air");
    // Undoes the loss of the previous case, so that 20 is the right starting point for each.
    alice.player().set_hp(20);
    engine::ObjectHandle m = spawn("test:fighter", {0, 0, 0});
    attack(m, alice.object());
    const int before = sounds_named("test_hit");
    // 70 steps of 0.05 contain three full seconds and a half, so a punch due once a second falls
    // well clear of the end of the run.
    game_.step(0.05, 70);  // 3.5 s of attack time
    EXPECT_EQ(sounds_named("test_hit") - before, c.punches) << c.what;
    EXPECT_EQ(alice.player().hp(), 20 - c.hp_lost) << c.what;
    EXPECT_EQ(mob(m).state, MobState::attack) << c.what;
    EXPECT_EQ(mob(m).animation, "") << c.what;  // a kind without animations keeps none
    // Otherwise the fighter would go on punching alice during the next case and spoil its counts.
    m.remove();
  }
}

// One fighter goes through four ways of losing its target. Each part ends with the mob standing,
// from where the next attack is started.
TEST_F(Combat, CloseCombatGivesUpBeyondViewRangeOnADeadTargetAndOnARemovedOne) {
  add_kind("test:victim", test_kind(MobType::npc));
  // Beyond the view range.
  engine::ObjectHandle m = spawn("test:fighter", {0, 0, 0});
  // Started while she is near; she is moved out only afterwards. At 12 nodes she is beyond the
  // range of 10, and one step is enough for the mob to notice.
  attack(m, alice.object());
  alice.player().set_pos({0, -0.5, 12});
  game_.step(0.05);
  EXPECT_EQ(mob(m).state, MobState::stand);
  // Going back to standing is not enough: the mob must also let go of its target.
  EXPECT_FALSE(mob(m).attack.player.is_valid());
  // A target whose hit points are gone.
  engine::ObjectHandle victim = spawn("test:victim", {0, 0, 1.5});
  attack(m, victim);
  // The object is still in the world with no hit points left, unlike the next target, which is
  // removed outright.
  victim.set_hp(0);
  game_.step(0.05);
  EXPECT_EQ(mob(m).state, MobState::stand);
  // A target removed: "stop attacking", and no crash.
  engine::ObjectHandle other = spawn("test:victim", {0, 0, 1.5});
  attack(m, other);
  other.remove();
  game_.step(0.05);
  EXPECT_EQ(mob(m).state, MobState::stand);
  // Comparing the whole list also shows that the two parts before it, out of range and without hit
  // points, printed nothing.
  EXPECT_EQ(game_.console_lines(), std::vector<std::string>{"stop attacking"});
  // A target its own punch removes counts as beaten.
  engine::ObjectHandle weak = spawn("test:victim", {0, 0, 1.5});
  // 2 hit points are fewer than the 3 a punch takes, so the first punch kills. It falls due after
  // one second, and 25 steps of 0.05 run for 1.25.
  weak.set_hp(2);
  attack(m, weak);
  game_.step(0.05, 25);
  EXPECT_FALSE(weak.is_valid());
  EXPECT_EQ(mob(m).state, MobState::stand);
  // Still the one line from the removed target, so a victim killed by the mob's own punch is not
  // reported as lost.
  EXPECT_EQ(game_.console_lines().size(), 1u);
}

TEST_F(Combat, AShotFollowsOnAboutSixtyInAHundredStepsOnceTheIntervalPassed) {
  // Eight nodes away she is out of reach for a punch but inside the view range of 10.
  alice.player().set_pos({0, -0.5, 8});
  engine::ObjectHandle m = spawn("test:shooter", {0, 0, 0});
  attack(m, alice.object());
  game_.step(0.05, 100);
  const int shots = sounds_named("test_hit");
  // At 60 in 100 the expected number is 60 with a standard deviation of about 4.9, so these bounds
  // lie some three deviations to each side and seldom fail by chance.
  EXPECT_GT(shots, 45);
  EXPECT_LT(shots, 75);
  EXPECT_EQ(mob(m).state, MobState::attack);
}

TEST_F(Combat, AnArrowStartsHalfwayUpTheBoxAndFliesAlongTheRaisedLine) {
  // The loop below ends at the first arrow, and also when the mob gives up, so a shooter that
  // stops attacking fails the test instead of hanging it.
  alice.player().set_pos({3, -0.5, 4});
  engine::ObjectHandle m = spawn("test:shooter", {0, 0, 0});
  attack(m, alice.object());
  while (arrows().empty() && mob(m).state == MobState::attack) game_.step(0.05);
  ASSERT_EQ(arrows().size(), 1u);
  const engine::ObjectHandle arrow = arrows()[0];
  // Read after the step that made the arrow. The exact comparison holds only if the arrow has not
  // moved within that step.
  const engine::Vec3 mob_pos = *m.pos();
  // The box runs from -0.5 to 0.5: its middle is the position itself.
  EXPECT_EQ(*arrow.pos(), mob_pos);
  // From half a node above the mob to half a node below the player's position. With the mob at the
  // origin this is (3, -1.5, 4).
  const engine::Vec3 vec =
      alice.player().pos() - engine::Vec3{0, 0.5, 0} - (mob_pos + engine::Vec3{0, 0.5, 0});
  // Taken before y is raised by 1, so the speed is not exactly 4. For (3, -1.5, 4) the length is
  // about 5.22, giving a velocity of about (2.30, -0.38, 3.07).
  const double l = vec.length();
  EXPECT_NEAR(arrow.velocity()->x, vec.x * 4 / l, 1e-9);
  EXPECT_NEAR(arrow.velocity()->y, (vec.y + 1) * 4 / l, 1e-9);
  EXPECT_NEAR(arrow.velocity()->z, vec.z * 4 / l, 1e-9);
  // The arrow has to know which mob shot it, not merely of which kind it was.
  EXPECT_EQ(dynamic_cast<quillanth::mobs::Arrow*>(arrow.logic())->shooter(), m);
}

TEST_F(Combat, AShooterDropsAnNpcAPlayerWhoLeftAndSkipsAShotAlongNothing) {
  add_kind("test:npc", test_kind(MobType::npc));
  engine::ObjectHandle m = spawn("test:shooter", {0, 0, 0});
  // The npc is alive and only 3 nodes away, so neither range nor hit points explain why it is
  // dropped.
  attack(m, spawn("test:npc", {0, 0, 3}));
  game_.step(0.05, 20);
  EXPECT_EQ(mob(m).state, MobState::stand);
  EXPECT_EQ(sounds_named("test_hit"), 0);

  testkit::PlayerDriver bob = game_.join("bob");
  bob.player().set_pos({0, -0.5, 5});
  // Bob leaves between the start of the attack and the next step, so the mob meets a target that
  // was valid when it was chosen.
  attack(m, bob.object());
  bob.leave();
  game_.step(0.05);
  EXPECT_EQ(mob(m).state, MobState::stand);
  EXPECT_FALSE(mob(m).attack.player.is_valid());

  // The lowered target point on the raised mob point: no direction to shoot along. Alice
  // flies, so she stays where she is put.
  game_.settings().set("subgame.set.fly.priv", "true");
  mob(m).state = MobState::stand;
  // One node above the mob: the target point lies at 1 - 0.5 and the mob's point at 0.5, so the
  // line between them has no length and cannot be scaled to a velocity.
  alice.player().set_pos(*m.pos() + engine::Vec3{0, 1, 0});
  attack(m, alice.object());
  // Her position is set anew before every step, so the two points still coincide if the mob has
  // moved. At about 60 in 100, 40 steps without a shot by chance are practically impossible.
  for (int i = 0; i < 40; ++i) {
    alice.player().set_pos(*m.pos() + engine::Vec3{0, 1, 0});
    game_.step(0.05);
  }
  // A skipped shot is not a reason to give up: the mob keeps its target and waits for a usable
  // line.
  EXPECT_EQ(mob(m).state, MobState::attack);
  EXPECT_EQ(sounds_named("test_hit"), 0);
  EXPECT_TRUE(arrows().empty());
}

class Punched : public Combat {
 protected:
  Punched() {
    MobDef def = test_kind(MobType::animal);
    def.sounds = MobSounds{.death = "test_death"};
    def.blood_amount = 20;
    def.blood_offset = 0.25;
    add_kind("test:animal", def);
    // Changed after the first kind has been registered, so the two kinds are equal except that
    // this one does not strike back.
    def.passive = true;
    add_kind("test:passive", def);
  }
  // With an interval of 1.0 the seconds since the last punch are at the same time the share of a
  // full punch.
  engine::ToolCaps caps{.full_punch_interval = 1.0, .damage_groups = {{"fleshy", 1}}};
};

// The passive kind is used so that no fight of its own disturbs the velocity. Half the interval
// halves the push from 3 to 1.5 and the pause from 0.5 to 0.25. The lift of 2 is not scaled and is
// given only to a mob that is neither rising nor falling.
TEST_F(Punched, BloodKnockBackAndPauseScaleWithTheTimeSinceTheLastPunch) {
  struct Case {
    const char* what = "";
    double seconds = 0;
    double vertical_before = 0;
    engine::Vec3 velocity{};
    double pause = 0;
  };
  const Case cases[] = {
      {"a full interval", 1.0, 0, {3, 2, 0}, 0.5},
      {"half the interval", 0.5, 0, {1.5, 2, 0}, 0.25},
      {"rising", 1.0, 1, {3, 0, 0}, 0.5},
      {"falling", 1.0, -1, {3, 0, 0}, 0.5},
  };
  for (const Case& c : cases) {
    engine::ObjectHandle m = spawn("test:passive", {0, 0, 0});
    // Set right before the punch with no step in between, so gravity cannot change the vertical
    // speed that the handler sees.
    m.set_velocity({0, c.vertical_before, 0});
    engine::ObjectHandle hitter = alice.object();
    static_cast<void>(m.punch(&hitter, c.seconds, &caps, {1, 0, 0}));
    EXPECT_EQ(*m.velocity(), c.velocity) << c.what;
    EXPECT_DOUBLE_EQ(mob(m).pause_timer, c.pause) << c.what;
    EXPECT_NE(mob(m).state, MobState::attack) << c.what;  // passive
    m.remove();
  }
  const auto& bursts = server().sounds().particles();
  // One burst for each case. The first belongs to the full interval, so its amount is the whole 20
  // of the kind.
  ASSERT_EQ(bursts.size(), 4u);
  const engine::ParticleSpawner& blood = bursts[0].spawner;
  EXPECT_EQ(blood.amount, 20);
  EXPECT_EQ(blood.duration, 0.25);
  // Within 0.2 of the position raised by the offset.
  EXPECT_EQ(blood.min_pos, (engine::Vec3{0, 0.25, 0} - engine::Vec3{0.2, 0.2, 0.2}));
  EXPECT_EQ(blood.max_pos, (engine::Vec3{0, 0.25, 0} + engine::Vec3{0.2, 0.2, 0.2}));
  EXPECT_EQ(blood.min_vel, (engine::Vec3{0, -2, 0}));
  EXPECT_EQ(blood.max_vel, (engine::Vec3{2, 2, 2}));
  // Sideways the acceleration varies from -4 to 4, but downwards it is -4 in both corners, so all
  // the drops fall alike.
  EXPECT_EQ(blood.min_acc, (engine::Vec3{-4, -4, -4}));
  EXPECT_EQ(blood.max_acc, (engine::Vec3{4, -4, 4}));
  EXPECT_EQ(blood.min_exptime, 0.1);
  EXPECT_EQ(blood.max_exptime, 1);
  EXPECT_EQ(blood.min_size, 0.5);
  EXPECT_EQ(blood.max_size, 1);
  EXPECT_FALSE(blood.collisiondetection);
  EXPECT_EQ(blood.texture, "mobs_blood.png");
}

TEST_F(Punched, AKillingBlowSoundsDeathAndTurnsNpcsWithRewardsBeforeTheBlood) {
  engine::ObjectHandle m = spawn("test:animal", {0, 0, 0});
  // About 6.2 nodes from alice and so within the 10 that count, while the second npc is about 12.1
  // away. Both start at yaw 0 so that any turn shows.
  engine::ObjectHandle npc = spawn("mobs:female1_npc", {5, 0.5, 5});
  engine::ObjectHandle far_npc = spawn("mobs:female2_npc", {12, 0.5, 0});
  npc.set_yaw(0);
  far_npc.set_yaw(0);
  std::vector<std::string> seen;
  // Blood is looked up at every use: a recording one shows what happened before it.
  game_.env().globals().define_value<BloodParticlesFn>(
      "blood_particles", [&](const std::optional<engine::Vec3>&, double, int, const std::string&) {
        seen.push_back("death sounds " + std::to_string(sounds_named("test_death")));
        seen.push_back(*npc.yaw() != 0 ? "npc turned" : "npc not turned");
      });
  // One hit point left makes the next punch the killing one.
  m.set_hp(1);
  ASSERT_TRUE(alice.punch_object(m));
  EXPECT_FALSE(m.is_valid());
  // Both entries come from a single call, which also proves that blood is spawned once even though
  // the punch kills.
  EXPECT_EQ(seen, (std::vector<std::string>{"death sounds 1", "npc turned"}));
  // Facing the hitter: (-sin F, cos F) points from the npc at alice.
  const engine::Vec3 to = alice.player().pos() - *npc.pos();
  // Here the vector is (-5, -1, -3.5), so the yaw is atan2(5, -3.5), about 2.18. The height plays
  // no part.
  EXPECT_NEAR(*npc.yaw(), std::atan2(-to.x, to.z), 1e-9);
  EXPECT_EQ(*far_npc.yaw(), 0);  // beyond 10 nodes of the hitter
}

TEST_F(Punched, RevengeAtDistanceOneAndGroupDefenceByAnIdleManNotAWoman) {
  engine::ObjectHandle m = spawn("test:animal", {0, 0, 0});
  // The man and the woman are equally far from alice, 3.5 nodes, so the difference between them
  // comes from their kinds and not from range.
  engine::ObjectHandle man = spawn("mobs:male1_npc", {3, 0.5, 3});
  engine::ObjectHandle woman = spawn("mobs:female1_npc", {-3, 0.5, 3});
  engine::ObjectHandle far_man = spawn("mobs:male2_npc", {0, 0.5, 8});
  ASSERT_TRUE(alice.punch_object(m));
  EXPECT_EQ(mob(m).state, MobState::attack);
  EXPECT_EQ(mob(m).attack.player, alice.object());
  // A fixed value, not the measured distance, which would be about 1.6 here.
  EXPECT_EQ(mob(m).attack.dist, 1);
  EXPECT_EQ(mob(man).state, MobState::attack);
  EXPECT_EQ(mob(man).attack.player, alice.object());
  EXPECT_NE(mob(woman).state, MobState::attack);
  EXPECT_NE(mob(far_man).state, MobState::attack);  // 6.5 from alice
}

// With nobody to blame, the handler must not look up a weapon or a target, but the physical
// effects remain.
TEST_F(Punched, APunchWithoutAHitterBleedsAndKnocksBackButStartsNothing) {
  engine::ObjectHandle m = spawn("test:animal", {0, 0, 0});
  static_cast<void>(m.punch(nullptr, 1.0, &caps, {0, 0, -1}));
  EXPECT_EQ(*m.velocity(), (engine::Vec3{0, 2, -3}));
  EXPECT_EQ(mob(m).pause_timer, 0.5);
  EXPECT_NE(mob(m).state, MobState::attack);
  EXPECT_EQ(server().sounds().particles().size(), 1u);
  EXPECT_TRUE(server().sounds().events().empty());  // no swing sound
  // Without capabilities the punch counts in full.
  static_cast<void>(m.punch(nullptr, 0.1, nullptr, {1, 0, 0}));
  // With the capabilities above, 0.1 seconds would have given a pause of 0.05, so the full 0.5
  // shows that the time was ignored.
  EXPECT_EQ(mob(m).pause_timer, 0.5);
}

// Calls the weapon function directly, without a punch, so that wear and sound are seen apart from
// damage, blood and revenge.
class Weapons : public Combat {
 protected:
  void swing(const engine::ObjectHandle& hitter, const engine::ToolCaps* caps) {
    const auto* fn = game_.env().globals().get<ProcessWeaponFn>("process_weapon");
    ASSERT_NE(fn, nullptr);
    (*fn)(hitter, 1.0, caps);
  }
  // No value leaves the tool without a sounds entry, while an empty vector gives it an entry with
  // nothing in it. The tests need both.
  void add_tool(const std::string& name, double interval,
                std::optional<std::vector<std::string>> sounds) {
    engine::ItemDef def{.tool_caps = engine::ToolCaps{.full_punch_interval = interval}};
    if (sounds) def.extra["sounds"] = *sounds;
    ASSERT_TRUE(server().registry().register_tool(name, std::move(def)));
  }
  [[nodiscard]] std::map<std::string, int> swings() {
    std::map<std::string, int> heard;
    for (const auto& e : game_.server().sounds().events()) ++heard[e.name];
    return heard;
  }
};

// Each punch adds 874 wear: 74 of them make 64676, and the 75th, which would bring it to 65550,
// destroys the tool.
TEST_F(Weapons, AToolOfIntervalOneIsWornOutByItsSeventyFifthPunch) {
  add_tool("test:sword", 1.0, std::nullopt);
  alice.hold(engine::ItemStack("test:sword", 1));
  // Handed to the function as they are; the function is told these capabilities by the caller.
  const engine::ToolCaps caps{.full_punch_interval = 1.0};
  for (int i = 0; i < 74; ++i) swing(alice.object(), &caps);
  EXPECT_EQ(alice.player().wielded().wear(), 74 * 874);
  swing(alice.object(), &caps);
  EXPECT_TRUE(alice.player().wielded().empty());
  // A punch without capabilities, or with an interval of 0, wears nothing.
  alice.hold(engine::ItemStack("test:sword", 1));
  swing(alice.object(), nullptr);
  const engine::ToolCaps instant{.full_punch_interval = 0};
  swing(alice.object(), &instant);
  EXPECT_EQ(alice.player().wielded().wear(), 0);
  // 75 punches to wear the sword out and two that wear nothing make 77, so the sound does not
  // depend on wear.
  EXPECT_EQ(swings(), (std::map<std::string, int>{{"default_sword_wood", 77}}));
}

TEST_F(Weapons, TheSwingSoundIsDrawnFromTheToolsListOrIsTheWoodenSword) {
  add_tool("test:singing", 1.0, std::vector<std::string>{"swing_a", "swing_b", "swing_c"});
  add_tool("test:mute", 1.0, std::vector<std::string>{});
  alice.hold(engine::ItemStack("test:singing", 1));
  // Without capabilities nothing wears out, so the same tool lasts for all 60 swings.
  for (int i = 0; i < 60; ++i) swing(alice.object(), nullptr);
  const auto drawn = swings();
  // Exactly three names, so the wooden sword was not heard while the tool had a list of its own.
  // About 20 swings are expected for each.
  ASSERT_EQ(drawn.size(), 3u);
  for (const auto& [name, times] : drawn) EXPECT_GT(times, 10) << name;
  // An empty list, a plain item, the hand and a mob all swing the wooden sword.
  add_kind("test:puncher", test_kind(MobType::npc));
  const engine::ObjectHandle puncher = spawn("test:puncher", {2, 0, 2});
  alice.hold(engine::ItemStack("test:mute", 1));
  swing(alice.object(), nullptr);
  alice.hold(engine::ItemStack("default:dirt", 1));
  swing(alice.object(), nullptr);
  alice.hold(engine::ItemStack());
  swing(alice.object(), nullptr);
  swing(puncher, nullptr);
  // One for each of the four swings above. A missing name would throw here and fail the test.
  EXPECT_EQ(swings().at("default_sword_wood"), 4);
}

TEST_F(Weapons, AWarCrySoundsOnAboutNineInTenAttacks) {
  engine::ObjectHandle m = spawn("test:fighter", {0, 0, 0});
  for (int i = 0; i < 100; ++i) {
    // The mob is put back to standing so that each call begins a new attack rather than continuing
    // the last one.
    mob(m).state = MobState::stand;
    mob(m).do_attack(alice.object(), 2);
  }
  const int cries = swings()["test_cry"];
  // 90 cries are expected with a standard deviation of 3. The upper bound also proves that some
  // attacks start without a cry.
  EXPECT_GT(cries, 80);
  EXPECT_LT(cries, 98);
  // A kind without a cry starts its attacks silently.
  add_kind("test:quiet", test_kind(MobType::monster));
  engine::ObjectHandle quiet = spawn("test:quiet", {3, 0, 0});
  // Counts events of every name, so a different sound in place of the cry would be noticed as
  // well.
  const std::size_t sounds = server().sounds().events().size();
  mob(quiet).do_attack(alice.object(), 2);
  EXPECT_EQ(mob(quiet).state, MobState::attack);
  EXPECT_EQ(server().sounds().events().size(), sounds);
}

}  // namespace
}  // namespace mobs_tests
