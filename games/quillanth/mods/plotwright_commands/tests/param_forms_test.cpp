// The parameter forms: each piece on its own, then whole forms.
#include "plotwright_commands/param_forms.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace plotwright_commands_tests {
namespace {

using quillanth::plotwright_commands::FormValues;
using quillanth::plotwright_commands::match_form;
using quillanth::plotwright_commands::Piece;

// What a matched text gave, written out: axes, then numbers, then texts in brackets.
std::string shown(const std::optional<FormValues>& v) {
  // A form can match and still give no values, as a lone ws does. That prints as an empty text, so
  // a failed match needs words of its own.
  if (!v) return "no match";
  std::string out;
  // std::string(1, a) is needed because a char plus a literal would be pointer arithmetic. Values
  // are grouped by kind, so the output does not show how axes, numbers and texts were interleaved
  // in the form.
  for (char a : v->axes) out += std::string(1, a) + " ";
  for (long long n : v->numbers) out += std::to_string(n) + " ";
  // The brackets make blanks at the end of a text visible, as in "[dirt ] ".
  for (const std::string& t : v->texts) out += "[" + t + "] ";
  return out;
}

TEST(ParamForms, EachPieceMatchesItsTextsAndNothingElse) {
  struct Case {
    Piece piece;
    std::string text;
    std::string expected;
  };
  // The integer bound is on the value and not on the number of digits: the long run of zeros
  // before 7 passes, while 2147483648, one past the 32-bit maximum, fails. The row of nines would
  // not fit in 64 bits either, so it must be refused without overflowing. natural shares the upper
  // bound but takes no sign.
  const std::vector<Case> cases{
      {Piece::axis, "x", "x "},
      {Piece::axis, "?", "? "},
      {Piece::axis, "X", "no match"},
      {Piece::axis, "xy", "no match"},
      {Piece::axis, "", "no match"},
      {Piece::integer, "+5", "5 "},
      {Piece::integer, "-3", "-3 "},
      {Piece::integer, "007", "7 "},
      {Piece::integer, "0000000000000000000007", "7 "},
      {Piece::integer, "2147483647", "2147483647 "},
      {Piece::integer, "-2147483648", "-2147483648 "},
      {Piece::integer, "2147483648", "no match"},
      {Piece::integer, "-2147483649", "no match"},
      {Piece::integer, "99999999999999999999", "no match"},
      {Piece::integer, "+", "no match"},
      {Piece::integer, "1.5", "no match"},
      {Piece::integer, "", "no match"},
      {Piece::natural, "12", "12 "},
      {Piece::natural, "+5", "no match"},
      {Piece::natural, "-5", "no match"},
      {Piece::natural, "2147483648", "no match"},
      {Piece::word, "default:stone", "[default:stone] "},
      {Piece::word, "a b", "no match"},
      {Piece::word, "", "no match"},
      {Piece::rest, "dirt with grass ", "[dirt with grass ] "},
      {Piece::rest, " ", "[ ] "},
      {Piece::rest, "", "no match"},
      {Piece::ws, " \t\n\v\f\r", ""},
      {Piece::ws, "", "no match"},
      {Piece::ws, "a", "no match"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(match_form(c.text, {c.piece})), c.expected) << "\"" << c.text << "\"";
  }
}

TEST(ParamForms, WholeFormsMatchWithNothingBeforeOrAfter) {
  struct Case {
    std::vector<Piece> form;
    std::string text;
    std::string expected;
  };
  // No blank is skipped silently; a ws or rest piece has to take it. In "stone  " ws gives back
  // one of its two blanks so that rest gets its one character. "stone " has a single blank, which
  // ws needs, so nothing is left for rest.
  const std::vector<Case> cases{
      {{Piece::word, Piece::ws, Piece::rest},
       "stone dirt with grass",
       "[stone] [dirt with grass] "},
      {{Piece::word, Piece::ws, Piece::rest}, "stone  dirt ", "[stone] [dirt ] "},
      // Blanks alone after the word: the rest takes the last one.
      {{Piece::word, Piece::ws, Piece::rest}, "stone  ", "[stone] [ ] "},
      {{Piece::word, Piece::ws, Piece::rest}, "stone ", "no match"},
      {{Piece::word, Piece::ws, Piece::rest}, " stone dirt", "no match"},
      {{Piece::axis, Piece::ws, Piece::integer}, "x 5", "x 5 "},
      {{Piece::axis, Piece::ws, Piece::integer}, "x 5 ", "no match"},
      {{Piece::axis, Piece::ws, Piece::integer}, "x\t-0005", "x -5 "},
      {{Piece::axis, Piece::ws, Piece::axis}, "x z", "x z "},
      {{Piece::natural, Piece::ws, Piece::natural, Piece::ws, Piece::natural, Piece::ws,
        Piece::rest},
       "5 2 1 default:glass",
       "5 2 1 [default:glass] "},
      {{Piece::integer}, "90", "90 "},
      {{Piece::integer}, " 90", "no match"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(match_form(c.text, c.form)), c.expected) << "\"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace plotwright_commands_tests
