/*
 * Puts tab records from one shared function under the global names that the shell reads when it
 * fills its tab view, so its router can open them like other pages. They must be defined before
 * init_globals runs, because the tabs are collected there.
 */
#include "builtin/mainmenu/placeholders.hpp"

#include <string>

#include "builtin/mainmenu/form_writer.hpp"
#include "builtin/mainmenu/shell.hpp"
#include "engine/menu_toolkit.hpp"

namespace builtin::mainmenu {

namespace {

// The tab's caption is translated once, here, while the form shows the untranslated one. The
// builder runs after this call has returned, so it captures caption and tag by value.
engine::Tab placeholder(engine::ScriptEnv& env, std::string name, std::string caption, int tag) {
  engine::ScriptEnv* owner = &env;
  engine::Tab tab;
  tab.name = std::move(name);
  tab.caption = engine::menu_text(env, caption);
  tab.build_form = [owner, caption, tag](engine::TabView&, const std::string&,
                                         engine::Value& data) {
    static_cast<void>(owner->engine().call("setpagetag", {tag}));
    std::string form = size({12, 7}) + status_bar(FormText::data(caption));
    std::string shown = caption;
    // The router stores the requested id under "msg": opening the id "abc" on the "msgview" record
    // shows "msgview: abc". Without a text there, the caption stands alone.
    if (const std::string* msg = data["msg"].as_text()) shown += ": " + *msg;
    form += text({.at = {0.5, 1}, .size = {11, 3}, .text = FormText::data(shown)});
    return form + zu_button({.at = {0.2, 6},
                             .size = {2, 0.8},
                             .name = FormText::fixed("btn_quit"),
                             .label = FormText::fixed("Back")});
  };
  tab.handle_fields = [](engine::View& view, const engine::Fields& fields, const std::string&,
                         engine::Value&) {
    if (!engine::has_back_field(fields) && !fields.has("btn_network_invalid")) return false;
    return view.go_back();
  };
  return tab;
}

}  // namespace

void load_placeholder_tab_games(engine::ScriptEnv& env) {
  env.globals().define_value<engine::Tab>(std::string(games_tab_name),
                                          placeholder(env, "games", "Subgames", 7));
}

void load_placeholder_tab_maps(engine::ScriptEnv& env) {
  env.globals().define_value<engine::Tab>(std::string(maps_tab_name),
                                          placeholder(env, "maps", "More Maps", 7));
}

// Two names are at work: add_tab finds the record by its global, while the router opens it by the
// record's own name, which must stay the "msgview" that router_target returns.
void load_placeholder_tab_msg(engine::ScriptEnv& env) {
  env.globals().define_value<engine::Tab>(std::string(msg_tab_name),
                                          placeholder(env, "msgview", "msgview", -1));
}

}  // namespace builtin::mainmenu
