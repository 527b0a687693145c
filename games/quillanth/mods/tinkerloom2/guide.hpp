// The recipe guide's entry point and the two guide items that open it.
//
// The guide's form is not drawn yet: show_crafting_guide does nothing. The guide items exist
// with guides on (registered by the table and furnace modules, so that the conversion finds
// them and their recipes go to the registry); using one calls show_crafting_guide with its
// craft type and leaves the item in the hand.
#pragma once

#include <string_view>

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

// Sets the guide's entry point.
void load_guide(CraftingMod& mod);

// Registers the guide item of a craft type ("table" or "furnace").
void register_guide_item(CraftingMod& mod, std::string_view craft_type);

}  // namespace quillanth::crafting
