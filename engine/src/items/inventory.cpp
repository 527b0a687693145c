/*
 * Keeps named lists of item stacks and moves items in and out of them. Methods look their list up
 * by name; size, width, stack and list answer zero or empty for a missing one, while set_size and
 * set_list create it. add and room_for share add_to_slots, so the trial and the real insertion
 * follow the same rules. Edits to slots call changed after the list has reached its new state, so
 * a listener can read the result.
 */
#include <algorithm>
#include <utility>

#include "engine/items.hpp"
#include "engine/registry.hpp"

namespace engine {

namespace {

// Puts a stack into slots: first onto joinable stacks in slot order, then into empty slots.
ItemStack add_to_slots(std::vector<ItemStack>& slots, ItemStack stack, const Registry& registry) {
  // Two passes let started stacks fill up before an empty slot is used. If a stack holds at most
  // 99 and the slots are empty and 95, adding 10 puts 4 in the second slot and 6 in the first.
  // Whatever finds no room is returned.
  for (ItemStack& slot : slots) {
    if (stack.empty()) return stack;
    if (!slot.empty() && slot.joins(stack)) stack = slot.add(stack, registry);
  }
  for (ItemStack& slot : slots) {
    if (stack.empty()) return stack;
    if (slot.empty()) stack = slot.add(stack, registry);
  }
  return stack;
}

}  // namespace

Inventory::Inventory(const Registry* registry) : registry_(registry) {
  ENGINE_ASSERT(registry != nullptr);
}

// The change callback is not copied, so edits to the copy do not reach the original's listener.
Inventory::Inventory(const Inventory& other) : registry_(other.registry_), lists_(other.lists_) {}

// This inventory keeps its own callback, and the assignment does not call it.
Inventory& Inventory::operator=(const Inventory& other) {
  if (this != &other) {
    registry_ = other.registry_;
    lists_ = other.lists_;
  }
  return *this;
}

const Inventory::List* Inventory::find(const std::string& name) const {
  auto list = std::find_if(lists_.begin(), lists_.end(),
                           [&](const List& candidate) { return candidate.name == name; });
  return list == lists_.end() ? nullptr : &*list;
}

Inventory::List* Inventory::find(const std::string& name) {
  // Casting const away is sound because this overload runs only on a non-const Inventory.
  return const_cast<List*>(std::as_const(*this).find(name));
}

void Inventory::changed(const std::string& list) const {
  if (on_change_) on_change_(list);
}

void Inventory::set_size(const std::string& list, int size) {
  List* target = find(list);
  if (target == nullptr) target = &lists_.emplace_back(List{.name = list});
  // Growing appends empty stacks, shrinking drops the last slots with their contents, and a
  // negative size counts as 0.
  target->stacks.resize(static_cast<std::size_t>(std::max(0, size)));
  changed(list);
}

int Inventory::size(const std::string& list) const {
  const List* target = find(list);
  return target == nullptr ? 0 : static_cast<int>(target->stacks.size());
}

bool Inventory::has_list(const std::string& list) const {
  return find(list) != nullptr;
}

int Inventory::width(const std::string& list) const {
  const List* target = find(list);
  return target == nullptr ? 0 : target->width;
}

void Inventory::set_width(const std::string& list, int width) {
  // A missing list is not created, and a new width is not reported as a change.
  if (List* target = find(list)) target->width = std::max(0, width);
}

void Inventory::delete_list(const std::string& list) {
  auto target = std::find_if(lists_.begin(), lists_.end(),
                             [&](const List& candidate) { return candidate.name == list; });
  if (target == lists_.end()) return;
  lists_.erase(target);
  changed(list);
}

ItemStack Inventory::stack(const std::string& list, int index) const {
  const List* target = find(list);
  if (target == nullptr || index < 0 || index >= static_cast<int>(target->stacks.size())) return {};
  return target->stacks[static_cast<std::size_t>(index)];
}

// An index outside the list returns false and changes nothing. Storing an empty stack clears the
// slot and is still reported.
bool Inventory::set_stack(const std::string& list, int index, ItemStack stack) {
  List* target = find(list);
  if (target == nullptr || index < 0 || index >= static_cast<int>(target->stacks.size())) {
    return false;
  }
  target->stacks[static_cast<std::size_t>(index)] = std::move(stack);
  changed(list);
  return true;
}

std::vector<ItemStack> Inventory::list(const std::string& name) const {
  const List* target = find(name);
  return target == nullptr ? std::vector<ItemStack>{} : target->stacks;
}

void Inventory::set_list(const std::string& name, std::vector<ItemStack> stacks) {
  List* target = find(name);
  if (target == nullptr) target = &lists_.emplace_back(List{.name = name});
  // The vector's length becomes the list's new size; the width of an existing list stays.
  target->stacks = std::move(stacks);
  changed(name);
}

bool Inventory::is_empty(const std::string& list) const {
  const List* target = find(list);
  if (target == nullptr) return true;
  return std::all_of(target->stacks.begin(), target->stacks.end(),
                     [](const ItemStack& slot) { return slot.empty(); });
}

// Returns what did not fit, which is the whole stack when the list is missing. The listener is
// called only if at least part of it was placed.
ItemStack Inventory::add(const std::string& list, const ItemStack& stack) {
  List* target = find(list);
  if (target == nullptr || stack.empty()) return stack;
  ItemStack leftover = add_to_slots(target->stacks, stack, *registry_);
  if (leftover != stack) changed(list);
  return leftover;
}

bool Inventory::room_for(const std::string& list, const ItemStack& stack) const {
  if (stack.empty()) return true;
  const List* target = find(list);
  if (target == nullptr) return false;
  // Inserts into a copy, so the real slots stay untouched and no change is reported. There is room
  // only if nothing is left over.
  std::vector<ItemStack> trial = target->stacks;
  return add_to_slots(trial, stack, *registry_).empty();
}

bool Inventory::contains(const std::string& list, const ItemStack& stack) const {
  if (stack.empty()) return true;
  const List* target = find(list);
  if (target == nullptr) return false;
  // Counts by name alone across all slots, so 3 and 4 of an item satisfy a request for 7. The
  // wider type keeps the sum from overflowing an int.
  long long held = 0;
  for (const ItemStack& slot : target->stacks) {
    if (slot.name() == stack.name()) held += slot.count();
  }
  return held >= stack.count();
}

// Takes by name alone, from the last slot backwards, and may return fewer than asked. For 5 items
// from slots of 3 and 4, the last slot gives 4 and the first gives 1.
ItemStack Inventory::remove(const std::string& list, const ItemStack& stack) {
  List* target = find(list);
  if (target == nullptr || stack.empty()) return {};
  ItemStack removed;
  int wanted = stack.count();
  for (auto slot = target->stacks.rbegin(); slot != target->stacks.rend() && wanted > 0; ++slot) {
    if (slot->name() != stack.name()) continue;
    const ItemStack taken = slot->take(wanted);
    wanted -= taken.count();
    // The first stack taken becomes the base of the result; later ones only raise its count.
    if (removed.empty()) {
      removed = taken;
    } else {
      removed.set_count(removed.count() + taken.count());
    }
  }
  if (!removed.empty()) changed(list);
  return removed;
}

std::vector<std::string> Inventory::list_names() const {
  std::vector<std::string> names;
  names.reserve(lists_.size());
  for (const List& list : lists_) names.push_back(list.name);
  return names;
}

}  // namespace engine
