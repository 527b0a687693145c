// The teleport-home branch on its own: which parameters it takes, the hooks it calls and
// what it prints, with the engine's forms replaced by a recorder.
#include "builtin/game/teleport_home.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtin/game/init.hpp"
#include "builtin/init/init.hpp"
#include "engine/env.hpp"

namespace {

// The fixture is built anew for each test, so hooks, console lines and recorded engine calls do
// not carry over from one test to the next.
class TeleportHome : public ::testing::Test {
 protected:
  TeleportHome() {
    engine::AppConfig config;
    config.root = QUILLANTH_ROOT;
    config.seed = 1;
    config.scripts = {{"builtin/init", &builtin::init::run},
                      {"builtin/game/init", &builtin::game::run}};
    app_ = std::make_unique<engine::App>(std::move(config));
    auto env = app_->start_env("game");
    EXPECT_TRUE(env.ok()) << env.error();
    env_ = std::move(env).value();
  }

  // Drives the branch as player "alice". The recorder stands where the engine's forms would be and
  // joins its two arguments with a bar, so the parameter "1,2,3" is recorded as "alice|1,2,3" and
  // answered with "engine form".
  engine::CommandReply run(const std::string& param) {
    return builtin::game::teleport_home(*env_, "alice", param,
                                        [this](const std::string& name, const std::string& p) {
                                          engine_calls_.push_back(name + "|" + p);
                                          return engine::CommandReply("engine form");
                                        });
  }

  // The hook keeps a reference to `calls`, so the vector must outlive the last run() that can
  // reach it. The hook type is spelled out because a bare lambda would otherwise be stored under
  // its own closure type.
  void define_hook(const std::string& hook, std::vector<std::string>& calls) {
    env_->globals().define_value<builtin::game::PlayerNameHook>(
        hook, [&calls](const std::string& name) { calls.push_back(name); });
  }

  // Members are destroyed in reverse order, so the environment goes before the app that started
  // it.
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::ScriptEnv> env_;
  std::vector<std::string> engine_calls_;
};

TEST_F(TeleportHome, HomeCallsTheWorldHookAndRepliesNothing) {
  std::vector<std::string> homes;
  std::vector<std::string> last_pos;
  define_hook("set_player_home", homes);
  define_hook("go_player_last_pos", last_pos);

  EXPECT_EQ(run("home"), std::nullopt);
  EXPECT_EQ(homes, std::vector<std::string>{"alice"});
  // With the world hook present, the last-position hook must stay untouched: it is a fallback, not
  // a second step.
  EXPECT_TRUE(last_pos.empty());
  EXPECT_TRUE(engine_calls_.empty());
  EXPECT_TRUE(env_->console().lines().empty());
}

TEST_F(TeleportHome, HomeWithoutTheHookPrintsOncePerUse) {
  EXPECT_EQ(run("home"), std::nullopt);
  EXPECT_EQ(run("home"), std::nullopt);
  // Neither hook is defined here, yet each use adds one line: the missing fallback is not
  // reported.
  EXPECT_EQ(env_->console().lines(),
            (std::vector<std::string>{"set_player_home no exist", "set_player_home no exist"}));
  EXPECT_TRUE(engine_calls_.empty());
}

TEST_F(TeleportHome, HomeWithoutTheHookFallsBackToLastPosition) {
  std::vector<std::string> last_pos;
  define_hook("go_player_last_pos", last_pos);
  EXPECT_EQ(run("home"), std::nullopt);
  EXPECT_EQ(env_->console().lines(), std::vector<std::string>{"set_player_home no exist"});
  EXPECT_EQ(last_pos, std::vector<std::string>{"alice"});
}

TEST_F(TeleportHome, HooksAreLookedUpAtEachUse) {
  EXPECT_EQ(run("home"), std::nullopt);
  std::vector<std::string> homes;
  define_hook("set_player_home", homes);
  EXPECT_EQ(run("home"), std::nullopt);
  EXPECT_EQ(homes, std::vector<std::string>{"alice"});
  // The single line comes from the first use, before the hook existed; the second use must add
  // none.
  EXPECT_EQ(env_->console().lines().size(), 1u);
}

TEST_F(TeleportHome, EveryOtherParameterGoesToTheEngineForms) {
  std::vector<std::string> homes;
  define_hook("set_player_home", homes);
  // The match on "home" is exact: another case, a trailing blank or an extra word all go to the
  // engine.
  for (const char* param : {"Home", "HOME", "home ", "home bob", "bob home", "", "1,2,3"}) {
    engine_calls_.clear();
    EXPECT_EQ(run(param), engine::CommandReply("engine form")) << '"' << param << '"';
    EXPECT_EQ(engine_calls_, std::vector<std::string>{"alice|" + std::string(param)});
  }
  EXPECT_TRUE(homes.empty());
  EXPECT_TRUE(env_->console().lines().empty());
}

}  // namespace
