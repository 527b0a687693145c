// Doors in use: placing (room, protection, the right leaf, creative mode), toggling (facing
// maps, sounds, lone halves), owner-only doors and digging both halves as one.
#include <string>
#include <vector>

#include "doors_game.hpp"
#include "engine/sound.hpp"

namespace doors_tests {
namespace {

using Door = DoorsGame;

// Both the name of the item and the prefix of its node names, as in "doors:door_wood_b_1".
const std::string wood = "doors:door_wood";

// Keeps the order in which the sounds were played, so one comparison checks a whole sequence of
// toggles.
std::vector<std::string> heard_names(const engine::Server& server) {
  std::vector<std::string> names;
  for (const engine::SoundEvent& event : server.sounds().events()) {
    if (event.action == engine::SoundAction::play) names.push_back(event.name);
  }
  return names;
}

// A look direction in degrees and the param2 it should give both halves.
struct FacingCase {
  double yaw;
  int facing;
};

TEST_F(Door, PlacingSetsBothHalvesFacingThePlacersLookAndTakesOneItem) {
  // Yaw 0 looks along +z, 90 along -x.
  const FacingCase cases[] = {{0, 0}, {-90, 1}, {180, 2}, {90, 3}};
  engine::Player& player = join("alice");
  for (const FacingCase& c : cases) {
    // Clears the door of the round before, as place_door needs both cells replaceable.
    map().set_node(lower, {});
    map().set_node(upper, {});
    player.set_look(c.yaw, 0);
    const engine::ItemStack left = place({wood, 3}, &player, {101, floor_y, 101});
    EXPECT_EQ(left, engine::ItemStack(wood, 2)) << c.yaw;
    EXPECT_EQ(map().get_node(lower),
              (engine::Node{.name = wood + "_b_1", .param2 = static_cast<std::uint8_t>(c.facing)}));
    EXPECT_EQ(map().get_node(upper),
              (engine::Node{.name = wood + "_t_1", .param2 = static_cast<std::uint8_t>(c.facing)}));
    // A left leaf never writes "right", and a missing integer reads as 0.
    EXPECT_EQ(map().meta(lower).integer("right"), 0);
  }
}

// Each step runs into a different early return of place_door. The stack must come back whole and
// the other cell must stay air, because both cells are checked before either is written.
TEST_F(Door, PlacingWithoutRoomOrWithoutAPlayerChangesNothing) {
  engine::Player& player = join("alice");
  const engine::ItemStack stack(wood, 5);

  map().set_node(upper, {.name = "default:stone"});  // no room two high
  EXPECT_EQ(place(stack, &player, {101, floor_y, 101}), stack);
  EXPECT_EQ(name_at(lower), "air");

  map().set_node(upper, {});
  // buildable_to finds no definition for this name and answers false, so an unknown node is never
  // overwritten.
  map().set_node(lower, {.name = "no_such:node"});  // unregistered: not buildable to
  EXPECT_EQ(place(stack, &player, {101, floor_y, 101}), stack);
  EXPECT_EQ(name_at(upper), "air");

  map().set_node(lower, {});
  EXPECT_EQ(place(stack, nullptr, {101, floor_y, 101}), stack);
  // Calls the hook directly with an empty PointedThing. It is not of type node, which place_door
  // tests before it touches the map.
  const engine::ItemDef& item = *registry().find_item(wood);
  EXPECT_EQ(item.place_action(stack, &player, {}), stack);  // nothing pointed at
  EXPECT_EQ(name_at(lower), "air");
  EXPECT_EQ(name_at(upper), "air");
}

TEST_F(Door, PlacingIntoAReplaceableNodeReplacesIt) {
  engine::Player& player = join("alice");
  // Grass in the upper cell shows that room means a replaceable node, not necessarily air.
  map().set_node(upper, {.name = "default:grass_3"});
  (void)place_door(wood, player, 101, 101);
  EXPECT_EQ(name_at(upper), wood + "_t_1");
}

TEST_F(Door, ProtectedHalfRefusesThePlacingAndReportsAtTheLowerPosition) {
  engine::Player& player = join("alice");
  // Protects the upper cell alone. The violation is still expected at the lower one, because
  // place_door reports that position whichever half is protected.
  map().set_protection_rule([](const engine::NodePos& pos, const std::string& name) {
    return pos == upper && name == "alice";
  });
  const engine::ItemStack stack(wood, 1);
  EXPECT_EQ(place(stack, &player, {101, floor_y, 101}), stack);
  EXPECT_EQ(name_at(lower), "air");
  // Both halves are tested in one condition, so a refused placing leaves one report, not one for
  // each half.
  ASSERT_EQ(map().violations().size(), 1u);
  EXPECT_EQ(map().violations()[0], (engine::ProtectionViolation{lower, "alice"}));
}

TEST_F(Door, PointingAtANodeWithItsOwnActionRunsItInstead) {
  engine::Player& player = join("alice");
  (void)place_door(wood, player, 101, 101);
  // Aiming a second door at the first one's lower half uses that door.
  const engine::ItemStack left = place({wood, 1}, &player, lower);
  // The door's on_rightclick returns nothing, so place_door hands back the stack it was given,
  // with no item taken.
  EXPECT_EQ(left, engine::ItemStack(wood, 1));
  EXPECT_EQ(name_at(lower), wood + "_b_2");
  EXPECT_EQ(name_at(upper + engine::NodePos{0, 1, 0}), "air");
  EXPECT_EQ(heard_names(server()), std::vector<std::string>{"doors_door_open"});
}

TEST_F(Door, BesideADoorOrTrapdoorTheNewDoorIsTheRightLeaf) {
  engine::Player& player = join("alice");  // facing 0: the neighbour is at x - 1
  // Only the group "door" of the neighbour counts, not its kind, half or state. Hence an upper
  // steel half in state 2 and an open trapdoor serve as well as a lower half would.
  for (const std::string neighbour : {"doors:door_steel_t_2", "doors:trapdoor_open"}) {
    map().set_node(lower, {});
    map().set_node(upper, {});
    map().set_node(lower - engine::NodePos{1, 0, 0}, {.name = neighbour});
    (void)place_door(wood, player, 101, 101);
    // The mirrored leaf differs by its state, not by its facing: param2 is still the 0 of the
    // placer's look, and turns only when the door is toggled.
    EXPECT_EQ(map().get_node(lower), (engine::Node{.name = wood + "_b_2", .param2 = 0}))
        << neighbour;
    EXPECT_EQ(map().get_node(upper), (engine::Node{.name = wood + "_t_2", .param2 = 0}));
    EXPECT_EQ(map().meta(lower).integer("right"), 1);
    EXPECT_EQ(map().meta(upper).integer("right"), 1);
  }
  // A node of another kind there leaves a left leaf.
  map().set_node(lower, {});
  map().set_node(upper, {});
  map().set_node(lower - engine::NodePos{1, 0, 0}, {.name = "default:wood"});
  (void)place_door(wood, player, 101, 101);
  EXPECT_EQ(name_at(lower), wood + "_b_1");
}

// The neighbour column spells out the offsets of neighbour_pos, so a change to that table has to
// be made here too.
struct NeighbourCase {
  double yaw;
  int facing;
  engine::NodePos neighbour;  // from the lower half
};

TEST_F(Door, TheRightLeafNeighbourLiesOnTheSideThatItsFacingNames) {
  const NeighbourCase cases[] = {
      {0, 0, {-1, 0, 0}}, {-90, 1, {0, 0, 1}}, {180, 2, {1, 0, 0}}, {90, 3, {0, 0, -1}}};
  engine::Player& player = join("alice");
  for (const NeighbourCase& c : cases) {
    const auto f = static_cast<std::uint8_t>(c.facing);
    player.set_look(c.yaw, 0);
    // A trapdoor on the opposite side leaves a left leaf.
    for (const int side : {-1, 1}) {
      // Clears the cells on both sides as well, so the trapdoor set next is the only one on this
      // axis.
      for (const engine::NodePos& pos : {lower, upper, lower + c.neighbour, lower - c.neighbour}) {
        map().set_node(pos, {});
      }
      // For facing 1 the neighbour is {0, 0, 1}: side 1 puts the trapdoor at z + 1 and the door
      // starts in state 2, while side -1 puts it at z - 1, where place_door does not look, and the
      // door starts in state 1.
      map().set_node(lower + engine::NodePos{side * c.neighbour.x, 0, side * c.neighbour.z},
                     {.name = "doors:trapdoor"});
      (void)place_door(wood, player, 101, 101);
      const std::string state = side == 1 ? "2" : "1";
      EXPECT_EQ(map().get_node(lower), (engine::Node{.name = wood + "_b_" + state, .param2 = f}))
          << "facing " << c.facing << " side " << side;
      EXPECT_EQ(map().get_node(upper), (engine::Node{.name = wood + "_t_" + state, .param2 = f}));
      EXPECT_EQ(map().meta(upper).integer("right"), side == 1 ? 1 : 0);
    }
  }
}

TEST_F(Door, CreativeModeKeepsTheItem) {
  // setting_on reads this when the door is placed, so it only has to be set before the placing,
  // not before the mod loads.
  game_.settings().set("creative_mode", "true");
  engine::Player& player = join("alice");
  EXPECT_EQ(place({wood, 1}, &player, {101, floor_y, 101}), engine::ItemStack(wood, 1));
  EXPECT_EQ(name_at(lower), wood + "_b_1");
}

TEST_F(Door, LeftAndRightLeavesOpenOnTheirFirstUseAndCloseOnTheSecond) {
  engine::Player& player = join("alice");
  (void)place_door(wood, player, 101, 101);
  // Facing 0, the leaf at x + 1 has the first door at its x - 1: it is the right leaf.
  (void)place_door(wood, player, 102, 101);
  const engine::NodePos right_lower{102, floor_y + 1, 101};
  ASSERT_EQ(name_at(right_lower), wood + "_b_2");

  // A toggle opens when (state == 1) differs from "right". The left leaf goes from 1 to 2 (true
  // against false, open) and back (false against false, close). The right leaf goes from 2 to 1
  // (false against true, open) and back (true against true, close).
  use(lower, &player);
  use(upper, &player);
  use(right_lower, &player);
  use(right_lower + engine::NodePos{0, 1, 0}, &player);
  EXPECT_EQ(heard_names(server()),
            (std::vector<std::string>{"doors_door_open", "doors_door_close", "doors_door_open",
                                      "doors_door_close"}));
  // The sound comes from the half that was used. Gain and distance are written out as numbers, so
  // changing toggle_gain or toggle_hear_distance fails here.
  const engine::SoundEvent& first = server().sounds().events().front();
  EXPECT_EQ(first.params.pos, engine::Vec3::of(lower));
  EXPECT_DOUBLE_EQ(first.params.gain, 0.3);
  EXPECT_DOUBLE_EQ(first.params.max_hear_distance, 10);
  EXPECT_FALSE(first.params.looped);
}

TEST_F(Door, TwoUsesBringTheDoorBackToItsStateAndFacing) {
  engine::Player& player = join("alice");
  for (int facing = 0; facing < 4; ++facing) {
    const auto f = static_cast<std::uint8_t>(facing);
    // Sets the halves directly, which gives every facing without turning the player. Names and
    // states must match, or toggle_door would refuse the pair.
    map().set_node(lower, {.name = wood + "_b_1", .param2 = f});
    map().set_node(upper, {.name = wood + "_t_1", .param2 = f});
    use(lower, &player);
    // Facing 3 wraps to 0 on the way out, and the way back gives (0 + 3) % 4 = 3 again.
    const auto turned = static_cast<std::uint8_t>((facing + 1) % 4);
    EXPECT_EQ(map().get_node(lower), (engine::Node{.name = wood + "_b_2", .param2 = turned}));
    EXPECT_EQ(map().get_node(upper), (engine::Node{.name = wood + "_t_2", .param2 = turned}));
    // The way back uses the other half, which shows that either one toggles the whole door.
    use(upper, &player);
    EXPECT_EQ(map().get_node(lower), (engine::Node{.name = wood + "_b_1", .param2 = f}));
    EXPECT_EQ(map().get_node(upper), (engine::Node{.name = wood + "_t_1", .param2 = f}));
  }
}

TEST_F(Door, AFacingOutsideTheMapsBecomesZero) {
  engine::Player& player = join("alice");
  // Without the range test in toggled_facing, state 2 would turn 7 into (7 + 3) % 4 = 2. The
  // expected 0 tells the two apart.
  map().set_node(lower, {.name = wood + "_b_2", .param2 = 7});
  map().set_node(upper, {.name = wood + "_t_2", .param2 = 7});
  use(lower, &player);
  EXPECT_EQ(map().get_node(lower), (engine::Node{.name = wood + "_b_1", .param2 = 0}));
  EXPECT_EQ(map().get_node(upper), (engine::Node{.name = wood + "_t_1", .param2 = 0}));
}

// Depends on toggle_door using swap_node for both halves. If the owner were lost on a toggle, the
// placer could no longer use or dig the door.
TEST_F(Door, TogglingKeepsTheMetadataWithTheDoor) {
  engine::Player& player = join("alice");
  (void)place_door("doors:door_steel", player, 101, 101);
  // Written by hand, as a door placed with no neighbour has no "right" of its own. Here it only
  // affects which sound plays.
  map().meta(lower).set_integer("right", 1);
  use(lower, &player);
  EXPECT_EQ(map().meta(lower).text("doors_owner"), "alice");
  EXPECT_EQ(map().meta(upper).text("infotext"), "Owned by alice");
  EXPECT_EQ(map().meta(lower).integer("right"), 1);
}

TEST_F(Door, ALoneHalfOrAMismatchedPartnerDoesNotToggle) {
  engine::Player& player = join("alice");
  map().set_node(lower, {.name = wood + "_b_1", .param2 = 2});
  use(lower, &player);  // nothing above
  // The lower half now looks for "_t_1" and finds "_t_2", and the upper one looks for "_b_2" and
  // finds "_b_1", so using either changes nothing.
  map().set_node(upper, {.name = wood + "_t_2", .param2 = 2});
  use(lower, &player);  // the partner of another state
  use(upper, &player);
  EXPECT_EQ(map().get_node(lower), (engine::Node{.name = wood + "_b_1", .param2 = 2}));
  EXPECT_EQ(map().get_node(upper), (engine::Node{.name = wood + "_t_2", .param2 = 2}));
  // The partner check comes before the sound, so a refused toggle is silent too.
  EXPECT_TRUE(server().sounds().events().empty());
}

TEST_F(Door, SteelDoorOpensClosesAndDigsOnlyForItsPlacer) {
  engine::Player& alice = join("alice");
  engine::Player& bob = join("bob");
  (void)place_door("doors:door_steel", alice, 101, 101);
  // The owner is stored on both halves because is_owner reads the metadata of the half that was
  // clicked or dug, not of its partner.
  EXPECT_EQ(map().meta(lower).text("doors_owner"), "alice");
  EXPECT_EQ(map().meta(upper).text("doors_owner"), "alice");
  EXPECT_EQ(map().meta(lower).text("infotext"), "Owned by alice");

  use(lower, &bob);
  // A use without a player has no name to compare and counts as not the owner.
  use(upper, nullptr);
  EXPECT_EQ(name_at(lower), "doors:door_steel_b_1");
  EXPECT_TRUE(server().sounds().events().empty());

  const engine::NodeDef& def = *registry().find_node("doors:door_steel_b_1");
  // Asks the hook itself, so neither tool nor dig groups play a part in the answer.
  EXPECT_FALSE(def.can_dig(lower, &bob));
  EXPECT_FALSE(def.can_dig(lower, nullptr));
  EXPECT_TRUE(def.can_dig(lower, &alice));

  use(upper, &alice);
  EXPECT_EQ(name_at(lower), "doors:door_steel_b_2");
  use(lower, &alice);
  EXPECT_EQ(name_at(lower), "doors:door_steel_b_1");
}

TEST_F(Door, OtherDoorsLetAnyoneUseAndDigThem) {
  engine::Player& alice = join("alice");
  engine::Player& bob = join("bob");
  (void)place_door(wood, alice, 101, 101);
  // Nothing is stored for a door that anyone may use; can_dig_door answers true without reading
  // the owner.
  EXPECT_EQ(map().meta(lower).text("doors_owner"), "");
  EXPECT_TRUE(registry().find_node(wood + "_t_1")->can_dig(upper, &bob));
  use(upper, &bob);
  EXPECT_EQ(name_at(lower), wood + "_b_2");
}

// Only the lower half has a drop. Digging the upper one must therefore bring the item through
// dig_partner, and digging the lower one must not add a second.
TEST_F(Door, DiggingEitherHalfRemovesTheDoorAndYieldsOneItem) {
  for (const engine::NodePos& dug : {lower, upper}) {
    for (const int state : {1, 2}) {
      const std::string s = std::to_string(state);
      map().set_node(lower, {.name = wood + "_b_" + s});
      map().set_node(upper, {.name = wood + "_t_" + s});
      // The height and the state make the name unique, so each round counts items in the inventory
      // of a new player.
      engine::Player& player = join("digger" + std::to_string(dug.y) + s);
      ASSERT_TRUE(engine::full_dig(server(), dug, map().get_node(dug), &player));
      EXPECT_EQ(name_at(lower), "air") << dug.y << " " << state;
      EXPECT_EQ(name_at(upper), "air");
      EXPECT_EQ(player.inventory().list("main")[0], engine::ItemStack(wood, 1));
      // With one item in the first slot, an empty second slot rules out a further drop.
      EXPECT_TRUE(player.inventory().list("main")[1].empty());
    }
  }
}

TEST_F(Door, ASteelDoorIsDugOnlyByItsPlacer) {
  engine::Player& alice = join("alice");
  engine::Player& bob = join("bob");
  (void)place_door("doors:door_steel", alice, 101, 101);
  for (engine::Player* player : {&alice, &bob}) {
    // Both get a tool able to dig the door: a steel pick digs cracky up to level 2, and the steel
    // door is cracky 1 at level 2. Bob's refusal is then due to ownership alone.
    player->set_wielded({"default:pick_steel", 1});
  }
  EXPECT_FALSE(engine::full_dig(server(), upper, map().get_node(upper), &bob));
  EXPECT_EQ(name_at(upper), "doors:door_steel_t_1");
  EXPECT_EQ(name_at(lower), "doors:door_steel_b_1");

  // The upper half drops nothing itself. The item comes from the lower half, which dig_partner
  // digs on behalf of alice, and its own owner check lets her through.
  ASSERT_TRUE(engine::full_dig(server(), upper, map().get_node(upper), &alice));
  EXPECT_EQ(name_at(upper), "air");
  EXPECT_EQ(name_at(lower), "air");
  EXPECT_TRUE(alice.inventory().contains("main", {"doors:door_steel", 1}));
}

TEST_F(Door, DiggingALoneHalfDigsOnlyThatHalf) {
  engine::Player& player = join("alice");
  map().set_node(upper, {.name = wood + "_t_1"});
  // The names would match as partners, but an upper half looks for its lower half below, never
  // above.
  map().set_node(upper + engine::NodePos{0, 1, 0}, {.name = wood + "_b_1"});
  ASSERT_TRUE(engine::full_dig(server(), upper, map().get_node(upper), &player));
  EXPECT_EQ(name_at(upper), "air");
  // A lower half above an upper one is no partner of it.
  EXPECT_EQ(name_at(upper + engine::NodePos{0, 1, 0}), wood + "_b_1");
  // A lone upper half yields no item, since its drop is nothing and there is no lower half to dig.
  EXPECT_TRUE(player.inventory().is_empty("main"));
}

}  // namespace
}  // namespace doors_tests
