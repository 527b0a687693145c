// The import of the engine's recipes and the takeover of recipe registration.
//
// load_legacy saves the server's recipe registration as cobbleyn_register_craft (the engine's
// own registration into its native store), sets the first form of get_legacy_type (the kind
// unchanged) and defines import_legacy_recipes, which:
// 1. converts, for every registered item but the hand, in registration order, each grid and
//    cooking recipe the engine lists for it and its fuel, into the registry under the type
//    get_legacy_type gives ("normal", "cooking", "fuel");
// 2. with clear on, then clears from the engine the recipes of every item that had one
//    converted, and every fuel that burns a visited item, group fuels included; converting
//    everything before clearing anything makes the result independent of the walk's order;
// 3. replaces the server's recipe registration: a well-formed shaped, shapeless, cooking or
//    fuel record is taken into the registry; with clear off, or when it is not taken (tool
//    repair, other kinds, a malformed record, no type from the hook), it also goes to
//    cobbleyn_register_craft, so the engine refuses a malformed one with its own error line.
// Only registered items are visited: a recipe for an alias or for an item registered later
// stays with the engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

void load_legacy(CraftingMod& mod);

// Replaces get_legacy_type by the default mapping: "normal" to "table"; "cooking" to
// "furnace" with every fuel grade; "fuel" to "fuel" with grade 1; any other kind writes an
// "error" log line and gives nothing.
void use_default_legacy_types(CraftingMod& mod);

// The record of a list of cell texts: the output text's first word with its count (1 when
// missing), and one of each non-empty cell text per cell. Nothing for no cells, only empty
// cells or no output.
[[nodiscard]] std::optional<Recipe> create_recipe(const std::vector<std::string>& cells,
                                                  std::string_view output, CountMap returns);

}  // namespace quillanth::crafting
