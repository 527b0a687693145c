// Trapdoors one node high: a closed slab on the floor and an open upright panel, flipped by
// any player. Placing is the engine's default placing, which sets the facing.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "doors/api_local.hpp"
#include "doors/doors_table.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"
#include "engine/sound.hpp"

namespace quillanth::doors {

namespace {

// Both boxes are given for an unturned node, whose cell runs from -0.5 to 0.5 on each axis; the
// facing in param2 turns them.
constexpr engine::Box closed_box{-0.5, -0.5, -0.5, 0.5, -0.4, 0.5};
constexpr engine::Box open_box{-0.5, -0.5, 0.4, 0.5, 0.5, 0.5};

// Both states share one constant instance through their right-click handler. An empty sound means
// that flip is silent.
struct TrapdoorKind {
  std::string closed{};
  std::string open{};
  std::optional<std::string> sound_open{};
  std::optional<std::string> sound_close{};
};

void toggle_trapdoor(engine::ScriptEnv& env, const TrapdoorKind& kind, const engine::NodePos& pos,
                     const engine::Node& node) {
  engine::Server& server = *env.server();
  // The state is read from the node's name alone: anything other than the closed name counts as
  // open and flips to closed.
  const bool closed = node.name == kind.closed;
  const std::optional<std::string>& sound = closed ? kind.sound_open : kind.sound_close;
  if (sound) {
    server.play_sound(*sound, {.pos = engine::Vec3::of(pos),
                               .gain = toggle_gain,
                               .max_hear_distance = toggle_hear_distance});
  }
  // Both params are passed on because a node built without them would take their default values,
  // and the trapdoor would lose its facing on the first use.
  server.map().set_node(
      pos,
      {.name = closed ? kind.open : kind.closed, .param1 = node.param1, .param2 = node.param2});
}

[[nodiscard]] engine::BoxShape one_box(const engine::Box& box) {
  return {.kind = engine::BoxShape::Kind::fixed, .fixed = {box}};
}

}  // namespace

// Changes def in place, then registers two nodes made from it, so the caller's record keeps the
// handler and drawing settings afterwards.
engine::Status register_trapdoor(engine::ScriptEnv& env, const std::string& name,
                                 TrapdoorDef& def) {
  auto kind = std::make_shared<const TrapdoorKind>(TrapdoorKind{.closed = name,
                                                                .open = name + "_open",
                                                                .sound_open = def.sound_open,
                                                                .sound_close = def.sound_close});
  // Set before the copies below so that both states get the same handler. It holds kind by shared
  // pointer, which outlives this call, but env by reference, so env must live as long as the
  // registered nodes can be used.
  def.node.on_rightclick =
      [&env, kind](const engine::NodePos& pos, const engine::Node& node,
                   engine::Player* /*clicker*/, const engine::ItemStack& /*stack*/,
                   const engine::PointedThing& /*pointed*/) -> std::optional<engine::ItemStack> {
    toggle_trapdoor(env, *kind, pos, node);
    // No stack is returned, as a flip uses up nothing from the hand.
    return std::nullopt;
  };
  def.node.drawtype = engine::DrawType::boxes;
  def.node.lit = true;
  def.node.param2_use = engine::Param2Use::facing;

  // Two independent copies: what one state changes never shows in the other.
  engine::NodeDef closed = def.node;
  closed.boxes = one_box(closed_box);
  closed.pick_box = one_box(closed_box);
  closed.tiles = {def.tile_front, def.tile_front, def.tile_side,
                  def.tile_side,  def.tile_side,  def.tile_side};

  engine::NodeDef open = def.node;
  open.boxes = one_box(open_box);
  open.pick_box = one_box(open_box);
  open.tiles = {def.tile_side, def.tile_side,  def.tile_side,
                def.tile_side, def.tile_front, def.tile_front};
  // Without this the open state would not give back the closed item, the one that shows in the
  // creative inventory.
  open.drop = engine::DropSpec::text(name);
  open.groups["not_in_creative_inventory"] = 1;

  engine::Registry& registry = env.server()->registry();
  // The closed state is tried only once the open one is registered, so status holds the first
  // failure, which is returned with the "doors: " prefix.
  engine::Status status = registry.register_node(kind->open, std::move(open));
  if (status) status = registry.register_node(name, std::move(closed));
  if (!status) return engine::Status::failure("doors: " + status.error);
  return engine::Status::success();
}

}  // namespace quillanth::doors
