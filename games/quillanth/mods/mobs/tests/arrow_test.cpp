// Arrows: the kind register_arrow makes, hitting objects and nodes (the unloaded world
// included), what an arrow passes over, missing handlers, and flying on after storage.
#include "mobs/arrow.hpp"

#include <string>
#include <vector>

#include "engine/object.hpp"
#include "mobs/mobs_table.hpp"
#include "mobs_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::Arrow;
using quillanth::mobs::ArrowDef;

// Registers two arrow kinds and a monster, lets arrows fly for a few steps and compares what they
// met with an expected list. The handlers of "test:fireball" append one line to the shared hits
// for each object or node met, so the order of the lines is checked as well; "test:dud" has no
// handlers and leaves no line. Tests set each arrow's velocity themselves, because spawning one
// does not launch it.
class Arrows : public MobsGame {
 protected:
  Arrows() {
    ArrowDef def{.visual = "sprite",
                 .visual_size = quillanth::mobs::VisualSize{1, 1},
                 .textures = std::vector<std::string>{"mobs_fireball.png"},
                 .velocity = 5};
    def.hit_player = [this](Arrow& arrow, engine::ObjectHandle& target) {
      hits.push_back("object " + std::to_string(target.id()) + " by " +
                     std::to_string(arrow.object().id()));
    };
    def.hit_node = [this](Arrow& /*arrow*/, const engine::Vec3& pos, const engine::Node& node) {
      hits.push_back("node " + node.name + " at " + engine::pos_text(pos.node()));
    };
    // EXPECT and not ASSERT, as an ASSERT returns from the function it stands in and cannot be
    // used in a constructor.
    EXPECT_TRUE(table().register_arrow("test:fireball", def));
    EXPECT_TRUE(table().register_arrow("test:dud", ArrowDef{.velocity = 1}));
    add_kind("test:monster", test_kind(MobType::monster));
  }

  engine::ObjectHandle shoot(const engine::Vec3& from, const engine::Vec3& velocity,
                             const char* kind = "test:fireball") {
    engine::ObjectHandle arrow = spawn(kind, from);
    arrow.set_velocity(velocity);
    return arrow;
  }
  static Arrow& arrow_of(const engine::ObjectHandle& handle) {
    auto* logic = dynamic_cast<Arrow*>(handle.logic());
    ENGINE_ASSERT(logic != nullptr);
    return *logic;
  }

  std::vector<std::string> hits;
};

TEST_F(Arrows, TheKindIsNotPhysicalHasTheLookAndNoGravity) {
  const engine::ObjectProperties properties = registry().find_entity("test:fireball")->properties;
  EXPECT_FALSE(properties.physical);
  EXPECT_EQ(properties.visual, "sprite");
  EXPECT_EQ(properties.visual_size, (engine::Vec3{1, 1, 1}));
  EXPECT_EQ(properties.textures, std::vector<std::string>{"mobs_fireball.png"});
  engine::ObjectHandle arrow = shoot({0, 10, 0}, {0, 0, 0});
  EXPECT_EQ(arrow_of(arrow).definition().velocity, 5);
  EXPECT_EQ(arrow.acceleration(), (engine::Vec3{0, 0, 0}));
  // Ten seconds in twenty steps: the arrow neither expires nor sinks, which also shows that no
  // gravity pulls on it.
  game_.step(0.5, 20);  // no lifetime
  EXPECT_EQ(arrow.pos(), (engine::Vec3{0, 10, 0}));
}

TEST_F(Arrows, AnArrowPassingHalfANodeAboveAPlayerHitsThePlayer) {
  testkit::PlayerDriver alice = game_.join("alice");
  // Held where she is: a player who may fly (here every player) does not fall.
  game_.settings().set("subgame.set.fly.priv", "true");
  alice.player().set_pos({0, 0, 0});
  engine::ObjectHandle arrow = shoot({-3, 0.5, 0}, {5, 0, 0});
  game_.step(0.1, 4);  // at x = -1: still 1.1 from the point below it
  EXPECT_TRUE(hits.empty());
  // The fifth step brings the arrow to x = -0.5, where the distance is 0.5 along x and 0.5 in
  // height, about 0.71 in all, and that is close enough to hit.
  game_.step(0.1);
  EXPECT_EQ(hits, std::vector<std::string>{"object " + std::to_string(alice.object().id()) +
                                           " by " + std::to_string(arrow.id())});
  EXPECT_FALSE(arrow.is_valid());
}

// Both arrows move one node a step. After three steps the first is at x = 3, in the leaves, and
// the second at y = 29 + 3 = 32, where the world is not loaded and the node reads as "ignore".
TEST_F(Arrows, AnArrowMeetsAnyNodeButAirTheUnloadedWorldIncluded) {
  set({3, 5, 0}, "default:leaves");
  engine::ObjectHandle into_leaves = shoot({0, 5, 0}, {10, 0, 0});
  engine::ObjectHandle out_of_the_world = shoot({8, 29, 8}, {0, 10, 0});
  game_.step(0.1, 3);
  EXPECT_FALSE(into_leaves.is_valid());
  EXPECT_FALSE(out_of_the_world.is_valid());
  EXPECT_EQ(hits, (std::vector<std::string>{"node default:leaves at (3,5,0)",
                                            "node ignore at (8,32,8)"}));
}

// The arrows hang 0.3 apart right above the monster that shot them, so without the exceptions they
// would hit each other or the shooter. Both get the same shooter, or the second would be free to
// hit it.
TEST_F(Arrows, AnArrowPassesOverItselfItsShooterAndOtherArrows) {
  engine::ObjectHandle shooter = spawn("test:monster", {0, 0, 0});
  engine::ObjectHandle arrow = shoot({0, 1, 0}, {0, 0, 0});
  engine::ObjectHandle other = shoot({0.3, 1, 0}, {0, 0, 0});
  arrow_of(arrow).set_shooter(shooter);
  arrow_of(other).set_shooter(shooter);
  game_.step(0.05, 4);
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(arrow.is_valid() && other.is_valid());
  EXPECT_EQ(arrow_of(arrow).shooter(), shooter);

  // A second monster of the same kind is hit at once, which shows that the shooter is spared as an
  // object and not by its kind. Each arrow reports its own hit, in the order they were spawned.
  engine::ObjectHandle victim = spawn("test:monster", {0, 0, 0.5});
  game_.step(0.05);
  const std::string by_victim = "object " + std::to_string(victim.id()) + " by ";
  EXPECT_EQ(hits, (std::vector<std::string>{by_victim + std::to_string(arrow.id()),
                                            by_victim + std::to_string(other.id())}));
  EXPECT_TRUE(shooter.is_valid());
}

// One arrow reaches the stone at x = 3 in a single step and the other hangs one node above a
// monster. Both vanish, and the monster keeps its 10 health, since damage is left to the handler.
TEST_F(Arrows, WithoutAHandlerTheArrowIsOnlyRemoved) {
  set({3, 5, 0}, "default:stone");
  engine::ObjectHandle into_stone = shoot({2, 5, 0}, {10, 0, 0}, "test:dud");
  engine::ObjectHandle onto_a_mob = shoot({-4, 1, -4}, {0, 0, 0}, "test:dud");
  engine::ObjectHandle target = spawn("test:monster", {-4, 0, -4});
  game_.step(0.1);
  EXPECT_FALSE(into_stone.is_valid());
  EXPECT_FALSE(onto_a_mob.is_valid());
  EXPECT_TRUE(target.is_valid());
  EXPECT_EQ(target.hp(), 10);
}

TEST_F(Arrows, AnArrowStoredInFlightFliesOnWhenLoadedAgain) {
  engine::ObjectHandle shooter = spawn("test:monster", {0, 0, 0});
  engine::ObjectHandle arrow = shoot({5, 10, 5}, {1, 2.5, -3});
  arrow_of(arrow).set_shooter(shooter);
  // No step runs between the shot and the unloading, so the stored position and velocity must
  // match the starting values exactly.
  map().unload_area({0, 0, 0}, {15, 15, 15});
  map().load_area({0, 0, 0}, {15, 15, 15});
  std::vector<engine::ObjectHandle> arrows;
  for (const engine::ObjectHandle& o : objects().all_objects()) {
    if (o.kind() == "test:fireball") arrows.push_back(o);
  }
  // Exactly one arrow may come back: none would mean it was lost in storage, two that it was
  // doubled.
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(arrows[0].pos(), (engine::Vec3{5, 10, 5}));
  EXPECT_EQ(arrows[0].velocity(), (engine::Vec3{1, 2.5, -3}));
  EXPECT_FALSE(arrow_of(arrows[0]).shooter().is_valid());  // the shooter is not kept
}

}  // namespace
}  // namespace mobs_tests
