#include <set>
#include <utility>

#include "engine/env.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

constexpr const char* init_script = "builtin/init";

// Catalogues are written by us, so a duplicate or empty row is a broken contract.
void check_catalogues(const AppConfig& config) {
  std::set<std::string_view> paths;
  for (const ScriptRow& row : config.scripts) {
    ENGINE_ASSERT(!row.path.empty() && row.run != nullptr);
    ENGINE_ASSERT(paths.insert(row.path).second);
  }
  std::set<std::string_view> names;
  for (const ModEntry& entry : config.mods) {
    ENGINE_ASSERT(!entry.name.empty() && entry.load != nullptr);
    ENGINE_ASSERT(names.insert(entry.name).second);
  }
}

}  // namespace

App::App(AppConfig config) : config_(std::move(config)) {
  check_catalogues(config_);
}

const ScriptRow* App::find_script(std::string_view path) const {
  for (const ScriptRow& row : config_.scripts) {
    if (row.path == path) return &row;
  }
  return nullptr;
}

const ModEntry* App::find_mod(std::string_view name) const {
  for (const ModEntry& entry : config_.mods) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

Result<std::unique_ptr<ScriptEnv>> App::start_env(const std::string& type) {
  auto env = std::make_unique<ScriptEnv>(*this, type);
  try {
    env->load_script(init_script);
  } catch (const ScriptError& e) {
    return Result<std::unique_ptr<ScriptEnv>>::failure(e.what());
  }
  return Result<std::unique_ptr<ScriptEnv>>(std::move(env));
}

Result<std::unique_ptr<ScriptEnv>> App::start_game(const GameStart& start) {
  auto env = std::make_unique<ScriptEnv>(*this, "game");
  env->set_game(start);
  // The game server is created here and attached with env->set_server(...) before start-up,
  // so the game scripts and every mod find it in place.
  env->set_server(std::make_shared<Server>(*env, start.single_player));
  env->server()->offers_schematics = start.offers_schematics;
  // A world whose stored data cannot be read is not played, and nothing is written to it.
  if (Status opened = env->server()->open_world(); !opened) {
    return Result<std::unique_ptr<ScriptEnv>>::failure(opened.error);
  }
  // What the game ships as defaults; the user's own values, set already, still win.
  const SettingsFile defaults = SettingsFile::read(start.game_dir / "defaults.conf");
  for (const auto& [key, value] : defaults.entries()) settings_.set_default(key, value);
  try {
    env->load_script(init_script);
    env->mods().load_game_mods(*env, start.game_dir);
    env->mods().load_world_mods(*env, start.world_dir);
    env->mods().mark_loading_complete();
    env->server()->run_mods_loaded_callbacks();
  } catch (const ScriptError& e) {
    return Result<std::unique_ptr<ScriptEnv>>::failure(e.what());
  }
  // The stored world goes in once every alias it may need is registered.
  if (Status loaded = env->server()->load_world(); !loaded) {
    return Result<std::unique_ptr<ScriptEnv>>::failure(loaded.error);
  }
  return Result<std::unique_ptr<ScriptEnv>>(std::move(env));
}

void App::set_output(Log::Sink log_sink, Console::Sink console_sink) {
  log_sink_ = std::move(log_sink);
  console_sink_ = std::move(console_sink);
}

}  // namespace engine
