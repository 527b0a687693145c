// The screen's form builder and item filter: name encoding for field names, get_formspec and
// set_inventory_formspec, apply_filter with its list-building step, and the two inventory
// utilities items_in_group and sort_inventory.
//
// The list-building step is a plain function of the registry's item listing, the filter text,
// the creative flag and the recipe index, so it runs without a game. An item is listed when
// it is not in `not_in_creative_inventory`, has a description, matches the filter, and the
// player is creative or the index has a recipe for it. A filter "group:a,b" (any letter case)
// needs a rating above 0 in every group named; any other filter is a plain substring of the
// lower-cased name or description. The list is sorted by name, byte order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

// Every byte but an ASCII letter or digit becomes "_<decimal>_": default:torch gives
// default_58_torch.
[[nodiscard]] std::string mangle_for_formspec(std::string_view text);
// Decodes each "_<one to three digits of a value up to 255>_"; any other run stays as it is.
[[nodiscard]] std::string demangle_for_formspec(std::string_view text);

// Whether the screen may list the item at all: not in `not_in_creative_inventory`, and with a
// description.
[[nodiscard]] bool listable(const engine::ItemDef& def);
// The list-building step of apply_filter.
[[nodiscard]] std::vector<std::string> filtered_items(
    const std::vector<const engine::ItemDef*>& items, std::string_view filter, bool creative,
    const CraftIndex& recipe);
[[nodiscard]] std::vector<std::string> items_in_group(const engine::Registry& registry,
                                                      std::string_view groups);
// Merged stacks in key order ("name wear5 metadata"), then empty slots; false, and the list
// unchanged, when they would not fit.
bool sort_inventory(engine::Inventory& inventory);

// Installs the builder, the encoding and the filter's operations in the table.
void load_form_builder(TrovelleTable& table);
// Installs the filter's operations alone (form_filter.cpp).
void load_filter(TrovelleTable& table);

}  // namespace quillanth::trovelle
