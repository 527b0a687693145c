/*
 * Copies the text byte by byte, swapping each fillable placeholder for its argument.
 */
#include "tinkerloom2/translate.hpp"

#include <cstddef>

namespace quillanth::crafting {

std::string translate(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool placeholder =
        text[i] == '@' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
    // args.size() stands for nothing to fill: with one argument, "@3" gives index 2, so its "@" is
    // copied as text.
    const auto index = placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : args.size();
    if (index < args.size()) {
      out += *(args.begin() + index);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quillanth::crafting
