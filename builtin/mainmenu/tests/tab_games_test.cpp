// The subgame browser, opened from the start page's Play card: its rows and tags under the
// filters, the highlighted row, the detail side, downloads, opening the world page and
// playing "Sudoku" at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "builtin/mainmenu/tests/page_fixture.hpp"

namespace {

using page_test::PageTest;

engine::GameRecord native_game(const std::string& id, const std::string& name,
                               const std::string& state, engine::Value mid = {}) {
  engine::GameRecord game;
  game.id = id;
  game.path = "/nonexistent/" + id;
  game.name = name;
  game.state = state;
  game.mid = std::move(mid);
  return game;
}

class GamesPage : public PageTest {
 protected:
  void open() {
    start();
    ASSERT_TRUE(client().press("event_games").ok());
    ASSERT_EQ(visible_name(), "games");
  }
  [[nodiscard]] std::string description() const {
    const auto texts = elements("text");
    return texts.size() < 2 ? std::string("<none>") : texts[1].field(3);
  }
  [[nodiscard]] std::string picture() const {
    auto image = button("multi_game_bg");
    return image ? image->field(2) : std::string("<none>");
  }
};

TEST_F(GamesPage, EmptyListDrawsNoRowsNoDescriptionAndNoAction) {
  open();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(description(), "");
  EXPECT_FALSE(has_button("btn_mp_connect"));
  EXPECT_FALSE(has_button("btn_download"));
  EXPECT_EQ(native().page_tag(), engine::Value(7));
  // Enter and the action fields find nothing to act on.
  client().enter();
  submit({{"btn_download", "Download"}});
  EXPECT_FALSE(native().selected_game());
  EXPECT_TRUE(native().downloads().empty());
  EXPECT_EQ(visible_name(), "games");
}

TEST_F(GamesPage, DrawsTheFixedFrame) {
  add_installed_game("alpha", "name = Alpha\n");
  open();
  const auto& all = client().elements();
  std::vector<std::string> names;
  for (const auto& element : all) names.push_back(element.name);
  EXPECT_EQ(names, (std::vector<std::string>{"size", "status_bar", "dialog", "text", "tableoptions",
                                             "tablecolumns", "table", "dialog", "zu_button", "text",
                                             "zu_button"}));
  EXPECT_EQ(all[0].field(0), "12,7");
  EXPECT_EQ(all[1].field(0), "Subgames");
  EXPECT_EQ(all[3].field(3), "Installed Subgames:");
  EXPECT_EQ(all[3].field(4), "font-size=16");
  EXPECT_EQ(all[6].field(0), "0.18,0.6");
  EXPECT_EQ(all[6].field(1), "6.1,6.2");
  EXPECT_EQ(all[8].field(1), "4.1,0");
  EXPECT_EQ(all[10].field(0), "8.75,5.9");
}

class GamesWithNative : public GamesPage {
 protected:
  void configure_native(platform::ScriptedNative& native) override {
    native.set_translations(translations_);
    native.set_game_fields("alpha", {.state = "1", .coin = -88, .mid = {}});
    native.set_game_fields("beta", {.state = "1", .coin = "-88", .mid = {}});
    native.set_game_fields("gamma", {.state = "1", .coin = 5, .mid = {}});
    native.add_game(native_game("dl", "Downloading one", "2", 7));
    native.add_game(native_game("free", "Free one", "0", 42));
    native.add_game(native_game("odd", "Odd one", "9", 43));
  }
  void SetUp() override {
    add_installed_game("alpha", "name = Alpha\ndescription = First game\n");
    add_installed_game("beta", "name = Beta\n");
    add_installed_game("gamma", "name = Gamma\n");
  }
  std::map<std::string, std::string> translations_;
};

TEST_F(GamesWithNative, TagsFollowStateAndCoin) {
  translations_ = {{"Local", "Lokal"}, {"Free", "Frei;"}};
  open();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha [Lokal]", "Beta [Lokal]", "Gamma",
                                              "Downloading one [Downloading]", "Free one [Frei;]",
                                              "Odd one [Frei;]"}));
}

TEST_F(GamesWithNative, FiltersKeepTheirStatesAndDownloadingPassesEveryFilter) {
  struct Case {
    std::string filter;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"All",
       {"Alpha [Local]", "Beta [Local]", "Gamma", "Downloading one [Downloading]",
        "Free one [Free]", "Odd one [Free]"}},
      {"Local", {"Alpha [Local]", "Beta [Local]", "Gamma", "Downloading one [Downloading]"}},
      {"Online", {"Downloading one [Downloading]", "Free one [Free]", "Odd one [Free]"}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    settings().set("app.subgames.selection", c.filter);
    ui().redraw();
    EXPECT_EQ(rows(), c.rows);
    // The downloading game, highlighted, has no action button.
    int row = 0;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      if (c.rows[i] == "Downloading one [Downloading]") row = static_cast<int>(i) + 1;
    }
    settings().set("app.subgames.selection.index", std::to_string(row));
    ui().redraw();
    EXPECT_EQ(selected_row(), row);
    EXPECT_FALSE(has_button("btn_mp_connect"));
    EXPECT_FALSE(has_button("btn_download"));
    EXPECT_EQ(setting("menu_last_game"), "dl");
  }
}

TEST_F(GamesWithNative, StoredRowBeyondTheShownRowsHighlightsRowOneAndStaysStored) {
  open();
  // The start page resets the filter as it is drawn; the browser reads it on every drawing.
  settings().set("app.subgames.selection", "Local");
  settings().set("app.subgames.selection.index", "6");
  ui().redraw();
  EXPECT_EQ(rows().size(), 4u);
  EXPECT_EQ(selected_row(), 1);
  EXPECT_EQ(setting("menu_last_game"), "alpha");
  EXPECT_EQ(description(), "First game");
  EXPECT_EQ(setting("app.subgames.selection.index"), "6");
}

TEST_F(GamesWithNative, UnreadableStoredRowHighlightsRowOne) {
  for (const std::string stored : {"0", "-2", "two", ""}) {
    settings().set("app.subgames.selection.index", stored);
    if (!env_) open();
    ui().redraw();
    EXPECT_EQ(selected_row(), 1) << stored;
  }
}

TEST_F(GamesWithNative, ChangeEventStoresTheRowOnlyWhenItIsShown) {
  open();
  ASSERT_TRUE(client().select("online_maps", 5).value());
  EXPECT_EQ(setting("app.subgames.selection.index"), "5");
  EXPECT_EQ(selected_row(), 5);
  EXPECT_EQ(setting("menu_last_game"), "free");
  EXPECT_EQ(buttons().back(), "btn_download Download");

  const std::size_t forms = client().forms_received();
  submit({{"online_maps", "CHG:7:1"}});
  EXPECT_EQ(setting("app.subgames.selection.index"), "5");
  EXPECT_EQ(client().forms_received(), forms + 1) << "redrawn all the same";
  EXPECT_EQ(selected_row(), 5);
}

TEST_F(GamesWithNative, DownloadStartsForTheShownRecordAndTheRedrawShowsIt) {
  open();
  ASSERT_TRUE(client().select("online_maps", 5).value());
  forget_calls();
  ASSERT_TRUE(client().press("btn_download").ok());
  EXPECT_EQ(new_console(), std::vector<std::string>{"download: 42"});
  EXPECT_EQ(native().downloads(), std::vector<std::string>{"subgame 42"});
  EXPECT_EQ(rows()[4], "Free one [Downloading]");
  EXPECT_FALSE(has_button("btn_download"));
  native().advance_downloads();
  ui().redraw();
  EXPECT_EQ(rows()[4], "Free one");
  EXPECT_EQ(buttons().back(), "btn_mp_connect Maps");
}

TEST_F(GamesWithNative, DownloadWithAStoredRowBeyondTheListTakesRowOne) {
  open();
  settings().set("app.subgames.selection", "Online");
  settings().set("app.subgames.selection.index", "9");
  ui().redraw();
  submit({{"btn_download", "Download"}});
  // Row 1 under "Online" is the downloading game, id 7.
  EXPECT_EQ(native().downloads(), std::vector<std::string>{"subgame 7"});
}

TEST_F(GamesWithNative, ConnectActsOnlyOnAnInstalledRow) {
  open();
  for (int row : {4, 5, 6}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(client().select("online_maps", row).ok());
    forget_calls();
    submit({{"btn_mp_connect", "Maps"}});
    client().enter();
    EXPECT_FALSE(native().selected_game());
    EXPECT_TRUE(native().play_requests().empty());
    EXPECT_FALSE(setting("enable_mod_config"));
    EXPECT_EQ(visible_name(), "games");
  }
}

TEST_F(GamesWithNative, MapsOpensTheWorldPageForTheSelectedGame) {
  open();
  ASSERT_TRUE(client().select("online_maps", 2).ok());
  forget_calls();
  ASSERT_TRUE(client().press("btn_mp_connect").ok());
  EXPECT_EQ(native().selected_game(), "beta");
  EXPECT_EQ(setting("enable_mod_config"), "true");
  EXPECT_EQ(new_console(), std::vector<std::string>{"update_game_mod_config: true"});
  EXPECT_EQ(visible_name(), "singleplayer");
  // Back from the world page shows the browser again.
  ASSERT_TRUE(client().press("btn_quit").ok());
  EXPECT_EQ(visible_name(), "games");
}

TEST_F(GamesWithNative, EnterOpensTheHighlightedGame) {
  open();
  client().enter();
  EXPECT_EQ(native().selected_game(), "alpha");
  EXPECT_EQ(visible_name(), "singleplayer");
}

TEST_F(GamesWithNative, BackFieldsShowTheStartPageAgain) {
  for (const std::string field : {"cancel", "btn_quit", "MenuQuit"}) {
    if (!env_) open();
    if (visible_name() != "games") {
      ASSERT_TRUE(client().press("event_games").ok());
    }
    submit({{field, "1"}});
    EXPECT_EQ(visible_name(), "maintab") << field;
    EXPECT_EQ(native().page_tag(), engine::Value(1));
  }
}

TEST_F(GamesWithNative, PictureButtonShowsThePictureOfTheLastDrawing) {
  open();
  EXPECT_NE(picture().find("no_screenshot.png"), std::string::npos);
  ASSERT_TRUE(client().press("multi_game_bg").ok());
  EXPECT_EQ(native().shown_images(), std::vector<std::string>{picture()});
}

TEST_F(GamesPage, ScreenshotAndDescriptionComeFromTheGameFolder) {
  add_installed_game("alpha", "name = Alpha\n");
  dir_.write("root/games/alpha/screenshot.png", "png");
  open();
  EXPECT_EQ(picture(), (game_dir("alpha") / "screenshot.png").string());
  EXPECT_EQ(description(), "Alpha") << "the name stands in for a missing description";
}

TEST_F(GamesPage, NamesWithCommasAndBracketsAreOneRow) {
  add_installed_game("odd", "name = Odd, [new]; \\ game\ndescription = Has ] and ; too\n");
  open();
  EXPECT_EQ(rows(), std::vector<std::string>{"Odd, [new]; \\ game"});
  EXPECT_EQ(description(), "Has ] and ; too");
}

class IdlessGame : public GamesPage {
 protected:
  void configure_native(platform::ScriptedNative& native) override {
    native.add_game(native_game("", "Nameless", "0", 9));
  }
};

// A record without an id shows no details, so there is nothing on the page to download.
TEST_F(IdlessGame, ShowsNoDetailsAndIsNeitherRememberedNorDownloaded) {
  settings().set("menu_last_game", "before");
  open();
  EXPECT_EQ(rows(), std::vector<std::string>{"Nameless [Free]"});
  EXPECT_EQ(description(), "");
  EXPECT_FALSE(has_button("btn_download"));
  EXPECT_EQ(setting("menu_last_game"), "before");

  forget_calls();
  const std::size_t forms = client().forms_received();
  submit({{"btn_download", "Download"}});
  EXPECT_TRUE(native().downloads().empty());
  EXPECT_TRUE(new_console().empty());
  EXPECT_EQ(client().forms_received(), forms) << "not handled: no redraw";
}

class SudokuGame : public GamesPage {
 protected:
  void SetUp() override {
    add_installed_game("sudoku", "name = Sudoku\nenable_mod_config = \"\"\"\nfa\nlse\n\"\"\"\n");
  }
};

TEST_F(SudokuGame, PlayCopiesTheSwitchSelectsAndPlaysWithoutOpeningAPage) {
  open();
  EXPECT_EQ(buttons().back(), "btn_mp_connect Play");
  forget_calls();
  const std::size_t forms = client().forms_received();
  ASSERT_TRUE(client().press("btn_mp_connect").ok());
  EXPECT_EQ(setting("enable_mod_config"), "false");
  EXPECT_EQ(new_console(), std::vector<std::string>{"update_game_mod_config: false"});
  EXPECT_EQ(native().selected_game(), "Sudoku");
  EXPECT_EQ(native().play_requests(), std::vector<std::string>{"Sudoku"});
  EXPECT_EQ(new_calls(), (std::vector<std::string>{"set_subgame", "playThisMap"}));
  EXPECT_EQ(visible_name(), "games");
  EXPECT_EQ(client().forms_received(), forms) << "not handled: no redraw";
}

}  // namespace
