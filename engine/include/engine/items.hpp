// Item stacks and inventories.
//
// An ItemStack is a plain value: a name (aliases resolved when it is made from text), a
// count, a wear (0..65535, only tools take wear) and a metadata text. An empty stack has the
// empty name and count 0; every operation keeps that invariant. Two stacks join only when
// name, wear and metadata are all equal, and a stack never grows past its stack limit.
//
// An Inventory is a set of named lists of stacks, in creation order. Slot indices are 0-based
// in C++. An index out of range reads as an empty stack and refuses writes; a list that does
// not exist has size 0. The inventory refers to the Registry (for stack limits), which must
// outlive it. A change callback, when set, hears the name of every list that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"

namespace engine {

class Registry;
struct ItemDef;
struct ToolCaps;

class ItemStack {
 public:
  static constexpr int max_count = 65535;
  static constexpr int max_wear = 65535;
  static constexpr int default_stack_limit = 99;

  ItemStack() = default;
  // A stack of name, count as given (no alias resolution). A count of 0 or below, or an empty
  // name, gives the empty stack; counts above max_count are cut to it.
  ItemStack(std::string name, int count);

  // Reads an item string "name [count [wear [metadata]]]": count 1..65535, wear 0..65535,
  // metadata the rest of the text. The name is resolved through the registry's aliases;
  // unregistered names are kept (they make stacks of an unknown item). Empty text or bad
  // numbers give a failure with a message.
  [[nodiscard]] static Result<ItemStack> parse(const Registry& registry, std::string_view text);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] int wear() const { return wear_; }
  [[nodiscard]] const std::string& metadata() const { return metadata_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }

  // A count of 0 or below clears the stack; above max_count is cut.
  void set_count(int count);
  // Clamped to 0..max_wear.
  void set_wear(int wear);
  void set_metadata(std::string metadata);
  void clear();

  // Adds wear to a tool; reaching 65536 destroys it (the stack becomes empty). Returns
  // whether the stack is a tool that took the wear; other stacks are left as they are.
  bool add_wear(int amount, const Registry& registry);

  // The definition's stack limit; 99 for unknown items; 1 for tools.
  [[nodiscard]] int stack_limit(const Registry& registry) const;
  // How many more items of this stack's kind it can take (the limit for an empty stack).
  [[nodiscard]] int free_space(const Registry& registry) const;
  // The definition through aliases; nullptr for unknown items. The empty stack finds the
  // hand (the item with the empty name).
  [[nodiscard]] const ItemDef* definition(const Registry& registry) const;
  // The tool capabilities of the item's definition, or nullptr.
  [[nodiscard]] const ToolCaps* tool_caps(const Registry& registry) const;

  // Takes up to n items off this stack and returns them (name, wear, metadata kept).
  ItemStack take(int n);
  // What take(n) would return, leaving this stack unchanged.
  [[nodiscard]] ItemStack peek(int n) const;
  // Adds as much of other as fits (into an empty stack, or onto one it joins); returns what
  // is left over.
  ItemStack add(const ItemStack& other, const Registry& registry);
  // Whether add(other) would leave nothing over.
  [[nodiscard]] bool fits(const ItemStack& other, const Registry& registry) const;
  // Whether other could join this stack (same name, wear and metadata), ignoring limits.
  [[nodiscard]] bool joins(const ItemStack& other) const;

  // "name count wear metadata" with trailing defaults dropped ("default:torch 5",
  // "default:pick_stone 1 300"); "" for the empty stack.
  [[nodiscard]] std::string to_string() const;

  friend bool operator==(const ItemStack&, const ItemStack&) = default;

 private:
  std::string name_;
  int count_ = 0;
  int wear_ = 0;
  std::string metadata_;
};

class Inventory {
 public:
  using ChangeCallback = std::function<void(const std::string& list)>;

  // registry must be non-null and outlive the inventory.
  explicit Inventory(const Registry* registry);
  // Copies take the lists and the registry, not the change callback: a copy (a snapshot, a
  // restored list set) never calls someone else's callback. Assignment keeps the target's
  // callback and does not call it.
  Inventory(const Inventory& other);
  Inventory& operator=(const Inventory& other);
  Inventory(Inventory&&) noexcept = default;
  Inventory& operator=(Inventory&&) noexcept = default;
  ~Inventory() = default;

  [[nodiscard]] const Registry& registry() const { return *registry_; }

  // Called after every change of a list with that list's name.
  void on_change(ChangeCallback callback) { on_change_ = std::move(callback); }

  // Creates the list when missing (at the end of the order); shrinking drops the tail. A
  // negative size counts as 0.
  void set_size(const std::string& list, int size);
  [[nodiscard]] int size(const std::string& list) const;
  [[nodiscard]] bool has_list(const std::string& list) const;
  // The width of a grid list ("craft"); 0 when unset or missing.
  [[nodiscard]] int width(const std::string& list) const;
  // Does nothing for a missing list.
  void set_width(const std::string& list, int width);
  // Removes a list entirely; nothing happens when it does not exist.
  void delete_list(const std::string& list);

  // Slot i (0-based); empty when out of range.
  [[nodiscard]] ItemStack stack(const std::string& list, int index) const;
  // Returns false (and changes nothing) when the slot does not exist.
  bool set_stack(const std::string& list, int index, ItemStack stack);
  // A copy of the whole list; empty for a missing list.
  [[nodiscard]] std::vector<ItemStack> list(const std::string& name) const;
  // Replaces the whole list; its size becomes the vector's (the list is created if missing).
  void set_list(const std::string& name, std::vector<ItemStack> stacks);
  // True for a missing list too.
  [[nodiscard]] bool is_empty(const std::string& list) const;

  // Puts the stack first onto stacks of the same item in slot order, then into empty slots
  // in slot order; returns what did not fit.
  ItemStack add(const std::string& list, const ItemStack& stack);
  // Whether add would take all of it.
  [[nodiscard]] bool room_for(const std::string& list, const ItemStack& stack) const;
  // Whether the list holds at least stack.count() items of that name, over all its stacks
  // (wear and metadata not compared).
  [[nodiscard]] bool contains(const std::string& list, const ItemStack& stack) const;
  // Takes up to stack.count() items of that name, from the last slot backwards; returns what
  // was removed (name, wear and metadata of the first stack it took from).
  ItemStack remove(const std::string& list, const ItemStack& stack);

  // List names in creation order.
  [[nodiscard]] std::vector<std::string> list_names() const;

  friend bool operator==(const Inventory& a, const Inventory& b) { return a.lists_ == b.lists_; }

 private:
  struct List {
    std::string name{};
    int width = 0;
    std::vector<ItemStack> stacks{};
    friend bool operator==(const List&, const List&) = default;
  };
  [[nodiscard]] const List* find(const std::string& name) const;
  [[nodiscard]] List* find(const std::string& name);
  void changed(const std::string& list) const;

  const Registry* registry_;
  std::vector<List> lists_;
  ChangeCallback on_change_;
};

}  // namespace engine
