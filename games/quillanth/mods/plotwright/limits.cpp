/*
 * Holds the box arithmetic, the size limits and the checked writes that the region operations
 * share. An operation calls prepare first, which refuses or loads the area, then builds its write
 * and passes it to write_within_hook_cap, which counts the cells whose node hooks would run and
 * refuses above a second limit. Boxes use long long coordinates until within_world has accepted
 * them; only then may to_pos narrow them. Refusals come back as text, and no refusal leaves a
 * partial write.
 */
#include "plotwright/limits.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/registry.hpp"
#include "engine/settings.hpp"

namespace quillanth::plotwright {

namespace {

long long limit_setting(const engine::Settings& settings, const char* key, long long fallback) {
  const std::optional<std::string> text = settings.get(key);
  if (!text) return fallback;
  const std::optional<long long> value = engine::to_integer(*text);
  // A value out of range counts as unset: "0" gives the fallback and not a limit that would refuse
  // every region.
  if (!value || *value < 1 || *value > largest_limit) return fallback;
  return *value;
}

std::string wide_text(const WidePos& p) {
  return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
}

// Set on every id that has been looked up, so a byte of 0 means "not asked yet" and a node without
// hooks is not looked up again.
constexpr std::uint8_t flag_known = 1;
constexpr std::uint8_t flag_constructed = 2;
constexpr std::uint8_t flag_destructed = 4;

// Which hooks a content id's node has, asked of the registry once per id.
class HookFlags {
 public:
  // One byte for each of 65536 ids, so a lookup is a plain index. The registry is held by
  // reference and must outlive this object.
  explicit HookFlags(const engine::Registry& registry)
      : registry_(registry), flags_(std::size_t{1} << 16, 0) {}
  std::uint8_t operator()(engine::ContentId id) {
    std::uint8_t& f = flags_[id];
    if (f == 0) {
      f = flag_known;
      // An id without a definition keeps only flag_known and counts as having no hooks.
      if (const engine::NodeDef* def = registry_.node_by_id(id)) {
        if (def->constructed) f |= flag_constructed;
        if (def->destructed) f |= flag_destructed;
      }
    }
    return f;
  }

 private:
  const engine::Registry& registry_;
  std::vector<std::uint8_t> flags_;
};

// Whether every id of a run equals the first: an or of xors, which the compiler vectorizes,
// with whole block rows unrolled.
bool all_equal(const engine::ContentId* ids, std::size_t length) {
  // Reads the first id unasked, so a run must hold at least one.
  const engine::ContentId first = ids[0];
  engine::ContentId differ = 0;
  if (length == engine::block_size) {
    for (std::size_t k = 0; k < engine::block_size; ++k) {
      differ |= static_cast<engine::ContentId>(ids[k] ^ first);
    }
  } else {
    for (std::size_t k = 0; k < length; ++k) {
      differ |= static_cast<engine::ContentId>(ids[k] ^ first);
    }
  }
  return differ == 0;
}

}  // namespace

// Widened before any arithmetic, so sums and sizes of positions do not overflow int.
WidePos wide(const Pos& p) {
  return {p.x, p.y, p.z};
}

// Returns a reference into p, which lets shifted and others change one axis in place.
long long& coord(WidePos& p, Axis axis) {
  return axis == Axis::x ? p.x : axis == Axis::y ? p.y : p.z;
}

long long coord(const WidePos& p, Axis axis) {
  return axis == Axis::x ? p.x : axis == Axis::y ? p.y : p.z;
}

int& coord(Pos& p, Axis axis) {
  return axis == Axis::x ? p.x : axis == Axis::y ? p.y : p.z;
}

int coord(const Pos& p, Axis axis) {
  return axis == Axis::x ? p.x : axis == Axis::y ? p.y : p.z;
}

// The corners may come in any order; lo is the smaller and hi the larger on each axis, both
// inclusive.
Box box_of(const Pos& p1, const Pos& p2) {
  return {{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)},
          {std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)}};
}

Box box_at(const WidePos& lo, const WidePos& size) {
  // A size of 0 would put hi below lo, which the other box functions do not expect.
  ENGINE_ASSERT(size.x >= 1 && size.y >= 1 && size.z >= 1);
  return {lo, {lo.x + size.x - 1, lo.y + size.y - 1, lo.z + size.z - 1}};
}

WidePos size_of(const Box& box) {
  // Both ends belong to the box, so a box from 3 to 3 has size 1.
  return {box.hi.x - box.lo.x + 1, box.hi.y - box.lo.y + 1, box.hi.z - box.lo.z + 1};
}

Box shifted(const Box& box, Axis axis, long long amount) {
  Box out = box;
  coord(out.lo, axis) += amount;
  coord(out.hi, axis) += amount;
  return out;
}

Box hull(const Box& a, const Box& b) {
  return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
          {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

bool overlaps(const Box& a, const Box& b) {
  // Boxes that share a single cell overlap: 0 to 4 and 4 to 8 do, 0 to 4 and 5 to 8 do not. All
  // three axes must meet.
  return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y &&
         a.lo.z <= b.hi.z && b.lo.z <= a.hi.z;
}

long long saturating_mul(long long a, long long b) {
  ENGINE_ASSERT(a >= 0 && b >= 0);
  if (a == 0 || b == 0) return 0;
  // Dividing first tests for overflow without causing it; the zero case above keeps b from being a
  // zero divisor.
  if (a > LLONG_MAX / b) return LLONG_MAX;
  return a * b;
}

long long volume_of(const Box& box) {
  const WidePos size = size_of(box);
  // Corners at opposite ends of the int range give sides of 2^32 cells, and two such sides already
  // exceed long long. The product then stays at LLONG_MAX, which is above any cap, so the region
  // is refused instead of wrapping round to a small volume.
  return saturating_mul(saturating_mul(size.x, size.y), size.z);
}

long long volume(const Pos& p1, const Pos& p2) {
  return volume_of(box_of(p1, p2));
}

bool within_world(const Box& box) {
  constexpr long long limit = engine::world_limit;
  for (const WidePos& p : {box.lo, box.hi}) {
    if (std::llabs(p.x) > limit || std::llabs(p.y) > limit || std::llabs(p.z) > limit) {
      return false;
    }
  }
  return true;
}

Pos to_pos(const WidePos& p) {
  const Pos pos{static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z)};
  // Comparing the widened result with p catches a coordinate that did not fit in an int. Callers
  // are expected to have checked within_world first.
  ENGINE_ASSERT(wide(pos) == p && engine::within_world_limit(pos));
  return pos;
}

std::string box_text(const Box& box) {
  return wide_text(box.lo) + " to " + wide_text(box.hi);
}

long long max_volume(const engine::Settings& settings) {
  return limit_setting(settings, max_volume_setting, default_max_volume);
}

long long max_hooked(const engine::Settings& settings) {
  return limit_setting(settings, max_hooked_setting, default_max_hooked);
}

std::optional<std::string> volume_refusal(const Server& server, long long estimate) {
  const long long cap = max_volume(server.settings());
  // A region of exactly the cap is allowed. The setting is read on each call, so a changed limit
  // counts from the next operation.
  if (estimate <= cap) return std::nullopt;
  return "region too large: " + std::to_string(estimate) + " nodes (limit " + std::to_string(cap) +
         ")";
}

std::optional<std::string> prepare(Server& server, long long estimate,
                                   std::initializer_list<Box> boxes) {
  // The order matters: the volume is checked before anything is loaded, so a huge region costs
  // nothing, and every box is checked against the world before the first is loaded, so a refusal
  // loads none of them. to_pos below also depends on that world check.
  if (auto refusal = volume_refusal(server, estimate)) return refusal;
  for (const Box& box : boxes) {
    if (!within_world(box)) return "region outside the world: " + box_text(box);
  }
  for (const Box& box : boxes) server.map().load_area(to_pos(box.lo), to_pos(box.hi));
  return std::nullopt;
}

// Counts the cells where writing this buffer would meet a hook: the new node has a constructed
// hook or the old one a destructed hook. A cell with both counts once. The work goes block by
// block, from the cheapest test to the dearest, and the shortcuts give the same count as the cell
// loop.
long long hooked_cells(const engine::Map& map, const engine::RegionBuffer& write) {
  HookFlags flags(map.registry());
  const Pos lo = write.lo;
  const Pos hi = write.hi();
  const Pos block_lo = engine::block_pos_of(lo);
  const Pos block_hi = engine::block_pos_of(hi);
  long long count = 0;
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const engine::ContentIndex* index = map.content_index({bx, by, bz});
        if (index == nullptr) continue;  // not loaded: nothing is written there
        // Old nodes need a look only where the block holds one with a destructed hook.
        bool old_hooks = false;
        for (const engine::ContentIndex::Entry& entry : index->entries()) {
          // The index covers the whole block, so this can be set by a node outside the region.
          // That only sends the block to the slower loops; the count stays exact.
          old_hooks |= (flags(entry.id) & flag_destructed) != 0;
        }
        const Pos min = engine::block_min_of({bx, by, bz});
        const int x0 = std::max(lo.x, min.x);
        const int x1 = std::min(hi.x, min.x + engine::block_size - 1);
        // A part of whole rows of one id, the usual case of a fill, needs one look at its flags.
        if (!old_hooks && x1 - x0 + 1 == engine::block_size) {
          const int z0 = std::max(lo.z, min.z);
          const int z1 = std::min(hi.z, min.z + engine::block_size - 1);
          const int y0 = std::max(lo.y, min.y);
          const int y1 = std::min(hi.y, min.y + engine::block_size - 1);
          const engine::ContentId first = write.content[write.index(Pos{x0, y0, z0} - lo)];
          std::array<engine::ContentId, engine::block_size> differ{};
          for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y) {
              const engine::ContentId* ids = &write.content[write.index(Pos{x0, y, z} - lo)];
              for (std::size_t k = 0; k < engine::block_size; ++k) {
                // Gathers, per column, any bit in which a row differs from the first id. All
                // columns end at 0 only if the whole part holds one id.
                differ[k] |= static_cast<engine::ContentId>(ids[k] ^ first);
              }
            }
          if (all_equal(differ.data(), engine::block_size) && differ[0] == 0) {
            if (first != engine::content_ignore && (flags(first) & flag_constructed) != 0) {
              // A whole block gives 16 * 16 * 16 = 4096; one cut to four layers in y gives 16 * 4
              // * 16 = 1024.
              count += static_cast<long long>(z1 - z0 + 1) * (y1 - y0 + 1) * engine::block_size;
            }
            continue;
          }
        }
        for (int z = std::max(lo.z, min.z); z <= std::min(hi.z, min.z + engine::block_size - 1);
             ++z)
          for (int y = std::max(lo.y, min.y); y <= std::min(hi.y, min.y + engine::block_size - 1);
               ++y) {
            const engine::ContentId* ids = &write.content[write.index(Pos{x0, y, z} - lo)];
            const auto length = static_cast<std::size_t>(x1 - x0) + 1;
            // A row of one id, the usual case, needs one look at its flags.
            if (!old_hooks && all_equal(ids, length)) {
              if (ids[0] != engine::content_ignore && (flags(ids[0]) & flag_constructed) != 0) {
                count += static_cast<long long>(length);
              }
              continue;
            }
            for (int x = x0; x <= x1; ++x) {
              const engine::ContentId id = ids[x - x0];
              // Such a cell is not written, so neither its old nor its new node matters.
              if (id == engine::content_ignore) continue;
              // The map is read only when the new node has no constructed hook and the block is
              // known to hold a destructed one.
              if ((flags(id) & flag_constructed) != 0 ||
                  (old_hooks && (flags(map.get_content({x, y, z})) & flag_destructed) != 0)) {
                ++count;
              }
            }
          }
      }
  return count;
}

long long hooked_cells(const engine::Map& map, const engine::RegionRuns& write) {
  // Where every block of the box is loaded and holds no node with a destructed hook, the runs
  // alone tell; otherwise the cells do.
  HookFlags flags(map.registry());
  const Pos block_lo = engine::block_pos_of(write.lo);
  const Pos block_hi = engine::block_pos_of(write.hi());
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const engine::ContentIndex* index = map.content_index({bx, by, bz});
        // Runs do not tell which cells lie in the missing block, where nothing is written, so the
        // exact count needs the expanded buffer.
        if (index == nullptr) return hooked_cells(map, write.expand());
        for (const engine::ContentIndex::Entry& entry : index->entries()) {
          if ((flags(entry.id) & flag_destructed) != 0) {
            return hooked_cells(map, write.expand());
          }
        }
      }
  long long count = 0;
  for (const engine::RegionRun& run : write.runs) {
    if (run.id != engine::content_ignore && (flags(run.id) & flag_constructed) != 0) {
      count += static_cast<long long>(run.length);
    }
  }
  return count;
}

// Estimates the hooked cells from node totals, before any buffer exists. New and old nodes are
// counted separately, so a cell that loses a destructed node and gains a constructed one counts
// twice here, but once in hooked_cells.
long long hooked_placement(const engine::Map& map, const Box& box,
                           const std::vector<std::pair<std::string, long long>>& nodes) {
  const engine::Registry& registry = map.registry();
  long long count = 0;
  for (const auto& [name, n] : nodes) {
    if (name == "ignore") continue;
    const engine::NodeDef* def = registry.find_node(name);
    if (def != nullptr && def->constructed) count += n;
  }
  std::vector<std::string> destructed;
  for (const engine::NodeDef* def : registry.nodes()) {
    if (def->destructed) destructed.push_back(def->name);
  }
  // Counts the old nodes in the box; to_pos requires the box to lie within the world.
  if (!destructed.empty()) count += map.count_in_box(to_pos(box.lo), to_pos(box.hi), destructed);
  return count;
}

std::optional<std::string> hook_refusal(const Server& server, long long hooked) {
  const long long cap = max_hooked(server.settings());
  // As with the volume, exactly the cap is still allowed.
  if (hooked <= cap) return std::nullopt;
  return "region too large: " + std::to_string(hooked) + " nodes with node hooks (limit " +
         std::to_string(cap) + ")";
}

namespace {

template <class Write>
CountResult write_checked(Server& server, const Write& write) {
  // The count must precede the write, since it looks at the old nodes that the write replaces. The
  // template picks the hooked_cells overload for the buffer or for the runs.
  if (auto refusal = hook_refusal(server, hooked_cells(server.map(), write))) {
    return CountResult::failure(*refusal);
  }
  return server.map().write_region(write, engine::RegionWrite::set);
}

}  // namespace

CountResult write_within_hook_cap(Server& server, const engine::RegionBuffer& write) {
  return write_checked(server, write);
}

CountResult write_within_hook_cap(Server& server, const engine::RegionRuns& write) {
  return write_checked(server, write);
}

engine::ContentId written_id(engine::Map& map, const std::string& node) {
  const engine::ContentId id = map.content_id_of(node);
  // In a buffer "ignore" means "leave this cell", so writing it as a node would silently do
  // nothing.
  ENGINE_ASSERT(id != engine::content_ignore);
  return id;
}

void load_limits(engine::ScriptEnv& env) {
  // Only the volume is offered in the table; the checks are called by the operations themselves.
  plotwright_table(env).volume = &volume;
}

}  // namespace quillanth::plotwright
