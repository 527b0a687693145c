/*
 * Runs the main menu from input lines. MenuConsole reads a line, looks its first word up in the
 * table from actions() and calls the handler, which mostly acts on the MenuClient; forms come back
 * through a listener and are printed as outlines. Starting a world is merely recorded during a
 * handler and carried out by read_lines afterwards, when the menu's environment is torn down, the
 * game played and a new menu started. The same table feeds completion and the help text, and a
 * running count of printed lines tells whether an action had a visible effect.
 */
#include "app/menu_console.hpp"

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "app/console_words.hpp"
#include "app/line_reader.hpp"
#include "app/play.hpp"
#include "app/world_files.hpp"
#include "engine/chat.hpp"
#include "engine/menu.hpp"
#include "engine/menu_toolkit.hpp"
#include "platform/native/desktop_native.hpp"
#include "platform/native/menu_client.hpp"

namespace cli {

namespace {

constexpr std::string_view menu_start_script = "builtin/mainmenu/init";

// One running menu: its environment, the native layer and the client drawing its forms.
struct MenuRun {
  std::unique_ptr<platform::MenuClient> client;
  std::unique_ptr<engine::ScriptEnv> env;
  // Set by :quit and looked at once the handler has returned, so the menu is not destroyed beneath
  // it.
  bool quit = false;
  // Filled by the native layer's start callback; read_lines finds it after the action and plays
  // the world.
  std::optional<engine::WorldRecord> pending_world;

  // Left to themselves, members end in reverse order of declaration, which would destroy env
  // before client.
  ~MenuRun() {
    // The client refers to the environment's menu interface; it goes first.
    client.reset();
    env.reset();
  }
};

// A text in double quotes, with the escapes the console's words read back.
std::string quote_value(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // These two get a backslash and a line break becomes \n, so split_console_words gives back the
    // same text. Other characters, tabs among them, stand as they are.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Holds the state of one console session. While a world is played, and after a failed restart,
// menu_ is empty; code that can run then must check it before using client().
class MenuConsole {
 public:
  MenuConsole(engine::App& app, std::istream& in, std::ostream& out, std::ostream& err,
              MenuConsoleOptions options)
      : app_(app), in_(in), out_(out), err_(err), options_(std::move(options)) {}

  int run();

  using Handler = void (MenuConsole::*)(std::string_view params);
  struct Action {
    std::string_view name;
    std::string_view params;
    std::string_view help;
    // A member pointer, called on this console with the text after the action's name.
    Handler run;
    // Said to change nothing when it printed nothing: the lines that act on the menu.
    bool acts_on_menu;
  };
  static const std::vector<Action>& actions();

 private:
  engine::Status start_menu();
  int read_lines();
  void handle_line(std::string_view line);
  void show_form(const platform::MenuClient& client);
  void print_outline(std::vector<std::string> lines);
  void play_pending_world();
  [[nodiscard]] bool menu_left() const;
  [[nodiscard]] std::vector<std::string> completions(std::string_view line) const;
  // Lines go out through here so that printed_ stays right; writing to out_ directly would let
  // handle_line report "nothing happened" after visible output.
  void say(std::string_view line) {
    out_ << line << '\n';
    ++printed_;
  }
  // Returns void so that a handler can refuse and leave in one statement.
  void refuse(std::string_view message) { say("! " + std::string(message)); }
  [[nodiscard]] platform::MenuClient& client() { return *menu_->client; }

  void do_press(std::string_view params);
  void do_select(std::string_view params);
  void do_type(std::string_view params);
  void do_enter(std::string_view params);
  void do_back(std::string_view params);
  void do_submit(std::string_view params);
  void do_open(std::string_view params);
  void do_form(std::string_view params);
  void do_get(std::string_view params);
  void do_set(std::string_view params);
  void do_help(std::string_view params);
  void do_quit(std::string_view params);

  engine::App& app_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  MenuConsoleOptions options_;
  std::unique_ptr<LineReader> reader_;
  std::unique_ptr<MenuRun> menu_;
  std::size_t printed_ = 0;             // lines printed so far, log and console lines too
  std::vector<std::string> last_form_;  // the outline printed last
};

// The order here is the order of the help text and of completion. Entries hold views of string
// literals, so what is copied out of them stays valid.
const std::vector<MenuConsole::Action>& MenuConsole::actions() {
  static const std::vector<Action> table = {
      {"press", "FIELD", "press the button that sends FIELD", &MenuConsole::do_press, true},
      {"select", "TABLE ROW", "pick row ROW (from 1) of the table TABLE", &MenuConsole::do_select,
       true},
      {"type", "FIELD TEXT", "replace the text of the field FIELD by TEXT", &MenuConsole::do_type,
       false},
      {"enter", "", "press Enter", &MenuConsole::do_enter, true},
      {"back", "", "leave the page by the back action", &MenuConsole::do_back, true},
      {":submit", "NAME=VALUE ...", "send these fields, whether or not the form holds them",
       &MenuConsole::do_submit, true},
      {":open", "ID", "open a page or message view by id through the menu's router",
       &MenuConsole::do_open, true},
      {":form", "", "show the current form again", &MenuConsole::do_form, false},
      {":get", "KEY", "show a setting", &MenuConsole::do_get, false},
      {":set", "KEY VALUE", "set a setting, as the native side may (\"\" for an empty value)",
       &MenuConsole::do_set, false},
      {":help", "", "list these actions", &MenuConsole::do_help, false},
      {":quit", "", "leave the menu", &MenuConsole::do_quit, false},
  };
  return table;
}

// The first word of a text and what follows the blank after it.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
  // Removes exactly one blank. In "type name  Bob" the field is "name" and the text is " Bob",
  // with its second blank kept.
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

// Builds the new run aside and stores it in menu_ just on success, so a failed start leaves no
// half-made menu behind.
engine::Status MenuConsole::start_menu() {
  auto run = std::make_unique<MenuRun>();
  // The start callback keeps this plain pointer. It stays good when run is moved into menu_,
  // because the object itself does not move.
  MenuRun* state = run.get();
  // Forgetting the old outline makes a new menu's first form print even if it looks like the last
  // one.
  last_form_.clear();
  auto started = engine::start_menu_env(app_, [&](engine::ScriptEnv& env) {
    // Starting a world waits until the current action is done: the menu's handler that asked
    // for it must finish before its environment is replaced.
    auto native =
        std::make_shared<platform::DesktopNative>(app_, [state](const engine::WorldRecord& world) {
          state->pending_world = world;
          return engine::Status::success();
        });
    native->set_message_sink([this](const std::string& message) { say("[native] " + message); });
    platform::install_native(env, native);
    state->client = std::make_unique<platform::MenuClient>(*engine::menu_api(env));
    // Uses the client it is handed rather than client(), because menu_ is not set until start_menu
    // has finished.
    state->client->set_form_listener(
        [this](const platform::MenuClient& client) { show_form(client); });
  });
  if (!started) {
    run->client.reset();
    return engine::Status::failure(started.error());
  }
  run->env = std::move(*started);
  menu_ = std::move(run);
  return engine::Status::success();
}

// A redraw that looks as the form printed last is not printed again.
void MenuConsole::show_form(const platform::MenuClient& client) {
  std::vector<std::string> lines = platform::outline(client);
  if (lines == last_form_) return;
  print_outline(std::move(lines));
}

void MenuConsole::print_outline(std::vector<std::string> lines) {
  say("== form");
  for (const std::string& line : lines) say("  " + line);
  // Stored without the indent, as show_form compares it with a fresh outline.
  last_form_ = std::move(lines);
}

// Returns 1 when the menu scripts are missing or the menu cannot start, otherwise the result of
// read_lines.
int MenuConsole::run() {
  // Checked before the sinks are replaced, so this early return has nothing to restore.
  if (!menu_scripts_present(app_)) {
    out_ << std::flush;
    err_ << "quillanth: the menu scripts are missing (" << menu_start_script
         << " is not part of this build)\n";
    return 1;
  }
  // Log and console lines count as printed, wherever the app sends them.
  const engine::Log::Sink log_sink = app_.log_sink();
  // The previous sinks are kept for two uses: the wrappers below pass lines on to them, and they
  // are put back at the end.
  const engine::Console::Sink console_sink = app_.console_sink();
  app_.set_output(
      [this, log_sink](const engine::LogLine& line) {
        ++printed_;
        if (log_sink) log_sink(line);
      },
      [this, console_sink](const std::string& line) {
        ++printed_;
        if (console_sink) console_sink(line);
      });
  if (options_.interactive) {
    reader_ = make_terminal_reader(
        {.prompt = "menu> ", .history_file = options_.data / menu_history_file});
  } else {
    reader_ = std::make_unique<StreamLineReader>(in_);
  }
  reader_->set_completer([this](std::string_view line) { return completions(line); });

  say("main menu; :help lists the menu actions");
  int code = 0;
  if (engine::Status status = start_menu(); !status.ok()) {
    out_ << std::flush;
    err_ << "quillanth: cannot start the menu: " << status.error << '\n';
    code = 1;
  } else {
    code = read_lines();
  }
  // The menu ends while the counting sinks are still in place. They refer to this console, so they
  // have to be replaced before it goes out of scope.
  menu_.reset();
  reader_.reset();
  app_.set_output(log_sink, console_sink);
  return code;
}

// Gives 0 for :quit, a closed menu or the end of the input, and 1 when the menu could not be
// started again after a world.
int MenuConsole::read_lines() {
  while (std::optional<std::string> line = reader_->read_line()) {
    // A script with CRLF line ends leaves a '\r' that a stream reader does not remove.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (options_.echo_input) say("> " + *line);
    handle_line(*line);
    // By now the handler has returned, so the environment it ran in may be destroyed.
    if (menu_->pending_world) play_pending_world();
    // Must come before the checks below, which use menu_; it is empty if the restart failed.
    if (!menu_) return 1;
    if (menu_->quit) return 0;
    if (engine::MenuApi* api = engine::menu_api(*menu_->env); api != nullptr && api->closed()) {
      say("the menu closed");
      return 0;
    }
  }
  return 0;
}

// Tells handle_line that leaving or starting a world was itself the effect, so silence needs no
// remark.
bool MenuConsole::menu_left() const {
  if (!menu_ || menu_->quit || menu_->pending_world) return true;
  const engine::MenuApi* api = engine::menu_api(*menu_->env);
  return api == nullptr || api->closed();
}

void MenuConsole::handle_line(std::string_view raw) {
  const std::string line = engine::trim(raw);
  if (line.empty()) return;
  auto [name, params] = split_word(line);
  const auto found =
      std::find_if(actions().begin(), actions().end(),
                   [name = name](const Action& action) { return action.name == name; });
  if (found == actions().end()) {
    return refuse("unknown action \"" + std::string(name) + "\"; :help lists the actions");
  }
  // Both counts are taken before the handler runs, to be compared with their values afterwards.
  const std::size_t printed = printed_;
  const std::size_t forms = client().forms_received();
  (this->*found->run)(params);
  if (!found->acts_on_menu || printed_ != printed || menu_left()) return;
  // Reached when nothing was printed. If the form count went from 3 to 4, a redraw arrived that
  // show_form suppressed as identical; if it stayed at 3, the action had no visible result.
  say(client().forms_received() != forms ? "the form is unchanged" : "nothing happened");
}

// A world that cannot be prepared is refused while the menu is still alive, and the user stays in
// it. Past that point the menu is gone and has to be started anew, whether or not the game ran.
void MenuConsole::play_pending_world() {
  // A copy, because the record lives inside the menu_ that is reset further down.
  const engine::WorldRecord world = *menu_->pending_world;
  // Cleared before the steps that can fail; otherwise a refused world would be tried again after
  // the next line.
  menu_->pending_world.reset();
  const std::filesystem::path& root = app_.config().root;
  auto world_dir = prepare_world(root, app_.config().data, world.name);
  if (!world_dir) return refuse(world_dir.error());
  auto start = world_game(root, *world_dir, options_.player_name);
  if (!start) return refuse(start.error());

  // The menu's environment ends while the game runs, as the app's does.
  menu_.reset();
  say("== playing " + world.name);
  {
    // The inner block ends the game before the menu is started again.
    auto game = app_.start_game(*start);
    if (!game) {
      // No return here: a failed start goes on to bring the menu back.
      refuse("cannot start the world \"" + engine::escape_control_chars(world.name) +
             "\": " + game.error());
    } else {
      PlayOptions play;
      play.world = world.name;
      play.player_name = options_.player_name;
      play.echo_input = options_.echo_input;
      play.interactive = options_.interactive;
      // At a terminal the game gets its own prompt and history. Otherwise it reads from the menu's
      // reader, so one script can drive both, and lines the game leaves unread go to the menu.
      std::unique_ptr<LineReader> terminal;
      if (options_.interactive) {
        terminal = make_terminal_reader(
            {.prompt = "> ", .history_file = options_.data / play_history_file});
      }
      // The game's exit code is dropped; how it ended does not decide the menu's own result.
      static_cast<void>(
          run_play_console_on(app_, **game, terminal ? *terminal : *reader_, out_, play));
    }
  }
  say("== back to the menu");
  // On failure menu_ stays empty, which read_lines turns into exit code 1.
  if (engine::Status status = start_menu(); !status.ok()) {
    err_ << "quillanth: cannot start the menu again: " << status.error << '\n';
  }
  // Set again because reader_ may have been lent to the play console meanwhile.
  reader_->set_completer([this](std::string_view line) { return completions(line); });
}

std::vector<std::string> MenuConsole::completions(std::string_view line) const {
  const std::vector<std::string> before = engine::split_nonempty(line, ' ');
  const bool new_word = line.empty() || line.back() == ' ';
  // The index of the word being typed. "pre" gives 0; "press " and "press na" both give 1. An
  // empty line counts as a new word, so the subtraction cannot go below zero.
  const std::size_t index = before.size() - (new_word ? 0 : 1);
  std::vector<std::string> words;
  if (index == 0) {
    for (const Action& action : actions()) words.emplace_back(action.name);
    return words;
  }
  // Arguments are completed just for the second word, and there has to be a client whose form can
  // be searched.
  if (index != 1 || !menu_ || !menu_->client) return words;
  const std::string& action = before.front();
  for (const engine::FormElement& element : menu_->client->elements()) {
    const platform::ElementView view = platform::view_element(element);
    const bool wanted = (action == "press" && view.is_button) ||
                        (action == "type" && view.is_text_field) ||
                        (action == "select" && view.is_table);
    if (!wanted || !view.name || view.name->empty()) continue;
    // A name used by several elements is offered once, at its first place in the form.
    if (std::find(words.begin(), words.end(), *view.name) == words.end()) {
      words.push_back(*view.name);
    }
  }
  return words;
}

void MenuConsole::do_press(std::string_view params) {
  const std::string field = engine::trim(params);
  if (field.empty()) return refuse("usage: press FIELD");
  if (engine::Status status = client().press(field); !status.ok()) refuse(status.error);
}

void MenuConsole::do_select(std::string_view params) {
  // Kept: the words are views into it.
  const std::string trimmed = engine::trim(params);
  auto [table, row_text] = split_word(trimmed);
  std::optional<long long> row = engine::to_integer(row_text);
  // The upper bound also keeps the cast to int below within range.
  if (table.empty() || !row || *row < 1 || *row > 1000000) {
    return refuse("usage: select TABLE ROW (ROW counts from 1)");
  }
  auto changed = client().select(std::string(table), static_cast<int>(*row));
  if (!changed) return refuse(changed.error());
  // Said aloud because no event was sent; handle_line sees the printed line and adds no remark.
  if (!*changed) say("row " + std::to_string(*row) + " is already selected; nothing was sent");
}

void MenuConsole::do_type(std::string_view params) {
  // Not trimmed, so blanks at the start of the text survive. With no text, as in "type name", the
  // field is set to empty.
  auto [field, text] = split_word(params);
  if (field.empty()) return refuse("usage: type FIELD TEXT");
  if (engine::Status status = client().type(std::string(field), std::string(text)); !status.ok()) {
    refuse(status.error);
  }
}

void MenuConsole::do_enter(std::string_view /*params*/) {
  client().enter();
}

void MenuConsole::do_back(std::string_view /*params*/) {
  client().back();
}

void MenuConsole::do_submit(std::string_view params) {
  auto fields = parse_field_words(params);
  if (!fields) return refuse("usage: :submit NAME=VALUE ... (" + fields.error() + ")");
  // Reading no words succeeds with no fields, so an empty submit has to be refused separately.
  if (fields->empty()) return refuse("usage: :submit NAME=VALUE ...");
  client().submit(std::move(*fields));
}

void MenuConsole::do_open(std::string_view params) {
  const std::string id = engine::trim(params);
  if (id.empty()) return refuse("usage: :open ID");
  engine::MenuToolkit* toolkit = engine::menu_toolkit(*menu_->env);
  // Covers both a menu without a toolkit and one that has not set the function; calling an empty
  // one would throw.
  if (toolkit == nullptr || !toolkit->ui.show_message_box) {
    return refuse("this menu has no router to open pages with");
  }
  const std::size_t forms = client().forms_received();
  // Copied: the router may be replaced while it runs.
  auto router = toolkit->ui.show_message_box;
  router(id);
  // Judged by the form count: a router that ran without any form arriving counts as having opened
  // nothing.
  if (client().forms_received() == forms) refuse("the router opens nothing for \"" + id + "\"");
}

void MenuConsole::do_form(std::string_view /*params*/) {
  if (!client().has_form()) return refuse("no form has been shown yet");
  // Goes round the comparison in show_form, so an unchanged form is printed again on request.
  print_outline(platform::outline(client()));
}

void MenuConsole::do_get(std::string_view params) {
  const std::string key = engine::trim(params);
  if (key.empty()) return refuse("usage: :get KEY");
  const std::optional<std::string> value = app_.settings().get(key);
  // The quotes tell an empty value, shown as "", from a key that is not set.
  say(value ? key + " = " + quote_value(*value) : key + " is not set");
}

void MenuConsole::do_set(std::string_view params) {
  // Kept: the words are views into it.
  const std::string trimmed = engine::trim(params);
  auto [key, rest] = split_word(trimmed);
  const std::string usage = "usage: :set KEY VALUE (:set KEY \"\" sets an empty value)";
  if (key.empty() || rest.empty()) return refuse(usage);
  // Unquoted text is taken whole, blanks and backslashes included: :set KEY a b stores "a b".
  std::string value(rest);
  if (rest.front() == '"') {
    auto words = split_console_words(rest);
    // A quoted value must make up exactly one word, so "a" "b" is refused. The pair "" does give
    // one empty word, which is how an empty value is set.
    if (!words || words->size() != 1) return refuse(usage);
    value = words->front();
  }
  app_.settings().set(std::string(key), value);
}

void MenuConsole::do_help(std::string_view /*params*/) {
  say("menu actions:");
  for (const std::string& line : menu_action_lines()) say(line);
}

void MenuConsole::do_quit(std::string_view /*params*/) {
  menu_->quit = true;
}

}  // namespace

std::vector<MenuActionHelp> menu_action_help() {
  std::vector<MenuActionHelp> help;
  for (const auto& action : MenuConsole::actions()) {
    help.push_back({action.name, action.params, action.help});
  }
  return help;
}

// Pads each usage to the widest one so that the help column lines up. The widest is ":submit
// NAME=VALUE ..." with 22 characters, so the help starts after 2 + 22 + 2 = 26.
std::vector<std::string> menu_action_lines() {
  const std::vector<MenuActionHelp> help = menu_action_help();
  auto usage = [](const MenuActionHelp& action) {
    std::string text(action.name);
    if (!action.params.empty()) text += " " + std::string(action.params);
    return text;
  };
  std::size_t width = 0;
  for (const MenuActionHelp& action : help) width = std::max(width, usage(action).size());
  std::vector<std::string> lines;
  for (const MenuActionHelp& action : help) {
    std::string line = "  " + usage(action);
    // Just pads: the line holds at most 2 + width characters at this point, so nothing is cut off.
    line.resize(2 + width + 2, ' ');
    lines.push_back(line + std::string(action.help));
  }
  return lines;
}

bool menu_scripts_present(const engine::App& app) {
  std::optional<std::string> script = app.settings().get("main_menu_script");
  // An empty setting counts as not set. A script named here may be built in or left to the code
  // runner; having a runner is enough, and whether it can find the script is not checked.
  if (script && !script->empty()) {
    return app.find_script(*script) != nullptr || app.config().code_runner != nullptr;
  }
  return app.find_script(menu_start_script) != nullptr;
}

int run_menu_console(engine::App& app, std::istream& in, std::ostream& out, std::ostream& err,
                     const MenuConsoleOptions& options) {
  MenuConsole console(app, in, out, err, options);
  // Runs to its end before the flush, so the lines printed while the menu closes are written out
  // too.
  const int code = console.run();
  out << std::flush;
  return code;
}

}  // namespace cli
