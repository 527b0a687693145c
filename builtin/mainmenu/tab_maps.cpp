#include "builtin/mainmenu/tab_maps.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builtin/common/file_exists.hpp"
#include "builtin/mainmenu/browser_common.hpp"
#include "builtin/mainmenu/form_writer.hpp"
#include "builtin/mainmenu/shell.hpp"
#include "engine/menu.hpp"

namespace builtin::mainmenu {

namespace {

constexpr int browser_tag = 7;
constexpr std::string_view filter_key = "app.onlinemaps.selection";
constexpr std::string_view row_key = "app.onlinemaps.selection.index";
constexpr std::string_view next_page_key = "app.onlinemaps.can.next.page";
constexpr std::string_view default_picture = "unknown_maps.jpg";

// One map as the native layer reports it, with the texts it left out as nothing.
struct MapEntry {
  std::optional<std::string> name;
  std::optional<std::string> desc;
  std::string state;
  std::optional<std::string> screenshot;
  engine::Value mid;
};

struct MapsState {
  std::vector<MapEntry> shown;
  std::string picture;
};

// A text field of a record; a number stands for its text, anything else for nothing.
std::optional<std::string> record_text(const engine::Value& record, const std::string& key) {
  const engine::Value& value = record[key];
  if (const std::string* text = value.as_text()) return *text;
  if (value.is_number()) return value.to_text();
  return std::nullopt;
}

std::vector<MapEntry> read_maps(const engine::ScriptEnv& env) {
  std::vector<MapEntry> maps;
  const engine::Value list = call_native(env, "get_onlinemaps");
  const engine::Table* table = list.as_table();
  if (table == nullptr) return maps;
  for (std::size_t i = 1; i <= table->length(); ++i) {
    const engine::Value& record = table->get(engine::Value(i));
    if (!record.is_table()) continue;
    maps.push_back(MapEntry{.name = record_text(record, "name"),
                            .desc = record_text(record, "desc"),
                            .state = record_text(record, "state").value_or(""),
                            .screenshot = record_text(record, "screenshot"),
                            .mid = record["mid"]});
  }
  return maps;
}

bool has_name(const MapEntry& map) {
  return map.name && !map.name->empty();
}

bool can_download(const MapEntry& map) {
  return has_name(map) && !map.mid.is_nil();
}

bool picture_exists(const engine::ScriptEnv& env, const std::string& path) {
  if (const auto* fn = env.globals().get<builtin::FileExistsFn>("file_exists")) return (*fn)(path);
  return builtin::file_exists(path);
}

std::string map_picture(const engine::ScriptEnv& env, const MapEntry& map) {
  if (map.screenshot && !map.screenshot->empty() && picture_exists(env, *map.screenshot)) {
    return *map.screenshot;
  }
  return std::string(default_picture);
}

std::string map_tag(const engine::ScriptEnv& env, const MapEntry& map) {
  if (map.state == "1") return engine::menu_text(env, "Downloaded");
  if (map.state == "2") return engine::menu_text(env, "Downloading");
  return engine::menu_text(env, "Free");
}

std::string action_button(const MapEntry& map) {
  if (map.state == "0")
    return browser_button(8.75, 5.9, "btn_download", FormText::fixed("Download"));
  if (map.state == "1") return browser_button(8.75, 5.9, "btn_mp_connect", FormText::fixed("Play"));
  return {};
}

std::string build_maps_form(engine::ScriptEnv& env, MapsState& state) {
  send_page_tag(env, browser_tag);
  env.print({engine::Value("init online map")});
  const std::string filter = read_setting(env, std::string(filter_key)).value_or("All");
  state.shown = shown_records(read_maps(env), filter);
  const std::size_t row =
      highlighted_row(read_setting(env, std::string(row_key)), state.shown.size());

  std::string description;
  const MapEntry* highlighted = record_at(state.shown, row);
  if (highlighted != nullptr && !has_name(*highlighted)) highlighted = nullptr;
  if (highlighted != nullptr) {
    description = engine::form_escape(highlighted->desc.value_or(""));
    state.picture = map_picture(env, *highlighted);
  }

  std::vector<std::string> rows;
  rows.reserve(state.shown.size());
  for (const MapEntry& map : state.shown) {
    rows.push_back(table_row(engine::form_escape(map.name.value_or("")), map_tag(env, map)));
  }

  std::string form =
      size({12, 7}) + status_bar(FormText::fixed("More Maps")) + browser_panel(0, 6.5);
  form += browser_table_list(0.3, 5.5, rows, row);
  form += browser_button(3.8, 5.9, "map_selection", FormText::data(filter));
  form += browser_panel(7.5, 4.5);
  form += zu_button({.at = {7.65, 0.2},
                     .size = {4.1, 4.1},
                     .image = FormText::data(state.picture),
                     .name = FormText::fixed("multi_world_bg")});
  form += browser_description(4.4, description);
  if (highlighted != nullptr) form += action_button(*highlighted);
  if (read_setting_flag(env, std::string(next_page_key))) {
    form += browser_button(0.7, 5.9, "btn_nextpage", FormText::fixed("More"));
  }
  return form;
}

bool handle_maps_fields(engine::ScriptEnv& env, MapsState& state, engine::View& view,
                        const engine::Fields& fields) {
  engine::MenuApi* menu = engine::menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  menu->set_cloud_background(false);

  if (fields.has("btn_mp_connect") || fields.has("key_enter")) {
    const MapEntry* selected = selected_playable(env, state.shown);
    if (selected != nullptr && has_name(*selected)) {
      call_native(env, "playThisMap", {*selected->name});
      return true;
    }
  }

  if (store_table_change(env, fields, std::string(row_key), state.shown.size())) return true;

  if (fields.has("map_selection")) {
    const std::string filter = read_setting(env, std::string(filter_key)).value_or("All");
    write_setting(env, std::string(filter_key), next_filter(filter));
    write_setting(env, std::string(row_key), "1");
    return true;
  }

  // The download is not reported handled: the page shows the new state at the next event.
  if (fields.has("btn_download")) {
    const std::size_t row =
        highlighted_row(read_setting(env, std::string(row_key)), state.shown.size());
    const MapEntry* shown = record_at(state.shown, row);
    if (shown != nullptr && can_download(*shown)) {
      const engine::Value mid = shown->mid;
      env.print({engine::Value("download: " + mid.to_text())});
      env.print({engine::Value("do download: " + mid.to_text())});
      call_native(env, "download_map", {mid});
    }
  }

  if (engine::has_back_field(fields)) {
    static_cast<void>(view.go_back());
    return true;
  }

  if (fields.has("btn_nextpage")) {
    call_native(env, "get_onlinemaps_next");
    return true;
  }

  if (fields.has("multi_world_bg")) {
    if (!state.picture.empty()) call_native(env, "showimg", {state.picture});
    return true;
  }
  return false;
}

}  // namespace

engine::Tab make_tab_maps(engine::ScriptEnv& env) {
  engine::ScriptEnv* owner = &env;
  auto state = std::make_shared<MapsState>();
  engine::Tab tab;
  tab.name = "maps";
  tab.caption = engine::menu_text(env, "More Maps");
  tab.build_form = [owner, state](engine::TabView&, const std::string&, engine::Value&) {
    return build_maps_form(*owner, *state);
  };
  tab.handle_fields = [owner, state](engine::View& view, const engine::Fields& fields,
                                     const std::string&, engine::Value&) {
    return handle_maps_fields(*owner, *state, view, fields);
  };
  return tab;
}

void load_tab_maps(engine::ScriptEnv& env) {
  env.globals().define_value<engine::Tab>(std::string(maps_tab_name), make_tab_maps(env));
}

}  // namespace builtin::mainmenu
