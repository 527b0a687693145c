// Hiding and restoring: nothing a hidden node keeps is lost, and nothing can destroy it.
#include <string>

#include "engine/actions.hpp"
#include "plotwright_game.hpp"

namespace plotwright_tests {
namespace {

namespace pw = quillanth::plotwright;

using engine::Node;

// A row of four cells at origin: stone with param2 3, a chest with items facing -z, a node
// with a running timer, and air.
class Hidden : public PlotwrightGame {
 protected:
  // The body may use chest, ticking and last although they are declared below it: member
  // initializers run before the constructor's body, and origin belongs to the base class.
  Hidden() {
    set(origin, "default:stone", 3);
    // param1 5 and param2 2 differ from each other and from 0, so a test can tell which of them
    // stays in the node and which moves to the metadata.
    map().set_node(chest, {"default:chest", 5, 2});
    map().meta(chest).inventory()->set_stack("main", 4, engine::ItemStack("default:torch", 9));
    set(ticking, "test:ticking");
    map().timer(ticking).set(10, 2.5);
  }

  const NodePos chest = origin + NodePos{1, 0, 0};
  const NodePos ticking = origin + NodePos{2, 0, 0};
  const NodePos last = origin + NodePos{3, 0, 0};
};

TEST_F(Hidden, HidingKeepsTheNodeParam2AndTimerInMetadataAndRestoringBringsThemBack) {
  // Taken before hiding, so that the last check compares the restored row with the original as a
  // whole.
  const RegionState before = state(origin, last);
  pw::CountResult r = table().hide(server(), origin, last);
  ASSERT_TRUE(r) << r.error();
  // Three of the four cells: air is not hidden.
  EXPECT_EQ(*r, 3);
  EXPECT_EQ(node_at(origin), (Node{pw::hidden_name, 0, 0}));
  // param1 stays in the hidden node itself. Only param2 goes into the field, which reads "PARAM2
  // NAME".
  EXPECT_EQ(node_at(chest), (Node{pw::hidden_name, 5, 0}));
  EXPECT_EQ(map().meta(origin).text(pw::hidden_field), "3 default:stone");
  EXPECT_EQ(map().meta(chest).text(pw::hidden_field), "2 default:chest");
  EXPECT_EQ(map().meta(chest).text("infotext"), "Chest");
  EXPECT_EQ(map().meta(chest).inventory()->stack("main", 4).to_string(), "default:torch 9");
  // The timer must not run while its node is hidden. Its timeout and elapsed time wait in a field
  // of their own as "10 2.5".
  EXPECT_FALSE(map().timer(ticking).is_started());
  EXPECT_EQ(map().meta(ticking).text(pw::hidden_timer_field), "10 2.5");
  EXPECT_EQ(node_at(last).name, "air");

  r = table().restore(server(), origin, last);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 3);
  EXPECT_EQ(state(origin, last), before);
}

// Hiding a hidden cell would store the hidden node's own name over the original one, and the
// original could not be restored. The three ways of hiding must each skip such cells.
TEST_F(Hidden, AHiddenCellIsNeverHiddenAgain) {
  ASSERT_TRUE(table().hide(server(), origin, last));
  const RegionState hidden = state(origin, last);
  EXPECT_EQ(*table().hide(server(), origin, last), 0);
  EXPECT_EQ(*table().suppress(server(), origin, last, pw::hidden_name), 0);
  // Highlighting dirt would hide whatever is not dirt. The row holds only hidden cells and air, so
  // the count is 0.
  EXPECT_EQ(*table().highlight(server(), origin, last, "default:dirt"), 0);
  EXPECT_EQ(state(origin, last), hidden);
}

TEST_F(Hidden, SuppressHidesOneNodeAndHighlightEverythingElse) {
  EXPECT_EQ(*table().suppress(server(), origin, last, "default:chest"), 1);
  EXPECT_EQ(node_at(chest).name, pw::hidden_name);
  EXPECT_EQ(node_at(origin).name, "default:stone");
  ASSERT_TRUE(table().restore(server(), origin, last));
  // The restore above brought the chest back, so this starts from the full row. The chest is the
  // node kept and air is skipped, which leaves the stone and the ticking node.
  EXPECT_EQ(*table().highlight(server(), origin, last, "default:chest"), 2);
  EXPECT_EQ(node_at(chest).name, "default:chest");
  EXPECT_EQ(node_at(origin).name, pw::hidden_name);
  EXPECT_EQ(node_at(ticking).name, pw::hidden_name);
  EXPECT_EQ(node_at(last).name, "air");
}

TEST_F(Hidden, AHiddenCellWithoutAReadableFieldStaysHiddenAndIsNotCounted) {
  // 256 is one more than an 8-bit param2 can hold, "3" and "3 " carry no name, and "ignore" is not
  // a node to restore.
  for (const char* field : {"", "x default:stone", "256 default:stone", "3", "3 ", "3 ignore"}) {
    set(origin, pw::hidden_name);
    map().meta(origin).set_text(pw::hidden_field, field);
    EXPECT_EQ(*table().restore(server(), origin, origin), 0) << field;
    // The cell stays as it is, so its field is still there to be looked at or repaired.
    EXPECT_EQ(node_at(origin).name, pw::hidden_name) << field;
  }
}

TEST_F(Hidden, TheHiddenNodeCannotBePointedAtDugOrBuiltOver) {
  // Hides the chest alone. The stone set below it gives the player a face to build on.
  ASSERT_TRUE(table().hide(server(), chest, chest));
  set(chest - NodePos{0, 1, 0}, "default:stone");
  testkit::PlayerDriver player = game_.join();
  player.player().set_pos(engine::Vec3::of(chest + NodePos{0, 0, 2}));
  EXPECT_FALSE(player.punch(chest));
  EXPECT_FALSE(player.dig(chest));
  player.hold(engine::ItemStack("default:dirt", 5));
  // The result is dropped because the checks that follow look at the cell itself: node and field
  // must both survive the attempt.
  static_cast<void>(
      player.place(chest - NodePos{0, 1, 0}));  // onto the stone, into the hidden cell
  EXPECT_EQ(node_at(chest).name, pw::hidden_name);
  EXPECT_EQ(map().meta(chest).text(pw::hidden_field), "2 default:chest");
  const engine::NodeDef* def = registry().find_node(pw::hidden_name);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->description, "Hidden Node");
  // A hidden node has to let light and sun through like air, or hiding would darken the place
  // around it.
  EXPECT_TRUE(def->lit && def->sunlight_through);
  EXPECT_FALSE(def->solid || def->pointable || def->diggable || def->replaceable);
  EXPECT_EQ(def->drop.kind, engine::DropSpec::Kind::nothing);
  EXPECT_EQ(def->groups.at("not_in_creative_inventory"), 1);
}

}  // namespace
}  // namespace plotwright_tests
