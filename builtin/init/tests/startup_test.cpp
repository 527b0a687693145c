// The start-up of every environment: the settings shorthands, file_exists per environment
// type, the dispatch by type and its error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "builtin/common/file_exists.hpp"
#include "builtin/game/init.hpp"
#include "builtin/init/init.hpp"
#include "engine/env.hpp"

namespace {

namespace fs = std::filesystem;

// What the type scripts saw of the start-up when they ran.
struct SeenByTypeScript {
  // Name of the type script that ran, which tells the default menu script from a custom one.
  std::string script;
  bool had_shorthands = false;
  bool had_file_exists = false;
  bool had_second_name = false;
};

// Takes a snapshot while the type script is running, so a step that start-up performed too late
// shows up as false. The braces fill the fields in declaration order, so a new field has to be
// added in both places.
void record_seen(engine::ScriptEnv& env, const std::string& script) {
  SeenByTypeScript seen{script, static_cast<bool>(env.engine().setting_get),
                        env.globals().get<builtin::FileExistsFn>("file_exists") != nullptr,
                        env.globals().has(std::string(engine::engine_table_second_name))};
  // The global "seen" is how a type script reports back: the test reads it from the environment
  // once start-up has returned.
  env.globals().define_value<SeenByTypeScript>("seen", std::move(seen));
}

void menu_start_script(engine::ScriptEnv& env) {
  record_seen(env, "builtin/mainmenu/init");
}
void custom_menu_script(engine::ScriptEnv& env) {
  record_seen(env, "custom/menu");
}
void worker_script(engine::ScriptEnv& env) {
  record_seen(env, "builtin/async/init");
}
void client_script(engine::ScriptEnv& env) {
  record_seen(env, "builtin/client/init");
}

// Gives each test an app of its own with its own settings store and data folder. Environments
// started from one fixture share that store, which several tests rely on.
class Startup : public ::testing::Test {
 protected:
  // The folder is made in the initializer list because the body already passes it to the
  // configuration.
  Startup() : dir_(make_temp_dir()) {
    engine::AppConfig config;
    config.root = QUILLANTH_ROOT;
    config.data = dir_;
    config.seed = 7;
    // The system's two scripts plus stand-ins for the type scripts of other parts.
    config.scripts = {
        {"builtin/init", &builtin::init::run},         {"builtin/game/init", &builtin::game::run},
        {"builtin/mainmenu/init", &menu_start_script}, {"builtin/async/init", &worker_script},
        {"builtin/client/init", &client_script},       {"custom/menu", &custom_menu_script},
    };
    app_ = std::make_unique<engine::App>(std::move(config));
  }
  ~Startup() override { fs::remove_all(dir_); }

  // One folder per test: its name and the process id keep parallel runs apart.
  static fs::path make_temp_dir() {
    // GoogleTest constructs the fixture as part of running a test, so the current test is known
    // here. A name comes out like startup_FileExists_LeavesNoFileOpen_ followed by the process id.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir =
        fs::temp_directory_path() / ("startup_" + std::string(info->test_suite_name()) + "_" +
                                     info->name() + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
  }

  // ASSERT macros need a function returning void, so a failed start is recorded with EXPECT and
  // reported as nullptr. Callers therefore check the pointer before they use it. Tests that expect
  // start-up to fail call start_env directly.
  std::unique_ptr<engine::ScriptEnv> start(const std::string& type) {
    auto env = app_->start_env(type);
    EXPECT_TRUE(env.ok()) << env.error();
    return env.ok() ? std::move(env).value() : nullptr;
  }

  fs::path dir_;
  std::unique_ptr<engine::App> app_;
};

TEST_F(Startup, GetTellsUnsetFromEmpty) {
  auto env = start("game");
  ASSERT_NE(env, nullptr);
  const engine::EngineTable& table = env->engine();
  // Set after the environment has started, so the read below also shows that values are fetched
  // from the store at call time.
  app_->settings().set("empty_key", "");

  EXPECT_EQ(table.setting_get("unset_key"), std::nullopt);
  EXPECT_EQ(table.setting_get("empty_key"), std::optional<std::string>(""));
}

TEST_F(Startup, GetBoolKeepsNothingApartFromFalse) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<bool> fallback;
    std::optional<bool> expected;
  };
  // Each row gives the stored text, the fallback passed in and the expected reading. In the sixth
  // row, for example, "false" is stored and the fallback is true, and the result must be false.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},  // unset: nothing, not false
      {std::nullopt, true, true},                  // unset with a fallback: the fallback
      {std::nullopt, false, false},
      {"true", std::nullopt, true},
      {"false", std::nullopt, false},
      {"false", true, false},  // a stored value wins over the fallback
      {"true", false, true},
  };
  for (const char* type : {"game", "async"}) {
    auto env = start(type);
    ASSERT_NE(env, nullptr);
    for (const Case& c : cases) {
      if (c.stored) {
        app_->settings().set("flag", *c.stored);
      } else {
        // The store outlives each case and each environment, so an unset case has to remove the
        // key. Without this, the first case of the "async" round would read the "true" left by the
        // last case of the "game" round.
        app_->settings().remove("flag");
      }
      EXPECT_EQ(env->engine().setting_getbool("flag", c.fallback), c.expected)
          << type << ": stored " << c.stored.value_or("<unset>");
    }
  }
}

TEST_F(Startup, SetIsSeenAtOnceByEveryEnvironmentWithoutSaving) {
  const fs::path conf = dir_ / "settings.conf";
  app_->settings().set_config_path(conf);
  // The writer is an async environment and the reader a game one; both were started before the
  // write, so the value cannot have been copied at start-up.
  auto menu = start("async");
  auto game = start("game");
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(game, nullptr);

  menu->engine().setting_set("menu_last_game", "quillanth");
  EXPECT_EQ(menu->engine().setting_get("menu_last_game"), std::optional<std::string>("quillanth"));
  EXPECT_EQ(game->engine().setting_get("menu_last_game"), std::optional<std::string>("quillanth"));
  game->engine().setting_setbool("creative_mode", true);
  // A flag written as a boolean in one environment is stored as the text "true" and read as such
  // in the other.
  EXPECT_EQ(menu->engine().setting_get("creative_mode"), std::optional<std::string>("true"));
  // The config path is set by now, so a write that saved by itself would have created the file.
  EXPECT_FALSE(fs::exists(conf));

  EXPECT_TRUE(game->engine().setting_save());
  EXPECT_TRUE(fs::exists(conf));
}

TEST_F(Startup, ShorthandsNeverWriteTheLog) {
  auto env = start("game");
  ASSERT_NE(env, nullptr);
  // Counted after start-up, so lines logged while the scripts loaded do not matter.
  const std::size_t before = env->log().lines().size();
  const engine::EngineTable& table = env->engine();
  // Many rounds over set, unset and boolean keys, so that even a message logged only now and then
  // would change the count.
  for (int i = 0; i < 1000; ++i) {
    table.setting_set("k", std::to_string(i));
    (void)table.setting_get("k");
    (void)table.setting_get("never_set");
    (void)table.setting_getbool("never_set", std::nullopt);
    table.setting_setbool("b", i % 2 == 0);
    (void)table.setting_getbool("b", std::nullopt);
  }
  EXPECT_EQ(env->log().lines().size(), before);
}

TEST_F(Startup, FileExistsInEveryEnvironmentButTheClient) {
  // Names a script the fixture registers, so the "mainmenu" start has something to run.
  app_->settings().set("main_menu_script", "custom/menu");
  const struct {
    const char* type;
    bool defined;
  } cases[] = {{"game", true}, {"mainmenu", true}, {"async", true}, {"client", false}};
  for (const auto& c : cases) {
    auto env = start(c.type);
    ASSERT_NE(env, nullptr) << c.type;
    EXPECT_EQ(env->globals().get<builtin::FileExistsFn>("file_exists") != nullptr, c.defined)
        << c.type;
  }
}

TEST_F(Startup, TypeScriptsRunAfterShorthandsHelpersAndSecondName) {
  app_->settings().set("main_menu_script", "");
  // "game" is left out because the fixture registers the real game script for it, which does not
  // store "seen".
  for (const char* type : {"mainmenu", "async", "client"}) {
    auto env = start(type);
    ASSERT_NE(env, nullptr);
    const auto* seen = env->globals().get<SeenByTypeScript>("seen");
    ASSERT_NE(seen, nullptr) << type;
    EXPECT_TRUE(seen->had_shorthands) << type;
    EXPECT_TRUE(seen->had_second_name) << type;
    // The helpers are complete before the type script runs, so file_exists is already there, or
    // already withheld for the client.
    EXPECT_EQ(seen->had_file_exists, std::string(type) != "client") << type;
  }
}

// An unset setting and an empty one both lead to the built-in menu script; other text is taken as
// the name of the script to run.
TEST_F(Startup, MenuScriptSettingChoosesTheMenuScript) {
  const struct {
    std::optional<std::string> setting;
    std::string expected_script;
  } cases[] = {
      {std::nullopt, "builtin/mainmenu/init"},
      {"", "builtin/mainmenu/init"},
      {"custom/menu", "custom/menu"},
  };
  for (const auto& c : cases) {
    if (c.setting) {
      app_->settings().set("main_menu_script", *c.setting);
    } else {
      // Removes what an earlier case may have stored, so the unset case stays unset wherever it
      // stands in the list.
      app_->settings().remove("main_menu_script");
    }
    auto env = start("mainmenu");
    ASSERT_NE(env, nullptr);
    const auto* seen = env->globals().get<SeenByTypeScript>("seen");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->script, c.expected_script);
  }
}

TEST_F(Startup, MenuScriptThatDoesNotExistIsAClearError) {
  app_->settings().set("main_menu_script", "no/such/script");
  auto env = app_->start_env("mainmenu");
  // The failure comes back as an error in the result; there is no silent return to the built-in
  // menu.
  ASSERT_FALSE(env.ok());
  EXPECT_EQ(env.error(), "script not found: no/such/script");
}

TEST_F(Startup, UnknownTypeStopsWithItsName) {
  // The lookup is case-sensitive, so "Game" is unknown. The empty type leaves nothing between the
  // words and the mark: the message ends in "type !".
  for (const char* type : {"server", "Game", ""}) {
    auto env = app_->start_env(type);
    ASSERT_FALSE(env.ok()) << type;
    EXPECT_EQ(env.error(), "Unrecognized builtin initialization type " + std::string(type) + "!");
  }
}

TEST_F(Startup, GameCopyOfShorthandsAddressesTheSameStore) {
  // The game scripts install the shorthands again; they must behave like the first copy.
  auto env = start("game");
  ASSERT_NE(env, nullptr);
  app_->settings().set("from_outside", "x");
  EXPECT_EQ(env->engine().setting_get("from_outside"), std::optional<std::string>("x"));
  env->engine().setting_set("from_game", "y");
  // Checked in both directions: a value set on the app is read through the table, and a value set
  // through the table is read from the app.
  EXPECT_EQ(app_->settings().get("from_game"), std::optional<std::string>("y"));
}

// Reuses the folder and app of Startup under a suite name of its own, which also becomes part of
// the folder name.
class FileExists : public Startup {};

TEST_F(FileExists, TrueOnlyForFilesThatOpenForReading) {
  const fs::path readable = dir_ / "shot.png";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // check.
  std::ofstream(readable) << "png";
  EXPECT_TRUE(builtin::file_exists(readable.string()));
  EXPECT_FALSE(builtin::file_exists((dir_ / "missing.png").string()));
  EXPECT_FALSE(builtin::file_exists(""));
  // A missing parent folder counts as a missing file and raises no error.
  EXPECT_FALSE(builtin::file_exists((dir_ / "no_dir" / "x").string()));
}

TEST_F(FileExists, FalseForAFileWithoutReadPermission) {
  // Permission bits do not stop root from reading, so the check below would fail there for a
  // reason unrelated to the code. Removing the locked file afterwards still works, since deleting
  // needs write access to the folder, not to the file.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const fs::path locked = dir_ / "locked";
  std::ofstream(locked) << "secret";
  ::chmod(locked.c_str(), 0);
  EXPECT_FALSE(builtin::file_exists(locked.string()));
}

TEST_F(FileExists, LeavesNoFileOpen) {
  const fs::path readable = dir_ / "shot.png";
  std::ofstream(readable) << "png";
  // Listing the folder opens a descriptor of its own, which is counted both before and after and
  // so cancels out. The folder exists on Linux, where it has one entry per open descriptor.
  auto open_files = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto before = open_files();
  // One leaked descriptor per call would raise the count by 100. ASSERT ends the test at the first
  // wrong answer.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(builtin::file_exists(readable.string()));
  EXPECT_EQ(open_files(), before);
}

TEST_F(FileExists, TheGlobalIsTheSameTest) {
  auto env = start("async");
  ASSERT_NE(env, nullptr);
  const fs::path readable = dir_ / "a.txt";
  std::ofstream(readable) << "a";
  // The lookup names the stored type as well as the key, so the global has to be registered as
  // exactly FileExistsFn.
  const auto* fn = env->globals().get<builtin::FileExistsFn>("file_exists");
  ASSERT_NE(fn, nullptr);
  EXPECT_TRUE((*fn)(readable.string()));
  EXPECT_FALSE((*fn)((dir_ / "b.txt").string()));
}

}  // namespace
