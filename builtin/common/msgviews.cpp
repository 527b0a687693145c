/*
 * Builds the message forms by joining element strings, with the form size first, then the frame,
 * texts and buttons. The catalogue's builders are plain functions of the script environment,
 * listed in a constant table beside their ids and optional page tags. Loading wraps each table row
 * in a closure that sends the tag, if there is one, and then runs the builder. A closure keeps
 * only the environment's address and a copy of its row, so loading builds no form and sends no
 * tag. The fallback form stands outside the table and needs no environment.
 */
#include "builtin/common/msgviews.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "builtin/mainmenu/form_writer.hpp"
#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/value.hpp"

namespace builtin::common {

namespace {

namespace fw = builtin::mainmenu;
using fw::FormText;

// Page tags of the views that have one of their own.
constexpr int asset_tag = 151;
constexpr int lan_tag = 100;

constexpr std::array<fw::StylePair, 2> centred = {{{"align", "center"}, {"valign", "center"}}};

struct Box {
  double x;
  double y;
  double w;
  double h;
};

std::string size_element(double w, double h) {
  return fw::size({w, h});
}

std::string top_bar(std::string_view title) {
  return fw::status_bar(FormText::fixed(title));
}

// A dialog at 0,0 of size 0,0 turns the whole form into a frame with this title.
std::string titled_frame(std::string_view title) {
  return fw::dialog({.at = {0, 0}, .size = {0, 0}, .title = FormText::fixed(title)});
}

// The style is optional so that a caller can leave it out altogether: the connect page's labels
// pass nullopt, while the help lines pass a default Style, which is a present value.
std::string text_element(const Box& box, FormText text, std::optional<fw::Style> style) {
  return fw::text(
      {.at = {box.x, box.y}, .size = {box.w, box.h}, .text = std::move(text), .style = style});
}

std::string centred_text(const Box& box, FormText text) {
  return text_element(box, std::move(text), fw::Style(centred));
}

// Every view's buttons are default-look buttons of one size.
std::string button(double x, double y, std::string_view field, std::string_view caption) {
  return fw::zu_button({.at = {x, y},
                        .size = {2, 0.8},
                        .name = FormText::fixed(field),
                        .label = FormText::fixed(caption)});
}

// The default comes from the settings store and not from a literal here, so it goes in as
// FormText::data while the name goes in as FormText::fixed.
std::string input_field(const Box& box, std::string_view name, std::string_view default_text) {
  return fw::field({.at = {box.x, box.y},
                    .size = {box.w, box.h},
                    .name = FormText::fixed(name),
                    .default_text = FormText::data(default_text)});
}

// Help lines: one text each, 10 by 1 at x 1, half a unit apart downwards.
std::string help_lines(double first_y, std::span<const std::string_view> lines) {
  // Each box is 1 high but the next starts 0.5 lower, so neighbours overlap by half a unit. Five
  // lines from 2.0 put the last box at 4.0 to 5.0, just above the button at 5; seven lines from
  // 1.5 end at 5.5, above a button at 6. A longer list needs a lower button and a taller form.
  std::string form;
  double y = first_y;
  for (std::string_view line : lines) {
    form += text_element({1, y, 10, 1}, FormText::fixed(line), fw::Style());
    y += 0.5;
  }
  return form;
}

// The client writes the download status into the last text of an asset view.
constexpr std::string_view asset_status = "__asset_status__";

// The status text has to stay the last text of the form, because one added behind it would take
// its place as the target of the client's write. The buttons are 2 wide and start at 3, 5.25 and
// 7.5, so the row has gaps of 0.25 and ends at 9.5 in a form 10 wide.
std::string download_game_assets(const engine::ScriptEnv& /*env*/) {
  return size_element(10, 5) + top_bar("Assets...") + titled_frame("Get new server Assets") +
         centred_text({0, 1, 10, 1},
                      FormText::fixed("This may speed up the loading, please wait.")) +
         button(7.5, 4, "direct_play", "Play Now") + button(5.25, 4, "cencel_download", "Cancel") +
         button(3, 4, "btn_quit", "Back") +
         centred_text({0, 2, 10, 2}, FormText::fixed(asset_status));
}

std::string download_game_assets_done(const engine::ScriptEnv& /*env*/) {
  return size_element(10, 5) + top_bar("Assets...") + titled_frame("Server Assets Ready") +
         centred_text({0, 1, 10, 1}, FormText::fixed(".")) +
         button(7.5, 4, "direct_play", "Play Now") + button(0.5, 4, "btn_quit", "Back") +
         centred_text({0, 2.5, 10, 2}, FormText::fixed(asset_status));
}

// No way back on purpose: the app asks for the update before anything else.
std::string show_update_app_alert(const engine::ScriptEnv& /*env*/) {
  return size_element(10, 5) + titled_frame("Update Now") +
         centred_text(
             {0, 1, 10, 3},
             FormText::fixed("A new version is available now, please update your app :)")) +
         button(4, 4, "btn_updateclient", "Update Now");
}

constexpr std::array<std::string_view, 5> wifi_worlds_lines = {
    "1. Make sure all your devices connect to the same wifi hotspot.",
    "2. One player starts a game.",
    "3. Others should see the Wifi World(s) on the worlds list automatically.",
    "4. Select the wifi world to join the game.",
    "5. Have fun :)",
};

std::string wifi_worlds_info(const engine::ScriptEnv& /*env*/) {
  return size_element(12, 6) + top_bar("Wifi multiplayer") +
         titled_frame("How to start a Wifi multiplayer world") +
         help_lines(2.0, wifi_worlds_lines) + button(5, 5, "btn_quit", "OK");
}

constexpr std::array<std::string_view, 7> lan_server_lines = {
    "1. Make sure all the devices connected to the same LAN.",
    "2. One player start a game(server):",
    "      Main Page -> Subgames -> Maps -> Play a map",
    "3. The server's IP/Port info is available in the pause menu.",
    "4. Others use server's IP/Port to join the game:",
    "      Main Page -> LAN Game -> Connect",
    "5. Have fun",
};

std::string lan_server_info(const engine::ScriptEnv& /*env*/) {
  return size_element(12, 7) + top_bar("LAN multiplayer help") +
         titled_frame("How to play LAN multiplayer") + help_lines(1.5, lan_server_lines) +
         button(5, 6, "btn_quit", "OK");
}

// Same steps as lan_server_lines apart from the menu paths in the third and sixth entries. An
// indented entry continues the step above it and takes up a help line of its own.
constexpr std::array<std::string_view, 7> wifi_multiplayer_lines = {
    "1. Make sure all the devices connected to the same LAN.",
    "2. One player start a game(server):",
    "      Main Page -> Play -> Maps -> Play a map",
    "3. The server's IP/Port info is available in the pause menu.",
    "4. Others use server's IP/Port to join the game:",
    "      Main Page -> Multiplayer -> Connect",
    "5. Have fun",
};

std::string wifi_multiplayer_help(const engine::ScriptEnv& /*env*/) {
  return size_element(12, 7) + top_bar("Help") + titled_frame("How to play LAN multiplayer") +
         help_lines(1.5, wifi_multiplayer_lines) + button(5, 6, "btn_quit", "OK");
}

// Reads through the engine table while the form is built, so setting_get must be installed before
// a view that uses it is built. An unset key is no error: the fallback in value_or becomes the
// field's default.
std::string setting_text(const engine::ScriptEnv& env, const std::string& key) {
  const engine::EngineTable& table = env.engine();
  ENGINE_ASSERT(table.setting_get != nullptr);
  return table.setting_get(key).value_or("");
}

std::string wifi_server_connect_page(const engine::ScriptEnv& env) {
  return size_element(9, 5) + top_bar("LAN server") + titled_frame("Connect to a LAN server") +
         text_element({0.5, 1.2, 2, 0.5}, FormText::fixed("Nickname"), std::nullopt) +
         input_field({2.5, 1.2, 3, 0.5}, "wifi_name", setting_text(env, "name")) +
         text_element({0.5, 2.2, 2, 0.5}, FormText::fixed("Address"), std::nullopt) +
         input_field({2.5, 2.2, 3, 0.5}, "wifi_ip", setting_text(env, "wifi.server.last.ip")) +
         text_element({5.8, 2.2, 1, 0.5}, FormText::fixed("Port"), std::nullopt) +
         input_field({6.6, 2.2, 2, 0.5}, "wifi_port", setting_text(env, "port")) +
         button(0.75, 4, "btn_quit", "Cancel") + button(3.5, 4, "btn_wifi_help", "Help") +
         button(6.25, 4, "btn_play_wifi", "Connect");
}

struct ViewDef {
  std::string_view id;
  std::optional<int> tag;  // sent before the form is built
  std::string (*build)(const engine::ScriptEnv& env);
};

// The array size must match the number of rows: with fewer rows the rest would be filled in with
// null build pointers, which load_msgviews would register as well. Ids must be unique, since
// emplace keeps the first entry for a key and drops later ones.
constexpr std::array<ViewDef, 7> views = {{
    {"DownloadGameAssets", asset_tag, &download_game_assets},
    {"DownloadGameAssetsDone", asset_tag, &download_game_assets_done},
    {"ShowUpdateAppAlert", std::nullopt, &show_update_app_alert},
    {"WifiWorldsInfo", std::nullopt, &wifi_worlds_info},
    {"LANServerInfo", std::nullopt, &lan_server_info},
    {"WifiMultiplayerHelp", lan_tag, &wifi_multiplayer_help},
    {"WifiServerConnectPage", lan_tag, &wifi_server_connect_page},
}};

// "cencel_download" is the name the native layer listens for.
constexpr std::array<std::string_view, 6> forwarded_fields = {
    "event_forum",      "direct_play",   "cencel_download",
    "btn_updateclient", "btn_play_wifi", "btn_wifi_help",
};

}  // namespace

// The id comes from the caller, so it is escaped before it joins the form; otherwise a character
// with a meaning in form syntax could break up the text element. An id of Foo reads "Something is
// wrong :Foo".
std::string fallback_view(std::string_view id) {
  return size_element(10, 5) + titled_frame("Note") +
         centred_text({0, 1, 10, 3},
                      FormText::escaped("Something is wrong :" + engine::form_escape(id))) +
         button(4, 4, "btn_quit", "OK");
}

void load_msgviews(engine::ScriptEnv& env) {
  auto catalogue = std::make_shared<MsgViews>();
  // A raw pointer, because the environment owns the catalogue: an owning pointer here would form a
  // cycle that keeps both alive. A builder copied out of the catalogue must not be called once the
  // environment is gone.
  const engine::ScriptEnv* owner = &env;
  for (const ViewDef& def : views) {
    catalogue->allviews.emplace(std::string(def.id), [owner, def]() {
      if (def.tag) owner->engine().call("setpagetag", {engine::Value(*def.tag)});
      return def.build(*owner);
    });
  }
  for (std::string_view name : forwarded_fields) catalogue->fun_names.emplace_back(name);
  env.globals().define<MsgViews>(std::string(msgviews_name), std::move(catalogue));
}

}  // namespace builtin::common
