// The player's craft grid: the preview follows the grid, and a take from the preview crafts.
#include "engine/craft.hpp"
#include "engine/log.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

const std::string grid_list = "craft";
const std::string preview_list = "craftpreview";
// Where a replacement goes when neither its cell nor "main" has room.
const std::string spill_list = "craftresult";

// A list width of 0 or less falls back to craft_list_width, because craft_query treats a grid
// narrower than 1 as holding nothing.
CraftQueryResult query_grid(const Player& player) {
  const Inventory& inventory = player.inventory();
  const int width = inventory.width(grid_list);
  const Server& server = player.server();
  return server.recipes().craft_query({.method = CraftMethod::normal,
                                       .width = width > 0 ? width : craft_list_width,
                                       .items = inventory.list(grid_list)},
                                      server.registry());
}

}  // namespace

ItemStack craft_grid_output(const Player& player) {
  return query_grid(player).result.item;
}

void refresh_craft_preview(Player& player) {
  const ItemStack output = craft_grid_output(player);
  Inventory& inventory = player.inventory();
  // The write is skipped when the slot already shows the output, so a refresh that changes nothing
  // does not touch the inventory.
  if (inventory.stack(preview_list, 0) != output) {
    static_cast<void>(inventory.set_stack(preview_list, 0, output));
  }
}

// Performs one craft and puts the output in the given slot of target, which may be the player's
// own inventory or another one. All failure returns come before the first write to either
// inventory, and a new check has to keep to that order.
Result<ItemStack> craft_into(Player& player, Inventory& target, const std::string& list,
                             int index) {
  using Failure = Result<ItemStack>;
  Inventory& own = player.inventory();
  const bool into_own = &target == &own;
  if (index < 0 || index >= target.size(list)) return Failure::failure("There is no such slot.");
  // The grid is overwritten with what the craft leaves and the preview is derived from the grid,
  // so an output placed in either would be lost.
  if (into_own && (list == grid_list || list == preview_list)) {
    return Failure::failure("Crafted items cannot go into the craft grid.");
  }
  CraftQueryResult crafted = query_grid(player);
  const ItemStack output = crafted.result.item;
  if (output.empty()) return Failure::failure("Nothing to craft.");
  const Registry& registry = player.server().registry();

  // Everything is planned on a copy first, so a craft that cannot finish changes nothing.
  Inventory plan(own);
  // This is a copy, so filling it changes nothing until it is written back with set_stack.
  ItemStack slot = into_own ? plan.stack(list, index) : target.stack(list, index);
  if (!slot.fits(output, registry)) {
    return Failure::failure("No room for " + output.to_string() + ".");
  }
  static_cast<void>(slot.add(output, registry));
  // The output is planned in before the replacements, so that a replacement cannot be planned into
  // the room the output needs.
  if (into_own) static_cast<void>(plan.set_stack(list, index, slot));
  plan.set_list(grid_list, std::move(crafted.remaining));
  std::vector<ItemStack> spilled;
  for (const ItemStack& replacement : crafted.result.replacements) {
    // What add returns is the part that did not fit, so only that part is tried in the spill list
    // and reported to the player later.
    const ItemStack left = plan.add("main", replacement);
    if (left.empty()) continue;
    const ItemStack still_left = plan.add(spill_list, left);
    if (!still_left.empty()) {
      return Failure::failure("No room for " + replacement.to_string() +
                              " that the recipe leaves behind; nothing was crafted.");
    }
    spilled.push_back(left);
  }

  if (!into_own) static_cast<void>(target.set_stack(list, index, slot));
  // The grid goes last, so the preview is refreshed once, for the final state.
  for (const std::string& name : own.list_names()) {
    if (name == grid_list) continue;
    // Lists the plan left as they were are not written again.
    std::vector<ItemStack> planned = plan.list(name);
    if (planned != own.list(name)) own.set_list(name, std::move(planned));
  }
  own.set_list(grid_list, plan.list(grid_list));
  Server& server = player.server();
  for (const ItemStack& kept : spilled) {
    server.log().info(player.player_name() + "'s inventory is full: " + kept.to_string() +
                      " is kept in " + spill_list + ".");
    server.send_chat(player.player_name(), "Your inventory is full: " + kept.to_string() +
                                               " is kept in the craft result slot.");
  }
  return output;
}

}  // namespace engine
