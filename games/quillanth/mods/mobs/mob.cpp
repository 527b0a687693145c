#include "mobs/mob.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/value.hpp"
#include "mobs/api_local.hpp"

namespace quillanth::mobs {

namespace {

constexpr double gravity = 10;
// The forward push while rising, and the vertical speed above which it acts.
constexpr double rising_push = 2;
constexpr double rising_speed = 0.1;
// A player this near keeps a mob whose lifetime ran out.
constexpr double despawn_guard_radius = 10;
// The drop that costs nothing; each node beyond it costs a hit point.
constexpr double safe_fall = 5;
// Light above this level hurts a kind with light damage, in daytime.
constexpr int harmful_light = 4;
constexpr double day_start = 0.2;
constexpr double day_end = 0.8;

}  // namespace

std::string_view state_name(MobState state) {
  switch (state) {
    case MobState::stand:
      return "stand";
    case MobState::walk:
      return "walk";
    case MobState::attack:
      return "attack";
  }
  return "stand";
}

Mob::Mob(engine::ScriptEnv& env, std::string name, std::shared_ptr<const MobDef> definition)
    : env_(env), name_(std::move(name)), definition_(std::move(definition)) {
  ENGINE_ASSERT(definition_ != nullptr && definition_->type.has_value());
}

void Mob::set_hp_by_distance(double divisor) {
  const MobDef& def = definition();
  if (!def.hp_min) return;
  engine::ObjectHandle self = object();
  const double d = distance_from_origin(env_, self.pos());
  const double hp = *def.hp_min + std::floor(def.hp_max.value_or(0) * d / divisor);
  constexpr double most = std::numeric_limits<int>::max();
  self.set_hp(static_cast<int>(std::clamp(hp, -most, most)));
}

void Mob::activate(const std::string& static_data, double seconds_stored) {
  const MobDef& def = definition();
  engine::ObjectHandle self = object();
  set_hp_by_distance(activation_hp_divisor);
  if (def.armor) self.set_armor_groups({{"fleshy", *def.armor}});
  self.set_acceleration({0, -gravity, 0});
  state = MobState::stand;
  const engine::Vec3 v = self.velocity().value_or(engine::Vec3{});
  self.set_velocity({0, v.y, 0});
  const auto degrees = static_cast<double>(env_.random().range(1, 360));
  self.set_yaw(degrees * std::numbers::pi / 180);
  if (type() == MobType::monster && setting_on(env_, "only_peaceful_mobs")) {
    self.remove();
    return;
  }
  if (type() != MobType::npc) lifetimer = mob_lifetime - seconds_stored;
  // Only a finite "lifetimer" and a "tamed" of exactly true count: anything else in a damaged
  // or hand-written record is ignored as a missing key is.
  if (const std::optional<engine::Value> stored = engine::deserialize(static_data)) {
    if (const engine::Table* record = stored->as_table()) {
      const std::optional<double> left = record->get("lifetimer").as_number();
      if (left && std::isfinite(*left)) lifetimer = *left - seconds_stored;
      if (record->get("tamed").as_bool() == true) tamed = true;
    }
  }
  if (lifetimer <= 0 && !tamed && type() != MobType::npc) self.remove();
}

void Mob::step(double dtime) {
  engine::ObjectHandle self = object();
  if (type() == MobType::monster && setting_on(env_, "only_peaceful_mobs")) {
    self.remove();
    return;
  }

  lifetimer -= dtime;
  if (lifetimer <= 0 && !tamed && type() != MobType::npc) {
    const auto near =
        server_of(env_).objects().objects_in_radius(*self.pos(), despawn_guard_radius);
    const bool player_near = std::any_of(
        near.begin(), near.end(), [](const engine::ObjectHandle& o) { return o.is_player(); });
    if (!player_near && state != MobState::attack) {
      env_.log().action("lifetimer expired, removed mob " + name_);
      self.remove();
      return;
    }
  }

  // A forward push while rising carries a hopping mob onto the step it hops at.
  const engine::Vec3 v = self.velocity().value_or(engine::Vec3{});
  if (v.y > rising_speed) {
    const double yaw = movement_yaw(definition(), self.yaw().value_or(0));
    self.set_acceleration({-rising_push * std::sin(yaw), -gravity, rising_push * std::cos(yaw)});
    pushed_ = true;
  } else if (pushed_) {
    // Gravity alone is what activation set; it is set again only after a push.
    self.set_acceleration({0, -gravity, 0});
    pushed_ = false;
  }

  if (!take_fall_damage(self, v)) return;

  if (pause_timer > 0) {
    pause_timer = std::max(0.0, pause_timer - dtime);
    return;
  }

  // Outside an attack the behaviour runs once a second.
  timer += dtime;
  if (state != MobState::attack) {
    if (timer < 1) return;
    timer = 0;
  }

  play_random_sound();

  if (state == MobState::attack) {
    env_damage_timer += dtime;
    if (env_damage_timer > 1) {
      env_damage_timer = 0;
      if (!take_environment_damage(self)) return;
    }
  } else if (!take_environment_damage(self)) {
    return;
  }

  run_behaviour();
}

bool Mob::lose_hp(engine::ObjectHandle& self, int amount) {
  const int hp = self.hp().value_or(0) - amount;
  self.set_hp(hp);
  if (hp > 0) return true;
  self.remove();  // silently: no sound, nothing given
  return false;
}

bool Mob::take_fall_damage(engine::ObjectHandle& self, const engine::Vec3& velocity) {
  // disable_fall_damage true is the kind that takes fall damage.
  if (definition().disable_fall_damage != true) return true;
  if (velocity.y != 0) return true;
  const double y = self.pos()->y;
  if (old_y) {
    // Resting heights differ by whole numbers only up to rounding, so a drop of 8 may measure
    // 7.999999999999993: the loss is rounded to the nearest whole number.
    const double drop = *old_y - y;
    if (drop > safe_fall && !lose_hp(self, static_cast<int>(std::lround(drop - safe_fall)))) {
      return false;
    }
  }
  old_y = y;
  return true;
}

bool Mob::take_environment_damage(engine::ObjectHandle& self) {
  const MobDef& def = definition();
  engine::Server& server = server_of(env_);
  const engine::Vec3 pos = *self.pos();
  const engine::NodePos at = pos.node();
  const std::string node = server.map().get_node(at).name;

  const int light_damage = def.light_damage.value_or(0);
  if (light_damage != 0 && pos.y > 0) {
    const std::optional<int> light = server.light_at(at);
    const double time = server.time_of_day();
    if (light && *light > harmful_light && time > day_start && time < day_end &&
        !lose_hp(self, light_damage)) {
      return false;
    }
  }
  const int water_damage = def.water_damage.value_or(0);
  if (water_damage != 0 && server.registry().group_rating(node, "water") > 0 &&
      !lose_hp(self, water_damage)) {
    return false;
  }
  const int lava_damage = def.lava_damage.value_or(0);
  if (lava_damage != 0 && server.registry().group_rating(node, "lava") > 0 &&
      !lose_hp(self, lava_damage)) {
    return false;
  }
  return true;
}

std::string Mob::static_data() const {
  engine::Table textures;
  for (const std::string& texture : definition().textures.value_or(std::vector<std::string>{})) {
    textures.push(texture);
  }
  engine::Table look;
  look.set("textures", std::move(textures));
  engine::Table record;
  record.set("lifetimer", lifetimer);
  record.set("tamed", tamed);
  record.set("textures", std::move(look));
  return engine::serialize(std::move(record));
}

void Mob::rightclicked(engine::ObjectHandle& clicker) {
  if (definition().on_rightclick) definition().on_rightclick(*this, clicker);
}

std::string Mob::describe() const {
  // + 0.0 turns a floored -0 into 0.
  std::string text = "state " + std::string(state_name(state)) + ", lifetimer " +
                     engine::num_to_string(std::floor(lifetimer) + 0.0);
  if (tamed) text += ", tamed";
  if (state == MobState::attack && attack.player.is_valid()) {
    text += ", attacking " + std::to_string(attack.player.id());
  }
  if (following && following->is_valid()) text += ", following " + following->player_name();
  if (shorn) text += ", shorn";
  return text;
}

}  // namespace quillanth::mobs
