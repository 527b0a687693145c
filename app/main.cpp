// quillanth: parses the command line and runs the chosen command. Everything the commands
// need is built here and passed down; nothing lives in globals.
#include <unistd.h>

#include <csignal>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/cli.hpp"
#include "app/line_reader.hpp"
#include "app/menu.hpp"
#include "app/play.hpp"
#include "app/settings_file.hpp"
#include "app/world_files.hpp"
#include "builtin/scripts.hpp"
#include "engine/env.hpp"
#include "engine/lua.hpp"
#include "games/quillanth/catalogue.hpp"

namespace {

namespace fs = std::filesystem;

int fail(std::string_view message) {
  std::cout << std::flush;
  std::cerr << "quillanth: " << message << '\n';
  return 1;
}

// Both ends at a terminal: the only case for line editing, so that piped and scripted runs
// read and print exactly their lines.
bool at_terminal() {
  return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}

engine::Result<fs::path> data_dir(const std::optional<fs::path>& given) {
  if (given) return *given;
  return cli::default_data_dir(cli::process_env);
}

int play(const cli::PlayArgs& args) {
  const fs::path root = cli::content_root(cli::process_env);
  auto data = data_dir(args.data);
  if (!data) return fail(data.error());

  // Open the script before touching the data folder, so a typo changes nothing.
  std::ifstream script;
  if (args.script) {
    script.open(*args.script);
    if (!script) return fail("cannot read the script " + args.script->string());
  }

  auto world_dir = cli::prepare_world(root, *data, args.world);
  if (!world_dir) return fail(world_dir.error());
  auto start = cli::world_game(root, *world_dir, args.name);
  if (!start) return fail(start.error());

  engine::App app(engine::AppConfig{
      .root = root,
      .data = *data,
      .seed = args.seed,
      .scripts = builtin::scripts(),
      .mods = quillanth::mods(),
      .code_runner = &engine::lua::run_file,
  });
  cli::print_output_to(app, std::cout);
  const cli::SettingsFile conf =
      cli::open_settings_file(app.settings(), *data, std::cerr, "playing without it");

  auto game = app.start_game(*start);
  if (!game) {
    return fail("cannot start the world \"" + engine::escape_control_chars(args.world) +
                "\": " + game.error());
  }

  cli::PlayOptions options;
  options.world = args.world;
  options.player_name = args.name;
  // A person at a terminal edits the lines and sees them as typed; scripted runs echo each
  // line into the transcript.
  options.interactive = !args.script && at_terminal();
  options.echo_input = args.script.has_value() || isatty(STDIN_FILENO) == 0;
  int code = 0;
  if (options.interactive) {
    auto reader =
        cli::make_terminal_reader({.prompt = "> ", .history_file = *data / cli::play_history_file});
    code = cli::run_play_console_on(app, **game, *reader, std::cout, options);
  } else {
    std::istream& in = args.script ? static_cast<std::istream&>(script) : std::cin;
    code = cli::run_play_console(app, **game, in, std::cout, options);
  }
  game->reset();
  std::cout << std::flush;
  cli::close_settings_file(app.settings(), conf, std::cerr);
  return code;
}

int menu(const cli::MenuArgs& args) {
  auto data = data_dir(args.data);
  if (!data) return fail(data.error());
  cli::MenuOptions options;
  options.root = cli::content_root(cli::process_env);
  options.data = *data;
  options.script = args.script;
  options.interactive = !args.script && at_terminal();
  return cli::run_menu(options);
}

int run(const cli::Command& command) {
  if (const auto* error = std::get_if<cli::ArgError>(&command)) {
    std::cerr << "quillanth: " << error->message << '\n' << error->usage << '\n';
    return 2;
  }
  if (std::holds_alternative<cli::HelpArgs>(command)) {
    std::cout << cli::help_text();
    return 0;
  }
  if (const auto* args = std::get_if<cli::PlayArgs>(&command)) return play(*args);
  return menu(std::get<cli::MenuArgs>(command));
}

}  // namespace

int main(int argc, char** argv) {
  // A closed output (a pipe into head, a closed terminal) makes writes fail instead of ending
  // the process, so the play console can notice it and save before it ends.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return run(cli::parse_args(args));
  } catch (const std::exception& e) {
    // Nothing below is meant to throw on bad input; this keeps a surprise from aborting.
    return fail(std::string("unexpected failure: ") + e.what());
  }
}
