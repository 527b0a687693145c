// A menu App for tests that run it against the native stand-ins: the recording native layer
// behind the dispatcher and the client stand-in drawing every form.
#pragma once

#include <memory>

#include "platform/native/menu_client.hpp"
#include "platform/native/scripted_native.hpp"
#include "testkit/menu_kit.hpp"

namespace platform_testkit {

class NativeMenuTest : public testkit::MenuAppTest {
 protected:
  explicit NativeMenuTest(engine::ScriptCatalogue scripts);
  // The client goes first, then the environment.
  ~NativeMenuTest() override;

  // Starts the menu with a new recording native layer on the App's settings, given to
  // configure_native first; a start that fails fails the test.
  void start();
  // What the native layer answers, before the menu starts.
  virtual void configure_native(platform::ScriptedNative& native) { static_cast<void>(native); }

  [[nodiscard]] platform::ScriptedNative& native() const { return *native_; }
  [[nodiscard]] platform::MenuClient& client() const { return *client_; }

  std::shared_ptr<platform::ScriptedNative> native_;
  std::unique_ptr<platform::MenuClient> client_;
};

}  // namespace platform_testkit
