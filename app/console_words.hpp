// The words of a console line, read the same way by both consoles: words are separated by
// blanks; a double-quoted part of a word keeps its blanks, and inside it \" stands for a
// quote, \\ for a backslash and \n for a line break (any other backslash stays as it is).
// Outside quotes every character stands for itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/form.hpp"

namespace cli {

// The words of a text; a failure (saying why) for a quote that is not closed.
[[nodiscard]] engine::Result<std::vector<std::string>> split_console_words(std::string_view text);

// "NAME=VALUE" words as form fields, in their order; a failure (saying why) for a word
// without "=" or without a name, or a quote that is not closed.
[[nodiscard]] engine::Result<engine::Fields> parse_field_words(std::string_view text);

}  // namespace cli
