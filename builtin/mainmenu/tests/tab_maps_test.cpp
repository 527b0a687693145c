// The online-map browser, opened over the start page as the pages outside open it: the map
// records the native layer reports, the filter button, paging, downloads and playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin/mainmenu/tests/page_fixture.hpp"

namespace {

using page_test::PageTest;

platform::MapRecord map(const std::string& name, const std::string& state, engine::Value mid,
                        std::optional<std::string> screenshot = std::nullopt) {
  return platform::MapRecord{.name = name,
                             .desc = "About " + name,
                             .state = state,
                             .screenshot = std::move(screenshot),
                             .mid = std::move(mid)};
}

class MapsPage : public PageTest {
 protected:
  void configure_native(platform::ScriptedNative& native) override {
    if (!pages_.empty()) native.set_map_pages(pages_);
  }
  void open() {
    start();
    forget_calls();
    open_tab("maps");
    ASSERT_EQ(visible_name(), "maps");
  }
  [[nodiscard]] std::string description() const {
    const auto texts = elements("text");
    return texts.empty() ? std::string("<none>") : texts.front().field(3);
  }
  [[nodiscard]] std::string picture() const {
    auto image = button("multi_world_bg");
    return image ? image->field(2) : std::string("<none>");
  }
  [[nodiscard]] std::string filter_caption() const {
    auto filter = button("map_selection");
    return filter ? filter->field(4) : std::string("<none>");
  }
  [[nodiscard]] std::string action() const {
    if (auto b = button("btn_mp_connect")) return "btn_mp_connect " + b->field(4);
    if (auto b = button("btn_download")) return "btn_download " + b->field(4);
    return "none";
  }

  std::vector<std::vector<platform::MapRecord>> pages_;
};

TEST_F(MapsPage, NoAnswerFromTheNativeLayerIsAnEmptyList) {
  open();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(description(), "");
  EXPECT_EQ(action(), "none");
  EXPECT_EQ(filter_caption(), "All");
  EXPECT_EQ(new_console(), std::vector<std::string>{"init online map"});
  EXPECT_EQ(native().page_tag(), engine::Value(7));
  client().enter();
  submit({{"btn_download", "Download"}});
  EXPECT_TRUE(native().play_requests().empty());
  EXPECT_TRUE(native().downloads().empty());
}

TEST_F(MapsPage, DrawsTheFixedFrame) {
  pages_ = {{map("A", "0", 1)}};
  open();
  std::vector<std::string> names;
  for (const auto& element : client().elements()) names.push_back(element.name);
  EXPECT_EQ(names, (std::vector<std::string>{"size", "status_bar", "dialog", "tableoptions",
                                             "tablecolumns", "table", "zu_button", "dialog",
                                             "zu_button", "text", "zu_button"}));
  EXPECT_EQ(elements("status_bar").front().field(0), "More Maps");
  EXPECT_EQ(elements("table").front().field(0), "0.18,0.3");
  EXPECT_EQ(elements("table").front().field(1), "6.1,5.5");
  EXPECT_EQ(button("map_selection")->field(0), "3.8,5.9");
  EXPECT_EQ(button("multi_world_bg")->field(1), "4.1,4.1");
  EXPECT_EQ(elements("text").front().field(0), "7.7,4.4");
}

TEST_F(MapsPage, MoreButtonComesAfterTheDetailSide) {
  pages_ = {{map("A", "0", 1)}, {map("B", "0", 2)}};
  open();
  std::vector<std::string> fields;
  for (const auto& element : client().elements()) {
    fields.push_back(element.name == "zu_button" ? element.field(3) : element.name);
  }
  EXPECT_EQ(fields,
            (std::vector<std::string>{"size", "status_bar", "dialog", "tableoptions",
                                      "tablecolumns", "table", "map_selection", "dialog",
                                      "multi_world_bg", "text", "btn_download", "btn_nextpage"}));
}

TEST_F(MapsPage, LocalFilterShowsOnlyTheDownloadedMapAndPlaysIt) {
  dir_.write("shots/b.png", "png");
  const std::string shot = (dir_.path() / "shots" / "b.png").string();
  pages_ = {{map("A", "0", 1), map("B", "1", 2, shot)}};
  open();
  settings().set("app.onlinemaps.selection", "Local");
  ui().redraw();
  EXPECT_EQ(rows(), std::vector<std::string>{"B [Downloaded]"});
  EXPECT_EQ(selected_row(), 1);
  EXPECT_EQ(picture(), shot);
  EXPECT_EQ(description(), "About B");
  EXPECT_EQ(action(), "btn_mp_connect Play");
  ASSERT_TRUE(client().press("btn_mp_connect").ok());
  EXPECT_EQ(native().play_requests(), std::vector<std::string>{"B"});
  EXPECT_FALSE(native().selected_game()) << "no game is selected for a map";
  EXPECT_FALSE(setting("enable_mod_config"));
}

TEST_F(MapsPage, ThreeFilterPressesCycleAndResetTheRow) {
  pages_ = {{map("A", "0", 1), map("B", "1", 2), map("C", "2", 3)}};
  open();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Local", {"B [Downloaded]", "C [Downloading]"}},
      {"Online", {"A [Free]", "C [Downloading]"}},
      {"All", {"A [Free]", "B [Downloaded]", "C [Downloading]"}},
  };
  for (const auto& [filter, shown] : expected) {
    SCOPED_TRACE(filter);
    ASSERT_TRUE(client().select("online_maps", 2).ok());
    EXPECT_EQ(setting("app.onlinemaps.selection.index"), "2");
    ASSERT_TRUE(client().press("map_selection").ok());
    EXPECT_EQ(setting("app.onlinemaps.selection"), filter);
    EXPECT_EQ(setting("app.onlinemaps.selection.index"), "1");
    EXPECT_EQ(filter_caption(), filter);
    EXPECT_EQ(rows(), shown);
    EXPECT_EQ(selected_row(), 1);
  }
}

TEST_F(MapsPage, UnknownFilterValueIsWrittenBackUnchanged) {
  pages_ = {{map("A", "0", 1)}};
  open();
  settings().set("app.onlinemaps.selection", "Mine");
  settings().set("app.onlinemaps.selection.index", "3");
  ASSERT_TRUE(client().press("map_selection").ok());
  EXPECT_EQ(setting("app.onlinemaps.selection"), "Mine");
  EXPECT_EQ(setting("app.onlinemaps.selection.index"), "1");
  EXPECT_EQ(rows(), std::vector<std::string>{"A [Free]"}) << "an unknown filter keeps everything";
}

TEST_F(MapsPage, DownloadingMapHasNoActionUnderAnyFilter) {
  pages_ = {{map("C", "2", 3)}};
  open();
  for (const std::string filter : {"All", "Local", "Online"}) {
    settings().set("app.onlinemaps.selection", filter);
    ui().redraw();
    EXPECT_EQ(rows(), std::vector<std::string>{"C [Downloading]"}) << filter;
    EXPECT_EQ(action(), "none") << filter;
  }
}

TEST_F(MapsPage, MoreShowsWhileTheNativeLayerHasAnotherPage) {
  pages_ = {{map("A", "0", 1)}, {map("B", "0", 2)}, {map("C", "0", 3)}};
  open();
  for (const std::vector<std::string>& shown :
       {std::vector<std::string>{"A [Free]", "B [Free]"},
        std::vector<std::string>{"A [Free]", "B [Free]", "C [Free]"}}) {
    ASSERT_TRUE(has_button("btn_nextpage"));
    EXPECT_EQ(button("btn_nextpage")->field(4), "More");
    EXPECT_EQ(button("btn_nextpage")->field(0), "0.7,5.9");
    ASSERT_TRUE(client().press("btn_nextpage").ok());
    EXPECT_EQ(rows(), shown);
  }
  EXPECT_FALSE(has_button("btn_nextpage"));
  EXPECT_EQ(native().map_pages_fetched(), 3u);
}

TEST_F(MapsPage, DownloadPrintsStartsAndWaitsForTheNextEventToRedraw) {
  pages_ = {{map("A", "0", "m-1")}};
  open();
  forget_calls();
  const std::size_t forms = client().forms_received();
  ASSERT_TRUE(client().press("btn_download").ok());
  EXPECT_EQ(new_console(), (std::vector<std::string>{"download: m-1", "do download: m-1"}));
  EXPECT_EQ(native().downloads(), std::vector<std::string>{"map m-1"});
  EXPECT_EQ(client().forms_received(), forms);
  ASSERT_TRUE(client().press("map_selection").ok());
  ASSERT_TRUE(client().press("map_selection").ok());
  ASSERT_TRUE(client().press("map_selection").ok());
  EXPECT_EQ(rows(), std::vector<std::string>{"A [Downloading]"});
  native().advance_downloads();
  ui().redraw();
  EXPECT_EQ(action(), "btn_mp_connect Play");
}

TEST_F(MapsPage, ConnectAndEnterIgnoreARowThatIsNotDownloaded) {
  pages_ = {{map("A", "0", 1), map("C", "2", 3)}};
  open();
  for (int row : {1, 2}) {
    if (row == 2) {
      ASSERT_TRUE(client().select("online_maps", 2).ok());
    }
    client().enter();
    submit({{"btn_mp_connect", "Play"}});
  }
  EXPECT_TRUE(native().play_requests().empty());
}

TEST_F(MapsPage, MissingPictureShowsTheDefaultAndThePictureButtonShowsIt) {
  pages_ = {{map("A", "1", 1, "/nonexistent/a.png"), map("B", "1", 2, "")}};
  open();
  EXPECT_EQ(picture(), "unknown_maps.jpg");
  ASSERT_TRUE(client().select("online_maps", 2).ok());
  EXPECT_EQ(picture(), "unknown_maps.jpg");
  ASSERT_TRUE(client().press("multi_world_bg").ok());
  EXPECT_EQ(native().shown_images(), std::vector<std::string>{"unknown_maps.jpg"});
}

TEST_F(MapsPage, BackFieldsShowThePageBeneath) {
  pages_ = {{map("A", "0", 1)}};
  for (const std::string field : {"cancel", "btn_quit", "MenuQuit"}) {
    if (!env_) {
      open();
    } else {
      open_tab("maps");
    }
    submit({{field, "1"}});
    EXPECT_EQ(visible_name(), "maintab") << field;
  }
}

// Records as a native layer may send them, with fields left out or of another kind.
class IncompleteMaps : public MapsPage {
 protected:
  void answer_maps(std::vector<engine::Table> records) {
    intercept("get_onlinemaps", [records](const engine::ValueList&) {
      engine::Table list;
      for (const engine::Table& record : records) list.push(engine::Value(record));
      list.push(engine::Value("not a record"));
      return engine::Value(std::move(list));
    });
  }
  static engine::Table record(std::initializer_list<std::pair<std::string, engine::Value>> f) {
    engine::Table t;
    for (const auto& [key, value] : f) t.set(engine::Value(key), value);
    return t;
  }
};

TEST_F(IncompleteMaps, MissingTextsShowEmptyAndSuchRecordsAreNeitherPlayedNorDownloaded) {
  start();
  answer_maps({
      record({{"state", "1"}, {"desc", "no name"}, {"mid", 1}}),
      record({{"name", "NoMid"}, {"state", "0"}}),
      record({{"name", 2048}, {"state", "1"}, {"mid", 5}}),
  });
  open_tab("maps");
  EXPECT_EQ(rows(),
            (std::vector<std::string>{" [Downloaded]", "NoMid [Free]", "2048 [Downloaded]"}));
  // Row 1 has no name: it does not count as highlighted.
  EXPECT_EQ(description(), "");
  EXPECT_EQ(action(), "none");
  client().enter();
  EXPECT_TRUE(native().play_requests().empty());

  ASSERT_TRUE(client().select("online_maps", 2).ok());
  EXPECT_EQ(description(), "");
  EXPECT_EQ(action(), "btn_download Download");
  forget_calls();
  ASSERT_TRUE(client().press("btn_download").ok());
  EXPECT_TRUE(new_console().empty());
  EXPECT_TRUE(native().downloads().empty());

  ASSERT_TRUE(client().select("online_maps", 3).ok());
  ASSERT_TRUE(client().press("btn_mp_connect").ok());
  EXPECT_EQ(native().play_requests(), std::vector<std::string>{"2048"});
}

TEST_F(IncompleteMaps, DescriptionsAndNamesAreEscaped) {
  start();
  answer_maps({record({{"name", "A,[b];c"}, {"desc", "x]y;z"}, {"state", "1"}, {"mid", 1}})});
  open_tab("maps");
  ASSERT_TRUE(client().form_parsed());
  EXPECT_EQ(rows(), std::vector<std::string>{"A,[b];c [Downloaded]"});
  EXPECT_EQ(description(), "x]y;z");
}

}  // namespace

TEST_F(MapsPage, TheWorldPageOpensItAndItGoesBackThere) {
  pages_ = {{map("A", "1", 1)}};
  add_installed_game("quillanth", "name = Quillanth\n");
  settings().set("menu_last_game", "quillanth");
  start();
  route("singleplayer");
  ASSERT_EQ(visible_name(), "singleplayer");
  ASSERT_TRUE(client().press("btn_more_maps").ok());
  EXPECT_EQ(visible_name(), "maps");
  EXPECT_EQ(rows(), std::vector<std::string>{"A [Downloaded]"});
  client().back();
  EXPECT_EQ(visible_name(), "singleplayer");
  client().back();
  EXPECT_EQ(visible_name(), "maintab");
}
