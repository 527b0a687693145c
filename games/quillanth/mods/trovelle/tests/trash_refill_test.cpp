// The trash deletes what anyone puts in; the refill slot takes a creative player's stack and
// gives it back full, and only its own player may act on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "trovelle/craft_page.hpp"
#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

using ::testing::ElementsAre;

const engine::InventorySlot trash{"detached:trash", "main", 0};
const engine::InventorySlot my_refill{"detached:merefill", "main", 0};

engine::InventorySlot main_slot(int index) {
  return {"current_player", "main", index};
}

class TrashAndRefill : public TrovelleGame {
 protected:
  engine::Inventory& refill() { return *server().detached_inventory("merefill"); }
  // Puts a stack into the refill slot from main slot 0 and gives back what the slot holds.
  std::string refilled(const engine::ItemStack& stack) {
    inv().set_stack("main", 0, stack);
    EXPECT_EQ(me_.move(main_slot(0), my_refill, stack.count()), stack.count());
    return refill().stack("main", 0).to_string();
  }
};

TEST_F(TrashAndRefill, TheTrashDeletesTheStackAndPlaysTrash) {
  inv().set_stack("main", 2, stack("test:torch 5"));
  EXPECT_EQ(me_.move(main_slot(2), trash, 5), 5);
  EXPECT_TRUE(inv().is_empty("main"));
  EXPECT_TRUE(server().detached_inventory("trash")->is_empty("main"));
  EXPECT_THAT(sounds_heard(me_), ElementsAre("trash"));
}

TEST_F(TrashAndRefill, StacksComeBackFullAndToolsWithoutMechanicalWear) {
  EXPECT_EQ(refilled(stack("test:torch 3")), "test:torch 99");
  EXPECT_EQ(refilled(stack("test:pick 1 30000")), "test:pick");
  // Wear that means something else stays.
  EXPECT_EQ(refilled(stack("test:meter 1 30000")), "test:meter 1 30000");
  // The item's own refill is used.
  EXPECT_EQ(refilled(stack("test:charged 2")), "test:charged 2 0 charged");
  EXPECT_THAT(sounds_heard(me_),
              ElementsAre("electricity", "electricity", "electricity", "electricity"));
}

TEST(DefaultRefill, UnregisteredItemsKeepTheirWear) {
  const engine::Registry registry;
  engine::ItemStack unknown("test:gone", 2);
  unknown.set_wear(40);
  const engine::ItemStack back = quillanth::trovelle::default_refill(registry, unknown);
  EXPECT_EQ(back.count(), 99);
  EXPECT_EQ(back.wear(), 40);
}

TEST_F(TrashAndRefill, NobodyElseMayActOnTheSlotAndARejoinEmptiesIt) {
  testkit::PlayerDriver other = game_.join("other");
  other.player().inventory().set_stack("main", 0, stack("test:torch 3"));
  EXPECT_EQ(other.move(main_slot(0), my_refill, 3), 0);
  EXPECT_TRUE(game_.logged(engine::LogLevel::info, "the inventory belongs to another player"));
  ASSERT_EQ(refilled(stack("test:torch 3")), "test:torch 99");
  EXPECT_EQ(other.move(my_refill, main_slot(1), 99), 0);
  // Taking is not restricted for the owner.
  EXPECT_EQ(me_.move(my_refill, main_slot(5), 10), 10);
  EXPECT_EQ(refill().stack("main", 0).to_string(), "test:torch 89");

  me_.leave();
  me_ = game_.join("me");
  EXPECT_TRUE(refill().is_empty("main"));
}

class NonCreativeRefill : public TrovelleGame {
 protected:
  NonCreativeRefill() : TrovelleGame(without_policy(item_game())) {}
};

TEST_F(NonCreativeRefill, APutIsRefusedAndTheStackStaysButTheTrashTakesIt) {
  inv().set_stack("main", 0, stack("test:torch 3"));
  EXPECT_EQ(me_.move(main_slot(0), my_refill, 3), 0);
  EXPECT_THAT(stacks_of(inv(), "main"), ElementsAre("test:torch 3"));
  EXPECT_TRUE(server().detached_inventory("merefill")->is_empty("main"));
  EXPECT_EQ(me_.move(main_slot(0), trash, 3), 3);
  EXPECT_TRUE(inv().is_empty("main"));
}

}  // namespace
}  // namespace trovelle_tests
