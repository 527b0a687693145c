#include "tinkerloom2/translate.hpp"

#include <gtest/gtest.h>

namespace {

using quillanth::crafting::translate;

TEST(Translate, FillsPlaceholdersInOnePass) {
  struct Case {
    const char* text = "";
    std::initializer_list<std::string_view> args{};
    const char* expected = "";
  };
  const Case cases[] = {
      {"Crafting Table", {}, "Crafting Table"},
      {"@1 crafts @2", {"ann", "default:wood 4"}, "ann crafts default:wood 4"},
      {"@2 before @1", {"a", "b"}, "b before a"},
      // An argument holding a placeholder is not filled again.
      {"@1 and @2", {"@2", "x"}, "@2 and x"},
      // Without its argument a placeholder stays; "@" alone and "@0" are plain text.
      {"@1 @3 @", {"one"}, "one @3 @"},
      {"@0@10", {"a"}, "@0a0"},
      {"@9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.text, c.args), c.expected) << c.text;
}

}  // namespace
