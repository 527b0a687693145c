// One flying arrow: the logic of an entity of a kind registered by register_arrow. The kind is
// not physical and has no gravity and no lifetime: an arrow flies with the velocity its
// shooter gives it until, on some step, it is in a node other than "air" (hit_node) or an
// object is within 1 node of the point 1 below it (hit_player); either way it is then removed.
// The hit test passes over the arrow itself, its shooter and every other arrow. Its velocity
// is kept through storage; the shooter is not.
#pragma once

#include <memory>
#include <string>

#include "engine/object.hpp"
#include "engine/vec.hpp"
#include "mobs/mobs_table.hpp"

namespace quillanth::mobs {

class Arrow : public engine::EntityLogic {
 public:
  explicit Arrow(std::shared_ptr<const ArrowDef> definition);

  // The kind's registered definition (a shooter reads its velocity).
  [[nodiscard]] const ArrowDef& definition() const { return *definition_; }
  // The object that shot the arrow, which it never hits; set right after adding the arrow.
  void set_shooter(engine::ObjectHandle shooter) { shooter_ = shooter; }
  [[nodiscard]] const engine::ObjectHandle& shooter() const { return shooter_; }

  // Restores the velocity kept in the static data.
  void activate(const std::string& static_data, double seconds_stored) override;
  void step(double dtime) override;
  // The serialized velocity.
  [[nodiscard]] std::string static_data() const override;

 private:
  std::shared_ptr<const ArrowDef> definition_;
  engine::ObjectHandle shooter_{};
};

}  // namespace quillanth::mobs
