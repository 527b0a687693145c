// Bulk access to the map: whole boxes of cells read and written block by block.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/map.hpp"

namespace engine {

namespace {

// What a content id's definition asks of a write, worked out once per id and call.
constexpr std::uint8_t hook_known = 1;
constexpr std::uint8_t hook_constructed = 2;
constexpr std::uint8_t hook_destructed = 4;

std::uint8_t hook_flags_of(const Registry& registry, std::vector<std::uint8_t>& flags,
                           ContentId id) {
  std::uint8_t& f = flags[id];
  if (f == 0) {
    f = hook_known;
    if (const NodeDef* def = registry.node_by_id(id)) {
      if (def->constructed) f |= hook_constructed;
      if (def->destructed) f |= hook_destructed;
    }
  }
  return f;
}

// The part of a box that lies in one block.
struct Part {
  NodePos lo;
  NodePos hi;
};

Part part_in_block(const NodePos& lo, const NodePos& hi, const NodePos& block_pos) {
  const NodePos min = block_min_of(block_pos);
  const NodePos max = min + NodePos{block_size - 1, block_size - 1, block_size - 1};
  return {{std::max(lo.x, min.x), std::max(lo.y, min.y), std::max(lo.z, min.z)},
          {std::min(hi.x, max.x), std::min(hi.y, max.y), std::min(hi.z, max.z)}};
}

bool inside(const Part& part, const NodePos& pos) {
  return pos.x >= part.lo.x && pos.x <= part.hi.x && pos.y >= part.lo.y && pos.y <= part.hi.y &&
         pos.z >= part.lo.z && pos.z <= part.hi.z;
}

// Calls fn(block position, part) for every block the box touches, in block order.
template <class Fn>
void for_each_block_part(const NodePos& lo, const NodePos& hi, Fn&& fn) {
  const NodePos block_lo = block_pos_of(lo);
  const NodePos block_hi = block_pos_of(hi);
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const NodePos bp{bx, by, bz};
        fn(bp, part_in_block(lo, hi, bp));
      }
}

// Calls row(buffer index, block index, length) for every run along x of a part.
template <class Row>
void for_each_row(const RegionBuffer& region, const Part& part, Row&& row) {
  const auto length = static_cast<std::size_t>(part.hi.x - part.lo.x) + 1;
  for (int z = part.lo.z; z <= part.hi.z; ++z)
    for (int y = part.lo.y; y <= part.hi.y; ++y) {
      const NodePos start{part.lo.x, y, z};
      row(region.index(start - region.lo), static_cast<std::size_t>(Block::index_of(start)),
          length);
    }
}

// Copies a run of cells; most runs are a whole block row, which the compiler copies inline.
template <class T>
void copy_run(T* to, const T* from, std::size_t length) {
  if (length == block_size) {
    std::memcpy(to, from, block_size * sizeof(T));
  } else {
    std::memcpy(to, from, length * sizeof(T));
  }
}

// Whether every id of a run equals id: an or of xors, which the compiler vectorizes, with
// whole block rows unrolled.
bool all_equal(const ContentId* ids, std::size_t length, ContentId id) {
  unsigned differ = 0;
  if (length == block_size) {
    for (std::size_t k = 0; k < block_size; ++k) differ |= static_cast<unsigned>(ids[k] ^ id);
  } else {
    for (std::size_t k = 0; k < length; ++k) differ |= static_cast<unsigned>(ids[k] ^ id);
  }
  return differ == 0;
}

}  // namespace

RegionBuffer RegionBuffer::blank(const NodePos& p1, const NodePos& p2) {
  RegionBuffer r;
  r.lo = {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  r.size = hi - r.lo + NodePos{1, 1, 1};
  // A box beyond what memory holds is a caller's broken contract, not bad input.
  ENGINE_ASSERT(r.size.x > 0 && r.size.y > 0 && r.size.z > 0);
  const auto cells = static_cast<std::size_t>(r.size.x) * static_cast<std::size_t>(r.size.y) *
                     static_cast<std::size_t>(r.size.z);
  ENGINE_ASSERT(cells <= (std::size_t{1} << 34));
  r.content.assign(cells, content_ignore);
  r.param1.assign(cells, 0);
  r.param2.assign(cells, 0);
  return r;
}

NodePos RegionBuffer::offset(std::size_t index) const {
  const auto sx = static_cast<std::size_t>(size.x);
  const auto sy = static_cast<std::size_t>(size.y);
  return {static_cast<int>(index % sx), static_cast<int>((index / sx) % sy),
          static_cast<int>(index / (sx * sy))};
}

RegionBuffer Map::read_region(const NodePos& p1, const NodePos& p2, RegionData data) const {
  RegionBuffer r = RegionBuffer::blank(p1, p2);
  const NodePos hi = r.hi();
  // Block by block, each read front to back.
  for_each_block_part(r.lo, hi, [&](const NodePos& bp, const Part& part) {
    const Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) return;
    const Block& block = *slot->block;
    for_each_row(r, part, [&](std::size_t to, std::size_t from, std::size_t length) {
      copy_run(&r.content[to], &block.content[from], length);
      copy_run(&r.param1[to], &block.param1[from], length);
      copy_run(&r.param2[to], &block.param2[from], length);
    });
  });
  if (data != RegionData::with_meta) return r;
  for_each_block_part(r.lo, hi, [&](const NodePos& bp, const Part& part) {
    const Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) return;
    for (const auto& [index, meta] : slot->block->meta) {
      const NodePos pos = Block::pos_of(bp, index);
      if (!meta.empty() && inside(part, pos)) r.meta.emplace(r.index(pos - r.lo), meta);
    }
    for (const auto& [index, timer] : slot->block->timers) {
      const NodePos pos = Block::pos_of(bp, index);
      if (inside(part, pos)) r.timers.emplace(r.index(pos - r.lo), timer);
    }
  });
  return r;
}

long long Map::copy_region_cells(const RegionBuffer& region, RegionWrite how,
                                 std::vector<std::uint8_t>& hook_flags,
                                 std::vector<std::int64_t>& constructed) {
  const bool set = how == RegionWrite::set;
  long long written = 0;
  for_each_block_part(region.lo, region.hi(), [&](const NodePos& bp, const Part& part) {
    Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) return;
    Block& block = *slot->block;
    long long here = 0;
    bool content_changed = false;
    // The last id seen and its flags: buffers hold long runs of one id.
    ContentId last_id = content_ignore;
    std::uint8_t last_flags = 0;
    for_each_row(region, part, [&](std::size_t from, std::size_t to, std::size_t length) {
      // A run of one id that needs no hook, the usual case, is copied whole.
      const ContentId first = region.content[from];
      if (first != content_ignore && all_equal(&region.content[from], length, first) &&
          (!set || (hook_flags_of(registry_, hook_flags, first) & hook_constructed) == 0)) {
        ContentId* dst = &block.content[to];
        content_changed |= !all_equal(dst, length, first);
        if (length == block_size) {
          std::fill_n(dst, block_size, first);
        } else {
          std::fill_n(dst, length, first);
        }
        copy_run(&block.param1[to], &region.param1[from], length);
        copy_run(&block.param2[to], &region.param2[from], length);
        here += static_cast<long long>(length);
        return;
      }
      for (std::size_t k = 0; k < length; ++k) {
        const ContentId id = region.content[from + k];
        if (id == content_ignore) continue;
        ContentId& cell = block.content[to + k];
        content_changed |= cell != id;
        cell = id;
        block.param1[to + k] = region.param1[from + k];
        block.param2[to + k] = region.param2[from + k];
        ++here;
        if (!set) continue;
        if (id != last_id) {
          last_id = id;
          last_flags = hook_flags_of(registry_, hook_flags, id);
        }
        if ((last_flags & hook_constructed) != 0) {
          constructed.push_back(pos_key(Block::pos_of(bp, static_cast<int>(to + k))));
        }
      }
    });
    if (here == 0) return;
    written += here;
    slot->changed = true;
    slot->touched_at = game_time_;
    if (content_changed) {
      ++layout_revision_;
      slot->index.rebuild(block);
    }
    if (!set) return;
    // The written cells lose their metadata and timers, as under set_node.
    auto written_here = [&](int index) {
      const NodePos pos = Block::pos_of(bp, index);
      return inside(part, pos) && region.content[region.index(pos - region.lo)] != content_ignore;
    };
    std::erase_if(block.meta, [&](const auto& entry) { return written_here(entry.first); });
    std::erase_if(block.timers, [&](const auto& entry) { return written_here(entry.first); });
  });
  return written;
}

long long Map::write_region(const RegionBuffer& region, RegionWrite how) {
  ENGINE_ASSERT(region.size.x > 0 && region.size.y > 0 && region.size.z > 0);
  ENGINE_ASSERT(region.content.size() == static_cast<std::size_t>(region.size.x) *
                                             static_cast<std::size_t>(region.size.y) *
                                             static_cast<std::size_t>(region.size.z));
  ENGINE_ASSERT(region.param1.size() == region.content.size() &&
                region.param2.size() == region.content.size());
  const bool set = how == RegionWrite::set;
  const NodePos hi = region.hi();
  std::vector<std::uint8_t> hook_flags(std::size_t{1} << 16, 0);

  if (set) {
    // The old nodes with a destructed hook, found through the blocks' content indexes.
    std::vector<std::int64_t> destructed;
    for_each_block_part(region.lo, hi, [&](const NodePos& bp, const Part& part) {
      const Slot* slot = find_slot(bp);
      if (slot == nullptr || !slot->loaded) return;
      for (const ContentIndex::Entry& entry : slot->index.entries()) {
        if ((hook_flags_of(registry_, hook_flags, entry.id) & hook_destructed) == 0) continue;
        for (int i = 0; i < block_volume; ++i) {
          if ((entry.nodes[static_cast<std::size_t>(i / 64)] >> (i % 64) & 1) == 0) continue;
          const NodePos pos = Block::pos_of(bp, i);
          if (inside(part, pos) &&
              region.content[region.index(pos - region.lo)] != content_ignore) {
            destructed.push_back(pos_key(pos));
          }
        }
      }
    });
    std::sort(destructed.begin(), destructed.end());
    for (const std::int64_t key : destructed) {
      // An earlier hook may have changed or unloaded this node: ask its current definition.
      const NodePos pos = pos_from_key(key);
      const NodeDef* def = registry_.node_by_id(get_content(pos));
      if (def != nullptr && def->destructed) def->destructed(pos);
    }
  }

  std::vector<std::int64_t> constructed;
  const long long written = copy_region_cells(region, how, hook_flags, constructed);
  if (written == 0) return 0;
  // By index: a callback may register another, and the deque keeps the running one in place.
  for (std::size_t k = 0; k < region_change_callbacks_.size(); ++k) {
    region_change_callbacks_[k](region.lo, hi);
  }
  if (!set) return written;

  std::sort(constructed.begin(), constructed.end());
  for (const std::int64_t key : constructed) {
    const NodePos pos = pos_from_key(key);
    const ContentId id = region.content[region.index(pos - region.lo)];
    // Only for a node still in place: an earlier hook may have replaced it.
    if (get_content(pos) != id) continue;
    if (const NodeDef* def = registry_.node_by_id(id); def != nullptr && def->constructed) {
      def->constructed(pos);
    }
  }
  // Metadata and timers go with the node they came with, onto cells that still hold it.
  auto holds_written = [&](std::size_t index) {
    const ContentId id = region.content[index];
    return id != content_ignore && get_content(region.lo + region.offset(index)) == id;
  };
  for (const auto& [index, meta] : region.meta) {
    if (holds_written(index)) this->meta(region.lo + region.offset(index)).restore(meta);
  }
  for (const auto& [index, timer] : region.timers) {
    if (holds_written(index)) {
      this->timer(region.lo + region.offset(index)).set(timer.timeout, timer.elapsed);
    }
  }
  return written;
}

}  // namespace engine
