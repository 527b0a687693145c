/*
 * Keeps one player's position, look angles, health and inventory within valid ranges. Setters drop
 * or clamp bad input without reporting it, so callers get no sign of a refused value. Inventory
 * changes to the craft grid flow back through a callback that refreshes the preview, and a drop to
 * zero health is handed to the server.
 */
#include "engine/player.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "engine/craft.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"

namespace engine {

namespace {

constexpr std::size_t max_name_length = 20;

bool name_char_ok(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

}  // namespace

// Length is counted in bytes, and an empty name fails before the character test, which would
// accept it.
bool valid_player_name(const std::string& name) {
  if (name.empty() || name.size() > max_name_length) return false;
  return std::all_of(name.begin(), name.end(), name_char_ok);
}

Player::Player(Server& server, std::string name)
    : server_(server),
      name_(std::move(name)),
      inventory_(std::make_unique<Inventory>(&server.registry())) {
  inventory_->set_size("main", main_list_size);
  inventory_->set_size("craft", craft_list_size);
  inventory_->set_width("craft", craft_list_width);
  inventory_->set_size("craftpreview", 1);
  inventory_->set_size("craftresult", 1);
  // The preview follows the grid at once, whoever changes it.
  inventory_->on_change([this](const std::string& list) {
    if (list == "craft") refresh_craft_preview(*this);
  });
}

Player::~Player() = default;

void Player::set_pos(const Vec3& pos) {
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) return;
  pos_ = clamp_to_world_limit(pos);
}

void Player::set_look(double yaw, double pitch) {
  if (std::isfinite(yaw)) {
    // fmod keeps the sign of its input, so -450 becomes -90 here and 270 on the next line.
    yaw = std::fmod(yaw, 360.0);
    yaw_ = yaw < 0 ? yaw + 360.0 : yaw;
  }
  if (std::isfinite(pitch)) pitch_ = std::clamp(pitch, -90.0, 90.0);
}

// Yaw 0 with pitch 0 gives (0, 0, 1), yaw 90 gives (-1, 0, 0), and pitch 90 looks straight down.
Vec3 Player::look_dir() const {
  const double yaw = radians(yaw_);
  const double pitch = radians(pitch_);
  return Vec3{-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

void Player::set_hp(int hp) {
  if (!valid_ || dead_) return;
  hp = std::clamp(hp, 0, max_hp);
  // With damage off nothing kills a player.
  if (hp == 0 && !server_.settings().get_bool_or("enable_damage", false)) hp = 1;
  // Stored before the server is told, so player_died already sees zero health.
  hp_ = hp;
  if (hp_ == 0) server_.player_died(*this);
}

void Player::set_wield_index(int index) {
  if (index >= 0 && index < hotbar_size) wield_index_ = index;
}

ItemStack Player::wielded() const {
  return inventory_->stack("main", wield_index_);
}

void Player::set_wielded(const ItemStack& stack) {
  inventory_->set_stack("main", wield_index_, stack);
}

}  // namespace engine
