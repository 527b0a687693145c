/*
 * Drives placing, digging, eating, punching, drops and falling nodes through a test game and
 * compares the world, the inventory and the messages with expected values. load_test_mod registers
 * the t: nodes and items, and some of their hooks append to a call log kept in the script
 * environment, so tests can check the order in which hooks ran. The Actions fixture builds the
 * game, a stone floor and one joined player. Tests set nodes on the map, act through the player
 * driver or call the engine functions directly, and step the game where something has to fall.
 */
#include "engine/actions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::ItemStack;
using engine::Node;
using engine::NodeDef;
using engine::NodePos;
using engine::PointedThing;
using engine::Vec3;
using testkit::PlayerDriver;
using testkit::TestGame;

constexpr NodePos up{0, 1, 0};
constexpr NodePos down{0, -1, 0};
constexpr NodePos plus_x{1, 0, 0};
constexpr NodePos minus_x{-1, 0, 0};

[[nodiscard]] std::string node_text(const Node& node) {
  return node.name + " param2 " + std::to_string(node.param2);
}

// What the test nodes' hooks did, in order.
using Calls = std::vector<std::string>;

// Looks the log up in the environment's globals, so each TestGame has its own and tests do not see
// one another's calls. The assertion fails if load_test_mod has not defined the entry yet.
Calls& calls_of(engine::ScriptEnv& env) {
  Calls* calls = env.globals().get<Calls>("actions_test_calls");
  ENGINE_ASSERT(calls != nullptr);
  return *calls;
}

// Lists cracky alone, so a pick made here cannot dig crumbly nodes by itself. max_level separates
// the two picks: t:hardstone has level 2, which t:pick (0) does not reach and t:goodpick (2) does.
engine::ToolCaps pick_caps(int max_level) {
  return {.dig_groups = {
              {"cracky", {.times = {{1, 4.0}, {2, 2.0}}, .uses = 10, .max_level = max_level}}}};
}

// The test mod: a small catalogue of nodes, items and tools whose hooks record themselves.
void load_test_mod(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // Defined before the nodes are registered, since calls_of asserts that the log exists and a hook
  // may record as soon as its node is set.
  env.globals().define_value("actions_test_calls", Calls{});
  engine::Registry& registry = env.server()->registry();
  auto record = [&env](std::string call) { calls_of(env).push_back(std::move(call)); };

  registry.set_hand_tool_caps({.dig_groups = {{"crumbly", {.times = {{3, 1.0}}}},
                                              {"snappy", {.times = {{3, 0.5}}}},
                                              {"dig_immediate", {.times = {{3, 0.1}}}}}});
  // The entries differ in the property a test needs. Besides dig ratings, groups mark behaviour:
  // level raises the tool level needed, attached_node needs a support and falling_node drops
  // without one. Fields left out keep NodeDef's defaults, so t:cloud has no dig group and t:dirt
  // drops itself.
  const std::vector<std::pair<std::string, NodeDef>> nodes{
      {"t:stone", {.groups = {{"cracky", 2}}}},
      {"t:hardstone", {.groups = {{"cracky", 2}, {"level", 2}}}},
      {"t:dirt",
       {.groups = {{"crumbly", 3}},
        .sounds = {.dug = engine::SoundSpec{"t_dug", 0.5},
                   .place = engine::SoundSpec{"t_place", 1.0}}}},
      {"t:cloud", {}},
      {"t:water", {.groups = {{"crumbly", 3}}, .solid = false, .diggable = false}},
      {"t:grass",
       {.groups = {{"snappy", 3}, {"attached_node", 1}}, .solid = false, .replaceable = true}},
      {"t:leaves", {.groups = {{"snappy", 3}}, .solid = false}},
      {"t:sapling", {.groups = {{"snappy", 3}, {"attached_node", 1}}, .solid = false}},
      {"t:torch",
       {.groups = {{"dig_immediate", 3}, {"attached_node", 1}},
        .param2_use = engine::Param2Use::wall_mounted,
        .solid = false}},
      {"t:sand", {.groups = {{"crumbly", 3}, {"falling_node", 1}}}},
      {"t:chest",
       {.groups = {{"crumbly", 3}},
        .param2_use = engine::Param2Use::facing,
        .constructed =
            [&env](const NodePos& pos) {
              // Runs for a plain map().set_node as well, which is how the right-click test gets a
              // node with a form without placing it as a player.
              env.server()->map().meta(pos).set_text("formspec", "size[8,9]");
            }}},
      {"t:trunk", {.groups = {{"crumbly", 3}}, .param2_use = engine::Param2Use::facing}},
      {"t:button",
       {.groups = {{"crumbly", 3}},
        .on_rightclick = [record](const NodePos&, const Node&, engine::Player*,
                                  const ItemStack& stack,
                                  const PointedThing&) -> std::optional<ItemStack> {
          record("button clicked with " + stack.to_string());
          return ItemStack("t:gem", 1);
        },
        .on_punch = [record](const NodePos&, const Node&, engine::Player*,
                             const PointedThing&) { record("button punched"); }}},
      {"t:marker",
       {.groups = {{"crumbly", 3}},
        .constructed = [record](const NodePos&) { record("marker constructed"); },
        .after_placed =
            [record](const NodePos& pos, engine::Player*, const ItemStack& stack,
                     const PointedThing&) {
              // Logs the stack as the hook receives it. With two markers in hand the text ends in
              // "t:marker 2", so no item has been taken at this point.
              record("marker placed at " + engine::pos_text(pos) + " from " + stack.to_string());
              return true;
            }}},
      {"t:safe",
       {.groups = {{"crumbly", 3}},
        .can_dig = [](const NodePos&, engine::Player*) { return false; }}},
      {"t:relic",
       {.groups = {{"crumbly", 3}},
        .destructed = [record](const NodePos&) { record("relic destructed"); },
        .after_dug =
            [record](const NodePos&, const Node& old, const engine::NodeMeta& meta,
                     engine::Player* digger) {
              // The label is read from the meta handed in, because the node has already left the
              // map when this hook runs. digger may be null, as full_dig accepts a dig without a
              // player.
              record("relic dug: " + old.name + " label=" + meta.text("label") + " by " +
                     (digger != nullptr ? digger->player_name() : "nobody"));
            }}},
      {"t:ore",
       {.groups = {{"crumbly", 3}},
        .drop = engine::DropSpec::table(
            1, {{.items = {"t:gem", "t:gem"}, .rarity = 4}, {.items = {"t:dirt"}}})}},
      {"t:bush", {.groups = {{"crumbly", 3}}, .drop = engine::DropSpec::text("t:gem 3")}},
      {"t:husk", {.groups = {{"crumbly", 3}}, .drop = engine::DropSpec::text("")}},
  };
  for (const auto& [name, def] : nodes) ENGINE_ASSERT(registry.register_node(name, def).ok());
  ENGINE_ASSERT(registry.register_craft_item("t:gem", {}).ok());
  ENGINE_ASSERT(
      registry.register_craft_item("t:apple", {.use_action = engine::eat_action(5)}).ok());
  ENGINE_ASSERT(
      registry.register_craft_item("t:poison", {.use_action = engine::eat_action(-3)}).ok());
  ENGINE_ASSERT(registry.register_tool("t:pick", {.tool_caps = pick_caps(0)}).ok());
  ENGINE_ASSERT(registry.register_tool("t:goodpick", {.tool_caps = pick_caps(2)}).ok());
}

// Builds the options for a game whose one mod is the catalogue above, under the same name in mods
// and game_mods. The settings pass through, so a fixture can change them before the game is built.
testkit::TestGameOptions test_options(std::map<std::string, std::string> settings = {}) {
  testkit::TestGameOptions options;
  options.mods = {{"actions_test", load_test_mod}};
  options.game_mods = {{.name = "actions_test", .depends = {}, .optional_depends = {}}};
  options.settings = std::move(settings);
  return options;
}

// A game with one loaded block around the origin and a stone floor at y = 0 over x, z -4..4;
// the player stands on it at (0, 1, -3) looking along +z.
class Actions : public ::testing::Test {
 protected:
  // Takes the options by value so that a derived fixture can hand in its own. The world and the
  // player are left to SetUp, because ASSERT_TRUE can stop a test there but cannot be used in a
  // constructor.
  explicit Actions(testkit::TestGameOptions options = test_options()) : game(std::move(options)) {}

  void SetUp() override {
    ASSERT_TRUE(game.ok()) << game.error();
    // Loads -16 to 15 on each axis before the floor is written into it. Positions beyond, such as
    // z = 40, stay unloaded, and the reach test relies on that.
    map().load_area(NodePos{-16, -16, -16}, NodePos{15, 15, 15});
    for (int x = -4; x <= 4; ++x) {
      for (int z = -4; z <= 4; ++z) map().set_node(NodePos{x, 0, z}, Node{"t:stone"});
    }
    // player() dereferences driver, so it may be called only after this line.
    driver.emplace(game.join());
    player().set_pos({0, 1, -3});
    player().set_look(0, 0);
  }

  engine::Server& server() { return game.server(); }
  engine::Map& map() { return server().map(); }
  engine::Player& player() { return driver->player(); }
  Calls& calls() { return calls_of(game.env()); }
  [[nodiscard]] std::string node_at(const NodePos& pos) { return map().get_node(pos).name; }
  // The stacks of the player's "main" list as item strings, empty slots left out.
  [[nodiscard]] std::vector<std::string> main_items() {
    std::vector<std::string> items;
    for (const ItemStack& stack : player().inventory().list("main")) {
      if (!stack.empty()) items.push_back(stack.to_string());
    }
    return items;
  }
  // Dropped items in the world, as item strings in object order.
  [[nodiscard]] std::vector<std::string> dropped_items() {
    std::vector<std::string> items;
    for (const auto& object : server().objects().all_objects()) {
      if (const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic())) {
        items.push_back(item->stack().to_string());
      }
    }
    return items;
  }

  // Declared before driver and therefore destroyed after it, since members go in reverse order and
  // the driver works on this game.
  TestGame game;
  std::optional<PlayerDriver> driver;
};

// Placing.

struct PlaceCase {
  std::string label;
  std::vector<std::pair<NodePos, std::string>> setup;  // nodes set before placing
  std::string item;
  // The pointed node. The target is under + face, unless this node is replaceable and so becomes
  // the target itself.
  NodePos under;
  NodePos face;
  std::optional<NodePos> placed_at;  // nothing: refused
  int param2 = 0;
  std::string refusal = {};  // what place_refusal says beforehand for a refused case
};

TEST_F(Actions, PlacingPutsTheNodeWhereThePointedFaceSaysAndTakesOneItem) {
  // The table covers which cell is chosen, when a placement is refused, whether an attached node
  // has its support, and which param2 results. For the second chest the placer is 4 away in x and
  // 1 in z, so the x axis decides and 3 is expected. For torches param2 names the side of the
  // support: 1 is the floor, 0 the ceiling, 2 a wall on +x and 5 a wall on -z.
  const PlaceCase cases[] = {
      {"on top", {}, "t:stone", {0, 0, 0}, up, NodePos{0, 1, 0}},
      {"against a side", {{{2, 1, 0}, "t:stone"}}, "t:stone", {2, 1, 0}, minus_x, NodePos{1, 1, 0}},
      {"under", {{{0, 3, 0}, "t:stone"}}, "t:stone", {0, 3, 0}, down, NodePos{0, 2, 0}},
      {"into a replaceable pointed node",
       {{{0, 1, 0}, "t:grass"}},
       "t:stone",
       {0, 1, 0},
       up,
       NodePos{0, 1, 0}},
      {"in front of a face that is not free",
       {{{0, 1, 0}, "t:leaves"}},
       "t:stone",
       {0, 0, 0},
       up,
       std::nullopt,
       0,
       "(0,1,0) is taken by t:leaves."},
      {"against a node that is not registered",
       {{{0, 1, 0}, "t:nosuch"}},
       "t:stone",
       {0, 1, 0},
       up,
       std::nullopt,
       0,
       "There is nothing to place against at (0,1,0)."},
      {"attached on a node that is not solid",
       {{{0, 1, 0}, "t:leaves"}},
       "t:sapling",
       {0, 1, 0},
       up,
       std::nullopt,
       0,
       "t:sapling needs a solid node at (0,1,0) to hold it."},
      {"attached with nothing below",
       {{{2, 3, 0}, "t:stone"}},
       "t:sapling",
       {2, 3, 0},
       minus_x,
       std::nullopt,
       0,
       "t:sapling needs a solid node at (1,2,0) to hold it."},
      {"attached on solid ground", {}, "t:sapling", {0, 0, 0}, up, NodePos{0, 1, 0}},
      // The placer stands at (0, 1, -3): +z of the first node, +x of the second.
      {"facing toward the placer", {}, "t:chest", {0, 0, 0}, up, NodePos{0, 1, 0}, 0},
      {"facing toward a placer on the side", {}, "t:chest", {-4, 0, -2}, up, NodePos{-4, 1, -2}, 3},
      {"wall mounted on the floor", {}, "t:torch", {0, 0, 0}, up, NodePos{0, 1, 0}, 1},
      {"wall mounted on the ceiling",
       {{{0, 3, 0}, "t:stone"}},
       "t:torch",
       {0, 3, 0},
       down,
       NodePos{0, 2, 0},
       0},
      {"wall mounted on a +x wall",
       {{{2, 1, 0}, "t:stone"}},
       "t:torch",
       {2, 1, 0},
       minus_x,
       NodePos{1, 1, 0},
       2},
      {"wall mounted on a -z wall",
       {{{0, 1, -1}, "t:stone"}},
       "t:torch",
       {0, 1, -1},
       NodePos{0, 0, 1},
       NodePos{0, 1, 0},
       5},
      {"wall mounted where the wall is no support",
       {{{2, 1, 0}, "t:leaves"}},
       "t:torch",
       {2, 1, 0},
       minus_x,
       std::nullopt,
       0,
       "t:torch needs a solid node at (2,1,0) to hold it."},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [pos, name] : c.setup) map().set_node(pos, Node{name});
    driver->hold(ItemStack(c.item, 5));
    // Read before placing. In a refused case this is the cell in front of the face, the same one
    // the else branch compares again.
    const Node before = map().get_node(c.placed_at.value_or(c.under + c.face));
    const std::optional<std::string> refusal = engine::place_refusal(
        server(), player().wielded(), &player(), engine::pointed_node_face(c.under, c.face));
    EXPECT_EQ(refusal.value_or(""), c.refusal);
    // A refused placement still returns success here, because the player's action itself was
    // accepted. The outcome has to be read from the map and from the wielded stack.
    EXPECT_TRUE(driver->place(c.under, c.face));
    if (c.placed_at) {
      EXPECT_EQ(node_text(map().get_node(*c.placed_at)),
                c.item + " param2 " + std::to_string(c.param2));
      EXPECT_EQ(player().wielded(), ItemStack(c.item, 4));
    } else {
      EXPECT_EQ(node_text(map().get_node(c.under + c.face)), node_text(before));
      EXPECT_EQ(player().wielded(), ItemStack(c.item, 5));
    }
    // Back to the bare floor for the next case.
    for (int y = 1; y <= 3; ++y) {
      // Rows 1 to 3 are enough, since no case sets or places a node above y = 3 or beyond the
      // floor's edges. A leftover node would change the target or the support in a later case.
      for (int x = -4; x <= 4; ++x) {
        for (int z = -4; z <= 4; ++z) map().set_node(NodePos{x, y, z}, Node{"air"});
      }
    }
  }
  EXPECT_TRUE(map().violations().empty());
}

TEST_F(Actions, PlacingOnAProtectedCellReportsTheViolationAndPlacesNothing) {
  // The rule returns true for a protected cell. The player is called "singleplayer", not "owner",
  // so the one cell above the origin is closed to it.
  map().set_protection_rule(
      [](const NodePos& pos, const std::string& name) { return pos == up && name != "owner"; });
  driver->hold(ItemStack("t:stone", 5));
  EXPECT_EQ(engine::place_refusal(server(), player().wielded(), &player(),
                                  engine::pointed_node_face({0, 0, 0}, up)),
            "(0,1,0) is protected.");
  EXPECT_TRUE(map().violations().empty()) << "asking why records no violation";
  EXPECT_TRUE(driver->place({0, 0, 0}, up));
  EXPECT_EQ(node_at(up), "air");
  EXPECT_EQ(player().wielded(), ItemStack("t:stone", 5));
  ASSERT_EQ(map().violations().size(), 1U);
  EXPECT_EQ(map().violations()[0], (engine::ProtectionViolation{up, "singleplayer"}));
}

TEST_F(Actions, AfterPlacedRunsAfterConstructionAndItsTrueKeepsTheItem) {
  driver->hold(ItemStack("t:marker", 2));
  EXPECT_TRUE(driver->place({0, 0, 0}, up));
  EXPECT_EQ(node_at(up), "t:marker");
  EXPECT_EQ(calls(), (Calls{"marker constructed", "marker placed at (0,1,0) from t:marker 2"}));
  EXPECT_EQ(player().wielded(), ItemStack("t:marker", 2));
}

TEST_F(Actions, ARightClickActionOfThePointedNodeRunsInsteadUnlessSneaking) {
  map().set_node(up, Node{"t:button"});
  driver->hold(ItemStack("t:stone", 3));
  EXPECT_TRUE(driver->place(up, up));
  EXPECT_EQ(calls(), (Calls{"button clicked with t:stone 3"}));
  EXPECT_EQ(node_at({0, 2, 0}), "air");
  EXPECT_EQ(player().wielded(), ItemStack("t:gem", 1));  // the action's stack is wielded

  driver->hold(ItemStack("t:stone", 3));
  player().set_sneak(true);
  EXPECT_TRUE(driver->place(up, up));
  EXPECT_EQ(calls().size(), 1U);
  EXPECT_EQ(node_at({0, 2, 0}), "t:stone");
  EXPECT_EQ(player().wielded(), ItemStack("t:stone", 2));
}

TEST_F(Actions, RightClickingANodeWithAFormShowsItUnlessSneaking) {
  map().set_node(up, Node{"t:chest"});
  driver->hold(ItemStack("t:stone", 3));
  EXPECT_TRUE(driver->rightclick(up));
  ASSERT_TRUE(driver->shown_form().has_value());
  EXPECT_EQ(driver->shown_form()->node, up);
  EXPECT_EQ(node_at({0, 2, 0}), "air");
  EXPECT_EQ(player().wielded(), ItemStack("t:stone", 3));

  player().set_sneak(true);
  EXPECT_TRUE(driver->rightclick(up));
  // rightclick is given no face; the stone landing at (0,2,0) shows that it points at the top of
  // the node.
  EXPECT_EQ(node_at({0, 2, 0}), "t:stone");
}

TEST_F(Actions, CraftItemsWithoutAPlaceActionPlaceNothing) {
  driver->hold(ItemStack("t:gem", 3));
  EXPECT_TRUE(driver->place({0, 0, 0}, up));
  EXPECT_EQ(node_at(up), "air");
  EXPECT_EQ(player().wielded(), ItemStack("t:gem", 3));
}

class CreativeActions : public Actions {
 protected:
  CreativeActions() : Actions(test_options({{"creative_mode", "yes"}})) {}
};

TEST_F(CreativeActions, PlacingKeepsTheItem) {
  driver->hold(ItemStack("t:stone", 1));
  EXPECT_TRUE(driver->place({0, 0, 0}, up));
  EXPECT_EQ(node_at(up), "t:stone");
  EXPECT_EQ(player().wielded(), ItemStack("t:stone", 1));
  player().set_look(-90, 0);
  driver->hold(ItemStack("t:trunk", 1));
  // Called without the driver, so the returned stack is what shows that creative mode took no
  // item. The trunk lands on the stone placed above.
  EXPECT_TRUE(engine::rotating_place(server(), player().wielded(), &player(),
                                     engine::pointed_node_face(up, up))
                  .count() == 1);
  EXPECT_EQ(node_text(map().get_node({0, 2, 0})), "t:trunk param2 1");
}

TEST_F(Actions, PlayerActionsAreRefusedOutOfReachOnAirAndWithoutInteract) {
  driver->hold(ItemStack("t:stone", 3));
  map().set_node({0, 1, 12}, Node{"t:stone"});
  EXPECT_EQ(driver->place({0, 1, 12}, up).error,
            "That node is out of reach: it is 15 away, the reach is 10.");
  EXPECT_EQ(driver->place({0, 2, 0}, up).error, "There is nothing to point at.");
  // z = 40 lies outside the loaded area. It is also 43 away and so out of reach, yet the message
  // is about the missing node, so that check comes before the reach.
  EXPECT_EQ(driver->place({0, 1, 40}, up).error, "There is nothing there.");
  EXPECT_EQ(node_at({0, 3, 0}), "air");

  // The fixture's player is the game's single player, so a second game without one is needed for a
  // guest whose privileges can be taken away.
  TestGame strangers([] {
    auto options = test_options();
    options.single_player.reset();
    return options;
  }());
  ASSERT_TRUE(strangers.ok());
  strangers.server().map().load_area({-16, -16, -16}, {15, 15, 15});
  strangers.server().map().set_node({0, 0, 0}, Node{"t:dirt"});
  PlayerDriver guest = strangers.join("guest");
  // Has to follow the join, because privileges can be written only to an existing record.
  ASSERT_TRUE(strangers.server().auth().set_privileges("guest", {}));
  guest.player().set_pos({0, 1, 0});
  const engine::Status dug = guest.dig({0, 0, 0});
  EXPECT_FALSE(dug);
  EXPECT_NE(dug.error.find("interact"), std::string::npos);
  EXPECT_EQ(strangers.server().map().get_node({0, 0, 0}).name, "t:dirt");
}

// Rotating placement.

struct RotatingCase {
  std::string label;
  NodePos under;
  NodePos face;
  double yaw;
  bool sneak;
  // Written as 4 * a + b: the upright cases stay below 4, and 4 * 5 + 2 = 22 is upside down with a
  // turn of 2.
  int facing;
};

TEST_F(Actions, RotatingPlacementTurnsTheNodeByFaceLookAndSneak) {
  // These three give the table its side, its ceiling and its replaceable node. They serve the
  // whole table, since rotating_facing computes a value and places nothing.
  map().set_node({2, 1, 0}, Node{"t:stone"});
  map().set_node({0, 3, 0}, Node{"t:stone"});
  map().set_node({-2, 1, 0}, Node{"t:grass"});
  // Yaw 0 looks along +z, -90 along +x, 180 along -z.
  const RotatingCase cases[] = {
      {"upright on top, looking +z", {0, 0, 0}, up, 0, false, 0},
      {"upright on top, looking +x", {0, 0, 0}, up, -90, false, 1},
      {"lying against a side, looking +x", {2, 1, 0}, minus_x, -90, false, 4 * 1},
      {"lying against a side, looking +z", {2, 1, 0}, minus_x, 0, false, 4 * 2},
      {"upside down under a node, looking -z", {0, 3, 0}, down, 180, false, 4 * 5 + 2},
      {"sneaking on top lies", {0, 0, 0}, up, 0, true, 4 * 2},
      {"sneaking under lies", {0, 3, 0}, down, 180, true, 4 * 4},
      {"sneaking against a side stands", {2, 1, 0}, minus_x, -90, true, 1},
      {"a replaceable pointed node is no side", {-2, 1, 0}, plus_x, -90, false, 1},
  };
  // The last case points at grass, which the new node would replace. There is then no side to lie
  // against, so it stands and gets 1 instead of the 4 that a stone side gives.
  for (const RotatingCase& c : cases) {
    SCOPED_TRACE(c.label);
    player().set_look(c.yaw, 0);
    EXPECT_EQ(engine::rotating_facing(server(), engine::pointed_node_face(c.under, c.face),
                                      player().look_dir(), c.sneak),
              c.facing);
  }

  player().set_look(-90, 0);
  // A real placement with the face and look of the third case: 4 * 1 = 4 ends up as param2, and
  // the stack comes back one smaller.
  const ItemStack left = engine::rotating_place(server(), ItemStack("t:trunk", 2), &player(),
                                                engine::pointed_node_face({2, 1, 0}, minus_x));
  EXPECT_EQ(left, ItemStack("t:trunk", 1));
  EXPECT_EQ(node_text(map().get_node({1, 1, 0})), "t:trunk param2 4");
}

// Digging.

struct DigCase {
  std::string label;
  std::string node;
  std::string tool;  // "" = the hand
  bool digs;
};

TEST_F(Actions, DiggingNeedsADigGroupTheToolOrHandDigsAtTheNodesLevel) {
  // The caps must list one of the node's groups, and max_level must not be below the node's level.
  // When the tool does not dig the node the hand gets its turn, so a player holding t:pick still
  // digs dirt. The last three cases fail for the node's own reasons: no dig group, diggable set to
  // false, and can_dig returning false.
  const DigCase cases[] = {
      {"hand on soft ground", "t:dirt", "", true},
      {"hand on stone", "t:stone", "", false},
      {"pick on stone", "t:stone", "t:pick", true},
      {"pick below the node's level", "t:hardstone", "t:pick", false},
      {"pick at the node's level", "t:hardstone", "t:goodpick", true},
      {"the hand digs what the pick does not", "t:dirt", "t:pick", true},
      {"no dig group", "t:cloud", "t:goodpick", false},
      {"not diggable", "t:water", "", false},
      {"can-dig refusal", "t:safe", "", false},
  };
  const NodePos pos{0, 1, 0};
  for (const DigCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops from an earlier successful case would spoil the main_items check, so the list is
    // emptied and given its full size again.
    player().inventory().set_list("main", {});
    player().inventory().set_size("main", engine::main_list_size);
    map().set_node(pos, Node{c.node});
    // A mark to watch: a dig must clear it together with the node, and a refusal must leave it.
    map().meta(pos).set_text("label", "kept");
    driver->hold(c.tool.empty() ? ItemStack() : ItemStack(c.tool, 1));
    const engine::Status dug = driver->dig(pos);
    EXPECT_EQ(dug.ok(), c.digs) << dug.error;
    if (c.digs) {
      EXPECT_EQ(node_at(pos), "air");
      EXPECT_TRUE(map().meta(pos).fields().empty());
    } else {
      EXPECT_EQ(dug.error, "You cannot dig that.");
      EXPECT_EQ(node_at(pos), c.node);
      EXPECT_EQ(map().meta(pos).text("label"), "kept");
      EXPECT_EQ(main_items(),
                c.tool.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tool});
    }
  }
}

TEST_F(Actions, PlacingAndDiggingPlayTheNodesSoundsAtIt) {
  driver->hold(ItemStack("t:dirt", 1));
  ASSERT_TRUE(driver->place({0, 0, 0}, up));
  ASSERT_TRUE(driver->dig(up));
  std::vector<std::string> heard;
  for (const engine::SoundEvent& event : driver->heard()) {
    // A sound without a position would print as (0,0,0), which differs from the node's (0,1,0) and
    // so fails the comparison.
    heard.push_back(event.name + " " + engine::num_to_string(event.params.gain) + " at " +
                    engine::pos_text(event.at.value_or(Vec3{})));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"t_place 1 at (0,1,0)", "t_dug 0.5 at (0,1,0)"}));
}

TEST_F(Actions, DiggingOnAProtectedCellIsRefusedAndReported) {
  map().set_node(up, Node{"t:dirt"});
  map().set_protection_rule([](const NodePos&, const std::string&) { return true; });
  // Unlike a refused placement, a refused dig shows in the returned status.
  EXPECT_FALSE(driver->dig(up));
  EXPECT_EQ(node_at(up), "t:dirt");
  EXPECT_EQ(map().violations(), (std::vector<engine::ProtectionViolation>{{up, "singleplayer"}}));
}

TEST_F(Actions, ADigHandsOutDropsThenRemovesTheNodeThenRunsAfterDugWithTheOldMeta) {
  map().set_node(up, Node{"t:relic", 0, 7});
  map().meta(up).set_text("label", "old");
  EXPECT_TRUE(driver->dig(up));
  EXPECT_EQ(calls(), (Calls{"relic destructed", "relic dug: t:relic label=old by singleplayer"}));
  EXPECT_EQ(node_at(up), "air");
  EXPECT_TRUE(map().meta(up).fields().empty());
  EXPECT_EQ(main_items(), (std::vector<std::string>{"t:relic"}));
}

TEST_F(Actions, DropsThatDoNotFitMainLieInTheWorld) {
  // Stacks of 99 stones leave no room for gems, so slot 5 with its 98 gems is the one place that
  // can take any. Of the bush's three gems one fits, giving 99, and the other two are dropped.
  std::vector<ItemStack> full(engine::main_list_size, ItemStack("t:stone", 99));
  player().inventory().set_list("main", full);
  player().inventory().set_stack("main", 5, ItemStack("t:gem", 98));
  map().set_node(up, Node{"t:bush"});
  EXPECT_TRUE(engine::full_dig(server(), up, Node{"t:bush"}, &player()));
  EXPECT_EQ(player().inventory().stack("main", 5), ItemStack("t:gem", 99));
  EXPECT_EQ(dropped_items(), (std::vector<std::string>{"t:gem 2"}));

  // Without a digger everything lies in the world.
  map().set_node(up, Node{"t:bush"});
  EXPECT_TRUE(engine::full_dig(server(), up, Node{"t:bush"}, nullptr));
  EXPECT_EQ(dropped_items(), (std::vector<std::string>{"t:gem 2", "t:gem 3"}));
}

TEST_F(Actions, ADigOfANodeThatIsNoLongerThereIsRefused) {
  map().set_node(up, Node{"t:dirt"});
  // full_dig compares the node it is given with the one on the map, so a dig meant for a node that
  // has since changed does nothing.
  EXPECT_FALSE(engine::full_dig(server(), up, Node{"t:sand"}, &player()));
  EXPECT_EQ(node_at(up), "t:dirt");
}

TEST_F(Actions, ToolsWearByUsesAndLevelsAndBreak) {
  driver->hold(ItemStack("t:pick", 1));
  // 65536 / 10 = 6553.6 is rounded up to 6554. Nine digs make 58986, and a tenth would make 65540,
  // past the full 65536, so the pick breaks. Rounded down, ten digs would make just 65530.
  for (int i = 1; i <= 10; ++i) {
    map().set_node(up, Node{"t:stone"});
    ASSERT_TRUE(driver->dig(up));
    if (i < 10) {
      EXPECT_EQ(player().wielded().wear(), 6554 * i);  // ceil(65536 / 10) a dig
    }
  }
  EXPECT_TRUE(player().wielded().empty());  // ten uses wear it out

  // Two levels above the node's: nine times the uses.
  driver->hold(ItemStack("t:goodpick", 1));
  map().set_node(up, Node{"t:stone"});
  // t:stone has no level group and counts as level 0, while t:goodpick allows 2, so its 10 uses
  // become 90.
  ASSERT_TRUE(driver->dig(up));
  EXPECT_EQ(player().wielded().wear(), 729);  // ceil(65536 / 90)

  // The hand digging for a tool wears nothing.
  map().set_node(up, Node{"t:dirt"});
  ASSERT_TRUE(driver->dig(up));
  EXPECT_EQ(player().wielded().wear(), 729);
}

struct DropsCase {
  std::string node;
  std::vector<std::string> drops;
};

TEST_F(Actions, DropListsGiveTheNodeNothingOrTheItemText) {
  // A node without a drop setting gives itself, and "t:gem 3" stays one text with its count. An
  // unregistered name and air give an empty list, not an error.
  const DropsCase cases[] = {
      {"t:dirt", {"t:dirt"}}, {"t:husk", {}}, {"t:bush", {"t:gem 3"}},
      {"t:nosuch", {}},       {"air", {}},
  };
  for (const DropsCase& c : cases) {
    EXPECT_EQ(engine::drops_of(server(), c.node, ""), c.drops) << c.node;
  }
}

// Drop tables draw from the environment's generator, so a seed fixes the whole sequence.
std::vector<std::vector<std::string>> ore_drops(std::uint64_t seed, int digs) {
  auto options = test_options();
  options.seed = seed;
  TestGame game(std::move(options));
  // EXPECT, because ASSERT returns without a value and does not compile in a function that has a
  // result.
  EXPECT_TRUE(game.ok()) << game.error();
  std::vector<std::vector<std::string>> drops;
  for (int i = 0; i < digs; ++i) drops.push_back(engine::drops_of(game.server(), "t:ore", ""));
  return drops;
}

TEST(ActionsDrops, RareEntriesPayAboutOnceInRarityAndAtMostMaxItemsEntriesPay) {
  constexpr int digs = 2000;
  const auto drops = ore_drops(7, digs);
  int rare = 0;
  // The gem entry has a rarity of 4 and pays in about one of four draws; with a limit of one entry
  // the drop then ends. The dirt entry has no rarity and fills the other draws.
  for (const auto& drop : drops) {
    // One entry at most: both gems of the rare one, or the dirt.
    if (drop == std::vector<std::string>{"t:gem", "t:gem"}) {
      ++rare;
    } else {
      EXPECT_EQ(drop, std::vector<std::string>{"t:dirt"});
    }
  }
  // 2000 / 4 = 500 rare drops are expected, and 401 to 599 pass. The margin is about five standard
  // deviations, as sqrt(2000 * 0.25 * 0.75) is about 19, and the fixed seed repeats the same
  // count.
  EXPECT_GT(rare, digs / 4 - 100);
  EXPECT_LT(rare, digs / 4 + 100);
  EXPECT_EQ(ore_drops(7, 50), std::vector(drops.begin(), drops.begin() + 50));
}

// Falling and attached nodes.

TEST_F(Actions, FallingSandLandsReplacingAReplaceableNode) {
  // If the grass were not replaceable, the sand would have to stop above it at y = 2.
  map().set_node({0, 1, 0}, Node{"t:grass"});
  map().set_node({0, 5, 0}, Node{"t:sand"});
  // Returns how many nodes came loose. The cell turns to air at once, but the landing needs the
  // game steps further down.
  EXPECT_EQ(engine::check_falling(server(), {0, 5, 0}), 1);
  EXPECT_EQ(node_at({0, 5, 0}), "air");
  ASSERT_EQ(server().objects().size(), 2U);  // the player and the falling node
  game.step(0.05, 60);
  EXPECT_EQ(node_at({0, 1, 0}), "t:sand");
  EXPECT_EQ(server().objects().size(), 1U);
}

TEST_F(Actions, DiggingUnderAColumnOfSandBringsItAllDown) {
  map().set_node({1, 1, 0}, Node{"t:dirt"});
  for (int y = 2; y <= 4; ++y) map().set_node({1, y, 0}, Node{"t:sand"});
  EXPECT_TRUE(driver->dig({1, 1, 0}));
  // Checked before a step has run: the dig itself has set the whole column loose, not just its
  // lowest node.
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(node_at({1, y, 0}), "air") << y;
  game.step(0.05, 80);
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(node_at({1, y, 0}), "t:sand") << y;
  EXPECT_EQ(node_at({1, 4, 0}), "air");
}

TEST_F(Actions, SandPlacedOverAGapFalls) {
  map().set_node({2, 3, 0}, Node{"t:stone"});
  driver->hold(ItemStack("t:sand", 2));
  EXPECT_TRUE(driver->place({2, 3, 0}, minus_x));
  // Placing runs the falling check itself, so the cell is empty again before the first step. The
  // item is spent all the same.
  EXPECT_EQ(node_at({1, 3, 0}), "air");
  EXPECT_EQ(player().wielded(), ItemStack("t:sand", 1));
  game.step(0.05, 60);
  EXPECT_EQ(node_at({1, 1, 0}), "t:sand");
}

TEST_F(Actions, AttachedNodesDropWhenTheirSupportGoes) {
  map().set_node({2, 1, 0}, Node{"t:stone"});
  map().set_node({1, 1, 0}, Node{"t:torch", 0, 2});  // on the +x wall
  map().set_node({2, 2, 0}, Node{"t:torch", 0, 1});  // on the wall's top
  map().set_node({3, 1, 0}, Node{"t:torch", 0, 2});  // on the next wall over, still there
  // Set after the torch that hangs on it, which works because set_node does not check supports.
  map().set_node({4, 1, 0}, Node{"t:stone"});
  driver->hold(ItemStack("t:pick", 1));
  // The dig checks the neighbours of the removed node. The torches at (1,1,0) and (2,2,0) had it
  // as their support; the one at (3,1,0) touches it too but hangs on (4,1,0).
  EXPECT_TRUE(driver->dig({2, 1, 0}));
  EXPECT_EQ(node_at({1, 1, 0}), "air");
  EXPECT_EQ(node_at({2, 2, 0}), "air");
  EXPECT_EQ(node_at({3, 1, 0}), "t:torch");
  EXPECT_EQ(dropped_items(), (std::vector<std::string>{"t:torch", "t:torch"}));
  EXPECT_EQ(main_items(), (std::vector<std::string>{"t:pick 1 6554", "t:stone"}));
}

TEST_F(Actions, AnAttachedNodeOnANodeThatIsNotSolidDropsWhenChecked) {
  map().set_node({0, 1, 0}, Node{"t:leaves"});
  map().set_node({0, 2, 0}, Node{"t:sapling"});
  EXPECT_EQ(engine::check_falling(server(), {0, 2, 0}), 1);
  EXPECT_EQ(node_at({0, 2, 0}), "air");
  EXPECT_EQ(dropped_items(), (std::vector<std::string>{"t:sapling"}));
}

// Use, eating and punching.

TEST_F(Actions, EatingTakesOneItemAndChangesHitPointsWithinTheirRange) {
  player().set_hp(17);
  driver->hold(ItemStack("t:apple", 3));
  EXPECT_TRUE(driver->use());
  EXPECT_EQ(player().hp(), engine::max_hp);  // 17 + 5 is capped
  EXPECT_EQ(player().wielded(), ItemStack("t:apple", 2));

  driver->hold(ItemStack("t:poison", 1));
  EXPECT_TRUE(driver->use());
  EXPECT_EQ(player().hp(), engine::max_hp - 3);
  EXPECT_TRUE(player().wielded().empty());

  // With a null player there are no hit points to change, and the action returns no stack.
  EXPECT_EQ(engine::eat_action(5)(ItemStack("t:apple", 1), nullptr, {}), std::nullopt);
}

TEST_F(Actions, UseWithoutAUseActionPunchesTheNodeThenThePunchCallbacks) {
  map().set_node(up, Node{"t:button"});
  // A callback for the whole server, run after the node's own on_punch. It writes to the same log,
  // so one comparison shows the order of the two.
  server().on_punch_node(
      [this](const NodePos& pos, const Node& node, engine::Player& puncher, const PointedThing&) {
        calls().push_back("callback " + node.name + " at " + engine::pos_text(pos) + " by " +
                          puncher.player_name());
      });
  driver->hold(ItemStack("t:stone", 4));
  // t:stone has no use action, so this falls back to a punch and must log the same two entries as
  // the punch below.
  EXPECT_TRUE(driver->use(up));
  EXPECT_TRUE(driver->punch(up));
  EXPECT_EQ(calls(), (Calls{"button punched", "callback t:button at (0,1,0) by singleplayer",
                            "button punched", "callback t:button at (0,1,0) by singleplayer"}));
  EXPECT_EQ(player().wielded(), ItemStack("t:stone", 4));
  EXPECT_TRUE(driver->use());  // nothing pointed: nothing happens
  EXPECT_EQ(calls().size(), 4U);
}

TEST_F(Actions, WieldSelectsAHotbarSlot) {
  player().inventory().set_stack("main", 3, ItemStack("t:gem", 2));
  driver->wield(3);
  EXPECT_EQ(player().wield_index(), 3);
  EXPECT_EQ(player().wielded(), ItemStack("t:gem", 2));
}

}  // namespace
