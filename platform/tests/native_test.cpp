/*
 * Checks two implementations of the native layer behind the menu. ScriptedNative is driven mostly
 * through the script engine's dispatcher while a small test menu runs, and the tests then read
 * back what it recorded. DesktopNative is called directly on an app with no menu started, reading
 * its maps and worlds from a temporary folder. Both report through the setting
 * app.onlinemaps.can.next.page whether another page of maps follows, so the paging tests check
 * that setting next to the returned tables.
 */
#include <gtest/gtest.h>

#include "platform/native/desktop_native.hpp"
#include "platform/native/native_layer.hpp"
#include "platform/native/scripted_native.hpp"
#include "platform/tests/test_menu.hpp"
#include "testkit/menu_kit.hpp"

namespace {

using engine::Value;
using platform::MapRecord;
using platform_test::MenuFixture;

using ScriptedNativeTest = MenuFixture;

// Goes through the script engine by the dispatcher's global name, the way the menu's own calls do,
// so the installed dispatcher is tested along with the layer. The first argument is the operation
// name and the rest are its arguments.
Value dispatch(engine::ScriptEnv& env, engine::ValueList args) {
  return env.engine().call(std::string(platform::dispatcher_name), args);
}

TEST_F(ScriptedNativeTest, RecordsEveryCallInOrderFromTheMenuStartOn) {
  start();
  // Both entries come from test_menu_init: the page tag is set before its pages load, the log line
  // after the tab view is shown. Later counts and indexes in these tests start from these two.
  EXPECT_EQ(native_->call_names(), (std::vector<std::string>{"setpagetag", "debuglog"}))
      << "the dispatcher was in place before the menu's start script ran";
  dispatch(*env_, {"setpagetag", 7});
  dispatch(*env_, {"stat_event", "open_content"});
  dispatch(*env_, {"set_subgame", "quillanth"});
  dispatch(*env_, {"showimg", "a.png"});
  dispatch(*env_, {"msgview_callback", "btn_play_wifi"});
  dispatch(*env_, {"setIsKVEP", 1});

  EXPECT_EQ(native_->call_names(),
            (std::vector<std::string>{"setpagetag", "debuglog", "setpagetag", "stat_event",
                                      "set_subgame", "showimg", "msgview_callback", "setIsKVEP"}));
  // Index 2 is the first call made by this test, after the two from the start. The recorded
  // arguments leave out the operation name, so {"setpagetag", 7} is kept as {7}.
  EXPECT_EQ(native_->calls()[2].args, (engine::ValueList{7}));
  EXPECT_EQ(native_->page_tag(), Value(7)) << "the last tag is in force";
  // The 1 was set by the menu while it loaded, which shows that the history keeps earlier tags
  // while page_tag() gives the latest.
  EXPECT_EQ(native_->page_tags(), (std::vector<Value>{1, 7}));
  EXPECT_EQ(native_->log_lines(), (std::vector<std::string>{"init menu ok"}));
  EXPECT_EQ(native_->stat_events(), (std::vector<std::string>{"open_content"}));
  EXPECT_EQ(native_->selected_game(), "quillanth");
  EXPECT_EQ(native_->shown_images(), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(native_->msgview_calls(), (std::vector<std::string>{"btn_play_wifi"}));
  EXPECT_EQ(native_->kvep(), Value(1));
}

TEST_F(ScriptedNativeTest, UnusedOperationsAndBadCallsAnswerNothing) {
  start();
  // Operations the layer does not serve: registered ones the menu never calls, and others.
  const std::vector<std::string> unserved = {"showInfoMsg", "direct_play", "no_such_operation"};
  for (const std::string& op : unserved) {
    SCOPED_TRACE(op);
    EXPECT_TRUE(dispatch(*env_, {op, "x"}).is_nil());
    EXPECT_EQ(native_->calls().back().op, op) << "an operation it does not serve is recorded";
  }
  // Two calls from the start plus the three unserved ones make 5. The two malformed calls below
  // must leave that count unchanged.
  EXPECT_EQ(native_->calls().size(), 2 + unserved.size());
  EXPECT_TRUE(dispatch(*env_, {}).is_nil());
  EXPECT_TRUE(dispatch(*env_, {42, "x"}).is_nil()) << "an operation name must be a text";
  EXPECT_EQ(native_->calls().size(), 2 + unserved.size())
      << "a call without an operation name never reaches the layer";
  EXPECT_FALSE(platform::ScriptedNative::serves("direct_play"));
  EXPECT_TRUE(platform::ScriptedNative::serves("gettext"));
}

TEST_F(ScriptedNativeTest, GettextUsesTheTestTableElseTheText) {
  start();
  native_->set_translations({{"Play", "Spielen"}});
  EXPECT_EQ(dispatch(*env_, {"gettext", "Play"}), Value("Spielen"));
  // "Back" has no entry in the table, so the text itself is the answer and not nil.
  EXPECT_EQ(dispatch(*env_, {"gettext", "Back"}), Value("Back"));
}

TEST_F(ScriptedNativeTest, ExtendsTheGameListAndDownloadsAdvanceWhenTheTestSays) {
  dir_.write("root/games/quillanth/game.conf", "name = Quillanth\n");
  start();
  // Overrides fields of the game found in the folder, whereas add_game below appends a record that
  // has no folder. The list therefore holds quillanth first and far second.
  native_->set_game_fields("quillanth", {.state = "1", .coin = -88, .mid = 1});
  engine::GameRecord far;
  far.id = "far";
  far.name = "Far";
  far.state = "0";
  far.mid = "9";
  native_->add_game(far);

  std::vector<engine::GameRecord> games = menu().game_list();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].coin, Value(-88));
  EXPECT_EQ(games[1].state, "0");

  // The record's mid is the text "9" and the request passes the number 9, yet they must match. The
  // state then goes from "0" to "2" on the request and to "1" once downloads advance. game_list()
  // is called anew for each check because games is a copy taken earlier.
  dispatch(*env_, {"download_subgame", 9});
  EXPECT_EQ(menu().game_list()[1].state, "2") << "a number and a text name the same download";
  native_->advance_downloads();
  EXPECT_EQ(menu().game_list()[1].state, "1");
  EXPECT_EQ(native_->downloads(), (std::vector<std::string>{"subgame 9"}));
}

TEST_F(ScriptedNativeTest, ServesMapPagesAndTellsWhetherMoreFollow) {
  start();
  EXPECT_TRUE(dispatch(*env_, {"get_onlinemaps"}).is_nil()) << "no maps configured";
  // Two pages of one map each. Setting them is enough to turn the setting to "true", since the
  // second page is still to come, and the first listing holds just map A.
  native_->set_map_pages(
      {{MapRecord{
           .name = "A", .desc = "first", .state = "0", .screenshot = std::nullopt, .mid = 1}},
       {MapRecord{.name = "B", .desc = "", .state = "1", .screenshot = "b.png", .mid = 2}}});
  EXPECT_EQ(app_.settings().get("app.onlinemaps.can.next.page"), "true");
  Value maps = dispatch(*env_, {"get_onlinemaps"});
  ASSERT_TRUE(maps.is_table());
  EXPECT_EQ(maps.as_table()->length(), 1u);

  dispatch(*env_, {"download_map", 1});
  // Script tables count from 1, so get(1) is map A. It passes through the same states as a game
  // download: "0", then "2" while requested, then "1".
  EXPECT_EQ(dispatch(*env_, {"get_onlinemaps"}).as_table()->get(1)["state"], Value("2"));
  native_->advance_downloads();
  EXPECT_EQ(dispatch(*env_, {"get_onlinemaps"}).as_table()->get(1)["state"], Value("1"));

  // Fetching the next page adds to the list instead of replacing it: A stays at 1 and B follows at
  // 2. A's missing screenshot arrives as nil, not as an empty text.
  dispatch(*env_, {"get_onlinemaps_next"});
  EXPECT_EQ(app_.settings().get("app.onlinemaps.can.next.page"), "false");
  maps = dispatch(*env_, {"get_onlinemaps"});
  ASSERT_EQ(maps.as_table()->length(), 2u);
  EXPECT_EQ(maps.as_table()->get(2)["screenshot"], Value("b.png"));
  EXPECT_TRUE(maps.as_table()->get(1)["screenshot"].is_nil());
  dispatch(*env_, {"get_onlinemaps_next"});
  EXPECT_EQ(native_->map_pages_fetched(), 2u) << "paging stops at the last page";
}

TEST_F(ScriptedNativeTest, PlayRequestsAreRecordedAndOfferedToTheHook) {
  start();
  std::vector<std::string> hooked;
  // One hook serves both ways of starting play, though each is recorded in its own list: the
  // playThisMap call in play_requests(), start_world() in started_worlds(). The hook holds the
  // local vector by reference, so it must not run after this test body ends.
  native_->set_play_hook([&](const std::string& world) {
    hooked.push_back(world);
    return engine::Status::success();
  });
  dispatch(*env_, {"playThisMap", "Sudoku"});
  engine::WorldRecord world{
      .name = "Levelmoor", .path = "w", .game_id = "quillanth", .shipped = true};
  EXPECT_TRUE(menu().start_world(world).ok());
  EXPECT_EQ(native_->play_requests(), (std::vector<std::string>{"Sudoku"}));
  ASSERT_EQ(native_->started_worlds().size(), 1u);
  EXPECT_EQ(native_->started_worlds()[0].name, "Levelmoor");
  EXPECT_EQ(hooked, (std::vector<std::string>{"Sudoku", "Levelmoor"}));
}

class DesktopNativeTest : public testing::Test {
 protected:
  DesktopNativeTest()
      : app_(dir_.app_config({{"builtin/init", &engine::startup::default_startup}})) {}
  // Must stay declared before app_, whose configuration is built from this folder in the
  // constructor. Members are destroyed in reverse order, so the folder also outlives the app.
  testkit::MenuFolder dir_;
  engine::App app_;
};

TEST_F(DesktopNativeTest, ListsOnlyLocalMapsAndReportsDownloadsUnavailable) {
  platform::DesktopNative native(app_);
  EXPECT_TRUE(native.call("get_onlinemaps", {}).is_nil());
  // The file is written after the first query answered nil, so the later query must notice it. Of
  // the six lines, the comment, the blank one and the nameless one are dropped, leaving three
  // maps. The third field is the mid, the fourth the screenshot, and whatever follows the fourth
  // bar is the description, further bars included.
  dir_.write("data/onlinemaps.txt",
             "# local maps\n\nLevelmoor|1|5|shot.png|A moor\nBare\n|0|1||nameless\n"
             "A|0|11||Fast | fun | free\n");
  std::vector<std::vector<MapRecord>> pages =
      platform::DesktopNative::read_map_pages(dir_.path() / "data/onlinemaps.txt");
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<MapRecord>& maps = pages[0];
  ASSERT_EQ(maps.size(), 3u) << "a line without a name is skipped";
  EXPECT_EQ(maps[0].desc, "A moor");
  EXPECT_EQ(maps[0].screenshot, "shot.png");
  EXPECT_EQ(maps[0].mid, Value("5"));
  EXPECT_EQ(maps[1].state, "");
  EXPECT_TRUE(maps[1].mid.is_nil());
  EXPECT_EQ(maps[2].desc, "Fast | fun | free") << "the description is the rest of the line";
  EXPECT_EQ(native.call("get_onlinemaps", {}).as_table()->length(), 3u);
  EXPECT_EQ(app_.settings().get("app.onlinemaps.can.next.page"), "false");

  native.call("download_map", {5});
  native.call("download_subgame", {1});
  native.call("setpagetag", {7});
  native.call("gettext", {"Play"});
  native.call("get_servers", {});
  // The whole list is compared, so the two get_onlinemaps calls above must have left no message
  // either.
  EXPECT_EQ(native.messages(),
            (std::vector<std::string>{"download_map 5: downloads are not available in this build",
                                      "download_subgame 1: downloads are not available in this "
                                      "build",
                                      "setpagetag 7"}))
      << "queries and the unused operations are not reported";
  EXPECT_EQ(native.call("gettext", {"Play"}), Value("Play"));
}

TEST_F(DesktopNativeTest, PagesOfTheMapListComeOneAtATime) {
  platform::DesktopNative native(app_);
  // The leading, doubled and trailing separators enclose empty pages. Dropping them leaves two
  // pages, {A, B} and {C}, which is the "2 of 2" in the message below.
  dir_.write("data/onlinemaps.txt", "---\nA|0|1\nB|1|2\n---\n---\nC|0|3\n---\n");
  auto names = [&native] {
    std::vector<std::string> listed;
    // Held in a local so that the table stays alive while list points into it. A nil answer gives
    // a null pointer and so an empty list of names.
    const Value answer = native.call("get_onlinemaps", {});
    const engine::Table* list = answer.as_table();
    for (std::size_t i = 1; list != nullptr && i <= list->length(); ++i) {
      listed.push_back(*list->get(Value(i))["name"].as_text());
    }
    return listed;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"})) << "empty pages are skipped";
  EXPECT_EQ(app_.settings().get("app.onlinemaps.can.next.page"), "true");
  native.call("get_onlinemaps_next", {});
  EXPECT_EQ(app_.settings().get("app.onlinemaps.can.next.page"), "false");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  native.call("get_onlinemaps_next", {});
  EXPECT_EQ(native.messages(), (std::vector<std::string>{"get_onlinemaps_next: page 2 of 2",
                                                         "get_onlinemaps_next: no more pages"}));
}

TEST_F(DesktopNativeTest, InstalledGamesComeWithTheAppAndWorldsStartOnlyFromTheDataFolder) {
  platform::DesktopNative native(app_);
  std::vector<engine::GameRecord> games(1);
  games[0].state = "0";
  native.extend_game_list(games);
  EXPECT_EQ(games[0].state, "1");
  EXPECT_EQ(games[0].coin, Value(-88));

  EXPECT_EQ(native.play_world("Nowhere").error, "there is no world named \"Nowhere\"");
  // This world lies under root, where shipped worlds are, while Odd below lies under data, the
  // player's own folder. Odd is found but refused for its game id, which is a path and not a plain
  // name.
  dir_.write("root/worlds/Shipped/world.conf", "gameid = quillanth\n");
  EXPECT_FALSE(native.play_world("Shipped").ok()) << "a shipped folder is never played in place";
  dir_.write("data/worlds/Odd/world.conf", "gameid = ../../elsewhere\n");
  EXPECT_EQ(native.play_world("Odd").error, "the world \"Odd\" names no valid game");
  // None of the three refusals may leave a started game behind.
  EXPECT_EQ(native.started_game(), nullptr);

  std::vector<std::string> started;
  // With a starter given, the layer hands it the world instead of starting the game itself, so
  // both worlds refused above now reach it, one by play_world and one by the playThisMap
  // operation.
  platform::DesktopNative hosted(app_, [&](const engine::WorldRecord& world) {
    started.push_back(world.name);
    return engine::Status::success();
  });
  EXPECT_TRUE(hosted.play_world("Shipped").ok()) << "the host's starter copies as it needs";
  hosted.call("playThisMap", {"Odd"});
  EXPECT_EQ(started, (std::vector<std::string>{"Shipped", "Odd"}));
}

}  // namespace
