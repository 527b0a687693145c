// The object store: ids, spawning, the entities stage, players as objects, storage with
// blocks and the queries.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "object/object_local.hpp"

namespace engine {

namespace {

// What a player's first punch counts as: long enough for a full punch with any tool.
constexpr double first_punch_interval = 1'000'000.0;

bool in_block(const Vec3& pos, const NodePos& block_pos) {
  return block_pos_of(pos.node()) == block_pos;
}

}  // namespace

ArmorGroups default_armor_groups() {
  return ArmorGroups{{"fleshy", 100}};
}

namespace object_detail {

bool valid_position(const Vec3& pos) {
  for (double v : {pos.x, pos.y, pos.z}) {
    if (!std::isfinite(v) || std::abs(v) > position_limit) return false;
  }
  return true;
}

ObjectProperties sanitized(ObjectProperties properties) {
  auto& box = properties.collisionbox;
  for (double& v : box) {
    v = std::isfinite(v) ? std::clamp(v, -max_box_extent, max_box_extent) : 0.0;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (box[i] > box[i + 3]) std::swap(box[i], box[i + 3]);
  }
  return properties;
}

}  // namespace object_detail

ObjectStore::ObjectStore(Server& server) : server_(server) {
  object_detail::register_builtin_kinds(server_.registry());
  server_.set_stage(StepStage::entities, [this](double dtime) { step(dtime); });
  server_.map().on_block_unload([this](const NodePos& block_pos) { on_block_unloaded(block_pos); });
  server_.map().on_block_load([this](const NodePos& block_pos, double seconds_stored) {
    on_block_loaded(block_pos, seconds_stored);
  });
}

ObjectStore::~ObjectStore() {
  // Logic goes first, while the rest of the store is still whole.
  for (auto& [id, object] : objects_) object.logic.reset();
  graveyard_.clear();
}

ObjectStore::Object* ObjectStore::lookup(ObjectId id) {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

const ObjectStore::Object* ObjectStore::lookup(ObjectId id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

Vec3 ObjectStore::object_pos(const Object& object) const {
  return object.player != nullptr ? object.player->pos() : object.pos;
}

std::optional<ObjectHandle> ObjectStore::activate_entity(const EntityDef& def, const Vec3& pos,
                                                         const std::string& static_data,
                                                         double seconds_stored) {
  std::unique_ptr<EntityLogic> logic = def.factory();
  ENGINE_ASSERT(logic != nullptr);
  const ObjectId id = next_id_++;
  logic->store_ = this;
  logic->id_ = id;
  EntityLogic* raw = logic.get();

  Object object;
  object.kind = def.name;
  object.logic = std::move(logic);
  object.pos = pos;
  object.armor = default_armor_groups();
  object.properties = object_detail::sanitized(def.properties);
  objects_.emplace_hint(objects_.end(), id, std::move(object));
  {
    LogicCall call(*this);
    raw->activate(static_data, seconds_stored);
  }
  if (lookup(id) == nullptr) return std::nullopt;
  return ObjectHandle(*this, id);
}

std::optional<ObjectHandle> ObjectStore::spawn_entity(const Vec3& pos, std::string_view kind) {
  const EntityDef* def = server_.registry().find_entity(kind);
  if (def == nullptr || !object_detail::valid_position(pos)) return std::nullopt;
  // An entity outside the loaded map would be kept by no block.
  if (!server_.map().is_loaded(pos.node())) return std::nullopt;
  return activate_entity(*def, pos, "", 0);
}

std::optional<ObjectHandle> ObjectStore::drop_item(const Vec3& pos, const ItemStack& stack) {
  if (stack.empty()) return std::nullopt;
  auto handle = spawn_entity(pos, dropped_item_kind);
  if (!handle) return std::nullopt;
  auto* item = dynamic_cast<DroppedItem*>(handle->logic());
  ENGINE_ASSERT(item != nullptr);
  item->set_stack(stack);
  return handle;
}

std::optional<ObjectHandle> ObjectStore::spawn_falling_node(const Vec3& pos, const Node& node) {
  if (node.name.empty() || node.name == "air" || node.name == "ignore") return std::nullopt;
  auto handle = spawn_entity(pos, falling_node_kind);
  if (!handle) return std::nullopt;
  auto* falling = dynamic_cast<FallingNode*>(handle->logic());
  ENGINE_ASSERT(falling != nullptr);
  falling->set_node(node);
  return handle;
}

std::optional<ObjectHandle> ObjectStore::find(ObjectId id) {
  if (lookup(id) == nullptr) return std::nullopt;
  return ObjectHandle(*this, id);
}

std::vector<ObjectHandle> ObjectStore::all_objects() {
  std::vector<ObjectHandle> out;
  out.reserve(objects_.size());
  for (const auto& entry : objects_) out.emplace_back(*this, entry.first);
  return out;
}

void ObjectStore::remove_entity(ObjectId id) {
  auto it = objects_.find(id);
  if (it == objects_.end() || it->second.player != nullptr) return;
  graveyard_.push_back(std::move(it->second.logic));
  objects_.erase(it);
  if (logic_depth_ == 0) graveyard_.clear();
}

void ObjectStore::step(double dtime) {
  std::vector<ObjectId> ids;
  ids.reserve(objects_.size());
  for (const auto& [id, object] : objects_) {
    if (object.player == nullptr) ids.push_back(id);
  }
  LogicCall call(*this);
  const Map& map = server_.map();
  for (const ObjectId id : ids) {
    Object* object = lookup(id);
    if (object == nullptr) continue;  // removed earlier in this stage
    move_with_physics(*object, dtime);
    object->logic->step(dtime);
    object = lookup(id);
    if (object != nullptr && !map.is_loaded(object->pos.node())) store_entity(id);
  }
}

ObjectId ObjectStore::add_player(Player& player) {
  const ObjectId id = next_id_++;
  Object object;
  object.player = &player;
  object.armor = default_armor_groups();
  objects_.emplace_hint(objects_.end(), id, std::move(object));
  return id;
}

void ObjectStore::remove_player(ObjectId id) {
  auto it = objects_.find(id);
  if (it != objects_.end() && it->second.player != nullptr) objects_.erase(it);
}

// Storage.

void ObjectStore::store_entity(ObjectId id) {
  const Object* object = lookup(id);
  if (object == nullptr || object->player != nullptr) return;
  StoredObject record{object->kind, object->pos, {}};
  {
    LogicCall call(*this);
    record.static_data = object->logic->static_data();
  }
  stored_[pos_key(block_pos_of(record.pos.node()))].push_back(std::move(record));
  remove_entity(id);
}

void ObjectStore::on_block_unloaded(const NodePos& block_pos) {
  std::vector<ObjectId> inside;
  for (const auto& [id, object] : objects_) {
    if (object.player == nullptr && in_block(object.pos, block_pos)) inside.push_back(id);
  }
  for (const ObjectId id : inside) store_entity(id);
}

void ObjectStore::on_block_loaded(const NodePos& block_pos, double seconds_stored) {
  auto it = stored_.find(pos_key(block_pos));
  if (it == stored_.end()) return;
  std::vector<StoredObject> records = std::move(it->second);
  stored_.erase(it);
  std::vector<StoredObject> kept;
  for (StoredObject& record : records) {
    const EntityDef* def = server_.registry().find_entity(record.kind);
    if (def == nullptr) {
      server_.log().write(LogLevel::warning, "Stored object of unknown kind \"" + record.kind +
                                                 "\" at " + pos_text(record.pos) +
                                                 " stays stored.");
      kept.push_back(std::move(record));
      continue;
    }
    static_cast<void>(activate_entity(*def, record.pos, record.static_data, seconds_stored));
  }
  if (!kept.empty()) {
    auto& list = stored_[pos_key(block_pos)];
    list.insert(list.begin(), std::make_move_iterator(kept.begin()),
                std::make_move_iterator(kept.end()));
  }
}

std::vector<StoredObject> ObjectStore::stored_objects(const NodePos& block_pos) const {
  auto it = stored_.find(pos_key(block_pos));
  return it == stored_.end() ? std::vector<StoredObject>{} : it->second;
}

void ObjectStore::set_stored_objects(const NodePos& block_pos, std::vector<StoredObject> records) {
  if (records.empty()) {
    stored_.erase(pos_key(block_pos));
  } else {
    stored_[pos_key(block_pos)] = std::move(records);
  }
}

std::vector<NodePos> ObjectStore::blocks_with_stored_objects() const {
  std::vector<NodePos> out;
  out.reserve(stored_.size());
  for (const auto& entry : stored_) out.push_back(pos_from_key(entry.first));
  return out;
}

std::vector<StoredObject> ObjectStore::records_for_block(const NodePos& block_pos) const {
  std::vector<StoredObject> out = stored_objects(block_pos);
  LogicCall call(*this);
  for (const auto& [id, object] : objects_) {
    if (object.player != nullptr || !in_block(object.pos, block_pos)) continue;
    out.push_back(StoredObject{object.kind, object.pos, object.logic->static_data()});
  }
  return out;
}

// Queries.

std::vector<ObjectHandle> ObjectStore::objects_in_radius(const Vec3& pos, double r) {
  std::vector<ObjectHandle> out;
  if (std::isnan(r) || r < 0) return out;
  for (const auto& [id, object] : objects_) {
    if (distance(object_pos(object), pos) <= r) out.emplace_back(*this, id);
  }
  return out;
}

std::vector<ObjectHandle> ObjectStore::objects_in_box(const Vec3& p1, const Vec3& p2) {
  const Vec3 lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const Vec3 hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  std::vector<ObjectHandle> out;
  for (const auto& [id, object] : objects_) {
    const Vec3 p = object_pos(object);
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) {
      out.emplace_back(*this, id);
    }
  }
  return out;
}

// A player's own actions.

Status ObjectStore::punch_by_player(Player& player, ObjectHandle target) {
  if (!player.is_valid() || player.is_dead()) return Status::failure("You cannot punch now.");
  if (target.store() != this || !target.is_valid()) return Status::failure("That object is gone.");
  if (target.id() == player.object_id()) return Status::failure("You cannot punch yourself.");
  if (!server_.has_privs(player.player_name(), {"interact"}).ok) {
    return Status::failure("You need the \"interact\" privilege to punch objects.");
  }
  const Vec3 target_pos = *target.pos();
  if (distance(player.pos(), target_pos) > object_reach) {
    return Status::failure("That object is out of reach.");
  }
  double since_last = first_punch_interval;
  if (Object* self = lookup(player.object_id())) {
    const double now = server_.game_time();
    if (self->last_punch_time) since_last = now - *self->last_punch_time;
    self->last_punch_time = now;
  }
  const Registry& registry = server_.registry();
  const ToolCaps* caps = player.wielded().tool_caps(registry);
  if (caps == nullptr) caps = ItemStack().tool_caps(registry);
  ObjectHandle puncher(*this, player.object_id());
  target.punch(&puncher, since_last, caps, (target_pos - player.pos()).normalized());
  return Status::success();
}

Status ObjectStore::right_click_by_player(Player& player, ObjectHandle target) {
  if (!player.is_valid() || player.is_dead()) return Status::failure("You cannot do that now.");
  if (target.store() != this || !target.is_valid()) return Status::failure("That object is gone.");
  if (target.id() == player.object_id()) return Status::failure("You cannot right-click yourself.");
  if (!server_.has_privs(player.player_name(), {"interact"}).ok) {
    return Status::failure("You need the \"interact\" privilege to use objects.");
  }
  if (distance(player.pos(), *target.pos()) > object_reach) {
    return Status::failure("That object is out of reach.");
  }
  ObjectHandle clicker(*this, player.object_id());
  target.right_click(clicker);
  return Status::success();
}

// Defined here so players and logic reach their objects without the headers knowing the
// store.
ObjectHandle EntityLogic::object() const {
  return store_ != nullptr ? ObjectHandle(*store_, id_) : ObjectHandle();
}

ObjectHandle Player::object() const {
  return ObjectHandle(server_.objects(), object_id_);
}

}  // namespace engine
