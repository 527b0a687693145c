// The mob's fights: starting an attack, the two attack states (close combat and shooting) and
// the punch handler.
#include <optional>
#include <string>

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/value.hpp"
#include "mobs/api_local.hpp"
#include "mobs/arrow.hpp"
#include "mobs/mob.hpp"

namespace quillanth::mobs {

namespace {

// A war cry sounds when a number drawn from 0 to 100 is below this.
constexpr int war_cry_below = 90;
// Close combat: the reach of a punch, the seconds of attack time between punches, and the
// height above both positions between which the line of sight must be clear.
constexpr double punch_reach = 2;
constexpr double punch_interval = 1;
constexpr double punch_sight_height = 1.5;
// A hop while chasing: allowed up to this speed, with this vertical velocity.
constexpr double chase_hop_speed = 0.5;
constexpr double chase_hop_velocity = 5;
// Shooting: from this far above the mob at this far below the target, with chance 60 in 100
// per step once the shoot interval has passed.
constexpr double shot_raise = 0.5;
constexpr double shot_lower = 0.5;
constexpr int shot_chance = 60;
// Players this near the killer see npcs with rewards turn to it; the group defence answers
// punches this near its members.
constexpr double reward_radius = 10;
constexpr double group_radius = 5;
// The upward push of a punch that meets a mob at rest.
constexpr double knock_up = 2;

}  // namespace

void Mob::do_attack(const engine::ObjectHandle& target, double dist) {
  if (state == MobState::attack) return;
  const std::optional<MobSounds>& sounds = definition().sounds;
  if (sounds && sounds->war_cry && env_.random().range(0, 100) < war_cry_below) {
    play_at_self(sounds->war_cry);
  }
  state = MobState::attack;
  attack = AttackRecord{.player = target, .dist = dist};
}

void Mob::give_up_attack(bool clear_record) {
  state = MobState::stand;
  v_start = false;
  set_velocity(0);
  if (clear_record) attack = AttackRecord{};
  set_animation("stand");
}

void Mob::dogfight(const engine::ObjectHandle& self) {
  const MobDef& def = definition();
  engine::ObjectHandle target = attack.player;
  const std::optional<engine::Vec3> at = target.pos();
  if (!at) {
    env_.print({engine::Value("stop attacking")});
    state = MobState::stand;
    set_animation("stand");
    return;
  }
  const engine::Vec3 pos = *self.pos();
  const double d = engine::distance(pos, *at);
  if (d > def.view_range.value_or(0) || target.hp().value_or(0) <= 0) {
    give_up_attack(true);
    return;
  }
  attack.dist = d;
  face(*at);
  if (d > punch_reach) {
    approach(chase_hop_speed, chase_hop_velocity, def.run_velocity.value_or(0), "run");
    return;
  }
  set_velocity(0);
  set_animation("punch");
  v_start = false;
  if (timer <= punch_interval) return;
  timer = 0;
  const engine::Vec3 sight{0, punch_sight_height, 0};
  if (!self.store()->line_of_sight(*at + sight, pos + sight)) return;
  if (def.sounds) play_at_self(def.sounds->attack);
  const engine::ToolCaps caps{.full_punch_interval = 1.0,
                              .damage_groups = {{"fleshy", def.damage.value_or(0)}}};
  engine::ObjectHandle puncher = self;
  static_cast<void>(target.punch(&puncher, 1.0, &caps, (*at - pos).normalized()));
  // A target the punch removed has no hit points left to read: it is beaten too.
  if (target.hp().value_or(0) <= 0) {
    state = MobState::stand;
    set_animation("stand");
  }
}

void Mob::shoot(const engine::ObjectHandle& self) {
  const MobDef& def = definition();
  const engine::ObjectHandle target = attack.player;
  const std::optional<engine::Vec3> target_pos = target.pos();
  // A target that left or was removed is given up as close combat gives it up.
  if (!target_pos) {
    state = MobState::stand;
    attack = AttackRecord{};
    set_animation("stand");
    return;
  }
  // Only players are shot at.
  if (!target.is_player()) {
    state = MobState::stand;
    set_animation("stand");
    return;
  }
  const engine::Vec3 from = *self.pos() + engine::Vec3{0, shot_raise, 0};
  const engine::Vec3 to = *target_pos - engine::Vec3{0, shot_lower, 0};
  const double d = engine::distance(from, to);
  if (d > def.view_range.value_or(0) || target.hp().value_or(0) <= 0) {
    give_up_attack(type() != MobType::npc);
    return;
  }
  attack.dist = d;
  const engine::Vec3 vec = to - from;
  face(*target_pos);
  set_velocity(0);
  const double length = vec.length();
  // A target point on the mob's own gives no direction to shoot along.
  if (length == 0) return;
  if (timer <= def.shoot_interval.value_or(0) || env_.random().range(1, 100) > shot_chance) return;
  timer = 0;
  set_animation("punch");
  if (def.sounds) play_at_self(def.sounds->attack);
  if (!def.arrow) return;
  const std::optional<engine::ObjectProperties> look = self.properties();
  const double middle = look ? (look->collisionbox[1] + look->collisionbox[4]) / 2 : 0;
  engine::ObjectStore& store = *self.store();
  const std::optional<engine::ObjectHandle> added =
      store.spawn_entity(*self.pos() + engine::Vec3{0, middle, 0}, *def.arrow);
  if (!added) return;
  auto* arrow = dynamic_cast<Arrow*>(added->logic());
  if (arrow == nullptr) {
    engine::ObjectHandle other = *added;
    other.remove();  // the kind named is no arrow kind
    return;
  }
  arrow->set_shooter(self);
  const double v = arrow->definition().velocity;
  engine::ObjectHandle flying = *added;
  flying.set_velocity({vec.x * v / length, (vec.y + 1) * v / length, vec.z * v / length});
}

// Being punched.

void Mob::punched(engine::ObjectHandle* hitter, double time_from_last_punch,
                  const engine::ToolCaps* tool_caps, const engine::Vec3& dir) {
  const MobDef& def = definition();
  const engine::ObjectHandle self = object();
  const std::optional<engine::ObjectHandle> by =
      hitter != nullptr ? std::optional<engine::ObjectHandle>(*hitter) : std::nullopt;
  if (by) process_weapon(env_, *by, time_from_last_punch, tool_caps);
  if (by && self.hp().value_or(0) <= 0 && by->inventory() != nullptr) death_effects(*by);
  blood_particles(env_, self.pos(), def.blood_offset, def.blood_amount, def.blood_texture);
  knock_back(time_from_last_punch, tool_caps, dir);
  if (by && !def.passive) fight_back(*by);
}

void Mob::death_effects(const engine::ObjectHandle& hitter) {
  if (definition().sounds) play_at_self(definition().sounds->death);
  if (type() == MobType::npc) return;
  const std::optional<engine::Vec3> killer = hitter.pos();
  if (!killer) return;
  for (const engine::ObjectHandle& near :
       object().store()->objects_in_radius(*killer, reward_radius)) {
    auto* npc = dynamic_cast<Mob*>(near.logic());
    if (npc != nullptr && npc->type() == MobType::npc && npc->definition().rewards) {
      npc->face(*killer);
    }
  }
}

void Mob::knock_back(double time_from_last_punch, const engine::ToolCaps* tool_caps,
                     const engine::Vec3& dir) {
  const MobDef& def = definition();
  double push = def.knock_back;
  double recovery = def.recovery_time;
  // A punch without capabilities, or whose interval is not above 0, counts in full.
  if (tool_caps != nullptr && tool_caps->full_punch_interval > 0 &&
      time_from_last_punch < tool_caps->full_punch_interval) {
    const double part = time_from_last_punch / tool_caps->full_punch_interval;
    push *= part;
    recovery *= part;
  }
  engine::ObjectHandle self = object();
  const engine::Vec3 v = self.velocity().value_or(engine::Vec3{});
  self.set_velocity({dir.x * push, v.y == 0 ? knock_up : 0, dir.z * push});
  pause_timer = recovery;
}

void Mob::fight_back(const engine::ObjectHandle& hitter) {
  if (state != MobState::attack) do_attack(hitter, 1);
  const std::optional<engine::Vec3> at = hitter.pos();
  if (!at) return;
  for (const engine::ObjectHandle& near : object().store()->objects_in_radius(*at, group_radius)) {
    auto* defender = dynamic_cast<Mob*>(near.logic());
    if (defender != nullptr && defender->definition().group_attack &&
        defender->state != MobState::attack) {
      defender->do_attack(hitter, 1);
    }
  }
}

}  // namespace quillanth::mobs
