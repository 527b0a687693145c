// The homes: set_home, go_home and the home file.
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <variant>

#include "engine/core.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/player.hpp"
#include "trovelle/registration.hpp"

namespace quillanth::trovelle {

namespace {

// Far more than any number of homes a world gathers.
constexpr std::uintmax_t max_home_file = 16u << 20;

// The shortest text that reads back as exactly this number.
std::string exact_number(double value) {
  // The longest shortest form of a double, such as "-1.7976931348623157e+308", takes 24
  // characters, so 32 are enough and the assertion holds.
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  ENGINE_ASSERT(ec == std::errc());
  // to_chars writes no terminating zero, so the end pointer bounds the text.
  return std::string(buffer.data(), end);
}

// An infinity or NaN counts as unreadable, just like text that is no number.
std::optional<double> finite_number(const std::string& text) {
  const std::optional<double> value = engine::to_number(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

void warn(const TrovelleTable& table, const std::string& text) {
  table.log().write(engine::LogLevel::warning, "trovelle: " + text);
}

void read_homes(TrovelleTable& table) {
  // The name is empty when the game has no world directory; homes then live in memory alone.
  if (table.home_filename.empty()) return;
  const std::filesystem::path path = table.home_filename;
  auto read = engine::read_file_bounded(path, max_home_file);
  if (const auto* failure = std::get_if<engine::ReadFailure>(&read)) {
    std::error_code ec;
    if (*failure == engine::ReadFailure::too_large) {
      warn(table, "the home file " + path.string() + " is too large; no home is read from it");
    } else if (std::filesystem::exists(path, ec)) {
      warn(table, "the home file " + path.string() + " cannot be read");
    }
    return;
  }
  HomeFile file = parse_home_file(std::get<std::string>(read));
  for (const std::string& why : file.skipped) warn(table, path.string() + ": " + why);
  table.home_pos = std::move(file.homes);
}

void write_homes(const TrovelleTable& table) {
  if (table.home_filename.empty()) return;
  const engine::Status written =
      engine::write_file_atomic(table.home_filename, home_file_text(table.home_pos));
  if (!written) table.log().error("trovelle: the homes were not saved: " + written.error);
}

}  // namespace

HomeFile parse_home_file(const std::string& text) {
  HomeFile file;
  const std::vector<std::string> lines = engine::split(text, '\n');
  // Blank lines still advance i, so the number in a "line N skipped" message counts them too.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // A file with CRLF line ends would otherwise leave a '\r' on the third number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (engine::trim(line).empty()) continue;
    const std::string where = "line " + std::to_string(i + 1) + " skipped: ";
    // Repeated spaces count as one separator, and a missing or extra word fails the count of four.
    const std::vector<std::string> words = engine::split_nonempty(line, ' ');
    if (words.size() != 4) {
      file.skipped.push_back(where + "not \"name x y z\"");
      continue;
    }
    if (!engine::valid_player_name(words[0])) {
      file.skipped.push_back(where + "not a player name");
      continue;
    }
    const auto x = finite_number(words[1]);
    const auto y = finite_number(words[2]);
    const auto z = finite_number(words[3]);
    if (!x || !y || !z) {
      file.skipped.push_back(where + "not three finite numbers");
      continue;
    }
    // When a name comes twice, its later line wins.
    file.homes[words[0]] = engine::Vec3{*x, *y, *z};
  }
  return file;
}

// The map is ordered by name, so equal homes give equal text. Each line has the four
// space-separated words that parse_home_file expects.
std::string home_file_text(const std::map<std::string, engine::Vec3, std::less<>>& homes) {
  std::string text;
  for (const auto& [name, pos] : homes) {
    text += name + " " + exact_number(pos.x) + " " + exact_number(pos.y) + " " +
            exact_number(pos.z) + "\n";
  }
  return text;
}

// The file is read before set_home exists, so the first write already carries the homes loaded
// from it. Both functions hold the table by reference, so it must outlive them.
void load_homes(TrovelleTable& table) {
  read_homes(table);
  table.set_home = [&table](engine::Player& player, const engine::Vec3& pos) {
    table.home_pos[player.player_name()] = pos;
    write_homes(table);
  };
  table.go_home = [&table](engine::Player& player) {
    const auto home = table.home_pos.find(player.player_name());
    // A player without a home stays in place, with no message.
    if (home != table.home_pos.end()) player.set_pos(home->second);
  };
}

}  // namespace quillanth::trovelle
