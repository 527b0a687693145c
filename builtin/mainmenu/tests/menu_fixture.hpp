// A main menu started by the system's own scripts, with the recording native layer and the
// client stand-in, over a temporary root and data folder per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builtin/scripts.hpp"
#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/native/menu_client.hpp"
#include "platform/native/native_layer.hpp"
#include "platform/native/scripted_native.hpp"

namespace mainmenu_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = fs::temp_directory_path() /
            ("quillanth-mainmenu-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }
  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative) << text;
  }

 private:
  fs::path path_;
};

class MenuTest : public testing::Test {
 protected:
  MenuTest()
      : app_(engine::AppConfig{.root = dir_.path() / "root",
                               .data = dir_.path() / "data",
                               .seed = 1,
                               .scripts = builtin::scripts(),
                               .mods = {},
                               .code_runner = {}}) {
    dir_.write("root/games/brantoke/game.conf", "name = Brantoke\n");
  }

  ~MenuTest() override {
    client_.reset();
    env_.reset();
  }

  // Starts the menu with the settings given so far.
  void start() {
    native_ = std::make_shared<platform::ScriptedNative>(app_.settings());
    native_->set_translations(translations_);
    auto env = engine::start_menu_env(app_, [this](engine::ScriptEnv& e) {
      platform::install_native(e, native_);
      client_ = std::make_unique<platform::MenuClient>(*engine::menu_api(e));
    });
    ASSERT_TRUE(env.ok()) << env.error();
    env_ = std::move(*env);
  }

  [[nodiscard]] engine::ScriptEnv& env() const { return *env_; }
  [[nodiscard]] engine::MenuApi& menu() const { return *engine::menu_api(*env_); }
  [[nodiscard]] engine::MenuToolkit& kit() const { return *engine::menu_toolkit(*env_); }
  [[nodiscard]] platform::MenuClient& client() const { return *client_; }
  [[nodiscard]] platform::ScriptedNative& native() const { return *native_; }
  [[nodiscard]] engine::Settings& settings() { return app_.settings(); }

  [[nodiscard]] std::string visible_name() const {
    std::shared_ptr<engine::View> view = kit().ui.visible();
    return view ? view->name() : std::string("(none)");
  }
  [[nodiscard]] std::shared_ptr<engine::TabView> tab_view() const {
    return std::dynamic_pointer_cast<engine::TabView>(kit().ui.find("maintab"));
  }
  void route(const std::string& id) const {
    auto router = kit().ui.show_message_box;
    ASSERT_TRUE(router != nullptr);
    router(id);
  }
  void press(const std::string& field) const {
    engine::Status status = client().press(field);
    ASSERT_TRUE(status.ok()) << status.error;
  }
  // The names of the elements of the client's current form.
  [[nodiscard]] std::vector<std::string> element_names() const {
    std::vector<std::string> names;
    for (const engine::FormElement& element : client().elements()) names.push_back(element.name);
    return names;
  }
  // The page tags sent so far, as numbers.
  [[nodiscard]] std::vector<double> page_tags() const {
    std::vector<double> tags;
    for (const engine::Value& tag : native().page_tags())
      tags.push_back(tag.as_number().value_or(0));
    return tags;
  }

  TempDir dir_;
  engine::App app_;
  std::map<std::string, std::string> translations_;
  std::shared_ptr<platform::ScriptedNative> native_;
  std::unique_ptr<platform::MenuClient> client_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

}  // namespace mainmenu_test
