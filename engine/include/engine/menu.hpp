// The engine's side of the main menu: what a "mainmenu" environment can ask of the engine
// (games, worlds, content information, texture paths, clouds, textures, sound, closing the
// menu, starting a world, sending a form) and the entry points through which the native
// client hands back submitted fields and events.
//
// One MenuApi lives in each menu environment's globals (under menu_api_name); there is no
// other instance and no global state. The host that starts the menu (the console, a test)
// connects the client and the native layer to it through the set_* hooks before the menu's
// start script runs; start_menu_env gives it the moment to do so. Every list is returned in
// a fixed order: games and worlds by folder name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/value.hpp"

namespace engine {

// One entry of the game list. Installed games come from <root>/games/<id>/game.conf; the
// native layer may add downloading and downloadable entries and fill the native fields.
struct GameRecord {
  std::string id;
  std::string path;  // the game's folder, as text
  std::string name;
  // "1" installed, "2" downloading, "0" downloadable; installed games start at "1".
  std::string state = "1";
  Value coin;  // number or text; nil when the native layer gives none
  Value mid;   // download id, number or text; nil when none
};

// One world the menu can list and start.
struct WorldRecord {
  std::string name;
  std::filesystem::path path;
  std::string game_id;  // world.conf "gameid"; "" when the file names none
  // True for a world that exists only as a shipped start point (not yet played).
  bool shipped = false;
  friend bool operator==(const WorldRecord&, const WorldRecord&) = default;
};

// What a content folder says about itself (game.conf, mod.conf, modpack.conf,
// texture_pack.conf, or a description.txt); empty texts when it says nothing.
struct ContentInfo {
  std::string name;
  std::string description;
};

enum class TextureLayer { background, overlay, header, footer };
inline constexpr std::size_t texture_layer_count = 4;

struct MenuTexture {
  std::string path;
  bool tile = false;
  int min_size = 0;
  friend bool operator==(const MenuTexture&, const MenuTexture&) = default;
};

struct SoundRequest {
  std::string name;
  bool loop = false;
  friend bool operator==(const SoundRequest&, const SoundRequest&) = default;
};

// The installed games under <root>/games, by folder name.
[[nodiscard]] std::vector<GameRecord> list_installed_games(const std::filesystem::path& root);
// The worlds of <data>/worlds, then the shipped worlds of <root>/worlds that the data folder
// does not hold yet (marked shipped), all by name.
[[nodiscard]] std::vector<WorldRecord> list_worlds(const std::filesystem::path& root,
                                                   const std::filesystem::path& data);
// Reads the description files of a folder; a folder without any gives empty texts.
[[nodiscard]] ContentInfo read_content_info(const std::filesystem::path& folder);

class MenuApi {
 public:
  using FormSink = std::function<void(const std::string& form)>;
  using RowSource = std::function<std::optional<int>(const std::string& table)>;
  using GameListExtension = std::function<void(std::vector<GameRecord>& games)>;
  using WorldStarter = std::function<Status(const WorldRecord& world)>;
  using FieldsHandler = std::function<void(const Fields& fields)>;
  using EventHandler = std::function<void(const std::string& event)>;

  MenuApi(std::filesystem::path root, std::filesystem::path data);
  MenuApi(const MenuApi&) = delete;
  MenuApi& operator=(const MenuApi&) = delete;

  // Queries the menu pages use.
  [[nodiscard]] std::vector<GameRecord> game_list() const;
  [[nodiscard]] std::vector<WorldRecord> world_list() const;
  [[nodiscard]] ContentInfo content_info(const std::filesystem::path& folder) const;
  // <root>/textures, without a trailing separator.
  [[nodiscard]] std::string shared_texture_dir() const;
  [[nodiscard]] static char path_separator() { return '/'; }
  // The row (from 1) the client reports as selected in a table; nothing without a client or
  // when the current form has no such table.
  [[nodiscard]] std::optional<int> selected_table_row(const std::string& table) const;

  void set_cloud_background(bool on) { clouds_ = on; }
  [[nodiscard]] bool cloud_background() const { return clouds_; }
  void set_texture(TextureLayer layer, MenuTexture texture);
  void clear_texture(TextureLayer layer);
  [[nodiscard]] const std::optional<MenuTexture>& texture(TextureLayer layer) const;
  // Records the request; the headless menu has no speaker.
  void play_sound(std::string name, bool loop);
  [[nodiscard]] const std::vector<SoundRequest>& sounds() const { return sounds_; }
  // Closing is recorded; the host decides what it means (the console ends).
  void close();
  [[nodiscard]] bool closed() const { return closed_; }
  // Asks the host to play a world; a failure when no host can, or the host refuses.
  [[nodiscard]] Status start_world(const WorldRecord& world);
  [[nodiscard]] const std::vector<WorldRecord>& world_requests() const { return world_requests_; }
  // Sends a form to the client; the last one is kept.
  void show_menu_form(std::string form);
  [[nodiscard]] const std::string& last_form() const { return last_form_; }
  [[nodiscard]] std::size_t forms_sent() const { return forms_sent_; }

  // Entry points the client calls. Without an installed handler they do nothing.
  void handle_buttons(const Fields& fields) const;
  void handle_event(const std::string& event) const;

  // Hooks of the host side. The toolkit installs the two handlers; the client the form sink
  // and the row source; the native layer the game-list extension; the host the starter.
  void set_button_handler(FieldsHandler handler) { button_handler_ = std::move(handler); }
  void set_event_handler(EventHandler handler) { event_handler_ = std::move(handler); }
  void set_form_sink(FormSink sink) { form_sink_ = std::move(sink); }
  void set_row_source(RowSource source) { row_source_ = std::move(source); }
  void set_game_list_extension(GameListExtension ext) { game_list_extension_ = std::move(ext); }
  void set_world_starter(WorldStarter starter) { world_starter_ = std::move(starter); }
  void set_close_hook(std::function<void()> hook) { close_hook_ = std::move(hook); }

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] const std::filesystem::path& data() const { return data_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path data_;
  bool clouds_ = false;
  bool closed_ = false;
  std::optional<MenuTexture> textures_[texture_layer_count];
  std::vector<SoundRequest> sounds_;
  std::vector<WorldRecord> world_requests_;
  std::string last_form_;
  std::size_t forms_sent_ = 0;
  FieldsHandler button_handler_;
  EventHandler event_handler_;
  FormSink form_sink_;
  RowSource row_source_;
  GameListExtension game_list_extension_;
  WorldStarter world_starter_;
  std::function<void()> close_hook_;
};

// The global under which a menu environment holds its MenuApi.
inline constexpr std::string_view menu_api_name = "menu_api";

// The menu interface of an environment; nullptr outside a menu environment.
[[nodiscard]] MenuApi* menu_api(const ScriptEnv& env);

// Starts the process's menu environment: creates a "mainmenu" environment with its MenuApi
// and the engine's own "gettext" (identity), lets `before_startup` connect the native layer
// and the client, then runs the start-up ("builtin/init"), which dispatches to the menu's
// start script. A ScriptError gives a failure with its message.
[[nodiscard]] Result<std::unique_ptr<ScriptEnv>> start_menu_env(
    App& app, const std::function<void(ScriptEnv& env)>& before_startup);

// A menu text through the "gettext" now on the engine table; nothing when that gives no text.
[[nodiscard]] std::optional<std::string> menu_gettext(const ScriptEnv& env, std::string_view text);
// The translated text, form-escaped; the text itself stands in when gettext gives nothing.
[[nodiscard]] std::string menu_text(const ScriptEnv& env, std::string_view text);

}  // namespace engine
