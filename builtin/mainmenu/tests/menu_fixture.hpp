// A main menu started by the system's own scripts, with the recording native layer and the
// client stand-in, over a temporary root and data folder per test; a game "brantoke" is
// installed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
#include "platform/testing/menu_session.hpp"

namespace mainmenu_test {

namespace fs = std::filesystem;

class MenuTest : public platform_testkit::NativeMenuTest {
 protected:
  MenuTest() : NativeMenuTest(builtin::scripts()) {
    dir_.write("root/games/brantoke/game.conf", "name = Brantoke\n");
  }

  // The translations the native layer answers with, set before start().
  void configure_native(platform::ScriptedNative& native) override {
    native.set_translations(translations_);
  }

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

  std::map<std::string, std::string> translations_;
};

}  // namespace mainmenu_test
