/*
 * Runs the menu's pages and dialogs from files on disk to the form the client holds. Files under
 * dir_ and the menu_last_game setting decide what the pages list, and pages are opened by handing
 * the menu an open_ field directly. The checks then read the form, the visible view and the worlds
 * that reached the native layer.
 */
#include <gtest/gtest.h>

#include "platform/menu_pages/pages.hpp"
#include "platform/tests/test_menu.hpp"

namespace {

using platform_test::MenuFixture;
namespace pages = platform::menu_pages;

using MenuPagesTest = MenuFixture;

TEST_F(MenuPagesTest, WorldPageListsTheChosenGamesWorldsAndStartsOne) {
  // Worlds from both roots are listed together, and Other drops out because it names another game.
  // That leaves Levelmoor, Mine and "Odd,Name", so row 3 is the one whose comma must stay inside
  // its cell.
  dir_.write("data/worlds/Mine/world.conf", "gameid = quillanth\n");
  dir_.write("data/worlds/Other/world.conf", "gameid = elsewhere\n");
  dir_.write("root/worlds/Levelmoor/world.conf", "gameid = quillanth\n");
  dir_.write("root/worlds/Odd,Name/world.conf", "gameid = quillanth\n");
  app_.settings().set("menu_last_game", "quillanth");
  start();
  menu().handle_buttons(engine::Fields{{"open_singleplayer", ""}});
  ASSERT_EQ(kit().ui.visible()->name(), "singleplayer");
  EXPECT_EQ(client().table_rows("sp_worlds"),
            (std::vector<std::string>{"Levelmoor", "Mine", "Odd,Name"}));
  EXPECT_EQ(client().selected_row("sp_worlds"), 1);

  ASSERT_TRUE(client().select("sp_worlds", 3).ok());
  EXPECT_EQ(kit().selected_world, 3u);
  ASSERT_TRUE(client().press("play").ok());
  ASSERT_EQ(native_->started_worlds().size(), 1u);
  EXPECT_EQ(native_->started_worlds()[0].name, "Odd,Name");
  EXPECT_TRUE(native_->started_worlds()[0].shipped);

  client().back();
  EXPECT_EQ(kit().ui.visible()->name(), "maintab");
}

TEST_F(MenuPagesTest, WorldPageShowsWhyAWorldDidNotStart) {
  dir_.write("data/worlds/Mine/world.conf", "gameid = quillanth\n");
  app_.settings().set("menu_last_game", "quillanth");
  start();
  // The world starter reads the hook at each start, so setting it after start() still takes
  // effect.
  native_->set_play_hook(
      [](const std::string&) { return engine::Status::failure("the world is locked"); });
  menu().handle_buttons(engine::Fields{{"open_singleplayer", ""}});
  client().enter();
  EXPECT_NE(client().form().find("the world is locked"), std::string::npos);

  app_.settings().set("menu_last_game", "nothing");
  // The page is left and opened again to list worlds for the changed setting; the table is still
  // there, with no rows.
  ASSERT_TRUE(client().press("btn_quit").ok());
  menu().handle_buttons(engine::Fields{{"open_singleplayer", ""}});
  EXPECT_EQ(client().table_rows("sp_worlds"), std::vector<std::string>{});
  EXPECT_FALSE(client().press("play").ok()) << "no world, no play button";
}

TEST_F(MenuPagesTest, EveryPageAndDialogGoesBackToItsParent) {
  dir_.write("root/games/quillanth/game.conf", "name = Quillanth\ndescription = Build [it]\n");
  start();
  for (const char* id : {"singleplayer", "content", "multiplayer", "skin", "forum"}) {
    for (const char* back : {"cancel", "btn_quit", "MenuQuit"}) {
      SCOPED_TRACE(std::string(id) + " " + back);
      // Each way back is tried from a newly opened page, fifteen round trips in all.
      menu().handle_buttons(engine::Fields{{std::string("open_") + id, ""}});
      ASSERT_EQ(kit().ui.visible()->name(), id);
      menu().handle_buttons(engine::Fields{{back, ""}});
      EXPECT_EQ(kit().ui.visible()->name(), "maintab");
    }
  }

  for (std::string_view global :
       {pages::store_dialog_name, pages::world_config_dialog_name, pages::create_world_dialog_name,
        pages::delete_content_dialog_name, pages::delete_world_dialog_name,
        pages::rename_modpack_dialog_name}) {
    SCOPED_TRACE(std::string(global));
    engine::DialogFactory* make = env_->globals().get<engine::DialogFactory>(std::string(global));
    ASSERT_NE(make, nullptr);
    std::shared_ptr<engine::Dialog> dialog = (*make)(engine::Value("Mine"));
    ASSERT_NE(dialog, nullptr);
    auto tabs = kit().ui.find("maintab");
    // The dialog takes the tabs' place by hand: the parent is the view that back returns to, and
    // the tabs are hidden meanwhile.
    dialog->set_parent(tabs);
    tabs->hide();
    ASSERT_TRUE(kit().ui.add(dialog));
    dialog->show();
    kit().ui.redraw();
    EXPECT_TRUE(engine::starts_with(client().form(), "size[12,7]status_bar["));
    client().back();
    EXPECT_EQ(kit().ui.visible(), tabs);
    // Going back removes the dialog from the views; it is not just hidden.
    EXPECT_EQ(kit().ui.find(dialog->name()), nullptr);
  }
}

TEST_F(MenuPagesTest, ContentPageEscapesDescriptions) {
  dir_.write("root/games/quillanth/game.conf", "name = Quil;lanth\ndescription = Build [it]\n");
  start();
  menu().handle_buttons(engine::Fields{{"open_content", ""}});
  // The search is in the raw form, where brackets still carry their backslashes, while
  // table_rows() gives the cells unescaped.
  EXPECT_NE(client().form().find("Build \\[it\\]"), std::string::npos);
  EXPECT_EQ(client().table_rows("content_list"), (std::vector<std::string>{"Quil;lanth"}));
}

}  // namespace
