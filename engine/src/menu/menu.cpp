/*
 * Reads games, worlds and content descriptions from folders on disk and serves them to the menu's
 * scripts through one shared object that also holds the menu's state. That object keeps textures,
 * queued sounds, start requests and the last form sent, and passes work on to hooks that may or
 * may not be installed. start_menu_env places it in a new script environment's globals, lets the
 * caller adjust that environment and then runs the startup script; menu_api and menu_gettext later
 * reach back into the same environment.
 */
#include "engine/menu.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/settings.hpp"

namespace engine {

namespace {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
  // With an error code the query answers false on failure instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The sub-folders of a folder, by name; a missing or unreadable folder has none.
std::vector<fs::path> sub_folders(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return found;
  for (const fs::directory_entry& entry : it) {
    // An entry whose type cannot be read is skipped without ending the listing.
    std::error_code type_ec;
    if (entry.is_directory(type_ec)) found.push_back(entry.path());
  }
  // Directory iteration has no set order, so sorting keeps the lists built from it steady.
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return found;
}

std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

WorldRecord read_world(const fs::path& folder, bool shipped) {
  SettingsFile conf = SettingsFile::read(folder / "world.conf");
  return WorldRecord{.name = folder.filename().string(),
                     .path = folder,
                     .game_id = conf.get("gameid").value_or(""),
                     .shipped = shipped};
}

}  // namespace

std::vector<GameRecord> list_installed_games(const fs::path& root) {
  std::vector<GameRecord> games;
  for (const fs::path& folder : sub_folders(root / "games")) {
    if (!is_file(folder / "game.conf")) continue;
    SettingsFile conf = SettingsFile::read(folder / "game.conf");
    std::string id = folder.filename().string();
    std::string name = conf.get("name").value_or("");
    // A name that is missing, empty or made of blanks gives way to the folder name, so the game
    // has something to show.
    if (trim(name).empty()) name = id;
    GameRecord game;
    game.id = id;
    game.path = folder.string();
    game.name = name;
    games.push_back(std::move(game));
  }
  return games;
}

std::vector<WorldRecord> list_worlds(const fs::path& root, const fs::path& data) {
  std::vector<WorldRecord> worlds;
  std::set<std::string> played;
  for (const fs::path& folder : sub_folders(data / "worlds")) {
    if (!is_file(folder / "world.conf")) continue;
    worlds.push_back(read_world(folder, false));
    played.insert(worlds.back().name);
  }
  for (const fs::path& folder : sub_folders(root / "worlds")) {
    if (!is_file(folder / "world.conf")) continue;
    // A world in the data folder hides the shipped one with the same folder name: with "alpha" in
    // both, one record is listed, and its shipped flag is false.
    if (played.count(folder.filename().string()) != 0) continue;
    worlds.push_back(read_world(folder, true));
  }
  // The two runs are each in order but stand end to end: b, d followed by a, c becomes a, b, c, d.
  std::stable_sort(worlds.begin(), worlds.end(),
                   [](const WorldRecord& a, const WorldRecord& b) { return a.name < b.name; });
  return worlds;
}

ContentInfo read_content_info(const fs::path& folder) {
  // The first configuration file present speaks for the folder.
  static constexpr std::string_view conf_names[] = {"game.conf", "mod.conf", "modpack.conf",
                                                    "texture_pack.conf"};
  ContentInfo info;
  for (std::string_view conf_name : conf_names) {
    const fs::path file = folder / conf_name;
    if (!is_file(file)) continue;
    SettingsFile conf = SettingsFile::read(file);
    info.name = conf.get("name").value_or("");
    info.description = conf.get("description").value_or("");
    // Ends the search even if this file lacks a name: with game.conf and mod.conf both present,
    // mod.conf is not read.
    break;
  }
  if (info.description.empty() && is_file(folder / "description.txt")) {
    info.description = read_text_file(folder / "description.txt");
  }
  return info;
}

MenuApi::MenuApi(fs::path root, fs::path data) : root_(std::move(root)), data_(std::move(data)) {}

std::vector<GameRecord> MenuApi::game_list() const {
  std::vector<GameRecord> games = list_installed_games(root_);
  if (game_list_extension_) game_list_extension_(games);
  return games;
}

std::vector<WorldRecord> MenuApi::world_list() const {
  return list_worlds(root_, data_);
}

ContentInfo MenuApi::content_info(const fs::path& folder) const {
  return read_content_info(folder);
}

std::string MenuApi::shared_texture_dir() const {
  return (root_ / "textures").string();
}

std::optional<int> MenuApi::selected_table_row(const std::string& table) const {
  if (!row_source_) return std::nullopt;
  return row_source_(table);
}

void MenuApi::set_texture(TextureLayer layer, MenuTexture texture) {
  // The layer's numeric value is the slot index, so the enum and the size of textures_ must agree.
  textures_[static_cast<std::size_t>(layer)] = std::move(texture);
}

void MenuApi::clear_texture(TextureLayer layer) {
  textures_[static_cast<std::size_t>(layer)].reset();
}

const std::optional<MenuTexture>& MenuApi::texture(TextureLayer layer) const {
  return textures_[static_cast<std::size_t>(layer)];
}

void MenuApi::play_sound(std::string name, bool loop) {
  sounds_.push_back(SoundRequest{std::move(name), loop});
}

void MenuApi::close() {
  // Set before the hook runs, so a hook that asks already finds the menu closed.
  closed_ = true;
  if (close_hook_) close_hook_();
}

Status MenuApi::start_world(const WorldRecord& world) {
  // Recorded before the starter is looked for, so a request that fails is kept too.
  world_requests_.push_back(world);
  if (!world_starter_) return Status::failure("no game can be started from this menu");
  return world_starter_(world);
}

void MenuApi::show_menu_form(std::string form) {
  last_form_ = std::move(form);
  ++forms_sent_;
  if (form_sink_) form_sink_(last_form_);
}

void MenuApi::handle_buttons(const Fields& fields) const {
  // Copied: a handler may install another handler while it runs.
  if (FieldsHandler handler = button_handler_) handler(fields);
}

void MenuApi::handle_event(const std::string& event) const {
  if (EventHandler handler = event_handler_) handler(event);
}

MenuApi* menu_api(const ScriptEnv& env) {
  return env.globals().get<MenuApi>(std::string(menu_api_name));
}

Result<std::unique_ptr<ScriptEnv>> start_menu_env(
    App& app, const std::function<void(ScriptEnv& env)>& before_startup) {
  auto env = std::make_unique<ScriptEnv>(app, "mainmenu");
  env->globals().define<MenuApi>(std::string(menu_api_name),
                                 std::make_shared<MenuApi>(app.config().root, app.config().data));
  // The engine's own translation: the text as it stands. The menu's bridge replaces it.
  env->engine().set_fn(
      "gettext", [](const ValueList& args) { return args.empty() ? Value("") : args.front(); });
  // Runs after the menu object and the default gettext are in place and before the startup script
  // loads, so the caller can replace either in time for it.
  if (before_startup) before_startup(*env);
  try {
    env->load_script("builtin/init");
  } catch (const ScriptError& e) {
    // Only a ScriptError becomes a failed result; the environment is then destroyed on return.
    return Result<std::unique_ptr<ScriptEnv>>::failure(e.what());
  }
  return Result<std::unique_ptr<ScriptEnv>>(std::move(env));
}

std::optional<std::string> menu_gettext(const ScriptEnv& env, std::string_view text) {
  Value result = env.engine().call("gettext", {Value(std::string(text))});
  if (const std::string* translated = result.as_text()) return *translated;
  return std::nullopt;
}

std::string menu_text(const ScriptEnv& env, std::string_view text) {
  std::optional<std::string> translated = menu_gettext(env, text);
  // Escaped after translation, so special characters in the translated text cannot be read as form
  // syntax.
  if (translated) return form_escape(*translated);
  return form_escape(text);
}

}  // namespace engine
