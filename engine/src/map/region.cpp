// Bulk access to the map: whole boxes of cells read and written block by block.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "engine/map.hpp"

namespace engine {

namespace {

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

// Calls on_meta(position, metadata) for every cell of the box whose metadata holds something,
// then on_timer(position, timer) for every started timer, block by block in block order;
// loaded(block position) gives the loaded block or nullptr.
template <class Loaded, class OnMeta, class OnTimer>
void for_each_meta(const NodePos& lo, const NodePos& hi, Loaded&& loaded, OnMeta&& on_meta,
                   OnTimer&& on_timer) {
  for_each_block_part(lo, hi, [&](const NodePos& bp, const Part& part) {
    const Block* block = loaded(bp);
    if (block == nullptr) return;
    for (const auto& [index, meta] : block->meta) {
      const NodePos pos = Block::pos_of(bp, index);
      if (!meta.empty() && inside(part, pos)) on_meta(pos, meta);
    }
    for (const auto& [index, timer] : block->timers) {
      const NodePos pos = Block::pos_of(bp, index);
      if (inside(part, pos)) on_timer(pos, timer);
    }
  });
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

// Whether every cell of a part of whole block rows holds id: the rows' differences gathered
// lane by lane and looked at once.
bool rows_all_equal(const RegionBuffer& region, const Part& part, ContentId id) {
  std::array<ContentId, block_size> differ{};
  for_each_row(region, part, [&](std::size_t from, std::size_t, std::size_t) {
    const ContentId* ids = &region.content[from];
    for (std::size_t k = 0; k < block_size; ++k) differ[k] |= static_cast<ContentId>(ids[k] ^ id);
  });
  ContentId any = 0;
  for (const ContentId d : differ) any |= d;
  return any == 0;
}

// Copies a run of cells; most runs are a whole block row, which the compiler copies inline.
template <class T>
void copy_run(T* to, const T* from, std::size_t length) {
  if (length == block_size) {
    std::memcpy(static_cast<void*>(to), from, block_size * sizeof(T));
  } else {
    std::memcpy(static_cast<void*>(to), from, length * sizeof(T));
  }
}

// Moves n bytes, the two ranges apart or the same block's. Between blocks it copies in steps
// of 32 bytes: the library's move of long runs slows down several times where the two lie a
// multiple of 4 KiB apart, as blocks of one size often do.
void move_bytes(void* to, const void* from, std::size_t n, bool same_block) {
  if (same_block) {
    std::memmove(to, from, n);
    return;
  }
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  constexpr std::size_t step = 32;
  std::size_t k = 0;
  for (; k + step <= n; k += step) std::memcpy(out + k, in + k, step);
  std::memcpy(out + k, in + k, n - k);
}

// Whether two runs of n cells hold a different content id somewhere: the cells read as words,
// an or of xors, whole rows in vector steps, up to the first row that differs.
bool contents_differ(const NodeCell* a, const NodeCell* b, std::size_t n) {
  using map_detail::cell_word;
  std::uint32_t differ = 0;
  const std::size_t rows_end = n - n % block_size;
  for (std::size_t k = 0; k < rows_end; k += block_size) {
    for (std::size_t j = 0; j < block_size; ++j) {
      differ |= cell_word(a + k + j) ^ cell_word(b + k + j);
    }
    if ((differ & 0xffffU) != 0) return true;
  }
  for (std::size_t k = rows_end; k < n; ++k) differ |= cell_word(a + k) ^ cell_word(b + k);
  return (differ & 0xffffU) != 0;
}

// Asks for the cells of a block's plane at z (only the low bits count) to be brought into
// cache, line by line.
void prefetch_plane(const Block& block, int z) {
  constexpr std::size_t plane_cells = std::size_t{block_size} * block_size;
  constexpr std::size_t line = 64;
  const auto* first = reinterpret_cast<const char*>(
      &block.cells[static_cast<std::size_t>(z & (block_size - 1)) * plane_cells]);
  for (std::size_t at = 0; at < plane_cells * sizeof(NodeCell); at += line) {
    __builtin_prefetch(first + at);
  }
}

// Whether every id of a run equals id: an or of xors, which the compiler vectorizes, with
// whole block rows unrolled.
bool all_equal(const ContentId* ids, std::size_t length, ContentId id) {
  ContentId differ = 0;
  if (length == block_size) {
    for (std::size_t k = 0; k < block_size; ++k) differ |= static_cast<ContentId>(ids[k] ^ id);
  } else {
    for (std::size_t k = 0; k < length; ++k) differ |= static_cast<ContentId>(ids[k] ^ id);
  }
  return differ == 0;
}

// A box (corners in any order) with its cells in place but none set yet.
RegionBuffer unfilled(const NodePos& p1, const NodePos& p2) {
  RegionBuffer r;
  r.lo = {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  r.size = hi - r.lo + NodePos{1, 1, 1};
  // A box beyond what memory holds is a caller's broken contract, not bad input.
  ENGINE_ASSERT(r.size.x > 0 && r.size.y > 0 && r.size.z > 0);
  const auto cells = static_cast<std::size_t>(r.size.x) * static_cast<std::size_t>(r.size.y) *
                     static_cast<std::size_t>(r.size.z);
  ENGINE_ASSERT(cells <= (std::size_t{1} << 34));
  r.content.resize_for_overwrite(cells);
  r.param1.resize_for_overwrite(cells);
  r.param2.resize_for_overwrite(cells);
  return r;
}

// Calls fn(v) for v from a to b (a <= b), downward when shift is above 0: a copy by a positive
// shift must read the cells above before it writes over them.
template <class Fn>
void for_each_in_order(int a, int b, int shift, Fn&& fn) {
  if (shift > 0) {
    for (int v = b; v >= a; --v) fn(v);
  } else {
    for (int v = a; v <= b; ++v) fn(v);
  }
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
namespace {

// A whole row split with byte shuffles: each vector of four cells reordered to its four ids,
// four param1 and four param2, then the vectors' pieces joined.
[[gnu::target("ssse3")]] void gather_row_ssse3(const NodeCell* cells, ContentId* content,
                                               std::uint8_t* param1, std::uint8_t* param2) {
  const __m128i order = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const auto* in = reinterpret_cast<const __m128i*>(cells);
  const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), order);
  const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), order);
  const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), order);
  const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), order);
  auto* ids = reinterpret_cast<__m128i*>(content);
  _mm_storeu_si128(ids, _mm_unpacklo_epi64(a, b));
  _mm_storeu_si128(ids + 1, _mm_unpacklo_epi64(c, d));
  // The params of a and b, then of c and d, as param1 of each and param2 of each.
  const __m128i params_ab = _mm_unpackhi_epi32(a, b);
  const __m128i params_cd = _mm_unpackhi_epi32(c, d);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(param1), _mm_unpacklo_epi64(params_ab, params_cd));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(param2), _mm_unpackhi_epi64(params_ab, params_cd));
}

[[gnu::target("ssse3")]] void gather_rows_ssse3(const NodeCell* cells, std::size_t rows,
                                                ContentId* content, std::uint8_t* param1,
                                                std::uint8_t* param2, std::size_t stride) {
  for (std::size_t row = 0; row < rows; ++row) {
    gather_row_ssse3(cells + row * block_size, content + row * stride, param1 + row * stride,
                     param2 + row * stride);
  }
}

}  // namespace
#endif

void gather_block_rows(const NodeCell* cells, std::size_t rows, std::size_t length,
                       ContentId* content, std::uint8_t* param1, std::uint8_t* param2,
                       std::size_t stride) {
  ENGINE_ASSERT(length >= 1 && length <= block_size);
#if defined(__x86_64__) || defined(__i386__)
  if (length == block_size && __builtin_cpu_supports("ssse3")) {
    gather_rows_ssse3(cells, rows, content, param1, param2, stride);
    return;
  }
#endif
  for (std::size_t row = 0; row < rows; ++row) {
    gather_cells(cells + row * block_size, length, content + row * stride, param1 + row * stride,
                 param2 + row * stride);
  }
}

RegionBuffer RegionBuffer::blank(const NodePos& p1, const NodePos& p2, ContentId id) {
  RegionBuffer r = unfilled(p1, p2);
  const std::size_t cells = r.cells();
  r.content.assign(cells, id);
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
  // The rows of each block copied straight into the buffer, every cell written once.
  RegionBuffer r = unfilled(p1, p2);
  const NodePos hi = r.hi();
  const NodePos block_lo = block_pos_of(r.lo);
  const NodePos blocks = block_pos_of(hi) - block_lo + NodePos{1, 1, 1};
  // The loaded blocks of the box, each looked up once (nullptr where not loaded).
  std::vector<const Block*> loaded(static_cast<std::size_t>(blocks.x) *
                                   static_cast<std::size_t>(blocks.y) *
                                   static_cast<std::size_t>(blocks.z));
  auto block_at = [&](int bx, int by, int bz) -> const Block*& {
    return loaded[(static_cast<std::size_t>(bz) * static_cast<std::size_t>(blocks.y) +
                   static_cast<std::size_t>(by)) *
                      static_cast<std::size_t>(blocks.x) +
                  static_cast<std::size_t>(bx)];
  };
  for (int bz = 0; bz < blocks.z; ++bz)
    for (int by = 0; by < blocks.y; ++by)
      for (int bx = 0; bx < blocks.x; ++bx) {
        block_at(bx, by, bz) = loaded_block(block_lo + NodePos{bx, by, bz});
      }
  // A few planes at a time, so each block is read in long runs and the planes written stay
  // in cache: as many as take about 256 KiB, and no more than reach the next layer of blocks.
  const auto row_length = static_cast<std::size_t>(r.size.x);
  const std::size_t plane = row_length * static_cast<std::size_t>(r.size.y);
  const std::size_t planes = std::clamp<std::size_t>(
      (std::size_t{256} << 10) / (plane * (sizeof(ContentId) + 2)), 1, block_size);
  for (int z0 = r.lo.z; z0 <= hi.z;) {
    const int z1 = std::min({hi.z, z0 + static_cast<int>(planes) - 1, (z0 | (block_size - 1))});
    const std::size_t base = static_cast<std::size_t>(z0 - r.lo.z) * plane;
    ContentId* const content = &r.content[base];
    std::uint8_t* const param1 = &r.param1[base];
    std::uint8_t* const param2 = &r.param2[base];
    std::size_t row_start = 0;  // the first cell of this layer's rows in a plane
    for (int by = 0; by < blocks.y; ++by) {
      const int min_y = (block_lo.y + by) * block_size;
      const int y0 = std::max(r.lo.y, min_y);
      const int y1 = std::min(hi.y, min_y + block_size - 1);
      std::size_t at = row_start;
      for (int bx = 0; bx < blocks.x; ++bx) {
        const int min_x = (block_lo.x + bx) * block_size;
        const int x0 = std::max(r.lo.x, min_x);
        const auto length =
            static_cast<std::size_t>(std::min(hi.x, min_x + block_size - 1) - x0) + 1;
        const Block* block = block_at(bx, by, (z0 >> 4) - block_lo.z);
        // The block read next, asked for ahead plane by plane, so its cells arrive while
        // this one's are moved.
        const Block* next = bx + 1 < blocks.x   ? block_at(bx + 1, by, (z0 >> 4) - block_lo.z)
                            : by + 1 < blocks.y ? block_at(0, by + 1, (z0 >> 4) - block_lo.z)
                                                : nullptr;
        for (int z = z0; z <= z1; ++z) {
          if (next != nullptr) prefetch_plane(*next, z);
          const std::size_t to = static_cast<std::size_t>(z - z0) * plane + at;
          if (block == nullptr) {
            for (int y = y0; y <= y1; ++y) {  // ignore with params 0
              const std::size_t row = to + static_cast<std::size_t>(y - y0) * row_length;
              std::fill_n(&content[row], length, content_ignore);
              std::fill_n(&param1[row], length, 0);
              std::fill_n(&param2[row], length, 0);
            }
          } else {
            gather_block_rows(&block->cells[static_cast<std::size_t>(Block::index_of({x0, y0, z}))],
                              static_cast<std::size_t>(y1 - y0) + 1, length, &content[to],
                              &param1[to], &param2[to], row_length);
          }
        }
        at += length;
      }
      row_start += static_cast<std::size_t>(y1 - y0 + 1) * row_length;
    }
    z0 = z1 + 1;
  }
  if (data != RegionData::with_meta) return r;
  for_each_meta(
      r.lo, hi, [this](const NodePos& bp) { return loaded_block(bp); },
      [&](const NodePos& pos, const NodeMeta& meta) { r.meta.emplace(r.index(pos - r.lo), meta); },
      [&](const NodePos& pos, const NodeTimer& timer) {
        r.timers.emplace(r.index(pos - r.lo), timer);
      });
  return r;
}

long long Map::copy_region_cells(const RegionBuffer& region, RegionWrite how,
                                 std::vector<std::int64_t>& constructed) {
  const bool set = how == RegionWrite::set;
  long long written = 0;
  for_each_block_part(region.lo, region.hi(), [&](const NodePos& bp, const Part& part) {
    Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) return;
    Block& block = *slot->block;
    long long here = 0;
    bool content_changed = false;
    // A part of whole rows of one id that needs no hook, the usual case of a fill, is
    // written row by row with no decision per row.
    const ContentId part_id = region.content[region.index(part.lo - region.lo)];
    if (part.hi.x - part.lo.x + 1 == block_size && part_id != content_ignore &&
        (!set || (traits_of(part_id) & hook_constructed) == 0) &&
        rows_all_equal(region, part, part_id)) {
      for_each_row(region, part, [&](std::size_t from, std::size_t to, std::size_t) {
        NodeCell* dst = &block.cells[to];
        content_changed |= holds_other_content(dst, block_size, part_id);
        scatter_cells(&region.content[from], &region.param1[from], &region.param2[from], block_size,
                      dst);
        here += block_size;
      });
    } else {
      // The last id seen and its flags: buffers hold long runs of one id.
      ContentId last_id = content_ignore;
      std::uint8_t last_flags = 0;
      for_each_row(region, part, [&](std::size_t from, std::size_t to, std::size_t length) {
        // A run of one id that needs no hook, the usual case, is copied whole.
        const ContentId first = region.content[from];
        if (first != content_ignore && all_equal(&region.content[from], length, first) &&
            (!set || (traits_of(first) & hook_constructed) == 0)) {
          NodeCell* dst = &block.cells[to];
          if (length == block_size) {
            content_changed |= holds_other_content(dst, block_size, first);
            scatter_cells(&region.content[from], &region.param1[from], &region.param2[from],
                          block_size, dst);
          } else {
            content_changed |= holds_other_content(dst, length, first);
            scatter_cells(&region.content[from], &region.param1[from], &region.param2[from], length,
                          dst);
          }
          here += static_cast<long long>(length);
          return;
        }
        for (std::size_t k = 0; k < length; ++k) {
          const ContentId id = region.content[from + k];
          if (id == content_ignore) continue;
          NodeCell& cell = block.cells[to + k];
          content_changed |= cell.content != id;
          cell = NodeCell{id, region.param1[from + k], region.param2[from + k]};
          ++here;
          if (!set) continue;
          if (id != last_id) {
            last_id = id;
            last_flags = traits_of(id);
          }
          if ((last_flags & hook_constructed) != 0) {
            constructed.push_back(pos_key(Block::pos_of(bp, static_cast<int>(to + k))));
          }
        }
      });
    }
    if (here == 0) return;
    written += here;
    slot->changed = true;
    slot->touched_at = game_time_;
    if (content_changed) {
      ++layout_revision_;
      rebuild_index(*slot);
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

  if (set) {
    // The old nodes with a destructed hook, found through the blocks' content indexes.
    std::vector<std::int64_t> destructed;
    for_each_block_part(region.lo, hi, [&](const NodePos& bp, const Part& part) {
      const Slot* slot = find_slot(bp);
      if (slot == nullptr || !slot->loaded) return;
      for (const ContentIndex::Entry& entry : current_index(*slot).entries()) {
        if ((traits_of(entry.id) & hook_destructed) == 0) continue;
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
  const long long written = copy_region_cells(region, how, constructed);
  return finish_region_write(region.lo, region.size, how, written, constructed, region.meta,
                             region.timers,
                             [&region](std::size_t index) { return region.content[index]; });
}

bool Map::holds_hooked_nodes(const NodePos& p1, const NodePos& p2) const {
  return holds_hooks({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)},
                     {std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)},
                     hook_destructed | hook_constructed);
}

bool Map::holds_hooks(const NodePos& lo, const NodePos& hi, std::uint8_t mask) const {
  const NodePos block_lo = block_pos_of(lo);
  const NodePos block_hi = block_pos_of(hi);
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const Slot* slot = find_slot({bx, by, bz});
        if (slot == nullptr || !slot->loaded) continue;
        for (const ContentIndex::Entry& entry : current_index(*slot).entries()) {
          if ((traits_of(entry.id) & mask) != 0) return true;
        }
      }
  return false;
}

long long Map::copy_region(const NodePos& p1, const NodePos& p2, const NodePos& to) {
  const NodePos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  const NodePos shift = to - lo;
  const NodePos to_hi = hi + shift;
  // Hooks may change anything, the source included, so with hooks about the copy goes
  // through a buffer read before any of them runs.
  if (holds_hooked_nodes(lo, hi) || holds_hooked_nodes(to, to_hi)) {
    RegionBuffer region = read_region(lo, hi, RegionData::with_meta);
    region.lo = to;
    return write_region(region, RegionWrite::set);
  }

  // The source's metadata and timers, and the id of each cell holding them, taken before
  // any cell changes.
  RegionBuffer carried;
  carried.lo = to;
  carried.size = hi - lo + NodePos{1, 1, 1};
  std::map<std::size_t, ContentId> carried_ids;
  const auto loaded = [this](const NodePos& bp) { return loaded_block(bp); };
  for_each_meta(
      lo, hi, loaded,
      [&](const NodePos& pos, const NodeMeta& meta) {
        const std::size_t index = carried.index(pos - lo);
        carried.meta.emplace(index, meta);
        carried_ids.emplace(index, get_content(pos));
      },
      [&](const NodePos& pos, const NodeTimer& timer) {
        const std::size_t index = carried.index(pos - lo);
        carried.timers.emplace(index, timer);
        carried_ids.emplace(index, get_content(pos));
      });

  // Target blocks, and the rows and runs inside them, go against the shift on every axis,
  // so every source cell is read before it is overwritten (as from a buffer read first).
  const NodePos block_lo = block_pos_of(to);
  const NodePos block_hi = block_pos_of(to_hi);
  long long written = 0;
  for_each_in_order(block_lo.z, block_hi.z, shift.z, [&](int bz) {
    for_each_in_order(block_lo.y, block_hi.y, shift.y, [&](int by) {
      for_each_in_order(block_lo.x, block_hi.x, shift.x, [&](int bx) {
        written += copy_block_part({bx, by, bz}, to, to_hi, shift);
      });
    });
  });
  std::vector<std::int64_t> no_hooks;  // this path runs only where no hook can run
  return finish_region_write(to, carried.size, RegionWrite::set, written, no_hooks, carried.meta,
                             carried.timers,
                             [&](std::size_t index) { return carried_ids.at(index); });
}

long long Map::copy_block_part(const NodePos& block_pos, const NodePos& to, const NodePos& to_hi,
                               const NodePos& shift) {
  Slot* slot = find_slot(block_pos);
  if (slot == nullptr || !slot->loaded) return 0;
  Block& block = *slot->block;
  const Part part = part_in_block(to, to_hi, block_pos);
  // The source blocks of the part, at most two along each axis.
  const NodePos source_lo = block_pos_of(part.lo - shift);
  const NodePos source_hi = block_pos_of(part.hi - shift);
  struct Source {
    const Slot* slot = nullptr;  // nullptr: not loaded, its cells leave the target alone
    bool holds_ignore = false;   // cells of ignore are left alone too
  };
  Source sources[2][2][2];
  bool any_ignore = false;
  for (int z = source_lo.z; z <= source_hi.z; ++z)
    for (int y = source_lo.y; y <= source_hi.y; ++y)
      for (int x = source_lo.x; x <= source_hi.x; ++x) {
        const Slot* from = find_slot({x, y, z});
        if (from == nullptr || !from->loaded) continue;
        const bool holds_ignore = current_index(*from).find(content_ignore) != nullptr;
        any_ignore |= holds_ignore;
        sources[z - source_lo.z][y - source_lo.y][x - source_lo.x] = {from, holds_ignore};
      }
  auto source_of = [&](const NodePos& from) -> const Source& {
    const NodePos b = block_pos_of(from) - source_lo;
    return sources[b.z][b.y][b.x];
  };

  // The cells written lose their metadata and timers, as under set_node. Their sources are
  // still as they were: nothing read here has been written yet.
  if (!block.meta.empty() || !block.timers.empty()) {
    auto written_here = [&](int index) {
      const NodePos pos = Block::pos_of(block_pos, index);
      if (!inside(part, pos)) return false;
      const Slot* from = source_of(pos - shift).slot;
      return from != nullptr &&
             from->block->cells[static_cast<std::size_t>(Block::index_of(pos - shift))].content !=
                 content_ignore;
    };
    std::erase_if(block.meta, [&](const auto& entry) { return written_here(entry.first); });
    std::erase_if(block.timers, [&](const auto& entry) { return written_here(entry.first); });
  }

  // Runs of cells that lie one after another in both blocks are moved whole.
  struct Run {
    const Slot* from = nullptr;
    std::size_t from_index = 0;
    std::size_t to_index = 0;
    std::size_t length = 0;
  };
  Run run;
  long long here = 0;
  bool content_changed = false;
  bool whole_block = false;  // one run moved a whole block onto this one
  auto flush = [&] {
    if (run.length == 0) return;
    const Block& from = *run.from->block;
    const bool same_block = run.from == slot;
    NodeCell* cells = &block.cells[run.to_index];
    const NodeCell* from_cells = &from.cells[run.from_index];
    // Only what differs is written: a copy over equal cells leaves their memory clean.
    const std::size_t bytes = run.length * sizeof(NodeCell);
    if (std::memcmp(cells, from_cells, bytes) != 0) {
      content_changed = content_changed || contents_differ(cells, from_cells, run.length);
      move_bytes(cells, from_cells, bytes, same_block);
    }
    here += static_cast<long long>(run.length);
    whole_block = run.length == block_volume;
    run.length = 0;
  };
  // length cells from at, which lie one after another in the target block and in one source
  // block, without ignore unless length is at most a row.
  auto cells = [&](const NodePos& at, std::size_t length) {
    const NodePos from = at - shift;
    const Source& source = source_of(from);
    if (source.slot == nullptr) return;
    const Run next{source.slot, static_cast<std::size_t>(Block::index_of(from)),
                   static_cast<std::size_t>(Block::index_of(at)), length};
    if (!source.holds_ignore) {
      if (run.length != 0 && run.from == next.from) {
        if (run.from_index + run.length == next.from_index &&
            run.to_index + run.length == next.to_index) {
          run.length += next.length;
          return;
        }
        if (next.from_index + next.length == run.from_index &&
            next.to_index + next.length == run.to_index) {
          run = {next.from, next.from_index, next.to_index, run.length + next.length};
          return;
        }
      }
      flush();
      run = next;
      return;
    }
    flush();
    // Read whole before any cell is written, as a run is moved; ignore is left out.
    const Block& source_block = *next.from->block;
    std::array<NodeCell, block_size> read{};
    copy_run(read.data(), &source_block.cells[next.from_index], next.length);
    for (std::size_t k = 0; k < next.length; ++k) {
      if (read[k].content == content_ignore) continue;
      NodeCell& cell = block.cells[next.to_index + k];
      content_changed |= cell.content != read[k].content;
      cell = read[k];
      ++here;
    }
  };
  // Calls fn(first, last) for the one or two pieces of lo..hi along an axis whose sources lie
  // in one block each, against the shift.
  auto pieces = [](int lo, int hi, int axis_shift, auto&& fn) {
    const int split = ((lo - axis_shift) | (block_size - 1)) + axis_shift;
    if (split >= hi) {
      fn(lo, hi);
    } else if (axis_shift > 0) {
      fn(split + 1, hi);
      fn(lo, split);
    } else {
      fn(lo, split);
      fn(split + 1, hi);
    }
  };
  const NodePos min = block_min_of(block_pos);
  if (!any_ignore && part.lo.x == min.x && part.hi.x == min.x + block_size - 1 &&
      (shift.x & (block_size - 1)) == 0) {
    // Whole rows from whole rows: the rows of a piece along y follow one another in both.
    for_each_in_order(part.lo.z, part.hi.z, shift.z, [&](int z) {
      pieces(part.lo.y, part.hi.y, shift.y, [&](int y0, int y1) {
        cells({min.x, y0, z}, (static_cast<std::size_t>(y1 - y0) + 1) * block_size);
      });
    });
  } else {
    for_each_in_order(part.lo.z, part.hi.z, shift.z, [&](int z) {
      for_each_in_order(part.lo.y, part.hi.y, shift.y, [&](int y) {
        pieces(part.lo.x, part.hi.x, shift.x, [&](int x0, int x1) {
          cells({x0, y, z}, static_cast<std::size_t>(x1 - x0) + 1);
        });
      });
    });
  }
  const Slot* whole_source = run.from;
  flush();
  if (here == 0) return 0;
  slot->changed = true;
  slot->touched_at = game_time_;
  if (content_changed) {
    ++layout_revision_;
    // A whole block copied takes its source's index along; a source that is this block
    // keeps it.
    if (whole_block && here == block_volume) {
      if (whole_source != slot) {
        slot->index = current_index(*whole_source);
        slot->index_stale = false;
        slot->index_changes = 0;
        slot->quiet = quiet_none;
      }
    } else {
      rebuild_index(*slot);
    }
  }
  return here;
}

}  // namespace engine
