// The creature mod's public table `mobs`, kept in the game environment's globals under
// "mobs", the records its operations take (mob definition, spawn rule, arrow definition), and
// the types of the mod's plain globals `get_distance`, `blood_particles`, `process_weapon`
// and `getformspec`.
//
// The api module creates the table and `get_distance` while the mod loads; the behaviour
// module defines `blood_particles` and `process_weapon`, the spawner module `getformspec`.
// Operations are std::function members and the globals are looked up by name, both at every
// call, so a later mod may replace one. A registration the engine
// refuses (no type, a name already registered, a rule without nodes) comes back as a failed
// Status, is logged at "error" as "mobs: cannot register <name>: <reason>", and leaves nothing
// of that registration behind: no name in `mob_list`, no entry in `spawning_mobs`.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/vec.hpp"

namespace quillanth::mobs {

class Arrow;
class Mob;

// The names of the table and the plain globals in the environment's globals.
inline constexpr const char* table_name = "mobs";
inline constexpr const char* get_distance_name = "get_distance";
inline constexpr const char* blood_particles_name = "blood_particles";
inline constexpr const char* process_weapon_name = "process_weapon";
inline constexpr const char* getformspec_name = "getformspec";

// What a mob is to the framework: a monster is removed in peaceful mode, an npc never
// despawns; monsters and barbarians hunt players and npcs, npcs may hunt them.
enum class MobType { npc, barbarian, monster, animal };

// "npc", "barbarian", "monster" or "animal".
[[nodiscard]] std::string_view type_name(MobType type);
// The type a text names exactly; nothing for any other text.
[[nodiscard]] std::optional<MobType> type_from_name(std::string_view text);

// The kind names of each type, in registration order. Exactly the four types exist.
struct MobList {
  std::vector<std::string> npc{};
  std::vector<std::string> barbarian{};
  std::vector<std::string> monster{};
  std::vector<std::string> animal{};

  [[nodiscard]] std::vector<std::string>& of(MobType type);
  [[nodiscard]] const std::vector<std::string>& of(MobType type) const;
};

// "side" turns every yaw the mob uses by a further quarter turn.
enum class MobDrawType { front, side };
enum class AttackType { dogfight, shoot };

// The x and y of an entity's visual size; z takes x.
struct VisualSize {
  double x = 1;
  double y = 1;
};

// An item a mob carries: `chance` is 1 in this number, the count runs from min to max.
struct MobDrop {
  std::string name{};
  int chance = 1;
  int min = 1;
  int max = 1;
};

// An item an npc carries; `chance` in per cent.
struct MobReward {
  int chance = 0;
  std::string item{};
};

// Sound names of a kind; each may be missing.
struct MobSounds {
  std::optional<std::string> random{};
  std::optional<std::string> war_cry{};
  std::optional<std::string> attack{};
  std::optional<std::string> death{};
};

// Frame speeds and frame ranges of a kind's animations; each may be missing.
struct MobAnimation {
  std::optional<double> speed_normal{};
  std::optional<double> speed_run{};
  std::optional<int> stand_start{};
  std::optional<int> stand_end{};
  std::optional<int> walk_start{};
  std::optional<int> walk_end{};
  std::optional<int> run_start{};
  std::optional<int> run_end{};
  std::optional<int> punch_start{};
  std::optional<int> punch_end{};
};

// What register_mob is given. A field without a default is nothing when not given; the
// defaults are those the framework fills in. Every mob of the kind shares the registered copy
// (Mob::definition).
struct MobDef {
  // Hit points on activation: hp_min + floor(hp_max * d / 20000), d the horizontal distance
  // from the origin; without hp_min the engine's initial hit points stay.
  std::optional<int> hp_min{};
  std::optional<int> hp_max{};
  // The entity's look and collision box, passed to the engine where given (its defaults
  // otherwise); a mob is always physical.
  std::optional<std::array<double, 6>> collisionbox{};
  std::optional<std::string> visual{};
  std::optional<VisualSize> visual_size{};
  std::optional<std::string> mesh{};
  std::optional<std::vector<std::string>> textures{};
  std::optional<bool> makes_footstep_sound{};
  // Nodes: radius of target search and following, and of giving up an attack.
  std::optional<double> view_range{};
  // Nodes per second.
  std::optional<double> walk_velocity{};
  std::optional<double> run_velocity{};
  // "fleshy" damage of one close-combat punch.
  std::optional<int> damage{};
  // Hit points lost per application; 0 or nothing means none.
  std::optional<int> light_damage{};
  std::optional<int> water_damage{};
  std::optional<int> lava_damage{};
  // True turns fall damage ON for the kind; false or nothing means no fall damage.
  std::optional<bool> disable_fall_damage{};
  // Carried by every mob; nothing is ever given from it.
  std::optional<std::vector<MobDrop>> drops{};
  // The "fleshy" armour rating; nothing keeps the engine's.
  std::optional<int> armor{};
  std::optional<MobDrawType> drawtype{};
  // Called when a player right-clicks the mob; empty for none.
  std::function<void(Mob& mob, engine::ObjectHandle& clicker)> on_rightclick{};
  // Required: a definition without a type is refused.
  std::optional<MobType> type{};
  std::optional<AttackType> attack_type{};
  // The arrow kind a shooting kind shoots.
  std::optional<std::string> arrow{};
  // Seconds between shots at least.
  std::optional<double> shoot_interval{};
  std::optional<MobSounds> sounds{};
  std::optional<MobAnimation> animation{};
  // A player wielding this item is followed.
  std::optional<std::string> follow{};
  bool jump = true;
  int walk_chance = 50;  // per cent per behaviour tick
  bool attacks_monsters = false;
  bool group_attack = false;
  double fov = 120;  // degrees
  bool passive = false;
  double recovery_time = 0.5;  // seconds of pause after a punch
  double knock_back = 3;       // nodes per second of a full punch
  double blood_offset = 0;
  int blood_amount = 15;
  std::string blood_texture = "mobs_blood.png";
  // Carried by npcs; nothing is ever given from it, its presence alone counts.
  std::optional<std::vector<MobReward>> rewards{};
};

// Horizontal limits of a spawn rule on the absolute x and z.
struct SpawnDistance {
  int x = 0;
  int z = 0;
};

// What register_spawn is given besides the kind's name: the rule's nodes, bounds and chance.
// The light and height bounds apply to the node above the spawn node.
struct SpawnRule {
  std::vector<std::string> nodes{};
  int max_light = 0;
  int min_light = 0;  // -1: no lower bound
  int chance = 1;     // each matching node is tried with chance 1 in this per period
  // No spawn while the engine's wider count of active objects exceeds this.
  int active_object_count = 0;
  int max_height = 0;
  SpawnDistance min_dist{-1, -1};
  SpawnDistance max_dist{33000, 33000};
  // A last veto, given the node above the spawn node and the spawn node; empty for none.
  std::function<bool(const engine::NodePos& pos, const engine::Node& node)> spawn_func{};
};

// What register_arrow is given. The handlers may be empty: the arrow is then only removed
// where that handler would be called.
struct ArrowDef {
  std::optional<std::string> visual{};
  std::optional<VisualSize> visual_size{};
  std::optional<std::vector<std::string>> textures{};
  double velocity = 0;  // nodes per second; the shooter scales its shot to it
  // The arrow meets an object (any but itself, its shooter and other arrows).
  std::function<void(Arrow& arrow, engine::ObjectHandle& target)> hit_player{};
  // The arrow is in a node other than "air" ("ignore" of an unloaded block included).
  std::function<void(Arrow& arrow, const engine::Vec3& pos, const engine::Node& node)> hit_node{};
};

// What spawn_mob did: the free-space test refused, a mob was added and set up, or the engine
// added no entity with mob fields (an entity of a kind without them stays in the world).
enum class SpawnResult { refused, spawned, none };

// What get_random drew: nothing (std::monostate) for a text that is no mob type, false for a
// type without kinds, else a kind name.
using RandomKind = std::variant<std::monostate, bool, std::string>;

struct MobsTable {
  MobList mob_list{};
  // Kind names that spawn naturally, set by register_spawn; erasing a name switches that
  // kind's spawn rules off. Nothing in the mod erases one.
  std::set<std::string> spawning_mobs{};

  std::function<engine::Status(const std::string& name, MobDef def)> register_mob{};
  std::function<engine::Status(const std::string& name, SpawnRule rule)> register_spawn{};
  // Spawns one mob of the kind at pos, after the free-space test at pos.node(): a registered
  // node there that is walkable, or one above that is walkable or not registered, refuses.
  std::function<SpawnResult(const engine::Vec3& pos, const std::string& name)> spawn_mob{};
  std::function<RandomKind(const std::string& type)> get_random{};
  std::function<engine::Status(const std::string& name, ArrowDef def)> register_arrow{};
};

// The horizontal distance of two positions (x and z only) rounded down; 0 when either is
// missing.
using GetDistanceFn = std::function<double(const std::optional<engine::Vec3>& pos1,
                                           const std::optional<engine::Vec3>& pos2)>;
// One burst of `amount` particles of the texture at pos raised by offset; nothing unless
// amount is above 0 and pos is given.
using BloodParticlesFn = std::function<void(const std::optional<engine::Vec3>& pos, double offset,
                                            int amount, const std::string& texture)>;
// The wear and the swing sound of what the hitter wields, for a punch it gave: wear of
// round(full punch interval / 75 * 65535) when tool_caps has an interval above 0 (only tools
// take it), then one sound of the item's "sounds" list, or "default_sword_wood", at the hitter.
using ProcessWeaponFn = std::function<void(const engine::ObjectHandle& hitter, double seconds,
                                           const engine::ToolCaps* tool_caps)>;
// The spawner's form for the block at pos, from its metadata.
using GetFormspecFn = std::function<std::string(const engine::NodePos& pos)>;

// The table, or nullptr before the mod has started loading.
[[nodiscard]] inline MobsTable* find_mobs_table(const engine::ScriptEnv& env) {
  return env.globals().get<MobsTable>(table_name);
}

// The table for a caller that depends on the mod: its absence is a broken contract.
[[nodiscard]] inline MobsTable& mobs_table(const engine::ScriptEnv& env) {
  MobsTable* table = find_mobs_table(env);
  ENGINE_ASSERT(table != nullptr);
  return *table;
}

}  // namespace quillanth::mobs
