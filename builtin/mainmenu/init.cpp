/*
 * Brings the menu up in one straight pass, in which the steps leave globals and toolkit state in
 * the environment for later steps to look up. The page loaders only have to define their records;
 * init_globals then collects the tab records by global name and draws the start page.
 */
#include "builtin/mainmenu/init.hpp"

#include <array>
#include <string>

#include "builtin/common/msgviews.hpp"
#include "builtin/mainmenu/bridge.hpp"
#include "builtin/mainmenu/shell.hpp"
#include "builtin/mainmenu/tab_games.hpp"
#include "builtin/mainmenu/tab_maps.hpp"
#include "builtin/mainmenu/tab_msg.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/menu_pages/pages.hpp"

namespace builtin::mainmenu {

namespace {

namespace pages = platform::menu_pages;

using LoadModule = void (*)(engine::ScriptEnv& env);

// The menu textures belong to the toolkit, loaded before these.
constexpr auto menu_modules = std::to_array<LoadModule>({
    &builtin::common::load_msgviews,
    &pages::load_world_config_dialog,
    &pages::load_content_store,
    &load_tab_msg,
    &pages::load_server_tab,
    &pages::load_multiplayer_tab,
    &load_tab_maps,
    &load_tab_games,
    &pages::load_forum_tab,
    &pages::load_skin_tab,
    &pages::load_content_tab,
    &pages::load_create_world_dialog,
    &pages::load_delete_content_dialog,
    &pages::load_delete_world_dialog,
    &pages::load_rename_modpack_dialog,
});

}  // namespace

void run(engine::ScriptEnv& env) {
  // The start-up fills the settings shorthands before any environment's scripts run.
  ENGINE_ASSERT(env.engine().setting_get && env.engine().setting_set);
  register_bridge(env);
  define_menu_globals(env);
  engine::MenuToolkit& kit = engine::load_toolkit(env);
  for (LoadModule load : menu_modules) load(env);

  // Has to come before init_globals, which looks this global up as the first tab. Without it the
  // tab is logged as undefined and left out.
  env.globals().define_value<engine::Tab>(std::string(main_tab_name), make_tab_main(env));
  engine::ScriptEnv* owner = &env;
  // The callback keeps a plain pointer, so the environment must outlive the toolkit's use of it.
  kit.ui.show_message_box = [owner](const std::string& id) { show_message_box(*owner, id); };
  init_globals(env);
  define_package_helpers(env);
}

}  // namespace builtin::mainmenu
