// The item filter and the two inventory utilities.
#include <algorithm>
#include <map>

#include "engine/core.hpp"
#include "trovelle/form_builder.hpp"
#include "trovelle/table.hpp"

namespace quillanth::trovelle {

namespace {

// Lower case, because it is compared with the lower-cased filter.
constexpr std::string_view group_prefix = "group:";

// Rated above 0 in every group named; with no group named, every item matches.
bool in_groups(const engine::ItemDef& def, const std::vector<std::string>& groups) {
  for (const std::string& group : groups) {
    const auto it = def.groups.find(group);
    // A missing group and a rating of 0 or less are treated alike.
    if (it == def.groups.end() || it->second <= 0) return false;
  }
  return true;
}

bool apply_filter(TrovelleTable& table, engine::Player* player, const std::string& filter,
                  const std::string& direction) {
  if (player == nullptr) return false;
  const std::string& name = player->player_name();
  // Asked once: each answer is a lookup that builds the player's privileges anew.
  const bool creative = table.is_creative(name);
  std::vector<std::string> items =
      filtered_items(table.registry().items(), filter, creative, table.crafts_for.recipe);
  // The size is taken before the list is moved from on the next line.
  table.filtered_items_list_size[name] = static_cast<int>(items.size());
  table.filtered_items_list[name] = std::move(items);
  // Back to the first item, because the old index could lie past the end of a shorter list.
  table.current_index[name] = 1;
  table.activefilter[name] = filter;
  table.active_search_direction[name] = direction;
  // Last, because the redraw builds the form from the values stored above.
  redraw(table, *player);
  return true;
}

// "name wear5 metadata": sorting these texts sorts by name, then wear, then metadata.
std::string sort_key(const engine::ItemStack& stack) {
  std::string wear = std::to_string(stack.wear());
  // Padding makes text order agree with number order: 20 becomes "00020" and sorts before "01000",
  // while unpadded "1000" would come before "20". The min keeps the unsigned subtraction from
  // wrapping if the number has more than five digits.
  wear.insert(0, 5 - std::min<std::size_t>(5, wear.size()), '0');
  return stack.name() + " " + wear + " " + stack.metadata();
}

}  // namespace

bool listable(const engine::ItemDef& def) {
  const auto hidden = def.groups.find("not_in_creative_inventory");
  // A rating of 0 does not hide the item.
  if (hidden != def.groups.end() && hidden->second != 0) return false;
  return !def.description.empty();
}

std::vector<std::string> filtered_items(const std::vector<const engine::ItemDef*>& items,
                                        std::string_view filter, bool creative,
                                        const CraftIndex& recipe) {
  const std::string lower = engine::to_lower(filter);
  const bool by_group = engine::starts_with(lower, group_prefix);
  const std::vector<std::string> groups =
      by_group ? engine::split_nonempty(std::string_view(lower).substr(group_prefix.size()), ',')
               : std::vector<std::string>{};
  std::vector<std::string> found;
  for (const engine::ItemDef* def : items) {
    if (!listable(*def)) continue;
    if (by_group) {
      if (!in_groups(*def, groups)) continue;
    } else if (!lower.empty() && !engine::contains_text(engine::to_lower(def->name), lower) &&
               !engine::contains_text(engine::to_lower(def->description), lower)) {
      continue;
    }
    // A creative player may list items that have no recipe, so the index is consulted only for
    // others.
    if (!creative && recipe.find(def->name) == recipe.end()) continue;
    found.push_back(def->name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Unlike the filter, this takes an item that has any of the named groups, whatever its rating and
// whether or not it is listable. Names come in the registry's order, once for each named group the
// item has.
std::vector<std::string> items_in_group(const engine::Registry& registry, std::string_view groups) {
  const std::vector<std::string> names = engine::split_nonempty(groups, ',');
  std::vector<std::string> found;
  for (const engine::ItemDef* def : registry.items()) {
    for (const std::string& group : names) {
      if (def->groups.contains(group)) found.push_back(def->name);
    }
  }
  return found;
}

// Sums the counts of stacks with equal keys, then deals each sum out again in full stacks. With a
// limit of 99, stacks of 60 and 70 become 99 and 31. All work is done on copies until the final
// set_list.
bool sort_inventory(engine::Inventory& inventory) {
  const std::vector<engine::ItemStack> stacks = inventory.list("main");
  struct Merged {
    engine::ItemStack first;  // name, wear and metadata of the first stack seen
    int limit = 1;
    long long count = 0;
  };
  std::map<std::string, Merged> merged;
  for (const engine::ItemStack& stack : stacks) {
    if (stack.empty()) continue;
    auto [it, fresh] = merged.try_emplace(sort_key(stack));
    // A limit below 1 would give chunks of 0 items, and the dealing loop would never end.
    if (fresh) it->second = {stack, std::max(1, stack.stack_limit(inventory.registry())), 0};
    it->second.count += stack.count();
  }
  std::vector<engine::ItemStack> sorted;
  for (const auto& [key, entry] : merged) {
    for (long long left = entry.count; left > 0;) {
      // Leaves before set_list, so the inventory is untouched. This can happen when the list held
      // stacks above their limit, which need more slots once split.
      if (sorted.size() >= stacks.size()) return false;
      engine::ItemStack stack = entry.first;
      const int count = static_cast<int>(std::min<long long>(left, entry.limit));
      stack.set_count(count);
      sorted.push_back(stack);
      left -= count;
    }
  }
  // Pads with empty stacks, so the list keeps its number of slots.
  sorted.resize(stacks.size());
  inventory.set_list("main", std::move(sorted));
  return true;
}

void load_filter(TrovelleTable& table) {
  table.apply_filter = [&table](engine::Player* player, const std::string& filter,
                                const std::string& direction) {
    return apply_filter(table, player, filter, direction);
  };
  table.items_in_group = [&table](const std::string& groups) {
    return items_in_group(table.registry(), groups);
  };
  table.sort_inventory = [](engine::Inventory& inventory) {
    // The table's operation reports nothing, so a sort that does not fit simply leaves the list as
    // it was.
    static_cast<void>(sort_inventory(inventory));
  };
}

}  // namespace quillanth::trovelle
