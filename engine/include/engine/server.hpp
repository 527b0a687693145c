// The game server: one per game environment, reached through ScriptEnv::server().
//
// It owns the registries, the map, the recipe store, the players, the privileges and the
// authentication handler, the chat commands, the callback lists, the detached inventories,
// the deferred calls, game time and time of day. Time moves only through step(dtime), whose
// order is fixed:
//   0. the active area (below) is set around the connected players as they stand;
//   1. game time and time of day advance;
//   2. the deferred calls that were due when the step began run, by due time then by the
//      order they were deferred (calls deferred while they run wait for the next step);
//   3. the per-step callbacks, in registration order;
//   4. players fall (below), then take damage from the nodes they are in;
//   5. entities, 6. liquid flow (engine/liquids.hpp) then periodic node actions, 7. node
//   timers (stages other layers install).
//   Last, a save when "save_interval" seconds of game time (default 30) passed since the last.
// After time advances the map loads around every connected player. The active area
// (engine/map.hpp) is the loaded blocks within "active_area_blocks" (default 3) blocks on every
// axis of a connected player's block; 0 makes every loaded block active. Only the active area
// steps its entities, periodic node actions and node timers; a block loaded during a step
// joins it at the next, and a joining player's surroundings join it at once. After a periodic save
// has committed, the blocks outside the active area that lie farther than "unload_distance_blocks"
// (default 6) blocks from every connected player and had no write for "unload_after_seconds"
// (default 30) seconds of game time are unloaded and handed back to storage; a world without a
// folder, or with the active area at 0, unloads nothing. Players are moved only by set_pos and by
// falling: a player who does not hold "fly" falls under player_gravity onto the first walkable node
// below and stands on it; in a liquid the fall slows to player_sink_speed divided by the liquid's
// viscosity and the fall starts anew. With "enable_damage" on, landing after a fall of more than
// safe_fall_height nodes costs a hit point per node beyond it, except the first landing (or
// standing) after a join or a respawn. A position set from outside starts the fall anew from there.
// Callback lists have fixed policies: new-player, join, leave, punch-node and per-step
// callbacks all run in registration order; respawn callbacks all run, and any true result
// skips the engine's placement; form-input callbacks are offered a submission newest first
// until one reports it handled.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/auth.hpp"
#include "engine/chat.hpp"
#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/sound.hpp"
#include "engine/vec.hpp"

namespace engine {

class Log;
class ScriptEnv;
class Settings;
class LightModel;
class LiquidFlow;
class NodeActionScheduler;
class ObjectStore;
class WorldStorage;

// A player's breath under nodes that drown.
inline constexpr int max_breath = 11;

// How players fall, in nodes and seconds.
inline constexpr double player_gravity = 9.81;
inline constexpr double player_sink_speed = 2.0;  // in a liquid of viscosity 1
inline constexpr double safe_fall_height = 4.0;

// The active area and unloading settings where unset or unreadable.
inline constexpr int default_active_area_blocks = 3;
inline constexpr int default_unload_distance_blocks = 6;
inline constexpr double default_unload_after_seconds = 30.0;
// "active_area_blocks" and "unload_distance_blocks": whole numbers of at least 0.
[[nodiscard]] int active_area_blocks(const Settings& settings);
[[nodiscard]] int unload_distance_blocks(const Settings& settings);

// The largest distance, in nodes, at which a player may act on a node's form or lists.
inline constexpr double node_form_reach = 10.0;

// One slot of an inventory as a form addresses it. location is "current_player",
// "player:<name>", "current_name" or "context" (the node whose form the player has open),
// "nodemeta:x,y,z" or "detached:<name>". index counts from 0.
struct InventorySlot {
  std::string location;
  std::string list;
  int index = 0;
};

// What an inventory move did: how many items moved, and when none did, the check that
// refused it, as a sentence for the player.
struct InventoryMove {
  int moved = 0;
  std::string refusal;
};

// The callbacks of a detached inventory; each may be empty (an empty allow_ callback allows
// everything, an empty after_ callback does nothing). Indices count from 0.
struct DetachedCallbacks {
  std::function<int(const std::string& from_list, int from_index, const std::string& to_list,
                    int to_index, int count, Player& player)>
      allow_move;
  std::function<int(const std::string& list, int index, const ItemStack& stack, Player& player)>
      allow_put;
  std::function<int(const std::string& list, int index, const ItemStack& stack, Player& player)>
      allow_take;
  std::function<void(const std::string& from_list, int from_index, const std::string& to_list,
                     int to_index, int count, Player& player)>
      after_move;
  std::function<void(const std::string& list, int index, const ItemStack& stack, Player& player)>
      after_put;
  std::function<void(const std::string& list, int index, const ItemStack& stack, Player& player)>
      after_take;
};

// The step stages that other layers fill; an empty stage does nothing.
enum class StepStage { entities, node_actions, node_timers };

class Server {
 public:
  using PlayerCallback = std::function<void(Player& player)>;
  using RespawnCallback = std::function<bool(Player& player)>;
  using FormInputCallback =
      std::function<bool(Player& player, const std::string& formname, const Fields& fields)>;
  using StepCallback = std::function<void(double dtime)>;
  using PunchNodeCallback = std::function<void(const NodePos& pos, const Node& node,
                                               Player& puncher, const PointedThing& pointed)>;
  using RecipeRegistration = std::function<void(const CraftDef& def)>;

  // single_player names a single-player game's own player (engine/auth.hpp); nothing for a
  // game with several players.
  Server(ScriptEnv& env, std::optional<std::string> single_player);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  [[nodiscard]] ScriptEnv& env() const { return env_; }
  [[nodiscard]] Settings& settings() const;
  [[nodiscard]] Log& log() const;

  [[nodiscard]] Registry& registry() { return *registry_; }
  [[nodiscard]] const Registry& registry() const { return *registry_; }
  [[nodiscard]] Map& map() { return *map_; }
  [[nodiscard]] const Map& map() const { return *map_; }
  [[nodiscard]] RecipeStore& recipes() { return registry_->recipes(); }
  [[nodiscard]] const RecipeStore& recipes() const { return registry_->recipes(); }
  // Players and entities as objects (engine/object.hpp); it runs the entities stage.
  [[nodiscard]] ObjectStore& objects() { return *objects_; }
  [[nodiscard]] const ObjectStore& objects() const { return *objects_; }
  [[nodiscard]] PrivilegeRegistry& privileges() { return privileges_; }
  [[nodiscard]] const PrivilegeRegistry& privileges() const { return privileges_; }
  [[nodiscard]] AuthHandler& auth() { return auth_; }
  [[nodiscard]] const AuthHandler& auth() const { return auth_; }
  [[nodiscard]] CommandRegistry& commands() { return commands_; }
  [[nodiscard]] const CommandRegistry& commands() const { return commands_; }
  [[nodiscard]] bool single_player() const { return auth_.single_player(); }
  // The seed of the world's terrain: world.conf's "seed" (a whole number, or any other text
  // hashed), else the app's fixed seed, else 0. A world that has none records it at its
  // first save.
  [[nodiscard]] std::uint64_t world_seed() const { return world_seed_; }
  // Whether schematic making and placing (engine/schematic.hpp) is offered to the game's
  // scripts; tests turn it off to see the game without it.
  bool offers_schematics = true;

  // Shorthands over the authentication handler.
  [[nodiscard]] PrivSet privs_of(const std::string& name) const { return auth_.privs_of(name); }
  [[nodiscard]] PrivCheck has_privs(const std::string& name,
                                    const std::vector<std::string>& privs) const {
    return auth_.has_privs(name, privs);
  }
  Status register_privilege(const std::string& name, PrivilegeDef def) {
    return privileges_.register_privilege(name, std::move(def));
  }
  Status register_command(const std::string& name, ChatCommand command) {
    return commands_.register_command(name, std::move(command));
  }

  // Recipe registration goes through a replaceable slot; the engine's own registration into
  // the recipe store stays callable as engine_register_recipe().
  RecipeRegistration recipe_registration;
  void register_recipe(const CraftDef& def);
  void engine_register_recipe(const CraftDef& def);

  // Callbacks.
  void on_new_player(PlayerCallback fn) { new_player_callbacks_.push_back(std::move(fn)); }
  void on_respawn(RespawnCallback fn) { respawn_callbacks_.push_back(std::move(fn)); }
  void on_join(PlayerCallback fn) { join_callbacks_.push_back(std::move(fn)); }
  void on_leave(PlayerCallback fn) { leave_callbacks_.push_back(std::move(fn)); }
  void on_punch_node(PunchNodeCallback fn) { punch_node_callbacks_.push_back(std::move(fn)); }
  void on_form_input(FormInputCallback fn) { form_input_callbacks_.push_back(std::move(fn)); }
  void on_step(StepCallback fn) { step_callbacks_.push_back(std::move(fn)); }
  // Runs fn once every mod, the world's included, has loaded and before the stored world is
  // read, so before any player can join; callbacks run in registration order. Registering
  // after they have run is a broken contract.
  void on_mods_loaded(std::function<void()> fn);
  // Runs the callbacks of on_mods_loaded; App::start_game calls it once, after loading. A
  // ScriptError a callback throws passes through, and stops the start as a loading error does.
  void run_mods_loaded_callbacks();
  // Runs every punch-node callback in registration order.
  void run_punch_node_callbacks(const NodePos& pos, const Node& node, Player& puncher,
                                const PointedThing& pointed);

  // Time.
  // Runs fn on the first step that ends at or after now + delay (0 s: the next step).
  void defer(double delay, std::function<void()> fn);
  void step(double dtime);
  void set_stage(StepStage stage, StepCallback fn);
  [[nodiscard]] double game_time() const { return game_time_; }
  void set_game_time(double seconds);
  // In [0, 1): 0 midnight, 0.5 noon.
  [[nodiscard]] double time_of_day() const { return time_of_day_; }
  void set_time_of_day(double value);
  // True until the first step after loading has run.
  [[nodiscard]] bool before_first_step() const { return steps_ == 0; }

  // World storage (engine/storage.hpp), defined in saving.cpp. Without a world folder
  // nothing is read or saved.
  // Opens and checks the world folder's database; a failure means the world must not be
  // played. App::start_game calls it before the mods load.
  Status open_world();
  // Reads the stored world: times, authentication records, players, blocks and their
  // objects. App::start_game calls it once the mods are loaded; a failure to read (not a
  // damaged record, which is logged and kept) means the world must not be played.
  Status load_world();
  // Saves every change since the last save in one transaction: changed blocks, every
  // player (connected ones as they stand), authentication records, game time and time of
  // day. A failure (also logged) leaves the previous save as it was.
  Status save();
  // The world folder's storage; nullptr for a server without one (before load_world too).
  [[nodiscard]] WorldStorage* storage() const { return storage_.get(); }

  // Light (engine/light.hpp). The level at pos at a time of day (the current one when none is
  // given); nothing where the block is not loaded.
  [[nodiscard]] std::optional<int> light_at(const NodePos& pos,
                                            std::optional<double> time_of_day = {}) const;
  // Recomputes the light of the box; returns the number of loaded nodes in it.
  int fix_light(const NodePos& p1, const NodePos& p2);
  [[nodiscard]] const LightModel& light() const { return *light_; }
  // Liquid flow (engine/liquids.hpp), run at the start of the node-actions stage.
  [[nodiscard]] LiquidFlow& liquids() { return *liquids_; }
  // Periodic node actions (engine/node_actions.hpp); the object layer sets its counter here.
  [[nodiscard]] NodeActionScheduler& node_action_scheduler() { return *node_actions_; }

  // Sounds and particles, recorded with their listeners (engine/sound.hpp). An empty name
  // plays nothing and gives the null handle.
  SoundHandle play_sound(const std::string& name, const SoundParams& params);
  // False for a handle that is not playing (never played, stopped already, or null).
  bool stop_sound(SoundHandle handle);
  void spawn_particles(const ParticleSpawner& spawner);
  [[nodiscard]] SoundLog& sounds() { return *sounds_; }
  [[nodiscard]] const SoundLog& sounds() const { return *sounds_; }

  // The player's breath, max_breath when not under a node that drowns.
  [[nodiscard]] int breath_of(const Player& player) const;

  // Players.
  // Joins a player: refuses an invalid name or one already connected.
  Result<Player*> join(const std::string& name);
  // Leaves a connected player (its leave callbacks run), then saves as save() does; the
  // failure of that save is the result.
  Status leave(const std::string& name);
  // Leaves each named player that is connected, in the order given, then saves once: the end
  // of a game, whose players and blocks are then written by one transaction.
  Status leave_players(const std::vector<std::string>& names);
  [[nodiscard]] Player* player_by_name(const std::string& name) const;
  // In join order.
  [[nodiscard]] std::vector<Player*> connected_players() const;
  // The engine's spawn position: "spawn_point" ("x,y,z") when readable, else above the ground
  // at (0, 0).
  [[nodiscard]] Vec3 spawn_position() const;
  // Brings a dead player back: hit points to maximum, the respawn callbacks, and the engine's
  // placement unless a callback claimed the respawn.
  void respawn(Player& player);
  // Called by Player::set_hp when the hit points reach 0.
  void player_died(Player& player);

  // Chat.
  // A line typed by a player: a command (leading "/") or chat broadcast to every player.
  void receive_chat(const std::string& name, const std::string& line);
  // Sends a line to one connected player; an unknown name is ignored.
  void send_chat(const std::string& name, const std::string& text);
  void send_chat_all(const std::string& text);

  // Forms.
  // Shows a form to a connected player; it becomes the player's open form. False for a
  // player who is not connected.
  bool show_form(const std::string& player_name, const std::string& formname,
                 const std::string& form);
  // Shows the node's "formspec" metadata field, ${key} replaced by each field's text. False
  // when the node has no form. The open form follows the metadata: after every metadata
  // write at pos, a player who still has it open is shown it again when its text (with the
  // fields substituted anew) changed.
  bool open_node_form(Player& player, const NodePos& pos);
  // Shows a form built for the node at pos under formname; it becomes the player's open form
  // of that node, so its lists and submissions reach the node as those of open_node_form do.
  // False for a player who is not connected.
  bool show_node_form(Player& player, const NodePos& pos, const std::string& formname,
                      const std::string& form);
  // A submission of a shown form ("" = the inventory form), offered to the form-input
  // callbacks newest first. Dropped (false, an "info" log line) unless formname is "" or the
  // player's open form. A "quit" field closes the form.
  bool submit_form(Player& player, const std::string& formname, const Fields& fields);
  // A submission of the node form the player has open, for the node's form_action. Dropped
  // unless the player has that node's form open within reach.
  bool submit_node_form(Player& player, const NodePos& pos, const Fields& fields);
  // Closes the open form, submitting its current fields plus "quit".
  bool close_form(Player& player, Fields fields = {});

  // Detached inventories: not saved. With an owner, only that player may act on it.
  Inventory& create_detached_inventory(const std::string& name, DetachedCallbacks callbacks,
                                       std::optional<std::string> owner = std::nullopt);
  [[nodiscard]] Inventory* detached_inventory(const std::string& name);
  bool remove_detached_inventory(const std::string& name);

  // Moves up to count items between two slots as the player's client asks: how many items
  // moved, or why none did. See inventory_move.cpp for the rules.
  InventoryMove inventory_move(Player& player, const InventorySlot& from, const InventorySlot& to,
                               int count);

 private:
  struct Deferred {
    double due = 0;
    std::uint64_t seq = 0;
    std::function<void()> fn;
  };
  struct Detached {
    std::unique_ptr<Inventory> inventory;
    DetachedCallbacks callbacks;
    std::optional<std::string> owner;
  };
  // What is kept of a player between visits to this world.
  struct PlayerData {
    std::optional<Vec3> pos;  // nothing: a stored one that did not read (placed at spawn)
    double yaw = 0;
    double pitch = 0;
    int hp = max_hp;
    std::unique_ptr<Inventory> inventory;  // null: a stored one that did not read
    int breath = max_breath;
    int wield_index = 0;
  };
  friend class InventoryMover;

  void run_deferred();
  // Loads the area around every connected player; players move by set_pos alone.
  void load_around_players();
  // Sets the map's active area around the connected players.
  void update_active_area();
  // The blocks of the connected players, in join order.
  [[nodiscard]] std::vector<NodePos> player_blocks() const;
  // Lets every connected player fall (player_fall.cpp).
  void move_players(double dtime);
  void fall(Player& player, double dtime);
  struct Fall;
  // Ends a fall at the height the player stands at: the fall damage, unless it is the first
  // landing since a join or respawn.
  void land(Player& player, Fall& f, double height_now) const;
  void apply_environment_damage(double dtime);
  void apply_drowning(Player& player, double dtime);
  // Makes the light model, the node-action scheduler and the sound record, and installs the
  // node-action and node-timer stages.
  void install_world_mechanics();
  void save_player_data(const Player& player);
  // Takes a connected player out of the game, keeping its data for the next save.
  void remove_player(const std::string& name);
  // Storage steps (saving.cpp).
  void save_if_due();
  // Unloads and drops the blocks a save has just committed that lie far from every player.
  void unload_far_blocks(const std::vector<NodePos>& idle);
  void save_block_before_unload(const NodePos& block_pos);
  void dispatch_command(Player& player, const CommandCall& call);
  void register_builtin_commands();
  [[nodiscard]] bool form_open_for_node(const Player& player, const NodePos& pos) const;
  // Shows the node's metadata form again to every player who has it open, where it changed.
  void refresh_node_forms(const NodePos& pos);

  ScriptEnv& env_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<Map> map_;
  PrivilegeRegistry privileges_;
  AuthHandler auth_;
  CommandRegistry commands_;

  std::vector<PlayerCallback> new_player_callbacks_;
  std::vector<RespawnCallback> respawn_callbacks_;
  std::vector<PlayerCallback> join_callbacks_;
  std::vector<PlayerCallback> leave_callbacks_;
  std::vector<PunchNodeCallback> punch_node_callbacks_;
  std::vector<FormInputCallback> form_input_callbacks_;
  std::vector<StepCallback> step_callbacks_;
  std::vector<std::function<void()>> mods_loaded_callbacks_;
  bool mods_loaded_ran_ = false;
  std::array<StepCallback, 3> stages_;

  std::vector<Deferred> deferred_;
  std::uint64_t deferred_seq_ = 0;
  std::uint64_t world_seed_ = 0;
  double game_time_ = 0;
  double time_of_day_ = 0.5;
  std::uint64_t steps_ = 0;

  std::vector<std::unique_ptr<Player>> players_;       // connected, in join order
  std::vector<std::unique_ptr<Player>> left_players_;  // kept so stale pointers stay readable
  std::map<std::string, PlayerData> player_data_;
  // Shared only so this header needs no complete WorldStorage; the server is its one owner.
  std::shared_ptr<WorldStorage> storage_;
  double last_save_time_ = 0;  // game time of the last periodic or explicit save
  std::map<std::string, Detached> detached_;
  std::map<Player*, double> damage_clock_;
  struct Breath {
    int breath = max_breath;
    bool under = false;  // the head was in a node that drowns at the last step
    double clock = 0;    // seconds toward the next breath lost, gained or hit point lost
  };
  std::map<const Player*, Breath> breath_;
  struct Fall {
    double speed = 0;             // downward, nodes per second
    double top = 0;               // the height the fall started from
    bool spawn_landing = true;    // the next landing is the first since a join or respawn
    std::optional<Vec3> left_at;  // where the last fall step left the player
  };
  std::map<const Player*, Fall> falls_;
  std::unique_ptr<LightModel> light_;
  std::unique_ptr<LiquidFlow> liquids_;
  std::unique_ptr<NodeActionScheduler> node_actions_;
  std::unique_ptr<SoundLog> sounds_;
  // Last, so it goes first: entity logic may reach every other member while it is destroyed.
  std::unique_ptr<ObjectStore> objects_;
};

// The engine's own forms of the "teleport" command, callable on their own so a wrapper can
// run first: "x,y,z" or "x y z", "<name>", "<name> x,y,z", "<name1> <name2>".
CommandReply builtin_teleport(Server& server, const std::string& name, const std::string& param);

}  // namespace engine
