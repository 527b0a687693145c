/*
 * Pins how a console line is cut into words and how words become named fields. Accepted lines run
 * through a table; refused ones are compared by their error text.
 */
#include "app/console_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

TEST(ConsoleWords, QuotesKeepBlanksAndReadTheirEscapes) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // Quotes may open in the middle of a word and join its parts, so a"b c"d is one word. Inside
  // them a backslash changes only a quote, a backslash or an n; "\t" keeps both characters, and so
  // does a backslash outside quotes.
  const Case cases[] = {
      {"", {}},
      {"  a \t b  ", {"a", "b"}},
      {R"(text="Hello world")", {"text=Hello world"}},
      {R"("a b"=c d)", {"a b=c", "d"}},
      {R"(t="say \"hi\"")", {R"(t=say "hi")"}},
      {R"(t="back\\slash")", {R"(t=back\slash)"}},
      {R"(t="two\nlines")", {"t=two\nlines"}},
      {R"(t="\t stays")", {R"(t=\t stays)"}},
      {R"(t=a\b)", {R"(t=a\b)"}},
      {R"(t="")", {"t="}},
      {R"(a"b c"d)", {"ab cd"}},
  };
  for (const Case& c : cases) {
    auto words = split_console_words(c.text);
    ASSERT_TRUE(words.ok()) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
}

TEST(ConsoleWords, AnOpenQuoteOrAWordWithoutANameIsRefused) {
  EXPECT_EQ(split_console_words(R"(t="open)").error(), "a quote is not closed");
  // The last quote is escaped, so it belongs to the text and closes nothing.
  EXPECT_EQ(split_console_words(R"(t="ends with \")").error(), "a quote is not closed");
  EXPECT_EQ(parse_field_words("a=1 b").error(), "\"b\" is not NAME=VALUE");
  EXPECT_EQ(parse_field_words("=1").error(), "\"=1\" is not NAME=VALUE");
  auto fields = parse_field_words(R"(text="Hello, world" quit=)");
  ASSERT_TRUE(fields.ok());
  EXPECT_EQ(fields->get("text"), "Hello, world");
  EXPECT_EQ(fields->get("quit"), "");
}

}  // namespace
}  // namespace cli
