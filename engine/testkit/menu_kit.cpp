/*
 * Gives menu tests their disk folder, script catalogue, tabs and running menu. The fixture builds
 * its App on a folder's configuration, and start_menu then makes the environment that its
 * accessors dereference, so it has to succeed before they are used. The tab helpers build views
 * for an environment whose toolkit is already loaded.
 */
#include "testkit/menu_kit.hpp"

#include <system_error>
#include <utility>

#include "testkit/test_app.hpp"

namespace testkit {

namespace fs = std::filesystem;

MenuFolder::MenuFolder() : path_(make_temp_root("quillanth-menu-")) {}

MenuFolder::~MenuFolder() {
  // The error_code overload reports a failed removal instead of throwing; an exception leaving a
  // destructor would end the whole test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void MenuFolder::write(const fs::path& relative, const std::string& text) const {
  write_file(path_ / relative, text);
}

engine::AppConfig MenuFolder::app_config(engine::ScriptCatalogue scripts) const {
  return engine::AppConfig{.root = path_ / "root",
                           .data = path_ / "data",
                           .seed = 1,
                           .scripts = std::move(scripts),
                           .mods = {},
                           .code_runner = {}};
}

engine::ScriptCatalogue test_menu_scripts(engine::ScriptEntry menu_init) {
  return {{"builtin/init", &engine::startup::default_startup},
          {"builtin/mainmenu/init", menu_init}};
}

engine::Tab start_tab(std::string form, engine::Tab::HandleFields handle) {
  engine::Tab tab;
  tab.name = "main";
  tab.caption = "Main";
  // The closure owns the form text and returns a copy, so the tab can be drawn any number of
  // times.
  tab.build_form = [form = std::move(form)](engine::TabView&, const std::string&, engine::Value&) {
    return form;
  };
  tab.handle_fields = std::move(handle);
  return tab;
}

std::shared_ptr<engine::TabView> show_main_tab_view(
    engine::ScriptEnv& env, const std::vector<engine::Tab>& tabs,
    const std::function<void(const std::string& event)>& on_event) {
  engine::MenuToolkit* kit = engine::menu_toolkit(env);
  ENGINE_ASSERT(kit != nullptr);
  auto view =
      std::make_shared<engine::TabView>("maintab", engine::FormSize{14, 7}, engine::FormSize{0, 0});
  for (const engine::Tab& tab : tabs) view->add(tab);
  // The handler keeps a bare pointer, so the environment must outlive the view.
  engine::ScriptEnv* owner = &env;
  view->set_global_event_handler([owner, on_event](engine::TabView&, const std::string& event) {
    if (on_event) on_event(event);
    if (event == "MenuQuit") engine::menu_api(*owner)->close();
    return true;
  });
  kit->ui.add(view);
  kit->ui.set_default("maintab");
  view->show();
  kit->ui.redraw();
  return view;
}

// dir_ is declared before app_: the folder exists when the App is made and is removed after the
// App is gone.
MenuAppTest::MenuAppTest(engine::ScriptCatalogue scripts)
    : app_(dir_.app_config(std::move(scripts))) {}

MenuAppTest::~MenuAppTest() {
  env_.reset();
}

void MenuAppTest::start_menu(const std::function<void(engine::ScriptEnv&)>& before) {
  auto env = engine::start_menu_env(app_, [&before](engine::ScriptEnv& menu_env) {
    if (before) before(menu_env);
  });
  // A failed assertion returns from this method only: the test body runs on with env_ unchanged.
  ASSERT_TRUE(env.ok()) << env.error();
  env_ = std::move(*env);
}

}  // namespace testkit
