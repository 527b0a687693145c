// The inventory helpers that pay and hand out all or nothing. ItemStack cuts a count above
// its maximum, so larger counts go in several stacks and are counted over the whole list.
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/object.hpp"
#include "engine/server.hpp"
#include "tinkerloom2/translate.hpp"
#include "tinkerloom2/util.hpp"

namespace quillanth::crafting {

namespace {

constexpr long long most_per_stack = engine::ItemStack::max_count;

// Calls fn with stacks of the item that together hold count items, until fn returns false.
template <class Fn>
void in_stacks(const std::string& item, long long count, Fn fn) {
  while (count > 0) {
    const auto size = static_cast<int>(std::min(count, most_per_stack));
    count -= size;
    if (!fn(engine::ItemStack(item, size), count)) return;
  }
}

// How many of the item the list holds over all its stacks (wear and metadata not compared).
long long held(const engine::Inventory& inventory, const std::string& list,
               const std::string& item) {
  long long total = 0;
  for (const engine::ItemStack& stack : inventory.list(list)) {
    if (stack.name() == item) total += stack.count();
  }
  return total;
}

// Puts a saved list back; a list that did not exist is not created.
void restore(engine::Inventory& inventory, const std::string& list,
             std::optional<std::vector<engine::ItemStack>> saved) {
  if (saved) inventory.set_list(list, std::move(*saved));
}

std::optional<std::vector<engine::ItemStack>> save(const engine::Inventory& inventory,
                                                   const std::string& list) {
  if (!inventory.has_list(list)) return std::nullopt;
  return inventory.list(list);
}

}  // namespace

CountMap add_items(engine::Inventory& inventory, const std::string& list, const CountMap& counts) {
  CountMap left;
  for (const auto& [item, count] : counts) {
    long long missed = 0;
    in_stacks(item, count, [&](const engine::ItemStack& stack, long long rest) {
      const int over = inventory.add(list, stack).count();
      // Once a stack does not fit, no later one of the same item does.
      if (over > 0) missed += over + rest;
      return over == 0;
    });
    if (missed > 0) left[item] += missed;
  }
  return left;
}

bool add_items_if_room(engine::Inventory& inventory, const std::string& list,
                       const CountMap& counts) {
  auto saved = save(inventory, list);
  if (add_items(inventory, list, counts).empty()) return true;
  restore(inventory, list, std::move(saved));
  return false;
}

bool room_for_items(engine::Inventory& inventory, const std::string& list, const CountMap& counts) {
  auto saved = save(inventory, list);
  const bool room = add_items(inventory, list, counts).empty();
  restore(inventory, list, std::move(saved));
  return room;
}

bool remove_items(engine::Inventory& inventory, const std::string& list, const CountMap& counts) {
  const bool all_there = std::all_of(counts.begin(), counts.end(), [&](const auto& entry) {
    return held(inventory, list, entry.first) >= entry.second;
  });
  if (!all_there) return false;
  for (const auto& [item, count] : counts) {
    in_stacks(item, count, [&](const engine::ItemStack& stack, long long /*rest*/) {
      static_cast<void>(inventory.remove(list, stack));
      return true;
    });
  }
  return true;
}

void drop_items(CraftingMod& mod, const engine::Vec3& pos, const CountMap& counts) {
  engine::ObjectStore& objects = mod.server().objects();
  for (const auto& [item, count] : counts) {
    in_stacks(item, count, [&](const engine::ItemStack& stack, long long /*rest*/) {
      if (!objects.drop_item(pos, stack)) {
        mod.log().error(translate("Could not drop @1 at @2; it is lost",
                                  {stack.to_string(), engine::pos_text(pos)}));
      }
      return true;
    });
  }
}

}  // namespace quillanth::crafting
