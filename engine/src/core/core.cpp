/*
 * Supplies the text, number and random-seed helpers used by the rest of the engine. Number parsing
 * and formatting do not depend on the process locale, and character tests cover ASCII only, so
 * UTF-8 bytes pass through untouched. Integer parsing builds on the general number parser and
 * accepts the same spellings. The splitting and trimming helpers return fresh strings, so their
 * results do not depend on the input staying alive.
 */
#include "engine/core.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace engine {

void contract_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "contract failed: %s (%s:%d)\n", condition, file, line);
  // Flush explicitly, since abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The result points into the caller's text and must not outlive it; trim returns a copy.
std::string_view trim_view(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// from_chars reports overflow and underflow alike as out of range; strtod tells them apart.
// The text is a plain C-locale number here, which strtod reads the same way.
double out_of_range_value(std::string_view text) {
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// Advances state and returns a scrambled copy of it, so repeated calls on one state give a
// sequence.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// k must be 1 to 63; with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

std::string out_of_reach_text(std::string_view thing, double distance, double reach) {
  return "That " + std::string(thing) + " is out of reach: it is " +
         num_to_string(std::round(distance * 10) / 10) + " away, the reach is " +
         num_to_string(reach) + ".";
}

std::string num_to_string(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0) return "0";  // also for -0, which reads as a plain zero to a player
  char buffer[64];
  // to_chars with a precision behaves as printf "%.14g" in the C locale, whatever the
  // process locale is.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
  // to_chars writes no terminating null, so the length comes from result.ptr. Fourteen significant
  // digits hide rounding noise: 0.1 + 0.2 prints as 0.3.
  return std::string(buffer, result.ptr);
}

std::optional<double> to_number(std::string_view text) {
  std::string_view rest = trim_view(text);
  bool negative = false;
  // from_chars accepts neither a '+' nor a "0x" prefix, so both are removed by hand. The sign goes
  // first, which makes "-0x10" read as -16.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  bool hex = false;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    rest.remove_prefix(2);
  }
  // from_chars also reads "inf" and "nan"; only digits (or a point before one) may start.
  if (rest.empty()) return std::nullopt;
  const auto digit = hex ? is_hex_digit : is_digit;
  // Also refuses a second sign, as in "--5", which from_chars would otherwise read.
  if (!digit(rest[0]) && !(rest[0] == '.' && rest.size() > 1 && digit(rest[1]))) {
    return std::nullopt;
  }
  double value = 0;
  const auto format = hex ? std::chars_format::hex : std::chars_format::general;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
  // The whole text must be used up, so "5 apples" is refused rather than read as 5.
  if (end != rest.data() + rest.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    if (hex) return std::nullopt;
    // "1e999" becomes infinity and "1e-999" becomes 0; a hex number out of range is refused above.
    value = out_of_range_value(rest);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Accepts any spelling of a whole number: "2.0" gives 2, "1e3" gives 1000 and "0x10" gives 16,
// while "1.5" is refused.
std::optional<long long> to_integer(std::string_view text) {
  const auto number = to_number(text);
  if (!number || !std::isfinite(*number) || std::floor(*number) != *number) return std::nullopt;
  // 2^63 is exact as a double; everything below it and from -2^63 fits a long long.
  constexpr double limit = 9223372036854775808.0;
  // Test the range before the cast, because converting a double that does not fit is undefined
  // behaviour.
  if (*number >= limit || *number < -limit) return std::nullopt;
  return static_cast<long long>(*number);
}

// Keeps empty pieces: "a,,b" gives three, and empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::vector<std::string> split_nonempty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (auto& piece : split(text, separator)) {
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::string trim(std::string_view text) {
  return std::string(trim_view(text));
}

std::string to_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool contains_text(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += separator;
    joined += pieces[i];
  }
  return joined;
}

std::string escape_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, UTF-8 bytes are negative and would pass the "< 0x20" test, so compare
    // as unsigned.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty search text would match at the same place forever.
  ENGINE_ASSERT(!from.empty());
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out += text.substr(start, at - start);
    out += to;
    // Continue after the match, so inserted text is not searched again: replacing "aa" with "a" in
    // "aaa" gives "aa".
    start = at + from.size();
  }
  out += text.substr(start);
  return out;
}

void Random::reseed(std::uint64_t seed) {
  std::uint64_t mix = seed;
  // Stretches one seed over the whole state; the same seed gives the same state.
  for (auto& word : state_) word = splitmix64(mix);
}

double Random::uniform() {
  // Keeps the top 53 bits, as many as a double holds exactly. The largest result is (2^53 - 1) /
  // 2^53, so 1 is never returned.
  return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

std::uint64_t clock_seed() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
  // The rotation moves the steady clock's fast-changing low bits into the upper half, away from
  // those of the wall clock.
  std::uint64_t mix =
      static_cast<std::uint64_t>(wall) ^ rotl(static_cast<std::uint64_t>(steady), 32);
  return splitmix64(mix);
}

}  // namespace engine
