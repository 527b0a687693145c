// Placing node items: the default placing, rotating placement and eating.
#include <algorithm>
#include <string>

#include "actions/actions_local.hpp"
#include "engine/actions.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"

namespace engine {

namespace {

// Offset to the cell that carries a node which is not wall-mounted.
constexpr NodePos down{0, -1, 0};

// The second parameter a node gets when the caller names none.
std::uint8_t default_param2(const NodeDef& def, const Player* placer, const PointedThing& pointed,
                            const NodePos& target) {
  switch (def.param2_use) {
    case Param2Use::facing:
      // Toward the node from where the placer stands, so its front turns to the placer.
      if (placer == nullptr) return 0;
      // For a placer at (0,0,0) and a target at (0,0,3) the direction is +z, which gives 0.
      return static_cast<std::uint8_t>(facing_from_dir(Vec3::of(target) - placer->pos()));
    case Param2Use::wall_mounted:
      // Under minus above points from the open side into the clicked face. With under (5,2,0) and
      // above (4,2,0) it is (1,0,0), so the value is 2, the +x wall.
      return static_cast<std::uint8_t>(mounting_from_dir(Vec3::of(pointed.under - pointed.above)));
    default:
      return 0;
  }
}

// The pointed node's right-click action, when it takes the place of placing.
std::optional<ItemStack> rightclick_instead(Server& server, const ItemStack& stack, Player* placer,
                                            const PointedThing& pointed) {
  // Nothing returned here means that placing goes on; a returned stack means the click was handled
  // and the caller must not place.
  if (pointed.type != PointedThing::Type::node) return std::nullopt;
  if (placer != nullptr && placer->controls().sneak) return std::nullopt;
  const Node node = server.map().get_node(pointed.under);
  const NodeDef* def = server.registry().find_node(node.name);
  if (def == nullptr || !def->on_rightclick) return std::nullopt;
  const RightclickHook hook = def->on_rightclick;
  // A hook that returns no stack still counts as having handled the click, so the unchanged stack
  // is returned rather than nothing.
  return hook(pointed.under, node, placer, stack, pointed).value_or(stack);
}

// Where a stack's node would go and what it would be, before protection and support.
struct PlaceTarget {
  // Points at the registered definition; place_target leaves it non-null in each success it
  // returns.
  const NodeDef* def = nullptr;
  NodePos pos{};
  Node node;
};

// Changes nothing in the world. Both place_node_item and place_refusal start here, so a real
// attempt and a query agree on the target and on these refusals.
Result<PlaceTarget> place_target(const Server& server, const ItemStack& stack, const Player* placer,
                                 const PointedThing& pointed, std::optional<std::uint8_t> param2) {
  using Refusal = Result<PlaceTarget>;
  if (stack.empty()) return Refusal::failure("There is nothing to place.");
  if (pointed.type != PointedThing::Type::node) return Refusal::failure("No node is pointed at.");
  const Registry& registry = server.registry();
  const Map& map = server.map();
  const NodeDef* def = registry.find_node(stack.name());
  if (def == nullptr || def->name == "air" || def->name == "ignore") {
    return Refusal::failure(stack.name() + " is not a node that can be placed.");
  }
  const Node under = map.get_node(pointed.under);
  const NodeDef* under_def = registry.find_node(under.name);
  if (under_def == nullptr || under.name == "ignore") {
    return Refusal::failure("There is nothing to place against at " + pos_text(pointed.under) +
                            ".");
  }
  NodePos target = pointed.under;
  // A replaceable node is overwritten where it stands. Otherwise the new node goes to the cell in
  // front of the clicked face, which must itself hold a registered, replaceable node.
  if (!under_def->replaceable) {
    target = pointed.above;
    const Node above = map.get_node(target);
    const NodeDef* above_def = registry.find_node(above.name);
    if (above_def == nullptr || !above_def->replaceable) {
      return Refusal::failure(pos_text(target) + " is taken by " + above.name + ".");
    }
  }
  return PlaceTarget{
      def, target,
      Node{def->name, 0, param2.value_or(default_param2(*def, placer, pointed, target))}};
}

// Why an attached node would have nothing to hang on at its target; nothing when it would.
std::optional<std::string> support_refusal(const Server& server, const PlaceTarget& place);

}  // namespace

namespace actions_detail {

// For wall-mounted nodes the answer depends on param2, so the node must already carry its final
// value: 1 means the floor, 2 the node on the +x side. The falling check uses the same rule, so
// placing and later checks look at the same cell.
NodePos support_of(const NodeDef& def, const Node& node, const NodePos& pos) {
  if (def.param2_use == Param2Use::wall_mounted) return pos + dir_from_mounting(node.param2);
  return pos + down;
}

// Stricter than the falling check about "ignore": a new node cannot be hung on it, but
// lacks_support lets an existing node stay when its support reads as "ignore".
bool is_solid_support(const Registry& registry, const Node& node) {
  const NodeDef* def = registry.find_node(node.name);
  return def != nullptr && def->solid && node.name != "ignore";
}

void play_node_sound(Server& server, const std::optional<SoundSpec>& sound, const NodePos& pos) {
  if (!sound || sound->name.empty()) return;
  static_cast<void>(server.play_sound(sound->name, {.pos = Vec3::of(pos), .gain = sound->gain}));
}

}  // namespace actions_detail

namespace {

std::optional<std::string> support_refusal(const Server& server, const PlaceTarget& place) {
  const auto attached = place.def->groups.find("attached_node");
  // A rating of zero or less is the same as not being in the group.
  if (attached == place.def->groups.end() || attached->second <= 0) return std::nullopt;
  const NodePos support_pos = actions_detail::support_of(*place.def, place.node, place.pos);
  if (actions_detail::is_solid_support(server.registry(), server.map().get_node(support_pos))) {
    return std::nullopt;
  }
  return place.def->name + " needs a solid node at " + pos_text(support_pos) + " to hold it.";
}

}  // namespace

// With under (1,2,3) and face_dir (0,1,0), above becomes (1,3,3), the cell on top of the node.
PointedThing pointed_node_face(const NodePos& under, const NodePos& face_dir) {
  return {.type = PointedThing::Type::node, .under = under, .above = under + face_dir};
}

// Each refusal returns the stack as it came. Protection and support are settled before the map is
// touched, and sound, hook and item cost follow only after the node is set.
PlaceResult place_node_item(Server& server, const ItemStack& stack, Player* placer,
                            const PointedThing& pointed, std::optional<std::uint8_t> param2) {
  PlaceResult refused{.stack = stack};
  const Result<PlaceTarget> place = place_target(server, stack, placer, pointed, param2);
  if (!place) return refused;
  Map& map = server.map();
  const NodePos target = place->pos;
  const std::string placer_name = placer != nullptr ? placer->player_name() : "";
  if (map.is_protected(target, placer_name)) {
    map.report_violation(target, placer_name);
    return refused;
  }
  if (support_refusal(server, *place)) return refused;

  const NodeDef* def = place->def;
  // The map can still turn the node down here; leaving now means no sound is played, no hook runs
  // and no item is spent.
  if (!map.set_node(target, place->node)) return refused;
  actions_detail::play_node_sound(server, def->sounds.place, target);
  bool keep = false;
  if (def->after_placed) {
    const AfterPlacedHook hook = def->after_placed;
    // True from the hook keeps the stack whole. The hook sees the stack before an item is taken
    // from it.
    keep = hook(target, placer, stack, pointed);
  }
  PlaceResult result{.stack = stack, .placed = true, .pos = target};
  if (!keep && !server.settings().get_bool_or("creative_mode", false)) {
    static_cast<void>(result.stack.take(1));
  }
  // Runs after the hook, so it sees any changes the hook made. A placed node may fall at once; the
  // result still says it was placed at the target.
  static_cast<void>(check_falling(server, target));
  return result;
}

// A dry run of place_node_item with the default param2. It reports no protection violation, and
// having no refusal does not promise success, since set_node is not tried.
std::optional<std::string> place_refusal(const Server& server, const ItemStack& stack,
                                         const Player* placer, const PointedThing& pointed) {
  const Result<PlaceTarget> place = place_target(server, stack, placer, pointed, std::nullopt);
  if (!place) return place.error();
  const std::string placer_name = placer != nullptr ? placer->player_name() : "";
  if (server.map().is_protected(place->pos, placer_name)) {
    return pos_text(place->pos) + " is protected.";
  }
  return support_refusal(server, *place);
}

ItemStack default_place(Server& server, const ItemStack& stack, Player* placer,
                        const PointedThing& pointed) {
  // The node's right-click action comes before the item kind is looked at, so it also works when
  // the held item is not a node.
  if (auto clicked = rightclick_instead(server, stack, placer, pointed)) return *clicked;
  const ItemDef* item = stack.definition(server.registry());
  if (item == nullptr || item->kind != ItemKind::node) return stack;
  return place_node_item(server, stack, placer, pointed).stack;
}

std::uint8_t rotating_facing(const Server& server, const PointedThing& pointed,
                             const Vec3& look_dir, bool sneaking) {
  enum class Against { top, side, bottom };
  Against against = Against::top;
  const NodeDef* under_def = server.registry().find_node(server.map().get_node(pointed.under).name);
  // Over a replaceable node the new one takes that very cell, so the clicked face is ignored and
  // the case stays top.
  if (under_def == nullptr || !under_def->replaceable) {
    const NodePos face = pointed.above - pointed.under;
    if (face.y < 0) {
      against = Against::bottom;
    } else if (face.y == 0) {
      against = Against::side;
    }
  }
  const int turn = facing_from_dir(look_dir);
  // The axis pointing along a horizontal facing value (+z, +x, -z, -x).
  constexpr int lying_axis[4] = {2, 1, 4, 3};
  constexpr int up_axis = 0;
  constexpr int down_axis = 5;
  // Without sneaking, a node stands upright on a top face and lies on a side face; sneaking swaps
  // the two. Against a bottom face it hangs upside down, or lies when sneaking.
  const bool upright = sneaking ? against == Against::side : against == Against::top;
  // Lying is the starting choice and keeps turned at 0. Looking along +x gives turn 1 and axis 1,
  // so the result is 4.
  int axis = lying_axis[turn];
  int turned = 0;
  if (upright) {
    axis = up_axis;
    turned = turn;
  } else if (!sneaking && against == Against::bottom) {
    axis = down_axis;
    turned = turn;
  }
  // Axis 0 to 5 and turn 0 to 3 pack into 0 to 23; upside down with turn 2 gives 4 * 5 + 2 = 22.
  return static_cast<std::uint8_t>(4 * axis + turned);
}

ItemStack rotating_place(Server& server, const ItemStack& stack, Player* placer,
                         const PointedThing& pointed) {
  if (auto clicked = rightclick_instead(server, stack, placer, pointed)) return *clicked;
  // Must come before rotating_facing, which reads the under and above cells without checking the
  // pointed type.
  if (pointed.type != PointedThing::Type::node) return stack;
  // Without a placer the look is +z, which is turn 0.
  const Vec3 look = placer != nullptr ? placer->look_dir() : Vec3{0, 0, 1};
  const bool sneaking = placer != nullptr && placer->controls().sneak;
  const std::uint8_t facing = rotating_facing(server, pointed, look, sneaking);
  // The computed facing is passed as param2 and so overrides the default that place_target would
  // choose.
  return place_node_item(server, stack, placer, pointed, facing).stack;
}

// The returned action holds its own copy of hp_change, so it can be kept in an item definition and
// called later.
UseAction eat_action(int hp_change) {
  return [hp_change](const ItemStack& stack, Player* user,
                     const PointedThing& /*pointed*/) -> std::optional<ItemStack> {
    // Returning nothing makes use_item leave the wielded stack as it is.
    if (user == nullptr || stack.empty() || !user->is_valid()) return std::nullopt;
    // Health stays within 0 and max_hp: 3 with a change of -5 ends at 0. One item is used up even
    // when the health does not change.
    user->set_hp(std::clamp(user->hp() + hp_change, 0, max_hp));
    ItemStack left = stack;
    static_cast<void>(left.take(1));
    return left;
  };
}

}  // namespace engine
