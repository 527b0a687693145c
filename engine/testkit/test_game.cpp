#include "testkit/test_game.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/settings.hpp"

namespace testkit {

namespace fs = std::filesystem;

namespace {

fs::path make_temp_root() {
  std::string pattern = (fs::temp_directory_path() / "quillanth-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  ENGINE_ASSERT(made != nullptr);
  return fs::path(made);
}

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  ENGINE_ASSERT(out.good());
}

void write_mods(const fs::path& dir, const std::vector<TestMod>& mods) {
  fs::create_directories(dir);
  for (const TestMod& mod : mods) {
    std::string conf = "name = " + mod.name + "\n";
    if (!mod.depends.empty()) conf += "depends = " + engine::join(mod.depends, ", ") + "\n";
    if (!mod.optional_depends.empty()) {
      conf += "optional_depends = " + engine::join(mod.optional_depends, ", ") + "\n";
    }
    write_text(dir / mod.name / "mod.conf", conf);
  }
}

engine::ScriptCatalogue default_scripts() {
  return {{"builtin/init", engine::startup::default_startup}};
}

}  // namespace

TestGame::TestGame(TestGameOptions options) : root_(make_temp_root()) {
  if (options.game_dir) {
    game_dir_ = *options.game_dir;
  } else {
    game_dir_ = root_ / "games" / "testgame";
    write_text(game_dir_ / "game.conf", "name = testgame\n");
    write_mods(game_dir_ / "mods", options.game_mods);
  }
  world_dir_ = root_ / "worlds" / "world";
  write_text(world_dir_ / "world.conf", "gameid = " + game_dir_.filename().string() +
                                            "\nseed = " + std::to_string(options.seed) + "\n");
  write_mods(world_dir_ / "worldmods", options.world_mods);
  for (const auto& [relative, text] : options.world_files) write_text(world_dir_ / relative, text);

  engine::AppConfig config;
  config.root = root_;
  config.data = root_ / "data";
  config.seed = options.seed;
  config.scripts = options.scripts.empty() ? default_scripts() : std::move(options.scripts);
  config.mods = std::move(options.mods);
  app_ = std::make_unique<engine::App>(std::move(config));
  for (const auto& [key, value] : options.settings) app_->settings().set(key, value);

  engine::GameStart start{game_dir_.filename().string(), game_dir_, world_dir_,
                          options.single_player};
  auto started = app_->start_game(start);
  if (started) {
    env_ = std::move(started).value();
  } else {
    error_ = started.error();
  }
}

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
    ADD_FAILURE() << "join of " << name << " refused: " << joined.error();
    ENGINE_ASSERT(joined.ok());
  }
  return PlayerDriver(server(), name);
}

void TestGame::step(double dtime, int times) {
  for (int i = 0; i < times; ++i) server().step(dtime);
}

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

void PlayerDriver::leave() {
  engine::Status left = server_->leave(name_);
  ENGINE_ASSERT(left.ok());
}

void PlayerDriver::chat(const std::string& line) {
  server_->receive_chat(name_, line);
}

const std::vector<std::string>& PlayerDriver::chat_lines() const {
  return player().chat_lines();
}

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
  return server_->inventory_move(player(), from, to, count);
}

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

}  // namespace testkit
