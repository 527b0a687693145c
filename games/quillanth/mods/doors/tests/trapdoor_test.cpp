// Trapdoors: the two states register_trapdoor makes, flipping with its sounds, its drop and
// creative-inventory group, and the game's trapdoor recipe.
#include <string>
#include <vector>

#include "doors_game.hpp"
#include "engine/craft.hpp"
#include "engine/sound.hpp"

namespace doors_tests {
namespace {

using Trapdoor = DoorsGame;

// The closed state carries the name given to register_trapdoor, and the open state is that name
// with "_open" added.
const std::string closed = "doors:trapdoor";
const std::string open = "doors:trapdoor_open";

std::vector<std::string> tile_names(const engine::NodeDef& def) {
  std::vector<std::string> names;
  for (const engine::Tile& tile : def.tiles) names.push_back(tile.name);
  return names;
}

// The front texture follows the broad faces of the box: the first two tiles while the slab lies
// flat, the last two once the panel stands upright.
TEST_F(Trapdoor, ClosedIsAFloorSlabAndOpenAnUprightPanel) {
  const engine::NodeDef& c = *registry().find_node(closed);
  const engine::NodeDef& o = *registry().find_node(open);
  const std::string front = "doors_trapdoor.png";
  const std::string side = "doors_trapdoor_side.png";
  EXPECT_EQ(tile_names(c), (std::vector<std::string>{front, front, side, side, side, side}));
  EXPECT_EQ(tile_names(o), (std::vector<std::string>{side, side, side, side, front, front}));
  // Closed, the box is 0.1 thick in y at the bottom of the node; open, it is 0.1 thick in z at the
  // high end, from 0.4 to 0.5.
  EXPECT_EQ(c.boxes.fixed, (std::vector<engine::Box>{{-0.5, -0.5, -0.5, 0.5, -0.4, 0.5}}));
  EXPECT_EQ(c.pick_box.fixed, c.boxes.fixed);
  EXPECT_EQ(o.boxes.fixed, (std::vector<engine::Box>{{-0.5, -0.5, 0.4, 0.5, 0.5, 0.5}}));
  EXPECT_EQ(o.pick_box.fixed, o.boxes.fixed);
  for (const engine::NodeDef* def : {&c, &o}) {
    EXPECT_EQ(def->description, "Trapdoor");
    EXPECT_EQ(def->drawtype, engine::DrawType::boxes);
    EXPECT_EQ(def->param2_use, engine::Param2Use::facing);
    EXPECT_TRUE(def->lit);
    EXPECT_EQ(def->groups.at("door"), 1);
    EXPECT_EQ(def->groups.at("flammable"), 2);
    ASSERT_TRUE(def->sounds.footstep.has_value());
    EXPECT_EQ(def->sounds.footstep->name, "default_wood_footstep");
  }
}

TEST_F(Trapdoor, OnlyTheOpenStateIsLeftOutOfTheCreativeInventoryAndItDropsTheClosedOne) {
  EXPECT_EQ(registry().find_item(closed)->groups.count("not_in_creative_inventory"), 0u);
  EXPECT_EQ(registry().find_item(open)->groups.at("not_in_creative_inventory"), 1);
  // Whichever state is dug, the player gets the closed item; the open state needs its own drop for
  // this, while the closed one drops itself.
  EXPECT_EQ(engine::drops_of(server(), open, ""), std::vector<std::string>{closed});
  EXPECT_EQ(engine::drops_of(server(), closed, ""), std::vector<std::string>{closed});
}

TEST_F(Trapdoor, UsingFlipsItKeepingItsParamsWithTheOpenAndCloseSounds) {
  engine::Player& player = join("alice");
  // The two params differ from each other and from zero, so a flip that loses, resets or swaps
  // them fails the comparison.
  map().set_node(lower, {.name = closed, .param1 = 5, .param2 = 3});
  use(lower, &player);
  EXPECT_EQ(map().get_node(lower), (engine::Node{.name = open, .param1 = 5, .param2 = 3}));
  use(lower, nullptr);  // anyone may, with or without a player
  EXPECT_EQ(map().get_node(lower), (engine::Node{.name = closed, .param1 = 5, .param2 = 3}));

  const std::vector<engine::SoundEvent>& events = server().sounds().events();
  // One sound per flip, in order: leaving the closed state plays the opening sound, and leaving
  // the open state plays the closing one. The size is asserted before indexing.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "doors_door_open");
  EXPECT_EQ(events[1].name, "doors_door_close");
  EXPECT_EQ(events[0].params.pos, engine::Vec3::of(lower));
  EXPECT_DOUBLE_EQ(events[0].params.gain, 0.3);
  EXPECT_DOUBLE_EQ(events[0].params.max_hear_distance, 10);
}

// Neither sound is set in the record, so both optionals are empty and the flip must still change
// the node without adding a sound event.
TEST_F(Trapdoor, ARecordWithoutSoundsFlipsSilently) {
  quillanth::doors::TrapdoorDef def{.node = {.description = "Hatch", .groups = {{"door", 1}}},
                                    .tile_front = "f.png",
                                    .tile_side = "s.png"};
  ASSERT_TRUE(table().register_trapdoor("doors:hatch", def));
  // The caller's record now carries the toggle and the drawing.
  EXPECT_TRUE(def.node.on_rightclick);
  EXPECT_EQ(def.node.drawtype, engine::DrawType::boxes);
  // The group goes only into the copy made for the open state, so the caller's record stays
  // without it.
  EXPECT_EQ(def.node.groups.count("not_in_creative_inventory"), 0u);

  map().set_node(lower, {.name = "doors:hatch"});
  use(lower, nullptr);
  EXPECT_EQ(name_at(lower), "doors:hatch_open");
  EXPECT_TRUE(server().sounds().events().empty());
}

TEST_F(Trapdoor, EngineDefaultPlacingTurnsItToThePlacer) {
  engine::Player& player = join("alice");
  // The placer stands at x 104 and the node lands at x 101, so the way from placer to node is -3
  // in x with no z part, which gives facing 3.
  player.set_pos({104, floor_y + 1, 101});  // on the +x side
  // Placing uses up one item, so a stack of two comes back as one.
  const engine::ItemStack left = engine::default_place(
      server(), {closed, 2}, &player, engine::pointed_node_face({101, floor_y, 101}, {0, 1, 0}));
  EXPECT_EQ(left, engine::ItemStack(closed, 1));
  EXPECT_EQ(name_at(lower), closed);
  EXPECT_EQ(map().get_node(lower).param2, 3);  // the facing of the way from placer to node
}

TEST_F(Trapdoor, TheRecipeMakesTwoFromTwoRowsOfWood) {
  const std::vector<const engine::CraftDef*> recipes = server().recipes().recipes_for(closed);
  ASSERT_EQ(recipes.size(), 1u);
  const std::vector<std::string> wood(3, "group:wood");
  // The count is part of the output string: six wood make two trapdoors.
  EXPECT_EQ(recipes[0]->output, "doors:trapdoor 2");
  // The third row stays in the stored recipe, so the expected grid has three rows of three, not
  // two.
  EXPECT_EQ(recipes[0]->rows,
            (std::vector<std::vector<std::string>>{wood, wood, std::vector<std::string>(3, "")}));
}

}  // namespace
}  // namespace doors_tests
