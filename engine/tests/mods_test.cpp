/*
 * Checks how mods are found, ordered and loaded, from a folder's mod.conf up to a started game.
 * The first tests call read_mod_conf, find_mods and order_mods directly, the last of these with
 * made-up records. Later ones write a game and world tree to a temporary folder and load it with a
 * catalogue that maps mod names to loader functions; the loaders note what they saw in the
 * environment, and the tests compare those notes. The order they check is game mods, then world
 * mods, then the mods-loaded callbacks, and players after that.
 */
#include "engine/mods.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/server.hpp"
#include "testkit/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using engine::App;
using engine::AppConfig;
using engine::GameStart;
using engine::ModCatalogue;
using engine::ModInfo;
using engine::ScriptEnv;
using engine::ScriptError;
using testkit::TempDir;
using testkit::write_file;

void add_mod(const fs::path& dir, const std::string& folder, const std::string& conf) {
  write_file(dir / folder / "mod.conf", conf);
}

std::vector<std::string> names_of(const std::vector<ModInfo>& mods) {
  std::vector<std::string> names;
  for (const ModInfo& mod : mods) names.push_back(mod.name);
  return names;
}

// mod.conf

TEST(ModConf, ReadsNameAndDependencies) {
  struct Case {
    std::string folder;
    std::string conf;
    std::string name;
    std::vector<std::string> depends;
    std::vector<std::string> optional_depends;
  };
  // In "spaced" the value " a , b ,, c," is cut at the commas, trimmed, and its empty pieces
  // dropped, leaving a, b and c. In "repeats" the second a is dropped, and a lone comma gives an
  // empty list. An absent name falls back to the folder's.
  const std::vector<Case> cases = {
      {"plain", "", "plain", {}, {}},
      {"tinkerloom2", "name = crafting\ndepends = default\n", "crafting", {"default"}, {}},
      {"spaced",
       "depends =  a , b ,, c,\noptional_depends = d,\n",
       "spaced",
       {"a", "b", "c"},
       {"d"}},
      {"repeats", "depends = a, a, b\noptional_depends = ,\n", "repeats", {"a", "b"}, {}},
      {"commented", "# name = other\nname = Mod_2\n", "Mod_2", {}, {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    add_mod(dir.path(), c.folder, c.conf);
    auto info = engine::read_mod_conf(dir.path() / c.folder);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->name, c.name);
    // The path keeps the folder's name even when mod.conf renames the mod: crafting still lives in
    // tinkerloom2.
    EXPECT_EQ(info->path, dir.path() / c.folder);
    EXPECT_EQ(info->depends, c.depends);
    EXPECT_EQ(info->optional_depends, c.optional_depends);
  }
}

TEST(ModConf, RefusesMissingFileAndBadNames) {
  TempDir dir;
  fs::create_directories(dir.path() / "empty");
  add_mod(dir.path(), "dashed", "name = bad-name\n");
  // A name that is given but blank is refused; it does not fall back to the folder as a missing
  // name does.
  add_mod(dir.path(), "blank", "name =\n");
  // With no name in the file the folder's name is used, and it must pass the same check, which the
  // dot fails.
  add_mod(dir.path(), "bad.folder", "");

  struct Case {
    std::string folder;
    std::string message;  // a piece of the error
  };
  const std::vector<Case> cases = {
      {"empty", "no mod.conf"},
      {"nowhere", "no mod.conf"},
      {"dashed", "'bad-name'; a mod name is letters, digits and '_' only"},
      {"blank", "the name ''"},
      {"bad.folder", "'bad.folder'; a mod name is letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto info = engine::read_mod_conf(dir.path() / c.folder);
    ASSERT_FALSE(info.ok());
    EXPECT_NE(info.error().find(c.message), std::string::npos) << info.error();
  }
}

TEST(FindMods, ListsFoldersWithModConfByName) {
  TempDir dir;
  EXPECT_TRUE(engine::find_mods(dir.path() / "missing")->empty());

  add_mod(dir.path(), "b", "");
  add_mod(dir.path(), "a", "");
  add_mod(dir.path(), "zz", "name = aa\n");  // sorts by its run-time name
  fs::create_directories(dir.path() / "notamod");
  write_file(dir.path() / "stray.txt", "");
  auto mods = engine::find_mods(dir.path());
  ASSERT_TRUE(mods.ok()) << mods.error();
  EXPECT_EQ(names_of(*mods), (std::vector<std::string>{"a", "aa", "b"}));

  // One bad mod.conf fails the whole search, even though the three good mods are still there; the
  // bad mod is not skipped.
  add_mod(dir.path(), "c", "name = no good\n");
  auto bad = engine::find_mods(dir.path());
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("'no good'"), std::string::npos) << bad.error();
}

// Ordering

struct ModRow {
  std::string name;
  std::vector<std::string> depends;
  std::vector<std::string> optional_depends = {};
};

// The paths are made up: ordering works on the records alone, so no folders are needed.
std::vector<ModInfo> infos(const std::vector<ModRow>& rows) {
  std::vector<ModInfo> mods;
  for (const ModRow& s : rows)
    mods.push_back({s.name, "mods/" + s.name, s.depends, s.optional_depends});
  return mods;
}

TEST(OrderMods, DependenciesFirstTiesByName) {
  struct Case {
    std::string what;
    std::vector<ModRow> mods;
    // Names loaded earlier; they satisfy dependencies but do not appear in the resulting order.
    std::vector<std::string> present;
    std::vector<std::string> order;
  };
  // For "ready mods by name", default and zeta need nothing, and default sorts first. Placing it
  // makes crafting and doors ready, and both sort before zeta, so the result is default, crafting,
  // doors, zeta: the next pick is the smallest name among the mods ready at that moment.
  const std::vector<Case> cases = {
      {"independent mods by name", {{"c", {}}, {"a", {}}, {"b", {}}}, {}, {"a", "b", "c"}},
      {"dependency before dependent", {{"a", {"z"}}, {"z", {}}}, {}, {"z", "a"}},
      {"ready mods by name",
       {{"zeta", {}}, {"doors", {"default"}}, {"crafting", {"default"}}, {"default", {}}},
       {},
       {"default", "crafting", "doors", "zeta"}},
      {"chain", {{"c", {"b"}}, {"b", {"a"}}, {"a", {}}}, {}, {"a", "b", "c"}},
      {"present optional dependency orders", {{"a", {}, {"b"}}, {"b", {}}}, {}, {"b", "a"}},
      {"absent optional dependency is ignored", {{"a", {}, {"gone"}}}, {}, {"a"}},
      {"loaded mod satisfies a dependency", {{"start", {"default"}}}, {"default"}, {"start"}},
      {"nothing to order", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ordered = engine::order_mods(infos(c.mods), c.present);
    ASSERT_TRUE(ordered.ok()) << ordered.error();
    EXPECT_EQ(names_of(*ordered), c.order);
  }
}

TEST(OrderMods, ErrorsNameTheMods) {
  struct Case {
    std::string what;
    std::vector<ModRow> mods;
    std::vector<std::string> present;
    std::string error;
  };
  // A cycle is printed from its smallest name and closed with that name again: x needs y, y needs
  // w and w needs x is reported as 'w' -> 'x' -> 'y' -> 'w'. A mod that merely leads into the
  // cycle, like a in the fourth case, is left out. Missing dependencies are gathered into one
  // error, sorted by the name of the mod that needs them.
  const std::vector<Case> cases = {
      {"missing hard dependency",
       {{"a", {"nothere"}}, {"b", {}}},
       {},
       "mod 'a' needs missing mod 'nothere'"},
      {"every missing dependency",
       {{"b", {"y"}}, {"a", {"x"}}},
       {},
       "mod 'a' needs missing mod 'x'; mod 'b' needs missing mod 'y'"},
      {"two-mod cycle",
       {{"a", {"b"}}, {"b", {"a"}}, {"c", {"a"}}},
       {},
       "mods depend on each other in a cycle: 'a' -> 'b' -> 'a'"},
      {"cycle reached from outside it",
       {{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}},
       {},
       "mods depend on each other in a cycle: 'b' -> 'c' -> 'b'"},
      {"three-mod cycle starts at its smallest name",
       {{"x", {"y"}}, {"y", {"w"}}, {"w", {"x"}}},
       {},
       "mods depend on each other in a cycle: 'w' -> 'x' -> 'y' -> 'w'"},
      {"self dependency", {{"a", {"a"}}}, {}, "mods depend on each other in a cycle: 'a' -> 'a'"},
      {"cycle through an optional dependency",
       {{"a", {}, {"b"}}, {"b", {"a"}}},
       {},
       "mods depend on each other in a cycle: 'a' -> 'b' -> 'a'"},
      {"duplicate names", {{"a", {}}, {"a", {}}}, {}, "two mods are named 'a'"},
      {"name already loaded", {{"default", {}}}, {"default"}, "mod 'default' in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ordered = engine::order_mods(infos(c.mods), c.present);
    ASSERT_FALSE(ordered.ok());
    EXPECT_NE(ordered.error().find(c.error), std::string::npos) << ordered.error();
  }
}

// Loading through the mod manager

// What each loader saw, kept in the environment it loaded into.
void note(ScriptEnv& env, const std::string& line) {
  testkit::record_line(env, "mod_log", line);
}

std::vector<std::string> notes(const ScriptEnv& env) {
  return testkit::recorded_lines(env, "mod_log");
}

// Turns what a loader can see into one line of text, so that tests compare whole lines. The mod
// must already be the current one with its path registered, while loaded() does not yet count it:
// the first mod prints loaded=0.
void record_load(ScriptEnv& env, const ModInfo& mod) {
  const ModInfo* current = env.mods().current_mod();
  const bool current_ok =
      current != nullptr && current->name == mod.name && current->path == mod.path;
  const bool own_path_ok = env.mods().mod_path(mod.name) == mod.path;
  note(env, mod.name + " current=" + (current_ok ? "ok" : "wrong") +
                " own_path=" + (own_path_ok ? "ok" : "wrong") +
                " default=" + (env.mods().mod_path("default") ? "yes" : "no") +
                " loaded=" + std::to_string(env.mods().loaded().size()));
}

void fail_load(ScriptEnv& env, const ModInfo& mod) {
  note(env, mod.name + " failing");
  throw ScriptError("mod '" + mod.name + "' failed to load");
}

// Keys are the names from mod.conf and not folder names, so the folder tinkerloom2 runs the
// crafting entry. A mod found on disk but absent here, such as orphan, makes the start fail.
ModCatalogue test_mods() {
  return {
      {"default", &record_load}, {"doors", &record_load}, {"crafting", &record_load},
      {"start", &record_load},   {"broken", &fail_load},
  };
}

AppConfig game_config() {
  AppConfig config;
  config.seed = 7;
  config.scripts = {{"builtin/init", &engine::startup::default_startup}};
  config.mods = test_mods();
  return config;
}

struct GameTree {
  TempDir dir;
  GameStart start;
  GameTree() {
    start.game_id = "quillanth";
    start.game_dir = dir.path() / "games" / "quillanth";
    start.world_dir = dir.path() / "worlds" / "Levelmoor";
    fs::create_directories(start.game_dir / "mods");
    fs::create_directories(start.world_dir);
  }
  [[nodiscard]] fs::path game_mods() const { return start.game_dir / "mods"; }
  // Not created by the constructor, so a tree has world mods only once add_mod has written one.
  [[nodiscard]] fs::path world_mods() const { return start.world_dir / "worldmods"; }
};

TEST(ModManager, LoadsGameModsInOrderThenWorldMods) {
  GameTree tree;
  add_mod(tree.game_mods(), "doors", "depends = default\n");
  // The optional stashery does not exist and is ignored. Both crafting and doors wait for default,
  // then go by name, and since the name is crafting the folder tinkerloom2 comes before doors.
  add_mod(tree.game_mods(), "tinkerloom2",
          "name = crafting\ndepends = default\noptional_depends = stashery\n");
  add_mod(tree.game_mods(), "default", "");
  // Its dependencies are game mods, which count as present because they were loaded first.
  add_mod(tree.world_mods(), "start", "depends = default, doors\n");

  App app(game_config());
  auto env = app.start_game(tree.start);
  ASSERT_TRUE(env.ok()) << env.error();
  ScriptEnv& game = **env;
  EXPECT_EQ(notes(game), (std::vector<std::string>{
                             "default current=ok own_path=ok default=yes loaded=0",
                             "crafting current=ok own_path=ok default=yes loaded=1",
                             "doors current=ok own_path=ok default=yes loaded=2",
                             "start current=ok own_path=ok default=yes loaded=3",
                         }));
  EXPECT_EQ(names_of(game.mods().loaded()),
            (std::vector<std::string>{"default", "crafting", "doors", "start"}));
  EXPECT_EQ(game.mods().current_mod(), nullptr);
  EXPECT_TRUE(game.mods().loading_complete());
  EXPECT_EQ(game.mods().mod_path("crafting"), tree.game_mods() / "tinkerloom2");
  EXPECT_EQ(game.mods().mod_path("start"), tree.world_mods() / "start");
  EXPECT_EQ(game.mods().mod_path("stashery"), std::nullopt);
  ASSERT_TRUE(game.game().has_value());
  EXPECT_EQ(game.game()->world_dir, tree.start.world_dir);
}

TEST(ModManager, ModsSeeTheSchematicOfferTheGameWasStartedWith) {
  for (const bool offers : {true, false}) {
    GameTree tree;
    add_mod(tree.game_mods(), "default", "");
    AppConfig config = game_config();
    config.mods = {{"default", [](ScriptEnv& env, const ModInfo&) {
                      // Reads the flag while the mod loads, so start_game must have passed the
                      // offer to the server before this code runs.
                      note(env, env.server()->offers_schematics ? "offered" : "not offered");
                    }}};
    App app(std::move(config));
    tree.start.offers_schematics = offers;
    auto env = app.start_game(tree.start);
    ASSERT_TRUE(env.ok()) << env.error();
    EXPECT_EQ(notes(**env), (std::vector<std::string>{offers ? "offered" : "not offered"}));
  }
}

TEST(ModManager, GameWithoutModFoldersStartsEmpty) {
  GameTree tree;
  fs::remove_all(tree.game_mods());
  App app(game_config());
  auto env = app.start_game(tree.start);
  ASSERT_TRUE(env.ok()) << env.error();
  EXPECT_TRUE((*env)->mods().loaded().empty());
  EXPECT_TRUE((*env)->mods().loading_complete());
}

TEST(ModManager, StartGameFailuresNameTheMods) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> game_mods;   // folder, mod.conf
    std::vector<std::pair<std::string, std::string>> world_mods;  // folder, mod.conf
    std::string error;
  };
  // Game and world mods are ordered in two rounds, so "world mod named like a game mod" fails as a
  // name already loaded and not as two mods of one name.
  const std::vector<Case> cases = {
      {"missing dependency",
       {{"doors", "depends = default\n"}},
       {},
       "mod 'doors' needs missing mod 'default'"},
      {"cycle",
       {{"default", "depends = doors\n"}, {"doors", "depends = default\n"}},
       {},
       "mods depend on each other in a cycle: 'default' -> 'doors' -> 'default'"},
      {"no compiled code",
       {{"default", ""}, {"orphan", ""}},
       {},
       "mod 'orphan' has no compiled code"},
      {"world mod needs a mod the game lacks",
       {{"default", ""}},
       {{"start", "depends = doors\n"}},
       "mod 'start' needs missing mod 'doors'"},
      {"world mod named like a game mod",
       {{"default", ""}},
       {{"default", ""}},
       "mod 'default' in "},
      {"a loader's own error", {{"broken", ""}}, {}, "mod 'broken' failed to load"},
      {"bad mod.conf", {{"dashed", "name = a-b\n"}}, {}, "'a-b'; a mod name is letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    for (const auto& [folder, conf] : c.game_mods) add_mod(tree.game_mods(), folder, conf);
    for (const auto& [folder, conf] : c.world_mods) add_mod(tree.world_mods(), folder, conf);
    App app(game_config());
    auto env = app.start_game(tree.start);
    ASSERT_FALSE(env.ok());
    EXPECT_NE(env.error().find(c.error), std::string::npos) << env.error();
  }
}

TEST(ModManager, ModWithoutCodeLoadsNothingAtAll) {
  GameTree tree;
  add_mod(tree.game_mods(), "default", "");
  add_mod(tree.game_mods(), "zorphan", "");
  App app(game_config());
  // Built directly and not through start_game, which would hand back just the error; here the
  // environment can still be inspected after the throw.
  ScriptEnv env(app, "game");
  EXPECT_THROW(env.mods().load_game_mods(env, tree.start.game_dir), ScriptError);
  // default has code and would load before zorphan, yet it left no note: the code of the whole set
  // is looked up before the first loader runs.
  EXPECT_TRUE(notes(env).empty());
  EXPECT_TRUE(env.mods().loaded().empty());
}

TEST(ModManager, FailedLoaderLeavesNoCurrentMod) {
  GameTree tree;
  add_mod(tree.game_mods(), "default", "");
  add_mod(tree.game_mods(), "broken", "depends = default\n");
  App app(game_config());
  ScriptEnv env(app, "game");
  EXPECT_THROW(env.mods().load_game_mods(env, tree.start.game_dir), ScriptError);
  // The current mod is cleared although the loader threw, and broken's path is withdrawn. default
  // had finished, so it stays in the loaded list.
  EXPECT_EQ(env.mods().current_mod(), nullptr);
  EXPECT_EQ(names_of(env.mods().loaded()), std::vector<std::string>{"default"});
  EXPECT_EQ(env.mods().mod_path("broken"), std::nullopt);
  EXPECT_FALSE(env.mods().loading_complete());
}

// Callbacks when every mod has loaded

// Registers a mods-loaded callback that notes what was loaded by the time it runs.
void watch_load(ScriptEnv& env, const ModInfo& mod) {
  record_load(env, mod);
  // Copied because the callback runs after this loader has returned; env is held by reference and
  // has to outlive the server's callbacks.
  const std::string name = mod.name;
  env.server()->on_mods_loaded([&env, name] {
    note(env, "after loading (" + name + "): " + std::to_string(env.mods().loaded().size()) +
                  " mods, complete=" + (env.mods().loading_complete() ? "yes" : "no") +
                  ", players=" + std::to_string(env.server()->connected_players().size()));
  });
  env.server()->on_join(
      [&env](engine::Player& player) { note(env, "join " + player.player_name()); });
}

// Loading itself succeeds; the error comes later, when the callbacks run.
void throwing_watch_load(ScriptEnv& env, const ModInfo& /*mod*/) {
  env.server()->on_mods_loaded([] { throw ScriptError("the index cannot be built"); });
}

AppConfig watching_config() {
  AppConfig config = game_config();
  config.mods = {{"default", &record_load},
                 {"trovelle", &watch_load},
                 {"wool", &watch_load},
                 {"start", &record_load},
                 {"broken", &throwing_watch_load}};
  return config;
}

TEST(ModsLoaded, CallbacksRunOnceInOrderAfterWorldModsAndBeforeAnyJoin) {
  GameTree tree;
  add_mod(tree.game_mods(), "default", "");
  add_mod(tree.game_mods(), "trovelle", "");
  add_mod(tree.game_mods(), "wool", "");  // loads after trovelle, by name
  add_mod(tree.world_mods(), "start", "depends = default\n");
  App app(watching_config());
  auto env = app.start_game(tree.start);
  ASSERT_TRUE(env.ok()) << env.error();
  ScriptEnv& game = **env;
  ASSERT_TRUE(game.server()->join("p").ok());
  // A step after the join gives a repeated callback the chance to show up as an extra line.
  game.server()->step(0.1);
  // The callbacks run in the order in which trovelle and wool loaded. Both count 4 mods, so the
  // world mod start is included, and both see 0 players. "join p" appears twice because each of
  // the two mods registered a join handler for the one player.
  EXPECT_EQ(notes(game), (std::vector<std::string>{
                             "default current=ok own_path=ok default=yes loaded=0",
                             "trovelle current=ok own_path=ok default=yes loaded=1",
                             "wool current=ok own_path=ok default=yes loaded=2",
                             "start current=ok own_path=ok default=yes loaded=3",
                             "after loading (trovelle): 4 mods, complete=yes, players=0",
                             "after loading (wool): 4 mods, complete=yes, players=0",
                             "join p",
                             "join p",
                         }));
}

TEST(ModsLoaded, AScriptErrorInACallbackStopsTheStart) {
  GameTree tree;
  add_mod(tree.game_mods(), "broken", "");
  App app(watching_config());
  auto env = app.start_game(tree.start);
  ASSERT_FALSE(env.ok());
  EXPECT_EQ(env.error(), "the index cannot be built");
}

TEST(ModsLoadedDeathTest, RegisteringAfterTheCallbacksRanIsABrokenContract) {
  GameTree tree;
  App app(watching_config());
  auto env = app.start_game(tree.start);
  ASSERT_TRUE(env.ok()) << env.error();
  // No mods are present, but the turn of the callbacks has passed all the same once start_game
  // returns. The second argument is matched against what the dying process prints.
  EXPECT_DEATH((*env)->server()->on_mods_loaded([] {}), "mods_loaded_ran_");
}

// Defaults a game ships

TEST(GameDefaults, DefaultsConfFillsTheDefaultsAndTheUsersValuesWin) {
  GameTree tree;
  testkit::write_file(tree.start.game_dir / "defaults.conf",
                      "trovelle_lite = true\n# a comment\nday_speed = 72\n");
  App app(game_config());
  // Set before the start, so defaults.conf meets a value that is already there and must not
  // overwrite it.
  app.settings().set("day_speed", "10");
  auto env = app.start_game(tree.start);
  ASSERT_TRUE(env.ok()) << env.error();
  EXPECT_EQ(app.settings().get("trovelle_lite"), "true");
  EXPECT_EQ(app.settings().get("day_speed"), "10");
  // Defaults are kept apart from the user's values: trovelle_lite can be read but is not listed,
  // and day_speed shows 10. Once the user's value is removed, the default 72 from the file comes
  // through.
  EXPECT_EQ(app.settings().all(), (std::map<std::string, std::string>{{"day_speed", "10"}}));
  app.settings().remove("day_speed");
  EXPECT_EQ(app.settings().get("day_speed"), "72");
}

}  // namespace
