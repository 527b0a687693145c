// The flame node: its definition, the damage it does and the nothing it drops.
#include <string>
#include <vector>

#include "engine/actions.hpp"
#include "engine/player.hpp"
#include "fire_game.hpp"
#include "testkit/test_game.hpp"

namespace fire_tests {
namespace {

using Flame = FireGame;

TEST_F(Flame, IsALitIgniterThatNothingWalksOnAndAnythingBuildsOver) {
  const engine::NodeDef* def = registry().find_node(quillanth::fire::flame_name);
  // The ASSERT checks here and below guard the pointer, the tile index and the optional animation
  // that the following lines read.
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->description, "Fire");
  EXPECT_EQ(def->drawtype, engine::DrawType::flame);
  ASSERT_EQ(def->tiles.size(), 1u);
  EXPECT_EQ(def->tiles[0].name, "fire_basic_flame_animated.png");
  ASSERT_TRUE(def->tiles[0].animation.has_value());
  EXPECT_EQ(def->tiles[0].animation->frame_width, 16);
  EXPECT_EQ(def->tiles[0].animation->frame_height, 16);
  EXPECT_DOUBLE_EQ(def->tiles[0].animation->length, 1.0);
  EXPECT_EQ(def->inventory_image, "fire_basic_flame.png");
  EXPECT_EQ(def->light_source, 14);
  EXPECT_EQ(def->groups, (engine::Groups{{"igniter", 2}, {"dig_immediate", 3}}));
  EXPECT_FALSE(def->solid);
  EXPECT_TRUE(def->replaceable);
  EXPECT_EQ(def->damage_per_second, 4);
}

// The stone under the flame keeps the player from falling out of it while time passes, so each
// full second costs the same four points.
TEST_F(Flame, APlayerStandingInItTakesFourDamageASecond) {
  engine::Player& player = game_.join("alice").player();
  set(origin, quillanth::fire::flame_name);
  set(origin - engine::NodePos{0, 1, 0}, "default:stone");
  player.set_pos(engine::Vec3::of(origin) - engine::Vec3{0, 0.5, 0});  // standing in it
  game_.step(1.0);
  EXPECT_EQ(player.hp(), engine::max_hp - 4);
  // Two half steps add up to the second second, so damage must build up over steps shorter than
  // its interval.
  game_.step(0.5, 2);
  EXPECT_EQ(player.hp(), engine::max_hp - 8);
}

TEST_F(Flame, DiggingItYieldsNothing) {
  // The definition is asked first, then a real dig follows, which also covers the way from the
  // node into a player's inventory.
  EXPECT_TRUE(engine::drops_of(server(), quillanth::fire::flame_name, "").empty());
  engine::Player& player = game_.join("alice").player();
  set(origin, quillanth::fire::flame_name);
  // The player is passed as the digger, so that a wrongly given drop would show up in the "main"
  // list checked below.
  ASSERT_TRUE(engine::full_dig(server(), origin, map().get_node(origin), &player));
  EXPECT_EQ(name_at(origin), "air");
  EXPECT_TRUE(player.inventory().is_empty("main"));
}

}  // namespace
}  // namespace fire_tests
