// The start page: its exact form with and without app review, what every drawing sends and
// writes, and what each control opens.
#include "builtin/mainmenu/start_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.hpp"

namespace {

using mainmenu_test::MenuTest;

constexpr const char* top_and_cards =
    "size[14,7,false]"
    "status_bar[]"
    "zu_button[3.38,0.5;0,6;start_page_play.png;event_games;]"
    "zu_button[3.38,5.54;4.88,0.82;transparent.png;event_games;Play;font-size=32]"
    "zu_button[8.8,0.5;0,2.8;start_page_map.png;content_online;]"
    "zu_button[8.8,2.39;4.55,0.78;transparent.png;content_online;Content;"
    "font-size=32,color=#485b13]";

constexpr const char* outside_review_controls =
    "zu_button[0.5,5.4;2.2,1;;event_skin;Ky Skin;]"
    "zu_button[8.8,3.7;0,2.8;start_page_online.png;event_multi;]"
    "zu_button[8.8,5.59;4.55,0.78;transparent.png;event_multi;Multiplayer;font-size=32]";

class StartPage : public MenuTest {};

TEST_F(StartPage, FirstDrawingIsTheStartPageWithEveryControl) {
  start();
  EXPECT_EQ(menu().forms_sent(), 1U);
  EXPECT_EQ(menu().last_form(), std::string(top_and_cards) + outside_review_controls);
}

TEST_F(StartPage, AppReviewLeavesOnlyTheTopBarAndTheTwoCards) {
  settings().set("iOS.appinreview", "true");
  start();
  EXPECT_EQ(menu().last_form(), top_and_cards);
}

TEST_F(StartPage, OtherReviewValuesShowEveryControl) {
  start();
  for (const char* value : {"false", "TRUE", "1", ""}) {
    settings().set("iOS.appinreview", value);
    route("refresh_ui_only");
    EXPECT_EQ(menu().last_form(), std::string(top_and_cards) + outside_review_controls) << value;
  }
}

TEST_F(StartPage, EachDrawingSendsItsTagThenKvepAndLogsAfterBuilding) {
  start();
  std::vector<std::string> ops;
  for (const platform::NativeCall& call : native().calls()) {
    if (call.op != "gettext") ops.push_back(call.op);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"setpagetag", "setIsKVEP", "debuglog"}));
  EXPECT_EQ(page_tags(), (std::vector<double>{1}));
  EXPECT_EQ(native().kvep(), engine::Value(1));
  EXPECT_EQ(native().log_lines(), (std::vector<std::string>{"init menu ok"}));
}

TEST_F(StartPage, EveryDrawingResetsTheFiltersAndTheNativeSettings) {
  start();
  for (int drawing = 0; drawing < 2; ++drawing) {
    settings().set("kvep.svr.status", "5");
    settings().set("app.subgames.selection", "Local");
    settings().set("app.onlinemaps.selection", "Online");
    settings().set("app.is.online.svr.connect", "true");
    if (drawing == 0) {
      route("refresh_ui_only");
    } else {
      // Going back from a page draws the start page anew.
      press("event_games");
      client().back();
    }
    EXPECT_EQ(visible_name(), "maintab");
    EXPECT_EQ(settings().get("kvep.svr.status"), "0");
    EXPECT_EQ(settings().get("app.subgames.selection"), "All");
    EXPECT_EQ(settings().get("app.onlinemaps.selection"), "All");
    EXPECT_EQ(settings().get("app.is.online.svr.connect"), "false");
  }
}

// Every card is two buttons of one field: the picture without a caption, then a transparent
// caption button lying on the picture's lower part; either sends only that field.
TEST_F(StartPage, CardsAreOneControlOfTwoButtons) {
  start();
  for (const char* field : {"event_games", "content_online", "event_multi"}) {
    std::vector<const engine::FormElement*> parts;
    for (const engine::FormElement& element : client().elements()) {
      if (element.name == "zu_button" && element.field(3) == field) parts.push_back(&element);
    }
    ASSERT_EQ(parts.size(), 2U) << field;
    EXPECT_EQ(parts[0]->field(4), "") << field;
    EXPECT_EQ(parts[1]->field(2), "transparent.png") << field;
    EXPECT_NE(parts[1]->field(4), "") << field;
    const double picture_top = std::stod(parts[0]->fields[0][1]);
    const double picture_bottom = picture_top + std::stod(parts[0]->fields[1][1]);
    const double caption_top = std::stod(parts[1]->fields[0][1]);
    EXPECT_GT(caption_top, (picture_top + picture_bottom) / 2) << field;
    EXPECT_LT(caption_top, picture_bottom) << field;
  }
  press("event_games");
  EXPECT_EQ(client().last_sent().entries().size(), 1U);
}

struct OpenCase {
  const char* field;
  const char* page;
};

TEST_F(StartPage, ControlsOpenTheirPageOverTheTabView) {
  start();
  for (const OpenCase& c :
       {OpenCase{"event_games", "games"}, OpenCase{"event_multi", "multiplayer"},
        OpenCase{"event_skin", "skin"}}) {
    press(c.field);
    EXPECT_EQ(visible_name(), c.page) << c.field;
    EXPECT_EQ(kit().ui.visible()->parent(), tab_view()) << c.field;
    EXPECT_TRUE(tab_view()->hidden());
    client().back();
    EXPECT_EQ(visible_name(), "maintab") << c.field;
    EXPECT_EQ(page_tags().back(), 1) << c.field;
  }
}

TEST_F(StartPage, PlayCardSendsTagsInDrawingOrder) {
  start();
  press("event_games");
  client().back();
  // The start page, the subgame browser, the start page again.
  EXPECT_EQ(page_tags(), (std::vector<double>{1, 7, 1}));
}

TEST_F(StartPage, LaterControlWinsWhenSeveralArriveTogether) {
  settings().set("skin.cur_index", "4");
  start();
  menu().handle_buttons(engine::Fields{{"event_games", ""}, {"event_skin", ""}});
  EXPECT_EQ(visible_name(), "games");
  EXPECT_EQ(settings().get("skin.last_index"), "4");
}

TEST_F(StartPage, SkinButtonCopiesTheCurrentSkinIndex) {
  settings().set("skin.cur_index", "3");
  settings().set("skin.last_index", "1");
  start();
  press("event_skin");
  EXPECT_EQ(settings().get("skin.last_index"), "3");
}

TEST_F(StartPage, SkinButtonLeavesTheLastIndexWhenNoSkinIsCurrent) {
  settings().set("skin.last_index", "2");
  start();
  press("event_skin");
  EXPECT_EQ(visible_name(), "skin");
  EXPECT_EQ(settings().get("skin.last_index"), "2");
  client().back();
  settings().remove("skin.last_index");
  press("event_skin");
  EXPECT_EQ(settings().get("skin.last_index"), std::nullopt);
}

TEST_F(StartPage, MultiplayerUnderReviewOpensTheLanConnectPage) {
  settings().set("iOS.appinreview", "true");
  start();
  menu().handle_buttons(engine::Fields{{"event_multi", ""}});
  EXPECT_EQ(visible_name(), "msgview");
  auto page = std::dynamic_pointer_cast<engine::Dialog>(kit().ui.visible());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->data()["msg"], engine::Value("WifiServerConnectPage"));
  EXPECT_EQ(page->parent(), tab_view());
  EXPECT_EQ(page_tags().at(1), -1);
}

TEST_F(StartPage, ContentCardOpensTheStoreOverTheTabView) {
  start();
  press("content_online");
  EXPECT_EQ(native().stat_events(), (std::vector<std::string>{"open_content"}));
  std::shared_ptr<engine::View> store = kit().ui.visible();
  ASSERT_NE(store, nullptr);
  EXPECT_NE(store, tab_view());
  EXPECT_EQ(store->parent(), tab_view());
  EXPECT_TRUE(tab_view()->hidden());
  client().back();
  EXPECT_EQ(visible_name(), "maintab");
  // A second visit builds the store anew.
  press("content_online");
  EXPECT_EQ(kit().ui.visible()->parent(), tab_view());
  EXPECT_EQ(native().stat_events().size(), 2U);
}

TEST_F(StartPage, FieldsWithoutAControlAreNotHandledAndNotRedrawn) {
  start();
  const std::size_t sent = menu().forms_sent();
  menu().handle_buttons(engine::Fields{{"key_enter", ""}, {"unknown", "x"}});
  EXPECT_EQ(menu().forms_sent(), sent);
  EXPECT_EQ(visible_name(), "maintab");
}

TEST_F(StartPage, BackActionOnTheStartPageClosesTheMenu) {
  start();
  client().back();
  EXPECT_TRUE(menu().closed());
}

TEST_F(StartPage, EnteringClearsTheCachesAndLeavingDoesNot) {
  start();
  auto set_caches = [&] {
    kit().favourites.loaded = true;
    kit().favourites.servers.emplace_back("srv");
    menu().set_texture(engine::TextureLayer::header, {"h.png"});
    menu().set_texture(engine::TextureLayer::footer, {"f.png"});
    menu().set_texture(engine::TextureLayer::background, {"b.png"});
    menu().set_cloud_background(true);
  };
  set_caches();
  ASSERT_TRUE(tab_view()->set_tab("multiplayer"));
  EXPECT_TRUE(kit().favourites.loaded);
  EXPECT_TRUE(menu().cloud_background());
  ASSERT_TRUE(tab_view()->set_tab("main"));
  EXPECT_FALSE(kit().favourites.loaded);
  EXPECT_TRUE(kit().favourites.servers.empty());
  EXPECT_FALSE(menu().texture(engine::TextureLayer::header).has_value());
  EXPECT_FALSE(menu().texture(engine::TextureLayer::footer).has_value());
  EXPECT_TRUE(menu().texture(engine::TextureLayer::background).has_value());
  EXPECT_FALSE(menu().cloud_background());
}

}  // namespace
