/*
 * Runs the menu console against a small menu built in a temporary folder and checks its
 * transcript, its exit code and the files it leaves. The fixture builds the configuration, and an
 * init callback sets up the tabs when the menu's script environment starts. Input lines then drive
 * that menu, and in two tests they go on to start a world. Those tests prepare game and world
 * files before they create the app.
 */
#include "app/menu_console.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/menu_pages/pages.hpp"
#include "testkit/menu_kit.hpp"

namespace {

namespace fs = std::filesystem;

// A stand-in for the system's menu: a start tab with one button to the world page, and a
// router that opens a tab by id over the visible view.
void console_menu_init(engine::ScriptEnv& env) {
  engine::load_toolkit(env);
  platform::menu_pages::load_all(env);
  // The handlers below keep this pointer, so they may run only while the environment lives. The
  // toolkit is looked up again at each call.
  engine::ScriptEnv* owner = &env;
  engine::Tab main = testkit::start_tab(
      "zu_button[1,1;3,1;;worlds;Worlds]", [owner](engine::View& view, const engine::Fields& fields,
                                                   const std::string&, engine::Value&) {
        if (!fields.has("worlds")) return false;
        auto& tab_view = static_cast<engine::TabView&>(view);
        return engine::menu_toolkit(*owner)->ui.open_page(
                   tab_view, "singleplayer", tab_view.shared_from_this(), {}) != nullptr;
      });
  // The world page's tab is read from the globals, so the pages must have been loaded above; the
  // dereference needs the value to be there.
  engine::Tab worlds =
      *env.globals().get<engine::Tab>(std::string(platform::menu_pages::server_tab_name));
  auto tabs = testkit::show_main_tab_view(env, {main, worlds});
  engine::menu_toolkit(env)->ui.show_message_box = [owner, tabs](const std::string& id) {
    engine::ViewRegistry& ui = engine::menu_toolkit(*owner)->ui;
    if (auto visible = ui.visible()) ui.open_page(*tabs, id, visible, {});
    // Redraws even when no page was opened. After ":open nothing" the last test expects the answer
    // "the form is unchanged", where a line without effect such as "enter" gets "nothing
    // happened".
    ui.redraw();
  };
}

class MenuConsoleTest : public testing::Test {
 protected:
  [[nodiscard]] engine::AppConfig config(bool with_menu) const {
    engine::ScriptCatalogue scripts = testkit::test_menu_scripts(&console_menu_init);
    // The menu's own script is the last entry of the catalogue, so dropping that entry yields a
    // build without a menu. A different order there would remove another script.
    if (!with_menu) scripts.pop_back();
    return dir_.app_config(scripts);
  }
  int run(engine::App& app, const std::string& input) {
    std::istringstream in(input);
    return cli::run_menu_console(app, in, out_, err_, cli::MenuConsoleOptions{});
  }

  // GoogleTest builds a new fixture for each test, so folder and streams start empty. The app is a
  // local of the test body and is gone before this folder is destroyed.
  testkit::MenuFolder dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(MenuConsoleTest, SaysTheMenuScriptsAreMissing) {
  engine::App app(config(false));
  EXPECT_EQ(run(app, ":help\n"), 1);
  EXPECT_EQ(err_.str(),
            "quillanth: the menu scripts are missing (builtin/mainmenu/init is not part of this "
            "build)\n");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(MenuConsoleTest, PrintsFormsAndActsOnLines) {
  engine::App app(config(true));
  EXPECT_EQ(run(app, ":help\npress nothing\nfly\npress worlds\nback\nback\npress worlds\n"), 0);
  const std::string out = out_.str();
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: nothing may be printed before the heading and the first form.
  EXPECT_EQ(out.rfind("main menu; :help lists the menu actions\n== form\n  size 14,7,false\n"
                      "  zu_button worlds \"Worlds\" at 1,1\n",
                      0),
            0u)
      << out;
  for (const char* action :
       {"press FIELD", "select TABLE ROW", "type FIELD TEXT", "enter", "back", ":quit", ":help"}) {
    // The newline and two blanks tie the action to the start of a help row; a mention inside
    // another row's text does not count.
    EXPECT_NE(out.find("\n  " + std::string(action)), std::string::npos) << action;
  }
  EXPECT_NE(out.find("> press nothing\n! there is no button \"nothing\" in this form\n"),
            std::string::npos);
  EXPECT_NE(out.find("> fly\n! unknown action \"fly\"; :help lists the actions\n"),
            std::string::npos);
  EXPECT_NE(out.find("  status_bar \"Singleplayer\"\n"), std::string::npos);
  // The first back leaves the world page, the second closes the menu; later lines are unread.
  EXPECT_NE(out.find("the menu closed\n"), std::string::npos);
  // The search starts at the closing message because the same echo stands earlier in the output,
  // from the first "press worlds". The check before this one makes sure that the message is there.
  EXPECT_EQ(out.find("> press worlds", out.find("the menu closed")), std::string::npos);
}

TEST_F(MenuConsoleTest, StartingAWorldRunsItsGameAndReturnsToTheMenu) {
  dir_.write("root/games/quillanth/game.conf", "id = quillanth\nname = Quillanth\n");
  dir_.write("root/worlds/Levelmoor/world.conf", "gameid = quillanth\n");
  engine::App app(config(true));
  app.settings().set("menu_last_game", "quillanth");
  // Two ":quit" lines are needed: the play console reads the first and ends the game, the menu
  // reads the second. The world's row is already selected when the page opens, so the select line
  // sends nothing and "press play" acts on that row.
  EXPECT_EQ(run(app, ":open singleplayer\nselect sp_worlds 1\npress play\n:quit\n:quit\n"), 0);
  const std::string out = out_.str();
  EXPECT_NE(out.find("rows \"Levelmoor\" selected 1"), std::string::npos) << out;
  EXPECT_NE(out.find("row 1 is already selected; nothing was sent"), std::string::npos);
  const std::size_t playing = out.find("== playing Levelmoor\n");
  ASSERT_NE(playing, std::string::npos) << out;
  const std::size_t back = out.find("== back to the menu\n", playing);
  ASSERT_NE(back, std::string::npos) << out;
  // Searching from `back` leaves out the same button in the form printed at the start.
  EXPECT_NE(out.find("zu_button worlds \"Worlds\"", back), std::string::npos)
      << "the menu starts anew on its start page";
  EXPECT_TRUE(fs::exists(dir_.path() / "data/worlds/Levelmoor/world.conf"))
      << "the shipped world was copied before it was played";
}

TEST_F(MenuConsoleTest, AWorldWithADamagedDatabaseIsNotStarted) {
  dir_.write("root/games/quillanth/game.conf", "id = quillanth\nname = Quillanth\n");
  dir_.write("root/worlds/Levelmoor/world.conf", "gameid = quillanth\n");
  // The data folder already holds the world here, so the damaged database lies where the world is
  // opened. As no game starts, one ":quit" is enough to end the input below.
  dir_.write("data/worlds/Levelmoor/world.conf", "gameid = quillanth\n");
  dir_.write("data/worlds/Levelmoor/world.sqlite", "not a database\n");
  engine::App app(config(true));
  app.settings().set("menu_last_game", "quillanth");
  EXPECT_EQ(run(app, ":open singleplayer\nselect sp_worlds 1\npress play\n:quit\n"), 0);
  const std::string out = out_.str();
  const fs::path db = dir_.path() / "data/worlds/Levelmoor/world.sqlite";
  EXPECT_NE(out.find("! cannot start the world \"Levelmoor\": cannot open " + db.string() +
                     ": file is not a database\n"),
            std::string::npos)
      << out;
  // This is the wording of the play console's greeting, so its absence shows that no session
  // began. The menu's own heading "== playing Levelmoor" does not contain it.
  EXPECT_EQ(out.find("playing Levelmoor as"), std::string::npos) << out;
  EXPECT_NE(out.find("== back to the menu\n"), std::string::npos) << out;
  // The refused file must keep its bytes; a fresh database put in its place would lose whatever
  // the player had there.
  std::ifstream in(db);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "not a database\n");
}

}  // namespace

namespace {

// Each of `parts` is found in `text`, in this order.
testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    const std::size_t found = text.find(part, at);
    if (found == std::string::npos) {
      return testing::AssertionFailure() << "missing after " << at << ": " << part << "\nin\n"
                                         << text;
    }
    // Moves past the match so that one piece of output cannot serve two parts: the last two parts
    // in the test below both end with the same form and need it printed twice.
    at = found + part.size();
  }
  return testing::AssertionSuccess();
}

TEST_F(MenuConsoleTest, EveryLineSaysWhatItDidAndAFormIsPrintedOnce) {
  engine::App app(config(true));
  EXPECT_EQ(run(app,
                ":open\n:open nothing\nenter\n:get x\n:set x\n:set x \"two  words\"\n:get x\n"
                ":submit worlds\n:submit worlds=Worlds\n:form\n"),
            0);
  const std::string out = out_.str();
  EXPECT_TRUE(
      in_order(out, {
                        "> :open\n! usage: :open ID\n",
                        "> :open nothing\nthe form is unchanged\n",
                        "> enter\nnothing happened\n",
                        "> :get x\nx is not set\n",
                        "> :set x\n! usage: :set KEY VALUE",
                        "> :get x\nx = \"two  words\"\n",
                        "> :submit worlds\n! usage: :submit NAME=VALUE ... (\"worlds\" is not "
                        "NAME=VALUE)\n",
                        "> :submit worlds=Worlds\n== form\n  size 12,7\n",
                        "> :form\n== form\n  size 12,7\n",
                    }));
  // Both searches must land on the same heading: the first form printed after ":open nothing" is
  // the one that ":submit worlds=Worlds" brings, so nothing in between printed a form.
  EXPECT_EQ(out.find("== form", out.find("> :open nothing")),
            out.find("== form", out.find("> :submit worlds=")))
      << "the redraw of the same start page is not printed";
}

}  // namespace
