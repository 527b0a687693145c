// Player environment damage: hurting nodes and drowning.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::Node;
using engine::NodeDef;
using engine::NodePos;
using testkit::PlayerDriver;
using testkit::TestGame;

testkit::TestGameOptions damage_on() {
  testkit::TestGameOptions options;
  options.settings = {{"enable_damage", "true"}};
  return options;
}

// A player with damage on, standing on stone with the feet at (5, 1, 5) and the head at
// (5, 2, 5).
class DamageTest : public ::testing::Test {
 protected:
  // Registers the nodes before put uses their names. The checks are EXPECT_ ones because gtest's
  // ASSERT_ macros return from the function, which a constructor does not allow.
  DamageTest() : game(damage_on()) {
    EXPECT_TRUE(game.ok()) << game.error();
    auto& registry = server().registry();
    EXPECT_TRUE(
        registry.register_node("test:lava", NodeDef{.solid = false, .damage_per_second = 8}));
    EXPECT_TRUE(registry.register_node("test:water", NodeDef{.solid = false, .drowning = 1}));
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
    player = std::make_unique<PlayerDriver>(game.join("ann"));
    put({5, 0, 5}, "test:stone");
    // The stone at y 0 has its top face at 0.5, so the feet rest on it and count as being in the
    // node at y 1.
    player->player().set_pos({5, 0.5, 5});
  }
  engine::Server& server() { return game.server(); }
  void put(const NodePos& pos, const std::string& name) {
    ASSERT_TRUE(server().map().set_node(pos, Node{name}));
  }
  engine::Player& ann() { return player->player(); }

  // Declared before player, so it is destroyed after the driver that join made from it.
  TestGame game;
  std::unique_ptr<PlayerDriver> player;
};

TEST_F(DamageTest, AHurtingNodeAtTheFeetOrHeadHurtsOncePerSecond) {
  for (const NodePos& at : {NodePos{5, 1, 5}, NodePos{5, 2, 5}}) {
    ann().set_hp(20);
    put(at, "test:lava");
    // Nine steps of 0.1 are 0.9 s, too short for a hit; the tenth takes 8 from 20 and leaves 12.
    game.step(0.1, 9);
    EXPECT_EQ(ann().hp(), 20);
    game.step(0.1);  // ten tenths are a second
    EXPECT_EQ(ann().hp(), 12);
    put(at, "air");
    game.step(0.1, 20);
    EXPECT_EQ(ann().hp(), 12);
  }
}

TEST_F(DamageTest, DrowningTakesBreathThenHitPointsAndBreathComesBack) {
  put({5, 1, 5}, "test:water");  // feet only: breathing
  game.step(1);
  EXPECT_EQ(server().breath_of(ann()), engine::max_breath);

  put({5, 2, 5}, "test:water");
  game.step(0.1, 10);
  EXPECT_EQ(server().breath_of(ann()), 9);
  // From 9 at 1 s to 0 at 5.5 s is one breath per half second. Hit points drop after that, by the
  // water's drowning value of 1 in each two-second stretch.
  game.step(0.1, 45);  // 5.5 s in all
  EXPECT_EQ(server().breath_of(ann()), 0);
  EXPECT_EQ(ann().hp(), 20);
  game.step(0.1, 20);
  EXPECT_EQ(ann().hp(), 19);
  game.step(0.1, 20);
  EXPECT_EQ(ann().hp(), 18);

  put({5, 2, 5}, "air");
  // Three half-second steps in air bring back three breaths.
  game.step(0.5, 3);
  EXPECT_EQ(server().breath_of(ann()), 3);
  EXPECT_EQ(ann().hp(), 18);
  game.step(0.5, 20);
  EXPECT_EQ(server().breath_of(ann()), engine::max_breath);
}

}  // namespace
