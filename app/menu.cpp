/*
 * Sets up an engine app for the menu, runs the menu console on it and returns that console's exit
 * code. The script is opened first, so a wrong path ends with 1 before the app exists. The output
 * sinks are connected before the settings file is opened and before the console starts, because
 * the console wraps the sinks it finds. The settings file is closed after the console is done.
 */
#include "app/menu.hpp"

#include <unistd.h>

#include <fstream>
#include <iostream>

#include "app/menu_console.hpp"
#include "app/play.hpp"
#include "app/settings_file.hpp"
#include "builtin/scripts.hpp"
#include "engine/env.hpp"
#include "engine/lua.hpp"
#include "games/quillanth/catalogue.hpp"

namespace cli {

int run_menu(const MenuOptions& options) {
  std::ifstream script;
  if (options.script) {
    script.open(*options.script);
    if (!script) {
      std::cerr << "quillanth: cannot read the script " << options.script->string() << '\n';
      return 1;
    }
  }

  engine::App app(engine::AppConfig{
      .root = options.root,
      .data = options.data,
      .seed = std::nullopt,
      .scripts = builtin::scripts(),
      .mods = quillanth::mods(),
      .code_runner = &engine::lua::run_file,
  });
  print_output_to(app, std::cout);
  const SettingsFile conf =
      open_settings_file(app.settings(), options.data, std::cerr, "the menu starts without it");

  MenuConsoleOptions console;
  // A person at a terminal sees what they typed; scripted runs echo it into the transcript.
  console.echo_input = options.script.has_value() || isatty(STDIN_FILENO) == 0;
  console.interactive = options.interactive;
  console.data = options.data;
  // The conditional needs one common type, hence the cast of the file stream to its base.
  std::istream& in = options.script ? static_cast<std::istream&>(script) : std::cin;
  const int code = run_menu_console(app, in, std::cout, std::cerr, console);
  close_settings_file(app.settings(), conf, std::cerr);
  return code;
}

}  // namespace cli
