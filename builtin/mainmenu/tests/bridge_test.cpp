// The native bridge: which arguments reach the dispatcher, what comes back, and that every
// operation is registered under its exact name with gettext going through the native layer.
#include "builtin/mainmenu/bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/value.hpp"
#include "menu_fixture.hpp"
#include "platform/native/scripted_native.hpp"

namespace {

using engine::Value;
using engine::ValueList;

// An environment whose dispatcher records what it receives and answers a fixed value.
class BridgeTest : public testing::Test {
 protected:
  BridgeTest() : app_(engine::AppConfig{}), env_(app_, "mainmenu") {
    env_.engine().set_fn("MyAdd", [this](const ValueList& args) {
      received_.push_back(args);
      return answer_;
    });
  }

  engine::App app_;
  engine::ScriptEnv env_;
  std::vector<ValueList> received_;
  Value answer_;
};

struct ForwardCase {
  const char* what;
  ValueList args;
  ValueList sent;
};

TEST_F(BridgeTest, ForwarderSendsTheArgumentsTheRuleLetsThrough) {
  const std::vector<ForwardCase> cases = {
      {"no argument", {}, {"op", ""}},
      {"nil first", {Value()}, {"op", ""}},
      {"one", {"a"}, {"op", "a"}},
      {"number kept", {1}, {"op", 1}},
      {"two", {"a", 2}, {"op", "a", 2}},
      {"absent first, second present", {Value(), "b"}, {"op", "", "b"}},
      {"three", {"a", "b", "c"}, {"op", "a", "b", "c"}},
      {"third without second", {"a", Value(), "c"}, {"op", "a"}},
      {"second with nil third", {"a", "b", Value()}, {"op", "a", "b"}},
      {"beyond three", {"a", "b", "c", "d"}, {"op", "a", "b", "c"}},
      {"false is present", {false, false}, {"op", false, false}},
  };
  builtin::mainmenu::shareFun(env_, "op");
  for (const ForwardCase& c : cases) {
    received_.clear();
    static_cast<void>(env_.engine().call("op", c.args));
    ASSERT_EQ(received_.size(), 1U) << c.what;
    EXPECT_EQ(received_.front(), c.sent) << c.what;
  }
}

TEST_F(BridgeTest, ForwarderReturnsTheDispatcherResultUnchanged) {
  builtin::mainmenu::shareFun(env_, "get_onlinemaps");
  engine::Table maps;
  maps.push(engine::Table());
  answer_ = Value(maps);
  EXPECT_EQ(env_.engine().call("get_onlinemaps"), answer_);
  answer_ = Value(false);
  EXPECT_EQ(env_.engine().call("get_onlinemaps"), Value(false));
  answer_ = Value();
  EXPECT_TRUE(env_.engine().call("get_onlinemaps").is_nil());
}

TEST_F(BridgeTest, DispatcherIsLookedUpAtEveryCall) {
  builtin::mainmenu::shareFun(env_, "showimg");
  env_.engine().set_fn("MyAdd", [](const ValueList&) { return Value("later dispatcher"); });
  EXPECT_EQ(env_.engine().call("showimg", {"a.png"}), Value("later dispatcher"));
  env_.engine().remove_fn("MyAdd");
  EXPECT_TRUE(env_.engine().call("showimg", {"a.png"}).is_nil());
}

TEST_F(BridgeTest, ShareFunReplacesWhatStoodUnderTheName) {
  env_.engine().set_fn("gettext", [](const ValueList&) { return Value("engine's own"); });
  builtin::mainmenu::shareFun(env_, "gettext");
  answer_ = Value("native");
  EXPECT_EQ(env_.engine().call("gettext", {"Play"}), Value("native"));
  EXPECT_EQ(received_.back(), (ValueList{"gettext", "Play"}));
}

TEST_F(BridgeTest, RegistersEveryOperationUnderItsExactName) {
  builtin::mainmenu::register_bridge(env_);
  std::vector<std::string> registered;
  for (auto list : {builtin::mainmenu::bridge_live_operations(),
                    builtin::mainmenu::bridge_silent_operations()}) {
    for (std::string_view name : list) registered.emplace_back(name);
  }
  for (const std::string& name : registered) {
    ASSERT_NE(env_.engine().fn(name), nullptr) << name;
    received_.clear();
    static_cast<void>(env_.engine().call(name));
    ASSERT_EQ(received_.size(), 1U) << name;
    EXPECT_EQ(received_.front().front(), Value(name));
  }
  EXPECT_EQ(env_.engine().fn("setiskvep"), nullptr);
  EXPECT_EQ(env_.engine().fn("openurlinbrowser"), nullptr);
}

class BridgedMenu : public mainmenu_test::MenuTest {};

TEST_F(BridgedMenu, EveryRegisteredOperationReachesTheNativeLayerAndTheLiveOnesAreServed) {
  start();
  for (auto list : {builtin::mainmenu::bridge_live_operations(),
                    builtin::mainmenu::bridge_silent_operations()}) {
    for (std::string_view op : list) {
      const std::string name(op);
      const std::size_t before = native().calls().size();
      static_cast<void>(env().engine().call(name, {"x"}));
      ASSERT_EQ(native().calls().size(), before + 1) << name;
      EXPECT_EQ(native().calls().back().op, name);
      EXPECT_EQ(native().calls().back().args, (ValueList{"x"})) << name;
    }
  }
  for (std::string_view op : builtin::mainmenu::bridge_live_operations()) {
    EXPECT_TRUE(platform::ScriptedNative::serves(op)) << op;
  }
}

TEST_F(BridgedMenu, TranslatedMenuTextsGoThroughTheNativeLayerAndAreEscaped) {
  translations_ = {{"Main", "Haupt;seite"}};
  start();
  EXPECT_EQ(engine::menu_text(env(), "Main"), "Haupt\\;seite");
  // The start page's caption was translated through the bridge when the page was defined.
  EXPECT_EQ(tab_view()->find_tab("main")->caption, "Haupt\\;seite");
  bool asked = false;
  for (const platform::NativeCall& call : native().calls()) {
    asked = asked || (call.op == "gettext" && call.args == ValueList{"Main"});
  }
  EXPECT_TRUE(asked);
}

}  // namespace
