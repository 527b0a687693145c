// Builders for tests: a real game on temporary folders, a driver for one player, and readers
// for what was logged and printed. Every TestGame owns its App, folders and environment;
// nothing is shared between two of them, so tests may build as many as they like.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"

namespace testkit {

// A mod folder to write: <dir>/<name>/mod.conf with these fields. Its code comes from the
// catalogue entry of the same name.
struct TestMod {
  std::string name;
  std::vector<std::string> depends;
  std::vector<std::string> optional_depends;
};

struct TestGameOptions {
  // Compiled scripts; when empty, "builtin/init" runs engine::startup::default_startup.
  engine::ScriptCatalogue scripts;
  engine::ModCatalogue mods;
  // A game folder to play; when unset, one is made in the temp folder with game_mods.
  std::optional<std::filesystem::path> game_dir;
  std::vector<TestMod> game_mods;
  // Mods written into the world's worldmods/ folder.
  std::vector<TestMod> world_mods;
  // Further files written into the world folder before the game starts, by path relative to
  // the world folder (e.g. "worldmods/<mod>/data.conf"); written after world_mods.
  std::map<std::string, std::string> world_files;
  // Settings put in the store before the game starts, after "active_area_blocks" = 0 (every
  // loaded block steps).
  std::map<std::string, std::string> settings;
  std::uint64_t seed = 1;
  // The game's own player (engine::GameStart); nothing for a game with several players.
  std::optional<std::string> single_player = "singleplayer";
  // Whether the server offers schematics to the mods while they load.
  bool offers_schematics = true;
};

class PlayerDriver;

// Starts the game in its constructor; ok() tells whether it started.
class TestGame {
 public:
  explicit TestGame(TestGameOptions options = {});
  ~TestGame();
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  [[nodiscard]] bool ok() const { return env_ != nullptr; }
  // Why the game did not start; "" when it did.
  [[nodiscard]] const std::string& error() const { return error_; }

  [[nodiscard]] engine::App& app() { return *app_; }
  [[nodiscard]] engine::ScriptEnv& env();
  [[nodiscard]] engine::Server& server();
  [[nodiscard]] engine::Settings& settings() { return app_->settings(); }
  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] const std::filesystem::path& world_dir() const { return world_dir_; }
  [[nodiscard]] const std::filesystem::path& game_dir() const { return game_dir_; }

  // Joins a player; a refused join fails the test and aborts it.
  PlayerDriver join(const std::string& name = "singleplayer");
  [[nodiscard]] engine::Result<engine::Player*> try_join(const std::string& name);
  // Runs `times` server steps of dtime each.
  void step(double dtime, int times = 1);

  // Log lines at one level, or all of them; console lines.
  [[nodiscard]] std::vector<std::string> log_lines(engine::LogLevel level) const;
  [[nodiscard]] const std::vector<engine::LogLine>& all_log_lines() const;
  [[nodiscard]] const std::vector<std::string>& console_lines() const;
  // Whether a log line at the level contains the text.
  [[nodiscard]] bool logged(engine::LogLevel level, const std::string& text) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path game_dir_;
  std::filesystem::path world_dir_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::ScriptEnv> env_;
  std::string error_;
};

// Acts as one player's client. Holds the player by name, so it stays safe after leaving.
class PlayerDriver {
 public:
  PlayerDriver(engine::Server& server, std::string name);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] bool connected() const { return server_->player_by_name(name_) != nullptr; }
  // The connected player; asserts that it is connected.
  [[nodiscard]] engine::Player& player() const;
  // Leaves; asserts that it is connected. The result is that of the save leaving makes.
  engine::Status leave();

  // A chat line as typed ("/cmd param" runs a command).
  void chat(const std::string& line);
  // Runs "/" + text.
  void command(const std::string& text) { chat("/" + text); }
  // Chat lines sent to the player, all of them or those since the last call of new_chat.
  [[nodiscard]] const std::vector<std::string>& chat_lines() const;
  [[nodiscard]] std::vector<std::string> new_chat();
  // The last chat line; "" when none.
  [[nodiscard]] std::string last_chat() const;

  int move(const engine::InventorySlot& from, const engine::InventorySlot& to, int count);
  // Moves within the player's own lists.
  int move_own(const std::string& from_list, int from_index, const std::string& to_list,
               int to_index, int count);

  bool submit(const std::string& formname, const engine::Fields& fields);
  bool submit_node(const engine::NodePos& pos, const engine::Fields& fields);
  bool close(const engine::Fields& fields = {});
  // The form the player has open; nothing when none.
  [[nodiscard]] std::optional<engine::ShownForm> shown_form() const;
  [[nodiscard]] std::string inventory_form() const;

  // Every sound play and stop the player was a listener of, in order.
  [[nodiscard]] std::vector<engine::SoundEvent> heard() const;

  // Objects. Spawns an entity of a kind at pos (default: where the player stands); nothing
  // for an unknown kind or an unloaded position.
  std::optional<engine::ObjectHandle> spawn(const std::string& kind,
                                            std::optional<engine::Vec3> pos = std::nullopt);
  // The player's punch and right-click as the client sends them (privilege and reach
  // checked, the wielded tool used); a refusal carries the player's message.
  engine::Status punch_object(engine::ObjectHandle target);
  engine::Status rightclick_object(engine::ObjectHandle target);
  // The player as an object.
  [[nodiscard]] engine::ObjectHandle object() const;

  // Node actions as the client sends them (engine/actions.hpp): privilege, reach and a loaded
  // node checked; a refusal carries the player's message.
  // Right-clicks the face of `under` that looks along face_dir (default: the top face), which
  // opens the node's form or places what the player wields.
  engine::Status place(const engine::NodePos& under,
                       const engine::NodePos& face_dir = engine::NodePos{0, 1, 0});
  engine::Status rightclick(const engine::NodePos& pos) { return place(pos); }
  engine::Status dig(const engine::NodePos& pos);
  engine::Status punch(const engine::NodePos& pos);
  // The wielded item's use action, pointing at the top face of pos or at nothing.
  engine::Status use(std::optional<engine::NodePos> pos = std::nullopt);
  // Selects a hotbar slot (0-based).
  void wield(int index);
  // Puts a stack into the selected hotbar slot.
  void hold(const engine::ItemStack& stack);

 private:
  engine::Server* server_;
  std::string name_;
  std::size_t chat_read_ = 0;
};

}  // namespace testkit
