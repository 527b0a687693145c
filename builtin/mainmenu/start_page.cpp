#include "builtin/mainmenu/start_page.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "builtin/mainmenu/form_writer.hpp"
#include "builtin/mainmenu/shell.hpp"
#include "engine/menu.hpp"
#include "platform/menu_pages/pages.hpp"

namespace builtin::mainmenu {

namespace {

// Which drawings show an element: the store's reviewers see no skin or network controls.
enum class Shown { always, outside_review };

struct StartElement {
  Shown shown;
  Place at;
  Extent size;
  std::string_view picture;  // "" gives the default button look
  std::string_view field;
  std::string_view caption;
  std::optional<Style> style;
};

constexpr std::array<StylePair, 1> card_caption_style = {{{"font-size", "32"}}};
constexpr std::array<StylePair, 2> content_caption_style = {
    {{"font-size", "32"}, {"color", "#485b13"}}};
constexpr std::array<StylePair, 0> empty_style = {};

// Each card is its picture followed by a transparent caption button of the same field over
// the picture's lower edge, so pressing either part sends the card's field.
// clang-format off
constexpr std::array<StartElement, 7> start_elements = {{
    {Shown::always, {3.38, 0.5}, {0, 6}, "start_page_play.png", "event_games", "", std::nullopt},
    {Shown::always, {3.38, 5.54}, {4.88, 0.82}, "transparent.png", "event_games", "Play",
     card_caption_style},
    {Shown::always, {8.8, 0.5}, {0, 2.8}, "start_page_map.png", "content_online", "", std::nullopt},
    {Shown::always, {8.8, 2.39}, {4.55, 0.78}, "transparent.png", "content_online", "Content",
     content_caption_style},
    {Shown::outside_review, {0.5, 5.4}, {2.2, 1}, "", "event_skin", "Ky Skin", empty_style},
    {Shown::outside_review, {8.8, 3.7}, {0, 2.8}, "start_page_online.png", "event_multi", "",
     std::nullopt},
    {Shown::outside_review, {8.8, 5.59}, {4.55, 0.78}, "transparent.png", "event_multi",
     "Multiplayer", card_caption_style},
}};
// clang-format on

// The pages the start page's controls open, by field; a later row wins when several fields
// arrive together.
struct StartTarget {
  std::string_view field;
  std::string_view page;
};
constexpr std::array<StartTarget, 3> start_targets = {{
    {"event_skin", "skin"},
    {"event_multi", "multiplayer"},
    {"event_games", "games"},
}};

constexpr std::string_view lan_connect_page = "WifiServerConnectPage";

// While the store reviews the app, "iOS.appinreview" reads "true".
bool app_in_review(const engine::ScriptEnv& env) {
  std::optional<std::string> value = env.engine().setting_get("iOS.appinreview");
  return value && *value == "true";
}

void call_native(engine::ScriptEnv& env, const std::string& operation, engine::Value argument) {
  static_cast<void>(env.engine().call(operation, {std::move(argument)}));
}

std::string write_element(const StartElement& element) {
  return zu_button({.at = element.at,
                    .size = element.size,
                    .image = FormText::fixed(element.picture),
                    .name = FormText::fixed(element.field),
                    .label = FormText::fixed(element.caption),
                    .style = element.style});
}

// The content store dialog over the tab view; false when no store can be built.
bool open_content_store(engine::ScriptEnv& env, engine::View& tabs) {
  engine::MenuToolkit* kit = engine::menu_toolkit(env);
  const auto* create = env.globals().get<engine::DialogFactory>(
      std::string(platform::menu_pages::store_dialog_name));
  if (kit == nullptr || create == nullptr || !*create) return false;
  std::shared_ptr<engine::Dialog> store = (*create)(engine::Value());
  if (!store) return false;
  // A store left open by an earlier visit gives way to the new one.
  kit->ui.remove(store->name());
  store->set_parent(tabs.shared_from_this());
  tabs.hide();
  kit->ui.add(store);
  store->show();
  return true;
}

}  // namespace

std::string build_start_page(engine::ScriptEnv& env) {
  call_native(env, "setpagetag", 1);
  call_native(env, "setIsKVEP", 1);

  engine::EngineTable& engine = env.engine();
  engine.setting_set("kvep.svr.status", "0");
  engine.setting_set("app.subgames.selection", "All");
  engine.setting_set("app.onlinemaps.selection", "All");
  engine.setting_set("app.is.online.svr.connect", "false");

  const bool in_review = app_in_review(env);
  std::string form = status_bar(FormText::none());
  for (const StartElement& element : start_elements) {
    if (element.shown == Shown::outside_review && in_review) continue;
    form += write_element(element);
  }

  call_native(env, "debuglog", "init menu ok");
  return form;
}

bool handle_start_page(engine::ScriptEnv& env, engine::View& view, const engine::Fields& fields,
                       engine::Value& page_data) {
  if (fields.has("event_multi") && app_in_review(env)) {
    show_message_box(env, std::string(lan_connect_page));
    return true;
  }
  if (fields.has("content_online")) {
    call_native(env, "stat_event", "open_content");
    if (!open_content_store(env, view)) {
      env.log().write(engine::LogLevel::warning, "the content store dialog is not available");
    }
    return true;
  }

  std::optional<std::string_view> target;
  for (const StartTarget& row : start_targets) {
    if (fields.has(std::string(row.field))) target = row.page;
  }
  if (fields.has("event_skin")) {
    // An unset index would be stored as a text no skin page can read; the last one stays.
    if (std::optional<std::string> index = env.engine().setting_get("skin.cur_index")) {
      env.engine().setting_set("skin.last_index", *index);
    }
  }
  if (!target) return false;

  auto* tabs = dynamic_cast<engine::TabView*>(&view);
  engine::MenuToolkit* kit = engine::menu_toolkit(env);
  if (tabs == nullptr || kit == nullptr) return false;
  return kit->ui.open_page(*tabs, std::string(*target), tabs->shared_from_this(), page_data) !=
         nullptr;
}

void start_page_changed(engine::ScriptEnv& env, engine::TabChange change) {
  if (change == engine::TabChange::leave) return;
  if (engine::MenuToolkit* kit = engine::menu_toolkit(env)) {
    kit->favourites.clear();
    kit->textures.clear(engine::TextureLayer::header);
    kit->textures.clear(engine::TextureLayer::footer);
  }
  if (engine::MenuApi* menu = engine::menu_api(env)) menu->set_cloud_background(false);
}

}  // namespace builtin::mainmenu
