/*
 * Checks MenuClient against the menu the fixture starts, acting as a user would and comparing the
 * submissions that reach the menu. A submission is compared as one line of name=value pairs, in
 * which a pressed button comes before the text fields. Pressing a button redraws the start form,
 * which puts typed texts and picked rows back to the form's own, so the order of steps within a
 * test matters. Some tests then show a hand-written form to reach cases the start form lacks.
 */
#include "platform/native/menu_client.hpp"

#include <gtest/gtest.h>

#include "platform/tests/test_menu.hpp"

namespace {

using platform_test::MenuFixture;

using MenuClientTest = MenuFixture;

TEST_F(MenuClientTest, KeepsTheLastFormParsed) {
  start();
  EXPECT_EQ(client().form(), std::string("size[14,7,false]") + platform_test::start_form);
  ASSERT_TRUE(client().form_parsed());
  EXPECT_EQ(client().elements().size(), 10u);
  EXPECT_EQ(client().table_rows("list"), (std::vector<std::string>{"a", "b,c", "d"}))
      << "an escaped comma stays inside its row";
}

TEST_F(MenuClientTest, ButtonsSendTheirNameWithEveryTextField) {
  start();
  // The typed text holds characters that are syntax in a form string, yet it is sent back as
  // typed, with no escaping.
  ASSERT_TRUE(client().type("name", "Kim; [x]").ok());
  ASSERT_TRUE(client().press("go").ok());
  EXPECT_EQ(submissions().back(), "go=Go name=Kim; [x] port=30000");
  // Both parts of a card send the one field; its value is the caption.
  ASSERT_TRUE(client().press("card").ok());
  EXPECT_EQ(submissions().back(), "card=Card name=Sam port=30000")
      << "the redraw after \"go\" reset the texts to the form's defaults";
  client().enter();
  EXPECT_EQ(submissions().back(), "key_enter=true name=Sam port=30000");
}

TEST_F(MenuClientTest, TableFieldIsSentOnlyWhenTheSelectionChanges) {
  start();
  EXPECT_EQ(client().selected_row("list"), 2);
  EXPECT_EQ(menu().selected_table_row("list"), 2) << "the menu's query asks the client";
  const std::size_t before = submissions().size();

  // Picking the selected row again succeeds but answers false: ok() tells whether the pick was
  // accepted, the value whether anything was sent.
  auto same = client().select("list", 2);
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(*same);
  EXPECT_EQ(submissions().size(), before);

  auto changed = client().select("list", 3);
  ASSERT_TRUE(changed.ok());
  EXPECT_TRUE(*changed);
  EXPECT_EQ(submissions().back(), "list=CHG:3:1") << "no text field rides with a table event";
  EXPECT_EQ(menu().selected_table_row("list"), 3);

  ASSERT_TRUE(client().press("go").ok());
  EXPECT_EQ(submissions().back(), "go=Go name=Sam port=30000")
      << "a button's submission carries no table field";
  EXPECT_EQ(client().selected_row("list"), 2) << "the redrawn form selects its own row again";
}

TEST_F(MenuClientTest, RefusesWhatTheFormDoesNotOffer) {
  start();
  const std::size_t before = submissions().size();
  struct Case {
    const char* what;
    engine::Status status;
  };
  // The actions run while this array is being filled, so the loop only inspects their results.
  // With three rows in the list, 0 and 4 lie just outside the valid 1 to 3.
  const Case cases[] = {
      {"unknown button", client().press("nothing")},
      {"text is no button", client().press("name")},
      {"unknown field", client().type("nope", "x")},
      {"table row 0", engine::Status::failure(client().select("list", 0).error())},
      {"table row 4", engine::Status::failure(client().select("list", 4).error())},
      {"unknown table", engine::Status::failure(client().select("none", 1).error())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.status.ok());
    EXPECT_FALSE(c.status.error.empty());
  }
  EXPECT_EQ(client().select("list", 4).error(), "the table \"list\" has 3 rows");
  EXPECT_EQ(submissions().size(), before);
}

TEST_F(MenuClientTest, BackSendsTheEventThenTheFieldUnlessTheMenuClosed) {
  start();
  // The start form has no button for it; the field goes to the start tab's handler directly.
  menu().handle_buttons(engine::Fields{{"open_singleplayer", ""}});
  ASSERT_EQ(kit().ui.visible()->name(), "singleplayer");
  // Were the field sent first, it would go back to the tabs, and the event would then reach them
  // and close the menu.
  client().back();
  EXPECT_FALSE(menu().closed()) << "the event reached the page, not the tab view";
  EXPECT_EQ(kit().ui.visible()->name(), "maintab") << "the field took the page back";

  const std::size_t before = submissions().size();
  // Now the tabs are on view, so the event itself closes the menu.
  client().back();
  EXPECT_TRUE(menu().closed());
  EXPECT_EQ(submissions().size(), before) << "no field after the menu closed";
  EXPECT_EQ(client().events_sent(), (std::vector<std::string>{"MenuQuit", "MenuQuit"}));
}

TEST_F(MenuClientTest, AssetStatusReplacesTheMarkerOfTheLastTextOnly) {
  start();
  // Fields count from 0: in text[0,1;1,1;;done;] they start "0,1", "1,1", "", "done", so field(3)
  // is the text. The elements are read anew at each call because a new form replaces them.
  auto last_text = [this] { return client().elements().back().field(3); };
  EXPECT_EQ(last_text(), "__asset_status__");
  client().set_asset_status("12%");
  EXPECT_EQ(last_text(), "12%");
  // The marker is gone from the element by now, so the client has to remember which element shows
  // the status.
  client().set_asset_status("40%");
  EXPECT_EQ(last_text(), "40%") << "the status keeps up to date";
  EXPECT_EQ(client().elements()[client().elements().size() - 2].field(3), "before");
  ASSERT_TRUE(client().press("go").ok());
  EXPECT_EQ(last_text(), "40%") << "a new form of the view shows the status at once";

  // A form whose last text does not carry the marker is left alone.
  menu().show_menu_form("text[0,0;1,1;;__asset_status__;]text[0,1;1,1;;done;]");
  EXPECT_EQ(last_text(), "done");
  EXPECT_EQ(client().elements().front().field(3), "__asset_status__");
}

TEST_F(MenuClientTest, OutlineShowsKindNameTextAndPosition) {
  start();
  std::vector<std::string> lines = platform::outline(client());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "size 14,7,false",
                       "field name \"Name\" = \"Sam\" at 1,1",
                       "field port = \"30000\" at 1,2",
                       "tablecolumns text",
                       "table list rows \"a\" | \"b,c\" | \"d\" selected 2 at 1,3",
                       "zu_button go \"Go\" at 1,6",
                       "zu_button card [pic.png] at 3,5",
                       "zu_button card \"Card\" [transparent.png] at 3,6.5",
                       "text \"before\" at 5,1",
                       "text \"__asset_status__\" at 5,2",
                   }));
  // The unclosed last element spoils the whole form, so the outline has one line and does not list
  // the two good elements before it.
  menu().show_menu_form("status_bar[]text[0,0;1,1;;a\\]b\\;c;]broken[");
  EXPECT_EQ(platform::outline(client()).size(), 1u) << "an unreadable form is said so";
  menu().show_menu_form("status_bar[]text[0,0;1,1;;a\\]b\\;c;]");
  EXPECT_EQ(platform::outline(client()),
            (std::vector<std::string>{"status_bar \"\"", "text \"a]b;c\" at 0,0"}));
}

}  // namespace
