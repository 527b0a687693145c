// Doors two nodes high: the door item's placing, the toggle between the two states, and
// digging both halves as one.
//
// A door is a lower half b and an upper half t in state 1 or 2. A left leaf is placed in
// state 1, a right leaf (the second leaf of a double door) in state 2 with "right" = 1 on
// both halves. Toggling swaps both halves into the other state, so metadata stays in place.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doors/api_local.hpp"
#include "doors/doors_table.hpp"
#include "engine/actions.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "engine/sound.hpp"
#include "engine/vec.hpp"

namespace quillanth::doors {

namespace {

// A panel 1.5/16 thick along the -z face.
constexpr engine::Box default_box{-0.5, -0.5, -0.5, 0.5, 0.5, -0.5 + 1.5 / 16};
constexpr engine::NodePos up{0, 1, 0};

// What the hooks of one door need to know about it.
struct DoorKind {
  std::string name{};
  bool owner_only = false;
  std::string sound_open{};
  std::string sound_close{};
};

struct Half {
  bool upper = false;
  int state = 1;  // 1 or 2
};

constexpr std::array<Half, 4> halves{Half{false, 1}, Half{true, 1}, Half{false, 2}, Half{true, 2}};

[[nodiscard]] std::string half_name(const std::string& door, Half half) {
  return door + (half.upper ? "_t_" : "_b_") + std::to_string(half.state);
}

// The other half of the same state.
[[nodiscard]] Half partner_of(Half half) {
  return {!half.upper, half.state};
}

[[nodiscard]] engine::NodePos partner_pos(const engine::NodePos& pos, Half half) {
  return half.upper ? pos - up : pos + up;
}

// The cell beside the lower half where an existing door makes this one the right leaf.
[[nodiscard]] engine::NodePos neighbour_pos(const engine::NodePos& pos, int facing) {
  constexpr std::array<engine::NodePos, 4> offsets{
      engine::NodePos{-1, 0, 0}, engine::NodePos{0, 0, 1}, engine::NodePos{1, 0, 0},
      engine::NodePos{0, 0, -1}};
  return pos + offsets[static_cast<std::size_t>(facing)];
}

// Going to state 2 turns the facing one step one way, going back turns it back; a facing
// outside 0..3 has no entry and becomes 0.
[[nodiscard]] std::uint8_t toggled_facing(int from_state, std::uint8_t facing) {
  if (facing > 3) return 0;
  return static_cast<std::uint8_t>(from_state == 1 ? (facing + 1) % 4 : (facing + 3) % 4);
}

[[nodiscard]] bool buildable_to(const engine::Server& server, const engine::NodePos& pos) {
  const engine::NodeDef* def = server.registry().find_node(server.map().get_node(pos).name);
  return def != nullptr && def->replaceable;
}

[[nodiscard]] bool is_owner(engine::Map& map, const engine::NodePos& pos,
                            const engine::Player* player) {
  return player != nullptr && player->player_name() == map.meta(pos).text("doors_owner");
}

engine::ItemStack place_door(engine::ScriptEnv& env, const DoorKind& kind,
                             const engine::ItemStack& stack, engine::Player* placer,
                             const engine::PointedThing& pointed) {
  if (pointed.type != engine::PointedThing::Type::node) return stack;
  engine::Server& server = *env.server();
  engine::Map& map = server.map();

  // A node with its own use action gets the click instead, sneaking or not.
  const engine::Node pointed_node = map.get_node(pointed.under);
  const engine::NodeDef* pointed_def = server.registry().find_node(pointed_node.name);
  if (pointed_def != nullptr && pointed_def->on_rightclick) {
    return pointed_def->on_rightclick(pointed.under, pointed_node, placer, stack, pointed)
        .value_or(stack);
  }

  const engine::NodePos a = pointed.above;
  const engine::NodePos b = a + up;
  if (!buildable_to(server, a) || !buildable_to(server, b)) return stack;
  if (placer == nullptr || !placer->is_player()) return stack;
  const std::string& name = placer->player_name();
  if (map.is_protected(a, name) || map.is_protected(b, name)) {
    map.report_violation(a, name);
    return stack;
  }

  const int facing = engine::facing_from_dir(placer->look_dir());
  const auto param2 = static_cast<std::uint8_t>(facing);
  // Beside any door or trapdoor this one becomes the mirrored right leaf.
  const bool right =
      server.registry().group_rating(map.get_node(neighbour_pos(a, facing)).name, "door") > 0;
  const int state = right ? 2 : 1;
  map.set_node(a, {.name = half_name(kind.name, {false, state}), .param2 = param2});
  map.set_node(b, {.name = half_name(kind.name, {true, state}), .param2 = param2});
  for (const engine::NodePos& pos : {a, b}) {
    if (right) map.meta(pos).set_integer("right", 1);
    if (kind.owner_only) {
      map.meta(pos).set_text("doors_owner", name);
      map.meta(pos).set_text("infotext", "Owned by " + name);
    }
  }

  engine::ItemStack left = stack;
  if (!setting_on(env, "creative_mode")) left.take(1);
  return left;
}

void toggle_door(engine::ScriptEnv& env, const DoorKind& kind, Half half,
                 const engine::NodePos& pos, const engine::Player* clicker) {
  engine::Server& server = *env.server();
  engine::Map& map = server.map();
  if (kind.owner_only && !is_owner(map, pos, clicker)) return;

  // A half whose partner is gone (burnt, say) stays as it is.
  const engine::NodePos other = partner_pos(pos, half);
  const engine::Node partner = map.get_node(other);
  if (partner.name != half_name(kind.name, partner_of(half))) return;

  const int new_state = half.state == 1 ? 2 : 1;
  const std::uint8_t facing = toggled_facing(half.state, partner.param2);
  map.swap_node(
      other, {.name = half_name(kind.name, partner_of({half.upper, new_state})), .param2 = facing});
  map.swap_node(pos, {.name = half_name(kind.name, {half.upper, new_state}), .param2 = facing});

  // A left leaf opens going to state 2; a right leaf starts in state 2 and opens going to 1.
  const bool right = map.meta(pos).integer("right") != 0;
  const bool opening = (half.state == 1) != right;
  server.play_sound(opening ? kind.sound_open : kind.sound_close,
                    {.pos = engine::Vec3::of(pos),
                     .gain = toggle_gain,
                     .max_hear_distance = toggle_hear_distance});
}

bool can_dig_door(engine::ScriptEnv& env, const DoorKind& kind, const engine::NodePos& pos,
                  const engine::Player* player) {
  return !kind.owner_only || is_owner(env.server()->map(), pos, player);
}

// Only the lower half drops the item, so digging the other half with it yields exactly one.
void dig_partner(engine::ScriptEnv& env, const DoorKind& kind, Half half,
                 const engine::NodePos& pos, engine::Player* digger) {
  engine::Server& server = *env.server();
  const engine::NodePos other = partner_pos(pos, half);
  const engine::Node partner = server.map().get_node(other);
  if (partner.name != half_name(kind.name, partner_of(half))) return;
  (void)engine::full_dig(server, other, partner, digger);
}

[[nodiscard]] std::vector<engine::Tile> half_tiles(const DoorTiles& tiles, int state) {
  const std::string mirrored = tiles.front + "^[transformfx";
  if (state == 1) return {tiles.side, tiles.side, tiles.side, tiles.side, tiles.front, mirrored};
  return {tiles.side, tiles.side, tiles.side, tiles.side, mirrored, tiles.front};
}

[[nodiscard]] engine::BoxShape fixed_boxes(std::vector<engine::Box> boxes) {
  return {.kind = engine::BoxShape::Kind::fixed, .fixed = std::move(boxes)};
}

[[nodiscard]] engine::NodeDef half_def(engine::ScriptEnv& env,
                                       const std::shared_ptr<const DoorKind>& kind,
                                       const DoorDef& door, Half half) {
  return {
      .groups = door.groups,
      .tiles = half_tiles(half.upper ? door.tiles_top : door.tiles_bottom, half.state),
      .drawtype = engine::DrawType::boxes,
      .boxes = fixed_boxes(half.upper ? door.node_box_top : door.node_box_bottom),
      .lit = true,
      .param2_use = engine::Param2Use::facing,
      .sunlight_through = door.sunlight,
      .pick_box = fixed_boxes(half.upper ? door.selection_box_top : door.selection_box_bottom),
      .drop = half.upper ? engine::DropSpec::nothing() : engine::DropSpec::text(kind->name),
      .sounds = door.sounds,
      .after_dug = [&env, kind, half](
                       const engine::NodePos& pos, const engine::Node& /*old*/,
                       const engine::NodeMeta& /*old_meta*/,
                       engine::Player* digger) { dig_partner(env, *kind, half, pos, digger); },
      .can_dig = [&env, kind](
                     const engine::NodePos& pos,
                     engine::Player* player) { return can_dig_door(env, *kind, pos, player); },
      .on_rightclick =
          [&env, kind, half](
              const engine::NodePos& pos, const engine::Node& /*node*/, engine::Player* clicker,
              const engine::ItemStack& /*stack*/,
              const engine::PointedThing& /*pointed*/) -> std::optional<engine::ItemStack> {
        toggle_door(env, *kind, half, pos, clicker);
        return std::nullopt;
      },
  };
}

void fill_defaults(DoorDef& def) {
  def.groups["not_in_creative_inventory"] = 1;
  for (std::vector<engine::Box>* boxes : {&def.node_box_bottom, &def.node_box_top,
                                          &def.selection_box_bottom, &def.selection_box_top}) {
    if (boxes->empty()) *boxes = {default_box};
  }
  if (!def.sound_open_door) def.sound_open_door = "doors_door_open";
  if (!def.sound_close_door) def.sound_close_door = "doors_door_close";
}

}  // namespace

engine::Status register_door(engine::ScriptEnv& env, const std::string& name, DoorDef& def) {
  for (const DoorTiles* tiles : {&def.tiles_bottom, &def.tiles_top}) {
    if (tiles->front.empty() || tiles->side.empty()) {
      return engine::Status::failure("doors: " + name +
                                     ": a door needs a front and a side texture for each half");
    }
  }
  fill_defaults(def);
  auto kind = std::make_shared<const DoorKind>(DoorKind{.name = name,
                                                        .owner_only = def.only_placer_can_open,
                                                        .sound_open = *def.sound_open_door,
                                                        .sound_close = *def.sound_close_door});

  engine::Registry& registry = env.server()->registry();
  engine::Status status = registry.register_craft_item(
      name, {.description = def.description,
             .inventory_image = def.inventory_image,
             .place_action = [&env, kind](const engine::ItemStack& stack, engine::Player* placer,
                                          const engine::PointedThing& pointed) {
               return place_door(env, *kind, stack, placer, pointed);
             }});
  if (!status) return engine::Status::failure("doors: " + status.error);
  for (Half half : halves) {
    status = registry.register_node(half_name(name, half), half_def(env, kind, def, half));
    if (!status) return engine::Status::failure("doors: " + status.error);
  }
  return engine::Status::success();
}

}  // namespace quillanth::doors
