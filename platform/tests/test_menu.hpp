// A small menu for the platform's tests: a start tab with text fields, a table and buttons,
// the outside pages in the tab view, and a fixture that starts it with a recording native
// layer and a client.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/menu_pages/pages.hpp"
#include "platform/native/menu_client.hpp"
#include "platform/native/native_layer.hpp"
#include "platform/native/scripted_native.hpp"

namespace platform_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ =
        fs::temp_directory_path() / ("quillanth-platform-" + std::string(info->test_suite_name()) +
                                     "-" + info->name() + "-" + std::to_string(::getpid()));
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

// What the start tab received, one line per submission: "name=value" joined by " ".
struct Received {
  std::vector<std::string> submissions;
};

inline Received& received(engine::ScriptEnv& env) {
  if (env.globals().get<Received>("received") == nullptr) {
    env.globals().define_value<Received>("received", Received{});
  }
  return *env.globals().get<Received>("received");
}

inline std::string describe(const engine::Fields& fields) {
  std::vector<std::string> parts;
  for (const auto& [name, value] : fields.entries()) parts.push_back(name + "=" + value);
  return engine::join(parts, " ");
}

inline constexpr const char* start_form =
    "field[1,1;3,0.5;name;Name;Sam]"
    "field[1,2;3,0.5;port;;30000]"
    "tablecolumns[text]"
    "table[1,3;4,3;list;a,b\\,c,d;2]"
    "zu_button[1,6;2,0.8;;go;Go]"
    "zu_button[3,5;2,2;pic.png;card;]"
    "zu_button[3,6.5;2,0.8;transparent.png;card;Card]"
    "text[5,1;4,1;;before;]"
    "text[5,2;4,1;;__asset_status__;]";

inline void test_menu_init(engine::ScriptEnv& env) {
  // The bridge of a real menu calls the dispatcher while it loads.
  env.engine().call("MyAdd", {"setpagetag", 1});
  engine::MenuToolkit& kit = engine::load_toolkit(env);
  platform::menu_pages::load_all(env);
  engine::ScriptEnv* owner = &env;
  auto tabs =
      std::make_shared<engine::TabView>("maintab", engine::FormSize{14, 7}, engine::FormSize{0, 0});
  engine::Tab main;
  main.name = "main";
  main.caption = "Main";
  main.build_form = [](engine::TabView&, const std::string&, engine::Value&) {
    return std::string(start_form);
  };
  main.handle_fields = [owner](engine::View& view, const engine::Fields& fields, const std::string&,
                               engine::Value&) {
    received(*owner).submissions.push_back(describe(fields));
    for (const char* id : {"singleplayer", "content", "multiplayer", "skin", "forum"}) {
      if (fields.has(std::string("open_") + id)) {
        auto& tab_view = static_cast<engine::TabView&>(view);
        return engine::menu_toolkit(*owner)->ui.open_page(tab_view, id, tab_view.shared_from_this(),
                                                          engine::Value()) != nullptr;
      }
    }
    return fields.has("go");
  };
  tabs->add(main);
  for (std::string_view global :
       {platform::menu_pages::server_tab_name, platform::menu_pages::content_tab_name,
        platform::menu_pages::multiplayer_tab_name, platform::menu_pages::skin_tab_name,
        platform::menu_pages::forum_tab_name}) {
    engine::Tab* tab = env.globals().get<engine::Tab>(std::string(global));
    EXPECT_NE(tab, nullptr) << global;
    if (tab != nullptr) tabs->add(*tab);
  }
  tabs->set_global_event_handler([owner](engine::TabView&, const std::string& event) {
    if (event == "MenuQuit") engine::menu_api(*owner)->close();
    return true;
  });
  kit.ui.add(tabs);
  kit.ui.set_default("maintab");
  tabs->show();
  kit.ui.redraw();
  env.engine().call("MyAdd", {"debuglog", "init menu ok"});
}

class MenuFixture : public testing::Test {
 protected:
  MenuFixture()
      : app_(engine::AppConfig{.root = dir_.path() / "root",
                               .data = dir_.path() / "data",
                               .seed = 1,
                               .scripts = {{"builtin/init", &engine::startup::default_startup},
                                           {"builtin/mainmenu/init", &test_menu_init}},
                               .mods = {},
                               .code_runner = {}}) {}

  ~MenuFixture() override {
    client_.reset();
    env_.reset();
  }

  void start() {
    native_ = std::make_shared<platform::ScriptedNative>(app_.settings());
    auto env = engine::start_menu_env(app_, [this](engine::ScriptEnv& e) {
      platform::install_native(e, native_);
      client_ = std::make_unique<platform::MenuClient>(*engine::menu_api(e));
    });
    ASSERT_TRUE(env.ok()) << env.error();
    env_ = std::move(*env);
  }

  [[nodiscard]] engine::MenuApi& menu() const { return *engine::menu_api(*env_); }
  [[nodiscard]] engine::MenuToolkit& kit() const { return *engine::menu_toolkit(*env_); }
  [[nodiscard]] std::vector<std::string>& submissions() const {
    return received(*env_).submissions;
  }
  [[nodiscard]] platform::MenuClient& client() const { return *client_; }

  TempDir dir_;
  engine::App app_;
  std::shared_ptr<platform::ScriptedNative> native_;
  std::unique_ptr<platform::MenuClient> client_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

}  // namespace platform_test
