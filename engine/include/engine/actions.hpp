// The engine's item behaviours and the player's node actions: placing a node item (the
// default way and the rotating way for facing nodes), eating, the full dig with its drops,
// falling and attached nodes, and the dispatch of a player's right-click, use and punch.
//
// Guarantees:
// - Nothing is lost: an item is taken from a stack only after its node was set; drops that do
//   not fit the digger's "main" list are dropped in the world at the dug node.
// - A refused place or dig changes nothing (node, metadata and the stack stay as they were),
//   except that a protection refusal is recorded with Map::report_violation.
// - Random draws (drop rarities) come from the environment's generator.
// - Hooks run in a fixed order: placing sets the node (constructed hook), then after_placed,
//   then takes the item, then checks falling; digging wears the tool, hands out the drops,
//   removes the node (destructed hook), runs after_dug, then checks falling.
// - The player actions (rightclick_node, use_item, punch_node, dig_node) check the player
//   first: alive and connected, holding "interact", and within player_node_reach of a loaded
//   node. A refusal is a Status whose message is meant for the player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/vec.hpp"

namespace engine {

class Player;
class Server;

// How far from a player's position (to the node's centre) the player may act on a node.
inline constexpr double player_node_reach = 10.0;

// The pointed thing for the face of `under` that looks along face_dir (one unit step, e.g.
// {0, 1, 0} for the top face): `above` is the cell in front of that face.
[[nodiscard]] PointedThing pointed_node_face(const NodePos& under, const NodePos& face_dir);

struct PlaceResult {
  ItemStack stack;      // what is left of the stack
  bool placed = false;  // whether a node was set
  NodePos pos{};        // where it was set, when placed
};

// Places the stack's node: into the pointed node when that is replaceable, else into the
// free cell in front of the pointed face (which must be replaceable). Refused for a stack
// that is no node item, an unregistered pointed node, a protected target, or an attached node
// without solid support there. param2 given is used as it is; otherwise facing nodes face the
// placer and wall-mounted nodes record the pointed face. One item is taken unless
// "creative_mode" reads true or the after_placed hook returns true.
PlaceResult place_node_item(Server& server, const ItemStack& stack, Player* placer,
                            const PointedThing& pointed,
                            std::optional<std::uint8_t> param2 = std::nullopt);

// Why place_node_item would set no node for the stack now, as a sentence for the player:
// not a node item, nothing to place against, the target cell taken (naming what takes it),
// protected, or an attached node without support. Nothing when it would place.
[[nodiscard]] std::optional<std::string> place_refusal(const Server& server, const ItemStack& stack,
                                                       const Player* placer,
                                                       const PointedThing& pointed);

// The pointed node's on_rightclick when it has one and the placer is not sneaking (its result,
// or the stack when it returns nothing); otherwise place_node_item for node items. Other items
// come back unchanged.
ItemStack default_place(Server& server, const ItemStack& stack, Player* placer,
                        const PointedThing& pointed);

// The facing byte of rotating placement: 4 * axis + turn, the axis the node's top points
// along (0 up, 1 +x, 2 +z, 3 -x, 4 -z, 5 down), the turn a facing value 0..3 around it.
[[nodiscard]] std::uint8_t rotating_facing(const Server& server, const PointedThing& pointed,
                                           const Vec3& look_dir, bool sneaking);

// Like default_place, but the node is set with rotating_facing for the placer's horizontal
// look: upright on top of a node, lying along the look against a side, upside down under a
// node; sneaking places upright against a side and lying elsewhere. A pointed replaceable node
// counts as placing on top.
ItemStack rotating_place(Server& server, const ItemStack& stack, Player* placer,
                         const PointedThing& pointed);

// A use action that takes one item from the used stack and changes the user's hit points by
// hp_change (kept within 0..max_hp). Without a user or with an empty stack it does nothing.
[[nodiscard]] UseAction eat_action(int hp_change);

// Digs the node at pos for the digger (null: no player; the drops go into the world). Refused
// (false) when the node there is not `node`, not registered or not diggable, protected
// against the digger, when neither the wielded tool nor the hand digs any of its groups at its
// "level", or when its can_dig hook says no. A tool that dug it takes wear: uses digs at equal
// level wear it out, and each level of the tool above the node's triples that.
bool full_dig(Server& server, const NodePos& pos, const Node& node, Player* digger);

// The item texts digging the node gives: the node itself when its definition gives no drop,
// nothing for "", the item text, or a drop table's paying entries (an entry with rarity N pays
// with chance 1 in N, at most max_items entries pay, each with all its items). Nothing for a
// name that is no registered node. tool_name is the digging tool ("" for the hand).
[[nodiscard]] std::vector<std::string> drops_of(Server& server, std::string_view name,
                                                std::string_view tool_name);

// Looks at pos and its six neighbours, and the neighbours of each node that changed: a
// falling_node node without solid ground below becomes a falling-node object; an
// attached_node node whose support is missing or not solid is removed and dropped as its
// drops. A support in a block that is not loaded counts as present. Returns the number of
// nodes that fell or dropped.
int check_falling(Server& server, const NodePos& pos);

// The player's actions on nodes, as a client sends them.
// Right-click: the node's form (its "formspec" metadata) when it has one and the player is not
// sneaking; otherwise the wielded item's place action (default_place when it has none), whose
// result becomes the wielded stack. A pointed object gets ObjectStore::right_click_by_player.
Status rightclick_node(Server& server, Player& player, const PointedThing& pointed);
// The primary action: the wielded item's use action (its result, when any, becomes the wielded
// stack); without one, a punch of the pointed node or object (nothing for nothing pointed).
Status use_item(Server& server, Player& player, const PointedThing& pointed);
// The node's on_punch, then the server's punch-node callbacks.
Status punch_node(Server& server, Player& player, const PointedThing& pointed);
// full_dig of the node at pos with the player as digger.
Status dig_node(Server& server, Player& player, const NodePos& pos);

}  // namespace engine
