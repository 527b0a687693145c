// The recipe index, built in one pass over the native store's listings.
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/core.hpp"
#include "trovelle/groups.hpp"
#include "trovelle/registration.hpp"

namespace quillanth::trovelle {

namespace {

constexpr std::string_view group_prefix = "group:";

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The item name of a cell text: its first word.
std::string_view first_word(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_blank(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return text.substr(begin, end - begin);
}

// Adds records to the usage lists their cells name: the item a cell names through aliases, or
// every member of the groups it names, whose lists are worked out once per group text.
class UsageTargets {
 public:
  UsageTargets(CraftIndex& usage, const engine::Registry& registry, const GroupMembers& groups)
      : usage_(usage), registry_(registry), groups_(groups) {}

  // Adds the record to every list its cell names, once per list. The cell's text must stay
  // where it is while this object lives (a group cell is remembered by a view of it).
  void add(std::string_view cell, const CraftRecordPtr& record) {
    const std::string_view name = first_word(cell);
    if (!engine::starts_with(name, group_prefix)) {
      add_to(usage_.try_emplace(registry_.resolve_alias(name)).first->second, record);
      return;
    }
    auto [it, fresh] = group_lists_.try_emplace(name);
    if (fresh) it->second = members_of(name.substr(group_prefix.size()));
    for (CraftList* list : it->second) add_to(*list, record);
  }

 private:
  // Records go in one by one, so one already listed for an item is the last one.
  static void add_to(CraftList& list, const CraftRecordPtr& record) {
    if (list.empty()) {
      list.reserve(first_capacity);
    } else if (list.back() == record) {
      return;
    }
    list.push_back(record);
  }

  // Most items are used by a few records: one allocation holds them.
  static constexpr std::size_t first_capacity = 4;

  std::vector<CraftList*> members_of(std::string_view groups) {
    std::vector<CraftList*> lists;
    // Most cells name one group, which is looked up as it stands.
    const bool several = groups.find(',') != std::string_view::npos;
    const std::vector<std::string> names =
        several ? engine::split_nonempty(groups, ',') : std::vector<std::string>{};
    if (several && names.empty()) return lists;
    const auto first = groups_.find(several ? std::string_view(names.front()) : groups);
    if (first == groups_.end()) return lists;
    lists.reserve(first->second.size());
    for (const std::string& member : first->second) {
      if (names.size() > 1) {
        const engine::ItemDef* def = registry_.find_item(member);
        if (def == nullptr || !in_every_group(*def, groups)) continue;
      }
      lists.push_back(&usage_[member]);
    }
    return lists;
  }

  CraftIndex& usage_;
  const engine::Registry& registry_;
  const GroupMembers& groups_;
  // A "group:..." text -> its members' usage lists; pointers into usage_, whose values never
  // move.
  std::unordered_map<std::string_view, std::vector<CraftList*>> group_lists_;
};

}  // namespace

CraftsFor build_crafts_for(const engine::RecipeStore& store, const engine::Registry& registry,
                           const GroupMembers& groups) {
  CraftsFor index;
  std::vector<engine::CraftListing> listings = store.listings(registry);
  index.recipe.reserve(listings.size());
  // Ingredients are registered items, as a rule, and group cells name many of them.
  index.usage.reserve(registry.items().size());
  UsageTargets targets(index.usage, registry, groups);
  for (engine::CraftListing& listing : listings) {
    auto record = std::make_shared<const CraftRecord>(CraftRecord{
        .type = std::move(listing.method),
        .output = std::move(listing.output),
        .items = std::move(listing.items),
        .width = listing.width,
    });
    index.recipe[std::string(first_word(record->output))].push_back(record);
    // The record's cells never change, so views of them stay valid.
    for (const std::string& cell : record->items) {
      if (!cell.empty()) targets.add(cell, record);
    }
  }
  return index;
}

}  // namespace quillanth::trovelle
