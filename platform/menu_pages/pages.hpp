// The menu pages and dialogs that the menu's shell opens but does not define: the
// single-player world page, the multiplayer, skin, content and forum pages, the content
// store dialog, and the world configuration, world creation, content deletion, world
// deletion and modpack renaming dialogs.
//
// Each load_* function is one menu module: it defines its page record (an engine::Tab) or
// its dialog constructor (an engine::DialogFactory) in the menu environment's globals under
// the name below, for the shell to pick up. Every page and dialog goes back to the view it
// was opened over on "cancel", "btn_quit" or "MenuQuit". They need the environment's
// MenuApi and toolkit (loaded first; a broken contract otherwise). Every text taken from
// data is form-escaped.
#pragma once

#include <string_view>

#include "engine/env.hpp"
#include "engine/menu_toolkit.hpp"

namespace platform::menu_pages {

inline constexpr std::string_view server_tab_name = "tab_server";  // id "singleplayer"
inline constexpr std::string_view multiplayer_tab_name = "tab_multiplayer";
inline constexpr std::string_view skin_tab_name = "tab_skin";
inline constexpr std::string_view content_tab_name = "tab_content";
inline constexpr std::string_view forum_tab_name = "tab_forum";
inline constexpr std::string_view store_dialog_name = "create_store_dlg";
inline constexpr std::string_view world_config_dialog_name = "create_configure_world_dlg";
inline constexpr std::string_view create_world_dialog_name = "create_create_world_dlg";
inline constexpr std::string_view delete_content_dialog_name = "create_delete_content_dlg";
inline constexpr std::string_view delete_world_dialog_name = "create_delete_world_dlg";
inline constexpr std::string_view rename_modpack_dialog_name = "create_rename_modpack_dlg";

// Field names of the world page. Its "More Maps" button opens the online-map browser (the
// tab "maps" of the toolkit's default view) over the world page.
inline constexpr std::string_view world_table_field = "sp_worlds";
inline constexpr std::string_view play_world_field = "play";
inline constexpr std::string_view more_maps_field = "btn_more_maps";

// The page records, for a shell (or a test) that wants them without the globals.
[[nodiscard]] engine::Tab server_tab(engine::ScriptEnv& env);
[[nodiscard]] engine::Tab multiplayer_tab(engine::ScriptEnv& env);
[[nodiscard]] engine::Tab skin_tab(engine::ScriptEnv& env);
[[nodiscard]] engine::Tab content_tab(engine::ScriptEnv& env);
[[nodiscard]] engine::Tab forum_tab(engine::ScriptEnv& env);

// The modules, each defining its global.
void load_world_config_dialog(engine::ScriptEnv& env);
void load_content_store(engine::ScriptEnv& env);
void load_server_tab(engine::ScriptEnv& env);
void load_multiplayer_tab(engine::ScriptEnv& env);
void load_forum_tab(engine::ScriptEnv& env);
void load_skin_tab(engine::ScriptEnv& env);
void load_content_tab(engine::ScriptEnv& env);
void load_create_world_dialog(engine::ScriptEnv& env);
void load_delete_content_dialog(engine::ScriptEnv& env);
void load_delete_world_dialog(engine::ScriptEnv& env);
void load_rename_modpack_dialog(engine::ScriptEnv& env);

// Every module above in the shell's load order.
void load_all(engine::ScriptEnv& env);

}  // namespace platform::menu_pages
