// Positions and directions. A Vec3 is a position in node units; node positions are whole
// numbers (NodePos). Facing values 0..3 mean +z, +x, -z, -x.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct NodePos {
  int x = 0;
  int y = 0;
  int z = 0;
  friend auto operator<=>(const NodePos&, const NodePos&) = default;
  NodePos operator+(const NodePos& o) const { return {x + o.x, y + o.y, z + o.z}; }
  NodePos operator-(const NodePos& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double f) const { return {x * f, y * f, z * f}; }
  Vec3 operator/(double f) const { return {x / f, y / f, z / f}; }
  [[nodiscard]] double length() const;
  [[nodiscard]] Vec3 normalized() const;  // the zero vector stays zero
  [[nodiscard]] Vec3 floored() const;
  [[nodiscard]] Vec3 rounded() const;  // halves away from zero
  // The node that holds this point: each coordinate to the nearest whole number, halves up
  // (floor(v + 0.5)), so -0.5 is in node 0 and 0.5 in node 1.
  [[nodiscard]] NodePos node() const;
  static Vec3 of(const NodePos& p) { return {double(p.x), double(p.y), double(p.z)}; }
};

[[nodiscard]] double distance(const Vec3& a, const Vec3& b);

// "(x,y,z)" with number texts: (10,-3,42), (45,3.5,-4.1).
[[nodiscard]] std::string pos_text(const Vec3& p);
[[nodiscard]] std::string pos_text(const NodePos& p);

// A position from "x,y,z": three finite numbers (to_number texts, spaces around each
// allowed); nothing for any other text.
[[nodiscard]] std::optional<Vec3> parse_coords(std::string_view text);
// The same from three texts already apart, such as the words of a command; nothing unless
// there are exactly three and each is a finite number.
[[nodiscard]] std::optional<Vec3> coords_from_words(const std::vector<std::string>& words);

// Facing from a horizontal direction: +z 0, +x 1, -z 2, -x 3; ties go to z.
[[nodiscard]] int facing_from_dir(const Vec3& dir);
[[nodiscard]] NodePos dir_from_facing(int facing);
// Wall mounting from a direction toward the wall: 0 ceiling (+y), 1 floor (-y), 2 +x, 3 -x,
// 4 +z, 5 -z; the largest component decides.
[[nodiscard]] int mounting_from_dir(const Vec3& dir);
[[nodiscard]] NodePos dir_from_mounting(int mounting);

}  // namespace engine
