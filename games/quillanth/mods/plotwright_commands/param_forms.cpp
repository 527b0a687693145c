#include "plotwright_commands/param_forms.hpp"

#include <cstdint>
#include <limits>

namespace quillanth::plotwright_commands {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads digits at `at` into a value that fits 32 bits with the sign; false when there are
// none or the value does not fit.
bool read_digits(std::string_view text, std::size_t& at, bool negative, long long& value) {
  const std::size_t start = at;
  constexpr long long max_magnitude = std::int64_t{1} << 31;  // -2^31 fits, 2^31 does not
  value = 0;
  bool too_large = false;
  while (at < text.size() && is_digit(text[at])) {
    // Past the bound the value stops growing, so any number of leading digits is safe.
    if (!too_large) {
      value = value * 10 + (text[at] - '0');
      too_large = value > max_magnitude;
    }
    ++at;
  }
  if (at == start || too_large) return false;
  if (negative) {
    value = -value;
    return true;
  }
  return value < max_magnitude;
}

}  // namespace

std::optional<FormValues> match_form(std::string_view text, const std::vector<Piece>& form) {
  FormValues values;
  std::size_t at = 0;
  for (auto piece = form.begin(); piece != form.end(); ++piece) {
    switch (*piece) {
      case Piece::axis: {
        if (at >= text.size()) return std::nullopt;
        const char c = text[at];
        if (c != 'x' && c != 'y' && c != 'z' && c != '?') return std::nullopt;
        values.axes.push_back(c);
        ++at;
        break;
      }
      case Piece::integer:
      case Piece::natural: {
        bool negative = false;
        if (*piece == Piece::integer && at < text.size() && (text[at] == '+' || text[at] == '-')) {
          negative = text[at] == '-';
          ++at;
        }
        long long value = 0;
        if (!read_digits(text, at, negative, value)) return std::nullopt;
        values.numbers.push_back(value);
        break;
      }
      case Piece::word: {
        const std::size_t start = at;
        while (at < text.size() && !is_space(text[at])) ++at;
        if (at == start) return std::nullopt;
        values.texts.emplace_back(text.substr(start, at - start));
        break;
      }
      case Piece::rest:
        if (at >= text.size()) return std::nullopt;
        values.texts.emplace_back(text.substr(at));
        at = text.size();
        break;
      case Piece::ws: {
        const std::size_t start = at;
        while (at < text.size() && is_space(text[at])) ++at;
        if (at == start) return std::nullopt;
        // A rest after the blanks takes the last of them when nothing else is left.
        const bool rest_follows = piece + 1 != form.end() && *(piece + 1) == Piece::rest;
        if (rest_follows && at == text.size() && at - start >= 2) --at;
        break;
      }
    }
  }
  if (at != text.size()) return std::nullopt;
  return values;
}

}  // namespace quillanth::plotwright_commands
