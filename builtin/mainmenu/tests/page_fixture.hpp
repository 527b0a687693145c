// A running menu for the page tests: the system's start-up and menu scripts in a menu
// environment, with the recording native layer behind the bridge and the client stand-in
// drawing every form. The shipped content lies in a temporary root whose games the test
// writes; the data folder is a temporary folder too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builtin/mainmenu/shell.hpp"
#include "builtin/scripts.hpp"
#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/native/menu_client.hpp"
#include "platform/native/native_layer.hpp"
#include "platform/native/scripted_native.hpp"
#include "platform/testing/menu_session.hpp"

namespace page_test {

namespace fs = std::filesystem;

class PageTest : public platform_testkit::NativeMenuTest {
 protected:
  // Writes an installed game under the root; call before start().
  void add_installed_game(const std::string& id, const std::string& conf) {
    dir_.write(fs::path("root") / "games" / id / "game.conf", conf);
  }
  [[nodiscard]] fs::path game_dir(const std::string& id) const {
    return dir_.path() / "root" / "games" / id;
  }

  PageTest() : NativeMenuTest(builtin::scripts()) {}

  [[nodiscard]] engine::Settings& settings() { return app_.settings(); }
  [[nodiscard]] const engine::Settings& settings() const { return app_.settings(); }
  [[nodiscard]] engine::ViewRegistry& ui() const { return kit().ui; }

  // Opens a tab of "maintab" over the visible view and draws it, as a page outside does.
  void open_tab(const std::string& id, engine::Value page_data = {}) {
    auto tabs = builtin::mainmenu::main_tab_view(env());
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(ui().open_page(*tabs, id, ui().visible(), std::move(page_data)), nullptr) << id;
    ui().redraw();
  }
  void route(const std::string& id) {
    ASSERT_TRUE(ui().show_message_box);
    ui().show_message_box(id);
  }
  // Submits fields as the client would, whether or not the form offers them.
  void submit(const engine::Fields& fields) { menu().handle_buttons(fields); }

  [[nodiscard]] std::string visible_name() const {
    auto visible = ui().visible();
    return visible ? visible->name() : std::string();
  }

  // The elements of the current form with this name, in order.
  [[nodiscard]] std::vector<engine::FormElement> elements(const std::string& name) const {
    std::vector<engine::FormElement> found;
    for (const engine::FormElement& element : client().elements()) {
      if (element.name == name) found.push_back(element);
    }
    return found;
  }
  // The buttons of the current form as "field caption" texts.
  [[nodiscard]] std::vector<std::string> buttons() const {
    std::vector<std::string> found;
    for (const engine::FormElement& element : elements("zu_button")) {
      found.push_back(element.field(3) + " " + element.field(4));
    }
    return found;
  }
  [[nodiscard]] bool has_button(const std::string& field) const {
    for (const engine::FormElement& element : elements("zu_button")) {
      if (element.field(3) == field) return true;
    }
    return false;
  }
  [[nodiscard]] std::optional<engine::FormElement> button(const std::string& field) const {
    for (const engine::FormElement& element : elements("zu_button")) {
      if (element.field(3) == field) return element;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::vector<std::string> rows() const {
    return client().table_rows("online_maps").value_or(std::vector<std::string>{});
  }
  [[nodiscard]] std::optional<int> selected_row() const {
    auto tables = elements("table");
    if (tables.empty()) return std::nullopt;
    return std::stoi(tables.front().field(4));
  }
  [[nodiscard]] std::optional<std::string> setting(const std::string& key) const {
    return settings().get(key);
  }
  // The console lines printed since the last call.
  [[nodiscard]] std::vector<std::string> new_console() {
    const std::vector<std::string>& all = env().console().lines();
    std::vector<std::string> lines(all.begin() + static_cast<long>(console_seen_), all.end());
    console_seen_ = all.size();
    return lines;
  }
  // Puts `answer` in front of the native dispatcher for one operation: it sees the
  // operation's arguments first and answers instead of the native layer. Other operations
  // reach the native layer as before.
  void intercept(const std::string& op, engine::Function answer) {
    const engine::Function* current = env().engine().fn(std::string(platform::dispatcher_name));
    ASSERT_NE(current, nullptr);
    engine::Function forward = *current;
    env().engine().set_fn(std::string(platform::dispatcher_name),
                          [op, answer, forward](const engine::ValueList& args) {
                            if (!args.empty() && args.front() == engine::Value(op)) {
                              return answer(engine::ValueList(args.begin() + 1, args.end()));
                            }
                            return forward(args);
                          });
  }
  // The native calls made since the last call, by name.
  [[nodiscard]] std::vector<std::string> new_calls() {
    std::vector<std::string> names = native().call_names();
    std::vector<std::string> fresh(names.begin() + static_cast<long>(calls_seen_), names.end());
    calls_seen_ = names.size();
    return fresh;
  }
  void forget_calls() {
    calls_seen_ = native().call_names().size();
    console_seen_ = env().console().lines().size();
  }

  std::size_t console_seen_ = 0;
  std::size_t calls_seen_ = 0;
};

}  // namespace page_test
