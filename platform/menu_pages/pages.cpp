/*
 * Builds the main menu's tabs and dialogs and stores them in the environment's globals, tabs as
 * finished objects and dialogs as factories. Loading only defines these values; the menu and its
 * toolkit are looked up later, when a page is drawn or handles its fields. A builder turns the
 * current state into a form string, and a handler returns true when it has dealt with the fields.
 * Between the two, the chosen world lives in the shared toolkit, while messages and the chosen
 * content row live in the page's own data.
 */
#include "platform/menu_pages/pages.hpp"

#include <utility>

#include "engine/form.hpp"
#include "engine/menu.hpp"

namespace platform::menu_pages {

namespace {

using engine::form_escape;

engine::MenuApi& menu_of(engine::ScriptEnv& env) {
  engine::MenuApi* menu = engine::menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  return *menu;
}

engine::MenuToolkit& toolkit_of(engine::ScriptEnv& env) {
  engine::MenuToolkit* toolkit = engine::menu_toolkit(env);
  ENGINE_ASSERT(toolkit != nullptr);
  return *toolkit;
}

std::string header(std::string_view title) {
  return "size[12,7]status_bar[" + form_escape(title) + "]";
}

// The place goes into the form as it is, while the text is escaped so that its characters cannot
// end the element early.
std::string text_element(std::string_view place, std::string_view text) {
  return "text[" + std::string(place) + ";;" + form_escape(text) + ";]";
}

// Only the caption is escaped: place and field must be free of form separators such as ";" and
// "]". The handlers look for the same field name.
std::string button(std::string_view place, std::string_view field, std::string_view caption) {
  return "zu_button[" + std::string(place) + ";;" + std::string(field) + ";" +
         form_escape(caption) + "]";
}

std::string back_button() {
  return button("0.2,6;2,0.8", "btn_quit", "Back");
}

// A page's message, kept in its page data between a handler and the next drawing.
std::string page_message(const engine::Value& data) {
  // A missing message, or one that is not text, reads as empty, which the builder takes as nothing
  // to show.
  const std::string* text = data["message"].as_text();
  return text != nullptr ? *text : std::string();
}

void set_page_message(engine::Value& data, std::string message) {
  // Page data that is not yet a table is replaced by an empty one, since a key can only be set on
  // a table; a table keeps its other keys.
  if (!data.is_table()) data = engine::Value(engine::Table());
  data.as_table()->set("message", std::move(message));
}

// A page with a title, a text and a back button.
engine::Tab simple_tab(std::string name, std::string caption, std::string title, std::string text) {
  engine::Tab tab;
  tab.name = std::move(name);
  tab.caption = std::move(caption);
  // Title and text are captured by value because the tab outlives this call's parameters.
  tab.build_form = [title, text](engine::TabView&, const std::string&, engine::Value&) {
    return header(title) + text_element("0.5,1;11,3", text) + back_button();
  };
  tab.handle_fields = [](engine::View& view, const engine::Fields& fields, const std::string&,
                         engine::Value&) {
    // The view goes back only when a back field was sent; other fields give false, meaning not
    // handled.
    return engine::has_back_field(fields) && view.go_back();
  };
  return tab;
}

// A dialog that shows a text and offers a confirming button beside the way back. The
// stand-ins change no files: confirming goes back like cancelling.
engine::DialogFactory simple_dialog(std::string name, std::string title, std::string confirm) {
  return [name, title, confirm](const engine::Value& argument) {
    // The argument is turned into text now, because the dialog's callbacks run after this call and
    // may not hold the reference. A nil argument gives an empty subject, and the form then leaves
    // out that line.
    const std::string subject = argument.is_nil() ? std::string() : argument.to_text();
    return std::make_shared<engine::Dialog>(
        name,
        [title, confirm, subject](engine::Dialog&) {
          std::string form = header(title);
          if (!subject.empty()) form += text_element("0.5,1;11,1", subject);
          return form + button("9.5,6;2.3,0.8", "dlg_confirm", confirm) + back_button();
        },
        [](engine::Dialog& dialog, const engine::Fields& fields) {
          if (engine::has_back_field(fields) || fields.has("dlg_confirm")) return dialog.go_back();
          return false;
        });
  };
}

// The world page: the worlds of the game last chosen, through the toolkit's world list.
engine::FilterList<engine::WorldRecord>& world_list(engine::ScriptEnv& env) {
  engine::MenuToolkit& toolkit = toolkit_of(env);
  // The list is made on first use and kept in the toolkit, so later drawings and handlers share
  // one list and its filter.
  if (!toolkit.worlds) toolkit.worlds.emplace(engine::make_world_list(menu_of(env)));
  return *toolkit.worlds;
}

std::string current_game(engine::ScriptEnv& env) {
  return env.settings().get("menu_last_game").value_or("");
}

// Filters and refreshes the shared list before checking the selection, so that the check uses the
// count about to be drawn.
std::string build_server_page(engine::ScriptEnv& env, engine::Value& data) {
  engine::FilterList<engine::WorldRecord>& worlds = world_list(env);
  worlds.set_filter(current_game(env));
  worlds.refresh();
  engine::MenuToolkit& toolkit = toolkit_of(env);
  // Rows count from 1 and 0 means no selection. With 3 worlds, a stored 5 or 0 becomes 1; with no
  // worlds it becomes 0.
  if (toolkit.selected_world == 0 || toolkit.selected_world > worlds.size()) {
    toolkit.selected_world = worlds.size() == 0 ? 0 : 1;
  }

  std::string form = header("Singleplayer");
  form += text_element("0.2,0.2;8,1", "Worlds of " + current_game(env));
  form += "tableoptions[color=#614220]tablecolumns[text,align=left]";
  std::vector<std::string> rows;
  // Names are escaped one by one before joining, so a comma inside a name does not start a new
  // row.
  for (const engine::WorldRecord& world : worlds.list()) rows.push_back(form_escape(world.name));
  form += "table[0.2,0.8;7.5,5;" + std::string(world_table_field) + ";" + engine::join(rows, ",") +
          ";" + std::to_string(toolkit.selected_world) + "]";
  if (worlds.size() == 0) {
    form += text_element("8,1;3.8,2", "There are no worlds for this game.");
  } else {
    form += button("9,6;2.8,0.8", play_world_field, "Play");
  }
  form += button("5.8,6;2.8,0.8", more_maps_field, "More Maps");
  // The message is read but not removed, so it shows again on each drawing until the handler
  // stores another.
  if (std::string message = page_message(data); !message.empty()) {
    form += text_element("8,3;3.8,2", message);
  }
  return form + back_button();
}

// The online-map browser over the world page; false when the default view has no such tab.
bool open_online_maps(engine::ScriptEnv& env, engine::View& view) {
  engine::ViewRegistry& ui = toolkit_of(env).ui;
  auto tabs = std::dynamic_pointer_cast<engine::TabView>(ui.find(ui.default_name()));
  // The cast gives null when the default view is missing or is not a tab view, and the check then
  // stops before the tab is used.
  return tabs && ui.open_page(*tabs, "maps", view.shared_from_this(), {}) != nullptr;
}

// Deals with going back and the map browser first, then with table events, and last with starting
// a world. The list is not refreshed here, so row numbers are matched against the list as the
// builder left it.
bool handle_server_page(engine::ScriptEnv& env, engine::View& view, const engine::Fields& fields,
                        engine::Value& data) {
  if (engine::has_back_field(fields)) return view.go_back();
  if (fields.has(std::string(more_maps_field))) return open_online_maps(env, view);
  engine::FilterList<engine::WorldRecord>& worlds = world_list(env);
  engine::MenuToolkit& toolkit = toolkit_of(env);
  bool play = fields.has(std::string(play_world_field)) || fields.has("key_enter");
  if (std::optional<std::string> value = fields.get(std::string(world_table_field))) {
    engine::TableEvent event = engine::parse_table_event(*value);
    // Rows outside the list leave the selection alone: with 3 worlds, 0 and 4 are ignored. The
    // lower bound is tested first because a negative row would become huge as size_t.
    if (event.row >= 1 && static_cast<std::size_t>(event.row) <= worlds.size()) {
      toolkit.selected_world = static_cast<std::size_t>(event.row);
      // A "DCL" event on a valid row selects it and starts it in one go; other event types just
      // select.
      play = play || event.type == "DCL";
    }
    // A table event without a play request ends here as handled, even when its row was ignored.
    if (!play) return true;
  }
  if (!play) return false;
  std::size_t row = toolkit.selected_world;
  // The row the menu reports as selected wins over the stored one if it lies in the list;
  // otherwise the stored selection stands.
  if (std::optional<int> selected = menu_of(env).selected_table_row(std::string(world_table_field));
      selected && *selected >= 1 && static_cast<std::size_t>(*selected) <= worlds.size()) {
    row = static_cast<std::size_t>(*selected);
  }
  // The stored selection may be 0 or beyond the end of the list, and row - 1 below would then
  // index outside it.
  if (row == 0 || row > worlds.size()) {
    set_page_message(data, "Choose a world first.");
    return true;
  }
  engine::Status status = menu_of(env).start_world(worlds.list()[row - 1]);
  // A successful start stores an empty message, which clears an earlier error; a failed one keeps
  // its error text for the next drawing.
  set_page_message(data, status.ok() ? std::string() : status.error);
  return true;
}

// The content page: the installed games with the chosen one's description.
std::string build_content_page(engine::ScriptEnv& env, engine::Value& data) {
  std::vector<engine::GameRecord> games = engine::list_installed_games(menu_of(env).root());
  std::size_t row = 1;
  // The stored row counts from 1 and is cut to a whole number: 2.9 gives 2, while 0.5 or a missing
  // value leaves row 1.
  if (std::optional<double> stored = data["row"].as_number(); stored && *stored >= 1) {
    row = static_cast<std::size_t>(*stored);
  }
  // The games are listed afresh at each drawing, so a stored row can be too high: row 4 with 2
  // games falls back to 1.
  if (row < 1 || row > games.size()) row = 1;
  std::string form = header("Content");
  std::vector<std::string> rows;
  for (const engine::GameRecord& game : games) rows.push_back(form_escape(game.name));
  form += "table[0.2,0.8;6,5;content_list;" + engine::join(rows, ",") + ";" +
          std::to_string(games.empty() ? 0 : row) + "]";
  // With no games row is still 1, so reading games[0] has to be skipped; the table above gets 0 as
  // its selected row for the same reason.
  if (!games.empty()) {
    const std::string description = menu_of(env).content_info(games[row - 1].path).description;
    form += text_element("6.5,0.8;5.3,5", description);
  }
  return form + back_button();
}

bool handle_content_page(engine::View& view, const engine::Fields& fields, engine::Value& data) {
  if (engine::has_back_field(fields)) return view.go_back();
  if (std::optional<std::string> value = fields.get("content_list")) {
    engine::TableEvent event = engine::parse_table_event(*value);
    // Only the lower bound is checked here; the builder checks the upper one against the games it
    // finds. A table event counts as handled even if its row is not stored.
    if (event.row >= 1) {
      if (!data.is_table()) data = engine::Value(engine::Table());
      data.as_table()->set("row", event.row);
    }
    return true;
  }
  return false;
}

template <class T>
void define(engine::ScriptEnv& env, std::string_view name, T value) {
  env.globals().define_value<T>(std::string(name), std::move(value));
}

}  // namespace

engine::Tab server_tab(engine::ScriptEnv& env) {
  engine::Tab tab;
  tab.name = "singleplayer";
  tab.caption = "Singleplayer";
  // The callbacks keep a pointer to the environment, which therefore has to outlive the tab.
  engine::ScriptEnv* owner = &env;
  tab.build_form = [owner](engine::TabView&, const std::string&, engine::Value& data) {
    return build_server_page(*owner, data);
  };
  tab.handle_fields = [owner](engine::View& view, const engine::Fields& fields, const std::string&,
                              engine::Value& data) {
    return handle_server_page(*owner, view, fields, data);
  };
  return tab;
}

engine::Tab multiplayer_tab(engine::ScriptEnv& env) {
  engine::Tab tab = simple_tab("multiplayer", "Multiplayer", "Multiplayer",
                               "Playing over a network is not available in this build.");
  engine::ScriptEnv* owner = &env;
  // The simple form's builder is copied out before build_form is overwritten, so the new one can
  // call it after its own step.
  engine::Tab::BuildForm inner = tab.build_form;
  tab.build_form = [owner, inner](engine::TabView& tabs, const std::string& name,
                                  engine::Value& data) {
    // No server list to fetch: the favourites are known to be empty.
    toolkit_of(*owner).favourites.loaded = true;
    return inner(tabs, name, data);
  };
  return tab;
}

engine::Tab skin_tab(engine::ScriptEnv& env) {
  engine::Tab tab = simple_tab("skin", "Skin", "Skin", "");
  engine::ScriptEnv* owner = &env;
  // Replaces only the form; the handler from simple_tab stays and deals with the back button. The
  // index is read at each drawing, so a changed setting shows the next time, and an unset one
  // reads as "1".
  tab.build_form = [owner](engine::TabView&, const std::string&, engine::Value&) {
    std::optional<std::string> index = owner->settings().get("skin.last_index");
    return header("Skin") + text_element("0.5,1;11,1", "Skin " + index.value_or("1")) +
           back_button();
  };
  return tab;
}

engine::Tab content_tab(engine::ScriptEnv& env) {
  engine::Tab tab;
  tab.name = "content";
  tab.caption = "Content";
  engine::ScriptEnv* owner = &env;
  tab.build_form = [owner](engine::TabView&, const std::string&, engine::Value& data) {
    return build_content_page(*owner, data);
  };
  tab.handle_fields = [](engine::View& view, const engine::Fields& fields, const std::string&,
                         engine::Value& data) { return handle_content_page(view, fields, data); };
  return tab;
}

engine::Tab forum_tab(engine::ScriptEnv& /*env*/) {
  return simple_tab("forum", "Forum", "Forum", "The forum is not available in this build.");
}

void load_world_config_dialog(engine::ScriptEnv& env) {
  define(env, world_config_dialog_name, simple_dialog("world_config", "Configure world", "Save"));
}

void load_content_store(engine::ScriptEnv& env) {
  // The type is named because a bare lambda would be stored under its own closure type instead of
  // as a DialogFactory.
  define<engine::DialogFactory>(env, store_dialog_name, [](const engine::Value&) {
    return std::make_shared<engine::Dialog>(
        "store",
        [](engine::Dialog&) {
          return header("Content store") +
                 text_element("0.5,1;11,3", "The content store is not available in this build.") +
                 back_button();
        },
        [](engine::Dialog& dialog, const engine::Fields& fields) {
          return engine::has_back_field(fields) && dialog.go_back();
        });
  });
}

void load_server_tab(engine::ScriptEnv& env) {
  define(env, server_tab_name, server_tab(env));
}

void load_multiplayer_tab(engine::ScriptEnv& env) {
  define(env, multiplayer_tab_name, multiplayer_tab(env));
}

void load_forum_tab(engine::ScriptEnv& env) {
  define(env, forum_tab_name, forum_tab(env));
}

void load_skin_tab(engine::ScriptEnv& env) {
  define(env, skin_tab_name, skin_tab(env));
}

void load_content_tab(engine::ScriptEnv& env) {
  define(env, content_tab_name, content_tab(env));
}

void load_create_world_dialog(engine::ScriptEnv& env) {
  define(env, create_world_dialog_name, simple_dialog("create_world", "New world", "Create"));
}

void load_delete_content_dialog(engine::ScriptEnv& env) {
  define(env, delete_content_dialog_name,
         simple_dialog("delete_content", "Delete content", "Delete"));
}

void load_delete_world_dialog(engine::ScriptEnv& env) {
  define(env, delete_world_dialog_name, simple_dialog("delete_world", "Delete world", "Delete"));
}

void load_rename_modpack_dialog(engine::ScriptEnv& env) {
  define(env, rename_modpack_dialog_name,
         simple_dialog("rename_modpack", "Rename modpack", "Rename"));
}

// No loader reads what another one defines, so their order does not matter to the code here.
void load_all(engine::ScriptEnv& env) {
  load_world_config_dialog(env);
  load_content_store(env);
  load_server_tab(env);
  load_multiplayer_tab(env);
  load_forum_tab(env);
  load_skin_tab(env);
  load_content_tab(env);
  load_create_world_dialog(env);
  load_delete_content_dialog(env);
  load_delete_world_dialog(env);
  load_rename_modpack_dialog(env);
}

}  // namespace platform::menu_pages
