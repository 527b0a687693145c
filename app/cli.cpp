/*
 * Sorts the words after the program name into one Command value and builds the help text.
 * parse_args looks at the first word and hands the rest to parse_play or parse_menu, which both
 * call read_options with their own list of allowed options. read_options fills an OptionValues,
 * after which the command's parser checks the positionals and copies the values into its record. A
 * problem travels back as a message and leaves as an ArgError paired with a usage line.
 */
#include "app/cli.hpp"

#include <charconv>
#include <vector>

#include "app/menu_console.hpp"
#include "engine/core.hpp"

namespace cli {
namespace {

bool is_help_flag(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

// Reads decimal digits and nothing else: from_chars skips no blanks and takes no sign for an
// unsigned type, so " 7" and "-1" give no seed. A number beyond 64 bits sets ec and is refused
// too.
std::optional<std::uint64_t> parse_seed(std::string_view text) {
  std::uint64_t seed = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  // ptr must have reached the end: "12a" parses as 12 but stops at the 'a', and without this check
  // the rest would be dropped silently.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return seed;
}

// The options shared by play and menu, filled in as they are met.
struct OptionValues {
  // An empty optional means the option has not been met yet; read_options relies on that to notice
  // a repeated one.
  std::optional<std::string> name;
  std::optional<std::filesystem::path> data;
  std::optional<std::uint64_t> seed;
  std::optional<std::filesystem::path> script;
  std::vector<std::string> positionals;
};

// Reads options and positionals; `allowed` lists the options the command takes. Gives an
// error message, or nothing when the arguments read cleanly.
std::optional<std::string> read_options(std::span<const std::string_view> args,
                                        std::span<const std::string_view> allowed,
                                        OptionValues& out) {
  // Counted by index because an option also consumes the word after it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A single dash does not make an option: "-x" lands in the positionals. A bare "--" does pass
    // as one and is then refused as unknown.
    if (arg.size() < 2 || arg.substr(0, 2) != "--") {
      out.positionals.emplace_back(arg);
      continue;
    }
    bool known = false;
    // The whole word must match, so "--seed=5" is unknown; the value has to be a word of its own.
    for (std::string_view option : allowed) known = known || option == arg;
    if (!known) return "unknown option " + engine::escape_control_chars(arg);
    if (i + 1 >= args.size())
      return "option " + engine::escape_control_chars(arg) + " needs a value";
    // Taken whatever it looks like, so a value may itself begin with dashes. Advancing i here
    // keeps the loop from reading the value again as an argument.
    const std::string_view value = args[++i];
    // Fills a slot that is still empty and reports a repeat otherwise, so the first value is not
    // overwritten. By now arg equals one of the allowed options, which is why it is printed
    // without escaping.
    auto once = [&](auto& slot, auto parsed) -> std::optional<std::string> {
      if (slot) return "option " + std::string(arg) + " given twice";
      slot = std::move(parsed);
      return std::nullopt;
    };
    std::optional<std::string> problem;
    if (arg == "--name") {
      // The value is checked before the repeat, so a bad second --name is reported as a bad name.
      if (!is_valid_player_name(value)) {
        return "bad player name \"" + engine::escape_control_chars(value) +
               "\" (1 to 20 letters, digits, '_' or '-')";
      }
      problem = once(out.name, std::string(value));
    } else if (arg == "--data") {
      if (value.empty()) return "option --data needs a folder";
      problem = once(out.data, std::filesystem::path(value));
    } else if (arg == "--seed") {
      auto seed = parse_seed(value);
      if (!seed)
        return "bad seed \"" + engine::escape_control_chars(value) + "\" (a whole number from 0)";
      problem = once(out.seed, *seed);
    } else if (arg == "--script") {
      if (value.empty()) return "option --script needs a file";
      problem = once(out.script, std::filesystem::path(value));
    }
    if (problem) return problem;
  }
  return std::nullopt;
}

// Option errors win over a missing world: "play --seed x" complains about the seed, since
// read_options runs first.
Command parse_play(std::span<const std::string_view> args) {
  static constexpr std::string_view allowed[] = {"--name", "--data", "--seed", "--script"};
  OptionValues values;
  if (auto problem = read_options(args, allowed, values)) {
    return ArgError{*problem, play_usage};
  }
  if (values.positionals.empty()) return ArgError{"play needs a world name", play_usage};
  if (values.positionals.size() > 1) {
    return ArgError{"unexpected argument " + engine::escape_control_chars(values.positionals[1]),
                    play_usage};
  }
  PlayArgs play;
  play.world = values.positionals[0];
  // Without --name the record keeps the default set in PlayArgs; the optional fields below are
  // passed on empty, leaving the choice to the caller.
  if (values.name) play.name = *values.name;
  play.data = values.data;
  play.seed = values.seed;
  play.script = values.script;
  return play;
}

// Takes no positionals, and --name and --seed are refused as unknown because its list lacks them.
Command parse_menu(std::span<const std::string_view> args) {
  static constexpr std::string_view allowed[] = {"--data", "--script"};
  OptionValues values;
  if (auto problem = read_options(args, allowed, values)) {
    return ArgError{*problem, menu_usage};
  }
  if (!values.positionals.empty()) {
    return ArgError{"unexpected argument " + engine::escape_control_chars(values.positionals[0]),
                    menu_usage};
  }
  return MenuArgs{values.data, values.script};
}

}  // namespace

// Compares against ASCII ranges, so the result does not depend on the locale. The length counts
// bytes; a letter outside ASCII fails the character test anyway. "Ann_1" passes, "a b" does not.
bool is_valid_player_name(std::string_view name) {
  if (name.empty() || name.size() > 20) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Command parse_args(std::span<const std::string_view> args) {
  if (args.empty()) return ArgError{"no command given", general_usage};
  // A help flag wins wherever it stands and before anything else is checked: "play --seed x -h"
  // gives help, not a bad seed.
  for (std::string_view arg : args) {
    if (is_help_flag(arg)) return HelpArgs{};
  }
  const std::string_view command = args[0];
  // The plain word asks for help just in first place; "play help" plays a world named help.
  if (command == "help") return HelpArgs{};
  const auto rest = args.subspan(1);
  if (command == "play") return parse_play(rest);
  if (command == "menu") return parse_menu(rest);
  if (command.starts_with("-")) {
    return ArgError{"unknown option " + engine::escape_control_chars(command), general_usage};
  }
  return ArgError{"unknown command " + engine::escape_control_chars(command), general_usage};
}

std::string help_text() {
  const std::string text =
      R"(quillanth: the headless voxel sandbox, driven from the terminal or a script.

usage:
  quillanth play WORLD [--name NAME] [--data DIR] [--seed N] [--script FILE]
  quillanth menu [--data DIR] [--script FILE]
  quillanth --help

commands:
  play WORLD     play the world WORLD (a copy of it in the data folder, made on first play)
  menu           open the main menu

options:
  --name NAME    the player's name (default: singleplayer)
  --data DIR     the data folder: played worlds and quillanth.conf
  --seed N       a fixed seed for every random draw (default: from the clock)
  --script FILE  read the input lines from FILE instead of the terminal

input lines while playing:
  /COMMAND ...   a chat command
  :ACTION ...    a console action (:help lists them)
  anything else  a chat message

input lines in the menu:
@MENU@

At a terminal both take edited lines (Tab completes actions, commands and field names;
the history is kept in the data folder). Values with blanks go in double quotes:
  :submit text="Hello world"   (\" a quote, \\ a backslash, \n a line break)

environment:
  QUILLANTH_DATA   the data folder when --data is not given
  XDG_DATA_HOME    otherwise the data folder is $XDG_DATA_HOME/quillanth,
                   or ~/.local/share/quillanth
  QUILLANTH_ROOT   the folder holding the shipped games/ and worlds/

exit codes: 0 done, 1 an error (a missing world, a failed start), 2 wrong arguments
)";
  std::string menu_lines;
  for (const std::string& line : menu_action_lines()) menu_lines += line + "\n";
  // The search text includes the line break after the mark, because each menu line brings its own;
  // otherwise an empty line would follow the list.
  return engine::replace_all(text, "@MENU@\n", menu_lines);
}

}  // namespace cli
