#include "mobs/arrow.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "engine/value.hpp"

namespace quillanth::mobs {

namespace {

// The hit test looks this far around the point this far below the arrow.
constexpr double hit_radius = 1;
constexpr double hit_drop = 1;

}  // namespace

Arrow::Arrow(std::shared_ptr<const ArrowDef> definition) : definition_(std::move(definition)) {
  ENGINE_ASSERT(definition_ != nullptr);
}

void Arrow::activate(const std::string& static_data, double /*seconds_stored*/) {
  const std::optional<engine::Value> stored = engine::deserialize(static_data);
  const engine::Table* record = stored ? stored->as_table() : nullptr;
  if (record == nullptr) return;  // a new arrow, or text that is no record
  const auto x = record->get("x").as_number();
  const auto y = record->get("y").as_number();
  const auto z = record->get("z").as_number();
  if (!x || !y || !z || !std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*z)) return;
  object().set_velocity({*x, *y, *z});
}

void Arrow::step(double /*dtime*/) {
  engine::ObjectHandle self = object();
  engine::Server& server = self.store()->server();
  const engine::Vec3 pos = *self.pos();
  const engine::Node node = server.map().get_node(pos.node());
  if (node.name != "air") {
    if (definition_->hit_node) definition_->hit_node(*this, pos, node);
    self.remove();
    return;
  }
  const engine::Vec3 below = pos - engine::Vec3{0, hit_drop, 0};
  for (engine::ObjectHandle target : self.store()->objects_in_radius(below, hit_radius)) {
    // The radius query finds the arrow itself first; a shot must not hit its shooter as it
    // leaves it, nor one arrow another.
    if (target == self || target == shooter_ || dynamic_cast<Arrow*>(target.logic()) != nullptr) {
      continue;
    }
    if (definition_->hit_player) definition_->hit_player(*this, target);
    self.remove();
    return;
  }
}

std::string Arrow::static_data() const {
  const engine::Vec3 v = object().velocity().value_or(engine::Vec3{});
  engine::Table record;
  record.set("x", v.x);
  record.set("y", v.y);
  record.set("z", v.z);
  return engine::serialize(std::move(record));
}

}  // namespace quillanth::mobs
