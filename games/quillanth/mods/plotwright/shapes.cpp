#include "plotwright/shapes.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

namespace {

// Within radius r of the centre: d2 <= r^2 + r, which rounds the surface out evenly.
bool within_radius(long long d2, long long r) {
  return r >= 0 && d2 <= r * r + r;
}

// Within the shell of radius r: within r, and for r >= 1 not within r - 1.
bool within_shell(long long d2, long long r, bool hollow) {
  return within_radius(d2, r) && !(hollow && r >= 1 && within_radius(d2, r - 1));
}

// Writes the cells of a shape inside its bounding box, for which inside(x, y, z) holds; the
// box was prepared.
template <class Inside>
CountResult write_shape(Server& server, const Box& bounds, const std::string& node,
                        Inside&& inside) {
  engine::RegionBuffer write = engine::RegionBuffer::blank(to_pos(bounds.lo), to_pos(bounds.hi));
  const engine::ContentId id = written_id(server.map(), node);
  std::size_t i = 0;
  for (long long z = bounds.lo.z; z <= bounds.hi.z; ++z)
    for (long long y = bounds.lo.y; y <= bounds.hi.y; ++y)
      for (long long x = bounds.lo.x; x <= bounds.hi.x; ++x, ++i) {
        if (inside(x, y, z)) write.content[i] = id;
      }
  return write_within_hook_cap(server, write);
}

// The volume cap on the bounding box, the world limit and loading, then the shape.
template <class Inside>
CountResult add_shape(Server& server, const Box& bounds, const std::string& node, Inside&& inside) {
  if (auto refusal = prepare(server, volume_of(bounds), {bounds})) {
    return CountResult::failure(*refusal);
  }
  return write_shape(server, bounds, node, inside);
}

CountResult sphere(Server& server, const Pos& centre, long long r, const std::string& node,
                   bool hollow) {
  ENGINE_ASSERT(r >= 0);
  const WidePos c = wide(centre);
  const Box bounds{{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
  return add_shape(server, bounds, node, [&](long long x, long long y, long long z) {
    const long long dx = x - c.x;
    const long long dy = y - c.y;
    const long long dz = z - c.z;
    return within_shell(dx * dx + dy * dy + dz * dz, r, hollow);
  });
}

// The sphere of |r|, its upper half for r > 0 and its lower half for r < 0.
CountResult dome(Server& server, const Pos& centre, long long r, const std::string& node,
                 bool hollow) {
  const long long radius = std::llabs(r);
  const WidePos c = wide(centre);
  const Box bounds{{c.x - radius, r >= 0 ? c.y : c.y - radius, c.z - radius},
                   {c.x + radius, r >= 0 ? c.y + radius : c.y, c.z + radius}};
  return add_shape(server, bounds, node, [&](long long x, long long y, long long z) {
    const long long dx = x - c.x;
    const long long dy = y - c.y;
    const long long dz = z - c.z;
    return within_shell(dx * dx + dy * dy + dz * dz, radius, hollow);
  });
}

// The box of |length| cells from start along the axis, toward its sign, widened by w on the
// other two axes.
Box along(const Pos& start, Axis axis, long long length, long long w) {
  const WidePos s = wide(start);
  Box box{{s.x - w, s.y - w, s.z - w}, {s.x + w, s.y + w, s.z + w}};
  const long long end = coord(s, axis) + (length > 0 ? length - 1 : length + 1);
  coord(box.lo, axis) = std::min(coord(s, axis), end);
  coord(box.hi, axis) = std::max(coord(s, axis), end);
  return box;
}

// The offsets from start of a cell on the two axes other than axis, and along it.
struct AxisOffsets {
  long long along;
  long long u;
  long long v;
};

AxisOffsets offsets(const WidePos& start, Axis axis, long long x, long long y, long long z) {
  const long long dx = x - start.x;
  const long long dy = y - start.y;
  const long long dz = z - start.z;
  switch (axis) {
    case Axis::x:
      return {dx, dy, dz};
    case Axis::y:
      return {dy, dx, dz};
    case Axis::z:
      break;
  }
  return {dz, dx, dy};
}

CountResult cylinder(Server& server, const Pos& start, Axis axis, long long length, long long r,
                     const std::string& node, bool hollow) {
  ENGINE_ASSERT(r >= 0);
  if (length == 0) return 0LL;
  const WidePos s = wide(start);
  return add_shape(server, along(start, axis, length, r), node,
                   [&](long long x, long long y, long long z) {
                     const AxisOffsets d = offsets(s, axis, x, y, z);
                     return within_shell(d.u * d.u + d.v * d.v, r, hollow);
                   });
}

// |h| layers from start along the axis toward its sign, the i-th a square of half side
// |h| - 1 - i.
CountResult pyramid(Server& server, const Pos& start, Axis axis, long long h,
                    const std::string& node) {
  if (h == 0) return 0LL;
  const long long height = std::llabs(h);
  const WidePos s = wide(start);
  return add_shape(server, along(start, axis, h, height - 1), node,
                   [&](long long x, long long y, long long z) {
                     const AxisOffsets d = offsets(s, axis, x, y, z);
                     const long long half = height - 1 - std::llabs(d.along);
                     return std::llabs(d.u) <= half && std::llabs(d.v) <= half;
                   });
}

// A walk in the horizontal plane from start along +x, +z, -x, -z in turn, the k-th segment
// ceil(k / 2) * (space + 1) cells long, until it would leave the square of half side
// side / 2; every cell it visits gets a column of height nodes.
CountResult spiral(Server& server, const Pos& start, long long side, long long height,
                   long long space, const std::string& node) {
  ENGINE_ASSERT(side >= 0 && height >= 0 && space >= 0);
  if (side == 0 || height == 0) return 0LL;
  const long long half = side / 2;
  const WidePos s = wide(start);
  const Box bounds{{s.x - half, s.y, s.z - half}, {s.x + half, s.y + height - 1, s.z + half}};
  if (auto refusal = prepare(server, volume_of(bounds), {bounds})) {
    return CountResult::failure(*refusal);
  }
  // The visited columns, by offset from the square's low corner.
  const long long width = 2 * half + 1;
  std::vector<bool> visited(static_cast<std::size_t>(width * width), false);
  auto visit = [&](long long dx, long long dz) {
    visited[static_cast<std::size_t>((dz + half) * width + dx + half)] = true;
  };
  constexpr std::array<std::array<int, 2>, 4> steps{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
  long long dx = 0;
  long long dz = 0;
  visit(0, 0);
  for (long long k = 1; std::llabs(dx) <= half && std::llabs(dz) <= half; ++k) {
    const auto& step = steps[static_cast<std::size_t>((k - 1) % 4)];
    const long long length = saturating_mul((k + 1) / 2, space + 1);
    for (long long n = 0; n < length; ++n) {
      dx += step[0];
      dz += step[1];
      if (std::llabs(dx) > half || std::llabs(dz) > half) break;
      visit(dx, dz);
    }
  }
  return write_shape(server, bounds, node, [&](long long x, long long /*y*/, long long z) {
    return visited[static_cast<std::size_t>((z - s.z + half) * width + (x - s.x + half))];
  });
}

}  // namespace

void load_shapes(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright_table(env);
  table.sphere = [](Server& server, const Pos& c, long long r, const std::string& node) {
    return sphere(server, c, r, node, false);
  };
  table.hollow_sphere = [](Server& server, const Pos& c, long long r, const std::string& node) {
    return sphere(server, c, r, node, true);
  };
  table.dome = [](Server& server, const Pos& c, long long r, const std::string& node) {
    return dome(server, c, r, node, false);
  };
  table.hollow_dome = [](Server& server, const Pos& c, long long r, const std::string& node) {
    return dome(server, c, r, node, true);
  };
  table.cylinder = [](Server& server, const Pos& start, Axis axis, long long length, long long r,
                      const std::string& node) {
    return cylinder(server, start, axis, length, r, node, false);
  };
  table.hollow_cylinder = [](Server& server, const Pos& start, Axis axis, long long length,
                             long long r, const std::string& node) {
    return cylinder(server, start, axis, length, r, node, true);
  };
  table.pyramid = &pyramid;
  table.spiral = &spiral;
}

}  // namespace quillanth::plotwright
