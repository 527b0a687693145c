// A small menu for the platform's tests: a start tab with text fields, a table and buttons,
// the outside pages in the tab view, and a fixture that starts it with a recording native
// layer and a client.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/menu_pages/pages.hpp"
#include "platform/native/menu_client.hpp"
#include "platform/native/native_layer.hpp"
#include "platform/native/scripted_native.hpp"
#include "platform/testing/menu_session.hpp"
#include "testkit/menu_kit.hpp"

namespace platform_test {

namespace fs = std::filesystem;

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
  engine::load_toolkit(env);
  platform::menu_pages::load_all(env);
  engine::ScriptEnv* owner = &env;
  std::vector<engine::Tab> tabs = {
      testkit::start_tab(start_form, [owner](engine::View& view, const engine::Fields& fields,
                                             const std::string&, engine::Value&) {
        received(*owner).submissions.push_back(describe(fields));
        for (const char* id : {"singleplayer", "content", "multiplayer", "skin", "forum"}) {
          if (fields.has(std::string("open_") + id)) {
            auto& tab_view = static_cast<engine::TabView&>(view);
            return engine::menu_toolkit(*owner)->ui.open_page(
                       tab_view, id, tab_view.shared_from_this(), engine::Value()) != nullptr;
          }
        }
        return fields.has("go");
      })};
  for (std::string_view global :
       {platform::menu_pages::server_tab_name, platform::menu_pages::content_tab_name,
        platform::menu_pages::multiplayer_tab_name, platform::menu_pages::skin_tab_name,
        platform::menu_pages::forum_tab_name}) {
    engine::Tab* tab = env.globals().get<engine::Tab>(std::string(global));
    EXPECT_NE(tab, nullptr) << global;
    if (tab != nullptr) tabs.push_back(*tab);
  }
  testkit::show_main_tab_view(env, tabs);
  env.engine().call("MyAdd", {"debuglog", "init menu ok"});
}

class MenuFixture : public platform_testkit::NativeMenuTest {
 protected:
  MenuFixture() : NativeMenuTest(testkit::test_menu_scripts(&test_menu_init)) {}

  [[nodiscard]] std::vector<std::string>& submissions() const {
    return received(*env_).submissions;
  }
};

}  // namespace platform_test
