// The inventory-move action a player's client sends when items are dragged between lists.
//
// Rules:
// - a count of 0 or below does nothing; a count beyond the source stack is cut to it;
// - a node's lists are reachable only while the player has that node's form open within
//   reach, a detached inventory with an owner only by its owner, a player inventory only by
//   its own player; any other request is dropped with an "info" line;
// - within one node or detached inventory, allow_move caps the count; between inventories,
//   allow_take on the source and allow_put on the target, the smaller caps; 0 refuses, and a
//   refused move changes nothing and runs no after_ callback; player inventories allow all;
// - a move that moves nothing says which check refused it;
// - onto an empty slot or a stack of the same item the move merges up to the stack limit;
//   a whole stack moved onto a different item exchanges the two stacks, all or nothing;
// - a take from the player's own "craftpreview" crafts once (see craft_into), and nothing is
//   ever moved into it.
#include <algorithm>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

std::optional<NodePos> parse_node_location(const std::string& text) {
  auto parts = split(text, ',');
  if (parts.size() != 3) return std::nullopt;
  int v[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = to_integer(trim(parts[i]));
    if (!n || *n < -world_limit || *n > world_limit) return std::nullopt;
    v[i] = static_cast<int>(*n);
  }
  return NodePos{v[0], v[1], v[2]};
}

// A refused move, with the check that refused it.
InventoryMove refused(std::string why) {
  return InventoryMove{.moved = 0, .refusal = std::move(why)};
}

std::string slot_text(const InventorySlot& slot) {
  return slot.list + ":" + std::to_string(slot.index);
}

}  // namespace

class InventoryMover {
 public:
  InventoryMover(Server& server, Player& player) : server_(server), player_(player) {}

  InventoryMove move(const InventorySlot& from, const InventorySlot& to, int count) {
    if (count <= 0) return refused("Nothing to move: the count is " + std::to_string(count) + ".");
    auto src = resolve(from.location);
    if (!src) return refused(src.error());
    auto dst = resolve(to.location);
    if (!dst) return refused(dst.error());
    // The preview is the engine's: a take from it crafts, and nothing is put into it.
    Inventory& own = player_.inventory();
    if (src->inv == &own && from.list == "craftpreview") {
      if (from.index != 0) return refused(missing_slot(*src, from));
      return craft_take(*dst, to);
    }
    if (dst->inv == &own && to.list == "craftpreview") {
      return refused("Nothing can be put into the craft preview.");
    }
    if (from.index < 0 || from.index >= src->inv->size(from.list)) {
      return refused(missing_slot(*src, from));
    }
    if (to.index < 0 || to.index >= dst->inv->size(to.list)) return refused(missing_slot(*dst, to));
    ItemStack source = src->inv->stack(from.list, from.index);
    if (source.empty()) return refused("There is nothing in " + slot_text(from) + ".");
    if (src->key == dst->key && from.list == to.list && from.index == to.index) {
      return refused("The source and the target are the same slot.");
    }
    count = std::min(count, source.count());
    const ItemStack target = dst->inv->stack(to.list, to.index);
    const bool exchange = !target.empty() && !target.joins(source);
    if (!exchange) {
      const auto& registry = server_.registry();
      count = std::min(count,
                       target.empty() ? source.stack_limit(registry) : target.free_space(registry));
    }
    if (count <= 0) return refused(slot_text(to) + " is full.");

    const bool same = src->key == dst->key;
    int allowed = 0;
    if (same) {
      allowed = allow_move(*src, from, to, count);
      if (allowed <= 0) return refused(owner_text(*src) + " allows nothing to be moved there.");
    } else {
      const int takes = allow_take(*src, from, source.peek(count));
      if (takes <= 0) return refused(owner_text(*src) + " allows nothing to be taken from it.");
      const int puts = allow_put(*dst, to, source.peek(count));
      if (puts <= 0) return refused(owner_text(*dst) + " allows nothing to be put there.");
      allowed = std::min(takes, puts);
    }
    allowed = std::min(allowed, count);
    if (exchange) return carry_out_exchange(*src, *dst, from, to, source, target, allowed, same);
    return {carry_out_merge(*src, *dst, from, to, source, target, allowed, same), {}};
  }

 private:
  struct Place {
    Inventory* inv = nullptr;
    std::string key;  // equal keys: the same inventory
    std::optional<NodePos> node;
    const DetachedCallbacks* detached = nullptr;
  };

  // A location the player may not reach: logged, and the refusal names it.
  Result<Place> drop(const std::string& location, const std::string& why) const {
    const std::string shown = escape_control_chars(location);
    server_.log().info("Inventory action of " + player_.player_name() + " on \"" + shown +
                       "\" dropped: " + why);
    return Result<Place>::failure("Cannot reach \"" + shown + "\": " + why);
  }

  Result<Place> node_place(const std::string& location, const NodePos& pos) {
    if (!server_.form_open_for_node(player_, pos)) {
      return drop(location, "no form of that node is open within reach.");
    }
    Inventory* inv = server_.map().meta(pos).inventory();
    if (inv == nullptr) return drop(location, "the node is not loaded.");
    return Place{inv, "nodemeta:" + pos_text(pos), pos, nullptr};
  }

  Result<Place> resolve(const std::string& location) {
    if (location == "current_player" || location == "player:" + player_.player_name()) {
      return Place{&player_.inventory(), "player:" + player_.player_name(), std::nullopt, nullptr};
    }
    if (location == "context" || location == "current_name") {
      const auto& open = player_.open_form();
      if (!open || !open->node) return drop(location, "no node form is open.");
      return node_place(location, *open->node);
    }
    if (starts_with(location, "nodemeta:")) {
      auto pos = parse_node_location(location.substr(9));
      if (!pos) return drop(location, "not a node position.");
      return node_place(location, *pos);
    }
    if (starts_with(location, "detached:")) {
      auto it = server_.detached_.find(location.substr(9));
      if (it == server_.detached_.end()) return drop(location, "no such inventory.");
      if (it->second.owner && *it->second.owner != player_.player_name()) {
        return drop(location, "the inventory belongs to another player.");
      }
      return Place{it->second.inventory.get(), location, std::nullopt, &it->second.callbacks};
    }
    return drop(location, "unknown location.");
  }

  // Whose allowance refused: the node, the detached inventory or the player's own inventory.
  [[nodiscard]] std::string owner_text(const Place& place) const {
    if (place.node) return "The node at " + pos_text(*place.node);
    if (place.detached) return "The inventory \"" + escape_control_chars(place.key) + "\"";
    return "Your inventory";
  }

  [[nodiscard]] std::string missing_slot(const Place& place, const InventorySlot& slot) const {
    const std::string where = place.node       ? "the node at " + pos_text(*place.node)
                              : place.detached ? "\"" + escape_control_chars(place.key) + "\""
                                               : "your inventory";
    if (!place.inv->has_list(slot.list)) {
      return "There is no list \"" + escape_control_chars(slot.list) + "\" in " + where + ".";
    }
    return "There is no slot " + escape_control_chars(slot_text(slot)) + " in " + where + " (" +
           slot.list + " has " + std::to_string(place.inv->size(slot.list)) + ").";
  }

  const NodeDef* node_def(const Place& place) const {
    if (!place.node) return nullptr;
    return server_.registry().find_node(server_.map().get_node(*place.node).name);
  }

  int allow_move(const Place& place, const InventorySlot& from, const InventorySlot& to,
                 int count) {
    if (const NodeDef* def = node_def(place); def && def->allow_move) {
      return def->allow_move(*place.node, from.list, from.index, to.list, to.index, count, player_);
    }
    if (place.detached && place.detached->allow_move) {
      return place.detached->allow_move(from.list, from.index, to.list, to.index, count, player_);
    }
    return count;
  }

  int allow_take(const Place& place, const InventorySlot& slot, const ItemStack& stack) {
    if (const NodeDef* def = node_def(place); def && def->allow_take) {
      return def->allow_take(*place.node, slot.list, slot.index, stack, player_);
    }
    if (place.detached && place.detached->allow_take) {
      return place.detached->allow_take(slot.list, slot.index, stack, player_);
    }
    return stack.count();
  }

  int allow_put(const Place& place, const InventorySlot& slot, const ItemStack& stack) {
    if (const NodeDef* def = node_def(place); def && def->allow_put) {
      return def->allow_put(*place.node, slot.list, slot.index, stack, player_);
    }
    if (place.detached && place.detached->allow_put) {
      return place.detached->allow_put(slot.list, slot.index, stack, player_);
    }
    return stack.count();
  }

  void after_move(const Place& place, const InventorySlot& from, const InventorySlot& to,
                  int count) {
    if (const NodeDef* def = node_def(place); def && def->after_move) {
      def->after_move(*place.node, from.list, from.index, to.list, to.index, count, player_);
    } else if (place.detached && place.detached->after_move) {
      place.detached->after_move(from.list, from.index, to.list, to.index, count, player_);
    }
  }

  void after_take(const Place& place, const InventorySlot& slot, const ItemStack& stack) {
    if (const NodeDef* def = node_def(place); def && def->after_take) {
      def->after_take(*place.node, slot.list, slot.index, stack, player_);
    } else if (place.detached && place.detached->after_take) {
      place.detached->after_take(slot.list, slot.index, stack, player_);
    }
  }

  void after_put(const Place& place, const InventorySlot& slot, const ItemStack& stack) {
    if (const NodeDef* def = node_def(place); def && def->after_put) {
      def->after_put(*place.node, slot.list, slot.index, stack, player_);
    } else if (place.detached && place.detached->after_put) {
      place.detached->after_put(slot.list, slot.index, stack, player_);
    }
  }

  int carry_out_merge(const Place& src, const Place& dst, const InventorySlot& from,
                      const InventorySlot& to, ItemStack source, ItemStack target, int count,
                      bool same) {
    const ItemStack moved = source.take(count);
    const ItemStack left = target.add(moved, server_.registry());
    ENGINE_ASSERT(left.empty());
    src.inv->set_stack(from.list, from.index, source);
    dst.inv->set_stack(to.list, to.index, target);
    if (same) {
      after_move(src, from, to, count);
    } else {
      after_take(src, from, moved);
      after_put(dst, to, moved);
    }
    return count;
  }

  // Only a whole stack exchanges, and between inventories the returning stack must be
  // allowed whole as well, so an exchange never splits or loses a stack.
  InventoryMove carry_out_exchange(const Place& src, const Place& dst, const InventorySlot& from,
                                   const InventorySlot& to, const ItemStack& source,
                                   const ItemStack& target, int count, bool same) {
    if (count != source.count()) {
      return refused("Only a whole stack changes places with the " + target.name() + " in " +
                     slot_text(to) + ".");
    }
    if (!same && (allow_take(dst, to, target) < target.count() ||
                  allow_put(src, from, target) < target.count())) {
      return refused("The " + target.name() + " in " + slot_text(to) +
                     " is not allowed to change places whole.");
    }
    src.inv->set_stack(from.list, from.index, target);
    dst.inv->set_stack(to.list, to.index, source);
    if (same) {
      after_move(src, from, to, count);
    } else {
      after_take(src, from, source);
      after_put(dst, to, source);
      after_take(dst, to, target);
      after_put(src, from, target);
    }
    return {count, {}};
  }

  // One craft per take, whatever the count: the whole output must fit the target slot (and,
  // in another inventory, be allowed there whole).
  InventoryMove craft_take(const Place& dst, const InventorySlot& to) {
    const ItemStack output = craft_grid_output(player_);
    if (output.empty()) return refused("The craft grid makes nothing.");
    const bool own = dst.inv == &player_.inventory();
    if (!own && allow_put(dst, to, output) < output.count()) {
      return refused(owner_text(dst) + " does not allow the whole craft to be put there.");
    }
    Result<ItemStack> made = craft_into(player_, *dst.inv, to.list, to.index);
    if (!made) {
      server_.send_chat(player_.player_name(), made.error());
      return refused(made.error());
    }
    if (!own) after_put(dst, to, *made);
    return {made->count(), {}};
  }

  Server& server_;
  Player& player_;
};

InventoryMove Server::inventory_move(Player& player, const InventorySlot& from,
                                     const InventorySlot& to, int count) {
  if (!player.is_valid() || player.is_dead()) return refused("You cannot do that now.");
  return InventoryMover(*this, player).move(from, to, count);
}

// A second creation under a name replaces the first inventory and its callbacks.
Inventory& Server::create_detached_inventory(const std::string& name, DetachedCallbacks callbacks,
                                             std::optional<std::string> owner) {
  Detached& slot = detached_[name];
  slot.inventory = std::make_unique<Inventory>(registry_.get());
  slot.callbacks = std::move(callbacks);
  slot.owner = std::move(owner);
  return *slot.inventory;
}

Inventory* Server::detached_inventory(const std::string& name) {
  auto it = detached_.find(name);
  return it == detached_.end() ? nullptr : it->second.inventory.get();
}

bool Server::remove_detached_inventory(const std::string& name) {
  return detached_.erase(name) != 0;
}

}  // namespace engine
