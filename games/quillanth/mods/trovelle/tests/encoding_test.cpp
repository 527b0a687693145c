// Item names travel inside field names: every byte but a letter or digit is written as its
// decimal value between underscores, and only such runs are read back.
#include <gtest/gtest.h>

#include <string>

#include "trovelle/form_builder.hpp"

namespace trovelle_tests {
namespace {

using quillanth::trovelle::demangle_for_formspec;
using quillanth::trovelle::mangle_for_formspec;

// The underscore is the run marker, so it must be encoded too: "a_b" becomes "a_95_b", since 95 is
// its byte value. Left bare, it could not be told from the start of a run.
TEST(NameEncoding, KnownNamesGiveTheirFieldNames) {
  EXPECT_EQ(mangle_for_formspec("default:torch"), "default_58_torch");
  EXPECT_EQ(mangle_for_formspec("group:wood"), "group_58_wood");
  EXPECT_EQ(mangle_for_formspec("a_b"), "a_95_b");
  EXPECT_EQ(mangle_for_formspec("Az09"), "Az09");
}

TEST(NameEncoding, EveryNameSurvivesTheRoundTrip) {
  // "_95_" already looks like an encoded underscore. It is written as "_95_95_95_", and reading
  // from the left gives "_", then the plain digits 95, then "_" again.
  const std::string names[] = {
      "default:torch", "a_b",  "with space", "mod:a_b c:d", "\xC3\xA9t\xC3\xA9",
      "\x01\x7F\xFF",  "_95_", "",           "9_",          "x__1",
  };
  for (const std::string& name : names) {
    const std::string mangled = mangle_for_formspec(name);
    for (const char c : mangled) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << mangled;
    }
    EXPECT_EQ(demangle_for_formspec(mangled), name) << mangled;
  }
}

TEST(NameEncoding, RunsThatNoEncodingMakesStayAsTheyAre) {
  // A run decodes only with one to three digits and a value up to 255, so "_001_" is byte 1 while
  // "_0001_" stays text. Twenty nines would overflow a 64-bit integer.
  const struct {
    std::string field;
    std::string decoded;
  } cases[] = {
      {"_300_", "_300_"},   {"_256_", "_256_"},
      {"_0001_", "_0001_"}, {"_" + std::string(20, '9') + "_", "_" + std::string(20, '9') + "_"},
      {"_58", "_58"},       {"__", "__"},
      {"_x_", "_x_"},       {"_255_", "\xFF"},
      {"_001_", "\x01"},    {"a_58_b_58_", "a:b:"},
  };
  for (const auto& c : cases) EXPECT_EQ(demangle_for_formspec(c.field), c.decoded) << c.field;
}

}  // namespace
}  // namespace trovelle_tests
