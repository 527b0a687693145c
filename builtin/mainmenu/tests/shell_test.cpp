// The shell: the router by id class, the tab view and globals that loading leaves, the
// "menu_last_game" default and the two package helpers.
#include "builtin/mainmenu/shell.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu_fixture.hpp"

namespace {

using mainmenu_test::MenuTest;
namespace mm = builtin::mainmenu;

// An empty target means that the router has no page for the id, as opposed to "msgview", which
// takes the ids it does not know by name.
struct TargetCase {
  const char* id;
  std::optional<std::string> target;
};

TEST(RouterTarget, EveryIdClassHasItsTarget) {
  // "main", "games" and "maps" are tabs, yet the router sends them to the message tab. "Content"
  // shows that case matters: it does not match "content" and is treated as a message id. "weapons"
  // and "recommand_game" do have targets, although the tab view holds no such tabs.
  const std::vector<TargetCase> cases = {
      {"content", "content"},
      {"singleplayer", "singleplayer"},
      {"multiplayer", "multiplayer"},
      {"skin", "skin"},
      {"weapons", "weapons"},
      {"recommand_game", "recommand_game"},
      {"main", "msgview"},
      {"games", "msgview"},
      {"maps", "msgview"},
      {"msgview", "msgview"},
      {"DownloadGameAssets", "msgview"},
      {"Content", "msgview"},
      {"", std::nullopt},
      {"forum", std::nullopt},
  };
  for (const TargetCase& c : cases) EXPECT_EQ(mm::router_target(c.id), c.target) << c.id;
}

class Router : public MenuTest {
 protected:
  // The page data's `msg` of the visible page; nothing when it is not a page.
  [[nodiscard]] std::optional<std::string> visible_msg() const {
    // The cast gives null both for a view that is not a page, such as the tab view itself, and
    // when nothing is visible, so one check covers the two cases. A page whose `msg` is not a text
    // also yields nothing.
    auto page = std::dynamic_pointer_cast<engine::Dialog>(kit().ui.visible());
    if (!page) return std::nullopt;
    const std::string* msg = page->data()["msg"].as_text();
    return msg ? std::optional<std::string>(*msg) : std::nullopt;
  }
};

TEST_F(Router, OpensTheNamedPagesOverTheVisibleView) {
  start();
  for (const char* id : {"content", "singleplayer", "multiplayer", "skin"}) {
    // Taken anew in each round because going back may draw as well; only the form sent by the
    // routing itself is counted.
    const std::size_t sent = menu().forms_sent();
    route(id);
    EXPECT_EQ(visible_name(), id);
    EXPECT_EQ(kit().ui.visible()->parent(), tab_view()) << id;
    EXPECT_EQ(visible_msg(), id);
    EXPECT_EQ(menu().forms_sent(), sent + 1) << id;
    // Without this the next page would be opened over this one, and its parent would no longer be
    // the tab view.
    client().back();
    EXPECT_EQ(visible_name(), "maintab") << id;
  }
}

TEST_F(Router, OtherIdsOpenTheMessageTabWithTheIdAsMessage) {
  start();
  for (const char* id : {"DownloadGameAssets", "main", "games", "maps", "no such view"}) {
    const std::size_t tags = page_tags().size();
    route(id);
    EXPECT_EQ(visible_name(), "msgview") << id;
    EXPECT_EQ(visible_msg(), id);
    // Guards the index below: `tags` is the old count and therefore the position of the first new
    // tag, which exists only if the list has grown.
    ASSERT_GT(page_tags().size(), tags) << id;
    // Only the first new tag is checked, since a view may send more, as DownloadGameAssets does
    // with 151 after -1. page_tags() turns a tag that is not a number into 0, so such a tag cannot
    // match.
    EXPECT_EQ(page_tags()[tags], -1) << id;
    client().back();
    EXPECT_EQ(visible_name(), "maintab") << id;
  }
}

TEST_F(Router, IdsWithoutAPageOpenNothingAndDrawNothing) {
  start();
  // Read once before the loop, so the count must stay the same over all four ids together.
  const std::size_t sent = menu().forms_sent();
  for (const char* id : {"weapons", "recommand_game", "", "forum"}) {
    route(id);
    EXPECT_EQ(visible_name(), "maintab") << id;
    EXPECT_EQ(menu().forms_sent(), sent) << id;
  }
  // The registry is checked too: a page that was created but not shown would leave its name here.
  EXPECT_EQ(kit().ui.names(), (std::vector<std::string>{"maintab"}));
}

// The id is a command, not a view name. One more form is sent, the registry keeps its names, and
// the last tag is 7, the one of the games page that was already open.
TEST_F(Router, RefreshOnlyRedrawsTheVisibleView) {
  start();
  press("event_games");
  const std::size_t sent = menu().forms_sent();
  const std::vector<std::string> views = kit().ui.names();
  route("refresh_ui_only");
  EXPECT_EQ(menu().forms_sent(), sent + 1);
  EXPECT_EQ(kit().ui.names(), views);
  EXPECT_EQ(visible_name(), "games");
  EXPECT_EQ(page_tags().back(), 7);
}

TEST_F(Router, DoesNothingWhileNoViewIsVisible) {
  start();
  // Hiding leaves the tab view registered but nothing visible, so the router has no view to open a
  // page over. Both kinds of id are tried, a named page and a message view.
  tab_view()->hide();
  const std::size_t sent = menu().forms_sent();
  for (const char* id : {"skin", "DownloadGameAssets"}) route(id);
  EXPECT_EQ(menu().forms_sent(), sent);
  EXPECT_EQ(kit().ui.names(), (std::vector<std::string>{"maintab"}));
}

TEST_F(Router, PageOpenedOverABrowserGoesBackToIt) {
  start();
  press("event_games");
  route("skin");
  EXPECT_EQ(visible_name(), "skin");
  // The parent is the view visible when the route was made, not the tab view, which is why two
  // steps back are needed to reach "maintab".
  EXPECT_EQ(kit().ui.visible()->parent()->name(), "games");
  client().back();
  EXPECT_EQ(visible_name(), "games");
  client().back();
  EXPECT_EQ(visible_name(), "maintab");
}

// One step of a walk through the menu and the view it leaves visible ("msgview:ID" for a
// message view).
struct ChainStep {
  // Decides how `arg` is read: a field name for press, an id for route; back ignores it.
  enum class Kind { press, route, back } kind;
  std::string arg;
  std::string visible;
};

// The name serves as trace text, so a failure tells which walk and which step went wrong.
struct ChainCase {
  const char* name;
  std::vector<ChainStep> steps;
};

class MessageViewChain : public Router {
 protected:
  // Every message view is called "msgview", so the name alone cannot tell one lying over another.
  // Adding the id from the page data gives, for example, "msgview:DownloadGameAssets"; other views
  // keep their plain name.
  [[nodiscard]] std::string visible_view() const {
    std::optional<std::string> msg = visible_msg();
    return visible_name() == "msgview" && msg ? "msgview:" + *msg : visible_name();
  }
};

TEST_F(MessageViewChain, EveryOpenedViewGoesBackToTheViewItWasOpenedOver) {
  using K = ChainStep::Kind;
  // In the LAN walk, btn_wifi_help leaves the LAN page visible and the routing that follows opens
  // the help. In the last walk the same id is routed twice and needs two presses of OK, so the
  // second opening must make a view of its own instead of reusing the first.
  const std::vector<ChainCase> cases = {
      {"a message view over a message view",
       {{K::press, "event_games", "games"},
        {K::route, "DownloadGameAssets", "msgview:DownloadGameAssets"},
        {K::route, "DownloadGameAssetsDone", "msgview:DownloadGameAssetsDone"},
        {K::back, "", "msgview:DownloadGameAssets"},
        {K::back, "", "games"},
        {K::back, "", "maintab"}}},
      {"the LAN help over the LAN page, left by its OK",
       {{K::route, "WifiServerConnectPage", "msgview:WifiServerConnectPage"},
        {K::press, "btn_wifi_help", "msgview:WifiServerConnectPage"},
        {K::route, "WifiMultiplayerHelp", "msgview:WifiMultiplayerHelp"},
        {K::press, "btn_quit", "msgview:WifiServerConnectPage"},
        {K::back, "", "maintab"}}},
      {"a page between two message views",
       {{K::press, "event_games", "games"},
        {K::route, "DownloadGameAssets", "msgview:DownloadGameAssets"},
        {K::route, "singleplayer", "singleplayer"},
        {K::route, "WifiServerConnectPage", "msgview:WifiServerConnectPage"},
        {K::back, "", "singleplayer"},
        {K::back, "", "msgview:DownloadGameAssets"},
        {K::back, "", "games"},
        {K::back, "", "maintab"}}},
      {"the same view twice in a row",
       {{K::route, "no such view", "msgview:no such view"},
        {K::route, "no such view", "msgview:no such view"},
        {K::press, "btn_quit", "msgview:no such view"},
        {K::press, "btn_quit", "maintab"}}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const ChainStep& step = c.steps[i];
      if (step.kind == K::press) press(step.arg);
      if (step.kind == K::route) route(step.arg);
      if (step.kind == K::back) client().back();
      EXPECT_EQ(visible_view(), step.visible) << "step " << i + 1;
    }
    // Each walk ends on the tab view, so a leftover name here means that a view was hidden or
    // covered but not removed.
    EXPECT_EQ(kit().ui.names(), (std::vector<std::string>{"maintab"}))
        << "every view that went back left the registry";
    // Catches a walk that shows the right views but logs a warning on the way.
    EXPECT_TRUE(env().log().texts(engine::LogLevel::warning).empty());
  }
}

class Shell : public MenuTest {};

// The order of the tabs is part of the check, and so is the current tab, which has to be "main"
// although other tabs stand beside it.
TEST_F(Shell, TabViewHoldsThePagesInOrderWithTheStartPageCurrent) {
  start();
  std::shared_ptr<engine::TabView> tabs = tab_view();
  ASSERT_NE(tabs, nullptr);
  std::vector<std::string> ids;
  for (const engine::Tab& tab : tabs->tabs()) ids.push_back(tab.name);
  EXPECT_EQ(ids, (std::vector<std::string>{"main", "multiplayer", "singleplayer", "skin", "forum",
                                           "maps", "games", "content", "msgview"}));
  EXPECT_EQ(tabs->current_tab(), "main");
  EXPECT_FALSE(tabs->fixed_size());
  EXPECT_FALSE(tabs->remembers_last_tab());
  EXPECT_EQ(kit().ui.default_name(), "maintab");
  EXPECT_EQ(tabs->find_tab("main")->caption, "Main");
  EXPECT_EQ(visible_name(), "maintab");
}

TEST_F(Shell, LoadingLeavesTheGlobalsTheWorldListAndTheMusic) {
  start();
  const engine::Globals& globals = env().globals();
  for (const auto& [name, colour] :
       std::vector<std::pair<std::string, std::string>>{{"cb_color_grey", "#AAAAAA"},
                                                        {"cb_color_blue", "#6389FF"},
                                                        {"cb_color_green", "#72FF63"},
                                                        {"cb_color_dark_green", "#25C191"}}) {
    // Asserted before the value is read, because the lookup returns a pointer that is null when no
    // such global is found.
    ASSERT_NE(globals.get<std::string>(name), nullptr) << name;
    EXPECT_EQ(*globals.get<std::string>(name), colour);
  }
  ASSERT_NE(globals.get<std::string>("defaulttexturedir"), nullptr);
  // The trailing slash belongs to the value: the default screenshot path is formed by appending
  // the file name directly.
  EXPECT_EQ(*globals.get<std::string>("defaulttexturedir"),
            menu().shared_texture_dir() + "/base/pack/");
  EXPECT_NE(globals.get<engine::Tab>("tab_main"), nullptr);
  EXPECT_NE(globals.get<mm::PackageDescFn>("get_package_desc"), nullptr);
  EXPECT_NE(globals.get<mm::PackageScreenshotFn>("get_package_screenshot"), nullptr);

  EXPECT_TRUE(kit().worlds.has_value());
  EXPECT_EQ(kit().selected_world, 0U);
  // The whole list is compared, so a second request for the music during loading would fail as
  // well.
  EXPECT_EQ(menu().sounds(), (std::vector<engine::SoundRequest>{{"main_menu", true}}));
  // The start page was entered last, which turns the clouds off again.
  EXPECT_FALSE(menu().cloud_background());
}

// For the two settings, nothing means that the key is left unset, while an empty text is really
// stored.
struct LastGameCase {
  std::optional<std::string> last_game;
  std::optional<std::string> default_game;
  std::string expected;
};

class LastGame : public MenuTest, public testing::WithParamInterface<LastGameCase> {};

TEST_P(LastGame, IsFilledOnlyWhenUnset) {
  const LastGameCase& c = GetParam();
  // Both settings have to be in place before start(), since the default is filled in while the
  // menu loads.
  if (c.last_game) settings().set("menu_last_game", *c.last_game);
  if (c.default_game) settings().set("default_game", *c.default_game);
  start();
  EXPECT_EQ(settings().get("menu_last_game"), c.expected);
}

// With neither setting the result is the installed game "brantoke". A default_game is taken even
// though the fixture installs no game called "quillanth". The last row shows that an empty
// menu_last_game counts as set and is not replaced.
INSTANTIATE_TEST_SUITE_P(Shell, LastGame,
                         testing::Values(LastGameCase{std::nullopt, std::nullopt, "brantoke"},
                                         LastGameCase{std::nullopt, "quillanth", "quillanth"},
                                         LastGameCase{"mine", "quillanth", "mine"},
                                         LastGameCase{"mine", std::nullopt, "mine"},
                                         LastGameCase{"", "quillanth", ""}));

TEST_F(Shell, PackageDescriptionIsEscapedOrFallsBackToTranslations) {
  dir_.write("root/games/described/game.conf", "name = D\ndescription = Build; fight, [win]\n");
  dir_.write("root/games/blank/game.conf", "name = B\ndescription =   \n");
  // Must be assigned before start(), which is when the native layer receives the translations. The
  // semicolon is there to show that a translated text is escaped like a description.
  translations_ = {{"Fallback", "Ersatz;text"}};
  start();
  const std::string games = (dir_.path() / "root" / "games").string();
  // A backslash goes before each of the characters ; , [ and ] so that the text can be placed in a
  // form without splitting it.
  EXPECT_EQ(mm::get_package_desc(env(), games + "/described", "Fallback"),
            "Build\\; fight\\, \\[win\\]");
  // A description made of blanks counts as none, and so does a folder that does not exist.
  EXPECT_EQ(mm::get_package_desc(env(), games + "/blank", "Fallback"), "Ersatz\\;text");
  EXPECT_EQ(mm::get_package_desc(env(), games + "/missing", "Fallback"), "Ersatz\\;text");

  // A native layer that has no translation of the default text gives the general note.
  env().engine().set_fn("MyAdd", [](const engine::ValueList& args) -> engine::Value {
    // Returns no value for the given default text and echoes other texts, so the general note
    // comes back unchanged. The size check keeps args[1] from being read when there is no second
    // argument.
    if (args.size() > 1 && args[1] == engine::Value("Fallback")) return {};
    return args.size() > 1 ? args[1] : engine::Value();
  });
  EXPECT_EQ(mm::get_package_desc(env(), games + "/blank", "Fallback"),
            "No package description available");
}

TEST_F(Shell, PackageScreenshotIsTheFolderPictureOrTheDefault) {
  // The content is not a real picture; the path is chosen without decoding the file.
  dir_.write("root/games/pictured/screenshot.png", "png");
  start();
  const std::string games = (dir_.path() / "root" / "games").string();
  // Goes through the global function, as scripts would reach it, instead of calling the helper
  // directly.
  const auto* get = env().globals().get<mm::PackageScreenshotFn>("get_package_screenshot");
  ASSERT_NE(get, nullptr);
  EXPECT_EQ((*get)(games + "/pictured"), games + "/pictured/screenshot.png");
  EXPECT_EQ((*get)(games + "/brantoke"),
            *env().globals().get<std::string>("defaulttexturedir") + "no_screenshot.png");
}

}  // namespace
