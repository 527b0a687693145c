/*
 * Indexes item names by the groups that rate them above 0, and answers queries from that index.
 * load_groups puts get_group_item on the table and leaves the build to on_mods_loaded, so queries
 * need that callback to have run. A query takes the first name's list from the index and tests the
 * other names against each item's own ratings.
 */
#include "trovelle/groups.hpp"

#include "engine/core.hpp"
#include "engine/server.hpp"

namespace quillanth::trovelle {

namespace {

void build_group_index(TrovelleTable& table) {
  // Starts from nothing, so a second build would not list names twice.
  table.group_members.clear();
  for (const engine::ItemDef* def : table.registry().items()) {
    for (const auto& [group, rating] : def->groups) {
      if (rating > 0) table.group_members[group].push_back(def->name);
    }
  }
}

GroupItem get_group_item(const TrovelleTable& table, const std::string& group) {
  const std::vector<std::string> members = group_members_of(table, group);
  GroupItem record;
  if (!members.empty()) record.item = members.front();
  // With no members, item keeps its default and sole is false.
  record.sole = members.size() == 1;
  return record;
}

}  // namespace

bool in_every_group(const engine::ItemDef& def, std::string_view groups) {
  const std::vector<std::string> names = engine::split_nonempty(groups, ',');
  // Without this, a name such as "," would skip the loop and match every item.
  if (names.empty()) return false;
  for (const std::string& name : names) {
    const auto it = def.groups.find(name);
    if (it == def.groups.end() || it->second <= 0) return false;
  }
  return true;
}

std::vector<std::string> group_members_of(const TrovelleTable& table, std::string_view groups) {
  const std::vector<std::string> names = engine::split_nonempty(groups, ',');
  if (names.empty()) return {};
  const auto first = table.group_members.find(names.front());
  if (first == table.group_members.end()) return {};
  if (names.size() == 1) return first->second;
  std::vector<std::string> members;
  for (const std::string& name : first->second) {
    const engine::ItemDef* def = table.registry().find_item(name);
    if (def != nullptr && in_every_group(*def, groups)) members.push_back(name);
  }
  return members;
}

void load_groups(TrovelleTable& table) {
  table.get_group_item = [&table](const std::string& group) {
    return get_group_item(table, group);
  };
  table.server().on_mods_loaded([&table] { build_group_index(table); });
}

}  // namespace quillanth::trovelle
