// The world's extent.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/map.hpp"

namespace engine {

namespace {

bool coordinate_within(double v) {
  // The bound is inclusive, and NaN and infinity count as outside.
  return std::isfinite(v) && std::abs(v) <= world_limit;
}

}  // namespace

bool within_world_limit(const NodePos& pos) {
  // Compared as 64-bit values: negating the smallest int would overflow.
  for (const long long v : {pos.x, pos.y, pos.z}) {
    if (std::llabs(v) > world_limit) return false;
  }
  return true;
}

bool point_within_world_limit(const Vec3& pos) {
  return coordinate_within(pos.x) && coordinate_within(pos.y) && coordinate_within(pos.z);
}

Vec3 clamp_to_world_limit(const Vec3& pos) {
  // std::clamp would return NaN unchanged and turn an infinity into the limit itself, so neither
  // may reach it.
  ENGINE_ASSERT(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z));
  constexpr double limit = world_limit;
  // Each axis is cut on its own: if the limit were 100, (150, 20, -300) would become (100, 20,
  // -100).
  return {std::clamp(pos.x, -limit, limit), std::clamp(pos.y, -limit, limit),
          std::clamp(pos.z, -limit, limit)};
}

std::string beyond_world_limit_text(const Vec3& pos) {
  return pos_text(pos) + " lies beyond the world limit of " + std::to_string(world_limit) +
         " nodes from the origin on each axis";
}

}  // namespace engine
