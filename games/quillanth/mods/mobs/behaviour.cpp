/*
 * Decides what a mob does on each behaviour tick and carries it out as yaw, velocity, animation
 * and sound. run_behaviour first lets fighting kinds look for a target, then tries to follow a
 * player, and only when nobody is followed acts on the current state. Standing and walking pass
 * into each other by chance, while attacks are handed to dogfight or shoot. Movement depends on
 * the yaw, so a mob is turned before its velocity is set. The effects of a hit, blood and tool
 * wear, are published as two globals and reached through wrappers that look them up by name, so
 * load_behaviour must run before either wrapper is called.
 */
#include "mobs/behaviour.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/sound.hpp"
#include "mobs/api_local.hpp"
#include "mobs/mob.hpp"

namespace quillanth::mobs {

namespace {

constexpr double radians_per_degree = std::numbers::pi / 180;
// An angle this close above the edge of the field of view still counts as inside it, so that a
// point at exactly fov / 2 is not lost to rounding.
constexpr double fov_tolerance_degrees = 1e-9;
// Targets are looked for from, and at, the points this far above both positions.
constexpr double search_raise = 1;
// A followed player this near is close enough: the mob stands.
constexpr double follow_distance = 2;
// A hop while following: allowed up to this speed, with this vertical velocity.
constexpr double follow_hop_speed = 1.5;
constexpr double follow_hop_velocity = 6;
// A hop while walking or chasing.
constexpr double walk_hop_speed = 0.5;
constexpr double walk_hop_velocity = 5;
// An npc turns to a player this near while standing.
constexpr double npc_greet_radius = 3;
// Per cent per behaviour tick: a walking mob turns, and stops.
constexpr int walk_turn_chance = 30;
constexpr int walk_stop_chance = 30;
// Chance 1 in this per behaviour tick of a kind's random sound, and of a standing mob's turn.
constexpr int random_sound_one_in = 100;
constexpr int stand_turn_one_in = 4;

// A full punch interval of this many seconds wears a tool out: 65535 wear over 75 punches.
constexpr double punches_per_interval_of_wear = 75;
constexpr const char* default_swing_sound = "default_sword_wood";

// Fills a box reaching 0.2 each way around the raised position: at height 10 with offset 1,
// particles start between 10.8 and 11.2. Without a position or a positive amount nothing is
// spawned.
void spawn_blood(engine::Server& server, const std::optional<engine::Vec3>& pos, double offset,
                 int amount, const std::string& texture) {
  if (amount <= 0 || !pos) return;
  const engine::Vec3 at = *pos + engine::Vec3{0, offset, 0};
  const engine::Vec3 spread{0.2, 0.2, 0.2};
  server.spawn_particles(engine::ParticleSpawner{.amount = amount,
                                                 .duration = 0.25,
                                                 .min_pos = at - spread,
                                                 .max_pos = at + spread,
                                                 .min_vel = {0, -2, 0},
                                                 .max_vel = {2, 2, 2},
                                                 .min_acc = {-4, -4, -4},
                                                 .max_acc = {4, -4, 4},
                                                 .min_exptime = 0.1,
                                                 .max_exptime = 1,
                                                 .min_size = 0.5,
                                                 .max_size = 1,
                                                 .collisiondetection = false,
                                                 .texture = texture});
}

void wear_and_swing(engine::ScriptEnv& env, const engine::ObjectHandle& hitter,
                    const engine::ToolCaps* tool_caps) {
  engine::Server& server = server_of(env);
  const engine::Registry& registry = server.registry();
  engine::ItemStack wielded = hitter.wielded();
  // The item that swung: a tool worn out by this punch still swings with its own sound.
  const engine::ItemDef* def = wielded.definition(registry);
  if (tool_caps != nullptr && tool_caps->full_punch_interval > 0) {
    // Wear grows with the punch interval: 1 second gives 65535 / 75 = 873.8, rounded to 874, and
    // half a second gives 437.
    const double wear = std::round(tool_caps->full_punch_interval / punches_per_interval_of_wear *
                                   engine::ItemStack::max_wear);
    // The cap keeps a huge interval from overflowing the conversion to int: an interval of 76
    // would give 66409 and is cut to 65536.
    const double most = engine::ItemStack::max_wear + 1.0;  // enough to wear out any tool
    // The wear is added to a local stack, so it must be written back to reach the player's hand; a
    // hitter that is no player has nothing written back.
    if (wielded.add_wear(static_cast<int>(std::min(wear, most)), registry)) {
      if (engine::Player* player = hitter.player()) player->set_wielded(wielded);
    }
  }
  const auto* sounds =
      def != nullptr ? engine::extra_field<std::vector<std::string>>(*def, "sounds") : nullptr;
  std::string swing = default_swing_sound;
  if (sounds != nullptr && !sounds->empty()) {
    const auto n = static_cast<long long>(sounds->size());
    // The draw counts from 1 and the index from 0: with three sounds, 1 to 3 become 0 to 2.
    swing = (*sounds)[static_cast<std::size_t>(env.random().range(1, n) - 1)];
  }
  server.play_sound(swing, engine::SoundParams{.object = hitter});
}

// The frames and speed of a named animation in a kind's record.
struct AnimationRange {
  std::string_view name;
  std::optional<int> MobAnimation::*first;
  std::optional<int> MobAnimation::*last;
  std::optional<double> MobAnimation::*speed;
};
constexpr std::array<AnimationRange, 4> animation_ranges{{
    {"stand", &MobAnimation::stand_start, &MobAnimation::stand_end, &MobAnimation::speed_normal},
    {"walk", &MobAnimation::walk_start, &MobAnimation::walk_end, &MobAnimation::speed_normal},
    {"run", &MobAnimation::run_start, &MobAnimation::run_end, &MobAnimation::speed_run},
    {"punch", &MobAnimation::punch_start, &MobAnimation::punch_end, &MobAnimation::speed_normal},
}};

// An object with no logic, or with logic of another class, fails the cast and counts as no mob, so
// any object may be passed in.
bool is_mob_of_type(const engine::ObjectHandle& object, std::initializer_list<MobType> types) {
  const auto* mob = dynamic_cast<const Mob*>(object.logic());
  return mob != nullptr && std::find(types.begin(), types.end(), mob->type()) != types.end();
}

}  // namespace

// Both functions keep references, to the server and to env, which must therefore outlive the
// globals.
void load_behaviour(engine::ScriptEnv& env) {
  engine::Server& server = server_of(env);
  env.globals().define_value<BloodParticlesFn>(
      blood_particles_name,
      [&server](const std::optional<engine::Vec3>& pos, double offset, int amount,
                const std::string& texture) { spawn_blood(server, pos, offset, amount, texture); });
  env.globals().define_value<ProcessWeaponFn>(
      process_weapon_name,
      [&env](const engine::ObjectHandle& hitter, double /*seconds*/,
             const engine::ToolCaps* tool_caps) { wear_and_swing(env, hitter, tool_caps); });
}

void blood_particles(const engine::ScriptEnv& env, const std::optional<engine::Vec3>& pos,
                     double offset, int amount, const std::string& texture) {
  const auto* fn = env.globals().get<BloodParticlesFn>(blood_particles_name);
  ENGINE_ASSERT(fn != nullptr && *fn);
  (*fn)(pos, offset, amount, texture);
}

void process_weapon(const engine::ScriptEnv& env, const engine::ObjectHandle& hitter,
                    double seconds, const engine::ToolCaps* tool_caps) {
  const auto* fn = env.globals().get<ProcessWeaponFn>(process_weapon_name);
  ENGINE_ASSERT(fn != nullptr && *fn);
  (*fn)(hitter, seconds, tool_caps);
}

// A "side" kind at yaw 0 moves along yaw pi / 2, which set_velocity turns into the direction -x
// instead of +z.
double movement_yaw(const MobDef& def, double yaw) {
  return def.drawtype == MobDrawType::side ? yaw + std::numbers::pi / 2 : yaw;
}

// Geometry.

void Mob::set_velocity(double speed) {
  engine::ObjectHandle self = object();
  const double yaw = movement_yaw(definition(), self.yaw().value_or(0));
  const engine::Vec3 v = self.velocity().value_or(engine::Vec3{});
  // Only the horizontal part is replaced. The vertical velocity is kept, so a fall or a hop just
  // begun goes on.
  self.set_velocity({-std::sin(yaw) * speed, v.y, std::cos(yaw) * speed});
}

double Mob::get_velocity() const {
  const engine::Vec3 v = object().velocity().value_or(engine::Vec3{});
  return std::hypot(v.x, v.z);
}

bool Mob::in_fov(const engine::Vec3& pos) const {
  const engine::ObjectHandle self = object();
  const engine::Vec3 at = self.pos().value_or(engine::Vec3{});
  const double dx = pos.x - at.x;
  const double dz = pos.z - at.z;
  const double away = std::hypot(dx, dz);
  // A point straight above, below or at the mob has no horizontal direction; returning here also
  // avoids dividing by zero.
  if (away == 0) return true;
  const double yaw = movement_yaw(definition(), self.yaw().value_or(0));
  // The dot product of the movement direction and the offset, over the offset's length, is the
  // cosine of the angle between them. Rounding can push it just past 1, where acos gives no
  // number, hence the clamp. With a fov of 90, a mob moving along +z sees a point 1 ahead and 1
  // aside, at 45 degrees, but not one 2 aside, at about 63.
  const double cosine = std::clamp((-std::sin(yaw) * dx + std::cos(yaw) * dz) / away, -1.0, 1.0);
  return std::acos(cosine) / radians_per_degree <= definition().fov / 2 + fov_tolerance_degrees;
}

void Mob::face(const engine::Vec3& point) {
  engine::ObjectHandle self = object();
  const engine::Vec3 at = self.pos().value_or(engine::Vec3{});
  // Yaw 0 points along +z and grows towards -x, so a point due +x gives -pi / 2. A point with the
  // mob's own x and z gives 0.
  double yaw = std::atan2(-(point.x - at.x), point.z - at.z);
  if (definition().drawtype == MobDrawType::side) yaw += std::numbers::pi / 2;
  self.set_yaw(yaw);
}

void Mob::set_animation(std::string_view name) {
  const std::optional<MobAnimation>& record = definition().animation;
  // Callers ask for their animation on every tick; leaving when it already plays keeps it from
  // starting again at its first frame.
  if (!record || animation == name) return;
  for (const AnimationRange& range : animation_ranges) {
    if (range.name != name) continue;
    const std::optional<int>& first = (*record).*range.first;
    const std::optional<int>& last = (*record).*range.last;
    const std::optional<double>& speed = (*record).*range.speed;
    // An incomplete range changes nothing, so the animation already playing goes on and stays the
    // recorded one.
    if (!first || !last || !speed) return;
    object().set_frames(*first, *last, *speed, 0);
    animation = std::string(name);
    return;
  }
}

void Mob::play_at_self(const std::optional<std::string>& sound) {
  if (!sound) return;
  server_of(env_).play_sound(*sound, engine::SoundParams{.object = object()});
}

void Mob::turn_by_random_degrees() {
  engine::ObjectHandle self = object();
  const auto degrees = static_cast<double>(env_.random().range(-180, 180));
  self.set_yaw(self.yaw().value_or(0) + degrees * radians_per_degree);
}

void Mob::hop(double max_speed, double vy) {
  if (!definition().jump) return;
  engine::ObjectHandle self = object();
  const engine::Vec3 v = self.velocity().value_or(engine::Vec3{});
  // A mob that should be moving but is this slow is taken to be held up by something. The vertical
  // velocity must be exactly 0, so one that is rising or falling does not hop again.
  if (std::hypot(v.x, v.z) <= max_speed && v.y == 0) self.set_velocity({v.x, vy, v.z});
}

void Mob::approach(double max_hop_speed, double hop_velocity, double speed,
                   std::string_view animation_name) {
  // On the first tick of an approach the mob may still be at rest, which hop would take for being
  // held up. It is therefore only set moving, and hops are considered from the next tick on.
  if (v_start) {
    hop(max_hop_speed, hop_velocity);
  } else {
    v_start = true;
  }
  // Comes after the hop, which has to see the speed the mob really reached rather than the one
  // ordered now.
  set_velocity(speed);
  set_animation(animation_name);
}

// The behaviour tick.

void Mob::play_random_sound() {
  const std::optional<MobSounds>& sounds = definition().sounds;
  if (!sounds || !sounds->random) return;
  if (env_.random().one_in(random_sound_one_in)) play_at_self(sounds->random);
}

void Mob::run_behaviour() {
  const engine::ObjectHandle self = object();
  const MobType kind_type = type();
  // A mob already attacking does not search again, so it is not drawn to another target by this
  // step.
  if ((kind_type == MobType::monster || kind_type == MobType::barbarian) &&
      state != MobState::attack && setting_on(env_, "enable_damage")) {
    search_target(self);
  }
  if (kind_type == MobType::npc && definition().attacks_monsters && state != MobState::attack) {
    search_monster(self);
  }
  // A followed player comes before the state: while follow returns true the mob neither stands,
  // walks nor attacks by its state, though the state itself is kept.
  if (follow(self)) return;
  switch (state) {
    case MobState::stand:
      stand();
      return;
    case MobState::walk:
      walk();
      return;
    case MobState::attack:
      if (definition().attack_type == AttackType::dogfight) dogfight(self);
      if (definition().attack_type == AttackType::shoot) shoot(self);
      return;
  }
}

void Mob::search_target(const engine::ObjectHandle& self) {
  const std::optional<double> range = definition().view_range;
  if (!range) return;
  engine::ObjectStore& store = *self.store();
  const engine::Vec3 lift{0, search_raise, 0};
  const engine::Vec3 from = *self.pos() + lift;
  for (const engine::ObjectHandle& candidate : store.objects_in_radius(*self.pos(), *range)) {
    // Most objects near a mob are mobs: their logic tells them apart in one look.
    if (!is_mob_of_type(candidate, {MobType::npc}) && !candidate.is_player()) continue;
    const engine::Vec3 at = *candidate.pos() + lift;
    // Both points are raised equally, so this is also the distance between the unraised positions;
    // the raise matters for the line of sight.
    const double d = engine::distance(from, at);
    // The line of sight last: it is the dearest test.
    if (d < *range && in_fov(at) && store.line_of_sight(from, at)) {
      // The first candidate to pass is taken, in the order the query returns them, which need not
      // be the nearest.
      do_attack(candidate, d);
      return;
    }
  }
}

void Mob::search_monster(const engine::ObjectHandle& self) {
  const std::optional<double> range = definition().view_range;
  if (!range) return;
  const engine::Vec3 pos = *self.pos();
  for (const engine::ObjectHandle& other : self.store()->objects_in_radius(pos, *range)) {
    // Unlike search_target, this asks for neither field of view nor line of sight, so an npc also
    // notices a monster behind it or behind a wall.
    if (is_mob_of_type(other, {MobType::monster, MobType::barbarian})) {
      do_attack(other, engine::distance(pos, *other.pos()));
      return;
    }
  }
}

bool Mob::follow(const engine::ObjectHandle& self) {
  const MobDef& def = definition();
  if (!def.follow || !def.view_range) return false;
  const double range = *def.view_range;
  const engine::Vec3 pos = *self.pos();
  if (!following) {
    // Only the first connected player in range is considered, whatever it wields.
    for (const engine::Player* player : server_of(env_).connected_players()) {
      if (engine::distance(player->pos(), pos) < range) {
        following = player->object();
        break;
      }
    }
    if (!following) return false;
  }
  const engine::ObjectHandle player = *following;
  // The handle is kept between ticks and its player may be gone by now, so validity is tested
  // before the wielded item is read. Putting the item away ends the following at once.
  if (!player.is_valid() || player.wielded().name() != *def.follow) {
    following.reset();
    return false;
  }
  const engine::Vec3 at = *player.pos();
  const double d = engine::distance(at, pos);
  // With a range of 10, a player is picked up below 10 and dropped above 10, so one at exactly 10
  // is kept but not newly chosen.
  if (d > range) {
    following.reset();
    v_start = false;
    return false;
  }
  face(at);
  if (d > follow_distance) {
    approach(follow_hop_speed, follow_hop_velocity, def.walk_velocity.value_or(0), "walk");
  } else {
    v_start = false;
    set_velocity(0);
    set_animation("stand");
  }
  // True also when the mob merely waits beside the player, so that stand or walk cannot turn it
  // away.
  return true;
}

void Mob::stand() {
  const MobDef& def = definition();
  if (env_.random().one_in(stand_turn_one_in)) {
    std::optional<engine::Vec3> greeted;
    if (type() == MobType::npc) {
      const engine::ObjectHandle self = object();
      for (const engine::ObjectHandle& near :
           self.store()->objects_in_radius(*self.pos(), npc_greet_radius)) {
        if (near.is_player()) {
          greeted = near.pos();
          break;
        }
      }
    }
    if (greeted) {
      face(*greeted);
    } else {
      turn_by_random_degrees();
    }
  }
  set_velocity(0);
  set_animation("stand");
  // walk_chance is per cent per tick: 0 never starts a walk and 100 starts one at once.
  if (env_.random().range(1, 100) <= def.walk_chance) {
    // Setting off now gives the mob speed before its first walk tick, where hop would otherwise
    // find it at rest and make it jump.
    set_velocity(def.walk_velocity.value_or(0));
    state = MobState::walk;
    set_animation("walk");
  }
}

void Mob::walk() {
  const MobDef& def = definition();
  if (env_.random().range(1, 100) <= walk_turn_chance) turn_by_random_degrees();
  // The hop judges the speed left from earlier ticks, so it must precede set_velocity, which also
  // applies any turn just made.
  hop(walk_hop_speed, walk_hop_velocity);
  set_animation("walk");
  set_velocity(def.walk_velocity.value_or(0));
  // At 30 per cent a tick, a walk lasts a little over three ticks on average.
  if (env_.random().range(1, 100) <= walk_stop_chance) {
    set_velocity(0);
    state = MobState::stand;
    set_animation("stand");
  }
}

}  // namespace quillanth::mobs
