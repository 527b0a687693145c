#include "plotwright/transform.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

namespace {

using engine::RegionBuffer;

// What a turn does to param2: the new value by the old one, for facing nodes (0..3) and
// wall-mounted nodes (0..5). Other values stay.
struct Param2Turn {
  std::array<std::uint8_t, 4> facing;
  std::array<std::uint8_t, 6> wall;
};

// A quarter turn about y (+z to +x), and the mirrors and the x-z transposition.
constexpr Param2Turn quarter_about_y{{1, 2, 3, 0}, {0, 1, 5, 4, 2, 3}};
constexpr Param2Turn flip_along_x{{0, 3, 2, 1}, {0, 1, 3, 2, 4, 5}};
constexpr Param2Turn flip_along_y{{0, 1, 2, 3}, {1, 0, 2, 3, 4, 5}};
constexpr Param2Turn flip_along_z{{2, 1, 0, 3}, {0, 1, 2, 3, 5, 4}};
constexpr Param2Turn swap_x_z{{1, 0, 3, 2}, {0, 1, 4, 5, 2, 3}};

// How each content id uses param2, asked of the registry once per id.
class Param2Uses {
 public:
  explicit Param2Uses(const engine::Registry& registry)
      : registry_(registry),
        known_(std::size_t{1} << 16, false),
        uses_(std::size_t{1} << 16, engine::Param2Use::none) {}
  engine::Param2Use operator()(engine::ContentId id) {
    if (!known_[id]) {
      known_[id] = true;
      const engine::NodeDef* def = registry_.node_by_id(id);
      uses_[id] = def != nullptr ? def->param2_use : engine::Param2Use::none;
    }
    return uses_[id];
  }

 private:
  const engine::Registry& registry_;
  std::vector<bool> known_;
  std::vector<engine::Param2Use> uses_;
};

bool turns_with_the_node(engine::Param2Use use) {
  return use == engine::Param2Use::facing || use == engine::Param2Use::wall_mounted;
}

// The param2 of a cell after a turn.
std::uint8_t turned_param2(engine::Param2Use use, std::uint8_t param2, const Param2Turn& turn) {
  if (use == engine::Param2Use::facing && param2 < 4) return turn.facing[param2];
  if (use == engine::Param2Use::wall_mounted && param2 < 6) return turn.wall[param2];
  return param2;
}

void turn_param2(RegionBuffer& region, const engine::Registry& registry, const Param2Turn& turn) {
  Param2Uses uses(registry);
  for (std::size_t i = 0; i < region.cells(); ++i) {
    region.param2[i] = turned_param2(uses(region.content[i]), region.param2[i], turn);
  }
}

// The cells of src at new offsets: to(offset in src) gives the offset in a box of size at the
// same low corner. Metadata and timers go with their cells.
template <class To>
RegionBuffer remapped(const RegionBuffer& src, const Pos& size, To&& to) {
  RegionBuffer dst = RegionBuffer::blank(src.lo, src.lo + size - Pos{1, 1, 1});
  std::size_t i = 0;
  for (int z = 0; z < src.size.z; ++z)
    for (int y = 0; y < src.size.y; ++y)
      for (int x = 0; x < src.size.x; ++x, ++i) {
        const std::size_t j = dst.index(to(Pos{x, y, z}));
        dst.content[j] = src.content[i];
        dst.param1[j] = src.param1[i];
        dst.param2[j] = src.param2[i];
      }
  for (const auto& [index, meta] : src.meta)
    dst.meta.emplace(dst.index(to(src.offset(index))), meta);
  for (const auto& [index, timer] : src.timers) {
    dst.timers.emplace(dst.index(to(src.offset(index))), timer);
  }
  return dst;
}

// One quarter turn about an axis, the low corner kept: about y +z turns to +x, about x +y to
// +z, about z +x to +y.
RegionBuffer quarter_turn(const RegionBuffer& src, Axis axis, const engine::Registry& registry) {
  const Pos s = src.size;
  switch (axis) {
    case Axis::y: {
      RegionBuffer dst = remapped(src, {s.z, s.y, s.x}, [&](const Pos& d) {
        return Pos{d.z, d.y, s.x - 1 - d.x};
      });
      turn_param2(dst, registry, quarter_about_y);
      return dst;
    }
    case Axis::x:
      return remapped(src, {s.x, s.z, s.y}, [&](const Pos& d) {
        return Pos{d.x, s.z - 1 - d.z, d.y};
      });
    case Axis::z:
      break;
  }
  return remapped(src, {s.y, s.x, s.z}, [&](const Pos& d) { return Pos{s.y - 1 - d.y, d.x, d.z}; });
}

// Air over the cells of old that keep does not cover.
RegionBuffer air_outside(const Box& old, const Box& keep) {
  RegionBuffer air = RegionBuffer::blank(to_pos(old.lo), to_pos(old.hi));
  std::size_t i = 0;
  for (long long z = old.lo.z; z <= old.hi.z; ++z)
    for (long long y = old.lo.y; y <= old.hi.y; ++y)
      for (long long x = old.lo.x; x <= old.hi.x; ++x, ++i) {
        if (!overlaps(keep, Box{{x, y, z}, {x, y, z}})) air.content[i] = engine::content_air;
      }
  return air;
}

// The hook cap over a write and the air it leaves behind, then both writes; the count of the
// first.
CountResult write_with_air(Server& server, const RegionBuffer& write, const RegionBuffer& air) {
  engine::Map& map = server.map();
  const long long hooked = hooked_cells(map, write) + hooked_cells(map, air);
  if (auto refusal = hook_refusal(server, hooked)) return CountResult::failure(*refusal);
  const long long count = map.write_region(write, engine::RegionWrite::set);
  map.write_region(air, engine::RegionWrite::set);
  return count;
}

// A region replaced by a new box at the same low corner (transpose, rotate).
MovedResult reshape(Server& server, const Box& old, const RegionBuffer& reshaped) {
  const Box box = box_of(reshaped.lo, reshaped.hi());
  CountResult count = write_with_air(server, reshaped, air_outside(old, box));
  if (!count) return MovedResult::failure(count.error());
  return MovedRegion{*count, reshaped.lo, reshaped.hi()};
}

// Whether no cell of either box holds a node with a hook, so a copy between them runs none
// and stays within the hook cap.
bool without_hooks(const engine::Map& map, const Box& source, const Box& target) {
  return !map.holds_hooked_nodes(to_pos(source.lo), to_pos(source.hi)) &&
         !map.holds_hooked_nodes(to_pos(target.lo), to_pos(target.hi));
}

CountResult copy(Server& server, const Pos& p1, const Pos& p2, Axis axis, long long amount) {
  const Box source = box_of(p1, p2);
  const Box target = shifted(source, axis, amount);
  if (auto refusal = prepare(server, volume_of(source), {target, source})) {
    return CountResult::failure(*refusal);
  }
  engine::Map& map = server.map();
  if (without_hooks(map, source, target)) {
    return map.copy_region(to_pos(source.lo), to_pos(source.hi), to_pos(target.lo));
  }
  RegionBuffer region = map.read_region(p1, p2, engine::RegionData::with_meta);
  region.lo = to_pos(target.lo);
  return write_within_hook_cap(server, region);
}

CountResult move(Server& server, const Pos& p1, const Pos& p2, Axis axis, long long amount) {
  const Box source = box_of(p1, p2);
  const Box target = shifted(source, axis, amount);
  if (auto refusal = prepare(server, volume_of(source), {target, source})) {
    return CountResult::failure(*refusal);
  }
  engine::Map& map = server.map();
  if (without_hooks(map, source, target)) {
    // Neither the copy nor the air over what it leaves runs a hook.
    const long long count =
        map.copy_region(to_pos(source.lo), to_pos(source.hi), to_pos(target.lo));
    map.write_region(air_outside(source, target), engine::RegionWrite::set);
    return count;
  }
  RegionBuffer region = map.read_region(p1, p2, engine::RegionData::with_meta);
  region.lo = to_pos(target.lo);
  return write_with_air(server, region, air_outside(source, target));
}

// |count| copies side by side, the i-th shifted by i sides of the region toward count's sign.
CountResult stack(Server& server, const Pos& p1, const Pos& p2, Axis axis, long long count) {
  if (count == 0) return 0LL;
  const Box source = box_of(p1, p2);
  const long long step = (count > 0 ? 1 : -1) * coord(size_of(source), axis);
  const long long copies = std::llabs(count);
  const Box all = hull(shifted(source, axis, step), shifted(source, axis, step * copies));
  if (auto refusal = prepare(server, saturating_mul(volume_of(source), copies), {all, source})) {
    return CountResult::failure(*refusal);
  }
  engine::Map& map = server.map();
  if (without_hooks(map, source, all)) {
    // No copy runs a hook, so none changes the source the next one reads.
    long long written = 0;
    for (long long i = 1; i <= copies; ++i) {
      written += map.copy_region(p1, p2, to_pos(shifted(source, axis, step * i).lo));
    }
    return written;
  }
  RegionBuffer region = map.read_region(p1, p2, engine::RegionData::with_meta);
  long long hooked = 0;
  for (long long i = 1; i <= copies; ++i) {
    region.lo = to_pos(shifted(source, axis, step * i).lo);
    hooked += hooked_cells(map, region);
  }
  if (auto refusal = hook_refusal(server, hooked)) return CountResult::failure(*refusal);
  long long written = 0;
  for (long long i = 1; i <= copies; ++i) {
    region.lo = to_pos(shifted(source, axis, step * i).lo);
    written += map.write_region(region, engine::RegionWrite::set);
  }
  return written;
}

// Each cell p becomes the factor^3 cells from p1 + (p - p1) * factor.
MovedResult scale(Server& server, const Pos& p1, const Pos& p2, long long factor) {
  ENGINE_ASSERT(factor >= 1);
  const Box source = box_of(p1, p2);
  const long long estimate =
      saturating_mul(volume_of(source), saturating_mul(factor, saturating_mul(factor, factor)));
  if (auto refusal = volume_refusal(server, estimate)) return MovedResult::failure(*refusal);
  // Within the cap every factor and side is small, so the corners cannot overflow.
  const WidePos o = wide(p1);
  auto corner = [&](const WidePos& c, long long extra) {
    return WidePos{o.x + (c.x - o.x) * factor + extra, o.y + (c.y - o.y) * factor + extra,
                   o.z + (c.z - o.z) * factor + extra};
  };
  const WidePos first = corner(source.lo, 0);
  const WidePos second = corner(source.hi, factor - 1);
  const Box target{first, second};
  if (auto refusal = prepare(server, estimate, {target, source})) {
    return MovedResult::failure(*refusal);
  }
  const RegionBuffer region = server.map().read_region(p1, p2, engine::RegionData::with_meta);
  RegionBuffer write = RegionBuffer::blank(to_pos(first), to_pos(second));
  const auto k = static_cast<int>(factor);
  std::size_t j = 0;
  for (int z = 0; z < write.size.z; ++z)
    for (int y = 0; y < write.size.y; ++y)
      for (int x = 0; x < write.size.x; ++x, ++j) {
        const std::size_t i = region.index({x / k, y / k, z / k});
        write.content[j] = region.content[i];
        write.param1[j] = region.param1[i];
        write.param2[j] = region.param2[i];
      }
  // Every cell of a block gets the metadata and timer of the cell it came from.
  auto spread = [&](const auto& from, auto& to) {
    for (const auto& [index, value] : from) {
      const Pos d = region.offset(index);
      for (int z = 0; z < k; ++z)
        for (int y = 0; y < k; ++y)
          for (int x = 0; x < k; ++x) {
            to.emplace(write.index({d.x * k + x, d.y * k + y, d.z * k + z}), value);
          }
    }
  };
  spread(region.meta, write.meta);
  spread(region.timers, write.timers);
  CountResult count = write_within_hook_cap(server, write);
  if (!count) return MovedResult::failure(count.error());
  return MovedRegion{*count, to_pos(first), to_pos(second)};
}

MovedResult transpose(Server& server, const Pos& p1, const Pos& p2, Axis a, Axis b) {
  ENGINE_ASSERT(a != b);
  const Box source = box_of(p1, p2);
  WidePos size = size_of(source);
  std::swap(coord(size, a), coord(size, b));
  const Box target = box_at(source.lo, size);
  if (auto refusal = prepare(server, volume_of(source), {target, source})) {
    return MovedResult::failure(*refusal);
  }
  const RegionBuffer region = server.map().read_region(p1, p2, engine::RegionData::with_meta);
  Pos new_size = region.size;
  std::swap(coord(new_size, a), coord(new_size, b));
  RegionBuffer turned = remapped(region, new_size, [&](Pos d) {
    std::swap(coord(d, a), coord(d, b));
    return d;
  });
  if ((a == Axis::x && b == Axis::z) || (a == Axis::z && b == Axis::x)) {
    turn_param2(turned, server.registry(), swap_x_z);
  }
  return reshape(server, source, turned);
}

CountResult flip(Server& server, const Pos& p1, const Pos& p2, Axis axis) {
  const Box source = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(source), {source})) {
    return CountResult::failure(*refusal);
  }
  const RegionBuffer region = server.map().read_region(p1, p2, engine::RegionData::with_meta);
  const int side = coord(region.size, axis);
  RegionBuffer flipped = remapped(region, region.size, [&](Pos d) {
    coord(d, axis) = side - 1 - coord(d, axis);
    return d;
  });
  turn_param2(flipped, server.registry(),
              axis == Axis::x   ? flip_along_x
              : axis == Axis::y ? flip_along_y
                                : flip_along_z);
  return write_within_hook_cap(server, flipped);
}

// Quarter turns of a multiple of 90 degrees, in 0..3.
int quarter_turns(long long angle) {
  ENGINE_ASSERT(angle % 90 == 0);
  return static_cast<int>(((angle / 90) % 4 + 4) % 4);
}

MovedResult rotate(Server& server, const Pos& p1, const Pos& p2, Axis axis, long long angle) {
  const int turns = quarter_turns(angle);
  const Box source = box_of(p1, p2);
  if (auto refusal = volume_refusal(server, volume_of(source))) {
    return MovedResult::failure(*refusal);
  }
  if (turns == 0) return MovedRegion{volume_of(source), to_pos(source.lo), to_pos(source.hi)};
  WidePos size = size_of(source);
  if (turns % 2 == 1) {
    const Axis u = axis == Axis::x ? Axis::y : Axis::x;
    const Axis v = axis == Axis::z ? Axis::y : Axis::z;
    std::swap(coord(size, u), coord(size, v));
  }
  const Box target = box_at(source.lo, size);
  if (auto refusal = prepare(server, volume_of(source), {target, source})) {
    return MovedResult::failure(*refusal);
  }
  RegionBuffer turned = server.map().read_region(p1, p2, engine::RegionData::with_meta);
  for (int t = 0; t < turns; ++t) turned = quarter_turn(turned, axis, server.registry());
  return reshape(server, source, turned);
}

// Facing and wall-mounted nodes turned in place about the vertical axis, without hooks.
CountResult orient(Server& server, const Pos& p1, const Pos& p2, long long angle) {
  const int turns = quarter_turns(angle);
  const Box source = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(source), {source})) {
    return CountResult::failure(*refusal);
  }
  engine::Map& map = server.map();
  RegionBuffer region = map.read_region(p1, p2);
  Param2Uses uses(server.registry());
  long long count = 0;
  for (std::size_t i = 0; i < region.cells(); ++i) {
    const engine::Param2Use use = uses(region.content[i]);
    if (!turns_with_the_node(use)) {
      region.content[i] = engine::content_ignore;
      continue;
    }
    ++count;
    for (int t = 0; t < turns; ++t) {
      region.param2[i] = turned_param2(use, region.param2[i], quarter_about_y);
    }
  }
  if (turns != 0) map.write_region(region, engine::RegionWrite::swap);
  return count;
}

}  // namespace

void load_transform(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright_table(env);
  table.copy = &copy;
  table.move = &move;
  table.stack = &stack;
  table.scale = &scale;
  table.transpose = &transpose;
  table.flip = &flip;
  table.rotate = &rotate;
  table.orient = &orient;
}

}  // namespace quillanth::plotwright
