// The catalogue's behaviours as a player meets them through the engine's placing, digging and
// eating: grass placing, dig-up, leaves drops and marks, aliases, torch mounting, rotating
// placement, the apple, and which tools dig the cloud and the metal blocks.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "default_game.hpp"
#include "engine/actions.hpp"
#include "engine/items.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"

namespace default_tests {
namespace {

using engine::ItemStack;
using engine::Node;
using engine::NodePos;

// Offsets to add to a position; y is the vertical axis.
constexpr NodePos up{0, 1, 0};
constexpr NodePos down{0, -1, 0};

// Runs each test against a fresh game with one joined player, anna. Tests set nodes around origin,
// give her a stack with hold, act through place, dig or use, then read back the map, her inventory
// and the dropped items.
class Behaviour : public DefaultGame {
 protected:
  // The base class is constructed before the members, so the game is already there for anna to
  // join in the initializer.
  Behaviour() : anna_(game_.join("anna")) {
    // Close enough to reach every node of the box.
    player().set_pos(engine::Vec3::of(origin + NodePos{0, 0, -2}));
    // The last hotbar slot, so what digging gives fills the list from its first slot.
    anna_.wield(wield_slot);
  }

  // Counted from 0. The constructor selects this slot and main_list leaves it out, so both have to
  // use the same constant.
  static constexpr int wield_slot = engine::hotbar_size - 1;

  [[nodiscard]] engine::Player& player() { return anna_.player(); }
  [[nodiscard]] engine::Inventory& inventory() { return player().inventory(); }

  // Takes the value without looking at a parse failure, so pass it item strings the registry can
  // read.
  [[nodiscard]] ItemStack parse(const std::string& text) {
    return ItemStack::parse(registry(), text).value();
  }

  // The non-empty stacks of the player's "main" list but the wielded one, as item strings.
  [[nodiscard]] std::vector<std::string> main_list() {
    std::vector<std::string> stacks;
    const std::vector<ItemStack> list = inventory().list("main");
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      // The slot is skipped by index, not by content, so an item that landed in the wielded slot
      // would go unnoticed here.
      if (i != wield_slot && !list[i].empty()) stacks.push_back(list[i].to_string());
    }
    return stacks;
  }

  // Replaces the whole list, the wielded slot included. Call it before hold, or the tool just
  // given is lost.
  void clear_main() {
    inventory().set_list("main", std::vector<ItemStack>(engine::main_list_size));
  }

  // The stacks of the dropped items within half a node of pos, as item strings.
  [[nodiscard]] std::vector<std::string> dropped_at(const NodePos& pos) {
    std::vector<std::string> stacks;
    // Neighbouring node centres lie 1 apart, so a radius of 0.5 keeps the items of one height in a
    // column separate from the next.
    for (engine::ObjectHandle& object :
         server().objects().objects_in_radius(engine::Vec3::of(pos), 0.5)) {
      // The cast gives null for objects of other kinds, such as players, and those are passed
      // over.
      const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic());
      if (item != nullptr) stacks.push_back(item->stack().to_string());
    }
    return stacks;
  }

  // A column of the node, height nodes high, standing on sand at origin.
  void build_column(const std::string& name, int height) {
    // Nothing above the requested height is cleared, so a caller that builds several columns in
    // one test has to empty the space first.
    map().set_node(origin + down, {.name = "default:sand"});
    for (int dy = 0; dy < height; ++dy) map().set_node(origin + NodePos{0, dy, 0}, {.name = name});
  }

  testkit::PlayerDriver anna_;
};

// The random source is not seeded here, so any of the five stages is accepted; the exact part of
// the test is the count.
TEST_F(Behaviour, GrassPlacingTakesOneFromTheHeldStackAndPlacesARandomStage) {
  map().set_node(origin + down, {.name = "default:dirt"});
  struct Case {
    int held;
    int left;
  };
  // place_grass works out the held count less one, plus what is left of the single item it passed
  // on. From 99 that is 99 - 1 + 0 = 98, and from 1 it is 0, an empty hand.
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{99, 98}}) {
    map().set_node(origin, {});
    anna_.hold(ItemStack("default:grass_1", c.held));
    ASSERT_TRUE(anna_.place(origin + down).ok());
    const std::string placed = map().get_node(origin).name;
    EXPECT_TRUE(placed == "default:grass_1" || placed == "default:grass_2" ||
                placed == "default:grass_3" || placed == "default:grass_4" ||
                placed == "default:grass_5")
        << placed;
    const ItemStack wielded = player().wielded();
    EXPECT_EQ(wielded.count(), c.left) << c.held;
    // An empty stack has no name worth checking, so the name is compared just when something is
    // left.
    if (c.left > 0) {
      EXPECT_EQ(wielded.name(), "default:grass_1");
    }
  }
}

TEST_F(Behaviour, GrassPlacingDrawsEveryStage) {
  map().set_node(origin + down, {.name = "default:dirt"});
  // A fixed seed makes the 60 draws the same on every run, so the test cannot fail by chance now
  // and then.
  game_.env().random().reseed(11);
  std::map<std::string, int> seen;
  anna_.hold(ItemStack("default:grass_1", 99));
  // origin is not cleared between rounds: grass is replaceable, so the next placing overwrites the
  // last one.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(anna_.place(origin + down).ok());
    ++seen[map().get_node(origin).name];
  }
  // This has to come before the loop below, because indexing the map with a missing stage would
  // insert it and bring the size to 5 regardless.
  EXPECT_EQ(seen.size(), 5U);
  for (int stage = 1; stage <= 5; ++stage) {
    EXPECT_GT(seen["default:grass_" + std::to_string(stage)], 0) << stage;
  }
  EXPECT_EQ(player().wielded().count(), 99 - 60);
}

TEST_F(Behaviour, GrassPlacingThatPlacesNothingOrKeepsTheItemKeepsTheCount) {
  // Without solid support under the target nothing is placed.
  map().set_node(origin, {.name = "default:torch", .param2 = 1});
  anna_.hold(ItemStack("default:grass_1", 3));
  // The action reports ok even though nothing was placed, so the map and the stack have to be
  // checked. The one item comes back whole, giving 3 - 1 + 1 = 3.
  ASSERT_TRUE(anna_.place(origin).ok());
  EXPECT_EQ(map().get_node(origin + up).name, "air");
  EXPECT_EQ(player().wielded().to_string(), "default:grass_1 3");

  // In creative mode the placing keeps the item.
  map().set_node(origin, {.name = "default:dirt"});
  // The engine now hands back the single item after placing it, so the count works out as 1 - 1 +
  // 1 = 1.
  game_.settings().set("creative_mode", "true");
  anna_.hold(ItemStack("default:grass_1", 1));
  ASSERT_TRUE(anna_.place(origin).ok());
  // The stage is random, so the check is just that something was placed.
  EXPECT_NE(map().get_node(origin + up).name, "air");
  EXPECT_EQ(player().wielded().to_string(), "default:grass_1");
}

// One column to build and the height at which to dig it.
struct ColumnCase {
  std::string name;
  int height;
  int dug;            // the height of the dug node, from 0
  std::string cover;  // a node of another kind on top of the column; "" = none
};

TEST_F(Behaviour, DiggingAColumnNodeDigsEveryLikeNodeAboveIntoTheDiggersInventory) {
  // Cases dig at the bottom, in the middle and at the top. The last two put the other column plant
  // on top, to show that digging up stops at a node of a different name.
  const ColumnCase cases[] = {
      {"default:cactus", 3, 0, ""},
      {"default:cactus", 3, 1, ""},
      {"default:cactus", 4, 3, ""},
      {"default:papyrus", 3, 0, ""},
      {"default:papyrus", 4, 1, ""},
      {"default:cactus", 2, 0, "default:papyrus"},
      {"default:papyrus", 2, 0, "default:cactus"},
  };
  for (const ColumnCase& c : cases) {
    const std::string label = c.name + " dug at " + std::to_string(c.dug) + " of " +
                              std::to_string(c.height) +
                              (c.cover.empty() ? "" : " under " + c.cover);
    // Five heights cover the tallest column, 4 nodes, and clear whatever the previous case left
    // standing, its cover included.
    for (int dy = 0; dy < 5; ++dy) map().set_node(origin + NodePos{0, dy, 0}, {});
    build_column(c.name, c.height);
    if (!c.cover.empty()) map().set_node(origin + NodePos{0, c.height, 0}, {.name = c.cover});
    clear_main();
    anna_.hold({});
    ASSERT_TRUE(anna_.dig(origin + NodePos{0, c.dug, 0}).ok()) << label;
    // The dug node and those above it arrive as one merged stack: a cactus column of 3 dug at
    // height 1 gives "default:cactus 2".
    EXPECT_EQ(main_list(),
              std::vector<std::string>{ItemStack(c.name, c.height - c.dug).to_string()})
        << label;
    for (int dy = 0; dy < c.height; ++dy) {
      // Nodes below the dug one must be untouched; from the dug height up they must be gone.
      EXPECT_EQ(map().get_node(origin + NodePos{0, dy, 0}).name, dy < c.dug ? c.name : "air")
          << label << ", height " << dy;
    }
    // The cover keeps its place even though the column under it has been removed.
    if (!c.cover.empty()) {
      EXPECT_EQ(map().get_node(origin + NodePos{0, c.height, 0}).name, c.cover) << label;
    }
  }
}

TEST_F(Behaviour, DigUpDropsWhatAFullInventoryCannotTake) {
  build_column("default:papyrus", 3);
  // Every slot holds a full stack of another item, the wielded one too, so papyrus finds neither
  // an empty slot nor a stack to join.
  inventory().set_list("main",
                       std::vector<ItemStack>(engine::main_list_size, parse("default:dirt 99")));
  ASSERT_TRUE(anna_.dig(origin).ok());
  for (int dy = 0; dy < 3; ++dy) {
    const NodePos at = origin + NodePos{0, dy, 0};
    EXPECT_EQ(map().get_node(at).name, "air") << dy;
    // Each piece lies where its own node stood, so the drops are three single items and not one
    // stack at the height that was dug.
    EXPECT_EQ(dropped_at(at), std::vector<std::string>{"default:papyrus"}) << dy;
  }
}

TEST_F(Behaviour, LeavesAlwaysDropOneItemAndTheirSaplingAboutOneInTwenty) {
  const std::pair<const char*, const char*> kinds[] = {
      {"default:leaves", "default:sapling"},
      {"default:jungleleaves", "default:junglesapling"},
      {"default:pine_needles", "default:pine_sapling"},
  };
  // With a chance of 1 in 20, the variance is 2000 * 0.05 * 0.95 = 95 and the standard deviation
  // about 9.7. If this number changes, the bounds below have to be worked out again.
  constexpr int digs = 2000;
  for (const auto& [leaves, sapling] : kinds) {
    // Reseeding for each kind starts all three from the same random state, so their results do not
    // depend on the order of the kinds.
    game_.env().random().reseed(20);
    int saplings = 0;
    for (int i = 0; i < digs; ++i) {
      // The node is gone after each dig and has to be set again. full_dig is called directly,
      // which leaves out the player driver's own dig action.
      map().set_node(origin, {.name = leaves});
      // Emptying the list each round means that what main_list returns came from this dig alone.
      clear_main();
      ASSERT_TRUE(engine::full_dig(server(), origin, {.name = leaves}, &player())) << leaves;
      const std::vector<std::string> got = main_list();
      // A fatal check, because the lines below read got[0].
      ASSERT_EQ(got.size(), 1U) << leaves << " dig " << i;
      if (got[0] == sapling) {
        ++saplings;
      } else {
        EXPECT_EQ(got[0], leaves);
      }
    }
    // 100 expected; the bounds lie four standard deviations out.
    EXPECT_GT(saplings, 60) << leaves;
    EXPECT_LT(saplings, 140) << leaves;
  }
}

// What one dig of a node with a given tool must put into the player's inventory.
struct DropCase {
  std::string tool;  // "" = the hand
  std::string node;
  std::vector<std::string> drops;
};

TEST_F(Behaviour, DiggingGivesTheCataloguesDrops) {
  // Stage 4 grass and stage 1 grass give the same item by different ways: stage 4 has a drop set
  // in its row, while stage 1 has none and gives itself.
  const DropCase cases[] = {
      {"", "default:grass_4", {"default:grass_1"}},
      {"", "default:grass_1", {"default:grass_1"}},
      {"", "default:clay", {"default:clay_lump 4"}},
      {"default:pick_wood", "default:stone", {"default:cobble"}},
      {"default:pick_wood", "default:desert_stone", {"default:desert_cobble"}},
      {"", "default:dirt_with_snow", {"default:dirt"}},
      {"", "default:dirt_with_grass", {"default:dirt"}},
      {"default:pick_wood", "default:stone_with_coal", {"default:coal_lump"}},
      {"default:pick_stone", "default:stone_with_iron", {"default:iron_lump"}},
      {"default:pick_diamond", "default:stone_with_diamond", {"default:diamond"}},
      {"", "default:tree", {"default:tree"}},
  };
  for (const DropCase& c : cases) {
    // The ground goes in first, so a node that needs support has it from the start.
    map().set_node(origin + down, {.name = "default:dirt"});
    map().set_node(origin, {.name = c.node});
    clear_main();
    anna_.hold(c.tool.empty() ? ItemStack() : ItemStack(c.tool, 1));
    ASSERT_TRUE(anna_.dig(origin).ok()) << c.node;
    EXPECT_EQ(main_list(), c.drops) << c.node;
  }
}

TEST_F(Behaviour, LeavesPlacedThroughThePlacingCarryTheMarkAndSetLeavesDoNot) {
  map().set_node(origin + down, {.name = "default:dirt"});
  for (const char* name : {"default:leaves", "default:jungleleaves", "default:pine_needles"}) {
    // By a player.
    map().set_node(origin, {});
    anna_.hold(ItemStack(name, 2));
    ASSERT_TRUE(anna_.place(origin + down).ok());
    // Comparing whole nodes checks the name and the mark in param2 together.
    EXPECT_EQ(map().get_node(origin), (Node{.name = name, .param2 = 1})) << name;
    EXPECT_EQ(player().wielded().count(), 1) << name;
    // By code using the placing, without a player.
    map().set_node(origin, {});
    // Leaves get their mark without a placer as well. That sets them apart from the apple, whose
    // hook returns early when the placer is null.
    const engine::PlaceResult placed = engine::place_node_item(
        server(), ItemStack(name, 1), nullptr, engine::pointed_node_face(origin + down, up));
    ASSERT_TRUE(placed.placed) << name;
    EXPECT_EQ(map().get_node(origin), (Node{.name = name, .param2 = 1})) << name;
    // Set directly.
    map().set_node(origin, {.name = name});
    // Setting a node directly does not go through placing, so the after-placed hook that marks
    // leaves never runs.
    EXPECT_EQ(map().get_node(origin).param2, 0) << name;
  }
}

TEST_F(Behaviour, AnAppleIsMarkedWhenAPlayerPlacesItAndNotWhenCodeDoes) {
  map().set_node(origin + down, {.name = "default:dirt"});
  anna_.hold(ItemStack("default:apple", 2));
  ASSERT_TRUE(anna_.place(origin + down).ok());
  EXPECT_EQ(map().get_node(origin), (Node{.name = "default:apple", .param2 = 1}));
  EXPECT_EQ(player().wielded().count(), 1);

  map().set_node(origin, {});
  // With a null placer, mark_placed_apple returns before it sets the node again, so param2 stays 0
  // and the apple counts as a grown one.
  const engine::PlaceResult placed =
      engine::place_node_item(server(), ItemStack("default:apple", 1), nullptr,
                              engine::pointed_node_face(origin + down, up));
  ASSERT_TRUE(placed.placed);
  EXPECT_EQ(map().get_node(origin), (Node{.name = "default:apple", .param2 = 0}));
}

TEST_F(Behaviour, EatingAnAppleTakesOneAndHealsOne) {
  struct Case {
    int hp_before;
    int held;
    int hp_after;
  };
  // The apple's row heals 1, so 10 becomes 11. At full health the value stays at the maximum, yet
  // the apple is still used up.
  for (const Case c : {Case{10, 3, 11}, Case{19, 1, 20}, Case{engine::max_hp, 2, engine::max_hp}}) {
    player().set_hp(c.hp_before);
    anna_.hold(ItemStack("default:apple", c.held));
    ASSERT_TRUE(anna_.use().ok());
    EXPECT_EQ(player().hp(), c.hp_after) << c.hp_before;
    EXPECT_EQ(player().wielded().count(), c.held - 1) << c.hp_before;
  }
}

TEST_F(Behaviour, AliasStacksPlaceTheirTargets) {
  map().set_node(origin + down, {.name = "default:dirt_with_grass"});
  // "snow" is an alias, and the node that ends up in the map must carry the target's name,
  // "default:snow".
  anna_.hold(ItemStack("snow", 2));
  ASSERT_TRUE(anna_.place(origin + down).ok());
  EXPECT_EQ(map().get_node(origin).name, "default:snow");
  // The snow layer's own hook ran, as for the target's stack.
  EXPECT_EQ(map().get_node(origin + down).name, "default:dirt_with_snow");
  EXPECT_EQ(player().wielded().count(), 1);

  // The snow from the first half must go, so that the second placing has an empty target.
  map().set_node(origin, {});
  anna_.hold(ItemStack("default:mese_block", 1));
  ASSERT_TRUE(anna_.place(origin + down).ok());
  EXPECT_EQ(map().get_node(origin).name, "default:mese");
  EXPECT_TRUE(player().wielded().empty());
}

TEST_F(Behaviour, SnowPlacedOnGrassTurnsItSnowyAndOnOtherGroundChangesNothing) {
  // Stone under the ground, so sand stays where it is.
  map().set_node(origin + down + down, {.name = "default:stone"});
  // snow_on_grass compares the exact node name below, so plain dirt and sand have to come through
  // unchanged.
  for (const char* ground : {"default:dirt_with_grass", "default:dirt", "default:sand"}) {
    map().set_node(origin, {});
    map().set_node(origin + down, {.name = ground});
    anna_.hold(ItemStack("default:snow", 1));
    ASSERT_TRUE(anna_.place(origin + down).ok());
    EXPECT_EQ(map().get_node(origin).name, "default:snow") << ground;
    // ground is a plain character pointer; making it a std::string compares the text and not the
    // addresses.
    const std::string expected =
        std::string(ground) == "default:dirt_with_grass" ? "default:dirt_with_snow" : ground;
    EXPECT_EQ(map().get_node(origin + down).name, expected) << ground;
  }
}

TEST_F(Behaviour, FallingSandReplacesGrassItLandsOn) {
  const NodePos high = origin + NodePos{0, 3, 0};
  map().set_node(origin + down, {.name = "default:stone"});
  map().set_node(origin, {.name = "default:grass_3"});
  map().set_node(high, {.name = "default:sand"});
  // One node must have begun to fall; otherwise the checks after the wait would say nothing about
  // landing.
  ASSERT_EQ(engine::check_falling(server(), high), 1);
  // Gives the sand time to fall through the two empty nodes and settle before the map is read.
  game_.step(0.1, 50);
  EXPECT_EQ(map().get_node(origin).name, "default:sand");
  // Sand found here would mean it had come to rest on top of the grass instead of taking its
  // place.
  EXPECT_EQ(map().get_node(origin + up).name, "air");
}

TEST_F(Behaviour, FallingSandReplacesASnowLayerItLandsOn) {
  const NodePos high = origin + NodePos{0, 3, 0};
  map().set_node(origin + down, {.name = "default:stone"});
  map().set_node(origin, {.name = "default:snow"});
  map().set_node(high, {.name = "default:sand"});
  ASSERT_EQ(engine::check_falling(server(), high), 1);
  game_.step(0.1, 50);
  EXPECT_EQ(map().get_node(origin).name, "default:sand");
  // As with the grass, the sand must end up in the layer's own position and not one node higher.
  EXPECT_EQ(map().get_node(origin + up).name, "air");
}

// The hook is tied to the node being set up in the map and not to a player's placing, so snow that
// falls into place must turn the grass below snowy too.
TEST_F(Behaviour, SnowComingToRestOnGrassTurnsItSnowy) {
  const NodePos high = origin + NodePos{0, 3, 0};
  map().set_node(origin + down, {.name = "default:stone"});
  map().set_node(origin, {.name = "default:dirt_with_grass"});
  map().set_node(high, {.name = "default:snow"});
  ASSERT_EQ(engine::check_falling(server(), high), 1);
  game_.step(0.1, 50);
  // Grassy dirt is not replaceable like a grass plant or a snow layer, so the falling node stops
  // one above origin.
  EXPECT_EQ(map().get_node(origin + up).name, "default:snow");
  EXPECT_EQ(map().get_node(origin).name, "default:dirt_with_snow");
}

// One way of hanging a torch on the support at origin; face is just the label shown on failure.
struct MountCase {
  const char* face;
  NodePos face_dir;  // the face of the support the torch is placed against
};

TEST_F(Behaviour, ATorchDropsWhenTheNodeItHangsOnIsDug) {
  const MountCase cases[] = {
      {"floor", up}, {"ceiling", down}, {"wall +x", {1, 0, 0}}, {"wall -z", {0, 0, -1}}};
  for (const MountCase& c : cases) {
    const NodePos torch = origin + c.face_dir;
    map().set_node(origin, {.name = "default:stone"});
    map().set_node(torch, {});
    anna_.hold(ItemStack("default:torch", 2));
    ASSERT_TRUE(anna_.place(origin, c.face_dir).ok()) << c.face;
    const Node placed = map().get_node(torch);
    ASSERT_EQ(placed.name, "default:torch") << c.face;
    // The mounting points from the torch back to its support, opposite to the face it was placed
    // on: for the +x wall, face {1, 0, 0} must read back as {-1, 0, 0}.
    EXPECT_EQ(engine::dir_from_mounting(placed.param2), NodePos{} - c.face_dir) << c.face;
    EXPECT_EQ(player().wielded().count(), 1) << c.face;

    // Clears before the pick is given, so the list afterwards shows just what digging the stone
    // brought in.
    clear_main();
    anna_.hold(ItemStack("default:pick_wood", 1));
    ASSERT_TRUE(anna_.dig(origin).ok()) << c.face;
    EXPECT_EQ(map().get_node(torch).name, "air") << c.face;
    // The torch falls as an item in the world, while the stone's cobble goes to the digger; the
    // next check would fail if the torch had gone into the inventory.
    EXPECT_EQ(dropped_at(torch), std::vector<std::string>{"default:torch"}) << c.face;
    EXPECT_EQ(main_list(), std::vector<std::string>{"default:cobble"}) << c.face;
    for (engine::ObjectHandle& object :
         server().objects().objects_in_radius(engine::Vec3::of(torch), 0.5)) {
      // Leftover drops are removed so the next case starts without them. Players are passed over
      // because the search returns them too.
      if (!object.is_player()) object.remove();
    }
  }
}

TEST_F(Behaviour, ATorchIsNotPlacedAgainstANodeThatIsNotSolid) {
  // The sapling row sets solid to false, which is what rules it out as a support.
  map().set_node(origin, {.name = "default:sapling"});
  map().set_node(origin + down, {.name = "default:dirt"});
  anna_.hold(ItemStack("default:torch", 2));
  // A torch that finds no support is not an error: the action still reports ok, with the map and
  // the count of 2 unchanged.
  ASSERT_TRUE(anna_.place(origin, {1, 0, 0}).ok());
  EXPECT_EQ(map().get_node(origin + NodePos{1, 0, 0}).name, "air");
  EXPECT_EQ(player().wielded().count(), 2);
}

// One placement against the stone at origin, with the facing number it must store in param2.
struct RotationCase {
  NodePos face_dir;  // the pointed face of the stone at origin
  double yaw;        // 0 looks along +z, 90 along -x
  bool sneak;
  int facing;  // 4 * axis (0 up, 1 +x, 2 +z, 3 -x, 4 -z, 5 down) + turn
};

TEST_F(Behaviour, TrunksAndCactusTakeTheirFacingFromThePlacersLook) {
  // The facing is axis times 4 plus turn. Lying along -x is axis 3 with turn 0, so 12; upside down
  // and turned to +x is axis 5 with turn 1, so 21.
  const RotationCase cases[] = {
      {up, 0, false, 0},              // upright, turned to +z
      {up, 90, false, 3},             // upright, turned to -x
      {{1, 0, 0}, 90, false, 4 * 3},  // lying along -x
      {{0, 0, -1}, 0, false, 4 * 2},  // lying along +z
      {down, 270, false, 4 * 5 + 1},  // upside down, turned to +x
      {{1, 0, 0}, 180, true, 2},      // sneaking: upright against a side
      {up, 0, true, 4 * 2},           // sneaking: lying elsewhere
      {down, 90, true, 4 * 3},
  };
  for (const char* name :
       {"default:tree", "default:jungletree", "default:pinetree", "default:cactus"}) {
    for (const RotationCase& c : cases) {
      const NodePos target = origin + c.face_dir;
      map().set_node(origin, {.name = "default:stone"});
      map().set_node(target, {});
      // Look and sneak have to be set before placing, since the facing is worked out from them at
      // that moment.
      player().set_look(c.yaw, 0);
      player().set_sneak(c.sneak);
      anna_.hold(ItemStack(name, 3));
      ASSERT_TRUE(anna_.place(origin, c.face_dir).ok());
      // param2 is a single byte, and brace initialization refuses to narrow the int without the
      // cast.
      EXPECT_EQ(map().get_node(target),
                (Node{.name = name, .param2 = static_cast<std::uint8_t>(c.facing)}))
          << name << " yaw " << c.yaw << (c.sneak ? " sneaking" : "");
      EXPECT_EQ(player().wielded().count(), 2) << name;
    }
  }
}

TEST_F(Behaviour, ATrunkPlacedIntoAReplaceableNodeStandsUpright) {
  map().set_node(origin + down, {.name = "default:dirt"});
  map().set_node(origin, {.name = "default:grass_2"});
  player().set_look(90, 0);
  anna_.hold(ItemStack("default:tree", 1));
  // Pointing at the side of the grass still counts as placing on top.
  ASSERT_TRUE(anna_.place(origin, {1, 0, 0}).ok());
  // Facing 3 is upright and turned to -x. With the same look, the side of a solid node would give
  // 12, a trunk lying down, as in the rotation cases above.
  EXPECT_EQ(map().get_node(origin), (Node{.name = "default:tree", .param2 = 3}));
  EXPECT_TRUE(player().wielded().empty());
}

TEST_F(Behaviour, TheCloudCannotBeDugByTheHandOrAnyTool) {
  map().set_node(origin, {.name = "default:cloud"});
  std::vector<std::string> diggers{""};
  // The list comes from the registry, so a tool registered later is tried without a change here.
  // The empty name stands for the bare hand.
  for (const engine::ItemDef* tool : registry().tools()) diggers.push_back(tool->name);
  for (const std::string& tool : diggers) {
    anna_.hold(tool.empty() ? ItemStack() : ItemStack(tool, 1));
    const engine::Status status = anna_.dig(origin);
    EXPECT_FALSE(status.ok()) << tool;
    EXPECT_EQ(map().get_node(origin).name, "default:cloud") << tool;
  }
  // The list is not cleared between attempts, so this one check covers them all; the tool in hand
  // is left out by main_list.
  EXPECT_TRUE(main_list().empty());
}

// One try at digging a metal block, and whether it must succeed.
struct BlockDigCase {
  std::string tool;  // "" = the hand
  std::string node;
  bool digs;
};

TEST_F(Behaviour, TheGoldBlockNeedsNoToolLevelUnlikeTheSteelBlock) {
  // The wooden pick digs gold but not steel, and the stone pick digs both. The diamond axe shows
  // that a better material does not help when the tool is of the wrong kind.
  const BlockDigCase cases[] = {
      {"", "default:goldblock", false},
      {"", "default:steelblock", false},
      {"default:pick_wood", "default:goldblock", true},
      {"default:pick_wood", "default:steelblock", false},
      {"default:axe_diamond", "default:steelblock", false},
      {"default:pick_stone", "default:goldblock", true},
      {"default:pick_stone", "default:steelblock", true},
      {"default:pick_steel", "default:steelblock", true},
      {"default:pick_diamond", "default:steelblock", true},
  };
  for (const BlockDigCase& c : cases) {
    const std::string label = (c.tool.empty() ? "hand" : c.tool) + " on " + c.node;
    // Set again for each case, because a successful dig has removed the block.
    map().set_node(origin, {.name = c.node});
    clear_main();
    anna_.hold(c.tool.empty() ? ItemStack() : ItemStack(c.tool, 1));
    const engine::Status status = anna_.dig(origin);
    EXPECT_EQ(status.ok(), c.digs) << label;
    EXPECT_EQ(map().get_node(origin).name, c.digs ? "air" : c.node) << label;
    // A block that was dug gives itself back; a failed dig must leave the list empty.
    EXPECT_EQ(main_list(), c.digs ? std::vector<std::string>{c.node} : std::vector<std::string>{})
        << label;
    // The hand is an empty stack and has no wear to compare.
    if (!c.tool.empty()) {
      // A tool that dug takes wear; one that did not keeps none.
      EXPECT_EQ(player().wielded().wear() > 0, c.digs) << label;
    }
  }
}

}  // namespace
}  // namespace default_tests
