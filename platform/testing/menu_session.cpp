#include "platform/testing/menu_session.hpp"

#include <utility>

#include "platform/native/native_layer.hpp"

namespace platform_testkit {

NativeMenuTest::NativeMenuTest(engine::ScriptCatalogue scripts)
    : testkit::MenuAppTest(std::move(scripts)) {}

NativeMenuTest::~NativeMenuTest() {
  client_.reset();
  env_.reset();
}

void NativeMenuTest::start() {
  native_ = std::make_shared<platform::ScriptedNative>(app_.settings());
  configure_native(*native_);
  start_menu([this](engine::ScriptEnv& env) {
    platform::install_native(env, native_);
    // Made inside the callback, after the dispatcher, to be connected before the menu sends a
    // form.
    client_ = std::make_unique<platform::MenuClient>(*engine::menu_api(env));
  });
}

}  // namespace platform_testkit
