#include "app/menu_console.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/menu_pages/pages.hpp"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("quillanth-menu-console-" + std::string(info->name()) +
                                         "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }
  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative) << text;
  }

 private:
  fs::path path_;
};

// A stand-in for the system's menu: a start tab with one button to the world page, and a
// router that opens a tab by id over the visible view.
void console_menu_init(engine::ScriptEnv& env) {
  engine::MenuToolkit& kit = engine::load_toolkit(env);
  platform::menu_pages::load_all(env);
  engine::ScriptEnv* owner = &env;
  auto tabs =
      std::make_shared<engine::TabView>("maintab", engine::FormSize{14, 7}, engine::FormSize{0, 0});
  engine::Tab main;
  main.name = "main";
  main.caption = "Main";
  main.build_form = [](engine::TabView&, const std::string&, engine::Value&) {
    return std::string("zu_button[1,1;3,1;;worlds;Worlds]");
  };
  main.handle_fields = [owner](engine::View& view, const engine::Fields& fields, const std::string&,
                               engine::Value&) {
    if (!fields.has("worlds")) return false;
    auto& tab_view = static_cast<engine::TabView&>(view);
    return engine::menu_toolkit(*owner)->ui.open_page(tab_view, "singleplayer",
                                                      tab_view.shared_from_this(), {}) != nullptr;
  };
  tabs->add(main);
  tabs->add(*env.globals().get<engine::Tab>(std::string(platform::menu_pages::server_tab_name)));
  tabs->set_global_event_handler([owner](engine::TabView&, const std::string& event) {
    if (event == "MenuQuit") engine::menu_api(*owner)->close();
    return true;
  });
  kit.ui.add(tabs);
  kit.ui.set_default("maintab");
  kit.ui.show_message_box = [owner, tabs](const std::string& id) {
    engine::ViewRegistry& ui = engine::menu_toolkit(*owner)->ui;
    if (auto visible = ui.visible()) ui.open_page(*tabs, id, visible, {});
    ui.redraw();
  };
  tabs->show();
  kit.ui.redraw();
}

class MenuConsoleTest : public testing::Test {
 protected:
  engine::AppConfig config(bool with_menu) const {
    engine::ScriptCatalogue scripts = {{"builtin/init", &engine::startup::default_startup}};
    if (with_menu) scripts.push_back({"builtin/mainmenu/init", &console_menu_init});
    return engine::AppConfig{.root = dir_.path() / "root",
                             .data = dir_.path() / "data",
                             .seed = 1,
                             .scripts = scripts,
                             .mods = {},
                             .code_runner = {}};
  }
  int run(engine::App& app, const std::string& input) {
    std::istringstream in(input);
    return cli::run_menu_console(app, in, out_, err_, cli::MenuConsoleOptions{});
  }

  TempDir dir_;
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
  EXPECT_EQ(out.rfind("== form\n  size 14,7,false\n  zu_button worlds \"Worlds\" at 1,1\n", 0), 0u)
      << out;
  for (const char* action :
       {"press FIELD", "select TABLE ROW", "type FIELD TEXT", "enter", "back", ":quit", ":help"}) {
    EXPECT_NE(out.find("\n  " + std::string(action)), std::string::npos) << action;
  }
  EXPECT_NE(out.find("> press nothing\n! there is no button \"nothing\" in this form\n"),
            std::string::npos);
  EXPECT_NE(out.find("> fly\n! unknown action \"fly\"; :help lists the actions\n"),
            std::string::npos);
  EXPECT_NE(out.find("  status_bar \"Singleplayer\"\n"), std::string::npos);
  // The first back leaves the world page, the second closes the menu; later lines are unread.
  EXPECT_NE(out.find("the menu closed\n"), std::string::npos);
  EXPECT_EQ(out.find("> press worlds", out.find("the menu closed")), std::string::npos);
}

TEST_F(MenuConsoleTest, StartingAWorldRunsItsGameAndReturnsToTheMenu) {
  dir_.write("root/games/quillanth/game.conf", "id = quillanth\nname = Quillanth\n");
  dir_.write("root/worlds/Levelmoor/world.conf", "gameid = quillanth\n");
  engine::App app(config(true));
  app.settings().set("menu_last_game", "quillanth");
  EXPECT_EQ(run(app, ":open singleplayer\nselect sp_worlds 1\npress play\n:quit\n:quit\n"), 0);
  const std::string out = out_.str();
  EXPECT_NE(out.find("rows \"Levelmoor\" selected 1"), std::string::npos) << out;
  EXPECT_NE(out.find("row 1 is already selected; nothing was sent"), std::string::npos);
  const std::size_t playing = out.find("== playing Levelmoor\n");
  ASSERT_NE(playing, std::string::npos) << out;
  const std::size_t back = out.find("== back to the menu\n", playing);
  ASSERT_NE(back, std::string::npos) << out;
  EXPECT_NE(out.find("zu_button worlds \"Worlds\"", back), std::string::npos)
      << "the menu starts anew on its start page";
  EXPECT_TRUE(fs::exists(dir_.path() / "data/worlds/Levelmoor/world.conf"))
      << "the shipped world was copied before it was played";
}

}  // namespace
