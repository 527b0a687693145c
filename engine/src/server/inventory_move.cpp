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
    if (!n || *n < -1048576 || *n > 1048575) return std::nullopt;
    v[i] = static_cast<int>(*n);
  }
  return NodePos{v[0], v[1], v[2]};
}

}  // namespace

class InventoryMover {
 public:
  InventoryMover(Server& server, Player& player) : server_(server), player_(player) {}

  int move(const InventorySlot& from, const InventorySlot& to, int count) {
    if (count <= 0) return 0;
    auto src = resolve(from.location);
    auto dst = resolve(to.location);
    if (!src || !dst) return 0;
    // The preview is the engine's: a take from it crafts, and nothing is put into it.
    Inventory& own = player_.inventory();
    if (src->inv == &own && from.list == "craftpreview") {
      return from.index == 0 ? craft_take(*dst, to) : 0;
    }
    if (dst->inv == &own && to.list == "craftpreview") return 0;
    ItemStack source = src->inv->stack(from.list, from.index);
    if (source.empty() || from.index < 0 || from.index >= src->inv->size(from.list) ||
        to.index < 0 || to.index >= dst->inv->size(to.list)) {
      return 0;
    }
    if (src->key == dst->key && from.list == to.list && from.index == to.index) return 0;
    count = std::min(count, source.count());
    const ItemStack target = dst->inv->stack(to.list, to.index);
    const bool exchange = !target.empty() && !target.joins(source);
    if (!exchange) {
      const auto& registry = server_.registry();
      count = std::min(count,
                       target.empty() ? source.stack_limit(registry) : target.free_space(registry));
    }
    if (count <= 0) return 0;

    const bool same = src->key == dst->key;
    int allowed = same ? allow_move(*src, from, to, count)
                       : std::min(allow_take(*src, from, source.peek(count)),
                                  allow_put(*dst, to, source.peek(count)));
    allowed = std::min(allowed, count);
    if (allowed <= 0) return 0;
    if (exchange) return carry_out_exchange(*src, *dst, from, to, source, target, allowed, same);
    return carry_out_merge(*src, *dst, from, to, source, target, allowed, same);
  }

 private:
  struct Place {
    Inventory* inv = nullptr;
    std::string key;  // equal keys: the same inventory
    std::optional<NodePos> node;
    const DetachedCallbacks* detached = nullptr;
  };

  void drop(const std::string& location, const std::string& why) const {
    server_.log().info("Inventory action of " + player_.player_name() + " on \"" +
                       escape_control_chars(location) + "\" dropped: " + why);
  }

  std::optional<Place> node_place(const std::string& location, const NodePos& pos) {
    if (!server_.form_open_for_node(player_, pos)) {
      drop(location, "no form of that node is open within reach.");
      return std::nullopt;
    }
    Inventory* inv = server_.map().meta(pos).inventory();
    if (inv == nullptr) {
      drop(location, "the node is not loaded.");
      return std::nullopt;
    }
    return Place{inv, "nodemeta:" + pos_text(pos), pos, nullptr};
  }

  std::optional<Place> resolve(const std::string& location) {
    if (location == "current_player" || location == "player:" + player_.player_name()) {
      return Place{&player_.inventory(), "player:" + player_.player_name(), std::nullopt, nullptr};
    }
    if (location == "context" || location == "current_name") {
      const auto& open = player_.open_form();
      if (!open || !open->node) {
        drop(location, "no node form is open.");
        return std::nullopt;
      }
      return node_place(location, *open->node);
    }
    if (starts_with(location, "nodemeta:")) {
      auto pos = parse_node_location(location.substr(9));
      if (!pos) {
        drop(location, "not a node position.");
        return std::nullopt;
      }
      return node_place(location, *pos);
    }
    if (starts_with(location, "detached:")) {
      auto it = server_.detached_.find(location.substr(9));
      if (it == server_.detached_.end()) {
        drop(location, "no such inventory.");
        return std::nullopt;
      }
      if (it->second.owner && *it->second.owner != player_.player_name()) {
        drop(location, "the inventory belongs to another player.");
        return std::nullopt;
      }
      return Place{it->second.inventory.get(), location, std::nullopt, &it->second.callbacks};
    }
    drop(location, "unknown location.");
    return std::nullopt;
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
  int carry_out_exchange(const Place& src, const Place& dst, const InventorySlot& from,
                         const InventorySlot& to, const ItemStack& source, const ItemStack& target,
                         int count, bool same) {
    if (count != source.count()) return 0;
    if (!same && (allow_take(dst, to, target) < target.count() ||
                  allow_put(src, from, target) < target.count())) {
      return 0;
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
    return count;
  }

  // One craft per take, whatever the count: the whole output must fit the target slot (and,
  // in another inventory, be allowed there whole).
  int craft_take(const Place& dst, const InventorySlot& to) {
    const ItemStack output = craft_grid_output(player_);
    if (output.empty()) return 0;
    const bool own = dst.inv == &player_.inventory();
    if (!own && allow_put(dst, to, output) < output.count()) return 0;
    Result<ItemStack> made = craft_into(player_, *dst.inv, to.list, to.index);
    if (!made) {
      server_.send_chat(player_.player_name(), made.error());
      return 0;
    }
    if (!own) after_put(dst, to, *made);
    return made->count();
  }

  Server& server_;
  Player& player_;
};

int Server::inventory_move(Player& player, const InventorySlot& from, const InventorySlot& to,
                           int count) {
  if (!player.is_valid() || player.is_dead()) return 0;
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
