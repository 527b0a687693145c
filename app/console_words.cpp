/*
 * Splits a console line into words and reads NAME=VALUE words into form fields.
 * split_console_words walks the text once with a single index and flips a quoted state at each
 * bare double quote. parse_field_words builds on it, passing its failure on and cutting each word
 * at "=".
 */
#include "app/console_words.hpp"

#include <optional>

#include "engine/chat.hpp"

namespace cli {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The character an escape inside quotes stands for; nothing for a backslash kept as it is.
std::optional<char> escaped(char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case 'n':
      return '\n';
    default:
      return std::nullopt;
  }
}

}  // namespace

engine::Result<std::vector<std::string>> split_console_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i >= text.size()) break;
    std::string word;
    // Quotes may open in mid-word: text="a b" gives the one word text=a b. A lone "" gives an
    // empty word, not nothing.
    bool quoted = false;
    for (; i < text.size() && (quoted || !is_blank(text[i])); ++i) {
      const char c = text[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 1 < text.size() && escaped(text[i + 1])) {
        // The index moves onto the escaped character here and past it in the loop's own step.
        word += *escaped(text[++i]);
      } else {
        word += c;
      }
    }
    if (quoted) return engine::Result<std::vector<std::string>>::failure("a quote is not closed");
    words.push_back(std::move(word));
  }
  return words;
}

engine::Result<engine::Fields> parse_field_words(std::string_view text) {
  auto words = split_console_words(text);
  if (!words) return engine::Result<engine::Fields>::failure(words.error());
  engine::Fields fields;
  for (const std::string& word : *words) {
    // The first "=" divides: a=b=c sets a to "b=c", and a= sets an empty value.
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) {
      return engine::Result<engine::Fields>::failure("\"" + engine::escape_control_chars(word) +
                                                     "\" is not NAME=VALUE");
    }
    fields.set(word.substr(0, eq), word.substr(eq + 1));
  }
  return fields;
}

}  // namespace cli
