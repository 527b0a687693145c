// What register_door makes: the door item, its four nodes with their faces, boxes, drops and
// groups, the defaults it fills into the caller's record, and the game's doors and recipes.
#include <string>
#include <vector>

#include "doors_game.hpp"
#include "engine/craft.hpp"

namespace doors_tests {
namespace {

using RegisterDoor = DoorsGame;

// One row per door the game ships; the item test and the recipe test both loop over these rows, so
// a row added to the list is checked by both.
struct GameDoor {
  std::string name;
  std::string description;
  std::string front_bottom;
  std::string side;
  // Expected on all four nodes of the door: true for the two glass doors, false for wood and
  // steel.
  bool sunlight;
  std::string dug_sound;  // tells the wood sounds from the glass ones
  // Fills every cell of the recipe, and may be a group such as "group:wood" as well as a single
  // item.
  std::string material;
};

// The rows are filled by position, so they must follow the field order of GameDoor. Steel shares
// the wood sound, so dug_sound does not simply follow the material.
const std::vector<GameDoor> game_doors = {
    {"doors:door_wood", "Wooden Door", "doors_wood_b.png", "doors_brown.png", false,
     "default_wood_footstep", "group:wood"},
    {"doors:door_steel", "Steel Door", "doors_steel_b.png", "doors_grey.png", false,
     "default_wood_footstep", "default:steel_ingot"},
    {"doors:door_glass", "Glass Door", "doors_glass_b.png", "doors_glass_side.png", true,
     "default_break_glass", "default:glass"},
    {"doors:door_obsidian_glass", "Obsidian Glass Door", "doors_obsidian_glass_b.png",
     "doors_obsidian_glass_side.png", true, "default_break_glass", "default:obsidian_glass"},
};

// Keeps the tile order, so a comparison of the lists also fails when the right textures sit on the
// wrong faces.
std::vector<std::string> tile_names(const engine::NodeDef& def) {
  std::vector<std::string> names;
  for (const engine::Tile& tile : def.tiles) names.push_back(tile.name);
  return names;
}

TEST_F(RegisterDoor, GameDoorItemsShowInTheCreativeInventoryAndTheirNodesDoNot) {
  for (const GameDoor& door : game_doors) {
    SCOPED_TRACE(door.name);
    const engine::ItemDef* item = registry().find_item(door.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, engine::ItemKind::craft);
    EXPECT_EQ(item->description, door.description);
    EXPECT_TRUE(item->groups.empty());
    EXPECT_TRUE(item->place_action);
    // b and t are the lower and upper half, 1 and 2 the two states, which makes four nodes per
    // door, such as doors:door_wood_t_2.
    for (const char* suffix : {"_b_1", "_t_1", "_b_2", "_t_2"}) {
      const engine::NodeDef* node = registry().find_node(door.name + suffix);
      ASSERT_NE(node, nullptr) << suffix;
      EXPECT_EQ(node->groups.at("not_in_creative_inventory"), 1);
      EXPECT_EQ(node->groups.at("door"), 1);
      EXPECT_EQ(node->sunlight_through, door.sunlight);
      EXPECT_EQ(node->param2_use, engine::Param2Use::facing);
      EXPECT_TRUE(node->lit);
      // The sound is optional, so its presence is asserted before the next line dereferences it.
      ASSERT_TRUE(node->sounds.dug.has_value());
      EXPECT_EQ(node->sounds.dug->name, door.dug_sound);
    }
    // Only the lower halves give the item back.
    EXPECT_EQ(engine::drops_of(server(), door.name + "_b_1", ""),
              std::vector<std::string>{door.name});
    EXPECT_EQ(engine::drops_of(server(), door.name + "_b_2", ""),
              std::vector<std::string>{door.name});
    // A door stands as two nodes but is one item, so the upper halves must give an empty list
    // rather than a second door.
    EXPECT_TRUE(engine::drops_of(server(), door.name + "_t_1", "").empty());
    EXPECT_TRUE(engine::drops_of(server(), door.name + "_t_2", "").empty());
  }
}

// The first four tiles are always the side texture; the last two are the front, one plain and one
// mirrored with ^[transformfx. Going from state 1 to state 2 swaps which of the two is mirrored.
TEST_F(RegisterDoor, FacesMirrorTheFrontByState) {
  // Binding the temporary string to a const reference keeps it alive until the end of the test.
  const std::string& side = "doors_brown.png";
  EXPECT_EQ(tile_names(*registry().find_node("doors:door_wood_b_1")),
            (std::vector<std::string>{side, side, side, side, "doors_wood_b.png",
                                      "doors_wood_b.png^[transformfx"}));
  EXPECT_EQ(tile_names(*registry().find_node("doors:door_wood_b_2")),
            (std::vector<std::string>{side, side, side, side, "doors_wood_b.png^[transformfx",
                                      "doors_wood_b.png"}));
  // The upper half takes the _a texture instead of _b, but mirrors the same tile as the lower half
  // in state 1.
  EXPECT_EQ(tile_names(*registry().find_node("doors:door_wood_t_1")),
            (std::vector<std::string>{side, side, side, side, "doors_wood_a.png",
                                      "doors_wood_a.png^[transformfx"}));
}

TEST_F(RegisterDoor, DefaultBoxIsAThinPanelAlongOneFace) {
  // Full width in x and y, and 0.09375 thick in z (from -0.5 to -0.40625). These values are exact
  // in binary, so comparing the boxes with plain equality is sound.
  const engine::Box panel{-0.5, -0.5, -0.5, 0.5, 0.5, -0.40625};
  for (const char* suffix : {"_b_1", "_t_1", "_b_2", "_t_2"}) {
    const engine::NodeDef& node = *registry().find_node(std::string("doors:door_glass") + suffix);
    EXPECT_EQ(node.drawtype, engine::DrawType::boxes);
    EXPECT_EQ(node.boxes.kind, engine::BoxShape::Kind::fixed);
    EXPECT_EQ(node.boxes.fixed, std::vector<engine::Box>{panel}) << suffix;
    EXPECT_EQ(node.pick_box.fixed, std::vector<engine::Box>{panel}) << suffix;
  }
}

// register_door takes the record by reference and writes the defaults back into it, so the checks
// read def itself after the call.
TEST_F(RegisterDoor, FillsTheMissingDefaultsIntoTheCallersRecord) {
  // The lower box and the opening sound are left out, while the upper box (a full cube) and the
  // closing sound are given, so each pair shows one filled and one kept value.
  quillanth::doors::DoorDef def{.description = "Test Door",
                                .groups = {{"choppy", 1}},
                                .tiles_bottom = {"b.png", "s.png"},
                                .tiles_top = {"a.png", "s.png"},
                                .node_box_top = {{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}},
                                .sound_close_door = "own_close"};
  ASSERT_TRUE(table().register_door("doors:test", def));
  EXPECT_EQ(def.groups.at("not_in_creative_inventory"), 1);
  EXPECT_EQ(def.groups.at("choppy"), 1);
  EXPECT_EQ(def.node_box_bottom,
            (std::vector<engine::Box>{{-0.5, -0.5, -0.5, 0.5, 0.5, -0.40625}}));
  // What the caller gave stays.
  EXPECT_EQ(def.node_box_top, (std::vector<engine::Box>{{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}}));
  EXPECT_EQ(def.sound_open_door, "doors_door_open");
  EXPECT_EQ(def.sound_close_door, "own_close");
  // The node is built from the completed record: the upper half in state 2 has the caller's full
  // cube, not the thin default.
  EXPECT_EQ(registry().find_node("doors:test_t_2")->boxes.fixed, def.node_box_top);
}

TEST_F(RegisterDoor, RefusesARecordWithoutTexturesAndADuplicateName) {
  // Only tiles_top is missing, so one absent texture list is enough for a refusal.
  quillanth::doors::DoorDef no_tiles{.tiles_bottom = {"b.png", "s.png"}};
  const engine::Status refused = table().register_door("doors:bare", no_tiles);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error.find("doors:bare"), std::string::npos) << refused.error;
  EXPECT_EQ(registry().find_item("doors:bare"), nullptr);

  // Both texture lists are present here, which leaves the name already taken as the reason to
  // refuse.
  quillanth::doors::DoorDef again{.tiles_bottom = {"b.png", "s.png"},
                                  .tiles_top = {"a.png", "s.png"}};
  EXPECT_FALSE(table().register_door("doors:door_wood", again));
  // The second record sets no description, so still reading "Wooden Door" shows that the first
  // registration was not replaced.
  EXPECT_EQ(registry().find_item("doors:door_wood")->description, "Wooden Door");
}

TEST_F(RegisterDoor, EachGameDoorHasItsTwoByThreeRecipe) {
  for (const GameDoor& door : game_doors) {
    const std::vector<const engine::CraftDef*> recipes = server().recipes().recipes_for(door.name);
    // Asserted before recipes[0] is read, since indexing an empty vector is undefined; it also
    // rules out a second recipe for the same door.
    ASSERT_EQ(recipes.size(), 1u) << door.name;
    const std::vector<std::string> pair{door.material, door.material};
    EXPECT_EQ(recipes[0]->kind, engine::CraftKind::shaped);
    EXPECT_EQ(recipes[0]->output, door.name);
    // Three rows of two cells, so a door takes six of its material; for steel that is six
    // default:steel_ingot.
    EXPECT_EQ(recipes[0]->rows, (std::vector<std::vector<std::string>>{pair, pair, pair}));
  }
}

}  // namespace
}  // namespace doors_tests
