// The seam to an optional item-transport mod, absent from the game: when the global
// "item_transport" is a table with a function "register_container", a container node is
// registered with it together with the lists its pipes use from above, below and the sides.
// Without it nothing happens.
#pragma once

#include <string_view>

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

// The node's list for each relation.
struct ContainerLists {
  std::string_view top;
  std::string_view bottom;
  std::string_view side;
};

// Calls register_container(node, {top = ..., bottom = ..., side = ...}) when it is offered.
void register_transport_container(const CraftingMod& mod, std::string_view node,
                                  const ContainerLists& lists);

}  // namespace quillanth::crafting
