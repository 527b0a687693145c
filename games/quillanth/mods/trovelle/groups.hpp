// The groups module (outside the screen itself): the group -> members index, built once
// when every mod has loaded, and get_group_item over it. A member of a group is an item whose
// rating in it is above 0. A name "a,b" means every group named: its members are the members
// of "a" rated above 0 in "b" too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/registry.hpp"
#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

// The members of a group name ("a" or "a,b"), in registration order.
[[nodiscard]] std::vector<std::string> group_members_of(const TrovelleTable& table,
                                                        std::string_view groups);

// Whether the item is rated above 0 in every group of a comma-separated name.
[[nodiscard]] bool in_every_group(const engine::ItemDef& def, std::string_view groups);

void load_groups(TrovelleTable& table);

}  // namespace quillanth::trovelle
