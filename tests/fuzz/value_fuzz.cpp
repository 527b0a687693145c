// Stored values: whatever deserialize accepts, serialize writes back as text that reads as
// the same value, in the same order, and writes the same text again.
#include <cmath>
#include <cstdint>

#include "engine/value.hpp"
#include "fuzz_kit.hpp"

namespace {

// Equality that counts every NaN as equal to every other and keeps table order.
bool same(const engine::Value& a, const engine::Value& b) {
  if (a.kind() != b.kind()) return false;
  if (const auto n = a.as_number()) {
    const double m = *b.as_number();
    return (std::isnan(*n) && std::isnan(m)) || *n == m;
  }
  if (const engine::Table* ta = a.as_table()) {
    const engine::Table& tb = *b.as_table();
    if (ta->size() != tb.size()) return false;
    for (std::size_t i = 0; i < ta->size(); ++i) {
      if (!same(ta->entries()[i].first, tb.entries()[i].first) ||
          !same(ta->entries()[i].second, tb.entries()[i].second)) {
        return false;
      }
    }
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<engine::Value> value = engine::deserialize(fuzz::text_of(data, size));
  if (!value) return 0;
  const std::string written = engine::serialize(*value);
  const std::optional<engine::Value> back = engine::deserialize(written);
  fuzz::require(back.has_value(), "what serialize writes reads back");
  fuzz::require(same(*back, *value), "it reads back as the same value");
  fuzz::require(engine::serialize(*back) == written, "it writes the same text again");
  return 0;
}
