// Numbers: a finite number read from text reads back from its own text to 14 digits, and the
// whole-number reader agrees with the number reader.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core.hpp"
#include "fuzz_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::optional<double> n = engine::to_number(text);
  const std::optional<long long> whole = engine::to_integer(text);
  if (whole) {
    fuzz::require(n.has_value() && *n == static_cast<double>(*whole),
                  "a whole number is the number the text reads as");
  }
  if (!n) return 0;
  if (!std::isfinite(*n)) {
    fuzz::require(!std::isnan(*n), "no text reads as NaN");
    return 0;
  }
  const std::optional<double> back = engine::to_number(engine::num_to_string(*n));
  fuzz::require(back.has_value(), "a number's text reads back");
  fuzz::require(std::abs(*back - *n) <= 1e-13 * std::max(1.0, std::abs(*n)),
                "it reads back as the same number");
  return 0;
}
