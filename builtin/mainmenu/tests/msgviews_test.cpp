// The message views as the router opens them over the start page: every view's frame,
// texts, buttons and page tags, the fallback for an unknown id, and the message tab's
// handling of the LAN fields and the forwarded buttons.
#include "builtin/common/msgviews.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "builtin/mainmenu/tests/page_fixture.hpp"
#include "engine/core.hpp"

namespace {

using page_test::PageTest;

// One row per id given to the router. The row holds what the drawn form must contain, so a changed
// caption, size or button order in a view means changing its row here.
struct ViewCase {
  std::string id;
  std::string size;
  // Empty means that the form must have no status_bar element at all, which is not the same as a
  // bar with an empty caption.
  std::optional<std::string> top_bar;
  std::string title;
  // Field 3 of each text element in form order. The "__asset_status__" entry is expected literally
  // because the table test sets no asset status; once a status is set, the client shows that in
  // its place.
  std::vector<std::string> texts;
  std::vector<std::string> buttons;  // "field caption", in form order
  std::vector<engine::Value> tags;   // sent by one drawing
};

// The table is built on the first call and shared by reference afterwards. Its row count is also
// compared with the size of the catalogue, so a view added there needs a row here as well.
const std::vector<ViewCase>& view_cases() {
  static const std::vector<ViewCase> cases = {
      {"DownloadGameAssets",
       "10,5",
       "Assets...",
       "Get new server Assets",
       {"This may speed up the loading, please wait.", "__asset_status__"},
       {"direct_play Play Now", "cencel_download Cancel", "btn_quit Back"},
       {-1, 151}},
      {"DownloadGameAssetsDone",
       "10,5",
       "Assets...",
       "Server Assets Ready",
       {".", "__asset_status__"},
       {"direct_play Play Now", "btn_quit Back"},
       {-1, 151}},
      {"ShowUpdateAppAlert",
       "10,5",
       std::nullopt,
       "Update Now",
       {"A new version is available now, please update your app :)"},
       {"btn_updateclient Update Now"},
       {-1}},
      {"WifiWorldsInfo",
       "12,6",
       "Wifi multiplayer",
       "How to start a Wifi multiplayer world",
       {"1. Make sure all your devices connect to the same wifi hotspot.",
        "2. One player starts a game.",
        "3. Others should see the Wifi World(s) on the worlds list automatically.",
        "4. Select the wifi world to join the game.", "5. Have fun :)"},
       {"btn_quit OK"},
       {-1}},
      {"LANServerInfo",
       "12,7",
       "LAN multiplayer help",
       "How to play LAN multiplayer",
       {"1. Make sure all the devices connected to the same LAN.",
        "2. One player start a game(server):", "      Main Page -> Subgames -> Maps -> Play a map",
        "3. The server's IP/Port info is available in the pause menu.",
        "4. Others use server's IP/Port to join the game:",
        "      Main Page -> LAN Game -> Connect", "5. Have fun"},
       {"btn_quit OK"},
       {-1}},
      {"WifiMultiplayerHelp",
       "12,7",
       "Help",
       "How to play LAN multiplayer",
       {"1. Make sure all the devices connected to the same LAN.",
        "2. One player start a game(server):", "      Main Page -> Play -> Maps -> Play a map",
        "3. The server's IP/Port info is available in the pause menu.",
        "4. Others use server's IP/Port to join the game:",
        "      Main Page -> Multiplayer -> Connect", "5. Have fun"},
       {"btn_quit OK"},
       {-1, 100}},
      {"WifiServerConnectPage",
       "9,5",
       "LAN server",
       "Connect to a LAN server",
       {"Nickname", "Address", "Port"},
       {"btn_quit Cancel", "btn_wifi_help Help", "btn_play_wifi Connect"},
       {-1, 100}},
  };
  return cases;
}

class MessageViews : public PageTest {
 protected:
  // The menu is already running when a test body begins, so a body can route at once. Settings
  // changed in a body therefore reach only what is read or drawn after start-up.
  void SetUp() override { start(); }

  [[nodiscard]] std::vector<std::string> texts() const {
    std::vector<std::string> found;
    for (const engine::FormElement& element : elements("text")) found.push_back(element.field(3));
    return found;
  }
  // Returns the tags past the mark and moves the mark to the end: with 2 tags seen and 4 recorded
  // it returns the last two, and a second call without a drawing returns none. The result is a
  // copy, so later drawings do not change it.
  [[nodiscard]] std::vector<engine::Value> new_tags() {
    const std::vector<engine::Value>& all = native().page_tags();
    std::vector<engine::Value> fresh(all.begin() + static_cast<long>(tags_seen_), all.end());
    tags_seen_ = all.size();
    return fresh;
  }
  // Moves the mark without looking at the tags, so that those of start-up or of an earlier step do
  // not count in the next comparison.
  void forget_tags() { tags_seen_ = native().page_tags().size(); }

  // Index of the first tag not yet reported. It must not exceed the number of recorded tags, since
  // new_tags() uses it as an offset from the beginning.
  std::size_t tags_seen_ = 0;
};

TEST_F(MessageViews, EveryViewShowsItsFrameTextsButtonsAndTags) {
  for (const ViewCase& view : view_cases()) {
    SCOPED_TRACE(view.id);
    // Needed in every round: tags sent by start-up, or while going back from the view before,
    // would otherwise be taken for this view's own.
    forget_tags();
    route(view.id);
    EXPECT_EQ(visible_name(), "msgview");
    EXPECT_EQ(new_tags(), view.tags);
    ASSERT_TRUE(client().form_parsed());
    const auto& all = client().elements();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().name, "size");
    EXPECT_EQ(all.front().field(0), view.size);
    const auto bars = elements("status_bar");
    if (view.top_bar) {
      ASSERT_EQ(bars.size(), 1u);
      // The order matters here, not just the presence: the bar has to follow the size element
      // directly.
      EXPECT_EQ(all[1].name, "status_bar");
      EXPECT_EQ(bars.front().field(0), *view.top_bar);
    } else {
      EXPECT_TRUE(bars.empty());
    }
    const auto frames = elements("dialog");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front().field(0), "0,0");
    EXPECT_EQ(frames.front().field(1), "0,0");
    EXPECT_EQ(frames.front().field(3), view.title);
    EXPECT_EQ(texts(), view.texts);
    EXPECT_EQ(buttons(), view.buttons);
    for (const engine::FormElement& b : elements("zu_button")) {
      EXPECT_EQ(b.field(1), "2,0.8");
      EXPECT_EQ(b.field(2), "");  // default look
    }
    // Returning to the tab view in each round opens every view over the same parent instead of
    // stacking it on the one before.
    client().back();
    EXPECT_EQ(visible_name(), "maintab");
  }
}

TEST_F(MessageViews, HelpLinesStepDownByHalfAUnitWithAnEmptyStyle) {
  route("LANServerInfo");
  const auto lines = elements("text");
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first line is at height 1.5 and the seventh, with i = 6, at 1.5 + 0.5 * 6 = 4.5.
    EXPECT_EQ(lines[i].field(0), "1," + engine::num_to_string(1.5 + 0.5 * static_cast<double>(i)));
    EXPECT_EQ(lines[i].field(1), "10,1");
    // Counting the raw fields separates a style field that is there but empty from one that was
    // left out; the next check alone looks just at its content.
    EXPECT_EQ(lines[i].raw_fields.size(), 5u) << "the style field is present";
    EXPECT_EQ(lines[i].field(4), "");
  }
}

TEST_F(MessageViews, AssetViewSendsItsTagOnEveryDrawingAndShowsTheStatusInItsLastText) {
  route("DownloadGameAssets");
  forget_tags();
  const auto last = client().elements().back();
  EXPECT_EQ(last.name, "text");
  EXPECT_EQ(last.field(4), "align=center,valign=center");
  // No drawing is asked for here. The tags compared at the end were counted from before this call
  // and amount to two pairs, one per button press, so the new status shows up without the view
  // being drawn again.
  client().set_asset_status("12 of 40 files");
  EXPECT_EQ(texts().back(), "12 of 40 files");

  ASSERT_TRUE(client().press("direct_play").ok());
  ASSERT_TRUE(client().press("cencel_download").ok());
  EXPECT_EQ(native().msgview_calls(), (std::vector<std::string>{"direct_play", "cencel_download"}));
  // Two presses give two drawings, and each sends -1 followed by 151. A tag sent on opening alone
  // would leave this list empty.
  EXPECT_EQ(new_tags(), (std::vector<engine::Value>{-1, 151, -1, 151}));
  EXPECT_EQ(visible_name(), "msgview");
}

TEST_F(MessageViews, UnknownIdShowsTheNoteAndPrintsTheId) {
  // "main" and "maps" are names of tabs but not of message views, so they end in the fallback too.
  // The last id contains characters that separate fields and elements in a form, and it must still
  // come back whole in the text.
  for (const std::string id : {"NoSuchView", "main", "maps", "a;b]c"}) {
    SCOPED_TRACE(id);
    // Also moves the console mark that new_console() reads, so exactly one line is expected per
    // id, such as "function no exit:main".
    forget_calls();
    forget_tags();
    route(id);
    EXPECT_EQ(new_console(), std::vector<std::string>{"function no exit:" + id});
    EXPECT_EQ(new_tags(), std::vector<engine::Value>{-1});
    ASSERT_TRUE(client().form_parsed());
    EXPECT_EQ(elements("size").front().field(0), "10,5");
    EXPECT_TRUE(elements("status_bar").empty());
    EXPECT_EQ(elements("dialog").front().field(3), "Note");
    EXPECT_EQ(texts(), std::vector<std::string>{"Something is wrong :" + id});
    EXPECT_EQ(buttons(), std::vector<std::string>{"btn_quit OK"});
    ASSERT_TRUE(client().press("btn_quit").ok());
    EXPECT_EQ(visible_name(), "maintab");
  }
}

// This view offers no way out through a button of its own: the press is passed on, the view stays,
// and exactly one more form is sent.
TEST_F(MessageViews, UpdateAlertStaysAndIsRedrawnAfterForwardingUpdate) {
  route("ShowUpdateAppAlert");
  EXPECT_FALSE(has_button("btn_quit"));
  const std::size_t forms = client().forms_received();
  ASSERT_TRUE(client().press("btn_updateclient").ok());
  EXPECT_EQ(native().msgview_calls(), std::vector<std::string>{"btn_updateclient"});
  EXPECT_EQ(visible_name(), "msgview");
  EXPECT_EQ(client().forms_received(), forms + 1);
}

TEST_F(MessageViews, NetworkInvalidOnlyClosesTheView) {
  route("WifiWorldsInfo");
  // Both fields arrive in one submission and the invalid-network one wins: the view closes and
  // direct_play, although a forwarded field, does not reach the native layer.
  submit({{"btn_network_invalid", "true"}, {"direct_play", "true"}});
  EXPECT_EQ(visible_name(), "maintab");
  EXPECT_TRUE(native().msgview_calls().empty());
}

// An unknown field is not an error. It costs one redraw, seen as one more form and a single -1
// tag, and leaves the view open.
TEST_F(MessageViews, SubmissionWithoutKnownFieldsRedrawsAndForwardsNothing) {
  route("WifiWorldsInfo");
  forget_tags();
  const std::size_t forms = client().forms_received();
  submit({{"something_else", "1"}});
  EXPECT_EQ(client().forms_received(), forms + 1);
  EXPECT_EQ(new_tags(), std::vector<engine::Value>{-1});
  EXPECT_TRUE(native().msgview_calls().empty());
  EXPECT_EQ(visible_name(), "msgview");
}

TEST_F(MessageViews, ForwardsEveryKnownButtonPresentInListOrder) {
  route("DownloadGameAssets");
  // None of these fields is on the asset form; submit() hands them straight to the menu. One
  // submission leads to three calls, and their order is that of fun_names, neither that of the
  // submission nor alphabetical.
  submit({{"btn_wifi_help", "1"}, {"event_forum", "1"}, {"btn_updateclient", "1"}});
  EXPECT_EQ(native().msgview_calls(),
            (std::vector<std::string>{"event_forum", "btn_updateclient", "btn_wifi_help"}));
}

TEST_F(MessageViews, CatalogueListsTheForwardedFieldsInOrder) {
  const auto* views =
      env().globals().get<builtin::common::MsgViews>(std::string(builtin::common::msgviews_name));
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(views->fun_names,
            (std::vector<std::string>{"event_forum", "direct_play", "cencel_download",
                                      "btn_updateclient", "btn_play_wifi", "btn_wifi_help"}));
  // Compares the number of views only; their ids and content are covered by the test that walks
  // through the table.
  EXPECT_EQ(views->allviews.size(), view_cases().size());
}

// The LAN connect page.
class LanPage : public MessageViews {
 protected:
  // Records the settings the native layer finds when each button reaches it.
  void record_settings_at_forward() {
    // The settings are read at the moment of the call, which is what shows whether storing came
    // first. "-" marks an unset key and so differs from a stored empty text. The lambda answers by
    // itself, so the call does not go on to the native layer.
    intercept("msgview_callback", [this](const engine::ValueList& args) {
      seen_.push_back({args.front().to_text(), setting("name").value_or("-"),
                       setting("wifi.server.last.ip").value_or("-"),
                       setting("port").value_or("-")});
      return engine::Value();
    });
  }
  // Looks the field up by its name in field 2 and returns field 4. A missing field is recorded as
  // a failure, so it cannot pass for a field whose default is empty.
  [[nodiscard]] std::string field_default(const std::string& name) const {
    for (const engine::FormElement& element : elements("field")) {
      if (element.field(2) == name) return element.field(4);
    }
    ADD_FAILURE() << "no field " << name;
    return {};
  }

  // One row per forwarded button: button, name, address, port.
  std::vector<std::vector<std::string>> seen_;
};

TEST_F(LanPage, FieldsDefaultToTheStoredSettingsAndEmptyWhenUnset) {
  settings().set("name", "Ann");
  settings().set("port", "30001");
  settings().remove("wifi.server.last.ip");
  route("WifiServerConnectPage");
  EXPECT_EQ(field_default("wifi_name"), "Ann");
  EXPECT_EQ(field_default("wifi_ip"), "");
  EXPECT_EQ(field_default("wifi_port"), "30001");

  // The address contains form separators, so this passes only if the value is escaped when written
  // into the form and restored when parsed.
  settings().set("wifi.server.last.ip", "10.0.0.1;[x],y");
  ASSERT_TRUE(client().press("btn_quit").ok());
  route("WifiServerConnectPage");
  ASSERT_TRUE(client().form_parsed());
  EXPECT_EQ(field_default("wifi_ip"), "10.0.0.1;[x],y");
}

TEST_F(LanPage, ConnectAndHelpStoreTheTypedFieldsBeforeForwarding) {
  record_settings_at_forward();
  for (const std::string button : {"btn_play_wifi", "btn_wifi_help"}) {
    SCOPED_TRACE(button);
    route("WifiServerConnectPage");
    // A different name per round keeps the second round from passing on the name stored by the
    // first.
    const std::string name = button == "btn_play_wifi" ? "Bob" : "Carol";
    ASSERT_TRUE(client().type("wifi_name", name).ok());
    ASSERT_TRUE(client().type("wifi_ip", "192.168.1.20").ok());
    ASSERT_TRUE(client().type("wifi_port", "30000").ok());
    ASSERT_TRUE(client().press(button).ok());
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back(), (std::vector<std::string>{button, name, "192.168.1.20", "30000"}));
    // The redraw shows what was stored.
    EXPECT_EQ(client().field_text("wifi_name"), name);
    EXPECT_EQ(visible_name(), "msgview");
    ASSERT_TRUE(client().press("btn_quit").ok());
  }
  // Four presses were made, but the two of btn_quit close the page without being forwarded.
  EXPECT_EQ(seen_.size(), 2u);
}

// The first three members are typed, the last three are the settings expected afterwards.
struct LanInput {
  std::string port;
  std::string name;
  std::string ip;
  std::string stored_port;
  std::string stored_name;
  std::string stored_ip;
};

TEST_F(LanPage, KeepsThePreviousPortAndNameWhenTheTypedOnesAreUnusable) {
  const std::vector<LanInput> cases = {
      {"65535", "Dee_2", "h", "65535", "Dee_2", "h"},
      {"1", "a-b", "", "1", "a-b", ""},
      {"00080", "x", "h", "80", "x", "h"},
      {"0", "", "h", "30000", "Ann", "h"},
      {"65536", "bad name", "h", "30000", "Ann", "h"},
      {"-1", "twentyonecharacters__", "h", "30000", "Ann", "h"},
      {" 80", "Ann;", "h", "30000", "Ann", "h"},
      {"80a", "Ann", "1.2.3.4\n\tx\x7f", "30000", "Ann", "1.2.3.4x"},
      {"", "Ann", "h", "30000", "Ann", "h"},
  };
  for (const LanInput& input : cases) {
    SCOPED_TRACE("port '" + input.port + "', name '" + input.name + "'");
    // Accepted rows overwrite port and name, so both go back to known values before the next row;
    // a rejected input must leave exactly these.
    settings().set("port", "30000");
    settings().set("name", "Ann");
    route("WifiServerConnectPage");
    submit({{"wifi_ip", input.ip},
            {"wifi_port", input.port},
            {"wifi_name", input.name},
            {"btn_play_wifi", "Connect"}});
    EXPECT_EQ(setting("port"), input.stored_port);
    EXPECT_EQ(setting("name"), input.stored_name);
    EXPECT_EQ(setting("wifi.server.last.ip"), input.stored_ip);
    ASSERT_TRUE(client().press("btn_quit").ok());
  }
}

TEST_F(LanPage, StartPageUnderReviewOpensIt) {
  settings().set("iOS.appinreview", "true");
  // The setting is changed after start-up, so the start page is drawn again under it before the
  // button arrives.
  ui().redraw();
  submit({{"event_multi", "1"}});
  EXPECT_EQ(visible_name(), "msgview");
  EXPECT_EQ(elements("dialog").front().field(3), "Connect to a LAN server");
}

}  // namespace
