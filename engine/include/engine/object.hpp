// Objects: connected players and entities, the store that owns them, their physics, punches,
// storage with their blocks, and queries over them.
//
// Guarantees:
// - Every object has an id, unique for the store's life and never reused; ids grow in the
//   order objects come into being, and every visible order (stepping, queries) is by id.
// - An ObjectHandle stays valid until its object is removed (or its player leaves). After
//   that every query gives nothing (nullopt, nullptr, false, "") and every change does nothing.
// - A player is an object from join to leave. It is moved only by set_pos; its hit points go
//   through Player::set_hp (and its death path). It has no logic.
// - spawn_entity activates the new entity (static data "", 0 seconds stored) before it
//   returns; an entity that removes itself during activation never steps.
// - The entities stage runs, for every entity that existed when the stage began, in id
//   order: physics, then its step. An entity removed during the stage does nothing more in
//   it; one spawned during the stage first steps on the next.
// - Physics for physical entities: velocity += acceleration * dtime, then movement along y,
//   x and z in turn, each clamped against solid nodes (an unloaded cell, "ignore", and an
//   unknown node count as solid); a blocked axis sets that velocity component to exactly 0.
//   A sweep never carries a box through a blocking cell it already overlaps: a downward move
//   that starts with the box's bottom inside a blocking cell (above the cell's bottom face) is
//   blocked there (vertical velocity 0, touching the ground) and lifts the box to rest on that
//   cell's top face when the cells it then occupies do not block, else leaves it where it is.
//   Sideways and upward moves only stop at blocking cells ahead, so a box inside one moves
//   out of it by a hop.
//   Non-physical entities move freely.
// - Only entities in active blocks (engine/map.hpp) step. A block that stops being active
//   (unloading included) stores each entity whose position lies in it as (kind, position,
//   static data, game time) and removes it; when the block is active again the stored ones
//   are activated with the game seconds since each was stored. An entity that starts or ends
//   its step in a block that is not active is stored with that block the same way. A stored
//   entity counts towards nothing: queries see only active objects. Records of a kind that is
//   no longer registered stay stored (with a warning) and are never dropped.
// - A logic object is destroyed only after the outermost call into entity logic returns, so
//   an entity may remove itself (or another) from any of its hooks.
// - Queries and block storage look only at the places they concern: the store keeps, per
//   cube of 8 nodes (eight of them make a block), the ids and positions of the entities whose
//   position lies in it, as they move.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core.hpp"
#include "engine/entity.hpp"
#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/vec.hpp"

namespace engine {

class ObjectStore;
class Player;
class Server;

using ObjectId = std::uint64_t;

// Group name -> how much of a punch's damage in that group is taken, in percent; a group
// missing here takes none.
using ArmorGroups = std::map<std::string, int>;

// The armour every object starts with.
[[nodiscard]] ArmorGroups default_armor_groups();

// The hit points a new entity starts with.
inline constexpr int entity_initial_hp = 10;
// The pull of gravity on the built-in objects, in nodes per second squared.
inline constexpr double builtin_gravity = 10.0;
// How far, in nodes, a player's punch or right-click reaches an object.
inline constexpr double object_reach = 10.0;

// The entity kinds the engine registers itself.
inline constexpr std::string_view dropped_item_kind = "__builtin:item";
inline constexpr std::string_view falling_node_kind = "__builtin:falling_node";

struct AnimationFrames {
  int first = 0;
  int last = 0;
  double speed = 15.0;  // frames per second
  double blend = 0.0;
  friend bool operator==(const AnimationFrames&, const AnimationFrames&) = default;
};

// An entity as its block keeps it while stored.
struct StoredObject {
  std::string kind;
  Vec3 pos;
  std::string static_data;
  // The game time it was stored; nothing for the record of an entity that was active when
  // the save that wrote it was made (loading counts it as stored from then on).
  std::optional<double> stored_at;
  friend bool operator==(const StoredObject&, const StoredObject&) = default;
};

// A reference to one object: a store and an id. Cheap to copy; compares by both. The store
// must outlive it; a default-made handle refers to nothing.
class ObjectHandle {
 public:
  ObjectHandle() = default;
  ObjectHandle(ObjectStore& store, ObjectId id) : store_(&store), id_(id) {}

  [[nodiscard]] ObjectId id() const { return id_; }
  [[nodiscard]] ObjectStore* store() const { return store_; }
  // False once the object is removed or its player has left.
  [[nodiscard]] bool is_valid() const;

  [[nodiscard]] std::optional<Vec3> pos() const;
  // Non-finite coordinates are refused; others are clamped into the world limit.
  void set_pos(const Vec3& pos);
  // A player's velocity and acceleration are always zero; setting them does nothing.
  [[nodiscard]] std::optional<Vec3> velocity() const;
  void set_velocity(const Vec3& velocity);
  [[nodiscard]] std::optional<Vec3> acceleration() const;
  void set_acceleration(const Vec3& acceleration);
  // Radians around +y; for a player, its look yaw.
  [[nodiscard]] std::optional<double> yaw() const;
  void set_yaw(double radians);
  // Whether the last physics step found the entity resting on something (false for players).
  [[nodiscard]] bool touching_ground() const;

  [[nodiscard]] std::optional<int> hp() const;
  // An entity's hit points are taken as given (setting 0 removes nothing); a player's go
  // through Player::set_hp.
  void set_hp(int hp);
  [[nodiscard]] std::optional<ArmorGroups> armor_groups() const;
  void set_armor_groups(ArmorGroups groups);
  [[nodiscard]] std::optional<ObjectProperties> properties() const;
  void set_properties(ObjectProperties properties);
  // The animation last set; nothing before the first set_frames.
  [[nodiscard]] std::optional<AnimationFrames> frames() const;
  void set_frames(int first, int last, double speed, double blend);

  // Removes an entity; does nothing for a player (players leave through the server).
  void remove();

  // Punches this object: the damage is subtracted first (a player only while
  // "enable_damage" reads true), then the entity's punched hook runs, then an entity at 0
  // hit points or fewer is removed. puncher may be null; tool_caps null deals no damage.
  // Returns the damage dealt.
  int punch(ObjectHandle* puncher, double time_from_last_punch, const ToolCaps* tool_caps,
            const Vec3& dir);
  // Runs the entity's rightclicked hook; nothing for a player.
  void right_click(ObjectHandle& clicker);

  // The entity's logic (reach a kind's own type with dynamic_cast); nullptr for players.
  [[nodiscard]] EntityLogic* logic() const;
  // The entity's kind name; "" for players.
  [[nodiscard]] std::string kind() const;
  [[nodiscard]] bool is_player() const;
  // The player behind the object; nullptr for entities.
  [[nodiscard]] Player* player() const;
  // "" for entities.
  [[nodiscard]] std::string player_name() const;
  // The player's inventory; nullptr for entities.
  [[nodiscard]] Inventory* inventory() const;
  // The player's wielded stack; empty for entities (a mob wields nothing).
  [[nodiscard]] ItemStack wielded() const;

  friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;

 private:
  ObjectStore* store_ = nullptr;
  ObjectId id_ = 0;
};

// The damage of a punch before armour is taken into account is scaled by
// min(1, time_from_last_punch / full_punch_interval); the sum over the damage groups of
// value * armour / 100, rounded half away from zero.
[[nodiscard]] int punch_damage(const ToolCaps& caps, const ArmorGroups& armor,
                               double time_from_last_punch);

// The objects of one Server.
class ObjectStore {
 public:
  // Registers the built-in entity kinds, installs the entities stage and hooks block loading
  // and unloading. The server must outlive the store.
  explicit ObjectStore(Server& server);
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  [[nodiscard]] Server& server() const { return server_; }

  // Adding and finding.
  // Nothing for an unknown kind, a non-finite position or one in a block that is not loaded.
  std::optional<ObjectHandle> spawn_entity(const Vec3& pos, std::string_view kind);
  // A dropped item holding the stack; nothing for an empty stack.
  std::optional<ObjectHandle> drop_item(const Vec3& pos, const ItemStack& stack);
  // A falling node that lands as the same node.
  std::optional<ObjectHandle> spawn_falling_node(const Vec3& pos, const Node& node);
  // A handle to the object of an id, or nothing when there is no such object.
  [[nodiscard]] std::optional<ObjectHandle> find(ObjectId id);
  // Players and entities, in id order.
  [[nodiscard]] std::vector<ObjectHandle> all_objects();
  [[nodiscard]] std::size_t size() const { return live_; }

  // Queries.
  // Players and every active object whose position is within distance r, in id order.
  [[nodiscard]] std::vector<ObjectHandle> objects_in_radius(const Vec3& pos, double r);
  // Those whose position lies in the box (corners included, in any order), in id order.
  [[nodiscard]] std::vector<ObjectHandle> objects_in_box(const Vec3& p1, const Vec3& p2);
  // Exact voxel traversal of the segment: false when any cell it passes through, the cells
  // of both ends included, holds a node other than "air" (unloaded cells read as "ignore").
  // False for non-finite points.
  [[nodiscard]] bool line_of_sight(const Vec3& p1, const Vec3& p2) const;

  // A player's own actions on objects: refused (with a message for the player) without the
  // "interact" privilege, for an object out of reach, or for a target that is gone. A punch
  // uses the wielded item's tool capabilities (the hand's for items without any) and the game
  // time since the player's last object punch (a full interval for the first).
  Status punch_by_player(Player& player, ObjectHandle target);
  Status right_click_by_player(Player& player, ObjectHandle target);

  // Storage, for world saving and loading.
  // The records stored with a block, in the order they were stored (a loaded block keeps
  // only records whose kind is not registered).
  [[nodiscard]] std::vector<StoredObject> stored_objects(const NodePos& block_pos) const;
  // Replaces a block's stored records (a block read from disk); they activate when it loads.
  void set_stored_objects(const NodePos& block_pos, std::vector<StoredObject> records);
  // Block positions that have stored records, in block order.
  [[nodiscard]] std::vector<NodePos> blocks_with_stored_objects() const;
  // What saving the block now would keep: its stored records, then a record (with fresh
  // static data and no storage time) of every entity in it, in id order.
  [[nodiscard]] std::vector<StoredObject> records_for_block(const NodePos& block_pos) const;

  // The entities stage: physics then step for each entity, in id order.
  void step(double dtime);

  // Players, for the server's join and leave.
  [[nodiscard]] ObjectId add_player(Player& player);
  void remove_player(ObjectId id);

 private:
  friend class ObjectHandle;

  // The index of entity positions is kept per cell: a cube of 8 nodes, aligned so that a
  // block is made of whole cells.
  // An entity in its cell's list: its id and its position, kept current as it moves, so that
  // queries test positions without looking objects up.
  struct CellEntry {
    ObjectId id = 0;
    Vec3 pos;
  };
  // The entities in one cell, in no order (a removal moves the last entry into its place).
  using CellList = std::vector<CellEntry>;

  // What the entities stage reads of every entity comes first, so that a step touches few
  // cache lines of it.
  struct Object {
    ObjectId id = 0;
    bool alive = true;               // false for a removed object not yet compacted away
    bool block_seen_active = false;  // the block of cell_key was active when last checked
    bool touching_ground = false;
    std::uint32_t cell_slot = 0;    // entities: where its entry is in cell_list
    std::int64_t cell_key = 0;      // entities: pos_key of the cell of pos
    CellList* cell_list = nullptr;  // entities: the list of cell_key, holding its entry
    Player* player = nullptr;       // set for players
    std::unique_ptr<EntityLogic> logic;
    Vec3 pos;
    Vec3 velocity;
    Vec3 acceleration;
    ObjectProperties properties;
    std::string kind;  // "" for players
    double yaw = 0;
    int hp = entity_initial_hp;
    ArmorGroups armor;
    std::optional<AnimationFrames> frames;
    std::optional<double> last_punch_time;  // players: game time of their last object punch
  };

  // Counts calls into entity logic; removed logic is destroyed when the count returns to 0.
  class LogicCall;

  [[nodiscard]] Object* lookup(ObjectId id);
  [[nodiscard]] const Object* lookup(ObjectId id) const;
  // Where the id is in ids_ (and objects_), removed or not; ids_.size() when it is not there.
  [[nodiscard]] std::size_t index_of(ObjectId id) const;
  // Moves an entity, keeping its cell's list current.
  void place_entity(Object& object, const Vec3& pos);
  void index_entity(Object& object);
  // What a removed object leaves in the list until compact.
  [[nodiscard]] static Object hole(ObjectId id);
  void unindex_entity(const Object& object);
  // The ids of the entities in a block, ascending.
  [[nodiscard]] std::vector<ObjectId> ids_in_block(const NodePos& block_pos) const;
  // Drops removed objects from the list; never while entity logic runs or the stage steps.
  void compact();
  // The entities matching keep whose node lies in the node box [lo, hi], plus the players
  // matching keep, in id order.
  template <class Keep>
  [[nodiscard]] std::vector<ObjectHandle> gather(const NodePos& lo, const NodePos& hi, Keep&& keep);
  std::optional<ObjectHandle> activate_entity(const EntityDef& def, const Vec3& pos,
                                              const std::string& static_data,
                                              double seconds_stored);
  void remove_entity(ObjectId id);
  void move_with_physics(Object& object, double dtime);
  void store_entity(ObjectId id);
  void on_block_deactivated(const NodePos& block_pos);
  void on_block_activated(const NodePos& block_pos);
  [[nodiscard]] Vec3 object_pos(const Object& object) const;

  Server& server_;
  ObjectId next_id_ = 1;
  // By id, ascending (new ids are the largest, so they go at the end); ids_ holds the same
  // ids for lookups. Removed objects stay as holes until compact.
  std::vector<Object> objects_;
  std::vector<ObjectId> ids_;
  std::size_t live_ = 0;
  bool stepping_ = false;
  // pos_key of a cell -> the entities in it. A list stays where it is (objects point at
  // theirs) until it is empty and erased.
  std::unordered_map<std::int64_t, CellList> by_cell_;
  // Where the object last looked up is in objects_: a handle's calls in a row, and the step's
  // calls on the entity it steps, find it without a search.
  mutable std::size_t last_found_ = 0;
  std::vector<ObjectId> players_;  // ascending
  // Keyed by pos_key of the block position, so iteration is block order.
  std::map<std::int64_t, std::vector<StoredObject>> stored_;
  // Logic of removed entities, kept until the outermost call into logic returns.
  mutable std::vector<std::unique_ptr<EntityLogic>> graveyard_;
  mutable int logic_depth_ = 0;
};

// The dropped item: holds a stack, falls, and goes into the "main" list of the player who
// punches it (what does not fit stays behind). Its static data is the stack's item string.
class DroppedItem : public EntityLogic {
 public:
  [[nodiscard]] const ItemStack& stack() const { return stack_; }
  void set_stack(ItemStack stack) { stack_ = std::move(stack); }

  void activate(const std::string& static_data, double seconds_stored) override;
  void step(double dtime) override;
  [[nodiscard]] std::string static_data() const override { return stack_.to_string(); }
  void punched(ObjectHandle* hitter, double time_from_last_punch, const ToolCaps* tool_caps,
               const Vec3& dir) override;

 private:
  ItemStack stack_;
};

// The falling node: falls and, once resting, sets its node where it stands (air or a
// replaceable node there), or drops it as an item when something else is there. Its static
// data is "name param1 param2".
class FallingNode : public EntityLogic {
 public:
  [[nodiscard]] const Node& node() const { return node_; }
  void set_node(Node node) { node_ = std::move(node); }

  void activate(const std::string& static_data, double seconds_stored) override;
  void step(double dtime) override;
  [[nodiscard]] std::string static_data() const override;

 private:
  Node node_;
};

}  // namespace engine
