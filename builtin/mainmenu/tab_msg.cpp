#include "builtin/mainmenu/tab_msg.hpp"

#include <optional>
#include <string>

#include "builtin/common/msgviews.hpp"
#include "builtin/mainmenu/browser_common.hpp"
#include "builtin/mainmenu/shell.hpp"
#include "engine/chat.hpp"
#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/menu.hpp"
#include "engine/player.hpp"

namespace builtin::mainmenu {

namespace {

constexpr int msg_tag = -1;

std::string view_id(const engine::Value& page_data) {
  const engine::Value& msg = page_data["msg"];
  return msg.is_nil() ? std::string() : msg.to_text();
}

std::string build_msg_form(engine::ScriptEnv& env, const engine::Value& page_data) {
  send_page_tag(env, msg_tag);
  const std::string id = view_id(page_data);
  const auto* views = env.globals().get<common::MsgViews>(std::string(common::msgviews_name));
  if (views != nullptr) {
    auto it = views->allviews.find(id);
    if (it != views->allviews.end()) return it->second();
  }
  env.print({engine::Value("function no exit:" + id)});
  return common::fallback_view(id);
}

bool closes_view(const engine::Fields& fields) {
  return engine::has_back_field(fields) || fields.has("btn_network_invalid");
}

// A port is a whole number from 1 to 65535, written in decimal digits only.
std::optional<std::string> port_text(const std::string& typed) {
  if (typed.empty() || typed.size() > 5) return std::nullopt;
  for (char c : typed) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const int port = std::stoi(typed);
  if (port < 1 || port > 65535) return std::nullopt;
  return std::to_string(port);
}

// A typed value that is not kept, in the log: what was typed, why, and what the field shows
// again instead.
void refuse_lan_value(engine::ScriptEnv& env, std::string_view field, const std::string& key,
                      const std::string& typed, std::string_view rule) {
  const std::optional<std::string> kept = read_setting(env, key);
  // A field left as it was drawn reverts to nothing.
  if (typed == kept.value_or("")) return;
  env.log().write(engine::LogLevel::warning,
                  "the " + std::string(field) + " \"" + engine::escape_control_chars(typed) +
                      "\" is not kept: " + std::string(rule) + "; the field shows " +
                      (kept ? "\"" + engine::escape_control_chars(*kept) + "\"" : "nothing") +
                      " again");
}

// The typed LAN fields go to the settings store before any button is forwarded, so the
// native layer finds them there. A port or nickname the engine could not use keeps the
// value stored before, and the log says why.
void save_lan_fields(engine::ScriptEnv& env, const engine::Fields& fields) {
  if (std::optional<std::string> ip = fields.get("wifi_ip")) {
    write_setting(env, "wifi.server.last.ip", without_control_characters(*ip));
  }
  if (std::optional<std::string> typed = fields.get("wifi_port")) {
    if (std::optional<std::string> port = port_text(*typed)) {
      write_setting(env, "port", *port);
    } else {
      refuse_lan_value(env, "port", "port", *typed, "a port is a whole number from 1 to 65535");
    }
  }
  if (std::optional<std::string> name = fields.get("wifi_name")) {
    if (engine::valid_player_name(*name)) {
      write_setting(env, "name", *name);
    } else {
      refuse_lan_value(env, "nickname", "name", *name,
                       "a nickname is 1 to 20 letters, digits, \"_\" or \"-\"");
    }
  }
}

bool handle_msg_fields(engine::ScriptEnv& env, engine::View& view, const engine::Fields& fields) {
  if (closes_view(fields)) {
    static_cast<void>(view.go_back());
    return true;
  }
  save_lan_fields(env, fields);
  if (const auto* views = env.globals().get<common::MsgViews>(std::string(common::msgviews_name))) {
    for (const std::string& name : views->fun_names) {
      if (fields.has(name)) static_cast<void>(call_native(env, "msgview_callback", {name}));
    }
  }
  return true;
}

}  // namespace

engine::Tab make_tab_msg(engine::ScriptEnv& env) {
  engine::ScriptEnv* owner = &env;
  engine::Tab tab;
  tab.name = "msgview";
  tab.caption = engine::menu_text(env, "msgview");
  tab.build_form = [owner](engine::TabView&, const std::string&, engine::Value& page_data) {
    return build_msg_form(*owner, page_data);
  };
  tab.handle_fields = [owner](engine::View& view, const engine::Fields& fields, const std::string&,
                              engine::Value&) { return handle_msg_fields(*owner, view, fields); };
  return tab;
}

void load_tab_msg(engine::ScriptEnv& env) {
  env.globals().define_value<engine::Tab>(std::string(msg_tab_name), make_tab_msg(env));
}

}  // namespace builtin::mainmenu
