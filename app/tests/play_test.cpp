/*
 * Feeds scripted lines to the play console and compares what it prints, often the whole
 * transcript, so that an extra line fails too. The first fixture has a bare script environment;
 * the later session tests use a real test game, whose state lasts across sessions for as long as
 * the test keeps the game object. Helpers wrap the input in string streams, run one session to its
 * end and require exit code 0. A few tests skip the session and call the lookup, completion and
 * log formatting functions directly.
 */
#include "app/play.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_reader.hpp"
#include "app/play_actions.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "testkit/test_game.hpp"

namespace cli {
namespace {

// A bare game environment: enough for the console, which reaches the game only through it.
class PlayConsole : public ::testing::Test {
 protected:
  // Static, because the constructor calls it in its initializer list, before the members exist.
  static engine::AppConfig config() {
    engine::AppConfig config;
    config.seed = 1;
    return config;
  }
  PlayConsole() : app_(config()), game_(app_, "game") {}

  std::string run(const std::string& input, bool echo = true) {
    std::istringstream in(input);
    std::ostringstream out;
    PlayOptions options{.world = "W", .player_name = "p", .echo_input = echo};
    EXPECT_EQ(run_play_console(app_, game_, in, out, options), 0);
    return out.str();
  }

  // Must stay declared before `game_`: members are built in this order and `game_` is constructed
  // from the app, then destroyed before it.
  engine::App app_;
  engine::ScriptEnv game_;
};

TEST_F(PlayConsole, HelpListsEveryActionAligned) {
  // Echo is off, so the help heading follows the greeting directly, without a "> :help" line in
  // between.
  const std::string out = run(":help\n", false);
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the greeting
  std::getline(lines, line);
  EXPECT_EQ(line, "console actions:");
  std::size_t help_column = std::string::npos;
  for (const auto& action : play_actions()) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("  :" + std::string(action.name), 0), 0u) << line;
    const auto column = line.find(action.help);
    ASSERT_NE(column, std::string::npos) << line;
    // The first row sets the column and later rows must match it, so the test holds for whatever
    // width the longest action name needs.
    if (help_column == std::string::npos) help_column = column;
    EXPECT_EQ(column, help_column) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(PlayConsole, QuitStopsReadingAndEchoShowsEachLine) {
  // The input goes on after ":quit", but "hello" is neither echoed nor answered.
  EXPECT_EQ(run(":quit\nhello\n"),
            "playing W as p; :help lists the console actions\n"
            "> :quit\n");
}

TEST_F(PlayConsole, LinesAreSortedIntoActionsCommandsAndChat) {
  // The empty line and the one of blanks and a carriage return print nothing. A lone ":" is not
  // blank: it is an action with an empty name and gets the usual refusal. A command's refusal
  // names only its first word.
  EXPECT_EQ(run(":nope x\n/me waves\nhello there\n\n  \r\n:\n", false),
            "playing W as p; :help lists the console actions\n"
            "unknown console action \":nope\"; :help lists them\n"
            "chat commands are not available yet (/me)\n"
            "chat is not available yet\n"
            "unknown console action \":\"; :help lists them\n");
}

TEST_F(PlayConsole, EveryActionHasAUniqueNameAndAHelpLine) {
  for (const auto& action : play_actions()) {
    EXPECT_FALSE(action.help.empty()) << action.name;
    EXPECT_NE(action.run, nullptr) << action.name;
    // Compares addresses, so two rows of the same name cannot pass: the lookup returns one row for
    // that name, and the other row's address differs. The loop variable has to be a reference for
    // this.
    EXPECT_EQ(find_play_action(action.name), &action) << action.name;
  }
  EXPECT_EQ(find_play_action("nope"), nullptr);
}

// Options for a game whose own player is name.
testkit::TestGameOptions own_player(const std::string& name) {
  testkit::TestGameOptions options;
  options.single_player = name;
  return options;
}

// A real game server, for the cases that need players.
std::string play_on(testkit::TestGame& game, const std::string& input) {
  // Each call is a whole session. Player p is there from its start, and the players it joined
  // leave when it ends, while the game's clock and map carry over to the next call on the same
  // game.
  std::istringstream in(input);
  std::ostringstream out;
  const PlayOptions options{.world = "W", .player_name = "p", .echo_input = false};
  EXPECT_EQ(run_play_console(game.app(), game.env(), in, out, options), 0);
  return out.str();
}

TEST(PlayConsolePlayers, AsSwitchesPlayersAndShowsEachOneItsOwnLinesOnce) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  // "hello" was said before q joined, so q is never shown it. "<q> hi" appears twice because p
  // received it too and sees it on switching back; the second ":as q" in a row has nothing left to
  // show. The refused name, which has a blank in it, leaves q as the acting player, as the bare
  // ":as" confirms.
  EXPECT_EQ(play_on(game,
                    "hello\n"
                    ":as q\n"
                    "hi\n"
                    ":as bad name\n"
                    ":as\n"
                    ":as p\n"
                    "back\n"
                    ":as q\n"
                    ":as q\n"),
            "playing W as p; :help lists the console actions\n"
            "<p> hello\n"
            "acting as q\n"
            "<q> hi\n"
            "cannot join: Invalid player name \"bad name\": use 1 to 20 letters, digits, "
            "\"_\" or \"-\".\n"
            "acting as q; connected: p, q\n"
            "acting as p\n"
            "<q> hi\n"
            "<p> back\n"
            "acting as q\n"
            "<p> back\n"
            "acting as q\n");
  EXPECT_TRUE(game.server().connected_players().empty());
}

TEST(PlayConsolePlayers, LeavingLeavesOnlyThePlayersTheSessionJoined) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  // This player is joined by the test and not by the session, so ":as other" only switches to it.
  // At ":quit" p and q leave and it stays, which is the one connection counted below.
  testkit::PlayerDriver other = game.join("other");
  EXPECT_EQ(play_on(game, ":as other\n:pos 3 4 5\n:as q\n:as\n:quit\n:as p\n"),
            "playing W as p; :help lists the console actions\n"
            "acting as other\n"
            "position (3,4,5)\n"
            "acting as q\n"
            "acting as q; connected: other, p, q\n");
  EXPECT_TRUE(other.connected());
  EXPECT_EQ(game.server().connected_players().size(), 1u);
  // Read through the test's own handle: ":pos" moved this very player and not a second one of the
  // same name.
  EXPECT_EQ(other.player().pos(), (engine::Vec3{3, 4, 5}));
}

// A game with a floor of stone at y = 0 and a node whose construction sets a second node
// above it, the player standing on the floor at the origin.
class PlayReports : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game_.ok()) << game_.error();
    engine::Registry& registry = game_.server().registry();
    ASSERT_TRUE(registry.register_node("t:stone", engine::NodeDef{}).ok());
    engine::NodeDef twin;
    // The handler below copies this pointer; the map belongs to `game_`, which outlives the
    // sessions that trigger it.
    engine::Map* map = &game_.server().map();
    // A twin built at (0,1,0) also puts a t:top at (0,2,0), so one placement changes two nodes and
    // the console has to report both.
    twin.constructed = [map](const engine::NodePos& pos) {
      map->set_node(pos + engine::NodePos{0, 1, 0}, engine::Node{"t:top"});
    };
    ASSERT_TRUE(registry.register_node("t:twin", twin).ok());
    ASSERT_TRUE(registry.register_node("t:top", engine::NodeDef{}).ok());
    map->load_area({-16, -16, -16}, {15, 15, 15});
    // The floor is only five nodes in a row along x, at z = 0. Its middle one, (0,0,0), is what
    // the tests place against.
    for (int x = -2; x <= 2; ++x) map->set_node({x, 0, 0}, engine::Node{"t:stone"});
  }
  std::string play(const std::string& input, bool interactive = false) {
    std::istringstream in(input);
    std::ostringstream out;
    const PlayOptions options{
        .world = "W", .player_name = "p", .echo_input = true, .interactive = interactive};
    EXPECT_EQ(run_play_console(game_.app(), game_.env(), in, out, options), 0);
    return out.str();
  }

  // The console's player p is the game's own player, with its single-player privileges.
  testkit::TestGame game_{own_player("p")};
};

TEST_F(PlayReports, AnActionNamesEveryNodeItChangedAndARefusalSaysWhy) {
  // The first ":place" builds on the top face of (0,0,0), so the twin lands at (0,1,0) and one of
  // the two given is left in the hand. The second aims at the same face, finds that place taken
  // and changes nothing. The last line never closes its quote, and the usage answer carries the
  // word splitter's reason.
  const std::string out = play(
      ":pos 0 1 0\n/giveme t:twin 2\n:place 0 0 0 top\n:place 0 0 0 top\n:dig 0 1 0\n"
      ":node 0 1.5 0\n:node 0 2000000 0\n:move main:7 main:8\n"
      ":move nodemeta:0,0,0/main:0 main:1\n:submit text=\"open\n");
  for (const char* expected : {
           "> :place 0 0 0 top\nnode (0,1,0) is now t:twin param2 0\n"
           "node (0,2,0) is now t:top param2 0\nwielded 0=t:twin\n",
           "> :place 0 0 0 top\nno node changed: (0,1,0) is taken by t:twin.\n",
           "> :node 0 1.5 0\ny 1.5 is not a whole number\n",
           "> :node 0 2000000 0\ny 2000000 is out of range (-31000 to 31000)\n",
           "> :move main:7 main:8\nmoved 0: There is nothing in main:7.\n",
           "moved 0: Cannot reach \"nodemeta:0,0,0\": no form of that node is open within "
           "reach.\n",
           "usage: :submit NAME=VALUE ... (a quote is not closed)\n",
       }) {
    // Looks through the whole transcript for each piece, so the order of the pieces is not checked
    // here.
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\nin\n" << out;
  }
}

TEST_F(PlayReports, ALongStepShowsItsProgressOnlyAtATerminal) {
  // Reports come each 300 s of game time, so 700 s gives two of them before the closing line. The
  // two leading blanks set a report apart from that line, which is why the checks below search for
  // them.
  const std::string progress = "  stepped 300 of 700 s\n  stepped 600 of 700 s\nstepped 700 s";
  EXPECT_NE(play(":step 700\n", true).find(progress), std::string::npos);
  const std::string scripted = play(":step 700\n");
  EXPECT_EQ(scripted.find("  stepped"), std::string::npos) << scripted;
  // 599 s does pass the 300 s mark, yet prints no report there: the length of the whole step
  // decides beforehand.
  EXPECT_EQ(play(":step 599\n", true).find("  stepped"), std::string::npos)
      << "a step shorter than two reports shows none";
}

TEST_F(PlayReports, CompletionOffersActionsAndCommandNames) {
  std::ostringstream out;
  // Built directly, without running a console, since completion needs only a session and the text
  // typed so far.
  PlaySession session(game_.app(), game_.env(), out, PlayOptions{});
  auto offered = [&session](std::string_view line, const std::string& word) {
    const std::vector<std::string> words = play_completions(session, line);
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  EXPECT_TRUE(offered(":st", ":step"));
  EXPECT_TRUE(offered("/tel", "/teleport"));
  EXPECT_TRUE(offered("/help ", "teleport"));
  EXPECT_TRUE(offered("/help tel", "teleport"));
  // The blank after the word makes the difference: the cursor is past the first word, where
  // actions are no longer offered. "/help " above is a case where a second word is completed, with
  // command names that lack the slash.
  EXPECT_FALSE(offered(":step ", ":step")) << "only the first word is an action";
  EXPECT_FALSE(offered("/teleport ", "teleport"));
  EXPECT_TRUE(play_completions(session, "hello").empty()) << "chat completes nothing";

  const Completion found = complete_word(":s", {":step", ":sneak", ":pos", ":submit"});
  EXPECT_EQ(found.candidates, (std::vector<std::string>{":step", ":sneak", ":submit"}));
  // The three candidates go on with t, n and u, so only ":s" is shared. With ":su" a single
  // candidate remains and the common part is the whole word.
  EXPECT_EQ(found.common, ":s");
  EXPECT_EQ(complete_word(":su", {":step", ":submit"}).common, ":submit");
  EXPECT_EQ(complete_word("/x", {"/a"}).candidates, std::vector<std::string>{});
}

// :pos takes a target within the world limit and refuses one beyond it without moving the
// player; time passing there afterwards is harmless.
TEST(PlayConsolePlayers, PosRefusesATargetBeyondTheWorldLimit) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  const std::string beyond =
      " lies beyond the world limit of 31000 nodes from the origin on each axis\n";
  struct Case {
    const char* target;
    std::string reply;
  };
  // The limit itself is accepted on both sides and the next whole number is refused. 2147483647 is
  // the largest 32-bit signed integer; the two targets after it exceed that and must still be
  // echoed in full, which a value cut to 32 bits could not do. "nan" and "inf" do not count as
  // numbers and get the usage line.
  const Case cases[] = {
      {"31000 0 0", "position (31000,0,0)\n"},
      {"0 -31000 0", "position (0,-31000,0)\n"},
      {"31001 0 0", "position not changed: (31001,0,0)" + beyond},
      {"0 0 -31001", "position not changed: (0,0,-31001)" + beyond},
      {"2147483647 0 0", "position not changed: (2147483647,0,0)" + beyond},
      {"3e9,0,0", "position not changed: (3000000000,0,0)" + beyond},
      {"1e12 0 0", "position not changed: (1000000000000,0,0)" + beyond},
      {"nan 0 0", "usage: :pos [X Y Z]\n"},
      {"inf 0 0", "usage: :pos [X Y Z]\n"},
  };
  for (const Case& c : cases) {
    // One game serves the whole table, so each row first goes to a known position. The step
    // afterwards lets the game run with the player at the target, or at (1,2,3) when the target
    // was refused.
    const std::string out =
        play_on(game, ":pos 1 2 3\n:pos " + std::string(c.target) + "\n:step 0.2\n");
    EXPECT_EQ(out,
              "playing W as p; :help lists the console actions\n"
              "position (1,2,3)\n" +
                  c.reply + "stepped 0.2 s; game time " +
                  engine::num_to_string(game.server().game_time()) + " s\n")
        << c.target;
  }
}

TEST(PlayConsoleTime, StepCutsTimeIntoStepsOfTheGivenLength) {
  struct Case {
    const char* line;
    std::vector<double> steps;
  };
  // A step without a length uses 0.1, and the remainder becomes a shorter last step: 0.25 gives
  // 0.1, 0.1 and 0.05. A time below the default, such as 0.05, is one step.
  const Case cases[] = {
      {":step 10 10", {10}},        {":step 3 3", {3}},     {":step 0.25", {0.1, 0.1, 0.05}},
      {":step 2.5 1", {1, 1, 0.5}}, {":step 0.05", {0.05}},
  };
  for (const Case& c : cases) {
    testkit::TestGame game;
    ASSERT_TRUE(game.ok()) << game.error();
    std::vector<double> steps;
    game.server().on_step([&](double dtime) { steps.push_back(dtime); });
    play_on(game, std::string(c.line) + "\n");
    // Asserted so that the loop below cannot read past the expected list. The tolerance there is
    // needed because 0.1 has no exact binary form, so the remainder of 0.25 need not equal 0.05 to
    // the last bit.
    ASSERT_EQ(steps.size(), c.steps.size()) << c.line;
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_NEAR(steps[i], c.steps[i], 1e-12) << c.line;
  }
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  const std::string usage =
      "usage: :step SECONDS [STEP] (SECONDS more than 0, at most 86400; STEP more than 0, at "
      "most SECONDS, default 0.1)\n";
  // In turn: a step longer than the time, a zero step, a step that is no number, a word too many
  // and a negative time. A refused line lets no time pass, so the clock below is exactly 0.
  EXPECT_EQ(
      play_on(game, ":step 1 2\n:step 1 0\n:step 1 x\n:step 1 1 1\n:step -1\n"),
      "playing W as p; :help lists the console actions\n" + usage + usage + usage + usage + usage);
  EXPECT_EQ(game.server().game_time(), 0);
}

TEST(PlayConsoleTime, TimerShowsTimeoutAndElapsed) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  engine::Map& map = game.server().map();
  map.load_area({0, 0, 0}, {0, 0, 0});
  // Loading the area of the origin alone is enough to set a timer at (1,2,3), as this assertion
  // confirms.
  ASSERT_TRUE(map.timer({1, 2, 3}).set(40, 2.5));
  EXPECT_EQ(play_on(game, ":timer 1 2 3\n:timer 0,0,0\n:timer 1 2\n"),
            "playing W as p; :help lists the console actions\n"
            "timer at (1,2,3): timeout 40 elapsed 2.5\n"
            "no timer at (0,0,0)\n"
            "usage: :timer X Y Z\n");
}

TEST(PlayConsolePlayers, StoredPrivsShowsAndAddsToTheStoredRecordRegisteredOrNot) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  const std::string usage = "usage: :stored-privs [PRIV ...] (letters, digits and _)\n";
  // Names may be separated by commas or blanks, a repeated one is stored once, and the list prints
  // in alphabetical order. A lone comma holds no name and "bad-name" has a dash, so both get the
  // usage line; the last line shows that neither altered the record.
  EXPECT_EQ(play_on(game,
                    ":stored-privs\n"
                    ":stored-privs immortal\n"
                    ":stored-privs fly, zeta_2 fly\n"
                    ":stored-privs ,\n"
                    ":stored-privs bad-name\n"
                    ":stored-privs\n"),
            "playing W as p; :help lists the console actions\n"
            "stored privileges of p: interact, shout\n"
            "stored privileges of p: immortal, interact, shout\n"
            "stored privileges of p: fly, immortal, interact, shout, zeta_2\n" +
                usage + usage + "stored privileges of p: fly, immortal, interact, shout, zeta_2\n");
  EXPECT_FALSE(game.server().privileges().is_registered("immortal"));
  // p has left by now, so this reads the stored record and not a connected player. It grants
  // "immortal" although the check above finds no such privilege registered.
  EXPECT_TRUE(game.server().has_privs("p", {"immortal", "zeta_2"}).ok);
}

// Registers an entity kind whose objects run Logic.
template <class Logic>
engine::Status register_kind(testkit::TestGame& game, const std::string& name) {
  // The factory makes a new `Logic` for each object, so objects of a kind share no state; `Logic`
  // has to be default constructible.
  return game.server().registry().register_entity(
      name, engine::EntityDef{.factory = [] { return std::make_unique<Logic>(); }});
}

// Shows its state to the console.
class Described : public engine::EntityLogic {
 public:
  // The trailing control character is there to be escaped: the console prints it as \x01.
  [[nodiscard]] std::string describe() const override { return "state stand\x01"; }
};

TEST(PlayConsolePlayers, ObjectsAppendWhatAnEntityTellsAboutItselfAfterItsHitPoints) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  ASSERT_TRUE(register_kind<Described>(game, "test:described"));
  ASSERT_TRUE(register_kind<engine::EntityLogic>(game, "test:silent"));
  engine::ObjectStore& objects = game.server().objects();
  game.server().map().load_area({-8, 0, -8}, {8, 16, 8});
  ASSERT_TRUE(objects.spawn_entity({1, 10, 0}, "test:described"));
  ASSERT_TRUE(objects.spawn_entity({2, 10, 0}, "test:silent"));
  // The two entities were spawned before the session joined p, hence p's number 3. The rows follow
  // these numbers and not the distance, for p at distance 0 comes last. A kind that tells nothing
  // about itself ends after its hit points, without a comma.
  EXPECT_EQ(play_on(game, ":pos 0 10 0\n:objects 3\n"),
            "playing W as p; :help lists the console actions\n"
            "position (0,10,0)\n"
            "objects within 3 of you:\n"
            "  1 test:described at (1,10,0) hp 10, state stand\\x01\n"
            "  2 test:silent at (2,10,0) hp 10\n"
            "  3 player p at (0,10,0) hp 20 (you)\n");
}

TEST(PlayConsolePlayers, InvFormShowsTheInventoryFormOrOnlyTheKindsAsked) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  game.server().on_join([](engine::Player& player) {
    // Players other than p get no form, which gives q the "no inventory form" answer at the end of
    // the test.
    if (player.player_name() != "p") return;
    player.set_inventory_form(
        "size[18,12]label[0,0;Crafting]list[current_player;main;0,4.5;8,4;]"
        "label[11,-0.1;Page: 1 of 2]image_button[0,10.8;1.6,1.6;ui_craft_icon.png;craft;]"
        "item_image_button[0,0;1,1;t:x;t;\n\n      5]");
  });
  // Kinds given after the action filter the rows but keep the form's own order: "label size" still
  // prints the size first, then both labels. A kind that is not in the form leaves only the
  // heading. Empty last parameters show as a trailing separator.
  EXPECT_EQ(play_on(game, ":inv-form\n:inv-form label size\n:inv-form nothing\n:as q\n:inv-form\n"),
            "playing W as p; :help lists the console actions\n"
            "inventory form:\n"
            "  size: 18,12\n"
            "  label: 0,0 | Crafting\n"
            "  list: current_player | main | 0,4.5 | 8,4 | \n"
            "  label: 11,-0.1 | Page: 1 of 2\n"
            "  image_button: 0,10.8 | 1.6,1.6 | ui_craft_icon.png | craft | \n"
            "  item_image_button: 0,0 | 1,1 | t:x | t | \\x0a\\x0a      5\n"
            "inventory form:\n"
            "  size: 18,12\n"
            "  label: 0,0 | Crafting\n"
            "  label: 11,-0.1 | Page: 1 of 2\n"
            "inventory form:\n"
            "acting as q\n"
            "no inventory form\n");
}

// Removes itself while activating, as a monster does in peaceful mode.
class Vanishing : public engine::EntityLogic {
 public:
  void activate(const std::string& /*static_data*/, double /*seconds_stored*/) override {
    // The object is gone before the spawn returns, so the console must answer "cannot spawn"
    // although the kind is registered.
    object().remove();
  }
};

TEST(PlayConsolePlayers, SpawnAddsARegisteredKindWhereYouStandOrAtAPosition) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  ASSERT_TRUE(register_kind<Described>(game, "test:described"));
  ASSERT_TRUE(register_kind<Vanishing>(game, "test:vanishing"));
  game.server().map().load_area({-8, 0, -8}, {8, 16, 8});
  const std::string usage = "usage: :spawn KIND [X Y Z]\n";
  // p takes number 1 on joining, so the spawned ones begin at 2. (0,500,0) lies within the world
  // limit but outside the area loaded above and gets the plain refusal; 40000 is beyond the limit
  // and the message says so. The closing list shows that the refused spawns left no object nearby.
  EXPECT_EQ(play_on(game,
                    ":pos 0 10 0\n"
                    ":spawn test:described\n"
                    ":spawn test:described 2 10.5 -1\n"
                    ":spawn test:described 3,10,3\n"
                    ":spawn test:unknown\n"
                    ":spawn test:described 0 500 0\n"
                    ":spawn test:vanishing 1 10 1\n"
                    ":spawn\n"
                    ":spawn test:described 1 2\n"
                    ":spawn test:described 40000 0 0\n"
                    ":objects 5\n"),
            "playing W as p; :help lists the console actions\n"
            "position (0,10,0)\n"
            "spawned 2 test:described at (0,10,0) hp 10, state stand\\x01\n"
            "spawned 3 test:described at (2,10.5,-1) hp 10, state stand\\x01\n"
            "spawned 4 test:described at (3,10,3) hp 10, state stand\\x01\n"
            "cannot spawn test:unknown at (0,10,0)\n"
            "cannot spawn test:described at (0,500,0)\n"
            "cannot spawn test:vanishing at (1,10,1)\n" +
                usage + usage +
                "cannot spawn test:described: (40000,0,0) lies beyond the world limit of 31000 "
                "nodes from the origin on each axis\n"
                "objects within 5 of you:\n"
                "  1 player p at (0,10,0) hp 20 (you)\n"
                "  2 test:described at (0,10,0) hp 10, state stand\\x01\n"
                "  3 test:described at (2,10.5,-1) hp 10, state stand\\x01\n"
                "  4 test:described at (3,10,3) hp 10, state stand\\x01\n");
}

TEST(LogLineFormat, LevelInBracketsExceptForDebugOutput) {
  EXPECT_EQ(format_log_line({engine::LogLevel::action, "a did b"}), "[action] a did b");
  EXPECT_EQ(format_log_line({engine::LogLevel::error, "bad"}), "[error] bad");
  // Level `none` gets no brackets at all, not an empty pair.
  EXPECT_EQ(format_log_line({engine::LogLevel::none, "plain"}), "plain");
}

}  // namespace
}  // namespace cli
