/*
 * Gathers the menu's pages into one tab view and routes page requests to it. While the menu loads,
 * records and texts are put in the environment's globals; init_globals then reads the tab records,
 * builds the view and draws it. Later, show_message_box turns an id into one of that view's tabs
 * and opens it over the visible view. The callbacks made here hold a plain pointer to the
 * environment, so it must outlive whatever keeps them.
 */
#include "builtin/mainmenu/shell.hpp"

#include <array>
#include <utility>

#include "builtin/common/file_exists.hpp"
#include "builtin/mainmenu/start_page.hpp"
#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/menu.hpp"
#include "engine/value.hpp"
#include "platform/menu_pages/pages.hpp"

namespace builtin::mainmenu {

namespace {

struct ColourGlobal {
  std::string_view name;
  std::string_view value;
};

// Read by the pages outside the system only.
constexpr std::array<ColourGlobal, 4> colour_globals = {{
    {"cb_color_grey", "#AAAAAA"},
    {"cb_color_blue", "#6389FF"},
    {"cb_color_green", "#72FF63"},
    {"cb_color_dark_green", "#25C191"},
}};

// The pages the router opens by their own id; none of the tab view's tabs is "weapons" or
// "recommand_game", so those open nothing.
constexpr std::array<std::string_view, 6> routed_by_name = {
    "content", "singleplayer", "multiplayer", "skin", "weapons", "recommand_game",
};

// The tab view's tabs by their page-record globals, in tab order; the message tab is added
// after the tab view has become the default view.
constexpr std::array<std::string_view, 8> first_tabs = {
    main_tab_name,
    platform::menu_pages::multiplayer_tab_name,
    platform::menu_pages::server_tab_name,
    platform::menu_pages::skin_tab_name,
    platform::menu_pages::forum_tab_name,
    maps_tab_name,
    games_tab_name,
    platform::menu_pages::content_tab_name,
};

constexpr std::string_view default_game = "brantoke";

// For callers that cannot go on without the toolkit. main_tab_view tests for null itself, so it
// can also be asked before the toolkit is loaded.
engine::MenuToolkit& toolkit_of(const engine::ScriptEnv& env) {
  engine::MenuToolkit* kit = engine::menu_toolkit(env);
  ENGINE_ASSERT(kit != nullptr);
  return *kit;
}

engine::MenuApi& menu_of(const engine::ScriptEnv& env) {
  engine::MenuApi* menu = engine::menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  return *menu;
}

// A missing page costs only its own tab: the error is logged and the rest of the menu still comes
// up. The global name merely finds the record; inside the view the tab goes by its own name, which
// has to be unique there.
void add_tab(engine::ScriptEnv& env, engine::TabView& tabs, std::string_view global) {
  const engine::Tab* tab = env.globals().get<engine::Tab>(std::string(global));
  if (tab == nullptr) {
    env.log().error("menu page " + std::string(global) + " is not defined; its tab is left out");
    return;
  }
  if (!tabs.add(*tab)) env.log().error("menu tab " + tab->name + " is defined twice");
}

// An existing choice is kept. Otherwise the "default_game" setting is stored, and with neither
// setting present "brantoke" is.
void fill_last_game(engine::ScriptEnv& env) {
  engine::EngineTable& engine = env.engine();
  if (engine.setting_get("menu_last_game")) return;
  engine.setting_set("menu_last_game",
                     engine.setting_get("default_game").value_or(std::string(default_game)));
}

std::shared_ptr<engine::TabView> build_main_tab_view(engine::ScriptEnv& env) {
  auto tabs = std::make_shared<engine::TabView>(std::string(main_tab_view_name),
                                                engine::FormSize{14, 7}, engine::FormSize{0, 0});
  tabs->remember_last_tab(false);
  engine::MenuToolkit& kit = toolkit_of(env);
  // Registers the view under the name that main_tab_view searches for. The registry and the caller
  // share the same object, so the tabs added below show up in both.
  kit.ui.add(tabs);
  for (std::string_view global : first_tabs) add_tab(env, *tabs, global);
  engine::ScriptEnv* owner = &env;
  tabs->set_global_event_handler([owner](engine::TabView&, const std::string& event) {
    return main_event_handler(*owner, event);
  });
  tabs->set_fixed_size(false);
  kit.ui.set_default(std::string(main_tab_view_name));
  add_tab(env, *tabs, msg_tab_name);
  return tabs;
}

}  // namespace

void define_menu_globals(engine::ScriptEnv& env) {
  for (const ColourGlobal& colour : colour_globals) {
    env.globals().define_value<std::string>(std::string(colour.name), std::string(colour.value));
  }
  const std::string sep(1, engine::MenuApi::path_separator());
  // The value ends with a separator because file names are appended to it directly. With "/" and a
  // shared folder "/share" it is "/share/base/pack/", and get_package_screenshot adds
  // "no_screenshot.png" to that.
  env.globals().define_value<std::string>(
      std::string(default_texture_dir_name),
      menu_of(env).shared_texture_dir() + sep + "base" + sep + "pack" + sep);
}

// The callbacks adapt the toolkit's signatures to the start page's functions and drop the
// arguments those don't take, such as the two strings of on_change.
engine::Tab make_tab_main(engine::ScriptEnv& env) {
  engine::ScriptEnv* owner = &env;
  engine::Tab tab;
  tab.name = "main";
  tab.caption = engine::menu_text(env, "Main");
  tab.build_form = [owner](engine::TabView&, const std::string&, engine::Value&) {
    return build_start_page(*owner);
  };
  tab.handle_fields = [owner](engine::View& view, const engine::Fields& fields, const std::string&,
                              engine::Value& page_data) {
    return handle_start_page(*owner, view, fields, page_data);
  };
  tab.on_change = [owner](engine::TabChange change, const std::string&, const std::string&) {
    start_page_changed(*owner, change);
  };
  return tab;
}

// "skin" gives "skin", while an unlisted id such as "WifiServerConnectPage" gives "msgview".
// "games" is unlisted too, so here it would open the message tab; the start page opens its games
// tab through open_page instead.
std::optional<std::string> router_target(std::string_view id) {
  if (id.empty() || id == "forum") return std::nullopt;
  for (std::string_view name : routed_by_name) {
    if (id == name) return std::string(id);
  }
  return std::string("msgview");
}

void show_message_box(engine::ScriptEnv& env, const std::string& id) {
  engine::MenuToolkit& kit = toolkit_of(env);
  // Tested ahead of the routing, since router_target would send this id to "msgview" like any
  // other unlisted one.
  if (id == "refresh_ui_only") {
    kit.ui.redraw();
    return;
  }
  const std::optional<std::string> target = router_target(id);
  std::shared_ptr<engine::View> visible = kit.ui.visible();
  if (!visible || !target) return;
  std::shared_ptr<engine::TabView> tabs = main_tab_view(env);
  // A tab that add_tab left out at load also ends here, without a log entry or a redraw.
  if (!tabs || tabs->find_tab(*target) == nullptr) return;

  engine::Table data;
  data.set("msg", id);
  kit.ui.open_page(*tabs, *target, visible, engine::Value(std::move(data)));
  kit.ui.redraw();
}

bool main_event_handler(engine::ScriptEnv& env, const std::string& event) {
  if (event == "MenuQuit") menu_of(env).close();
  return true;
}

// The result is ready for an element on each path: the first two escape it here, the last relies
// on menu_text. Callers should wrap it with FormText::escaped, as FormText::data would escape it a
// second time.
std::string get_package_desc(const engine::ScriptEnv& env, const std::string& path,
                             const std::string& default_text) {
  const std::string description = menu_of(env).content_info(path).description;
  // Trimming serves only the test for blank text; a description that passes is returned with its
  // own outer spaces.
  if (!engine::trim(description).empty()) return engine::form_escape(description);
  if (std::optional<std::string> translated = engine::menu_gettext(env, default_text)) {
    return engine::form_escape(*translated);
  }
  return engine::menu_text(env, "No package description available");
}

std::string get_package_screenshot(const engine::ScriptEnv& env, const std::string& path) {
  std::string screenshot = path + engine::MenuApi::path_separator() + "screenshot.png";
  if (builtin::file_exists(screenshot)) return screenshot;
  // Read at each call, so the global's current value counts. If it is not defined, the result is
  // the bare "no_screenshot.png".
  const auto* dir = env.globals().get<std::string>(std::string(default_texture_dir_name));
  return (dir != nullptr ? *dir : std::string()) + "no_screenshot.png";
}

void define_package_helpers(engine::ScriptEnv& env) {
  const engine::ScriptEnv* owner = &env;
  // The explicit type turns the lambda into the std::function alias, the type under which readers
  // have to ask for this global.
  env.globals().define_value<PackageDescFn>(
      std::string(package_desc_name),
      [owner](const std::string& path, const std::string& default_text) {
        return get_package_desc(*owner, path, default_text);
      });
  env.globals().define_value<PackageScreenshotFn>(
      std::string(package_screenshot_name),
      [owner](const std::string& path) { return get_package_screenshot(*owner, path); });
}

std::shared_ptr<engine::TabView> main_tab_view(const engine::ScriptEnv& env) {
  engine::MenuToolkit* kit = engine::menu_toolkit(env);
  if (kit == nullptr) return nullptr;
  // The cast gives nullptr both for a name that is not registered and for a view that is no
  // TabView, so callers need a single check.
  return std::dynamic_pointer_cast<engine::TabView>(kit->ui.find(std::string(main_tab_view_name)));
}

// The order matters: the first drawing runs the start page's builder, so the world list, the last
// game and the textures are set up before the tab view is built and shown. The page records must
// be in the globals by then, since tabs are collected only during this call.
void init_globals(engine::ScriptEnv& env) {
  engine::MenuToolkit& kit = toolkit_of(env);
  kit.selected_world = 0;
  kit.worlds.emplace(engine::make_world_list(menu_of(env)));
  fill_last_game(env);
  kit.textures.init();

  std::shared_ptr<engine::TabView> tabs = build_main_tab_view(env);
  tabs->show();
  kit.ui.redraw();

  menu_of(env).play_sound("main_menu", true);
}

}  // namespace builtin::mainmenu
