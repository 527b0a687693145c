#include "app/menu_console.hpp"

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "app/play.hpp"
#include "app/world_files.hpp"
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
  bool quit = false;
  std::optional<engine::WorldRecord> pending_world;

  ~MenuRun() {
    // The client refers to the environment's menu interface; it goes first.
    client.reset();
    env.reset();
  }
};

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
    Handler run;
  };
  static const std::vector<Action>& actions();

 private:
  engine::Status start_menu();
  void handle_line(std::string_view line);
  void print_form(const platform::MenuClient& client);
  void play_pending_world();
  void say(std::string_view line) { out_ << line << '\n'; }
  void refuse(std::string_view message) { out_ << "! " << message << '\n'; }
  [[nodiscard]] platform::MenuClient& client() { return *menu_->client; }

  void do_press(std::string_view params);
  void do_select(std::string_view params);
  void do_type(std::string_view params);
  void do_enter(std::string_view params);
  void do_back(std::string_view params);
  void do_open(std::string_view params);
  void do_form(std::string_view params);
  void do_set(std::string_view params);
  void do_help(std::string_view params);
  void do_quit(std::string_view params);

  engine::App& app_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  MenuConsoleOptions options_;
  std::unique_ptr<MenuRun> menu_;
};

const std::vector<MenuConsole::Action>& MenuConsole::actions() {
  static const std::vector<Action> table = {
      {"press", "FIELD", "press the button that sends FIELD", &MenuConsole::do_press},
      {"select", "TABLE ROW", "pick row ROW (from 1) of the table TABLE", &MenuConsole::do_select},
      {"type", "FIELD TEXT", "replace the text of the field FIELD by TEXT", &MenuConsole::do_type},
      {"enter", "", "press Enter", &MenuConsole::do_enter},
      {"back", "", "leave the page by the back action", &MenuConsole::do_back},
      {":open", "ID", "open a page or message view by id through the menu's router",
       &MenuConsole::do_open},
      {":form", "", "show the current form again", &MenuConsole::do_form},
      {":set", "KEY VALUE", "set a setting, as the native side may", &MenuConsole::do_set},
      {":help", "", "list these actions", &MenuConsole::do_help},
      {":quit", "", "leave the menu", &MenuConsole::do_quit},
  };
  return table;
}

// The first word of a text and what follows the blank after it.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

engine::Status MenuConsole::start_menu() {
  auto run = std::make_unique<MenuRun>();
  MenuRun* state = run.get();
  auto started = engine::start_menu_env(app_, [&](engine::ScriptEnv& env) {
    // Starting a world waits until the current action is done: the menu's handler that asked
    // for it must finish before its environment is replaced.
    auto native =
        std::make_shared<platform::DesktopNative>(app_, [state](const engine::WorldRecord& world) {
          state->pending_world = world;
          return engine::Status::success();
        });
    native->set_message_sink([this](const std::string& message) { say("native: " + message); });
    platform::install_native(env, native);
    state->client = std::make_unique<platform::MenuClient>(*engine::menu_api(env));
    state->client->set_form_listener(
        [this](const platform::MenuClient& client) { print_form(client); });
  });
  if (!started) {
    run->client.reset();
    return engine::Status::failure(started.error());
  }
  run->env = std::move(*started);
  menu_ = std::move(run);
  return engine::Status::success();
}

void MenuConsole::print_form(const platform::MenuClient& client) {
  say("== form");
  for (const std::string& line : platform::outline(client)) say("  " + line);
}

int MenuConsole::run() {
  if (!menu_scripts_present(app_)) {
    out_ << std::flush;
    err_ << "quillanth: the menu scripts are missing (" << menu_start_script
         << " is not part of this build)\n";
    return 1;
  }
  if (engine::Status status = start_menu(); !status.ok()) {
    out_ << std::flush;
    err_ << "quillanth: cannot start the menu: " << status.error << '\n';
    return 1;
  }
  std::string line;
  while (std::getline(in_, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (options_.echo_input) say("> " + line);
    handle_line(line);
    if (menu_->pending_world) play_pending_world();
    if (!menu_) return 1;
    if (menu_->quit) return 0;
    if (engine::MenuApi* api = engine::menu_api(*menu_->env); api != nullptr && api->closed()) {
      say("the menu closed");
      return 0;
    }
  }
  return 0;
}

void MenuConsole::handle_line(std::string_view raw) {
  const std::string line = engine::trim(raw);
  if (line.empty()) return;
  auto [name, params] = split_word(line);
  for (const Action& action : actions()) {
    if (action.name == name) {
      (this->*action.run)(params);
      return;
    }
  }
  refuse("unknown action \"" + std::string(name) + "\"; :help lists the actions");
}

void MenuConsole::play_pending_world() {
  const engine::WorldRecord world = *menu_->pending_world;
  menu_->pending_world.reset();
  const std::filesystem::path& root = app_.config().root;
  auto world_dir = prepare_world(root, app_.config().data, world.name);
  if (!world_dir) return refuse(world_dir.error());
  auto start = world_game(root, *world_dir);
  if (!start) return refuse(start.error());

  // The menu's environment ends while the game runs, as the app's does.
  menu_.reset();
  say("== playing " + world.name);
  {
    auto game = app_.start_game(*start);
    if (!game) {
      refuse("cannot start the world \"" + world.name + "\": " + game.error());
    } else {
      PlayOptions play;
      play.world = world.name;
      play.player_name = options_.player_name;
      play.echo_input = options_.echo_input;
      static_cast<void>(run_play_console(app_, **game, in_, out_, play));
    }
  }
  say("== back to the menu");
  if (engine::Status status = start_menu(); !status.ok()) {
    err_ << "quillanth: cannot start the menu again: " << status.error << '\n';
  }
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
  if (table.empty() || !row || *row < 1 || *row > 1000000) {
    return refuse("usage: select TABLE ROW (ROW counts from 1)");
  }
  auto changed = client().select(std::string(table), static_cast<int>(*row));
  if (!changed) return refuse(changed.error());
  if (!*changed) say("row " + std::to_string(*row) + " is already selected; nothing was sent");
}

void MenuConsole::do_type(std::string_view params) {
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

void MenuConsole::do_open(std::string_view params) {
  const std::string id = engine::trim(params);
  engine::MenuToolkit* toolkit = engine::menu_toolkit(*menu_->env);
  if (toolkit == nullptr || !toolkit->ui.show_message_box) {
    return refuse("this menu has no router to open pages with");
  }
  // Copied: the router may be replaced while it runs.
  auto router = toolkit->ui.show_message_box;
  router(id);
}

void MenuConsole::do_form(std::string_view /*params*/) {
  if (!client().has_form()) return refuse("no form has been shown yet");
  print_form(client());
}

void MenuConsole::do_set(std::string_view params) {
  // Kept: the words are views into it.
  const std::string trimmed = engine::trim(params);
  auto [key, value] = split_word(trimmed);
  if (key.empty()) return refuse("usage: :set KEY VALUE");
  app_.settings().set(std::string(key), std::string(value));
}

void MenuConsole::do_help(std::string_view /*params*/) {
  say("menu actions:");
  for (const MenuActionHelp& action : menu_action_help()) {
    std::string usage = std::string(action.name);
    if (!action.params.empty()) usage += " " + std::string(action.params);
    usage.resize(std::max<std::size_t>(usage.size(), 18), ' ');
    say("  " + usage + "  " + std::string(action.help));
  }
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

bool menu_scripts_present(const engine::App& app) {
  std::optional<std::string> script = app.settings().get("main_menu_script");
  if (script && !script->empty()) {
    return app.find_script(*script) != nullptr || app.config().code_runner != nullptr;
  }
  return app.find_script(menu_start_script) != nullptr;
}

int run_menu_console(engine::App& app, std::istream& in, std::ostream& out, std::ostream& err,
                     const MenuConsoleOptions& options) {
  MenuConsole console(app, in, out, err, options);
  const int code = console.run();
  out << std::flush;
  return code;
}

}  // namespace cli
