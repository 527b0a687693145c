/*
 * Runs the main menu through a small script and checks what it draws, records and answers. The
 * script registers a tab view whose handlers push lines into a Trace kept in the environment,
 * while the fixture's form sink collects the drawn forms; a test feeds in fields or events and
 * compares both records with the view registry. start() has to come before lines(), kit() or
 * menu() are used, because these read the started menu. Further tests cover world and game lists
 * read from a temporary folder, text lookup and requests to the host.
 */
#include "engine/menu.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu_toolkit.hpp"
#include "testkit/menu_kit.hpp"

namespace {

using engine::App;
using engine::AppConfig;
using engine::Dialog;
using engine::Fields;
using engine::ScriptEnv;
using engine::Tab;
using engine::TabChange;
using engine::TabView;
using engine::Value;
using engine::View;

// What the test menu's handlers saw, kept in the environment's globals.
struct Trace {
  std::vector<std::string> lines;
};

// Creates the record on first use. The pointer is fetched again after define_value because the
// first lookup gave null, and the returned reference points into the environment's globals, so it
// must not outlive the environment.
Trace& trace(ScriptEnv& env) {
  Trace* t = env.globals().get<Trace>("trace");
  if (t == nullptr) {
    env.globals().define_value<Trace>("trace", Trace{});
    t = env.globals().get<Trace>("trace");
  }
  return *t;
}

// A small menu: a tab view "maintab" with a start tab that opens "games" over the tab view.
// "games" goes back on the back fields, redraws on "stay" and ignores everything else.
void test_menu_init(ScriptEnv& env) {
  engine::load_toolkit(env);
  // Looked up while the script runs, so the line tells whether the host had set MyAdd by then, not
  // whether it does so later.
  trace(env).lines.push_back(env.engine().fn("MyAdd") != nullptr ? "init: dispatcher present"
                                                                 : "init: no dispatcher");
  // The handlers below run after this function has returned, so they copy this pointer; the
  // environment has to outlive the views.
  ScriptEnv* owner = &env;
  Tab main = testkit::start_tab(
      "label[1,1;start]", [owner](View& view, const Fields& fields, const std::string&, Value&) {
        if (!fields.has("open_games")) return false;
        auto& tab_view = static_cast<TabView&>(view);
        auto parent = tab_view.shared_from_this();
        // A page that opened gives true, which makes the menu redraw and so send the new page. The
        // Value travels to build_form and becomes the last word of the label.
        return engine::menu_toolkit(*owner)->ui.open_page(tab_view, "games", parent,
                                                          Value("data")) != nullptr;
      });
  main.on_change = [owner](TabChange change, const std::string& old_tab,
                           const std::string& new_tab) {
    trace(*owner).lines.push_back(std::string(change == TabChange::enter ? "enter " : "leave ") +
                                  old_tab + ">" + new_tab);
  };
  Tab games;
  games.name = "games";
  games.caption = "Games";
  // tv is the tab view even when games is open as a page, so the label says "games of maintab";
  // data is the page's own value, or nil when games is shown as a tab.
  games.build_form = [](TabView& tv, const std::string& name, Value& data) {
    return "size[12,7]label[1,1;" + name + " of " + tv.name() + " " + data.to_text() + "]";
  };
  games.handle_fields = [owner](View& view, const Fields& fields, const std::string&, Value&) {
    trace(*owner).lines.push_back("games fields in " + view.name());
    if (engine::has_back_field(fields)) return view.go_back();
    return fields.has("stay");
  };
  testkit::show_main_tab_view(env, {main, games}, [owner](const std::string& event) {
    trace(*owner).lines.push_back("global " + event);
  });
}

class MenuTest : public testkit::MenuAppTest {
 protected:
  MenuTest() : MenuAppTest(testkit::test_menu_scripts(&test_menu_init)) {}

  // The lambda runs before the menu script does, which is why a hook passed here can set host
  // functions that the script looks for, and why the sink already catches the first form.
  void start(const std::function<void(ScriptEnv&)>& before = {}) {
    start_menu([&](ScriptEnv& e) {
      engine::menu_api(e)->set_form_sink(
          [this](const std::string& form) { forms_.push_back(form); });
      if (before) before(e);
    });
  }
  std::vector<std::string>& lines() { return trace(*env_).lines; }

  std::vector<std::string> forms_;
};

TEST_F(MenuTest, StartupConnectsTheHostBeforeTheMenuScriptRuns) {
  start([](ScriptEnv& e) {
    e.engine().set_fn("MyAdd", [](const engine::ValueList&) { return Value(); });
  });
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines().front(), "init: dispatcher present");
  EXPECT_EQ(env_->type(), "mainmenu");
  // The first drawing: the tab view's size element and the start tab's form.
  ASSERT_EQ(forms_.size(), 1u);
  EXPECT_EQ(forms_[0], "size[14,7,false]label[1,1;start]");
}

// The App knows builtin/init but no menu script, so the start gets as far as the lookup of
// builtin/mainmenu/init and hands back its error in place of an environment.
TEST_F(MenuTest, StartupFailureIsReportedAndKeepsNoEnvironment) {
  App bare(AppConfig{.root = dir_.path(),
                     .data = dir_.path(),
                     .seed = 1,
                     .scripts = {{"builtin/init", &engine::startup::default_startup}},
                     .mods = {},
                     .code_runner = {}});
  auto env = engine::start_menu_env(bare, {});
  ASSERT_FALSE(env.ok());
  EXPECT_EQ(env.error(), "script not found: builtin/mainmenu/init");
}

TEST_F(MenuTest, PageOpensOverItsParentAndGoesBackToIt) {
  start();
  auto tabs = kit().ui.find("maintab");
  menu().handle_buttons(Fields{{"open_games", "Play"}});
  // The page hides its parent, shows itself, and the true result redraws it.
  EXPECT_TRUE(tabs->hidden());
  ASSERT_NE(kit().ui.visible(), nullptr);
  EXPECT_EQ(kit().ui.visible()->name(), "games");
  EXPECT_EQ(kit().ui.visible()->parent(), tabs);
  EXPECT_EQ(forms_.back(), "size[12,7]label[1,1;games of maintab data]");

  for (const char* back : {"cancel", "btn_quit", "MenuQuit"}) {
    SCOPED_TRACE(back);
    // On the first pass games is still open from above, so open_games goes to the games handler,
    // which ignores it. Later passes start from the start tab and open the page anew.
    menu().handle_buttons(Fields{{"open_games", ""}});
    ASSERT_EQ(kit().ui.visible()->name(), "games");
    menu().handle_buttons(Fields{{back, ""}});
    EXPECT_EQ(kit().ui.visible(), tabs);
    EXPECT_EQ(kit().ui.find("games"), nullptr) << "a page that went back leaves the registry";
    EXPECT_EQ(forms_.back(), "size[14,7,false]label[1,1;start]");
  }
  EXPECT_EQ(lines().back(), "games fields in games");
}

TEST_F(MenuTest, OnlyATrueHandlerResultRedraws) {
  start();
  menu().handle_buttons(Fields{{"open_games", ""}});
  const std::size_t drawn = forms_.size();
  menu().handle_buttons(Fields{{"ignored", ""}});
  EXPECT_EQ(forms_.size(), drawn);
  menu().handle_buttons(Fields{{"stay", ""}});
  EXPECT_EQ(forms_.size(), drawn + 1);
  EXPECT_EQ(forms_.back(), "size[12,7]label[1,1;games of maintab data]");
  // The start tab ignores what it does not know: no redraw.
  menu().handle_buttons(Fields{{"btn_quit", ""}});
  menu().handle_buttons(Fields{{"nothing", ""}});
  // The two forms added since drawn was taken are the redraw for "stay" and the start tab's form
  // after btn_quit; "ignored" and "nothing" added none.
  EXPECT_EQ(forms_.size(), drawn + 2);
}

TEST_F(MenuTest, EventsReachTheVisibleViewThenTheTabViewsGlobalHandler) {
  start();
  auto dialog = std::make_shared<Dialog>(
      "dlg", [](Dialog&) { return std::string("size[4,4]"); },
      [](Dialog&, const Fields&) { return false; },
      [this](Dialog& d, const std::string& event) {
        lines().push_back(d.name() + " event " + event);
        return event == "mine";
      });
  auto tabs = kit().ui.find("maintab");
  // Does by hand what opening a page does: the parent is hidden before the dialog is shown,
  // leaving one visible view to receive events.
  dialog->set_parent(tabs);
  tabs->hide();
  kit().ui.add(dialog);
  dialog->show();
  lines().clear();

  // While the dialog shows, it alone sees events; leaving the page does not close the menu.
  menu().handle_event("mine");
  // The dialog answers false here, yet the event is not passed on: no global line appears and the
  // menu stays open.
  menu().handle_event("MenuQuit");
  EXPECT_EQ(lines(), (std::vector<std::string>{"dlg event mine", "dlg event MenuQuit"}));
  EXPECT_FALSE(menu().closed());

  ASSERT_TRUE(dialog->go_back());
  menu().handle_event("MenuQuit");
  EXPECT_EQ(lines().back(), "global MenuQuit");
  EXPECT_TRUE(menu().closed());
}

TEST_F(MenuTest, TabViewEntersItsFirstTabAndSwitchesInOrder) {
  start();
  EXPECT_EQ(lines()[1], "enter >main");
  auto tabs = std::static_pointer_cast<TabView>(kit().ui.find("maintab"));
  EXPECT_EQ(tabs->current_tab(), "main");
  EXPECT_FALSE(tabs->add(
      Tab{.name = "main",
          .caption = "again",
          .build_form = [](TabView&, const std::string&, Value&) { return ""; },
          .handle_fields = [](View&, const Fields&, const std::string&, Value&) { return false; },
          .on_change = {},
          .page_data = {}}))
      << "a taken tab name is refused";
  EXPECT_FALSE(tabs->set_tab("nope"));
  EXPECT_TRUE(tabs->set_tab("games"));
  // One line only, since games has no on_change that could record its own enter.
  EXPECT_EQ(lines().back(), "leave main>games");
  // The tab view writes its own size first and the tab's form follows unchanged, size element
  // included. No page data was given, hence nil.
  EXPECT_EQ(tabs->form(), "size[14,7,false]size[12,7]label[1,1;games of maintab nil]");
  tabs->set_fixed_size(true);
  EXPECT_TRUE(engine::starts_with(tabs->form(), "size[14,7,true]"));
}

TEST_F(MenuTest, RegistryFallsBackToTheDefaultViewAndRefusesTakenNames) {
  start();
  auto tabs = kit().ui.find("maintab");
  tabs->hide();
  EXPECT_EQ(kit().ui.visible(), nullptr);
  EXPECT_FALSE(kit().ui.handle_buttons(Fields{{"open_games", ""}}));
  // Redraw finds nothing visible, so it shows the default view, maintab, logs a warning and sends
  // its form.
  kit().ui.redraw();
  EXPECT_FALSE(tabs->hidden());
  EXPECT_EQ(forms_.back(), "size[14,7,false]label[1,1;start]");
  EXPECT_EQ(env_->log().texts(engine::LogLevel::warning).back(),
            "no menu view is visible; showing maintab");

  auto twin = std::make_shared<Dialog>(
      "maintab", [](Dialog&) { return std::string(); },
      [](Dialog&, const Fields&) { return false; });
  // Dialogs and tab views share one set of names, so a Dialog cannot be added as maintab.
  // open_page is looser and allows one name twice, as the next test shows.
  EXPECT_FALSE(kit().ui.add(twin));

  kit().ui.set_default("");
  tabs->hide();
  const std::size_t drawn = forms_.size();
  kit().ui.redraw();
  EXPECT_EQ(forms_.size(), drawn) << "no visible and no default view: nothing is sent";
}

TEST_F(MenuTest, PagesOfOneNameAreEntriesOfTheirOwnAndGoBackInTurn) {
  start();
  auto tabs = std::static_pointer_cast<TabView>(kit().ui.find("maintab"));
  auto first = kit().ui.open_page(*tabs, "games", tabs, Value("first"));
  auto second = kit().ui.open_page(*tabs, "games", first, Value("second"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(kit().ui.names(), (std::vector<std::string>{"maintab", "games", "games"}));
  EXPECT_EQ(kit().ui.find("games"), second) << "the newest of a name";
  EXPECT_EQ(kit().ui.visible(), second);

  ASSERT_TRUE(second->go_back());
  EXPECT_EQ(kit().ui.visible(), first);
  EXPECT_EQ(kit().ui.find("games"), first);
  ASSERT_TRUE(first->go_back());
  EXPECT_EQ(kit().ui.visible(), tabs);
  EXPECT_EQ(kit().ui.names(), std::vector<std::string>{"maintab"});
  EXPECT_TRUE(env_->log().texts(engine::LogLevel::warning).empty());
}

TEST_F(MenuTest, SelectedRowComesFromTheClient) {
  start();
  EXPECT_EQ(menu().selected_table_row("online_maps"), std::nullopt);
  menu().set_row_source([](const std::string& table) -> std::optional<int> {
    if (table == "online_maps") return 3;
    return std::nullopt;
  });
  EXPECT_EQ(menu().selected_table_row("online_maps"), 3);
  EXPECT_EQ(menu().selected_table_row("other"), std::nullopt);
}

TEST_F(MenuTest, WorldListFiltersByGameAndKeepsShippedStartPoints) {
  dir_.write("data/worlds/Zeta/world.conf", "gameid = quillanth\n");
  dir_.write("data/worlds/Alpha/world.conf", "gameid = other\n");
  dir_.write("data/worlds/NoConf/readme.txt", "not a world\n");
  dir_.write("root/worlds/Levelmoor/world.conf", "gameid = quillanth\n");
  dir_.write("root/worlds/Zeta/world.conf", "gameid = quillanth\n");
  start();
  engine::FilterList<engine::WorldRecord> worlds = engine::make_world_list(menu());
  // Alpha, Levelmoor and the data copy of Zeta remain, sorted by name across both folders. NoConf
  // lacks a world.conf.
  ASSERT_EQ(worlds.raw_list().size(), 3u);
  EXPECT_EQ(worlds.raw_list()[0].name, "Alpha");
  EXPECT_EQ(worlds.raw_list()[1].name, "Levelmoor");
  EXPECT_TRUE(worlds.raw_list()[1].shipped);
  EXPECT_EQ(worlds.raw_list()[2].path, dir_.path() / "data/worlds/Zeta")
      << "a played copy hides its shipped start point";

  worlds.set_filter("quillanth");
  ASSERT_EQ(worlds.size(), 2u);
  EXPECT_EQ(worlds.list()[0].name, "Levelmoor");
  // Indexes count within the filtered list: Levelmoor 0, Zeta 1. The raw index of the same Zeta
  // record stays 2, as Alpha still stands at 0 there.
  EXPECT_EQ(worlds.index_of_uid("Zeta"), 1u);
  EXPECT_EQ(worlds.index_of_uid("Alpha"), std::nullopt);
  EXPECT_EQ(worlds.raw_index_of(worlds.list()[1]), 2u);

  dir_.write("data/worlds/Beta/world.conf", "gameid = quillanth\n");
  EXPECT_EQ(worlds.size(), 2u) << "the list changes only on refresh";
  // The filter survives the refresh: Beta joins Levelmoor and Zeta to make 3. Dropping the filter
  // brings Alpha back for 4.
  worlds.refresh();
  EXPECT_EQ(worlds.size(), 3u);
  worlds.set_filter(std::nullopt);
  EXPECT_EQ(worlds.size(), 4u);
}

TEST_F(MenuTest, GameListAndContentInfoReadTheFolders) {
  dir_.write("root/games/quillanth/game.conf", "name = Quillanth\ndescription = A sandbox\n");
  dir_.write("root/games/bare/game.conf", "\n");
  dir_.write("root/games/notagame/readme.txt", "\n");
  dir_.write("root/mods/tool/mod.conf", "name = tool\ndescription = Tools\n");
  dir_.write("root/pack/description.txt", "Pictures");
  start();
  // Works on the list read from the folders and may edit or append: front() is bare, since it
  // sorts before quillanth, and far lands at the end.
  menu().set_game_list_extension([](std::vector<engine::GameRecord>& games) {
    games.front().coin = -88;
    engine::GameRecord extra;
    extra.id = "far";
    extra.name = "Far";
    extra.state = "0";
    extra.mid = 7;
    games.push_back(extra);
  });
  std::vector<engine::GameRecord> games = menu().game_list();
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].id, "bare");
  EXPECT_EQ(games[0].name, "bare") << "a game without a name shows its id";
  EXPECT_EQ(games[0].coin, Value(-88));
  EXPECT_EQ(games[1].name, "Quillanth");
  EXPECT_EQ(games[1].state, "1");
  EXPECT_EQ(games[2].mid, Value(7));

  EXPECT_EQ(menu().content_info(games[1].path).description, "A sandbox");
  EXPECT_EQ(menu().content_info(dir_.path() / "root/mods/tool").description, "Tools");
  EXPECT_EQ(menu().content_info(dir_.path() / "root/pack").description, "Pictures");
  EXPECT_EQ(menu().content_info(dir_.path() / "nowhere").description, "");
  EXPECT_EQ(menu().shared_texture_dir(), (dir_.path() / "root" / "textures").string());
}

TEST_F(MenuTest, MenuTextGoesThroughTheCurrentGettextAndIsEscaped) {
  start();
  EXPECT_EQ(engine::menu_text(*env_, "a;b"), "a\\;b");
  // Takes effect on the next call, so the function is looked up anew and not kept. Its brackets
  // are escaped too, which shows that escaping comes after translation.
  env_->engine().set_fn("gettext", [](const engine::ValueList& args) {
    return Value("[" + args.front().to_text() + "]");
  });
  EXPECT_EQ(engine::menu_text(*env_, "Play"), "\\[Play\\]");
  env_->engine().set_fn("gettext", [](const engine::ValueList&) { return Value(); });
  EXPECT_EQ(engine::menu_gettext(*env_, "Play"), std::nullopt);
  EXPECT_EQ(engine::menu_text(*env_, "Play"), "Play");
}

TEST_F(MenuTest, MenuStateIsRecordedForTheHost) {
  start();
  menu().play_sound("main_menu", true);
  EXPECT_EQ(menu().sounds(), (std::vector<engine::SoundRequest>{{"main_menu", true}}));
  kit().textures.set(engine::TextureLayer::header, {"head.png", false, 0});
  // init() clears the layers set before it, so a header has to be set after init to last.
  kit().textures.init();
  EXPECT_EQ(menu().texture(engine::TextureLayer::header), std::nullopt);
  EXPECT_TRUE(menu().cloud_background());
  menu().set_cloud_background(false);
  EXPECT_FALSE(menu().cloud_background());

  engine::WorldRecord world{.name = "W", .path = "w", .game_id = "g", .shipped = false};
  // Refused, yet still counted: the two calls to start_world, one failed and one successful, leave
  // two requests on record.
  EXPECT_FALSE(menu().start_world(world).ok()) << "no host can start a game yet";
  menu().set_world_starter([](const engine::WorldRecord&) { return engine::Status::success(); });
  EXPECT_TRUE(menu().start_world(world).ok());
  EXPECT_EQ(menu().world_requests().size(), 2u);
}

TEST(ButtonBar, WritesEscapedPictureButtonsLeftToRight) {
  engine::ButtonBar bar("bar", {1, 6}, {1.5, 1});
  bar.add_button({"a", "One", "a.png"});
  bar.add_button({"b", "T;wo", "b.png"});
  // The second x is the first plus the width, 1 + 1.5 = 2.5, with y unchanged and no gap. The
  // semicolon in the caption is escaped so that it does not split the field.
  EXPECT_EQ(bar.form(),
            "image_button[1,6;1.5,1;a.png;a;One]image_button[2.5,6;1.5,1;b.png;b;T\\;wo]");
}

}  // namespace
