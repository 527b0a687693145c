// Connected players.
//
// A Player is owned by its game's Server from join to leave. Leaving invalidates it: it is no
// longer connected, player_by_name() no longer finds it, and the object stays readable (but
// inert) until the server goes, so a stale pointer held by a mod never dangles. A player's
// position is kept exactly as set, within the world limit (engine/map.hpp). Hit points run from 0
// to max_hp; reaching 0 kills only while damage is enabled. What the player was sent (chat lines,
// shown forms) is recorded on the object in order, for tests and the game console.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/vec.hpp"

namespace engine {

class Inventory;
class ItemStack;
class Server;
class ObjectHandle;

inline constexpr int max_hp = 20;
inline constexpr int main_list_size = 32;
inline constexpr int hotbar_size = 8;
inline constexpr int craft_list_size = 9;
inline constexpr int craft_list_width = 3;

struct PlayerControls {
  bool sneak = false;
};

// A form shown to a player. node is set for a form taken from a node's metadata.
struct ShownForm {
  std::string name;
  std::string form;
  std::optional<NodePos> node;
};

// The 1..20 characters from letters, digits, "_" and "-" a player name may have.
[[nodiscard]] bool valid_player_name(const std::string& name);

class Player {
 public:
  Player(Server& server, std::string name);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  [[nodiscard]] const std::string& player_name() const { return name_; }
  [[nodiscard]] bool is_player() const { return true; }
  // False once the player has left.
  [[nodiscard]] bool is_valid() const { return valid_; }

  [[nodiscard]] Vec3 pos() const { return pos_; }
  // Non-finite coordinates are refused; others are clamped into the world limit.
  void set_pos(const Vec3& pos);
  // Yaw in degrees around +y (0 looks along +z, 90 along -x), pitch in degrees (+ looks down).
  [[nodiscard]] double look_yaw() const { return yaw_; }
  [[nodiscard]] double look_pitch() const { return pitch_; }
  void set_look(double yaw, double pitch);
  // The unit vector the player looks along.
  [[nodiscard]] Vec3 look_dir() const;

  [[nodiscard]] const PlayerControls& controls() const { return controls_; }
  void set_sneak(bool sneak) { controls_.sneak = sneak; }

  [[nodiscard]] int hp() const { return hp_; }
  // Clamped to 0..max_hp. Reaching 0 while "enable_damage" reads true kills the player;
  // while damage is off, hit points do not fall below 1.
  void set_hp(int hp);
  [[nodiscard]] bool is_dead() const { return dead_; }

  [[nodiscard]] Inventory& inventory() { return *inventory_; }
  [[nodiscard]] const Inventory& inventory() const { return *inventory_; }
  // The hotbar slot in hand, 0..hotbar_size-1.
  [[nodiscard]] int wield_index() const { return wield_index_; }
  void set_wield_index(int index);
  [[nodiscard]] ItemStack wielded() const;
  void set_wielded(const ItemStack& stack);

  // The form the client opens as its inventory; its submissions arrive under the name "".
  [[nodiscard]] const std::string& inventory_form() const { return inventory_form_; }
  void set_inventory_form(std::string form) { inventory_form_ = std::move(form); }

  // The form the player has open (the last one shown and not closed).
  [[nodiscard]] const std::optional<ShownForm>& open_form() const { return open_form_; }
  // Every form shown to the player, in order.
  [[nodiscard]] const std::vector<ShownForm>& shown_forms() const { return shown_forms_; }
  // Every chat line sent to the player, in order.
  [[nodiscard]] const std::vector<std::string>& chat_lines() const { return chat_lines_; }

  [[nodiscard]] Server& server() const { return server_; }

  // The player as an object (engine/object.hpp); its id is given at join and stays the same
  // until the player leaves, after which the handle is no longer valid.
  [[nodiscard]] std::uint64_t object_id() const { return object_id_; }
  [[nodiscard]] ObjectHandle object() const;

 private:
  friend class Server;
  Server& server_;
  std::string name_;
  bool valid_ = true;
  Vec3 pos_;
  double yaw_ = 0;
  double pitch_ = 0;
  PlayerControls controls_;
  int hp_ = max_hp;
  bool dead_ = false;
  std::unique_ptr<Inventory> inventory_;
  int wield_index_ = 0;
  std::string inventory_form_;
  std::optional<ShownForm> open_form_;
  std::vector<ShownForm> shown_forms_;
  std::vector<std::string> chat_lines_;
  std::uint64_t object_id_ = 0;
};

}  // namespace engine
