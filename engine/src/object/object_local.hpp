// Private to the object layer: the guard around calls into entity logic, the limits every
// object is kept within, and the built-in kinds' registration.
#pragma once

#include "engine/object.hpp"

namespace engine {

class Map;

// Counts nested calls into entity logic; logic removed meanwhile is destroyed when the
// outermost call returns, so a hook may remove its own object.
class ObjectStore::LogicCall {
 public:
  explicit LogicCall(const ObjectStore& store) : store_(store) { ++store_.logic_depth_; }
  ~LogicCall() {
    if (--store_.logic_depth_ == 0 && !store_.graveyard_.empty()) {
      // Destroyed outside the list, in case a destructor reaches the store.
      auto dead = std::move(store_.graveyard_);
      store_.graveyard_.clear();
    }
  }
  LogicCall(const LogicCall&) = delete;
  LogicCall& operator=(const LogicCall&) = delete;

 private:
  const ObjectStore& store_;
};

namespace object_detail {

// A collision box reaches at most this far from its object's position.
inline constexpr double max_box_extent = 8.0;

// A finite position within the world limit.
[[nodiscard]] bool valid_position(const Vec3& pos);
// The properties with a usable collision box: finite, within max_box_extent, min <= max.
[[nodiscard]] ObjectProperties sanitized(ObjectProperties properties);
// Whether a cell stops a physical object: an unloaded cell, an unknown node or a solid one.
[[nodiscard]] bool cell_blocks(const Map& map, const NodePos& pos);

// Registers the engine's own entity kinds; called once by the store.
void register_builtin_kinds(Registry& registry);

}  // namespace object_detail

}  // namespace engine
