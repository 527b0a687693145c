// The engine's own entity kinds: the dropped item and the falling node.
#include <array>
#include <string>

#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/server.hpp"
#include "object/object_local.hpp"

namespace engine {

namespace {

// Neither built-in object is hurt by punches: no armour group takes damage.
void start_falling(ObjectHandle self) {
  // Replaces the armour given by activate_entity with an empty set, so punch_damage matches no
  // group and its sum stays 0.
  self.set_armor_groups({});
  self.set_acceleration({0, -builtin_gravity, 0});
}

// Works once activate_entity has set the logic's store, which it does before calling activate.
// Logic with no store gets an empty handle, and the assertion then fails.
Server& server_of(const EntityLogic& logic) {
  ObjectStore* store = logic.object().store();
  ENGINE_ASSERT(store != nullptr);
  return store->server();
}

std::unique_ptr<EntityLogic> make_dropped_item() {
  return std::make_unique<DroppedItem>();
}

std::unique_ptr<EntityLogic> make_falling_node() {
  return std::make_unique<FallingNode>();
}

// One row of the table below. make is called by activate_entity for each new object, so no two
// objects share logic.
struct BuiltinKind {
  std::string_view name;
  ObjectProperties properties;
  std::unique_ptr<EntityLogic> (*make)();
};

// The boxes are offsets from the object's position: the item's is 0.6 wide on each axis, the
// falling node's is exactly one node.
const std::array builtin_kinds{
    BuiltinKind{.name = dropped_item_kind,
                .properties = {.physical = true,
                               .collisionbox = {-0.3, -0.3, -0.3, 0.3, 0.3, 0.3},
                               .visual = "wielditem",
                               .visual_size = {0.4, 0.4, 0.4}},
                .make = make_dropped_item},
    BuiltinKind{.name = falling_node_kind,
                .properties = {.physical = true,
                               .collisionbox = {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
                               .visual = "wielditem",
                               .visual_size = {0.667, 0.667, 0.667}},
                .make = make_falling_node},
};

}  // namespace

namespace object_detail {

// Runs first in the store's constructor, before its block callbacks are set, so records of these
// kinds find their definitions when a block activates.
void register_builtin_kinds(Registry& registry) {
  for (const BuiltinKind& kind : builtin_kinds) {
    const Status registered = registry.register_entity(
        std::string(kind.name), EntityDef{.properties = kind.properties, .factory = kind.make});
    ENGINE_ASSERT(registered.ok());
  }
}

}  // namespace object_detail

// Dropped item.

void DroppedItem::activate(const std::string& static_data, double /*seconds_stored*/) {
  // Comes before the early return, so a new item falls just like one read back from storage.
  start_falling(object());
  if (static_data.empty()) return;  // a new item; drop_item sets the stack
  Server& server = server_of(*this);
  auto parsed = ItemStack::parse(server.registry(), static_data);
  if (!parsed) {
    server.log().write(LogLevel::warning, "Dropped item with a bad stack \"" + static_data +
                                              "\" removed: " + parsed.error());
    // The LogicCall in activate_entity keeps this logic alive after the removal. activate_entity
    // then finds the id gone and returns no handle.
    object().remove();
    return;
  }
  stack_ = std::move(parsed).value();
}

// An item spawned by its kind name alone never gets a stack, and goes here at its first step.
// drop_item sets the stack right after the spawn, so its items pass.
void DroppedItem::step(double /*dtime*/) {
  ObjectHandle self = object();
  if (stack_.empty()) {
    self.remove();
    return;
  }
  // Lying items do not slide.
  if (self.touching_ground()) {
    // Only x and z are cleared: (2, -1, 3) becomes (0, -1, 0).
    const Vec3 v = self.velocity().value_or(Vec3{});
    self.set_velocity({0, v.y, 0});
  }
}

// Moves what fits into the puncher's "main" list and keeps the rest as this item's stack, so a
// nearly full inventory leaves a smaller item lying. Entities have no inventory, so their punches
// change nothing.
void DroppedItem::punched(ObjectHandle* hitter, double /*time_from_last_punch*/,
                          const ToolCaps* /*tool_caps*/, const Vec3& /*dir*/) {
  Inventory* inventory = hitter != nullptr ? hitter->inventory() : nullptr;
  if (inventory == nullptr) return;
  stack_ = inventory->add("main", stack_);
  if (stack_.empty()) object().remove();
}

// Falling node.

void FallingNode::activate(const std::string& static_data, double /*seconds_stored*/) {
  start_falling(object());
  if (static_data.empty()) return;  // a new one; spawn_falling_node sets the node
  // Expects the three words static_data() writes, such as "dirt 0 3". With another count both
  // numbers stay empty, so the test below rejects the data before words[0] is read.
  const auto words = split_nonempty(static_data, ' ');
  auto param1 = words.size() == 3 ? to_integer(words[1]) : std::nullopt;
  auto param2 = words.size() == 3 ? to_integer(words[2]) : std::nullopt;
  // The range is checked before the cast to eight bits, where 256 would silently turn into 0.
  if (!param1 || !param2 || *param1 < 0 || *param1 > 255 || *param2 < 0 || *param2 > 255) {
    server_of(*this).log().write(LogLevel::warning,
                                 "Falling node with bad data \"" + static_data + "\" removed.");
    object().remove();
    return;
  }
  node_ = Node{words[0], static_cast<std::uint8_t>(*param1), static_cast<std::uint8_t>(*param2)};
}

// Must stay the inverse of activate, which splits at spaces: a node name containing a space would
// not survive being stored.
std::string FallingNode::static_data() const {
  return node_.name + " " + std::to_string(node_.param1) + " " + std::to_string(node_.param2);
}

// Waits until the object rests on something, then turns it into a map node, or into an item where
// the cell is taken.
void FallingNode::step(double /*dtime*/) {
  ObjectHandle self = object();
  // Stored data such as "air 0 0" passes activate, but there is nothing to place.
  if (node_.name == "air") {
    self.remove();
    return;
  }
  if (!self.touching_ground()) return;
  Server& server = server_of(*this);
  Map& map = server.map();
  // Read before the removal below, after which the handle would return no position.
  const Vec3 pos = self.pos().value_or(Vec3{});
  NodePos cell = pos.node();
  // A thin replaceable node (a snow layer) is solid enough to rest on, yet gives way to what
  // lands on it.
  const NodePos below = cell - NodePos{0, 1, 0};
  // Air below is excluded from this rule, so the node then stays in the cell it came to rest in.
  const Node under = map.get_node(below);
  if (const NodeDef* under_def = server.registry().find_node(under.name);
      under.name != "air" && under_def != nullptr && under_def->replaceable) {
    cell = below;
  }
  const Node there = map.get_node(cell);
  const NodeDef* def = server.registry().find_node(there.name);
  // An occupant whose name is not registered counts as taken and is not overwritten.
  const bool free = there.name == "air" || (def != nullptr && def->replaceable);
  // Removed first: set_node's hooks may look for objects here.
  self.remove();
  // node_ can still be read: the LogicCall held by ObjectStore::step keeps removed logic until the
  // stage ends.
  if (free) {
    map.set_node(cell, node_);
  } else {
    // The item carries only the name; param1 and param2 are lost. The drop may yield no object,
    // and the result is ignored.
    static_cast<void>(server.objects().drop_item(pos, ItemStack(node_.name, 1)));
  }
}

}  // namespace engine
