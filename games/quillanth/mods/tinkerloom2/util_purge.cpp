// The first-step purge of recipes that name things nobody registered.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "engine/core.hpp"
#include "engine/server.hpp"
#include "tinkerloom2/translate.hpp"
#include "tinkerloom2/util.hpp"
#include "tinkerloom2/util_local.hpp"

namespace quillanth::crafting {

namespace {

// Answers whether a recipe's names are registered. Group names are gathered once, at construction,
// while items are looked up in the registry on each question, so the registry must outlive this
// object.
class Known {
 public:
  explicit Known(const engine::Registry& registry) : registry_(registry) {
    for (const engine::ItemDef* def : registry.items()) {
      for (const auto& group : def->groups) groups_.insert(group.first);
    }
  }

  // Names through aliases, so an alias of a registered item counts as registered.
  [[nodiscard]] bool item(std::string_view name) const {
    return registry_.find_item(name) != nullptr;
  }

  // A key without a comma passes as an item or as a group. With commas, one single item must be in
  // all the named groups: for "a,b", one item in a and another in b is not enough.
  [[nodiscard]] bool input_key(std::string_view key) const {
    if (key.find(',') == std::string_view::npos) return item(key) || groups_.contains(key);
    const std::vector<std::string> named = engine::split(key, ',');
    const auto& items = registry_.items();
    return std::any_of(items.begin(), items.end(), [&](const engine::ItemDef* def) {
      return std::all_of(named.begin(), named.end(),
                         [&](const std::string& group) { return def->groups.contains(group); });
    });
  }

  [[nodiscard]] bool passes(const Recipe& record) const {
    auto all_items = [&](const CountMap& counts) {
      return std::all_of(counts.begin(), counts.end(),
                         [&](const auto& entry) { return item(entry.first); });
    };
    const bool inputs = std::all_of(record.input.begin(), record.input.end(),
                                    [&](const auto& entry) { return input_key(entry.first); });
    // A record without an output, such as a fuel, is judged by its inputs and returns alone.
    return inputs && (!record.output || all_items(*record.output)) && all_items(record.returns);
  }

 private:
  const engine::Registry& registry_;
  std::set<std::string, std::less<>> groups_;
};

// Emptied entries are erased too, because is_possible_output only asks whether the key exists and
// would still say yes for an item whose last recipe is gone.
void purge_index(RecipeIndex& index, const std::set<const Recipe*>& purged) {
  for (auto entry = index.begin(); entry != index.end();) {
    std::erase_if(entry->second, [&](const RecipePtr& r) { return purged.contains(r.get()); });
    entry = entry->second.empty() ? index.erase(entry) : std::next(entry);
  }
}

void purge_uncraftable_recipes(CraftingMod& mod) {
  const Known known(mod.registry());
  for (auto& [craft_type, info] : mod.type) {
    std::set<const Recipe*> purged;
    // The indexes share ownership of the records, so those erased here live on until purge_index
    // drops them; the set compares addresses and never reads through them.
    std::erase_if(info.recipes, [&](const RecipePtr& record) {
      if (known.passes(*record)) return false;
      purged.insert(record.get());
      mod.log().info(detail::recipe_log_text(
          translate("Uncraftable recipe purged from [crafting] mod:"), *record));
      return true;
    });
    purge_index(info.recipes_by_out, purged);
    purge_index(info.recipes_by_in, purged);
  }
}

}  // namespace

void load_util(CraftingMod& mod) {
  // On the first step every mod has loaded, so every item and group is known.
  engine::ScriptEnv& env = mod.env;
  // The callback keeps the environment and fetches the mod's table when it runs, rather than
  // holding on to mod.
  mod.server().defer(0, [&env] { purge_uncraftable_recipes(crafting_mod(env)); });
}

}  // namespace quillanth::crafting
