// Coordinates: a position the reader accepts is finite and reads back from the text it is
// shown as, to the 14 digits that text keeps.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core.hpp"
#include "engine/vec.hpp"
#include "fuzz_kit.hpp"

namespace {

bool close(double a, double b) {
  return std::abs(a - b) <= 1e-13 * std::max(1.0, std::abs(a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::optional<engine::Vec3> p = engine::parse_coords(text);
  if (!p) return 0;
  fuzz::require(std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z),
                "an accepted position is finite");
  const std::string shown = engine::pos_text(*p);  // "(x,y,z)"
  const std::optional<engine::Vec3> back = engine::parse_coords(shown.substr(1, shown.size() - 2));
  fuzz::require(back.has_value(), "the position text reads back");
  fuzz::require(close(back->x, p->x) && close(back->y, p->y) && close(back->z, p->z),
                "it reads back as the same position");
  return 0;
}
