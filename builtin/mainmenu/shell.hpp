// The menu's shell: the start page's record `tab_main`, the tab view "maintab" that holds the
// system's pages and the outside ones, the router `show_message_box` that opens a page or a
// message view by id, the tab view's event handler, the two package helpers of the subgame
// browser, and `init_globals`, which builds and draws all of it once at load.
//
// The shell keeps no state of its own: the tab view and the pages live in the form toolkit's
// view registry, the colour and texture globals in the environment's globals, and the menu's
// state in the settings store.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/env.hpp"
#include "engine/menu_toolkit.hpp"

namespace builtin::mainmenu {

inline constexpr std::string_view main_tab_view_name = "maintab";
inline constexpr std::string_view default_texture_dir_name = "defaulttexturedir";
inline constexpr std::string_view package_desc_name = "get_package_desc";
inline constexpr std::string_view package_screenshot_name = "get_package_screenshot";

// The page-record globals of the system's pages (engine::Tab values).
inline constexpr std::string_view main_tab_name = "tab_main";
inline constexpr std::string_view games_tab_name = "tab_games";
inline constexpr std::string_view maps_tab_name = "tab_maps";
inline constexpr std::string_view msg_tab_name = "tab_msg";

// The types under which the package helpers are kept in the globals.
using PackageDescFn =
    std::function<std::string(const std::string& path, const std::string& default_text)>;
using PackageScreenshotFn = std::function<std::string(const std::string& path)>;

// The colour globals and `defaulttexturedir` (the shared texture folder's "base/pack/").
void define_menu_globals(engine::ScriptEnv& env);

// The start page's record: id "main", caption "Main" (translated now), with the start page's
// builder, handler and on-change handler.
[[nodiscard]] engine::Tab make_tab_main(engine::ScriptEnv& env);

// The page the router opens for an id: the id itself for the pages it routes to by name,
// "msgview" for any other id but "forum", nothing for an empty id and "forum".
[[nodiscard]] std::optional<std::string> router_target(std::string_view id);

// The router: "refresh_ui_only" only redraws; otherwise the tab of the target is opened over
// the visible view with the id as its page data's `msg`, and the menu is redrawn. With no
// visible view, or no tab for the target, nothing happens.
void show_message_box(engine::ScriptEnv& env, const std::string& id);

// The tab view's event handler: "MenuQuit" closes the menu; every event counts as handled.
bool main_event_handler(engine::ScriptEnv& env, const std::string& event);

// The description in a package folder's content information, form-escaped, unless it is
// blank; else the translated default text; else the translated "No package description
// available". Ready to be put into an element.
[[nodiscard]] std::string get_package_desc(const engine::ScriptEnv& env, const std::string& path,
                                           const std::string& default_text);
// The folder's "screenshot.png" when it can be read, else `defaulttexturedir` followed by
// "no_screenshot.png". A path, not escaped: the caller escapes it into its element.
[[nodiscard]] std::string get_package_screenshot(const engine::ScriptEnv& env,
                                                 const std::string& path);
// Defines both helpers as globals.
void define_package_helpers(engine::ScriptEnv& env);

// The tab view "maintab"; nullptr before init_globals has built it.
[[nodiscard]] std::shared_ptr<engine::TabView> main_tab_view(const engine::ScriptEnv& env);

// Run once at load, after every page is defined: the world list, "menu_last_game", the menu
// textures, the tab view (drawn at once: the start page reaches the client) and the music.
void init_globals(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
