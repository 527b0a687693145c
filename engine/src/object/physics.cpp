// Movement with collision against nodes, and line of sight.
//
// Node n covers [n - 0.5, n + 0.5) on each axis. A box touching a node's face without
// overlapping it is not inside it, so an object resting on the ground slides along it
// freely; the small tolerance keeps exact contacts from counting as overlaps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/server.hpp"
#include "object/object_local.hpp"

namespace engine {

namespace {

constexpr double contact_tolerance = 1e-9;
// The farthest an object moves along one axis in one step; faster ones are slowed to this,
// which bounds the cells one step looks at.
constexpr double max_axis_move = 64.0;

using Axes = std::array<double, 3>;

// The lowest and highest cell a span [lo, hi] overlaps.
int first_cell(double lo) {
  return static_cast<int>(std::floor(lo - 0.5 + contact_tolerance)) + 1;
}
int last_cell(double hi) {
  return static_cast<int>(std::ceil(hi + 0.5 - contact_tolerance)) - 1;
}

struct AxisMove {
  double pos = 0;
  bool blocked = false;
};

// Whether any cell of the slab at coordinate n along axis a, over the box's span on the
// other two axes, blocks.
bool slab_blocks(const Map& map, int a, int n, const std::array<int, 3>& from,
                 const std::array<int, 3>& to) {
  const int b = (a + 1) % 3;
  const int c = (a + 2) % 3;
  std::array<int, 3> cell{};
  cell[a] = n;
  for (int i = from[b]; i <= to[b]; ++i) {
    cell[b] = i;
    for (int j = from[c]; j <= to[c]; ++j) {
      cell[c] = j;
      if (object_detail::cell_blocks(map, NodePos{cell[0], cell[1], cell[2]})) return true;
    }
  }
  return false;
}

// A box falling with its bottom inside the blocking slab at y = n (above the slab's bottom
// face): blocked there, and lifted to rest on the slab's top face when the cells it would then
// occupy are free; otherwise it stays where it is.
AxisMove lift_onto_cell(const Map& map, const Axes& pos, const std::array<double, 6>& box, int n,
                        const std::array<int, 3>& from, const std::array<int, 3>& to) {
  const double lifted = (n + 0.5) - box[1];
  for (int m = n + 1; m <= last_cell(lifted + box[4]); ++m) {
    if (slab_blocks(map, 1, m, from, to)) return {pos[1], true};
  }
  return {lifted, true};
}

// The cells a box at pos overlaps, from and to inclusive on each axis.
struct BoxCells {
  std::array<int, 3> from{};
  std::array<int, 3> to{};
};

BoxCells cells_of(const Axes& pos, const std::array<double, 6>& box) {
  BoxCells cells;
  for (int i = 0; i < 3; ++i) {
    cells.from[i] = first_cell(pos[i] + box[i]);
    cells.to[i] = last_cell(pos[i] + box[i + 3]);
  }
  return cells;
}

// Moves the box of an object at pos by d (non-zero) along axis a and stops it at the first
// blocking slab in its way. A downward move never carries the box through a blocking cell its
// bottom is already in. A move that enters no new slab looks at no cell.
AxisMove sweep(const Map& map, const Axes& pos, const std::array<double, 6>& box, int a, double d) {
  if (d > 0) {
    const double hi = pos[a] + box[a + 3];
    const int start = static_cast<int>(std::ceil(hi + 0.5 - contact_tolerance));
    const int end = last_cell(hi + d);
    if (start > end) return {pos[a] + d, false};
    const BoxCells cells = cells_of(pos, box);
    for (int n = start; n <= end; ++n) {
      if (slab_blocks(map, a, n, cells.from, cells.to)) return {(n - 0.5) - box[a + 3], true};
    }
  } else {
    const double lo = pos[a] + box[a];
    const int bottom = first_cell(lo);
    // A bottom on the bottom face of its cell (a box resting on the cell below) is not
    // inside that cell.
    const bool bottom_inside = a == 1 && lo - (bottom - 0.5) > contact_tolerance;
    const int start = static_cast<int>(std::floor(lo - 0.5 + contact_tolerance));
    const int end = first_cell(lo + d);
    if (!bottom_inside && start < end) return {pos[a] + d, false};
    const BoxCells cells = cells_of(pos, box);
    if (bottom_inside && slab_blocks(map, a, bottom, cells.from, cells.to)) {
      return lift_onto_cell(map, pos, box, bottom, cells.from, cells.to);
    }
    for (int n = start; n >= end; --n) {
      if (slab_blocks(map, a, n, cells.from, cells.to)) return {(n + 0.5) - box[a], true};
    }
  }
  return {pos[a] + d, false};
}

// A component that overflowed stops rather than poisoning the position.
double finite_or_zero(double v) {
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

namespace object_detail {

bool cell_blocks(const Map& map, const NodePos& pos) {
  const ContentId id = map.get_content(pos);
  if (id == content_air) return false;
  if (id == content_ignore) return true;
  const NodeDef* def = map.registry().node_by_id(id);
  return def == nullptr || def->solid;
}

}  // namespace object_detail

void ObjectStore::move_with_physics(Object& object, double dtime) {
  const Vec3 v = object.velocity + object.acceleration * dtime;
  Axes vel{finite_or_zero(v.x), finite_or_zero(v.y), finite_or_zero(v.z)};
  object.touching_ground = false;
  if (!object.properties.physical) {
    object.velocity = {vel[0], vel[1], vel[2]};
    place_entity(object, clamp_to_world_limit(object.pos + object.velocity * dtime));
    return;
  }
  const Map& map = server_.map();
  Axes pos{object.pos.x, object.pos.y, object.pos.z};
  // Vertical first, so a walker on the ground is lifted clear of it before moving sideways.
  for (const int a : {1, 0, 2}) {
    const double d = std::clamp(vel[a] * dtime, -max_axis_move, max_axis_move);
    if (d == 0) continue;
    const AxisMove moved = sweep(map, pos, object.properties.collisionbox, a, d);
    pos[a] = moved.pos;
    if (moved.blocked) {
      vel[a] = 0;
      if (a == 1 && d < 0) object.touching_ground = true;
    }
  }
  object.velocity = {vel[0], vel[1], vel[2]};
  place_entity(object, clamp_to_world_limit({pos[0], pos[1], pos[2]}));
}

bool ObjectStore::line_of_sight(const Vec3& p1, const Vec3& p2) const {
  if (!object_detail::valid_position(p1) || !object_detail::valid_position(p2)) return false;
  const Map& map = server_.map();
  const NodePos start = p1.node();
  const NodePos end = p2.node();
  std::array<int, 3> cell{start.x, start.y, start.z};
  const std::array<int, 3> last{end.x, end.y, end.z};
  auto clear = [&] { return map.get_content(NodePos{cell[0], cell[1], cell[2]}) == content_air; };
  if (!clear()) return false;

  // Amanatides-Woo: t runs from 0 at p1 to 1 at p2; t_max is where the segment leaves the
  // current cell on each axis, t_delta the length of one cell in t.
  const Axes from{p1.x, p1.y, p1.z};
  const Axes span{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
  std::array<int, 3> step{};
  Axes t_max{};
  Axes t_delta{};
  constexpr double never = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (span[i] > 0) {
      step[i] = 1;
      t_max[i] = (cell[i] + 0.5 - from[i]) / span[i];
      t_delta[i] = 1.0 / span[i];
    } else if (span[i] < 0) {
      step[i] = -1;
      t_max[i] = (cell[i] - 0.5 - from[i]) / span[i];
      t_delta[i] = -1.0 / span[i];
    } else {
      t_max[i] = never;
      t_delta[i] = never;
    }
  }
  // Each move changes one coordinate by one toward the end, so this many moves reach it.
  long long moves_left = 0;
  for (int i = 0; i < 3; ++i) moves_left += std::llabs(static_cast<long long>(last[i]) - cell[i]);
  while (cell != last && moves_left-- > 0) {
    // Ties go to the lowest axis, so the order of cells is the same everywhere.
    int a = 0;
    if (t_max[1] < t_max[a]) a = 1;
    if (t_max[2] < t_max[a]) a = 2;
    // Past the end: rounding put the end cell's boundary a hair beyond t = 1.
    if (t_max[a] > 1.0 + contact_tolerance) break;
    cell[a] += step[a];
    t_max[a] += t_delta[a];
    if (!clear()) return false;
  }
  return true;
}

}  // namespace engine
