/*
 * Tests the script environment layer, from typed lookup of globals to a full start through
 * App::start_env. Recorder functions take the place of most scripts in the catalogue: they append
 * a line to the environment they run in, and seen reads the lines back to show what ran and in
 * what order. Tests that build a ScriptEnv directly get one in which no init script has run, and
 * call single startup steps on it; those that use start_env go through builtin/init as well. The
 * App is created before its environments and outlives them.
 */
#include "engine/env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using engine::App;
using engine::AppConfig;
using engine::EngineTable;
using engine::Function;
using engine::Globals;
using engine::LogLevel;
using engine::LogLine;
using engine::ScriptCatalogue;
using engine::ScriptEnv;
using engine::ScriptError;
using engine::Status;
using engine::Value;
using engine::ValueList;
using testkit::TempDir;
using testkit::write_file;
namespace startup = engine::startup;

// Scripts note what ran in their own environment, so nothing outlives the test.
void record(ScriptEnv& env, const std::string& what) {
  testkit::record_line(env, "seen", what);
}

// Gives the lines in the order they were recorded, and an empty list when no script ran, which the
// failure cases rely on.
std::vector<std::string> seen(const ScriptEnv& env) {
  return testkit::recorded_lines(env, "seen");
}

// Used as builtin/init in place of the default start-up, to show that the init script can read the
// type of its environment.
void record_init(ScriptEnv& env) {
  record(env, "init " + env.type());
}
void record_game(ScriptEnv& env) {
  record(env, "builtin/game/init");
}
void record_menu(ScriptEnv& env) {
  record(env, "builtin/mainmenu/init");
}
void record_async(ScriptEnv& env) {
  record(env, "builtin/async/init");
}
void record_client(ScriptEnv& env) {
  record(env, "builtin/client/init");
}
void record_custom_menu(ScriptEnv& env) {
  record(env, "custom/menu");
}

// builtin/init is the real default start-up and the other entries are recorders, so a started
// environment shows which script the dispatch picked. custom/menu runs when a test names it, by
// path or by setting.
ScriptCatalogue default_scripts() {
  return {
      {"builtin/init", &startup::default_startup}, {"builtin/game/init", &record_game},
      {"builtin/mainmenu/init", &record_menu},     {"builtin/async/init", &record_async},
      {"builtin/client/init", &record_client},     {"custom/menu", &record_custom_menu},
  };
}

AppConfig config_with(ScriptCatalogue scripts) {
  AppConfig config;
  // Fixed so that random draws can be predicted; the seed test builds its reference generator from
  // the same 42.
  config.seed = 42;
  config.scripts = std::move(scripts);
  return config;
}

// Globals

TEST(Globals, UndefinedReadsAsNothing) {
  Globals globals;
  EXPECT_EQ(globals.get<int>("missing"), nullptr);
  EXPECT_EQ(globals.get_shared<int>("missing"), nullptr);
  EXPECT_FALSE(globals.has("missing"));
}

TEST(Globals, RedefinitionIsSeenAtTheNextLookup) {
  Globals globals;
  globals.define_value<int>("count", 1);
  ASSERT_NE(globals.get<int>("count"), nullptr);
  EXPECT_EQ(*globals.get<int>("count"), 1);
  globals.define_value<int>("count", 2);
  // Looks the name up again instead of keeping the earlier pointer, since a redefinition is
  // promised to show at the next lookup and not through old pointers.
  EXPECT_EQ(*globals.get<int>("count"), 2);

  // A function looked up at the call finds the replacement.
  globals.define_value<Function>("greet", [](const ValueList&) { return Value("old"); });
  globals.define_value<Function>("greet", [](const ValueList&) { return Value("new"); });
  EXPECT_EQ((*globals.get<Function>("greet"))({}), Value("new"));

  globals.remove("count");
  EXPECT_EQ(globals.get<int>("count"), nullptr);
}

// The type asked for must match the stored one exactly: an int is not converted to double. A null
// from get can therefore mean a wrong type as well as a missing name, and has tells the two apart.
TEST(Globals, WrongTypeReadsAsNothing) {
  Globals globals;
  globals.define_value<int>("count", 1);
  EXPECT_EQ(globals.get<double>("count"), nullptr);
  EXPECT_EQ(globals.get<std::string>("count"), nullptr);
  EXPECT_EQ(globals.get_shared<Function>("count"), nullptr);
  EXPECT_TRUE(globals.has("count"));
}

// The engine table and its two names

TEST(ScriptEnv, EngineTableHasItsSecondNameOnlyOnceExposed) {
  // An empty catalogue is enough here because building a ScriptEnv directly loads no script. The
  // first name is present from construction, the second after expose_second_name.
  App app(config_with({}));
  ScriptEnv env(app, "game");
  const std::string first(engine::engine_table_name);
  const std::string second(engine::engine_table_second_name);
  EXPECT_EQ(env.globals().get<EngineTable>(first), &env.engine());
  EXPECT_EQ(env.globals().get<EngineTable>(second), nullptr);

  startup::expose_second_name(env);
  EXPECT_EQ(env.globals().get<EngineTable>(second), &env.engine());
}

TEST(ScriptEnv, BothNamesGiveOneEngineTable) {
  App app(config_with(default_scripts()));
  auto env = app.start_env("game");
  ASSERT_TRUE(env.ok()) << env.error();
  Globals& globals = (*env)->globals();
  EngineTable* first = globals.get<EngineTable>(std::string(engine::engine_table_name));
  EngineTable* second = globals.get<EngineTable>(std::string(engine::engine_table_second_name));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first, second);

  // Sets a function through one name and calls it through the other, in both directions, so two
  // tables with equal contents would not pass.
  second->set_fn("gettext", [](const ValueList& args) { return args.at(0); });
  EXPECT_EQ(first->call("gettext", {"hello"}), Value("hello"));
  first->set_fn("gettext", [](const ValueList&) { return Value("replaced"); });
  EXPECT_EQ(second->call("gettext", {"hello"}), Value("replaced"));
  // Calling a name that was never set gives nil instead of throwing.
  EXPECT_TRUE(first->call("no_such_fn").is_nil());
}

// Output

TEST(ScriptEnv, PrintWritesTabJoinedTextsToTheConsoleOnly) {
  // One value of each kind print must turn into text: the nil in the middle keeps its place as the
  // word nil, and the whole number 3 gets no decimal part.
  const ValueList args = {Value(1.5), Value("a"), Value(), Value(true), Value(3)};
  const std::string expected = "1.5\ta\tnil\ttrue\t3";
  App app(config_with({}));

  // print has to work before install_output too, with the same text, so early start-up code can
  // already use it.
  ScriptEnv plain(app, "game");
  plain.print(args);
  EXPECT_EQ(plain.console().lines(), std::vector<std::string>{expected});

  ScriptEnv installed(app, "game");
  startup::install_output(installed);
  installed.print(args);
  EXPECT_EQ(installed.console().lines(), std::vector<std::string>{expected});
  EXPECT_TRUE(installed.log().lines().empty());
}

TEST(ScriptEnv, PrintGoesThroughAReplacedGlobalPrint) {
  App app(config_with({}));
  ScriptEnv env(app, "game");
  startup::install_output(env);
  // env.print looks up the global print when called, so this replacement gets both arguments and
  // the default line is not written. The lambda holds env by reference, which works because it is
  // stored in that environment's own globals.
  env.globals().define_value<Function>("print", [&env](const ValueList& args) {
    env.console().write("custom " + std::to_string(args.size()));
    return Value();
  });
  env.print({"x", "y"});
  EXPECT_EQ(env.console().lines(), std::vector<std::string>{"custom 2"});
}

TEST(ScriptEnv, DebugWritesOneLogLineWithoutLevel) {
  App app(config_with({}));
  ScriptEnv env(app, "mainmenu");
  startup::install_output(env);
  // The engine table's debug and env.debug must end up in the same log, in call order, with level
  // none and tab-joined text.
  env.engine().call("debug", {"a", 2, false});
  env.debug({"b"});
  EXPECT_EQ(env.log().lines(),
            (std::vector<LogLine>{{LogLevel::none, "a\t2\tfalse"}, {LogLevel::none, "b"}}));
  EXPECT_TRUE(env.console().lines().empty());
}

TEST(App, OutputReachesSinksSetAfterTheEnvironment) {
  App app(config_with({}));
  ScriptEnv env(app, "game");
  std::vector<LogLine> log;
  std::vector<std::string> console;
  // Set after env exists, so the environment has to find the sinks when it writes and not copy
  // them when it is built.
  app.set_output([&log](const LogLine& line) { log.push_back(line); },
                 [&console](const std::string& line) { console.push_back(line); });
  env.log().info("hello");
  env.print({"printed"});
  EXPECT_EQ(log, (std::vector<LogLine>{{LogLevel::info, "hello"}}));
  EXPECT_EQ(console, std::vector<std::string>{"printed"});
}

// Script loading

Status record_run(ScriptEnv& env, const fs::path& file) {
  if (file.filename() == "broken.lua") return Status::failure("broken.lua:1: unexpected symbol");
  record(env, "ran " + file.filename().string());
  return Status::success();
}

TEST(ScriptEnv, LoadScriptFindsCompiledScriptsThenFilesThroughTheRunner) {
  TempDir dir;
  write_file(dir.path() / "menus" / "mine.lua", "print('hi')");
  write_file(dir.path() / "menus" / "broken.lua", "print(");
  const std::string absolute = (dir.path() / "menus" / "mine.lua").string();

  struct Case {
    std::string path;
    bool with_runner;
    std::string ran;    // what the load recorded, when it succeeds
    std::string error;  // the ScriptError text, when it fails
  };
  // A catalogue name wins with or without a runner. Relative paths are taken from config.root,
  // absolute ones as they are. Without a runner even an existing file is reported as not found,
  // and so are a directory and the empty path.
  const std::vector<Case> cases = {
      {"custom/menu", false, "custom/menu", ""},
      {"custom/menu", true, "custom/menu", ""},
      {"menus/mine.lua", true, "ran mine.lua", ""},
      {absolute, true, "ran mine.lua", ""},
      {"menus/mine.lua", false, "", "script not found: menus/mine.lua"},
      {"menus/none.lua", true, "", "script not found: menus/none.lua"},
      {"menus", true, "", "script not found: menus"},
      {"", true, "", "script not found: "},
      {"menus/broken.lua", true, "", "broken.lua:1: unexpected symbol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.with_runner ? " with runner" : " without runner"));
    AppConfig config = config_with(default_scripts());
    config.root = dir.path();
    if (c.with_runner) config.code_runner = &record_run;
    // A new App and environment per case, so seen holds lines from this case alone.
    App app(std::move(config));
    ScriptEnv env(app, "mainmenu");
    if (c.error.empty()) {
      EXPECT_TRUE(env.has_script(c.path));
      env.load_script(c.path);
      EXPECT_EQ(seen(env), std::vector<std::string>{c.ran});
    } else {
      // Catches by hand instead of using EXPECT_THROW because the message is compared as well.
      try {
        env.load_script(c.path);
        ADD_FAILURE() << "no error";
      } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
      // A failed load must leave no trace; record_run returns its failure before it records
      // anything.
      EXPECT_TRUE(seen(env).empty());
    }
  }
}

// Starting environments

TEST(App, StartEnvRunsTheInitScriptWithTheType) {
  // With its own builtin/init, start_env accepts any type. Rejecting unknown types is the work of
  // default_startup, as the next test shows.
  App app(config_with({{"builtin/init", &record_init}}));
  auto env = app.start_env("anything");
  ASSERT_TRUE(env.ok()) << env.error();
  EXPECT_EQ((*env)->type(), "anything");
  EXPECT_EQ(seen(**env), std::vector<std::string>{"init anything"});
}

TEST(App, StartEnvFailuresGiveTheErrorText) {
  struct Case {
    ScriptCatalogue scripts;
    std::string type;
    std::string error;
  };
  // The first two rows fail on the type, the third because there is no init script at all, and the
  // last inside the init script, when the menu script it wants is missing.
  const std::vector<Case> cases = {
      {default_scripts(), "server", "Unrecognized builtin initialization type server!"},
      {default_scripts(), "", "Unrecognized builtin initialization type !"},
      {{}, "game", "script not found: builtin/init"},
      {{{"builtin/init", &startup::default_startup}},
       "mainmenu",
       "script not found: builtin/mainmenu/init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    App app(config_with(c.scripts));
    // Script errors come back as a failed result with the text in error(); start_env does not let
    // them escape as exceptions.
    auto env = app.start_env(c.type);
    ASSERT_FALSE(env.ok());
    EXPECT_EQ(env.error(), c.error);
  }
}

TEST(App, SettingsAreSharedByEveryEnvironment) {
  App app(config_with(default_scripts()));
  auto menu = app.start_env("mainmenu");
  auto game = app.start_env("game");
  ASSERT_TRUE(menu.ok() && game.ok());
  (*menu)->settings().set("menu_last_game", "quillanth");
  EXPECT_EQ((*game)->settings().get("menu_last_game"), "quillanth");
  // Comparing addresses proves there is one settings object, where equal values could also come
  // from copies.
  EXPECT_EQ(&(*game)->settings(), &app.settings());
}

// Start-up building blocks

TEST(Startup, DispatchLoadsTheScriptsOfEachType) {
  struct Case {
    std::string type;
    bool registered;
    std::vector<std::string> seen;
  };
  // In the last three rows the catalogue holds just builtin/init. These types then start without
  // running anything, whereas mainmenu treats its missing script as an error, so it has no such
  // row here.
  const std::vector<Case> cases = {
      {"game", true, {"builtin/game/init"}},
      {"mainmenu", true, {"builtin/mainmenu/init"}},
      {"async", true, {"builtin/async/init"}},
      {"client", true, {"builtin/client/init"}},
      {"game", false, {}},
      {"async", false, {}},
      {"client", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + (c.registered ? " registered" : " not registered"));
    App app(config_with(c.registered
                            ? default_scripts()
                            : ScriptCatalogue{{"builtin/init", &startup::default_startup}}));
    auto env = app.start_env(c.type);
    ASSERT_TRUE(env.ok()) << env.error();
    EXPECT_EQ(seen(**env), c.seen);
  }
}

TEST(Startup, MainMenuScriptSettingChoosesTheMenuScript) {
  struct Case {
    std::optional<std::string> setting;
    std::string seen;   // the script that ran
    std::string error;  // or the start-up error
  };
  // An empty setting counts as unset and gives the default menu. A name that cannot be found is an
  // error and does not fall back to the default.
  const std::vector<Case> cases = {
      {std::nullopt, "builtin/mainmenu/init", ""},
      {"", "builtin/mainmenu/init", ""},
      {"custom/menu", "custom/menu", ""},
      {"missing/menu", "", "script not found: missing/menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    App app(config_with(default_scripts()));
    // Must be set before start_env, which picks the menu script while it starts the environment.
    if (c.setting) app.settings().set("main_menu_script", *c.setting);
    auto env = app.start_env("mainmenu");
    if (c.error.empty()) {
      ASSERT_TRUE(env.ok()) << env.error();
      EXPECT_EQ(seen(**env), std::vector<std::string>{c.seen});
    } else {
      ASSERT_FALSE(env.ok());
      EXPECT_EQ(env.error(), c.error);
    }
  }
}

TEST(Startup, FixedSeedGivesTheSameDrawsInEveryEnvironment) {
  App app(config_with(default_scripts()));
  auto first = app.start_env("game");
  auto second = app.start_env("async");
  ASSERT_TRUE(first.ok() && second.ok());
  // Draws made before seeding must not leak into the seeded sequence.
  ScriptEnv late(app, "client");
  (void)late.random().next_u64();
  // Seeding has to reset the whole generator state: the draw above would otherwise put late one
  // number ahead of the others.
  startup::seed_random(late);

  // Compares with a separate generator seeded with 42, so start-up must also leave the sequence
  // untouched: one draw taken during start_env would shift the results and fail the first round.
  // Drawing in turn shows that the environments share no generator.
  engine::Random reference(42);
  for (int i = 0; i < 5; ++i) {
    const std::uint64_t expected = reference.next_u64();
    EXPECT_EQ((*first)->random().next_u64(), expected);
    EXPECT_EQ((*second)->random().next_u64(), expected);
    EXPECT_EQ(late.random().next_u64(), expected);
  }
}

// Takes the presence of dump as the sign that the helpers are installed, and records the answer
// because the hook has no other way to report it.
void record_helpers_seen(ScriptEnv& env) {
  record(env, env.engine().fn("dump") != nullptr ? "hook after helpers" : "hook too early");
}

TEST(Startup, CommonHelpersRoundTripValuesAndTheHookRunsLast) {
  App app(config_with({}));
  ScriptEnv env(app, "game");
  startup::load_common_helpers(env, &record_helpers_seen);
  EXPECT_EQ(seen(env), std::vector<std::string>{"hook after helpers"});

  // The nested table and the mix of text, fraction and false make the round trip cover recursion
  // and a value that could be mistaken for absent.
  engine::Table inner;
  inner.set(Value("textures"), Value("mob.png"));
  engine::Table record_table;
  record_table.set(Value("lifetimer"), Value(2.5));
  record_table.set(Value("tamed"), Value(false));
  record_table.set(Value("inner"), Value(inner));
  const Value original(record_table);

  const Value text = env.engine().call("serialize", {original});
  ASSERT_TRUE(text.is_text());
  EXPECT_EQ(env.engine().call("deserialize", {text}), original);
  // Text that cannot be parsed and a call with no argument both give nil, so callers test the
  // result instead of catching an error.
  EXPECT_TRUE(env.engine().call("deserialize", {"not serialized {"}).is_nil());
  EXPECT_TRUE(env.engine().call("deserialize", {}).is_nil());
  // Checks that dump gives text but leaves its layout open.
  EXPECT_TRUE(env.engine().call("dump", {original}).is_text());

  // Without a hook the helpers are still installed.
  ScriptEnv bare(app, "client");
  startup::load_common_helpers(bare, {});
  EXPECT_NE(bare.engine().fn("serialize"), nullptr);
}

}  // namespace
