// The recipe registry's operations: registration, craftability and group payment, the
// products an item list can make, the recipe chosen and scaled for a requested stack, the
// fuel lookup, the inventory helpers that pay and hand out all or nothing, and the purge of
// recipes naming things nobody registered.
//
// Every operation takes the mod's table. Queries never create a craft type: a type that was
// never made has no recipes. Item definitions, groups, stack limits and descriptions come
// from the engine's registry, through aliases.
//
// Payment: a group key is paid by one single item kind, the present member with the highest
// total count (the first in name order among equals); a multi-group key by the same rule
// among the items present in every group it names. Each key chooses its payer by itself;
// two keys that choose one item add their counts before the craft count is taken.
//
// The purge is queued when the module loads and runs on the first server step, after every
// mod has loaded. It removes each recipe with an input key that names no registered item,
// no known group (a group of some registered item) and no multi-group that some item has
// all of, or with an output or returns item that is not registered; each removal is one
// "info" log line with a dump of the record. Registrations after the first step are kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/items.hpp"
#include "engine/vec.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

// The type's recipes, made empty when missing.
CraftingInfo& get_crafting_info(CraftingMod& mod, std::string_view craft_type);

// Stores the record under the type, normalised: every count of input, output and returns
// divided by their greatest common divisor, and "group:" stripped from input keys. A record
// equal to one already stored (after that) is refused. A record with no input, a count
// below 1, or a burn time that is not a positive number is skipped with an "info" log line.
// Always true, also for a refused or skipped record.
bool register_recipe(CraftingMod& mod, std::string_view craft_type, Recipe record);

// Registers the recipe and its reverse: the reverse takes the output and the returns, gives
// the input of the largest count (the first in key order among equals) and returns the other
// inputs. A group input cannot become an output: the forward recipe is then registered alone
// and the result is a failure naming the input, also written as an "error" log line.
engine::Status register_reversible(CraftingMod& mod, std::string_view craft_type, Recipe record);

// The fuel record for an item: the last one registered for the item itself, else, among the
// last records of the item's groups, the one of the longest burn time (the first group in
// name order among equals). Multi-group keys are not looked up. Null for none; valid while
// the record is registered.
[[nodiscard]] const Recipe* is_fuel(const CraftingMod& mod, std::string_view craft_type,
                                    std::string_view item);
// is_fuel for every item and group name of the list's count list, duplicates kept.
[[nodiscard]] std::vector<const Recipe*> get_fuels(const CraftingMod& mod,
                                                   std::string_view craft_type,
                                                   const std::vector<engine::ItemStack>& items);

// The resolved copies of every recipe the list can make at least once, in registration order.
[[nodiscard]] std::vector<ResolvedRecipe> get_craftable_recipes(
    const CraftingMod& mod, std::string_view craft_type,
    const std::vector<engine::ItemStack>& items);

// One stack per item the list can make. Min mode: the largest single craft among the
// recipes; max mode: the largest total one recipe allows, cut to the item's stack limit in
// whole crafts (s - s mod o; s itself when one craft is more than a stack). A later recipe
// replaces an item's choice only for a strictly greater amount. Sorted by description (plain
// byte order) with `sort`, else by item name.
[[nodiscard]] std::vector<engine::ItemStack> get_craftable_items(
    const CraftingMod& mod, std::string_view craft_type,
    const std::vector<engine::ItemStack>& items, bool max_mode, bool sort);

// The recipe chosen for a requested stack of q, scaled to cover it: among the craftable
// recipes giving q, in registration order, a later one replaces the choice only when its
// remainder r mod o is at most the choice's AND its output count o is greater. Every count
// of input, output and returns is multiplied by ceil(r / o); times and grades are not. The
// list is not checked for the scaled input: the caller pays with remove_items. Nothing when
// no recipe gives q or none is craftable.
[[nodiscard]] std::optional<ResolvedRecipe> get_crafting_result(
    const CraftingMod& mod, std::string_view craft_type,
    const std::vector<engine::ItemStack>& items, const engine::ItemStack& requested);

// Whether some recipe of the type takes the item or one of its groups (multi-group keys not
// considered).
[[nodiscard]] bool is_possible_input(const CraftingMod& mod, std::string_view craft_type,
                                     std::string_view item);
// Whether some recipe of the type gives the item.
[[nodiscard]] bool is_possible_output(const CraftingMod& mod, std::string_view craft_type,
                                      std::string_view item);

// The count list of an item list; empty stacks count nothing.
[[nodiscard]] CountList count_list(const engine::Registry& registry,
                                   const std::vector<engine::ItemStack>& items);
// Counts summed and group sets united.
[[nodiscard]] CountList count_list_add(const CountList& a, const CountList& b);

// Inventory helpers on one list of an inventory. Count maps here hold item names only
// (resolved inputs, outputs, returns); a count above ItemStack::max_count goes in several
// stacks.
//
// Adds every entry; returns what did not fit, by item name (empty when everything fit).
CountMap add_items(engine::Inventory& inventory, const std::string& list, const CountMap& counts);
// Adds every entry and returns true, or leaves the list exactly as it was and returns false.
bool add_items_if_room(engine::Inventory& inventory, const std::string& list,
                       const CountMap& counts);
// Whether every entry would fit; the list is left as it was.
[[nodiscard]] bool room_for_items(engine::Inventory& inventory, const std::string& list,
                                  const CountMap& counts);
// Removes every entry and returns true, or removes nothing and returns false.
bool remove_items(engine::Inventory& inventory, const std::string& list, const CountMap& counts);
// Drops every entry into the world at pos, one dropped stack per entry; what cannot be
// dropped (an unloaded position) is written to the log at "error" as its item string.
void drop_items(CraftingMod& mod, const engine::Vec3& pos, const CountMap& counts);

// Queues the first-step purge.
void load_util(CraftingMod& mod);

}  // namespace quillanth::crafting
