/*
 * Runs Lua snippets inside a test game and checks both the returned error text and the effects on
 * map, players, settings, log and console. Many checks sit in the Lua code itself: a failed assert
 * comes back from lua::run_code as text, so an expected std::nullopt means that the asserts in the
 * snippet held. LuaMenuTest instead writes script files to a temporary folder and starts the
 * "mainmenu" environment, which runs them through lua::run_file. The last test destroys a game
 * whose Lua state still holds a finalizer.
 */
#include "engine/lua.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Optional;

// A game with one registered node and the blocks around the origin loaded.
class LuaTest : public ::testing::Test {
 protected:
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow. The loaded area spans 0 to 15 on each axis, so tests that write nodes stay inside
  // it and the unloaded case goes out to x = 500.
  LuaTest() {
    EXPECT_TRUE(game.ok()) << game.error();
    EXPECT_TRUE(game.server().registry().register_node("test:stone", NodeDef{}));
    game.server().map().load_area({0, 0, 0}, {15, 15, 15});
  }

  ScriptEnv& env() { return game.env(); }
  // Gives std::nullopt when the code ran through, otherwise the text of the error.
  std::optional<std::string> run(const std::string& code) { return lua::run_code(env(), code); }

  testkit::TestGame game;
};

TEST_F(LuaTest, SuccessGivesNothingAndFailuresGiveTheirText) {
  struct Case {
    const char* code;
    std::optional<std::string> error_part;
  };
  // The chunk is called "code", so positions read "code:line:". Lua adds a position only to string
  // errors, so error(42) gives the bare number. Tables and nil have no text of their own and are
  // described by type.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"local a = 1 + 2", std::nullopt},
      {"x = = 1", "code:1: unexpected symbol near '='"},
      {"for", "code:1:"},
      {"error('boom')", "code:1: boom"},
      {"local t = nil\nreturn t.x", "code:2: attempt to index a nil value"},
      {"error(42)", "42"},
      {"error({})", "(error object is a table value)"},
      {"error()", "(error object is a nil value)"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> result = run(c.code);
    // A case without an error part must succeed, so its result is compared with std::nullopt
    // instead of being searched.
    if (!c.error_part) {
      EXPECT_EQ(result, std::nullopt) << c.code;
    } else {
      EXPECT_THAT(result, Optional(HasSubstr(*c.error_part))) << c.code;
    }
  }
}

TEST_F(LuaTest, GlobalsLastBetweenRunsOfOneEnvironmentOnly) {
  EXPECT_EQ(run("counter = 41"), std::nullopt);
  EXPECT_EQ(run("counter = counter + 1"), std::nullopt);
  EXPECT_EQ(run("assert(counter == 42, 'lost')"), std::nullopt);
  // A failed run keeps what it set before the error.
  EXPECT_NE(run("counter = 7 error('x')"), std::nullopt);
  EXPECT_EQ(run("assert(counter == 7)"), std::nullopt);

  // A second game has an environment of its own, so the counter set above must be nil there.
  testkit::TestGame other;
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(lua::run_code(other.env(), "assert(counter == nil)"), std::nullopt);
}

TEST_F(LuaTest, OnlyTheSafeLibrariesAreOpen) {
  // The names are pasted into Lua source, so "math.randomseed" is an index into the math table,
  // which must exist for the check to pass. file_exists is absent here but present in the menu
  // environment tested further down.
  for (const char* absent : {"io", "os", "package", "debug", "dofile", "loadfile", "require",
                             "math.randomseed", "file_exists"}) {
    EXPECT_EQ(run(std::string("assert(") + absent + " == nil)"), std::nullopt) << absent;
  }
  for (const char* present : {"coroutine.wrap", "string.format", "table.concat", "math.floor",
                              "utf8.char", "pcall", "setmetatable", "load"}) {
    EXPECT_EQ(run(std::string("assert(type(") + present + ") == 'function')"), std::nullopt)
        << present;
  }
}

TEST_F(LuaTest, LoadAcceptsTextChunksButNeverBytecode) {
  EXPECT_EQ(run("assert(load('return 1 + 1')() == 2)"), std::nullopt);
  // Text loads even when the mode argument asks for binary only, and the fourth argument still
  // becomes the chunk's environment, which is where y = 5 comes from.
  EXPECT_EQ(run("assert(load('return y', 'c', 'b', {y = 5})() == 5)"), std::nullopt);
  // string.dump produces a binary chunk. load refuses it by returning nil and a message instead of
  // raising, and passing err to assert shows the real message if the check fails.
  EXPECT_EQ(run("local f, err = load(string.dump(function() end))\n"
                "assert(f == nil and err:find('binary'), err)"),
            std::nullopt);
  // Asking for mode 'b' outright must not open the way for bytecode either.
  EXPECT_EQ(run("local f, err = load(string.dump(function() end), 'x', 'b')\n"
                "assert(f == nil and err:find('binary'), err)"),
            std::nullopt);
}

TEST_F(LuaTest, EngineAndSandboxAreOneTable) {
  EXPECT_EQ(run("assert(engine == sandbox)\n"
                "sandbox.extra = 1\n"
                "assert(engine.extra == 1 and type(engine.get_node) == 'function')"),
            std::nullopt);
}

TEST_F(LuaTest, NodesRoundTripThroughTheMap) {
  EXPECT_EQ(
      run("assert(engine.set_node({x = 1, y = 2, z = 3}, {name = 'test:stone', param2 = 4}))"),
      std::nullopt);
  // The Lua table gave no param1, so it is stored as 0.
  EXPECT_EQ(game.server().map().get_node({1, 2, 3}), (Node{"test:stone", 0, 4}));
  EXPECT_EQ(run("local n = engine.get_node({x = 1, y = 2, z = 3})\n"
                "assert(n.name == 'test:stone' and n.param1 == 0 and n.param2 == 4)\n"
                "assert(engine.remove_node({x = 1, y = 2, z = 3}))\n"
                "assert(engine.get_node({x = 1, y = 2, z = 3}).name == 'air')"),
            std::nullopt);
  // Coordinates round to the nearest node, halves up.
  EXPECT_EQ(run("engine.set_node({x = 0.5, y = -0.4, z = 1.49}, {name = 'test:stone'})"),
            std::nullopt);
  // Here 0.5 goes up to 1, -0.4 goes to 0 and 1.49 goes down to 1, which gives (1,0,1).
  EXPECT_EQ(game.server().map().get_node({1, 0, 1}).name, "test:stone");
  // Where the map is not loaded nothing is written and the node reads as "ignore".
  EXPECT_EQ(run("assert(engine.set_node({x = 500, y = 0, z = 0}, {name = 'test:stone'}) == false)\n"
                "assert(engine.get_node({x = 500, y = 0, z = 0}).name == 'ignore')"),
            std::nullopt);
}

TEST_F(LuaTest, BadArgumentsRaiseErrorsThatTheRunGivesBack) {
  struct Case {
    const char* code;
    const char* error_part;
  };
  // The cases separate checks that lie close together. 0/0 is not a finite number, while 1e300 is
  // finite and fails only on the world bounds. A param2 of 256 is one more than a byte holds, and
  // a param1 of 1.5 is in range but not whole. The name "ignore" is refused although get_node
  // itself returns it for unloaded positions.
  const std::vector<Case> cases = {
      {"engine.get_node()", "bad argument #1"},
      {"engine.get_node({x = 1, y = 'up', z = 0})", "position field 'y' is not a finite number"},
      {"engine.get_node({x = 1, y = 0, z = 0/0})", "position field 'z'"},
      {"engine.get_node({x = 1e300, y = 0, z = 0})", "position outside the world"},
      {"engine.set_node({x = 0, y = 0, z = 0}, 'test:stone')", "bad argument #2"},
      {"engine.set_node({x = 0, y = 0, z = 0}, {name = 5})", "node field 'name' is not a text"},
      {"engine.set_node({x = 0, y = 0, z = 0}, {name = 'test:stone', param2 = 256})",
       "node field 'param2'"},
      {"engine.set_node({x = 0, y = 0, z = 0}, {name = 'test:stone', param1 = 1.5})",
       "node field 'param1'"},
      {"engine.set_node({x = 0, y = 0, z = 0}, {name = 'no:such'})",
       "code:1: unknown node: no:such"},
      {"engine.set_node({x = 0, y = 0, z = 0}, {name = 'ignore'})", "unknown node: ignore"},
      {"engine.get_player_pos({})", "bad argument #1"},
      {"engine.set_player_pos('singleplayer', 3)", "bad argument #2"},
      {"engine.chat_send('someone')", "bad argument #2"},
      {"engine.setting_setbool('k', 'yes')", "bad argument #2"},
      {"engine.log('loud', 'text')", "unknown log level"},
      {"math.random(5, 1)", "interval is empty"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(run(c.code), Optional(HasSubstr(c.error_part))) << c.code;
  }
  // The failing set_node calls aimed at the origin, so air there shows that a refused call writes
  // nothing.
  EXPECT_EQ(game.server().map().get_node({0, 0, 0}).name, "air");
}

TEST_F(LuaTest, PrintWritesOneConsoleLineThroughTheEnvironment) {
  EXPECT_EQ(run("print('a', 1, 2.5, 3.0, true, nil, {})"), std::nullopt);
  // The whole float 3.0 prints as "3", where standard Lua 5.3 and later print "3.0". A table
  // prints as its type name without an address, which keeps the output the same from run to run.
  EXPECT_EQ(game.console_lines().back(), "a\t1\t2.5\t3\ttrue\tnil\ttable");
}

TEST_F(LuaTest, PlayersAndChat) {
  testkit::PlayerDriver alice = game.join("alice");
  testkit::PlayerDriver bob = game.join("bob");
  // The position is set from C++ first, so the Lua code below reads a value that it did not write
  // itself.
  alice.player().set_pos({1, 2, 3});
  EXPECT_EQ(run("local names = engine.player_names()\n"
                "assert(#names == 2 and names[1] == 'alice' and names[2] == 'bob')\n"
                "local p = engine.get_player_pos('alice')\n"
                "assert(p.x == 1 and p.y == 2 and p.z == 3)\n"
                "assert(engine.get_player_pos('nobody') == nil)\n"
                "assert(engine.set_player_pos('bob', {x = 5, y = 6.5, z = -7}))\n"
                "assert(engine.set_player_pos('nobody', {x = 0, y = 0, z = 0}) == false)\n"
                "engine.chat_send('alice', 'just you')\n"
                "engine.chat_send('nobody', 'lost')\n"
                "engine.chat_send_all('everyone')"),
            std::nullopt);
  EXPECT_EQ(bob.player().pos(), (Vec3{5, 6.5, -7}));
  // The message to "nobody" raises no error and reaches neither player. Alice gets her private
  // line before the broadcast, in the order sent.
  EXPECT_THAT(alice.chat_lines(), ElementsAre("just you", "everyone"));
  EXPECT_THAT(bob.chat_lines(), ElementsAre("everyone"));
}

TEST_F(LuaTest, SettingsAndLog) {
  game.settings().set("present", "here");
  game.settings().set("flag", "true");
  // A missing flag gives nil without a default and the default when there is one. Comparing with
  // false explicitly matters, since nil would also pass a plain "not" test.
  EXPECT_EQ(run("assert(engine.setting_get('present') == 'here')\n"
                "assert(engine.setting_get('missing') == nil)\n"
                "engine.setting_set('from_lua', 'v')\n"
                "assert(engine.setting_getbool('flag') == true)\n"
                "assert(engine.setting_getbool('missing') == nil)\n"
                "assert(engine.setting_getbool('missing', false) == false)\n"
                "engine.setting_setbool('bool_from_lua', false)\n"
                "engine.log('action', 'did a thing')\n"
                "engine.log('plain line')"),
            std::nullopt);
  EXPECT_EQ(game.settings().get("from_lua"), "v");
  // Settings hold text, so the Lua boolean is stored as the word "false".
  EXPECT_EQ(game.settings().get("bool_from_lua"), "false");
  EXPECT_TRUE(game.logged(LogLevel::action, "did a thing"));
  // With a single argument engine.log takes it as the text and uses the level none.
  EXPECT_TRUE(game.logged(LogLevel::none, "plain line"));

  // The start-up's shorthands, once filled, are what the binding uses.
  env().engine().setting_get = [](const std::string& key) -> std::optional<std::string> {
    return "shorthand:" + key;
  };
  // The stored value is still "here", so this answer can only come from the replaced function.
  EXPECT_EQ(run("assert(engine.setting_get('present') == 'shorthand:present')"), std::nullopt);
}

TEST_F(LuaTest, MathRandomDrawsFromTheEnvironmentsGenerator) {
  // This is a copy taken before the run. It draws the same sequence as the script without
  // advancing the environment's own generator.
  Random expected = env().random();
  EXPECT_EQ(run("print(math.random(1, 1000), math.random(6))"), std::nullopt);
  // The draws are separate statements because their order must match the order of the Lua
  // arguments, and C++ does not fix the order of operands within one expression. math.random(6)
  // means the range 1 to 6.
  const long long first = expected.range(1, 1000);
  const long long second = expected.range(1, 6);
  EXPECT_EQ(game.console_lines().back(), std::to_string(first) + "\t" + std::to_string(second));
}

TEST_F(LuaTest, PerNodeRunsVisitTheBoxInZYXOrder) {
  // The corners are given high first on purpose. The walk must still start at the low corner.
  EXPECT_EQ(lua::run_per_node(env(), "seen = (seen or '') .. pos.x .. pos.y .. pos.z .. ' '",
                              {1, 1, 1}, {0, 0, 0}),
            std::nullopt);
  EXPECT_EQ(run("print(seen)"), std::nullopt);
  // Each group is x, y and z, so x changes fastest and z slowest: 000, 100, 010, 110, then the
  // same four with z = 1.
  EXPECT_EQ(game.console_lines().back(), "000 100 010 110 001 101 011 111 ");
}

TEST_F(LuaTest, PerNodeRunsStopAtTheFirstError) {
  // The box has eight nodes and x changes fastest, so the second visit is (1,0,0). It raises the
  // error after count has reached 2, and the other six nodes are not visited.
  EXPECT_THAT(
      lua::run_per_node(env(),
                        "count = (count or 0) + 1\n"
                        "if pos.x == 1 then error('stop at ' .. pos.x .. pos.y .. pos.z) end",
                        {0, 0, 0}, {1, 1, 1}),
      Optional(HasSubstr("code:2: stop at 100")));
  EXPECT_EQ(run("assert(count == 2, count)"), std::nullopt);

  // Code that does not compile runs at no node, so count keeps its value of 2 from the run before.
  EXPECT_THAT(lua::run_per_node(env(), "count = 0 +", {0, 0, 0}, {1, 1, 1}),
              Optional(HasSubstr("code:1:")));
  EXPECT_EQ(run("assert(count == 2, count)"), std::nullopt);
}

TEST_F(LuaTest, RunawayScriptsAreStoppedAndTheStateStaysUsable) {
  // A small budget makes the endless loops below end quickly.
  lua::set_instruction_budget(env(), 200'000);
  // The snippets try different ways to outlast the budget: a plain loop, tail calls that never
  // overflow the stack, pcall catching the stop and looping on, fresh coroutines, and about a
  // million short callbacks made from inside one library call.
  for (const char* code : {
           "while true do end",
           "local function f() return f() end f()",
           "while true do pcall(function() while true do end end) end",
           "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
           "string.rep('x', 1 << 20):gsub('x', function() for i = 1, 100 do end end)",
       }) {
    EXPECT_THAT(run(code), Optional(HasSubstr("script ran too long"))) << code;
  }
  // The budget is per run, and a per-node run counts the whole box.
  EXPECT_EQ(run("for i = 1, 1000 do end"), std::nullopt);
  // The box holds 16 * 16 * 16 = 4096 nodes. At 100 loop turns each that is 409,600 turns, past
  // the budget of 200,000, though a single node stays far below it.
  EXPECT_THAT(lua::run_per_node(env(), "for i = 1, 100 do end", {0, 0, 0}, {15, 15, 15}),
              Optional(HasSubstr("script ran too long")));
}

TEST_F(LuaTest, MemoryBeyondTheLimitIsRefused) {
  // 1 << 30 asks for a string of one gibibyte. The refusal comes back as an ordinary error text.
  EXPECT_THAT(run("local s = string.rep('x', 1 << 30)"), Optional(HasSubstr("not enough memory")));
  // The same state must still be able to collect garbage and allocate after the refusal.
  EXPECT_EQ(run("collectgarbage() x = string.rep('y', 1000)"), std::nullopt);
}

TEST_F(LuaTest, ARunFromInsideARunIsRefused) {
  std::optional<std::string> inner;
  NodeDef hooked;
  ScriptEnv* script_env = &env();
  // set_node calls this hook while the outer script is still running, so the run_code call in it
  // is nested. Its result is kept in inner because the outer script never sees it.
  hooked.constructed = [&inner, script_env](const NodePos&) {
    inner = lua::run_code(*script_env, "x = 1");
  };
  ASSERT_TRUE(game.server().registry().register_node("test:hooked", std::move(hooked)));
  // Only the nested run is refused. The outer one finishes without an error.
  EXPECT_EQ(run("engine.set_node({x = 0, y = 0, z = 0}, {name = 'test:hooked'})"), std::nullopt);
  EXPECT_THAT(inner, Optional(HasSubstr("already running")));
}

// The menu environment runs a Lua file named by "main_menu_script" through the app's code
// runner.
class LuaMenuTest : public ::testing::Test {
 protected:
  LuaMenuTest() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the text
    // is the real folder name only after the call.
    std::string pattern = (fs::temp_directory_path() / "quillanth-lua-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directories(dir / "folder");
  }
  ~LuaMenuTest() override {
    // The overload that takes an error code reports failure there instead of throwing, which would
    // end the program in a destructor.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  fs::path write(const std::string& name, const std::string& text) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller uses the path.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }

  std::unique_ptr<App> make_app(const fs::path& script) const {
    AppConfig config;
    config.root = dir;
    config.data = dir / "data";
    // The data folder lies under dir, so the destructor removes it together with the scripts.
    config.seed = 3;
    config.scripts = {{"builtin/init", &startup::default_startup}};
    // This connects the Lua runner to the app. The script itself runs only once start_env is
    // called.
    config.code_runner = &lua::run_file;
    auto app = std::make_unique<App>(std::move(config));
    app->settings().set("main_menu_script", script.string());
    return app;
  }

  fs::path dir;
};

TEST_F(LuaMenuTest, MenuScriptFileRunsInTheMenuState) {
  const fs::path script = write("menu.lua",
                                "print('menu', engine.setting_get('greeting'),\n"
                                "      file_exists(engine.setting_get('main_menu_script')),\n"
                                "      file_exists(engine.setting_get('folder')),\n"
                                "      file_exists(engine.setting_get('missing_file')))\n"
                                "engine.setting_setbool('ran', true)\n"
                                "menu_global = 'kept'\n");
  auto app = make_app(script);
  // These settings must be in place before start_env, because the script reads them while the
  // environment starts.
  app->settings().set("greeting", "hello");
  app->settings().set("folder", (dir / "folder").string());
  app->settings().set("missing_file", (dir / "nothing.lua").string());

  auto env = app->start_env("mainmenu");
  ASSERT_TRUE(env) << env.error();
  // The last two values are false for different reasons: "folder" exists but is a directory, and
  // "nothing.lua" was never written.
  EXPECT_EQ((*env)->console().lines().back(), "menu\thello\ttrue\tfalse\tfalse");
  EXPECT_EQ(app->settings().get_bool("ran"), std::optional<bool>(true));
  // The menu's Lua state outlives the start, so a later run still finds the global that the file
  // set.
  EXPECT_EQ(lua::run_code(**env, "assert(menu_global == 'kept')"), std::nullopt);
  // The map functions exist in the menu too, but raise an error when called there.
  EXPECT_THAT(lua::run_code(**env, "engine.get_node({x = 0, y = 0, z = 0})"),
              Optional(HasSubstr("no game is running")));
}

TEST_F(LuaMenuTest, MenuScriptFileErrorsStopTheStart) {
  // The second line indexes a nil value. The error names the file instead of "code", and start_env
  // hands it on as its own failure.
  auto broken = make_app(write("broken.lua", "local x = nil\nx.y = 1\n"));
  auto env = broken->start_env("mainmenu");
  ASSERT_FALSE(env);
  EXPECT_THAT(env.error(), HasSubstr("broken.lua:2: attempt to index"));

  // The content is valid Lua, so the refusal rests on the file and not on a syntax error.
  auto not_lua = make_app(write("menu.txt", "print('never')\n"));
  auto other = not_lua->start_env("mainmenu");
  ASSERT_FALSE(other);
  EXPECT_THAT(other.error(), HasSubstr("not a Lua script"));
}

TEST(LuaState, FinalizersLeftByScriptsCannotReachTheClosedEnvironment) {
  // Held by pointer so that the test can destroy the game at a chosen moment.
  auto game = std::make_unique<testkit::TestGame>();
  ASSERT_TRUE(game->ok());
  // The global keeps the table alive until the state closes, when Lua runs the remaining
  // finalizers. This one first calls into the engine and then loops forever, so it covers both a
  // late call and a hang.
  EXPECT_EQ(lua::run_code(game->env(),
                          "keep = setmetatable({}, {__gc = function()\n"
                          "  engine.log('error', 'too late') while true do end end})"),
            std::nullopt);
  game.reset();  // closes the state; the finalizer fails quietly instead of hanging or crashing
}

}  // namespace
}  // namespace engine
