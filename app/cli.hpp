// The command line of quillanth: parsed once into one of a few plain records, so the rest of
// the program never sees raw arguments. Parsing has no side effects and reads no
// environment; a wrong command line becomes an ArgError carrying the usage line to show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

inline constexpr std::string_view default_player_name = "singleplayer";

struct HelpArgs {};

struct PlayArgs {
  std::string world;
  std::string name{default_player_name};
  std::optional<std::filesystem::path> data;
  std::optional<std::uint64_t> seed;
  std::optional<std::filesystem::path> script;
};

struct MenuArgs {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> script;
};

// A wrong command line: what is wrong, and the usage line of the command it was meant for.
struct ArgError {
  std::string message;
  std::string_view usage;
};

using Command = std::variant<HelpArgs, PlayArgs, MenuArgs, ArgError>;

inline constexpr std::string_view play_usage =
    "usage: quillanth play WORLD [--name NAME] [--data DIR] [--seed N] [--script FILE]";
inline constexpr std::string_view menu_usage = "usage: quillanth menu [--data DIR] [--script FILE]";
inline constexpr std::string_view general_usage =
    "usage: quillanth play WORLD [options] | quillanth menu [options] | quillanth --help";

// Parses the arguments after the program name.
[[nodiscard]] Command parse_args(std::span<const std::string_view> args);

// The text of `quillanth --help`, ending in a newline.
[[nodiscard]] std::string help_text();

// A player name: 1 to 20 letters, digits, '_' or '-'.
[[nodiscard]] bool is_valid_player_name(std::string_view name);

}  // namespace cli
