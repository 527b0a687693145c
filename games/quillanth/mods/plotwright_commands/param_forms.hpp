// The parameter forms of the region commands: a whole parameter matched against a sequence
// of pieces, with nothing before or after.
//
// - axis: one of "x", "y", "z", "?" (lower case only)
// - integer: an optional "+" or "-", then one or more decimal digits
// - natural: one or more decimal digits
// - word: one or more characters that are not whitespace
// - rest: the rest of the parameter, at least one character, blanks kept
// - ws: one or more whitespace characters (space, tab, newline, vertical tab, form feed,
//   carriage return); before a rest it leaves the rest its one character
//
// Numbers are read by value (a "+" dropped, leading zeros ignored) and must fit a signed
// 32-bit integer; one that does not makes the whole parameter fail to match.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillanth::plotwright_commands {

enum class Piece { axis, integer, natural, word, rest, ws };

// The values of a matched form, in the order of their pieces, by kind.
struct FormValues {
  std::vector<char> axes;          // 'x', 'y', 'z' or '?'
  std::vector<long long> numbers;  // integers and naturals
  std::vector<std::string> texts;  // words and rests
};

// The values when the whole text matches the form; nothing otherwise.
[[nodiscard]] std::optional<FormValues> match_form(std::string_view text,
                                                   const std::vector<Piece>& form);

}  // namespace quillanth::plotwright_commands
