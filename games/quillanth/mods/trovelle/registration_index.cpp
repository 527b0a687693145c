// The recipe index, built in one pass over the native store's listings.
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

// The usage lists a cell text adds its record to: the item it names through aliases, or every
// member of the groups it names. Worked out once per distinct cell text.
class UsageTargets {
 public:
  UsageTargets(CraftIndex& usage, const engine::Registry& registry, const GroupMembers& groups)
      : usage_(usage), registry_(registry), groups_(groups) {}

  const std::vector<CraftList*>& of(const std::string& cell) {
    auto [it, fresh] = cache_.try_emplace(cell);
    if (fresh) it->second = work_out(engine::output_item_name(cell));
    return it->second;
  }

 private:
  std::vector<CraftList*> work_out(const std::string& name) {
    std::vector<CraftList*> lists;
    if (!engine::starts_with(name, group_prefix)) {
      lists.push_back(&usage_[registry_.resolve_alias(name)]);
      return lists;
    }
    const std::string_view groups = std::string_view(name).substr(group_prefix.size());
    const std::vector<std::string> names = engine::split_nonempty(groups, ',');
    if (names.empty()) return lists;
    const auto first = groups_.find(names.front());
    if (first == groups_.end()) return lists;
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
  // Pointers into usage_, whose values never move.
  std::unordered_map<std::string, std::vector<CraftList*>> cache_;
};

}  // namespace

CraftsFor build_crafts_for(const engine::RecipeStore& store, const engine::Registry& registry,
                           const GroupMembers& groups) {
  CraftsFor index;
  UsageTargets targets(index.usage, registry, groups);
  for (engine::CraftListing& listing : store.listings(registry)) {
    auto record = std::make_shared<CraftRecord>(CraftRecord{
        .type = std::move(listing.method),
        .output = std::move(listing.output),
        .items = std::move(listing.items),
        .width = listing.width,
    });
    const CraftRecordPtr shared = record;
    index.recipe[engine::output_item_name(shared->output)].push_back(shared);
    for (const std::string& cell : shared->items) {
      if (cell.empty()) continue;
      for (CraftList* list : targets.of(cell)) {
        // Records go in one by one, so one already listed for this item is the last one.
        if (list->empty() || list->back() != shared) list->push_back(shared);
      }
    }
  }
  return index;
}

}  // namespace quillanth::trovelle
