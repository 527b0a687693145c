// The registry: registration, craft counts with group payment, products, the scaled recipe
// for a requested stack, fuels and count lists.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "tinkerloom2/translate.hpp"
#include "tinkerloom2/util.hpp"
#include "tinkerloom2/util_local.hpp"

namespace quillanth::crafting {

namespace {

constexpr std::string_view group_prefix = "group:";
constexpr long long unbounded = std::numeric_limits<long long>::max();

// Euclid's rule: (a, b) becomes (b, a mod b) while b is above 0.
long long euclid(long long a, long long b) {
  while (b > 0) {
    const long long rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// Divides every count of the three maps by their greatest common divisor. A record whose
// three maps are empty stays as it is.
void reduce_counts(Recipe& record) {
  long long divisor = 0;
  bool none = true;
  auto gather = [&](const CountMap& counts) {
    for (const auto& entry : counts) {
      divisor = none ? entry.second : euclid(divisor, entry.second);
      none = false;
    }
  };
  auto divide = [&](CountMap& counts) {
    for (auto& entry : counts) entry.second /= divisor;
  };
  gather(record.input);
  if (record.output) gather(*record.output);
  gather(record.returns);
  if (none || divisor == 1) return;
  divide(record.input);
  if (record.output) divide(*record.output);
  divide(record.returns);
}

// The group of a key written "group:" and one or more non-space characters.
std::optional<std::string_view> prefixed_group(std::string_view key) {
  if (!key.starts_with(group_prefix) || key.size() == group_prefix.size()) return std::nullopt;
  const std::string_view group = key.substr(group_prefix.size());
  const bool spaced = std::any_of(group.begin(), group.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
  if (spaced) return std::nullopt;
  return group;
}

// Input keys in their bare form; a key written both ways counts once with both counts.
void strip_group_prefixes(CountMap& input) {
  CountMap stripped;
  for (const auto& [key, count] : input) {
    const std::optional<std::string_view> group = prefixed_group(key);
    stripped[std::string(group ? *group : std::string_view(key))] += count;
  }
  input = std::move(stripped);
}

// Why a record cannot be stored: counts that would divide by zero or give items for
// nothing, or a fuel that would burn for no time.
std::optional<std::string> degenerate(const Recipe& record) {
  auto below_one = [](const CountMap& counts) {
    return std::any_of(counts.begin(), counts.end(),
                       [](const auto& entry) { return entry.second < 1; });
  };
  if (record.input.empty()) return translate("it has no input");
  if (below_one(record.input) || (record.output && below_one(*record.output)) ||
      below_one(record.returns)) {
    return translate("a count is below 1");
  }
  if (record.burntime && !(std::isfinite(*record.burntime) && *record.burntime > 0)) {
    return translate("its burn time is not a positive number");
  }
  return std::nullopt;
}

// Equal records have equal maps, so a record is compared only with those sharing its first
// output (a fuel: its first input).
bool is_duplicate(const CraftingInfo& info, const Recipe& record) {
  const bool by_output = record.output && !record.output->empty();
  const RecipeIndex& index = by_output ? info.recipes_by_out : info.recipes_by_in;
  const std::string& key = by_output ? record.output->begin()->first : record.input.begin()->first;
  auto entry = index.find(key);
  if (entry == index.end()) return false;
  return std::any_of(entry->second.begin(), entry->second.end(),
                     [&](const RecipePtr& stored) { return *stored == record; });
}

// A copy that shares no table with the value.
engine::Value copy_value(const engine::Value& value, std::vector<const engine::Table*>& path) {
  const engine::Table* table = value.as_table();
  // A table met again on its own path is shared rather than copied without end.
  if (table == nullptr || std::find(path.begin(), path.end(), table) != path.end()) return value;
  path.push_back(table);
  engine::Table copy;
  for (const auto& [key, item] : table->entries()) copy.set(key, copy_value(item, path));
  path.pop_back();
  return copy;
}

Recipe deep_copy(const Recipe& record) {
  Recipe copy = record;
  std::vector<const engine::Table*> path;
  copy.extra = copy_value(record.extra, path);
  return copy;
}

// Calls fn with each comma-separated piece of text until it returns false; true when every
// piece passed.
template <class Fn>
bool all_pieces(std::string_view text, Fn fn) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    if (!fn(text.substr(start, comma == std::string_view::npos ? comma : comma - start))) {
      return false;
    }
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

using CountEntry = CountMap::value_type;

// What an item list can pay with: each item's total count, and its definition, looked up
// once. A group's payer depends only on the list, so it is chosen once per key asked for.
class Purse {
 public:
  Purse(const engine::Registry& registry, const std::vector<engine::ItemStack>& items) {
    for (const engine::ItemStack& stack : items) {
      if (!stack.empty()) counts_[stack.name()] += stack.count();
    }
    present_.reserve(counts_.size());
    for (const CountEntry& entry : counts_) {
      present_.push_back({.entry = &entry, .def = registry.find_item(entry.first)});
    }
  }

  // The count entry of the item that pays for an input key; null when nothing can.
  [[nodiscard]] const CountEntry* payer_of(std::string_view key) const {
    // Item names have a colon; a key with a comma names several groups, any other a group.
    if (key.find(',') == std::string_view::npos && key.find(':') != std::string_view::npos) {
      auto item = counts_.find(key);
      return item == counts_.end() ? nullptr : &*item;
    }
    for (const auto& [group_key, payer] : group_payers_) {
      if (group_key == key) return payer;
    }
    const CountEntry* payer = richest_in(key);
    group_payers_.emplace_back(key, payer);
    return payer;
  }

 private:
  // The present item with the highest count that is in every group the key names, whatever
  // the rating: strictly greater replaces, so the first by name wins among equals.
  [[nodiscard]] const CountEntry* richest_in(std::string_view key) const {
    const CountEntry* best = nullptr;
    for (const Present& item : present_) {
      if (item.def == nullptr || (best != nullptr && item.entry->second <= best->second)) continue;
      const bool in_all = all_pieces(key, [&](std::string_view group) {
        return item.def->groups.contains(std::string(group));
      });
      if (in_all) best = item.entry;
    }
    return best;
  }

  struct Present {
    const CountEntry* entry = nullptr;
    const engine::ItemDef* def = nullptr;  // null: in no group
  };
  CountMap counts_;
  std::vector<Present> present_;  // in name order
  // Keys view the recipes' input keys, which outlive the purse.
  mutable std::vector<std::pair<std::string_view, const CountEntry*>> group_payers_;
};

// One paying item of a recipe: a key of the purse's counts.
struct Payment {
  const std::string* item = nullptr;
  long long need = 0;
  long long have = 0;
};
using Payments = std::vector<Payment>;

// How many times the recipe can be paid for (0: not at all; an empty input:
// without bound), with the items that pay in `payments`, which is cleared first.
long long craft_count(const Recipe& recipe, const Purse& purse, Payments& payments) {
  payments.clear();
  for (const auto& [key, count] : recipe.input) {
    const CountEntry* payer = purse.payer_of(key);
    if (payer == nullptr) return 0;
    auto same = std::find_if(payments.begin(), payments.end(),
                             [&](const Payment& p) { return p.item == &payer->first; });
    if (same != payments.end()) {
      same->need += count;
    } else {
      payments.push_back({.item = &payer->first, .need = count, .have = payer->second});
    }
  }
  long long crafts = unbounded;
  for (const Payment& payment : payments) crafts = std::min(crafts, payment.have / payment.need);
  return crafts;
}

ResolvedRecipe resolve(const RecipePtr& source, const Payments& payments) {
  ResolvedRecipe resolved;
  static_cast<Recipe&>(resolved) = deep_copy(*source);
  resolved.input.clear();
  for (const Payment& payment : payments) resolved.input.emplace(*payment.item, payment.need);
  resolved.source = source;
  return resolved;
}

void scale(CountMap& counts, long long multiple) {
  for (auto& entry : counts) entry.second *= multiple;
}

const CraftingInfo* find_info(const CraftingMod& mod, std::string_view craft_type) {
  auto info = mod.type.find(craft_type);
  return info == mod.type.end() ? nullptr : &info->second;
}

const Recipe* last_of(const RecipeIndex& index, std::string_view key) {
  auto entry = index.find(key);
  return entry == index.end() || entry->second.empty() ? nullptr : entry->second.back().get();
}

// A group input of a reversible recipe: written with the prefix, or a bare group name.
bool is_group_key(std::string_view key) {
  return key.starts_with(group_prefix) || key.find(':') == std::string_view::npos;
}

}  // namespace

namespace detail {

engine::Value recipe_value(const Recipe& record) {
  auto counts = [](const CountMap& map) {
    engine::Table table;
    for (const auto& [key, count] : map) table.set(key, count);
    return engine::Value(std::move(table));
  };
  engine::Table fields;
  fields.set("input", counts(record.input));
  if (record.output) fields.set("output", counts(*record.output));
  fields.set("returns", counts(record.returns));
  if (record.cooktime) fields.set("cooktime", *record.cooktime);
  if (record.fuel_grade) {
    engine::Table grade;
    grade.set("min", record.fuel_grade->min);
    grade.set("max", record.fuel_grade->max);
    fields.set("fuel_grade", std::move(grade));
  }
  if (record.burntime) fields.set("burntime", *record.burntime);
  if (record.grade) fields.set("grade", *record.grade);
  if (!record.extra.is_nil()) fields.set("extra", record.extra);
  return fields;
}

std::string recipe_log_text(std::string_view heading, const Recipe& record) {
  return std::string(heading) + "\n" + engine::dump(recipe_value(record));
}

}  // namespace detail

CraftingInfo& get_crafting_info(CraftingMod& mod, std::string_view craft_type) {
  auto info = mod.type.find(craft_type);
  if (info == mod.type.end())
    info = mod.type.emplace(std::string(craft_type), CraftingInfo{}).first;
  return info->second;
}

bool register_recipe(CraftingMod& mod, std::string_view craft_type, Recipe record) {
  if (const std::optional<std::string> reason = degenerate(record)) {
    mod.log().info(detail::recipe_log_text(
        translate("Recipe skipped by [crafting] mod, @1:", {*reason}), record));
    return true;
  }
  reduce_counts(record);
  strip_group_prefixes(record.input);
  CraftingInfo& info = get_crafting_info(mod, craft_type);
  if (is_duplicate(info, record)) return true;
  auto stored = std::make_shared<const Recipe>(std::move(record));
  info.recipes.push_back(stored);
  if (stored->output) {
    for (const auto& entry : *stored->output) info.recipes_by_out[entry.first].push_back(stored);
  }
  for (const auto& entry : stored->input) info.recipes_by_in[entry.first].push_back(stored);
  return true;
}

engine::Status register_reversible(CraftingMod& mod, std::string_view craft_type, Recipe record) {
  Recipe reverse = deep_copy(record);
  register_recipe(mod, craft_type, std::move(record));
  auto refuse = [&](const std::string& message) {
    mod.log().error(message);
    return engine::Status::failure(message);
  };
  if (reverse.input.empty()) {
    return refuse(translate("A reversible recipe needs an input to give back"));
  }
  for (const auto& entry : reverse.input) {
    if (is_group_key(entry.first)) {
      return refuse(translate(
          "The group input \"@1\" of a reversible recipe cannot become an output", {entry.first}));
    }
  }
  const auto largest =
      std::max_element(reverse.input.begin(), reverse.input.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  CountMap others = reverse.input;
  others.erase(largest->first);
  const CountList given = count_list_add(CountList{.items = reverse.output.value_or(CountMap{})},
                                         CountList{.items = reverse.returns});
  reverse.output = CountMap{{largest->first, largest->second}};
  reverse.returns = std::move(others);
  reverse.input = given.items;
  register_recipe(mod, craft_type, std::move(reverse));
  return engine::Status::success();
}

const Recipe* is_fuel(const CraftingMod& mod, std::string_view craft_type, std::string_view item) {
  const CraftingInfo* info = find_info(mod, craft_type);
  if (info == nullptr) return nullptr;
  if (const Recipe* own = last_of(info->recipes_by_in, item)) return own;
  const engine::ItemDef* def = mod.registry().find_item(item);
  if (def == nullptr) return nullptr;
  const Recipe* best = nullptr;
  for (const auto& group : def->groups) {
    const Recipe* candidate = last_of(info->recipes_by_in, group.first);
    if (candidate == nullptr) continue;
    if (best == nullptr || candidate->burntime.value_or(0) > best->burntime.value_or(0)) {
      best = candidate;
    }
  }
  return best;
}

std::vector<const Recipe*> get_fuels(const CraftingMod& mod, std::string_view craft_type,
                                     const std::vector<engine::ItemStack>& items) {
  const CountList list = count_list(mod.registry(), items);
  std::vector<const Recipe*> fuels;
  auto ask = [&](const std::string& key) {
    if (const Recipe* fuel = is_fuel(mod, craft_type, key)) fuels.push_back(fuel);
  };
  for (const auto& entry : list.items) ask(entry.first);
  for (const auto& entry : list.groups) ask(entry.first);
  return fuels;
}

std::vector<ResolvedRecipe> get_craftable_recipes(const CraftingMod& mod,
                                                  std::string_view craft_type,
                                                  const std::vector<engine::ItemStack>& items) {
  const CraftingInfo* info = find_info(mod, craft_type);
  if (info == nullptr) return {};
  const Purse purse(mod.registry(), items);
  std::vector<ResolvedRecipe> craftable;
  Payments payments;
  for (const RecipePtr& recipe : info->recipes) {
    if (craft_count(*recipe, purse, payments) >= 1) craftable.push_back(resolve(recipe, payments));
  }
  return craftable;
}

std::vector<engine::ItemStack> get_craftable_items(const CraftingMod& mod,
                                                   std::string_view craft_type,
                                                   const std::vector<engine::ItemStack>& items,
                                                   bool max_mode, bool sort) {
  const CraftingInfo* info = find_info(mod, craft_type);
  if (info == nullptr) return {};
  const engine::Registry& registry = mod.registry();
  const Purse purse(registry, items);
  Payments payments;
  std::vector<engine::ItemStack> stacks;
  // Each item's recipes in registration order: the walk over every recipe, item by item
  // (in name order), so a later recipe replaces an item's choice only for a greater amount.
  for (const auto& [item, givers] : info->recipes_by_out) {
    long long amount = 0;
    long long per_craft = 0;
    for (const RecipePtr& recipe : givers) {
      long long crafts = craft_count(*recipe, purse, payments);
      if (crafts == 0) continue;
      if (!max_mode) crafts = 1;
      const long long out = recipe->output->at(item);
      const long long candidate = crafts > unbounded / out ? unbounded : crafts * out;
      if (candidate > amount) {
        amount = candidate;
        per_craft = out;
      }
    }
    if (amount == 0) continue;
    engine::ItemStack stack(item, 1);
    const long long limit = stack.stack_limit(registry);
    if (amount > limit) {
      amount = limit - limit % per_craft;
      // One craft gives more than a stack: list the stack rather than nothing.
      if (amount == 0) amount = limit;
    }
    stack.set_count(static_cast<int>(amount));
    stacks.push_back(std::move(stack));
  }
  if (sort) {
    auto description = [&](const engine::ItemStack& stack) -> std::string_view {
      const engine::ItemDef* def = registry.find_item(stack.name());
      return def == nullptr ? std::string_view() : std::string_view(def->description);
    };
    std::stable_sort(stacks.begin(), stacks.end(),
                     [&](const engine::ItemStack& a, const engine::ItemStack& b) {
                       return description(a) < description(b);
                     });
  }
  return stacks;
}

std::optional<ResolvedRecipe> get_crafting_result(const CraftingMod& mod,
                                                  std::string_view craft_type,
                                                  const std::vector<engine::ItemStack>& items,
                                                  const engine::ItemStack& requested) {
  const CraftingInfo* info = find_info(mod, craft_type);
  if (info == nullptr || requested.empty()) return std::nullopt;
  auto givers = info->recipes_by_out.find(requested.name());
  if (givers == info->recipes_by_out.end()) return std::nullopt;
  const Purse purse(mod.registry(), items);
  const long long wanted = requested.count();
  RecipePtr choice;
  long long remainder = unbounded;
  long long per_craft = 0;
  Payments payments;
  for (const RecipePtr& recipe : givers->second) {
    if (craft_count(*recipe, purse, payments) < 1) continue;
    const long long out = recipe->output->at(requested.name());
    if (wanted % out <= remainder && out > per_craft) {
      choice = recipe;
      remainder = wanted % out;
      per_craft = out;
    }
  }
  if (choice == nullptr) return std::nullopt;
  static_cast<void>(craft_count(*choice, purse, payments));
  ResolvedRecipe result = resolve(choice, payments);
  const long long multiple = (wanted + per_craft - 1) / per_craft;
  scale(result.input, multiple);
  if (result.output) scale(*result.output, multiple);
  scale(result.returns, multiple);
  return result;
}

bool is_possible_input(const CraftingMod& mod, std::string_view craft_type, std::string_view item) {
  const CraftingInfo* info = find_info(mod, craft_type);
  if (info == nullptr) return false;
  const engine::ItemDef* def = mod.registry().find_item(item);
  return std::any_of(info->recipes.begin(), info->recipes.end(), [&](const RecipePtr& recipe) {
    if (recipe->input.contains(item)) return true;
    if (def == nullptr) return false;
    return std::any_of(def->groups.begin(), def->groups.end(),
                       [&](const auto& group) { return recipe->input.contains(group.first); });
  });
}

bool is_possible_output(const CraftingMod& mod, std::string_view craft_type,
                        std::string_view item) {
  const CraftingInfo* info = find_info(mod, craft_type);
  return info != nullptr && info->recipes_by_out.contains(item);
}

CountList count_list(const engine::Registry& registry,
                     const std::vector<engine::ItemStack>& items) {
  CountList list;
  for (const engine::ItemStack& stack : items) {
    if (stack.empty()) continue;
    auto [entry, first] = list.items.try_emplace(stack.name(), 0);
    entry->second += stack.count();
    // An item's groups once, at its first stack.
    const engine::ItemDef* def = first ? registry.find_item(stack.name()) : nullptr;
    if (def == nullptr) continue;
    for (const auto& group : def->groups) list.groups[group.first].insert(stack.name());
  }
  return list;
}

CountList count_list_add(const CountList& a, const CountList& b) {
  CountList sum = a;
  for (const auto& [item, count] : b.items) sum.items[item] += count;
  for (const auto& [group, members] : b.groups)
    sum.groups[group].insert(members.begin(), members.end());
  return sum;
}

}  // namespace quillanth::crafting
