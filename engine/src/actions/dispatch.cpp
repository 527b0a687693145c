// A player's right-click, use, punch and dig, as the client sends them.
#include <string>

#include "engine/actions.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

// The base check, which check_node also runs first. Validity is tested before anything else
// because the privilege test then reads the player's name. A dead player gets the same refusal as
// a stale one.
Status check_player(Server& server, const Player& player) {
  if (!player.is_valid() || player.is_dead()) return Status::failure("You cannot do that now.");
  if (!server.has_privs(player.player_name(), {"interact"}).ok) {
    return Status::failure("You need the \"interact\" privilege to do that.");
  }
  return Status::success();
}

// Checks run from general to specific: the player, then whether the cell is loaded, then the node
// there, then the distance. The first failure supplies the text the caller gets back.
Status check_node(Server& server, const Player& player, const NodePos& pos) {
  if (Status ok = check_player(server, player); !ok) return ok;
  if (!server.map().is_loaded(pos)) return Status::failure("There is nothing there.");
  // A client cannot point at air and the like; a node not registered can still be pointed.
  const NodeDef* def = server.registry().find_node(server.map().get_node(pos).name);
  if (def != nullptr && !def->pointable) return Status::failure("There is nothing to point at.");
  // Reach is measured from the player's own position to the node's position, and a distance
  // exactly equal to the limit still passes.
  if (const double away = distance(player.pos(), Vec3::of(pos)); away > player_node_reach) {
    return Status::failure(out_of_reach_text("node", away, player_node_reach));
  }
  return Status::success();
}

// An object pointing whose object pointer is null counts as pointing at no object, so callers can
// dereference the pointer once this is true.
bool points_at_object(const PointedThing& pointed) {
  return pointed.type == PointedThing::Type::object && pointed.object != nullptr;
}

}  // namespace

Status rightclick_node(Server& server, Player& player, const PointedThing& pointed) {
  if (points_at_object(pointed))
    return server.objects().right_click_by_player(player, *pointed.object);
  // With no node to act on there is nothing to do, so the outcome is just whether the player may
  // act at all.
  if (pointed.type != PointedThing::Type::node) return check_player(server, player);
  if (Status ok = check_node(server, player, pointed.under); !ok) return ok;

  // A node with form text in its metadata opens that form instead of letting the item be placed.
  // Sneaking skips this, which is how a player builds against such a node.
  if (!player.controls().sneak && !server.map().meta(pointed.under).text("formspec").empty()) {
    static_cast<void>(server.open_node_form(player, pointed.under));
    return Status::success();
  }
  const ItemStack wielded = player.wielded();
  const ItemDef* item = wielded.definition(server.registry());
  ItemStack left;
  if (item != nullptr && item->place_action) {
    // Called through a copy, so the running action does not depend on the definition staying
    // unchanged.
    const PlaceAction place = item->place_action;
    left = place(wielded, &player, pointed);
  } else {
    // Also reached with an item that has no definition; default_place then hands the stack back
    // unchanged, unless the node's own right-click action takes over.
    left = default_place(server, wielded, &player, pointed);
  }
  // A hook may have taken the player out of the game; a stale player keeps its old stack.
  if (player.is_valid()) player.set_wielded(left);
  return Status::success();
}

Status use_item(Server& server, Player& player, const PointedThing& pointed) {
  if (Status ok = check_player(server, player); !ok) return ok;
  if (pointed.type == PointedThing::Type::node) {
    if (Status ok = check_node(server, player, pointed.under); !ok) return ok;
  }
  const ItemStack wielded = player.wielded();
  const ItemDef* item = wielded.definition(server.registry());
  // An item's own use action replaces the punch: with one set, neither the pointed object nor the
  // pointed node is hit.
  if (item != nullptr && item->use_action) {
    const UseAction use = item->use_action;
    std::optional<ItemStack> result = use(wielded, &player, pointed);
    // An empty result means the action leaves the wielded stack alone, while an empty stack would
    // replace it.
    if (result && player.is_valid()) player.set_wielded(*result);
    return Status::success();
  }
  if (points_at_object(pointed)) return server.objects().punch_by_player(player, *pointed.object);
  if (pointed.type == PointedThing::Type::node) return punch_node(server, player, pointed);
  return Status::success();
}

Status punch_node(Server& server, Player& player, const PointedThing& pointed) {
  if (pointed.type != PointedThing::Type::node) return Status::failure("No node is pointed at.");
  if (Status ok = check_node(server, player, pointed.under); !ok) return ok;
  // Read once before the hook, so the callbacks below get the node as it was when punched, even if
  // the hook changes it.
  const Node node = server.map().get_node(pointed.under);
  const NodeDef* def = server.registry().find_node(node.name);
  if (def != nullptr && def->on_punch) {
    const PunchHook hook = def->on_punch;
    hook(pointed.under, node, &player, pointed);
  }
  if (player.is_valid()) server.run_punch_node_callbacks(pointed.under, node, player, pointed);
  return Status::success();
}

Status dig_node(Server& server, Player& player, const NodePos& pos) {
  if (Status ok = check_node(server, player, pos); !ok) return ok;
  const Node node = server.map().get_node(pos);
  // Protection, unsuitable tools and a can_dig refusal all come back as a plain false, so they
  // share this one text.
  if (!full_dig(server, pos, node, &player)) return Status::failure("You cannot dig that.");
  return Status::success();
}

}  // namespace engine
