// Builders for menu tests: a temporary folder with an App on it that runs a test's script
// catalogue, a fixture that starts the App's menu environment, and the parts of the small
// menus the tests make (a start tab, the tab view "maintab").
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"

namespace testkit {

// A new temporary folder, removed with all it holds when it goes. An App made from
// app_config has its root in root/ and its data in data/ below it.
class MenuFolder {
 public:
  MenuFolder();
  ~MenuFolder();
  MenuFolder(const MenuFolder&) = delete;
  MenuFolder& operator=(const MenuFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes text to the file at `relative` below the folder, making its folders first.
  void write(const std::filesystem::path& relative, const std::string& text) const;
  // An App's configuration on root/ and data/ with seed 1, the scripts and no mods.
  [[nodiscard]] engine::AppConfig app_config(engine::ScriptCatalogue scripts) const;

 private:
  std::filesystem::path path_;
};

// The scripts of a menu a test makes: the engine's default start-up as "builtin/init" and
// `menu_init` as the menu's start script "builtin/mainmenu/init".
[[nodiscard]] engine::ScriptCatalogue test_menu_scripts(engine::ScriptEntry menu_init);

// A tab "main" captioned "Main" that draws `form` and hands its fields to `handle`.
[[nodiscard]] engine::Tab start_tab(std::string form, engine::Tab::HandleFields handle);

// Adds the tab view "maintab" (14 by 7) holding `tabs` to the environment's
// toolkit (which must be loaded) as the default view, shows it and draws it. Every global
// event goes to `on_event` when one is given; "MenuQuit" then closes the menu.
std::shared_ptr<engine::TabView> show_main_tab_view(
    engine::ScriptEnv& env, const std::vector<engine::Tab>& tabs,
    const std::function<void(const std::string& event)>& on_event = {});

// A test with a menu App: its folder, the App on it running the scripts, and the menu
// environment once start_menu made it. The environment goes before the App.
class MenuAppTest : public testing::Test {
 protected:
  explicit MenuAppTest(engine::ScriptCatalogue scripts);
  ~MenuAppTest() override;

  // Starts the menu environment; `before` (when given) runs before the menu's start script.
  // A start that fails fails the test.
  void start_menu(const std::function<void(engine::ScriptEnv&)>& before);

  [[nodiscard]] engine::ScriptEnv& env() const { return *env_; }
  [[nodiscard]] engine::MenuApi& menu() const { return *engine::menu_api(*env_); }
  [[nodiscard]] engine::MenuToolkit& kit() const { return *engine::menu_toolkit(*env_); }

  MenuFolder dir_;
  engine::App app_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

}  // namespace testkit
