// Item buttons with a count label: plain stacks, groups with and without their G flag, and
// groups without any item.
#include <gtest/gtest.h>

#include <string>

#include "trovelle_game.hpp"

namespace trovelle_tests {
namespace {

class StackButton : public TrovelleGame {};

TEST_F(StackButton, LabelsAndSelectionsByStackKind) {
  const struct {
    engine::ItemStack stack;
    std::string button;
  } cases[] = {
      {engine::ItemStack("test:torch", 1),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;test:torch;p_test_58_torch;]"},
      {engine::ItemStack("test:torch", 5),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;test:torch;p_test_58_torch;"
       "\n\n        5]"},
      // The first member stands for the group, which the button selects.
      {engine::ItemStack("group:stone", 1),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;test:stone;p_group_58_stone;"
       "\n\n  G\n      .]"},
      {engine::ItemStack("group:stone", 12),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;test:stone;p_group_58_stone;"
       "\n\n  G\n     12]"},
      // A group of one is that item.
      {engine::ItemStack("group:lonely", 1),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;test:lone;p_test_58_lone;]"},
      {engine::ItemStack("group:nothing", 1),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;unknown;p_group_58_nothing;"
       "\n\n  G\n      .]"},
      // Both groups: only the items rated above 0 in each.
      {engine::ItemStack("group:stick,wood", 1),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;test:stickwood;p_test_58_stickwood;"
       "]"},
      {engine::ItemStack("odd;name[1]", 1),
       "item_image_button[1.500000,2.000000;1.100000,1.100000;odd\\;name\\[1\\];"
       "p_odd_59_name_91_1_93_;]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table().stack_image_button(1.5, 2, 1.1, 1.1, "p_", c.stack), c.button)
        << c.stack.name();
  }
}

}  // namespace
}  // namespace trovelle_tests
