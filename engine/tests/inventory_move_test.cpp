/*
 * Moves items between inventory slots through the server and checks the result, the stacks on both
 * sides and the callbacks that ran. A slot is named by a location, a list and an index, where the
 * location is the player, the node whose form is open ("context"), a node position or a detached
 * inventory. The allow callbacks of a node cap how many items may move, and the after callbacks
 * hear what really moved. A node's lists can be used only while the player has its form open and
 * stands within reach, so tests that touch the chest open the form first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::InventorySlot;
using engine::ItemStack;
using engine::NodePos;
using testkit::TestGame;

ItemStack stack(const std::string& name, int count) {
  return ItemStack(name, count);
}

// A game with a chest that has four slots. The callbacks capture this, so the object has to stay
// where it was built. They read allow when they are called, not when they are registered, so a
// test can change the answer between two moves.
struct ChestGame {
  TestGame game;
  NodePos chest{1, 0, 0};
  int allow = 99;  // what every allow_ hook answers
  // One entry for each after callback, such as "put test:coal 4". It stays empty when a move is
  // refused.
  std::vector<std::string> after;

  ChestGame() {
    engine::Server& server = game.server();
    engine::ItemDef limited;
    // Gems stop at 10 while coal keeps the default limit, so a few gems are enough to fill a slot.
    limited.stack_limit = 10;
    EXPECT_TRUE(server.registry().register_craft_item("test:gem", limited).ok());
    EXPECT_TRUE(server.registry().register_craft_item("test:coal", engine::ItemDef{}).ok());
    engine::NodeDef def;
    // min keeps the answer within the request: of 6 asked for, an allow of 99 grants 6 and an
    // allow of 4 grants 4.
    def.allow_move = [this](const NodePos&, const std::string&, int, const std::string&, int,
                            int count, engine::Player&) { return std::min(allow, count); };
    def.allow_put = [this](const NodePos&, const std::string&, int, const ItemStack& s,
                           engine::Player&) { return std::min(allow, s.count()); };
    // Put and take callbacks have the same parameters, so one lambda serves both. The copy holds
    // the same this pointer and therefore reads the same allow.
    def.allow_take = def.allow_put;
    def.after_move = [this](const NodePos&, const std::string&, int, const std::string&, int,
                            int count,
                            engine::Player&) { after.push_back("move " + std::to_string(count)); };
    def.after_put = [this](const NodePos&, const std::string&, int, const ItemStack& s,
                           engine::Player&) { after.push_back("put " + s.to_string()); };
    def.after_take = [this](const NodePos&, const std::string&, int, const ItemStack& s,
                            engine::Player&) { after.push_back("take " + s.to_string()); };
    EXPECT_TRUE(server.registry().register_node("test:chest", def).ok());
    server.map().load_area({-16, -16, -16}, {16, 16, 16});
    EXPECT_TRUE(server.map().set_node(chest, engine::Node{"test:chest"}));
    auto meta = server.map().meta(chest);
    meta.set_text("formspec", "size[8,9]list[context;main;0,0;8,4;]");
    // The list has no slots until it gets a size; 4 makes the indexes 0 to 3 valid.
    meta.inventory()->set_size("main", 4);
  }

  // Fetches the inventory through the map on each call instead of keeping a reference, so tests
  // see what the node holds at that moment.
  engine::Inventory& chest_inv() { return *game.server().map().meta(chest).inventory(); }
};

TEST(InventoryMove, WithinThePlayersLists) {
  struct Case {
    const char* label;
    ItemStack from;
    ItemStack to;
    // count is what the player asks for; moved is what the server reports, which can be less.
    int count;
    int moved;
    ItemStack from_after;
    ItemStack to_after;
  };
  // Merging 6 gems onto 7 leaves room for 3 under the limit of 10, so 3 move and 3 stay. Onto a
  // different item only a whole stack can go, and the two change places: all 5 coal swap with the
  // 2 gems and 5 are reported as moved. Asking for 3 of the 5 is refused, because the 2 left
  // behind would still fill the slot the gems need.
  const Case cases[] = {
      {"into empty", stack("test:coal", 5), {}, 3, 3, stack("test:coal", 2), stack("test:coal", 3)},
      {"count cut to the stack", stack("test:coal", 5), {}, 50, 5, {}, stack("test:coal", 5)},
      {"zero does nothing", stack("test:coal", 5), {}, 0, 0, stack("test:coal", 5), {}},
      {"negative does nothing", stack("test:coal", 5), {}, -2, 0, stack("test:coal", 5), {}},
      {"merge up to the limit", stack("test:gem", 6), stack("test:gem", 7), 6, 3,
       stack("test:gem", 3), stack("test:gem", 10)},
      {"full target takes none", stack("test:gem", 6), stack("test:gem", 10), 6, 0,
       stack("test:gem", 6), stack("test:gem", 10)},
      {"whole stack exchanges", stack("test:coal", 5), stack("test:gem", 2), 5, 5,
       stack("test:gem", 2), stack("test:coal", 5)},
      {"part onto another item refused", stack("test:coal", 5), stack("test:gem", 2), 3, 0,
       stack("test:coal", 5), stack("test:gem", 2)},
  };
  for (const Case& c : cases) {
    // A new game for each row, so no stack is carried over from the one before.
    ChestGame g;
    auto p = g.game.join();
    auto& inv = p.player().inventory();
    inv.set_stack("main", 0, c.from);
    inv.set_stack("main", 1, c.to);
    EXPECT_EQ(p.move_own("main", 0, "main", 1, c.count), c.moved) << c.label;
    EXPECT_EQ(inv.stack("main", 0), c.from_after) << c.label;
    EXPECT_EQ(inv.stack("main", 1), c.to_after) << c.label;
  }
}

TEST(InventoryMove, AllowCallbacksCapAndZeroRefusesWithoutAfterCallbacks) {
  struct Case {
    int allow;
    int moved;
    std::vector<std::string> after;
  };
  // From the player to the chest, so the put callbacks decide. With 99 all 4 go, with 2 the other
  // two stay with the player, and with 0 nothing moves and after_put is not called.
  const Case cases[] = {
      {99, 4, {"put test:coal 4"}},
      {2, 2, {"put test:coal 2"}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    ChestGame g;
    g.allow = c.allow;
    auto p = g.game.join();
    ASSERT_TRUE(g.game.server().open_node_form(p.player(), g.chest));
    p.player().inventory().set_stack("main", 0, stack("test:coal", 4));
    EXPECT_EQ(p.move({"current_player", "main", 0}, {"context", "main", 2}, 4), c.moved);
    EXPECT_EQ(g.after, c.after);
    // Both slots together must still hold 4, which catches items lost or doubled when the cap cuts
    // a move short.
    EXPECT_EQ(
        g.chest_inv().stack("main", 2).count() + p.player().inventory().stack("main", 0).count(),
        4);
  }
}

TEST(InventoryMove, WithinANodeRunsAllowMoveAndAfterMove) {
  ChestGame g;
  auto p = g.game.join();
  ASSERT_TRUE(g.game.server().open_node_form(p.player(), g.chest));
  g.chest_inv().set_stack("main", 0, stack("test:coal", 6));
  g.allow = 4;
  // "nodemeta:1,0,0" and "context" name the same chest, so this is one move within a node and not
  // a take followed by a put. Of the 6 asked for, allow lets 4 through.
  EXPECT_EQ(p.move({"nodemeta:1,0,0", "main", 0}, {"context", "main", 3}, 6), 4);
  // The single entry also shows that neither after_take nor after_put ran.
  EXPECT_EQ(g.after, std::vector<std::string>{"move 4"});
}

TEST(InventoryMove, ExchangeBetweenInventoriesIsAllOrNothing) {
  ChestGame g;
  auto p = g.game.join();
  ASSERT_TRUE(g.game.server().open_node_form(p.player(), g.chest));
  p.player().inventory().set_stack("main", 0, stack("test:coal", 3));
  g.chest_inv().set_stack("main", 0, stack("test:gem", 5));
  g.allow = 4;  // the gems coming back may not all be taken
  // The 3 coal would pass the cap of 4, but the 5 gems would not. An exchange cannot be cut down
  // to a part, so nothing moves on either side.
  EXPECT_EQ(p.move({"current_player", "main", 0}, {"context", "main", 0}, 3), 0);
  EXPECT_EQ(p.player().inventory().stack("main", 0), stack("test:coal", 3));
  EXPECT_EQ(g.chest_inv().stack("main", 0), stack("test:gem", 5));
  EXPECT_TRUE(g.after.empty());
  g.allow = 99;
  // The result counts the 3 coal that left the source, not the 5 gems that came back.
  EXPECT_EQ(p.move({"current_player", "main", 0}, {"context", "main", 0}, 3), 3);
  EXPECT_EQ(p.player().inventory().stack("main", 0), stack("test:gem", 5));
  EXPECT_EQ(g.chest_inv().stack("main", 0), stack("test:coal", 3));
}

TEST(InventoryMove, NodeListsNeedTheNodesFormOpenWithinReach) {
  ChestGame g;
  auto p = g.game.join();
  g.chest_inv().set_stack("main", 0, stack("test:coal", 6));
  const InventorySlot from{"nodemeta:1,0,0", "main", 0};
  const InventorySlot to{"current_player", "main", 0};
  EXPECT_EQ(p.move(from, to, 6), 0);  // never opened
  ASSERT_TRUE(g.game.server().open_node_form(p.player(), g.chest));
  // The form is still open here, so the distance of 20 is what refuses the move. At a distance of
  // 2 it goes through below without opening the form again.
  p.player().set_pos({1, 0, 20});
  EXPECT_EQ(p.move(from, to, 6), 0);  // out of reach
  EXPECT_EQ(p.move({"nodemeta:bad", "main", 0}, to, 6), 0);
  p.player().set_pos({1, 0, 2});
  // All 6 are still there, so none of the refused attempts took anything from the chest.
  EXPECT_EQ(p.move(from, to, 6), 6);
  EXPECT_TRUE(g.game.logged(engine::LogLevel::info, "no form of that node is open within reach"));
}

TEST(InventoryMove, DetachedInventoryWithAnOwnerServesOnlyTheOwner) {
  ChestGame g;
  auto owner = g.game.join("owner");
  auto other = g.game.join("other");
  std::vector<std::string> after;
  engine::DetachedCallbacks callbacks;
  // Takes no node position, since a detached inventory belongs to no node. The entry names the
  // player, the list with its index, and the stack.
  callbacks.after_put = [&](const std::string& list, int index, const ItemStack& s,
                            engine::Player& p) {
    after.push_back(p.player_name() + " " + list + std::to_string(index) + " " + s.to_string());
  };
  // The last argument names the one player who may use this inventory.
  auto& refill = g.game.server().create_detached_inventory("ownerrefill", callbacks, "owner");
  // A list needs at least one slot before anything can be put into it.
  refill.set_size("main", 1);
  owner.player().inventory().set_stack("main", 0, stack("test:coal", 2));
  // Both players hold the same stack, so only the name of the player can make the difference
  // between the two moves below.
  other.player().inventory().set_stack("main", 0, stack("test:coal", 2));
  const InventorySlot to{"detached:ownerrefill", "main", 0};
  EXPECT_EQ(other.move({"current_player", "main", 0}, to, 2), 0);
  EXPECT_EQ(owner.move({"current_player", "main", 0}, to, 2), 2);
  // There is one entry only: the refused put of the other player did not run the callback.
  EXPECT_EQ(after, std::vector<std::string>{"owner main0 test:coal 2"});
  EXPECT_EQ(other.move({"player:owner", "main", 0}, {"current_player", "main", 1}, 1), 0);
}

}  // namespace

// Each row must move nothing, run no after callback and give exactly the expected sentence, so
// rewording a refusal in the server means changing it here as well.
TEST(InventoryMove, ARefusedMoveNamesTheCheckThatRefusedIt) {
  struct Case {
    const char* label;
    InventorySlot from;
    InventorySlot to;
    int count;
    // 0 makes the chest refuse everything. 99 keeps its callbacks out of the way, so that the
    // refusal has to come from another check.
    int allow;
    // False leaves the chest's form closed, for the row that names the node without having opened
    // it.
    bool form_open;
    std::string refusal;
  };
  const InventorySlot own0{"current_player", "main", 0};
  const InventorySlot own1{"current_player", "main", 1};
  // The rows depend on the stacks set in the loop below. In the player's main list slots 0 to 3
  // hold 4, 10 and 3 gems and 1 coal, and slot 1 of the chest holds 2 coal. That is why main:1 is
  // full, since gems stop at 10, why main:5 has nothing in it, and why 2 of the 4 gems in main:0
  // cannot go onto the coal in main:3.
  const Case cases[] = {
      {"no count", own0, own1, 0, 99, true, "Nothing to move: the count is 0."},
      {"no such slot",
       {"current_player", "main", 99},
       own1,
       1,
       99,
       true,
       "There is no slot main:99 in your inventory (main has 32)."},
      {"no such list",
       {"current_player", "nope", 0},
       own1,
       1,
       99,
       true,
       "There is no list \"nope\" in your inventory."},
      {"nothing there",
       {"current_player", "main", 5},
       own1,
       1,
       99,
       true,
       "There is nothing in main:5."},
      {"the same slot", own0, own0, 1, 99, true, "The source and the target are the same slot."},
      {"a full target", {"current_player", "main", 2}, own1, 5, 99, true, "main:1 is full."},
      {"part of a stack onto another item",
       own0,
       {"current_player", "main", 3},
       2,
       99,
       true,
       "Only a whole stack changes places with the test:coal in main:3."},
      {"into the craft preview",
       own0,
       {"current_player", "craftpreview", 0},
       1,
       99,
       true,
       "Nothing can be put into the craft preview."},
      {"the node refuses the put",
       own0,
       {"context", "main", 0},
       1,
       0,
       true,
       "The node at (1,0,0) allows nothing to be put there."},
      {"the node refuses the take",
       {"context", "main", 1},
       own0,
       1,
       0,
       true,
       "The node at (1,0,0) allows nothing to be taken from it."},
      {"the node refuses the move",
       {"context", "main", 1},
       {"context", "main", 2},
       1,
       0,
       true,
       "The node at (1,0,0) allows nothing to be moved there."},
      {"a forged source",
       {"nodemeta:1,0,0", "main", 1},
       own0,
       1,
       99,
       false,
       "Cannot reach \"nodemeta:1,0,0\": no form of that node is open within reach."},
  };
  for (const Case& c : cases) {
    ChestGame g;
    g.allow = c.allow;
    auto p = g.game.join();
    auto& inv = p.player().inventory();
    inv.set_stack("main", 0, stack("test:gem", 4));
    inv.set_stack("main", 1, stack("test:gem", 10));
    inv.set_stack("main", 2, stack("test:gem", 3));
    inv.set_stack("main", 3, stack("test:coal", 1));
    // Without this coal the rows that take from the chest would meet an empty slot and never get
    // as far as the node's answer.
    g.chest_inv().set_stack("main", 1, stack("test:coal", 2));
    if (c.form_open) {
      ASSERT_TRUE(g.game.server().open_node_form(p.player(), g.chest));
    }
    // Calls the server directly instead of the player driver's move, because the reason is wanted
    // here along with the count.
    const engine::InventoryMove move =
        g.game.server().inventory_move(p.player(), c.from, c.to, c.count);
    EXPECT_EQ(move.moved, 0) << c.label;
    EXPECT_EQ(move.refusal, c.refusal) << c.label;
    EXPECT_TRUE(g.after.empty()) << c.label;
  }
}
