// One living mob: the logic of an entity of a kind registered by register_mob. It holds the
// kind's registered definition and its own fields, activates (hit points by distance, armour,
// gravity, a random yaw, the stored lifetime), keeps its lifetime and tamed state through
// storage, and steps in a fixed order: peaceful mode, lifetime, gravity, fall damage, the
// pause, the behaviour-tick gate, the random sound, environment damage, then the behaviour:
// target search, monster search, following and the state machine (stand, walk, and the attack
// in close combat or by shooting). A punch it takes wears the hitter's weapon, may apply the
// death effects, shows blood, knocks it back, pauses it and, for a kind that is not passive,
// turns it and any group defender near the hitter against the hitter. A mob removed anywhere
// in the step does nothing more in it.
//
// Other code reaches a mob's fields through dynamic_cast<Mob*>(handle.logic()); the fields
// are plain members, each mob with its own copy. The state a single kind keeps of its own
// (the sheep's wool and food count) is held in fields every mob carries and only that kind's
// actions change.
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

  // The game environment the mob lives in.
  [[nodiscard]] engine::ScriptEnv& env() const { return env_; }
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
  // The sheep's own state, held by the living mob only (storage gives the wool back and a
  // count of 0): its wool is cut, and the wheat it ate since.
  bool shorn = false;
  int food = 0;

  // Sets the hit points to hp_min + floor(hp_max * d / divisor), d the horizontal distance
  // of the mob from the origin. Nothing without hp_min.
  void set_hp_by_distance(double divisor);

  void activate(const std::string& static_data, double seconds_stored) override;
  void step(double dtime) override;
  // "lifetimer", "tamed" and the kind's "textures"; hit points, state, the attack and
  // following are not kept.
  [[nodiscard]] std::string static_data() const override;
  // In order: the hitter's weapon wear and swing sound (with a hitter), the death effects
  // (hit points at 0 or below and a hitter that is a player with an inventory), blood,
  // knock-back and the pause, then revenge and group defence (a kind that is not passive,
  // with a hitter). The engine took the punch's damage off before and removes the mob at 0
  // hit points after it.
  void punched(engine::ObjectHandle* hitter, double time_from_last_punch,
               const engine::ToolCaps* tool_caps, const engine::Vec3& dir) override;
  // The definition's on_rightclick, when it has one.
  void rightclicked(engine::ObjectHandle& clicker) override;
  // "state <state>, lifetimer <whole seconds rounded down>", then ", tamed" when tamed,
  // ", attacking <object id>" while attacking, ", following <player name>" while following a
  // player and ", shorn" for a sheep without its wool.
  [[nodiscard]] std::string describe() const override;

  // Behaviour. Yaws are radians; a "side" kind turns every yaw it uses a further quarter turn.
  // Starts an attack on the target unless already attacking: the war cry (chance 90 in 101,
  // drawn only for a kind that has one), then the attack state and the record.
  void do_attack(const engine::ObjectHandle& target, double dist);
  // Sets the horizontal velocity to speed along the movement direction; the vertical stays.
  void set_velocity(double speed);
  // The horizontal speed.
  [[nodiscard]] double get_velocity() const;
  // Whether the angle between the movement direction and the horizontal direction to pos is
  // at most fov / 2; a point straight above or below counts as in view.
  [[nodiscard]] bool in_fov(const engine::Vec3& pos) const;
  // Switches the frames to the named animation ("stand", "walk", "run", "punch") when the
  // kind has it with its speed and it is not the current one.
  void set_animation(std::string_view name);
  // Turns the mob to face a point horizontally.
  void face(const engine::Vec3& point);

 private:
  // Whether the last step gave the rising push rather than gravity alone.
  bool pushed_ = false;
  // The behaviour slots of the step: the random sound, and after environment damage the
  // searches, following and the state machine. Both run on every behaviour tick.
  void play_random_sound();
  void run_behaviour();
  void search_target(const engine::ObjectHandle& self);
  void search_monster(const engine::ObjectHandle& self);
  // True while it follows a player at this tick, which then ends.
  bool follow(const engine::ObjectHandle& self);
  void stand();
  void walk();
  void dogfight(const engine::ObjectHandle& self);
  void shoot(const engine::ObjectHandle& self);
  // Back to standing after an attack: no velocity, no record.
  void give_up_attack(bool clear_record);
  // Plays one of the kind's sounds at the mob; nothing for a missing one.
  void play_at_self(const std::optional<std::string>& sound);
  void turn_by_random_degrees();
  // A hop: the vertical velocity becomes vy when the kind hops, its speed is at most
  // max_speed and its vertical velocity is exactly 0.
  void hop(double max_speed, double vy);
  // On towards what it faces at speed with the animation: the first step of an approach
  // starts it (v_start), each later one hops first where it may.
  void approach(double max_hop_speed, double hop_velocity, double speed,
                std::string_view animation_name);
  void death_effects(const engine::ObjectHandle& hitter);
  void knock_back(double time_from_last_punch, const engine::ToolCaps* tool_caps,
                  const engine::Vec3& dir);
  void fight_back(const engine::ObjectHandle& hitter);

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
