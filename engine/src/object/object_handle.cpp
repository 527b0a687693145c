// Object handles: every call looks its object up again, so a handle to a removed object
// reads as nothing and changes nothing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"
#include "object/object_local.hpp"

namespace engine {

namespace {

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double degrees(double radians) {
  return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

}  // namespace

// Sums each damage group scaled by the armour value in percent, then scales by how far the punch
// had recovered. Groups missing from the armour add nothing. With fleshy damage 8, armour 50, an
// interval of 1.0 and 0.5 since the last punch, the sum is 4 and the result 2. A negative result
// is possible and heals.
int punch_damage(const ToolCaps& caps, const ArmorGroups& armor, double time_from_last_punch) {
  double scale = 1.0;
  // An interval of zero or less means full strength at once and avoids the division.
  if (caps.full_punch_interval > 0) {
    // NaN would pass through the clamp and reach the cast to int, so it counts as no time at all.
    const double since = std::isnan(time_from_last_punch) ? 0.0 : time_from_last_punch;
    scale = std::clamp(since / caps.full_punch_interval, 0.0, 1.0);
  }
  double sum = 0;
  for (const auto& [group, value] : caps.damage_groups) {
    auto it = armor.find(group);
    if (it != armor.end()) sum += double(value) * double(it->second) / 100.0;
  }
  // Converting a double outside the int range is undefined, hence the clamp before the cast. The
  // lower bound is -INT_MAX, so the result can be negated without overflow.
  constexpr double limit = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::round(sum * scale), -limit, limit));
}

bool ObjectHandle::is_valid() const {
  return store_ != nullptr && store_->lookup(id_) != nullptr;
}

std::optional<Vec3> ObjectHandle::pos() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return store_->object_pos(*object);
}

// A position with NaN or infinity is dropped whole and the old one stays. Players take the
// position through their own set_pos, while entities are clamped to the world limit.
void ObjectHandle::set_pos(const Vec3& pos) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr || !std::isfinite(pos.x) || !std::isfinite(pos.y) ||
      !std::isfinite(pos.z)) {
    return;
  }
  if (object->player != nullptr) {
    object->player->set_pos(pos);
  } else {
    // Entities must move through place_entity: writing pos directly would leave the cell index,
    // and so the queries, with the old place.
    store_->place_entity(*object, clamp_to_world_limit(pos));
  }
}

std::optional<Vec3> ObjectHandle::velocity() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->velocity;
}

// Has no effect on players, and a velocity that is not finite is ignored rather than stored, so it
// cannot spread into positions. set_acceleration follows the same rule.
void ObjectHandle::set_velocity(const Vec3& velocity) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr || object->player != nullptr || !finite(velocity)) return;
  object->velocity = velocity;
}

std::optional<Vec3> ObjectHandle::acceleration() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->acceleration;
}

void ObjectHandle::set_acceleration(const Vec3& acceleration) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr || object->player != nullptr || !finite(acceleration)) return;
  object->acceleration = acceleration;
}

// Radians for both sorts of object. A player's look is kept in degrees and converted here: 90
// reads as about 1.571.
std::optional<double> ObjectHandle::yaw() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->player != nullptr ? radians(object->player->look_yaw()) : object->yaw;
}

void ObjectHandle::set_yaw(double yaw) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr || !std::isfinite(yaw)) return;
  if (object->player != nullptr) {
    // The player's look is set as a pair, so the present pitch is passed back unchanged.
    object->player->set_look(degrees(yaw), object->player->look_pitch());
  } else {
    object->yaw = yaw;
  }
}

bool ObjectHandle::touching_ground() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  return object != nullptr && object->touching_ground;
}

std::optional<int> ObjectHandle::hp() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->player != nullptr ? object->player->hp() : object->hp;
}

// Does not remove an entity brought to zero or below; that test is made in punch, after the hook.
void ObjectHandle::set_hp(int hp) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return;
  if (object->player != nullptr) {
    object->player->set_hp(hp);
  } else {
    object->hp = hp;
  }
}

std::optional<ArmorGroups> ObjectHandle::armor_groups() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->armor;
}

// Replaces the whole set rather than merging, so groups left out no longer take damage. Works on
// players too.
void ObjectHandle::set_armor_groups(ArmorGroups groups) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object != nullptr) object->armor = std::move(groups);
}

std::optional<ObjectProperties> ObjectHandle::properties() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->properties;
}

// Goes through sanitized, like the properties given at spawn, so each stored collision box is
// finite and ordered.
void ObjectHandle::set_properties(ObjectProperties properties) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object != nullptr) object->properties = object_detail::sanitized(std::move(properties));
}

std::optional<AnimationFrames> ObjectHandle::frames() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return std::nullopt;
  return object->frames;
}

// Only speed and blend are checked; the frame numbers are stored as given, in whatever order.
void ObjectHandle::set_frames(int first, int last, double speed, double blend) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr || !std::isfinite(speed) || !std::isfinite(blend)) return;
  object->frames = AnimationFrames{first, last, speed, blend};
}

// remove_entity ignores players and ids already gone, so repeated calls do no harm.
void ObjectHandle::remove() {
  if (store_ != nullptr) store_->remove_entity(id_);
}

// Returns the computed damage even if "enable_damage" is off and the player loses nothing. Without
// tool capabilities the damage is 0, yet an entity's hook still runs.
int ObjectHandle::punch(ObjectHandle* puncher, double time_from_last_punch,
                        const ToolCaps* tool_caps, const Vec3& dir) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  if (object == nullptr) return 0;
  const int damage =
      tool_caps != nullptr ? punch_damage(*tool_caps, object->armor, time_from_last_punch) : 0;
  if (Player* player = object->player) {
    // A missing setting counts as off. Negative damage passes this test too and raises the
    // player's hp.
    if (damage != 0 && store_->server().settings().get_bool_or("enable_damage", false)) {
      player->set_hp(player->hp() - damage);
    }
    return damage;
  }
  constexpr long long low = std::numeric_limits<int>::min();
  constexpr long long high = std::numeric_limits<int>::max();
  // Subtracted in long long and clamped, since an hp near INT_MIN less a positive damage would
  // overflow an int. The hook below already sees the reduced value.
  object->hp = static_cast<int>(std::clamp(static_cast<long long>(object->hp) - damage, low, high));
  // Must live until after the hook: it keeps the logic from being destroyed while its own method
  // runs, should the hook remove the object.
  ObjectStore::LogicCall call(*store_);
  object->logic->punched(puncher, time_from_last_punch, tool_caps, dir);
  // The hook may have removed the object or healed it.
  object = store_->lookup(id_);
  // Looked up afresh because a spawn in the hook can move the object list and leave the old
  // pointer dangling. An hp the hook raised above zero spares the entity.
  if (object != nullptr && object->hp <= 0) store_->remove_entity(id_);
  return damage;
}

void ObjectHandle::right_click(ObjectHandle& clicker) {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  // Players have no logic, so right-clicking one does nothing here.
  if (object == nullptr || object->logic == nullptr) return;
  ObjectStore::LogicCall call(*store_);
  object->logic->rightclicked(clicker);
}

// The pointer is borrowed and ends with the entity. It stays the same when the object list grows
// or is compacted, as only the owning pointer moves. Null for players.
EntityLogic* ObjectHandle::logic() const {
  auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  return object != nullptr ? object->logic.get() : nullptr;
}

// Empty for a removed object and for a player, since add_player sets no kind.
std::string ObjectHandle::kind() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  return object != nullptr ? object->kind : std::string();
}

bool ObjectHandle::is_player() const {
  return player() != nullptr;
}

// Null for entities and removed objects alike. The player queries around it build on this, so they
// need no lookup of their own.
Player* ObjectHandle::player() const {
  const auto* object = store_ != nullptr ? store_->lookup(id_) : nullptr;
  return object != nullptr ? object->player : nullptr;
}

std::string ObjectHandle::player_name() const {
  const Player* p = player();
  return p != nullptr ? p->player_name() : std::string();
}

// Null tells callers there is nowhere to put items; DroppedItem::punched relies on this to ignore
// entities.
Inventory* ObjectHandle::inventory() const {
  Player* p = player();
  return p != nullptr ? &p->inventory() : nullptr;
}

ItemStack ObjectHandle::wielded() const {
  const Player* p = player();
  return p != nullptr ? p->wielded() : ItemStack();
}

}  // namespace engine
