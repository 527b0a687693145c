// The object store: ids, spawning, the entities stage, players as objects, storage with
// blocks and the queries.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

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

// The key under which stored_ files an object's record: that of the map block holding its
// position.
std::int64_t block_key_of(const Vec3& pos) {
  return pos_key(block_pos_of(pos.node()));
}

// The cells of the store's index of entity positions: cubes of cell_size nodes, whole cells
// to a block.
constexpr int cell_shift = 3;
// 1 << 3 gives 8 nodes along each edge.
constexpr int cell_size = 1 << cell_shift;
constexpr int cells_per_block = block_size / cell_size;
// Lets a cell's block be told from any one of its nodes, which block_of_cell and ids_in_block
// need. A block size of 16 gives 2 cells and passes; 20 gives 2 * 8 = 16 and fails.
static_assert(cells_per_block * cell_size == block_size);

// The shift rounds down for negative coordinates too: nodes -8 to -1 fall in cell -1, whereas
// dividing -1 by 8 would give 0 and mix them with nodes 0 to 7.
NodePos cell_of(const NodePos& node) {
  return {node.x >> cell_shift, node.y >> cell_shift, node.z >> cell_shift};
}

std::int64_t cell_key_of(const Vec3& pos) {
  return pos_key(cell_of(pos.node()));
}

// Takes the cell's lowest node, 24 for cell 3, and asks for that node's block. Any other node of
// the cell would give the same answer.
NodePos block_of_cell(std::int64_t cell_key) {
  const NodePos cell = pos_from_key(cell_key);
  return block_pos_of(NodePos{cell.x * cell_size, cell.y * cell_size, cell.z * cell_size});
}

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Beyond the positions objects may take, so that a query box clipped here still holds every
// object it held.
constexpr double query_limit = world_limit + 1.0;

// Clamping comes before the conversion to whole nodes, so a coordinate such as 1e300 or infinity
// ends at the query limit instead of overflowing an int.
NodePos clipped_node(const Vec3& v) {
  return Vec3{std::clamp(v.x, -query_limit, query_limit),
              std::clamp(v.y, -query_limit, query_limit),
              std::clamp(v.z, -query_limit, query_limit)}
      .node();
}

}  // namespace

// punch_damage divides by 100, so fleshy damage counts in full and other groups do nothing until
// the armour is changed.
ArmorGroups default_armor_groups() {
  return ArmorGroups{{"fleshy", 100}};
}

namespace object_detail {

bool valid_position(const Vec3& pos) {
  return point_within_world_limit(pos);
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

// The callbacks capture this, so the store must stay at one address and be alive whenever the
// server's stage or the map's block events run.
ObjectStore::ObjectStore(Server& server) : server_(server) {
  object_detail::register_builtin_kinds(server_.registry());
  server_.set_stage(StepStage::entities, [this](double dtime) { step(dtime); });
  server_.map().on_block_deactivate(
      [this](const NodePos& block_pos) { on_block_deactivated(block_pos); });
  server_.map().on_block_activate(
      [this](const NodePos& block_pos) { on_block_activated(block_pos); });
}

ObjectStore::~ObjectStore() {
  // Logic goes first, while the rest of the store is still whole.
  for (Object& object : objects_) object.logic.reset();
  graveyard_.clear();
}

// The pointer holds only until objects_ grows or is compacted. After a call that may spawn
// something, look the id up again.
ObjectStore::Object* ObjectStore::lookup(ObjectId id) {
  return const_cast<Object*>(std::as_const(*this).lookup(id));
}

// A hole still has its id in the list, so being found is not enough: alive separates it from a
// live object.
const ObjectStore::Object* ObjectStore::lookup(ObjectId id) const {
  const std::size_t index = index_of(id);
  if (index == ids_.size()) return nullptr;
  const Object& object = objects_[index];
  return object.alive ? &object : nullptr;
}

// Gives the place in objects_ and ids_, which run in parallel, or ids_.size() if the id is absent.
// The remembered place is only a hint, tested against the id before use, so compaction need not
// reset it.
std::size_t ObjectStore::index_of(ObjectId id) const {
  const std::size_t n = ids_.size();
  if (last_found_ < n && ids_[last_found_] == id) return last_found_;
  if (n == 0 || id < ids_.front() || id > ids_.back()) return n;
  // The ids are distinct and ascending, so an id lies no further into the list from either
  // end than it is from that end's id: where few ids are missing, the search is a look or two.
  const std::size_t hi = std::min<std::size_t>(n - 1, id - ids_.front());
  // For ids 5, 6, 9, 10 and a search for 9, hi is min(3, 4) = 3 and lo is 3 - min(3, 1) = 2, so
  // two entries remain to be searched.
  const std::size_t lo = n - 1 - std::min<std::size_t>(n - 1, ids_.back() - id);
  if (lo > hi) return n;
  const auto first = ids_.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto last = ids_.begin() + static_cast<std::ptrdiff_t>(hi) + 1;
  const auto it = std::lower_bound(first, last, id);
  if (it == last || *it != id) return n;
  last_found_ = static_cast<std::size_t>(it - ids_.begin());
  return last_found_;
}

// Keeps the id so that ids_ stays ascending and in step with objects_. Only compact takes the slot
// away.
ObjectStore::Object ObjectStore::hole(ObjectId id) {
  Object object;
  object.id = id;
  object.alive = false;
  return object;
}

// Needs id, pos and cell_key set beforehand. The object remembers its list and slot so it can be
// taken out without a search, which relies on by_cell_ keeping each list at its address while
// other cells come and go.
void ObjectStore::index_entity(Object& object) {
  CellList& list = by_cell_[object.cell_key];
  object.cell_list = &list;
  object.cell_slot = static_cast<std::uint32_t>(list.size());
  list.push_back({object.id, object.pos});
}

// Fills the gap with the last entry: taking slot 1 from a list of four moves entry 3 there and
// sets that object's cell_slot to 1. This keeps removal cheap but disturbs the order within a
// cell.
void ObjectStore::unindex_entity(const Object& object) {
  CellList& list = *object.cell_list;
  const std::uint32_t slot = object.cell_slot;
  ENGINE_ASSERT(slot < list.size() && list[slot].id == object.id);
  if (slot + 1 != list.size()) {
    list[slot] = list.back();
    // The moved entry must belong to a live object, so an entity has to leave the index before it
    // becomes a hole.
    Object* moved = lookup(list[slot].id);
    ENGINE_ASSERT(moved != nullptr);
    moved->cell_slot = slot;
  }
  list.pop_back();
  // Empty cells are dropped, so by_cell_.size() counts occupied cells, which gather compares
  // against. The object must still carry its old cell_key here.
  if (list.empty()) by_cell_.erase(object.cell_key);
}

// Returns a copy, so callers can remove entities while going through it. Players are not in the
// cell index and never appear.
std::vector<ObjectId> ObjectStore::ids_in_block(const NodePos& block_pos) const {
  std::vector<ObjectId> ids;
  const NodePos first = cell_of(block_min_of(block_pos));
  for (int z = 0; z < cells_per_block; ++z)
    for (int y = 0; y < cells_per_block; ++y)
      for (int x = 0; x < cells_per_block; ++x) {
        auto list = by_cell_.find(pos_key(first + NodePos{x, y, z}));
        if (list == by_cell_.end()) continue;
        for (const CellEntry& entry : list->second) ids.push_back(entry.id);
      }
  // Ids rise with each spawn, so this restores spawn order whatever the cells' own order is.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// For entities only, as a player has no cell list. Within one cell just the two copies of the
// position change; crossing a border moves the entry to another list.
void ObjectStore::place_entity(Object& object, const Vec3& pos) {
  object.pos = pos;
  const std::int64_t key = cell_key_of(pos);
  if (key == object.cell_key) {
    (*object.cell_list)[object.cell_slot].pos = pos;
    return;
  }
  // Leaves the old cell before cell_key changes, because unindex_entity erases an emptied list by
  // that key.
  unindex_entity(object);
  object.cell_key = key;
  // The new cell may lie in another block, so step has to ask again whether it is active.
  object.block_seen_active = false;
  index_entity(object);
}

// Runs when fewer than half the places are live: 4 of 10 is compacted, 5 of 10 is not. It must not
// run during the stage or inside logic, where code holds places in the list across calls.
void ObjectStore::compact() {
  if (stepping_ || logic_depth_ > 0 || live_ * 2 >= objects_.size()) return;
  // Live objects slide down in their old order, so ids_ stays ascending for the search. The cell
  // index refers to objects by id and needs no change.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (!objects_[i].alive) continue;
    if (kept != i) {
      objects_[kept] = std::move(objects_[i]);
      ids_[kept] = ids_[i];
    }
    ++kept;
  }
  objects_.resize(kept);
  ids_.resize(kept);
}

// A player's position is read from the player each time; the pos field of its object is not kept
// up.
Vec3 ObjectStore::object_pos(const Object& object) const {
  return object.player != nullptr ? object.player->pos() : object.pos;
}

// Shared by new spawns and stored records. The object is indexed, listed and counted before
// activate runs, so the hook can already use its own handle and be found by queries.
std::optional<ObjectHandle> ObjectStore::activate_entity(const EntityDef& def, const Vec3& pos,
                                                         const std::string& static_data,
                                                         double seconds_stored) {
  std::unique_ptr<EntityLogic> logic = def.factory();
  ENGINE_ASSERT(logic != nullptr);
  const ObjectId id = next_id_++;
  // Without these two fields object() would return an empty handle inside activate.
  logic->store_ = this;
  logic->id_ = id;
  // The hook is called through this pointer because a spawn inside it may move the object list;
  // the logic itself stays in place on the heap.
  EntityLogic* raw = logic.get();

  Object object;
  object.id = id;
  object.kind = def.name;
  object.logic = std::move(logic);
  object.pos = pos;
  object.cell_key = cell_key_of(pos);
  object.armor = default_armor_groups();
  object.properties = object_detail::sanitized(def.properties);
  index_entity(object);
  objects_.push_back(std::move(object));
  ids_.push_back(id);
  ++live_;
  {
    LogicCall call(*this);
    raw->activate(static_data, seconds_stored);
  }
  // The hook may have removed its own object, as DroppedItem does with a bad stack.
  if (lookup(id) == nullptr) return std::nullopt;
  return ObjectHandle(*this, id);
}

std::optional<ObjectHandle> ObjectStore::spawn_entity(const Vec3& pos, std::string_view kind) {
  const EntityDef* def = server_.registry().find_entity(kind);
  if (def == nullptr || !object_detail::valid_position(pos)) return std::nullopt;
  // An entity outside the loaded map would be kept by no block; one in a loaded block that is
  // not active is stored at its first step.
  if (!server_.map().is_loaded(pos.node())) return std::nullopt;
  // Empty data and zero seconds are how the built-in kinds tell a new object from a stored one.
  return activate_entity(*def, pos, "", 0);
}

// The stack is set after activate has run with empty data, and before the object's first step,
// which would remove an item with no stack.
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
  // With "air" the object would only remove itself at its first step, so it is refused here.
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

// A snapshot in id order, players included. Objects removed later leave handles that read as
// nothing.
std::vector<ObjectHandle> ObjectStore::all_objects() {
  std::vector<ObjectHandle> out;
  out.reserve(live_);
  for (const Object& object : objects_) {
    if (object.alive) out.emplace_back(*this, object.id);
  }
  return out;
}

// Takes entities only; players leave through remove_player. The order matters: the index entry
// goes while the object is still live, then the logic moves out, then the slot becomes a hole.
void ObjectStore::remove_entity(ObjectId id) {
  Object* object = lookup(id);
  if (object == nullptr || object->player != nullptr) return;
  unindex_entity(*object);
  graveyard_.push_back(std::move(object->logic));
  *object = hole(id);
  --live_;
  // With a logic call running, the logic waits in the graveyard until the outermost LogicCall
  // ends, since it may be the very one executing.
  if (logic_depth_ == 0) graveyard_.clear();
}

void ObjectStore::step(double dtime) {
  // Done before stepping_ is set, as compact refuses to run during the stage.
  compact();
  // By place in the list, which nothing moves while the stage runs: an object spawned
  // meanwhile goes at the end, a removed one leaves a hole.
  const std::size_t count = objects_.size();
  // Covers the whole stage, so logic removed by any step is destroyed together at the end.
  LogicCall call(*this);
  stepping_ = true;
  const Map& map = server_.map();
  // Blocks that leave the active area store their entities, so an entity's block needs a look
  // only when the entity is new there (spawned, or moved in).
  auto active = [&](Object& object) {
    if (!object.block_seen_active) {
      object.block_seen_active = map.is_block_active(block_of_cell(object.cell_key));
    }
    return object.block_seen_active;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (!objects_[i].alive || objects_[i].player != nullptr) continue;
    // Primes index_of, so the handle calls made by this entity's logic find their object on the
    // first comparison.
    last_found_ = i;
    if (!active(objects_[i])) {
      store_entity(objects_[i].id);
      continue;
    }
    move_with_physics(objects_[i], dtime);
    // The hook may remove the entity, which leaves a hole at i, or spawn others, which can move
    // the list. The place i stays right in both cases.
    objects_[i].logic->step(dtime);
    Object& after = objects_[i];  // the list may have grown
    // An entity that moved into an inactive block is stored at once, not at its next step.
    if (after.alive && !active(after)) store_entity(after.id);
  }
  stepping_ = false;
}

// The player is borrowed, so remove_player must be called before it is destroyed. Players go into
// players_ rather than the cell index, because their position changes without the store being
// told.
ObjectId ObjectStore::add_player(Player& player) {
  const ObjectId id = next_id_++;
  Object object;
  object.id = id;
  object.player = &player;
  object.armor = default_armor_groups();
  objects_.push_back(std::move(object));
  ids_.push_back(id);
  ++live_;
  players_.push_back(id);
  return id;
}

// The hole and the erasure from players_ belong together: gather dereferences the lookup of each
// id listed there.
void ObjectStore::remove_player(ObjectId id) {
  Object* object = lookup(id);
  if (object == nullptr || object->player == nullptr) return;
  *object = hole(id);
  --live_;
  players_.erase(std::find(players_.begin(), players_.end(), id));
}

// Storage.

void ObjectStore::store_entity(ObjectId id) {
  const Object* object = lookup(id);
  if (object == nullptr || object->player != nullptr) return;
  // The game time is kept so that reactivation can tell the logic how long it was away.
  StoredObject record{object->kind, object->pos, {}, server_.game_time()};
  {
    LogicCall call(*this);
    record.static_data = object->logic->static_data();
  }
  // The block comes from the entity's position, matching the key on_block_activated looks up.
  stored_[block_key_of(record.pos)].push_back(std::move(record));
  remove_entity(id);
}

void ObjectStore::on_block_deactivated(const NodePos& block_pos) {
  for (const ObjectId id : ids_in_block(block_pos)) store_entity(id);
}

// Turns a block's records back into live objects, each with a new id.
void ObjectStore::on_block_activated(const NodePos& block_pos) {
  auto it = stored_.find(pos_key(block_pos));
  if (it == stored_.end()) return;
  // The records leave stored_ before any logic runs, because an activate hook may store objects
  // itself and change the list being walked.
  std::vector<StoredObject> records = std::move(it->second);
  stored_.erase(it);
  std::vector<StoredObject> kept;
  for (StoredObject& record : records) {
    const EntityDef* def = server_.registry().find_entity(record.kind);
    // The record is set aside rather than dropped, so its data survives until a definition of that
    // kind exists.
    if (def == nullptr) {
      server_.log().write(LogLevel::warning, "Stored object of unknown kind \"" + record.kind +
                                                 "\" at " + pos_text(record.pos) +
                                                 " stays stored.");
      kept.push_back(std::move(record));
      continue;
    }
    const double now = server_.game_time();
    // Stored at 40 and activated at 100 gives 60 seconds. A record without a time counts as 0, and
    // one dated after the present is held at 0.
    const double seconds = std::max(0.0, now - record.stored_at.value_or(now));
    static_cast<void>(activate_entity(*def, record.pos, record.static_data, seconds));
  }
  if (!kept.empty()) {
    // Looked up again, as the activations may have made a new entry for this block. The kept
    // records go in front of whatever was added, in their old order.
    auto& list = stored_[pos_key(block_pos)];
    list.insert(list.begin(), std::make_move_iterator(kept.begin()),
                std::make_move_iterator(kept.end()));
  }
}

std::vector<StoredObject> ObjectStore::stored_objects(const NodePos& block_pos) const {
  auto it = stored_.find(pos_key(block_pos));
  return it == stored_.end() ? std::vector<StoredObject>{} : it->second;
}

// Replaces the block's records. An empty list erases the entry, so blocks_with_stored_objects does
// not name blocks that have none.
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

// Lists the block's stored records followed by its live entities, without removing or filing
// anything. Live ones carry no storage time, so they later activate with zero seconds.
std::vector<StoredObject> ObjectStore::records_for_block(const NodePos& block_pos) const {
  std::vector<StoredObject> out = stored_objects(block_pos);
  const std::vector<ObjectId> inside = ids_in_block(block_pos);
  if (inside.empty()) return out;
  out.reserve(out.size() + inside.size());
  // The entities of a block lie apart in memory: each one's parts are asked for before any is
  // read, so that their cache misses overlap instead of coming one after another. Places in
  // the list stay while logic runs (nothing is compacted then), but logic may remove objects.
  std::vector<std::size_t> found;
  found.reserve(inside.size());
  for (const ObjectId id : inside) {
    const std::size_t index = index_of(id);
    if (index == ids_.size()) continue;
    // Its position and its kind may each lie across two cache lines: both ends are asked for.
    const Object& object = objects_[index];
    __builtin_prefetch(&object.alive);
    __builtin_prefetch(&object.pos.z);
    __builtin_prefetch(&object.kind);
    __builtin_prefetch(reinterpret_cast<const char*>(&object.kind + 1) - 1);
    found.push_back(index);
  }
  // A second pass, because the address of the logic has to be read from the object first. The
  // prefetches are hints and do not affect the result.
  for (const std::size_t index : found) __builtin_prefetch(objects_[index].logic.get());
  LogicCall call(*this);
  for (const std::size_t index : found) {
    // Taken afresh on each turn: the static_data call before it may have grown the list and moved
    // the objects.
    const Object& object = objects_[index];
    // An earlier entity's logic may have removed this one, leaving a hole without logic.
    if (!object.alive) continue;
    StoredObject record{object.kind, object.pos, object.logic->static_data(), std::nullopt};
    out.push_back(std::move(record));
  }
  return out;
}

// Queries.

template <class Keep>
std::vector<ObjectHandle> ObjectStore::gather(const NodePos& lo, const NodePos& hi, Keep&& keep) {
  // The box only chooses which cells to visit; keep decides on each exact position.
  std::vector<ObjectHandle> found;
  auto take_cell = [&](const CellList& list) {
    for (const CellEntry& entry : list) {
      if (keep(entry.pos)) found.emplace_back(*this, entry.id);
    }
  };
  const NodePos cell_lo = cell_of(lo);
  const NodePos cell_hi = cell_of(hi);
  // In doubles: the widest box has 2^99 cells.
  const double cells = (double(cell_hi.x) - cell_lo.x + 1) * (double(cell_hi.y) - cell_lo.y + 1) *
                       (double(cell_hi.z) - cell_lo.z + 1);
  // Picks the cheaper route. A box over nodes 0 to 15 on each axis spans 2 * 2 * 2 = 8 cells: with
  // 5 cells occupied those 5 are walked, with 100 the 8 are looked up.
  if (cells > static_cast<double>(by_cell_.size())) {
    // A box wider than the occupied cells: go through those instead.
    for (const auto& [key, list] : by_cell_) {
      const NodePos cell = pos_from_key(key);
      if (cell.x >= cell_lo.x && cell.x <= cell_hi.x && cell.y >= cell_lo.y &&
          cell.y <= cell_hi.y && cell.z >= cell_lo.z && cell.z <= cell_hi.z) {
        take_cell(list);
      }
    }
  } else {
    for (int z = cell_lo.z; z <= cell_hi.z; ++z)
      for (int y = cell_lo.y; y <= cell_hi.y; ++y)
        for (int x = cell_lo.x; x <= cell_hi.x; ++x) {
          auto list = by_cell_.find(pos_key(NodePos{x, y, z}));
          if (list != by_cell_.end()) take_cell(list->second);
        }
  }
  // Players are tested one by one, at their present positions.
  for (const ObjectId id : players_) {
    if (keep(object_pos(*lookup(id)))) found.emplace_back(*this, id);
  }
  // Sorting by id makes the result the same whichever route was taken.
  std::sort(found.begin(), found.end(),
            [](const ObjectHandle& a, const ObjectHandle& b) { return a.id() < b.id(); });
  return found;
}

std::vector<ObjectHandle> ObjectStore::objects_in_radius(const Vec3& pos, double r) {
  if (std::isnan(r) || r < 0) return {};
  auto keep = [&](const Vec3& p) { return distance(p, pos) <= r; };
  // Without a finite centre and radius the blocks concerned cannot be told: all of them.
  if (!finite(pos) || !std::isfinite(r)) {
    return gather(NodePos{INT_MIN, INT_MIN, INT_MIN}, NodePos{INT_MAX, INT_MAX, INT_MAX}, keep);
  }
  // The box encloses the sphere and keep trims its corners: with a radius of 5 about the origin,
  // (4, 4, 4) lies in the box but is about 6.9 away and is left out.
  const Vec3 reach{r, r, r};
  return gather(clipped_node(pos - reach), clipped_node(pos + reach), keep);
}

// The corners may come in any order, and positions exactly on the faces count as inside.
std::vector<ObjectHandle> ObjectStore::objects_in_box(const Vec3& p1, const Vec3& p2) {
  const Vec3 lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const Vec3 hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  auto keep = [&](const Vec3& p) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  };
  if (std::isnan(lo.x + lo.y + lo.z + hi.x + hi.y + hi.z)) return {};
  return gather(clipped_node(lo), clipped_node(hi), keep);
}

// A player's own actions.

Status ObjectStore::punch_by_player(Player& player, ObjectHandle target) {
  // All checks come before anything is changed, so a refused punch does not reset the player's
  // punch time.
  if (!player.is_valid() || player.is_dead()) return Status::failure("You cannot punch now.");
  // The store is compared because another store may use the same id. Once this passes, the
  // target's position can be dereferenced below.
  if (target.store() != this || !target.is_valid()) return Status::failure("That object is gone.");
  if (target.id() == player.object_id()) return Status::failure("You cannot punch yourself.");
  if (!server_.has_privs(player.player_name(), {"interact"}).ok) {
    return Status::failure("You need the \"interact\" privilege to punch objects.");
  }
  const Vec3 target_pos = *target.pos();
  if (const double away = distance(player.pos(), target_pos); away > object_reach) {
    return Status::failure(out_of_reach_text("object", away, object_reach));
  }
  double since_last = first_punch_interval;
  // The time is kept per player, not per target. Punches at 10.0 and 10.4 give 0.4, which with a
  // full interval of 1.0 scales the second to 40 percent, even against another object.
  if (Object* self = lookup(player.object_id())) {
    const double now = server_.game_time();
    if (self->last_punch_time) since_last = now - *self->last_punch_time;
    self->last_punch_time = now;
  }
  const Registry& registry = server_.registry();
  const ToolCaps* caps = player.wielded().tool_caps(registry);
  // An item without capabilities of its own punches like an empty hand. If that has none either,
  // punch takes the null as zero damage.
  if (caps == nullptr) caps = ItemStack().tool_caps(registry);
  ObjectHandle puncher(*this, player.object_id());
  // The direction points from the player to the target with unit length. The damage is not
  // reported, so a harmless punch still succeeds.
  target.punch(&puncher, since_last, caps, (target_pos - player.pos()).normalized());
  return Status::success();
}

// Makes the same checks in the same order as punch_by_player, but keeps no time. It succeeds even
// when the target is a player, where nothing is called.
Status ObjectStore::right_click_by_player(Player& player, ObjectHandle target) {
  if (!player.is_valid() || player.is_dead()) return Status::failure("You cannot do that now.");
  if (target.store() != this || !target.is_valid()) return Status::failure("That object is gone.");
  if (target.id() == player.object_id()) return Status::failure("You cannot right-click yourself.");
  if (!server_.has_privs(player.player_name(), {"interact"}).ok) {
    return Status::failure("You need the \"interact\" privilege to use objects.");
  }
  if (const double away = distance(player.pos(), *target.pos()); away > object_reach) {
    return Status::failure(out_of_reach_text("object", away, object_reach));
  }
  ObjectHandle clicker(*this, player.object_id());
  target.right_click(clicker);
  return Status::success();
}

// Defined here so players and logic reach their objects without the headers knowing the
// store.
ObjectHandle EntityLogic::object() const {
  // Logic not yet attached to a store gets an empty handle, whose calls read nothing and change
  // nothing.
  return store_ != nullptr ? ObjectHandle(*store_, id_) : ObjectHandle();
}

ObjectHandle Player::object() const {
  return ObjectHandle(server_.objects(), object_id_);
}

}  // namespace engine
