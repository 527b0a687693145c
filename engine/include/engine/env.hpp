// Script environments and the process that owns them.
//
// An App is the process: it owns the settings store (shared by every environment and the
// native layer), the catalogue of compiled scripts and mods, and the output sinks. Each
// ScriptEnv is one environment ("mainmenu", "game", "async", "client"): it owns its engine
// table (reachable under the two names "engine" and "sandbox", one object), its globals, its
// random generator, its log and console, and, for a game, its mods. Environments are
// independent objects; a test may build any number of Apps and environments side by side.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/mods.hpp"
#include "engine/settings.hpp"
#include "engine/value.hpp"

namespace engine {

class App;
class ScriptEnv;
class Server;

// A script-level error that stops what is being loaded: an unknown environment type, a
// script that does not exist, a mod that cannot load. App catches it and reports it.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine's script table. The settings shorthands are slots the system's start-up fills
// (empty until then); everything else is a named function (the menu's bridge operations,
// "gettext", "debug", ...), looked up by name at every call.
class EngineTable {
 public:
  std::function<std::optional<std::string>(const std::string& key)> setting_get;
  std::function<void(const std::string& key, const std::string& value)> setting_set;
  std::function<std::optional<bool>(const std::string& key, std::optional<bool> fallback)>
      setting_getbool;
  std::function<void(const std::string& key, bool value)> setting_setbool;
  std::function<bool()> setting_save;

  // The function stored under a name; nullptr when none.
  [[nodiscard]] const Function* fn(const std::string& name) const;
  // Stores a function under a name, replacing what stood there.
  void set_fn(const std::string& name, Function f);
  void remove_fn(const std::string& name);
  // Calls the named function; nil when there is none.
  Value call(const std::string& name, const ValueList& args = {}) const;
  [[nodiscard]] std::vector<std::string> fn_names() const;

 private:
  std::map<std::string, Function> functions_;
};

// The names under which the engine table is reachable.
inline constexpr std::string_view engine_table_name = "engine";
inline constexpr std::string_view engine_table_second_name = "sandbox";

// Named values of one environment, each of one C++ type. A name never defined, or defined
// with another type, reads as nothing. Lookups happen at every use; nothing is cached.
class Globals {
 public:
  template <class T>
  void define(const std::string& name, std::shared_ptr<T> value) {
    ENGINE_ASSERT(value != nullptr);
    entries_[name] = Entry{std::type_index(typeid(T)), std::move(value)};
  }
  template <class T>
  void define_value(const std::string& name, T value) {
    define<T>(name, std::make_shared<T>(std::move(value)));
  }
  template <class T>
  [[nodiscard]] T* get(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return static_cast<T*>(it->second.value.get());
  }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get_shared(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.value);
  }
  [[nodiscard]] bool has(const std::string& name) const { return entries_.count(name) != 0; }
  void remove(const std::string& name) { entries_.erase(name); }

 private:
  struct Entry {
    std::type_index type = std::type_index(typeid(void));
    std::shared_ptr<void> value;
  };
  std::map<std::string, Entry> entries_;
};

// A compiled script: the engine "loads" a script by its path, e.g. "builtin/init".
using ScriptEntry = void (*)(ScriptEnv& env);
struct ScriptRow {
  std::string_view path;
  ScriptEntry run;
};
using ScriptCatalogue = std::vector<ScriptRow>;

// Runs a script file that no compiled script stands for (the Lua runner).
using CodeRunner = std::function<Status(ScriptEnv& env, const std::filesystem::path& file)>;

// What a game environment is started on.
struct GameStart {
  std::string game_id;
  std::filesystem::path game_dir;   // games/<id>
  std::filesystem::path world_dir;  // the world folder being played
  // A single-player game's own player, who alone holds the single-player grants; nothing
  // for a game with several players.
  std::optional<std::string> single_player = "singleplayer";
  // Server::offers_schematics of the new server, in place before the first mod loads.
  bool offers_schematics = true;
};

class ScriptEnv {
 public:
  ScriptEnv(App& app, std::string type);
  ~ScriptEnv();
  ScriptEnv(const ScriptEnv&) = delete;
  ScriptEnv& operator=(const ScriptEnv&) = delete;

  // The environment type text as it was asked for.
  [[nodiscard]] const std::string& type() const { return type_; }
  [[nodiscard]] App& app() const { return app_; }
  [[nodiscard]] Settings& settings() const;

  // The engine table, the same object under both of its names.
  [[nodiscard]] EngineTable& engine() const { return *engine_; }
  [[nodiscard]] Globals& globals() { return globals_; }
  [[nodiscard]] const Globals& globals() const { return globals_; }
  [[nodiscard]] Random& random() { return random_; }
  [[nodiscard]] Log& log() { return log_; }
  [[nodiscard]] const Log& log() const { return log_; }
  [[nodiscard]] Console& console() { return console_; }
  [[nodiscard]] const Console& console() const { return console_; }
  [[nodiscard]] ModManager& mods() { return mods_; }
  [[nodiscard]] const ModManager& mods() const { return mods_; }

  // print: each argument as text, joined by tabs, one console line. Goes through the
  // global "print" function when one is installed.
  void print(const ValueList& args);
  // The debug output: arguments joined by tabs as one log line without a level.
  void debug(const ValueList& args);

  // Loads a script by path: a compiled script, else an existing file through the app's code
  // runner. Throws ScriptError ("script not found: <path>") when neither exists.
  void load_script(const std::string& path);
  [[nodiscard]] bool has_script(const std::string& path) const;

  // The game this environment runs, for a "game" environment.
  [[nodiscard]] const std::optional<GameStart>& game() const { return game_; }
  void set_game(GameStart start) { game_ = std::move(start); }
  // The game server of a "game" environment; nullptr elsewhere.
  [[nodiscard]] Server* server() const { return server_.get(); }
  void set_server(std::shared_ptr<Server> server) { server_ = std::move(server); }

 private:
  App& app_;
  std::string type_;
  std::shared_ptr<EngineTable> engine_;
  Globals globals_;
  Random random_;
  Log log_;
  Console console_;
  ModManager mods_;
  std::optional<GameStart> game_;
  std::shared_ptr<Server> server_;
};

struct AppConfig {
  std::filesystem::path root;         // the shipped content: games/ and worlds/
  std::filesystem::path data;         // the user's folder: played worlds, the settings file
  std::optional<std::uint64_t> seed;  // a fixed seed for every environment; else the clock
  ScriptCatalogue scripts;
  ModCatalogue mods;
  CodeRunner code_runner;  // may be empty
};

class App {
 public:
  explicit App(AppConfig config);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  [[nodiscard]] Settings& settings() { return settings_; }
  [[nodiscard]] const Settings& settings() const { return settings_; }
  [[nodiscard]] const AppConfig& config() const { return config_; }
  [[nodiscard]] const ScriptRow* find_script(std::string_view path) const;
  [[nodiscard]] const ModEntry* find_mod(std::string_view name) const;

  // Starts an environment of a type: runs "builtin/init" first. A ScriptError during
  // start-up gives a failure with its message; no environment is kept.
  [[nodiscard]] Result<std::unique_ptr<ScriptEnv>> start_env(const std::string& type);
  // Starts a game environment on a world: <game dir>/defaults.conf into the settings'
  // defaults, start-up, then the game's mods in dependency order, then the world's mods; then
  // loading is complete, the server's mods-loaded callbacks run, and the stored world is read.
  [[nodiscard]] Result<std::unique_ptr<ScriptEnv>> start_game(const GameStart& start);

  // Where every environment's log and console lines go as they are written.
  void set_output(Log::Sink log_sink, Console::Sink console_sink);
  [[nodiscard]] const Log::Sink& log_sink() const { return log_sink_; }
  [[nodiscard]] const Console::Sink& console_sink() const { return console_sink_; }

 private:
  AppConfig config_;
  Settings settings_;
  Log::Sink log_sink_;
  Console::Sink console_sink_;
};

// The engine's own start-up steps, which the system's start-up script calls in its order.
namespace startup {
// Installs the debug output ("debug" on the engine table) and print (the global "print").
void install_output(ScriptEnv& env);
// Seeds the random generator: the app's fixed seed, else the clock.
void seed_random(ScriptEnv& env);
// Makes the engine table reachable under its second name.
void expose_second_name(ScriptEnv& env);
// The common helpers (serializer, dump, helpers as named functions); `at_end` runs last.
void load_common_helpers(ScriptEnv& env, const std::function<void(ScriptEnv&)>& at_end);
// Dispatch targets. The game scripts run "builtin/game/init" when it is registered.
void load_game_scripts(ScriptEnv& env);
void load_worker_scripts(ScriptEnv& env);
void load_client_scripts(ScriptEnv& env);
// "main_menu_script" when set and not empty, else "builtin/mainmenu/init".
void load_menu_scripts(ScriptEnv& env);
// A minimal start-up for the engine's own tests: output, seed, second name, helpers, and the
// dispatch above; an unknown type throws ScriptError.
void default_startup(ScriptEnv& env);
}  // namespace startup

}  // namespace engine
