#include "engine/vec.hpp"

#include <cmath>
#include <limits>

#include "engine/core.hpp"

namespace engine {

namespace {

// Rounds to the nearest whole number with halves going up (-0.5 -> 0, 0.5 -> 1), so a point
// on a node's boundary always belongs to the same node. Out-of-range values clamp and NaN
// gives 0, rather than an undefined conversion.
int node_coordinate(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::floor(v + 0.5);
  constexpr double low = std::numeric_limits<int>::min();
  constexpr double high = std::numeric_limits<int>::max();
  if (r <= low) return std::numeric_limits<int>::min();
  if (r >= high) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

int wrap(int value, int count) {
  return ((value % count) + count) % count;
}

}  // namespace

double Vec3::length() const {
  return std::sqrt(x * x + y * y + z * z);
}

Vec3 Vec3::normalized() const {
  const double len = length();
  if (len == 0) return {};
  return *this / len;
}

Vec3 Vec3::floored() const {
  return {std::floor(x), std::floor(y), std::floor(z)};
}

Vec3 Vec3::rounded() const {
  return {std::round(x), std::round(y), std::round(z)};
}

NodePos Vec3::node() const {
  return {node_coordinate(x), node_coordinate(y), node_coordinate(z)};
}

double distance(const Vec3& a, const Vec3& b) {
  return (a - b).length();
}

std::string pos_text(const Vec3& p) {
  return "(" + num_to_string(p.x) + "," + num_to_string(p.y) + "," + num_to_string(p.z) + ")";
}

std::string pos_text(const NodePos& p) {
  return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
}

std::optional<Vec3> parse_coords(std::string_view text) {
  return coords_from_words(split(text, ','));
}

std::optional<Vec3> coords_from_words(const std::vector<std::string>& words) {
  if (words.size() != 3) return std::nullopt;
  Vec3 p;
  double* fields[] = {&p.x, &p.y, &p.z};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto n = to_number(words[i]);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    *fields[i] = *n;
  }
  return p;
}

int facing_from_dir(const Vec3& dir) {
  if (std::abs(dir.x) > std::abs(dir.z)) return dir.x > 0 ? 1 : 3;
  return dir.z < 0 ? 2 : 0;
}

// Facing values outside 0..3 wrap around, as a turn by four quarters is no turn.
NodePos dir_from_facing(int facing) {
  switch (wrap(facing, 4)) {
    case 0:
      return {0, 0, 1};
    case 1:
      return {1, 0, 0};
    case 2:
      return {0, 0, -1};
    default:
      return {-1, 0, 0};
  }
}

int mounting_from_dir(const Vec3& dir) {
  const double ax = std::abs(dir.x);
  const double ay = std::abs(dir.y);
  const double az = std::abs(dir.z);
  if (ay >= ax && ay >= az) return dir.y > 0 ? 0 : 1;
  if (ax >= az) return dir.x > 0 ? 2 : 3;
  return dir.z > 0 ? 4 : 5;
}

// Mounting values outside 0..5 wrap around, so a stored bad value still names a wall.
NodePos dir_from_mounting(int mounting) {
  switch (wrap(mounting, 6)) {
    case 0:
      return {0, 1, 0};
    case 1:
      return {0, -1, 0};
    case 2:
      return {1, 0, 0};
    case 3:
      return {-1, 0, 0};
    case 4:
      return {0, 0, 1};
    default:
      return {0, 0, -1};
  }
}

}  // namespace engine
