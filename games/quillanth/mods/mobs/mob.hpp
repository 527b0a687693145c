// One living mob: the logic of an entity of a kind registered by register_mob. It holds the
// kind's registered definition and its own fields, activates (hit points by distance, armour,
// gravity, a random yaw, the stored lifetime), keeps its lifetime and tamed state through
// storage, and steps in a fixed order: peaceful mode, lifetime, gravity, fall damage, the
// pause, the behaviour-tick gate, the random-sound slot, environment damage and the behaviour
// slot. A mob removed anywhere in the step does nothing more in it.
//
// Other code reaches a mob's fields through dynamic_cast<Mob*>(handle.logic()); the fields
// are plain members, each mob with its own copy.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/env.hpp"
#include "engine/object.hpp"
#include "engine/vec.hpp"
#include "mobs/mobs_table.hpp"

namespace quillanth::mobs {

// Seconds of life a mob starts with.
inline constexpr double mob_lifetime = 600;
// The divisors of the hit points by distance: on activation, and right after a spawn.
inline constexpr double activation_hp_divisor = 20000;
inline constexpr double spawn_hp_divisor = 15000;

enum class MobState { stand, walk, attack };

// "stand", "walk" or "attack".
[[nodiscard]] std::string_view state_name(MobState state);

// The target of an attack and its last measured distance.
struct AttackRecord {
  engine::ObjectHandle player{};  // empty: no target
  double dist = 0;
};

class Mob : public engine::EntityLogic {
 public:
  // The definition is the kind's registered one; env must outlive the mob.
  Mob(engine::ScriptEnv& env, std::string name, std::shared_ptr<const MobDef> definition);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const MobDef& definition() const { return *definition_; }
  // The definition's type, which registration requires.
  [[nodiscard]] MobType type() const { return *definition_->type; }

  // The per-mob fields, with their initial values.
  MobState state = MobState::stand;
  double timer = 0;  // seconds since the last behaviour tick; the attack clock while attacking
  double env_damage_timer = 0;  // seconds towards environment damage while attacking
  AttackRecord attack{};
  bool v_start = false;           // movement towards a followed player or a target has started
  std::optional<double> old_y{};  // the height recorded for fall damage
  double lifetimer = mob_lifetime;
  bool tamed = false;      // a tamed mob never despawns
  double pause_timer = 0;  // seconds of pause left after a punch
  std::optional<engine::ObjectHandle> following{};
  std::string animation{};  // the animation last switched to; "" for none

  // Sets the hit points to hp_min + floor(hp_max * d / divisor), d the horizontal distance
  // of the mob from the origin. Nothing without hp_min.
  void set_hp_by_distance(double divisor);

  void activate(const std::string& static_data, double seconds_stored) override;
  void step(double dtime) override;
  // "lifetimer", "tamed" and the kind's "textures"; hit points, state, the attack and
  // following are not kept.
  [[nodiscard]] std::string static_data() const override;
  // Nothing yet: the engine takes the punch's damage off before it and removes a mob at 0 hit
  // points after it.
  void punched(engine::ObjectHandle* hitter, double time_from_last_punch,
               const engine::ToolCaps* tool_caps, const engine::Vec3& dir) override;
  // The definition's on_rightclick, when it has one.
  void rightclicked(engine::ObjectHandle& clicker) override;
  // "state <state>, lifetimer <whole seconds rounded down>", and ", tamed" when tamed.
  [[nodiscard]] std::string describe() const override;

 private:
  // The behaviour slots of the step: the random sound, and after environment damage the
  // searches, following and the state machine. Both run on every behaviour tick and do
  // nothing yet.
  void play_random_sound();
  void run_behaviour();

  // Each returns false once the mob is removed.
  bool take_fall_damage(engine::ObjectHandle& self, const engine::Vec3& velocity);
  bool take_environment_damage(engine::ObjectHandle& self);
  // Takes the hit points off; removes the mob at 0 or fewer and then returns false.
  bool lose_hp(engine::ObjectHandle& self, int amount);

  engine::ScriptEnv& env_;
  std::string name_;
  std::shared_ptr<const MobDef> definition_;
};

}  // namespace quillanth::mobs
