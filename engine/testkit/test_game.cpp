/*
 * Runs a real game in a temporary root and drives its players through the server. TestGame writes
 * the folders, starts the App and keeps the environment or the reason there is none. PlayerDriver
 * keeps a server pointer and a name, and looks the player up on each use instead of storing it, so
 * a driver must not be used after its game is gone. Refused node and object actions come back as a
 * Status, whereas needing a player who is not connected trips an assertion.
 */
#include "testkit/test_game.hpp"

#include <gtest/gtest.h>

#include "engine/actions.hpp"
#include "engine/settings.hpp"
#include "testkit/test_app.hpp"

namespace testkit {

namespace fs = std::filesystem;

TestGame::TestGame(TestGameOptions options) : root_(make_temp_root("quillanth-test-")) {
  GameFolders folders = write_game_folders(root_, options);
  game_dir_ = std::move(folders.game_dir);
  world_dir_ = std::move(folders.world_dir);
  // options is passed by reference while its mods are moved out, which works because
  // start_test_game takes the catalogue from its last parameter only.
  StartedGame started =
      start_test_game(root_, GameFolders{game_dir_, world_dir_}, options, std::move(options.mods));
  app_ = std::move(started.app);
  env_ = std::move(started.env);
  error_ = std::move(started.error);
}

// Members would be destroyed only after this body, so the environment and then the App are
// released by hand before their folder is deleted.
TestGame::~TestGame() {
  env_.reset();
  app_.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

engine::ScriptEnv& TestGame::env() {
  ENGINE_ASSERT(env_ != nullptr);
  return *env_;
}

engine::Server& TestGame::server() {
  ENGINE_ASSERT(env().server() != nullptr);
  return *env().server();
}

engine::Result<engine::Player*> TestGame::try_join(const std::string& name) {
  return server().join(name);
}

PlayerDriver TestGame::join(const std::string& name) {
  auto joined = try_join(name);
  if (!joined) {
    // Reported before the assertion so that the test output carries the reason for the refusal.
    ADD_FAILURE() << "join of " << name << " refused: " << joined.error();
    ENGINE_ASSERT(joined.ok());
  }
  return PlayerDriver(server(), name);
}

// step(0.1, 3) makes three server steps of 0.1, not one of 0.3; a count of zero or less makes
// none.
void TestGame::step(double dtime, int times) {
  for (int i = 0; i < times; ++i) server().step(dtime);
}

// Reads the environment's log, so the game must have started; the reason for a failed start is in
// error().
std::vector<std::string> TestGame::log_lines(engine::LogLevel level) const {
  return env_->log().texts(level);
}

const std::vector<engine::LogLine>& TestGame::all_log_lines() const {
  return env_->log().lines();
}

const std::vector<std::string>& TestGame::console_lines() const {
  return env_->console().lines();
}

bool TestGame::logged(engine::LogLevel level, const std::string& text) const {
  for (const auto& line : log_lines(level)) {
    if (engine::contains_text(line, text)) return true;
  }
  return false;
}

PlayerDriver::PlayerDriver(engine::Server& server, std::string name)
    : server_(&server), name_(std::move(name)) {}

engine::Player& PlayerDriver::player() const {
  engine::Player* player = server_->player_by_name(name_);
  ENGINE_ASSERT(player != nullptr);
  return *player;
}

engine::Status PlayerDriver::leave() {
  ENGINE_ASSERT(connected());
  return server_->leave(name_);
}

// Goes by name and does not look the player up here, unlike the calls that use player().
void PlayerDriver::chat(const std::string& line) {
  server_->receive_chat(name_, line);
}

const std::vector<std::string>& PlayerDriver::chat_lines() const {
  return player().chat_lines();
}

// chat_read_ counts the lines already returned by this driver. With 5 lines and a count of 3, the
// lines at index 3 and 4 are copied out and the count becomes 5. Another driver for the same
// player keeps its own count.
std::vector<std::string> PlayerDriver::new_chat() {
  const auto& lines = chat_lines();
  std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(chat_read_),
                                 lines.end());
  chat_read_ = lines.size();
  return fresh;
}

std::string PlayerDriver::last_chat() const {
  const auto& lines = chat_lines();
  return lines.empty() ? std::string() : lines.back();
}

int PlayerDriver::move(const engine::InventorySlot& from, const engine::InventorySlot& to,
                       int count) {
  return server_->inventory_move(player(), from, to, count).moved;
}

// Both slots use the location "current_player", so a move made here stays within the acting
// player's lists.
int PlayerDriver::move_own(const std::string& from_list, int from_index, const std::string& to_list,
                           int to_index, int count) {
  return move({"current_player", from_list, from_index}, {"current_player", to_list, to_index},
              count);
}

bool PlayerDriver::submit(const std::string& formname, const engine::Fields& fields) {
  return server_->submit_form(player(), formname, fields);
}

bool PlayerDriver::submit_node(const engine::NodePos& pos, const engine::Fields& fields) {
  return server_->submit_node_form(player(), pos, fields);
}

bool PlayerDriver::close(const engine::Fields& fields) {
  return server_->close_form(player(), fields);
}

std::optional<engine::ShownForm> PlayerDriver::shown_form() const {
  return player().open_form();
}

std::string PlayerDriver::inventory_form() const {
  return player().inventory_form();
}

std::vector<engine::SoundEvent> PlayerDriver::heard() const {
  return server_->sounds().heard_by(name_);
}

std::optional<engine::ObjectHandle> PlayerDriver::spawn(const std::string& kind,
                                                        std::optional<engine::Vec3> pos) {
  // The argument of value_or is evaluated even when pos is given, so the player must be connected
  // in either case.
  return server_->objects().spawn_entity(pos.value_or(player().pos()), kind);
}

engine::Status PlayerDriver::punch_object(engine::ObjectHandle target) {
  return server_->objects().punch_by_player(player(), target);
}

engine::Status PlayerDriver::rightclick_object(engine::ObjectHandle target) {
  return server_->objects().right_click_by_player(player(), target);
}

engine::ObjectHandle PlayerDriver::object() const {
  return player().object();
}

engine::Status PlayerDriver::place(const engine::NodePos& under, const engine::NodePos& face_dir) {
  return engine::rightclick_node(*server_, player(), engine::pointed_node_face(under, face_dir));
}

engine::Status PlayerDriver::dig(const engine::NodePos& pos) {
  return engine::dig_node(*server_, player(), pos);
}

engine::Status PlayerDriver::punch(const engine::NodePos& pos) {
  // The punch points at the top face, {0, 1, 0}, whichever side the player stands on.
  return engine::punch_node(*server_, player(), engine::pointed_node_face(pos, {0, 1, 0}));
}

engine::Status PlayerDriver::use(std::optional<engine::NodePos> pos) {
  // Left as constructed when no pos is given, which is how the item is used while pointing at
  // nothing.
  engine::PointedThing pointed;
  if (pos) pointed = engine::pointed_node_face(*pos, {0, 1, 0});
  return engine::use_item(*server_, player(), pointed);
}

void PlayerDriver::wield(int index) {
  player().set_wield_index(index);
}

// Acts on the slot selected at that moment, so to fill another slot call wield first: wield(2),
// then hold(stack).
void PlayerDriver::hold(const engine::ItemStack& stack) {
  player().set_wielded(stack);
}

}  // namespace testkit
