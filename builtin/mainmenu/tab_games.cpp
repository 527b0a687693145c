#include "builtin/mainmenu/tab_games.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builtin/mainmenu/browser_common.hpp"
#include "builtin/mainmenu/form_writer.hpp"
#include "builtin/mainmenu/shell.hpp"
#include "engine/menu.hpp"
#include "engine/settings.hpp"

namespace builtin::mainmenu {

namespace {

constexpr int browser_tag = 7;
constexpr std::string_view filter_key = "app.subgames.selection";
constexpr std::string_view row_key = "app.subgames.selection.index";
// Played through the native layer at once instead of through the world page.
constexpr std::string_view instant_game = "Sudoku";

struct GamesState {
  std::vector<engine::GameRecord> shown;
  std::string picture;
};

engine::MenuApi& menu_of(const engine::ScriptEnv& env) {
  engine::MenuApi* menu = engine::menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  return *menu;
}

// -88, as a number or as text, marks a game that comes with the app.
bool comes_with_app(const engine::Value& coin) {
  if (std::optional<double> n = coin.as_number()) return *n == -88;
  const std::string* text = coin.as_text();
  return text != nullptr && *text == "-88";
}

std::optional<std::string> game_tag(const engine::ScriptEnv& env, const engine::GameRecord& game) {
  if (game.state == "1") {
    if (comes_with_app(game.coin)) return engine::menu_text(env, "Local");
    return std::nullopt;
  }
  if (game.state == "2") return engine::menu_text(env, "Downloading");
  return engine::menu_text(env, "Free");
}

std::string package_desc(const engine::ScriptEnv& env, const engine::GameRecord& game) {
  if (const auto* fn = env.globals().get<PackageDescFn>(std::string(package_desc_name))) {
    return (*fn)(game.path, game.name);
  }
  return get_package_desc(env, game.path, game.name);
}

std::string package_screenshot(const engine::ScriptEnv& env, const engine::GameRecord& game) {
  if (const auto* fn =
          env.globals().get<PackageScreenshotFn>(std::string(package_screenshot_name))) {
    return (*fn)(game.path);
  }
  return get_package_screenshot(env, game.path);
}

std::string action_button(const engine::GameRecord& game) {
  if (game.state == "0")
    return browser_button(8.75, 5.9, "btn_download", FormText::fixed("Download"));
  if (game.state == "1") {
    const std::string_view caption = game.name == instant_game ? "Play" : "Maps";
    return browser_button(8.75, 5.9, "btn_mp_connect", FormText::fixed(caption));
  }
  return {};
}

std::string build_games_form(const engine::ScriptEnv& env, GamesState& state) {
  send_page_tag(env, browser_tag);
  state.shown = shown_records(menu_of(env).game_list(),
                              read_setting(env, std::string(filter_key)).value_or("All"));
  const std::size_t row =
      highlighted_row(read_setting(env, std::string(row_key)), state.shown.size());

  std::string description;
  const engine::GameRecord* highlighted = record_at(state.shown, row);
  if (highlighted != nullptr && highlighted->id.empty()) highlighted = nullptr;
  if (highlighted != nullptr) {
    write_setting(env, "menu_last_game", highlighted->id);
    description = package_desc(env, *highlighted);
    state.picture = package_screenshot(env, *highlighted);
  }

  std::vector<std::string> rows;
  rows.reserve(state.shown.size());
  for (const engine::GameRecord& game : state.shown) {
    rows.push_back(table_row(engine::form_escape(game.name), game_tag(env, game)));
  }

  constexpr std::array<StylePair, 1> header_font = {{{"font-size", "16"}}};
  std::string form =
      size({12, 7}) + status_bar(FormText::fixed("Subgames")) + browser_panel(0, 6.5);
  form += text({.at = {0.2, 0.2},
                .size = {4, 1},
                .text = FormText::fixed("Installed Subgames:"),
                .style = Style(header_font)});
  form += browser_table_list(0.6, 6.2, rows, row);
  form += browser_panel(7.5, 4.5);
  form += zu_button({.at = {7.65, 0.2},
                     .size = {4.1, 0},
                     .image = FormText::data(state.picture),
                     .name = FormText::fixed("multi_game_bg")});
  form += browser_description(3.4, description);
  if (highlighted != nullptr) form += action_button(*highlighted);
  return form;
}

// The game's own switch for mod configuration goes to the settings store before the game
// is opened or played; a game.conf without it means "true".
void copy_mod_config(engine::ScriptEnv& env, const engine::GameRecord& game) {
  const std::string conf =
      game.path + std::string(1, engine::MenuApi::path_separator()) + "game.conf";
  const std::string value = without_control_characters(
      engine::SettingsFile::read(conf).get("enable_mod_config").value_or("true"));
  write_setting(env, "enable_mod_config", value);
  env.print({engine::Value("update_game_mod_config: " + value)});
}

void route(const engine::ScriptEnv& env, const std::string& id) {
  engine::MenuToolkit* kit = engine::menu_toolkit(env);
  if (kit != nullptr && kit->ui.show_message_box) kit->ui.show_message_box(id);
}

bool handle_games_fields(engine::ScriptEnv& env, GamesState& state, engine::View& view,
                         const engine::Fields& fields) {
  menu_of(env).set_cloud_background(false);

  if (fields.has("btn_mp_connect") || fields.has("key_enter")) {
    if (const engine::GameRecord* selected = selected_playable(env, state.shown)) {
      // A copy: the router redraws the menu, which reads the list anew.
      const engine::GameRecord game = *selected;
      copy_mod_config(env, game);
      if (game.name == instant_game) {
        call_native(env, "set_subgame", {std::string(instant_game)});
        call_native(env, "playThisMap", {std::string(instant_game)});
      } else {
        call_native(env, "set_subgame", {game.id});
        route(env, "singleplayer");
        return true;
      }
    }
  }

  if (store_table_change(env, fields, std::string(row_key), state.shown.size())) return true;

  if (fields.has("btn_download")) {
    const std::size_t row =
        highlighted_row(read_setting(env, std::string(row_key)), state.shown.size());
    const engine::GameRecord* shown = record_at(state.shown, row);
    // A record without an id shows no details, so it is not the one on the page; a record
    // without a download id has nothing to download.
    if (shown != nullptr && !shown->id.empty() && !shown->mid.is_nil()) {
      const engine::Value mid = shown->mid;
      env.print({engine::Value("download: " + mid.to_text())});
      call_native(env, "download_subgame", {mid});
      return true;
    }
  }

  if (engine::has_back_field(fields)) {
    static_cast<void>(view.go_back());
    return true;
  }

  if (fields.has("multi_game_bg")) {
    if (!state.picture.empty()) call_native(env, "showimg", {state.picture});
    return true;
  }
  return false;
}

}  // namespace

engine::Tab make_tab_games(engine::ScriptEnv& env) {
  engine::ScriptEnv* owner = &env;
  auto state = std::make_shared<GamesState>();
  engine::Tab tab;
  tab.name = "games";
  tab.caption = engine::menu_text(env, "Subgames");
  tab.build_form = [owner, state](engine::TabView&, const std::string&, engine::Value&) {
    return build_games_form(*owner, *state);
  };
  tab.handle_fields = [owner, state](engine::View& view, const engine::Fields& fields,
                                     const std::string&, engine::Value&) {
    return handle_games_fields(*owner, *state, view, fields);
  };
  return tab;
}

void load_tab_games(engine::ScriptEnv& env) {
  env.globals().define_value<engine::Tab>(std::string(games_tab_name), make_tab_games(env));
}

}  // namespace builtin::mainmenu
