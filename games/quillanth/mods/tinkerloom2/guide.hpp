// The recipe guide: a form that browses the products of one craft type, 32 to a page, and
// the recipes of the selected product, 4 to a page. The two guide items and the "show_guide"
// buttons of the crafting table and the furnace open it.
//
// All of it exists only with "show_guides" on: then the mod's `guide` state is made, the
// group examples are preset (base mod and wool mod present) and completed on the first server
// step, and one form reaction answers every form whose name begins with guide_form_prefix.
// With guides off, show_crafting_guide does nothing and there is neither state nor reaction.
//
// A type's product list is built once, at its first drawing or submission, and does not follow
// later registrations. Each player's pages and selection are kept per type for the whole run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

// The guide of craft type T is shown under the form name guide_form_prefix + T.
inline constexpr std::string_view guide_form_prefix = "crafting:craftguide_";

// Sets the guide's entry point and, with guides on, its state and form reaction.
void load_guide(CraftingMod& mod);

// Registers the guide item of a craft type ("table" or "furnace").
void register_guide_item(CraftingMod& mod, std::string_view craft_type);

// The type's products in guide order: every output of the type's recipes but the items in
// group "not_in_craft_guide", by description with "sort_alphabetically" on, else by name.
// Built on the first call and kept; guides must be on.
const std::vector<std::string>& guide_products(CraftingMod& mod, std::string_view craft_type);

// The guide form of the type for a player, as show_crafting_guide shows it; it creates the
// player's page record and stores its recipe page clamped to the selected product's last.
[[nodiscard]] std::string guide_form(CraftingMod& mod, std::string_view craft_type,
                                     const std::string& player_name);

// One recipe row of the guide at form row y: a button per input from the left, per output and
// return from the right, then the arrow (with the base mod present, else a "=>" label).
// Buttons are named "recipe_button_" + the counter, which goes up by one per button.
[[nodiscard]] std::string guide_recipe_row(CraftingMod& mod, const Recipe& recipe, double y,
                                           int& counter, bool default_present);

}  // namespace quillanth::crafting
