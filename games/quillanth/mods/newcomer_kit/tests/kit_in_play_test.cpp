// The starter kit in play: with the switch on, a new player digs stone with the kit's pick and
// places its torches and cobble; with it off the player has nothing to do that with.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/actions.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "kit_game.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::NodePos;

constexpr NodePos stone{200, 100, 200};
constexpr NodePos up{0, 1, 0};
constexpr NodePos east{1, 0, 0};

using newcomer_kit_tests::kit_game;

// A stone with air above it, and the player standing next to it.
void stand_by_stone(testkit::TestGame& game, testkit::PlayerDriver& player) {
  engine::Map& map = game.server().map();
  map.load_area(stone - up, stone + up + up + east);
  map.set_node(stone - up, {.name = "default:stone"});
  map.set_node(stone, {.name = "default:stone"});
  map.set_node(stone + up, {});
  map.set_node(stone + up + up, {});
  map.set_node(stone - up + east, {});
  player.player().set_pos(engine::Vec3::of(stone + NodePos{2, 1, 0}));
}

TEST(NewcomerKitInPlay, ThePickDigsStoneIntoCobbleAndTheTorchesAndCobblePlace) {
  testkit::TestGame game(kit_game("true"));
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  stand_by_stone(game, ann);
  engine::Map& map = game.server().map();
  const engine::Inventory& inventory = ann.player().inventory();

  ann.wield(0);  // the wooden pick
  ASSERT_TRUE(ann.dig(stone).ok());
  EXPECT_EQ(map.get_node(stone).name, "air");
  // Onto the kit's cobble first.
  EXPECT_EQ(inventory.stack("main", 4).to_string(), "default:cobble 11");
  EXPECT_GT(ann.player().wielded().wear(), 0);

  ann.wield(1);  // the torches
  ASSERT_TRUE(ann.place(stone - up).ok());
  EXPECT_EQ(map.get_node(stone).name, "default:torch");
  EXPECT_EQ(ann.player().wielded().to_string(), "default:torch 4");

  ann.wield(4);  // the cobble
  ASSERT_TRUE(ann.place(stone - up, east).ok());
  EXPECT_EQ(map.get_node(stone - up + east).name, "default:cobble");
  EXPECT_EQ(ann.player().wielded().to_string(), "default:cobble 10");
}

TEST(NewcomerKitInPlay, WithoutTheKitTheBareHandCannotDigStone) {
  testkit::TestGame game(kit_game("false"));
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  stand_by_stone(game, ann);
  ann.wield(0);
  EXPECT_TRUE(ann.player().wielded().empty());
  EXPECT_FALSE(ann.dig(stone).ok());
  EXPECT_EQ(game.server().map().get_node(stone).name, "default:stone");
  EXPECT_TRUE(ann.player().inventory().is_empty("main"));
}

}  // namespace
