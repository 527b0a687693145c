// Players falling: gravity, landing, fall damage, the first landing after a join or respawn,
// flying, and liquids that slow the fall.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/auth.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::LiquidForm;
using engine::Node;
using engine::NodeDef;
using engine::NodePos;
using engine::Vec3;
using testkit::TestGame;

testkit::TestGameOptions options() {
  testkit::TestGameOptions o;
  o.settings = {{"enable_damage", "true"}, {"spawn_point", "0,40.5,0"}};
  return o;
}

NodeDef liquid(int viscosity) {
  return NodeDef{.solid = false,
                 .replaceable = true,
                 .liquid = {.form = LiquidForm::source, .viscosity = viscosity}};
}

// A stone floor with its top at height 0.5 under x = 0 and x = 1 (z = 0), and above it at x = 1
// a pool of three liquid nodes; the player joins at the spawn point, 40 nodes above the floor.
class PlayerFall : public ::testing::Test {
 protected:
  PlayerFall() : game(options()) {
    EXPECT_TRUE(game.ok()) << game.error();
    auto& registry = server().registry();
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
    EXPECT_TRUE(registry.register_node("test:water", liquid(1)));
    EXPECT_TRUE(registry.register_node("test:lava", liquid(7)));
    server().map().load_area({-16, -16, -16}, {16, 48, 16});
    for (int x : {0, 1}) put({x, 0, 0}, "test:stone");
    player = std::make_unique<testkit::PlayerDriver>(game.join("ann"));
  }
  engine::Server& server() { return game.server(); }
  void put(const NodePos& pos, const std::string& name) {
    ASSERT_TRUE(server().map().set_node(pos, Node{name}));
  }
  engine::Player& ann() { return player->player(); }
  // Steps of a tenth of a second until the player stands still, at most `seconds`.
  double fall_time(double seconds = 10) {
    double t = 0;
    for (Vec3 last = ann().pos(); t < seconds; last = ann().pos()) {
      game.step(0.1);
      t += 0.1;
      if (ann().pos() == last) break;
    }
    return t;
  }

  TestGame game;
  std::unique_ptr<testkit::PlayerDriver> player;
};

TEST_F(PlayerFall, FallsOntoTheFirstWalkableNodeAndTheFirstLandingCostsNothing) {
  EXPECT_EQ(ann().pos(), (Vec3{0, 40.5, 0}));
  game.step(0.1);
  EXPECT_NEAR(ann().pos().y, 40.5 - 9.81 * 0.01, 1e-9);  // one step of gravity
  // 40 nodes take sqrt(2 * 40 / 9.81), about 2.9 s.
  EXPECT_NEAR(fall_time(), 3.0, 0.15);
  EXPECT_EQ(ann().pos(), (Vec3{0, 0.5, 0}));
  EXPECT_EQ(ann().hp(), engine::max_hp);
}

TEST_F(PlayerFall, LaterFallsCostAHitPointPerNodeBeyondTheSafeHeight) {
  fall_time();  // the landing from the spawn point
  struct Case {
    double height;
    int lost;
  };
  for (const Case& c : {Case{4, 0}, Case{5, 1}, Case{10.5, 6}, Case{19, 15}}) {
    ann().set_hp(engine::max_hp);
    ann().set_pos({0, 0.5 + c.height, 0});
    fall_time();
    EXPECT_EQ(ann().pos(), (Vec3{0, 0.5, 0})) << c.height;
    EXPECT_EQ(ann().hp(), engine::max_hp - c.lost) << c.height;
  }
  // Standing on the ground after a join counts as the first landing.
  player->leave();
  auto again = game.join("ann");
  game.step(0.1);
  again.player().set_hp(engine::max_hp);
  again.player().set_pos({0, 10.5, 0});
  fall_time();
  EXPECT_EQ(ann().hp(), engine::max_hp - 6);
}

TEST_F(PlayerFall, RespawnLandsWithoutDamage) {
  fall_time();
  ann().set_pos({0, 30.5, 0});
  fall_time();
  EXPECT_TRUE(ann().is_dead());  // 30 nodes kill
  server().respawn(ann());
  EXPECT_EQ(ann().pos(), (Vec3{0, 40.5, 0}));
  fall_time();
  EXPECT_EQ(ann().pos(), (Vec3{0, 0.5, 0}));
  EXPECT_EQ(ann().hp(), engine::max_hp);
}

TEST_F(PlayerFall, WithoutDamageOrWithFlyNothingIsLost) {
  fall_time();
  game.settings().set("enable_damage", "false");
  ann().set_pos({0, 30.5, 0});
  fall_time();
  EXPECT_EQ(ann().pos(), (Vec3{0, 0.5, 0}));
  EXPECT_EQ(ann().hp(), engine::max_hp);

  ASSERT_TRUE(server().auth().set_privileges("ann", engine::make_privset({"fly"})));
  ann().set_pos({0, 30.5, 0});
  game.step(0.1, 20);
  EXPECT_EQ(ann().pos(), (Vec3{0, 30.5, 0}));
  // Losing fly starts the fall from where the player hovers.
  ASSERT_TRUE(server().auth().set_privileges("ann", {}));
  game.step(0.1);
  EXPECT_LT(ann().pos().y, 30.5);
}

TEST_F(PlayerFall, LiquidsTakeTheFallAndSlowItByTheirViscosity) {
  fall_time();
  struct Case {
    const char* liquid;
    double sink_speed;  // nodes per second
  };
  for (const Case& c : {Case{"test:water", 2.0}, Case{"test:lava", 2.0 / 7}}) {
    for (int y : {1, 2, 3}) put({1, y, 0}, c.liquid);
    ann().set_hp(engine::max_hp);
    ann().set_pos({1, 30.5, 0});
    // The fall reaches the liquid's top at 3.5, then sinks 3 nodes at the liquid's speed.
    const double t = fall_time(60);
    EXPECT_EQ(ann().pos(), (Vec3{1, 0.5, 0})) << c.liquid;
    EXPECT_NEAR(t, 2.4 + 3 / c.sink_speed, 0.35) << c.liquid;
    EXPECT_EQ(ann().hp(), engine::max_hp) << c.liquid;  // no fall damage, and it breathes
    // Standing in the liquid on its floor, the player stays there.
    game.step(0.1, 5);
    EXPECT_EQ(ann().pos(), (Vec3{1, 0.5, 0})) << c.liquid;
  }
}

TEST_F(PlayerFall, TheBottomOfTheWorldHoldsAFallingPlayer) {
  fall_time();
  put({0, 0, 0}, "air");
  game.settings().set("enable_damage", "false");
  // Nothing but air below: a generator-less world.
  ann().set_pos({0, -engine::world_limit + 3.0, 0});
  game.step(1.0, 3);
  EXPECT_EQ(ann().pos(), (Vec3{0, -double(engine::world_limit), 0}));
  game.step(1.0);
  EXPECT_EQ(ann().pos(), (Vec3{0, -double(engine::world_limit), 0}));
}

}  // namespace
