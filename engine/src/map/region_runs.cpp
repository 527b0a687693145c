// Bulk access in runs: boxes read into and written from runs of equal cells, row by row in
// cell order, without a buffer of every cell.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/map.hpp"

namespace engine {

namespace {

// Appends n cells to runs, joining the last run when they equal it.
void add_cells(std::vector<RegionRun>& runs, ContentId id, std::uint8_t param1, std::uint8_t param2,
               std::size_t n) {
  if (!runs.empty()) {
    RegionRun& last = runs.back();
    if (last.id == id && last.param1 == param1 && last.param2 == param2) {
      last.length += n;
      return;
    }
  }
  runs.push_back({id, param1, param2, n});
}

// Whether the n values from values all equal the first: an or of xors, which the compiler
// vectorizes.
template <class T, class Length>
bool all_same(const T* values, Length n) {
  T differ = 0;
  for (std::size_t k = 0; k < n; ++k) differ |= static_cast<T>(values[k] ^ values[0]);
  return differ == 0;
}

template <class Length>
bool one_cell_value(const ContentId* content, const std::uint8_t* param1,
                    const std::uint8_t* param2, Length n) {
  return all_same(content, n) && all_same(param1, n) && all_same(param2, n);
}

// Whether the n cells from cells all equal the first: the cells read as words, an or of
// xors, which the compiler vectorizes.
template <class Length>
bool all_same(const NodeCell* cells, Length n) {
  const std::uint32_t first = map_detail::cell_word(cells);
  std::uint32_t differ = 0;
  for (std::size_t k = 0; k < n; ++k) differ |= map_detail::cell_word(cells + k) ^ first;
  return differ == 0;
}

// Appends n cells of a block as maximal runs.
void add_cells_of(std::vector<RegionRun>& runs, const NodeCell* cells, std::size_t n) {
  // Most pieces are a whole block row of one cell value, checked inline.
  if (n == block_size ? all_same(cells, std::integral_constant<std::size_t, block_size>{})
                      : all_same(cells, n)) {
    add_cells(runs, cells[0].content, cells[0].param1, cells[0].param2, n);
    return;
  }
  std::size_t k = 0;
  while (k < n) {
    std::size_t end = k + 1;
    while (end < n && cells[end] == cells[k]) ++end;
    add_cells(runs, cells[k].content, cells[k].param1, cells[k].param2, end - k);
    k = end;
  }
}

// Appends n cells read from arrays as maximal runs.
void add_cells_of(std::vector<RegionRun>& runs, const ContentId* content,
                  const std::uint8_t* param1, const std::uint8_t* param2, std::size_t n) {
  // Most pieces are a whole block row of one cell value, checked inline.
  if (n == block_size ? one_cell_value(content, param1, param2,
                                       std::integral_constant<std::size_t, block_size>{})
                      : one_cell_value(content, param1, param2, n)) {
    add_cells(runs, content[0], param1[0], param2[0], n);
    return;
  }
  std::size_t k = 0;
  while (k < n) {
    std::size_t end = k + 1;
    while (end < n && content[end] == content[k] && param1[end] == param1[k] &&
           param2[end] == param2[k]) {
      ++end;
    }
    add_cells(runs, content[k], param1[k], param2[k], end - k);
    k = end;
  }
}

NodePos low_corner(const NodePos& p1, const NodePos& p2) {
  return {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
}

NodePos box_size(const NodePos& p1, const NodePos& p2) {
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  return hi - low_corner(p1, p2) + NodePos{1, 1, 1};
}

std::size_t cell_index(const NodePos& size, const NodePos& offset) {
  return (static_cast<std::size_t>(offset.z) * static_cast<std::size_t>(size.y) +
          static_cast<std::size_t>(offset.y)) *
             static_cast<std::size_t>(size.x) +
         static_cast<std::size_t>(offset.x);
}

NodePos cell_offset(const NodePos& size, std::size_t index) {
  const auto sx = static_cast<std::size_t>(size.x);
  const auto sy = static_cast<std::size_t>(size.y);
  return {static_cast<int>(index % sx), static_cast<int>((index / sx) % sy),
          static_cast<int>(index / (sx * sy))};
}

// Calls segment(what block_of gave, index in the block, length, block position) for every
// piece of a row along x of the box that lies in one block, in cell order, so the pieces
// follow each other as the cells of a RegionBuffer do. block_of(block position) is asked once
// per block for every 16 x 16 rows of cells.
template <class BlockOf, class Segment>
void for_each_row_segment(const NodePos& lo, const NodePos& hi, BlockOf&& block_of,
                          Segment&& segment) {
  const int bx0 = block_pos_of(lo).x;
  const int bx1 = block_pos_of(hi).x;
  std::vector<decltype(block_of(NodePos{}))> row(static_cast<std::size_t>(bx1 - bx0) + 1);
  bool row_known = false;
  NodePos row_block;
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y) {
      const NodePos here = block_pos_of({lo.x, y, z});
      if (!row_known || here.y != row_block.y || here.z != row_block.z) {
        row_known = true;
        row_block = here;
        for (int bx = bx0; bx <= bx1; ++bx) {
          row[static_cast<std::size_t>(bx - bx0)] = block_of({bx, here.y, here.z});
        }
      }
      for (int bx = bx0; bx <= bx1; ++bx) {
        const int min_x = block_min_of({bx, 0, 0}).x;
        const int x0 = std::max(lo.x, min_x);
        const int x1 = std::min(hi.x, min_x + block_size - 1);
        segment(row[static_cast<std::size_t>(bx - bx0)],
                static_cast<std::size_t>(Block::index_of({x0, y, z})),
                static_cast<std::size_t>(x1 - x0) + 1, NodePos{bx, here.y, here.z});
      }
    }
}

// Writes n cells of a run into a block from index at; whether a content id changed.
template <class Length>
bool fill_cells_n(Block& block, std::size_t at, Length n, const RegionRun& run) {
  NodeCell* cells = &block.cells[at];
  const bool changed = holds_other_content(cells, n, run.id);
  std::fill_n(cells, n, NodeCell{run.id, run.param1, run.param2});
  return changed;
}

// Most pieces are a whole block row, which the compiler then writes inline.
bool fill_cells(Block& block, std::size_t at, std::size_t n, const RegionRun& run) {
  if (n == block_size) {
    return fill_cells_n(block, at, std::integral_constant<std::size_t, block_size>{}, run);
  }
  return fill_cells_n(block, at, n, run);
}

// A place in the runs, moved to any cell index by a search outward from where it stands:
// cells looked up in block order lie near the last one in the runs, a row or a layer away.
class RunCursor {
 public:
  explicit RunCursor(const std::vector<RegionRun>& runs) : runs_(&runs) {
    starts_.reserve(runs.size());
    std::size_t at = 0;
    for (const RegionRun& run : runs) {
      starts_.push_back(at);
      at += run.length;
    }
  }

  // Moves to the run that holds the cell index (inside the box) and gives it.
  const RegionRun& seek(std::size_t index) {
    // The search narrows [lo, hi) to runs around the one wanted: starts_[lo] <= index, and
    // hi is the end or starts_[hi] > index.
    std::size_t lo = run_;
    std::size_t hi = run_;
    std::size_t step = 1;
    if (starts_[run_] <= index) {
      while (lo + step < starts_.size() && starts_[lo + step] <= index) {
        lo += step;
        step *= 2;
      }
      hi = std::min(lo + step, starts_.size());
    } else {
      while (hi >= step && starts_[hi - step] > index) {
        hi -= step;
        step *= 2;
      }
      lo = hi >= step ? hi - step : 0;
    }
    const auto after = std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(lo),
                                        starts_.begin() + static_cast<std::ptrdiff_t>(hi), index);
    run_ = static_cast<std::size_t>(after - starts_.begin()) - 1;
    return (*runs_)[run_];
  }
  // The cells from index to the end of the run seek gave for it.
  [[nodiscard]] std::size_t left(std::size_t index) const {
    return starts_[run_] + (*runs_)[run_].length - index;
  }
  [[nodiscard]] ContentId id_at(std::size_t index) { return seek(index).id; }

 private:
  const std::vector<RegionRun>* runs_;
  std::vector<std::size_t> starts_;
  std::size_t run_ = 0;
};

}  // namespace

RegionRuns RegionRuns::of(const RegionBuffer& buffer) {
  RegionRuns r;
  r.lo = buffer.lo;
  r.size = buffer.size;
  add_cells_of(r.runs, buffer.content.data(), buffer.param1.data(), buffer.param2.data(),
               buffer.cells());
  r.meta = buffer.meta;
  r.timers = buffer.timers;
  return r;
}

RegionBuffer RegionRuns::expand() const {
  RegionBuffer b;
  b.lo = lo;
  b.size = size;
  const std::size_t n = cells();
  b.content.reserve(n);
  b.param1.reserve(n);
  b.param2.reserve(n);
  for (const RegionRun& run : runs) {
    b.content.append(run.length, run.id);
    b.param1.append(run.length, run.param1);
    b.param2.append(run.length, run.param2);
  }
  ENGINE_ASSERT(b.content.size() == n);
  b.meta = meta;
  b.timers = timers;
  return b;
}

NodePos RegionRuns::offset(std::size_t index) const {
  return cell_offset(size, index);
}

RegionRuns Map::read_region_runs(const NodePos& p1, const NodePos& p2, RegionData data) const {
  RegionRuns r;
  r.lo = low_corner(p1, p2);
  r.size = box_size(p1, p2);
  ENGINE_ASSERT(r.size.x > 0 && r.size.y > 0 && r.size.z > 0);
  const NodePos hi = r.hi();
  const auto loaded = [this](const NodePos& bp) -> const Block* {
    const Slot* slot = find_slot(bp);
    return slot != nullptr && slot->loaded ? slot->block.get() : nullptr;
  };
  for_each_row_segment(r.lo, hi, loaded,
                       [&](const Block* block, std::size_t at, std::size_t n, const NodePos&) {
                         if (block == nullptr) {
                           add_cells(r.runs, content_ignore, 0, 0, n);
                           return;
                         }
                         add_cells_of(r.runs, &block->cells[at], n);
                       });
  if (data != RegionData::with_meta) return r;
  // Block by block, as read_region gives them; the maps sort them by cell index.
  const NodePos block_lo = block_pos_of(r.lo);
  const NodePos block_hi = block_pos_of(hi);
  const auto inside = [&](const NodePos& pos) {
    return pos.x >= r.lo.x && pos.x <= hi.x && pos.y >= r.lo.y && pos.y <= hi.y &&
           pos.z >= r.lo.z && pos.z <= hi.z;
  };
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const NodePos bp{bx, by, bz};
        const Block* block = loaded(bp);
        if (block == nullptr) continue;
        for (const auto& [index, meta] : block->meta) {
          const NodePos pos = Block::pos_of(bp, index);
          if (!meta.empty() && inside(pos)) r.meta.emplace(cell_index(r.size, pos - r.lo), meta);
        }
        for (const auto& [index, timer] : block->timers) {
          const NodePos pos = Block::pos_of(bp, index);
          if (inside(pos)) r.timers.emplace(cell_index(r.size, pos - r.lo), timer);
        }
      }
  return r;
}

long long Map::copy_region_runs(const RegionRuns& region, RegionWrite how,
                                std::vector<std::int64_t>& constructed) {
  const bool set = how == RegionWrite::set;
  const NodePos hi = region.hi();
  const NodePos block_lo = block_pos_of(region.lo);
  const NodePos block_hi = block_pos_of(hi);
  const NodePos blocks = block_hi - block_lo + NodePos{1, 1, 1};
  // What the cells did to each loaded block of the box, by its place among the box's blocks.
  struct Written {
    Slot* slot = nullptr;
    long long cells = 0;
    bool content_changed = false;
  };
  std::vector<Written> written(static_cast<std::size_t>(blocks.x) *
                               static_cast<std::size_t>(blocks.y) *
                               static_cast<std::size_t>(blocks.z));
  const auto written_of = [&](const NodePos& bp) -> Written* {
    Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) return nullptr;
    Written& w = written[cell_index(blocks, bp - block_lo)];
    w.slot = slot;
    return &w;
  };
  // The pieces come in cell order, so one pass over the runs serves them all.
  std::size_t run = 0;
  std::size_t run_left = region.runs.front().length;
  // The last id written and whether its node has a constructed hook: runs repeat few ids.
  ContentId last_id = content_ignore;
  bool last_constructed = false;
  for_each_row_segment(
      region.lo, hi, written_of, [&](Written* w, std::size_t at, std::size_t n, const NodePos& bp) {
        std::size_t k = 0;
        while (k < n) {
          if (run_left == 0) run_left = region.runs[++run].length;
          const RegionRun& r = region.runs[run];
          const std::size_t piece = std::min(run_left, n - k);
          if (w != nullptr && r.id != content_ignore) {
            w->content_changed |= fill_cells(*w->slot->block, at + k, piece, r);
            w->cells += static_cast<long long>(piece);
            if (set && r.id != last_id) {
              last_id = r.id;
              const NodeDef* def = registry_.node_by_id(r.id);
              last_constructed = def != nullptr && def->constructed;
            }
            if (set && last_constructed) {
              for (std::size_t j = 0; j < piece; ++j) {
                constructed.push_back(pos_key(Block::pos_of(bp, static_cast<int>(at + k + j))));
              }
            }
          }
          k += piece;
          run_left -= piece;
        }
      });

  RunCursor cursor(region.runs);
  long long total = 0;
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const NodePos bp{bx, by, bz};
        const Written& w = written[cell_index(blocks, bp - block_lo)];
        if (w.cells == 0) continue;
        Slot& slot = *w.slot;
        total += w.cells;
        slot.changed = true;
        slot.touched_at = game_time_;
        if (w.content_changed) {
          ++layout_revision_;
          rebuild_index(slot);
        }
        if (!set) continue;
        // The written cells lose their metadata and timers, as under set_node.
        auto written_here = [&](int index) {
          const NodePos pos = Block::pos_of(bp, index);
          return pos.x >= region.lo.x && pos.x <= hi.x && pos.y >= region.lo.y && pos.y <= hi.y &&
                 pos.z >= region.lo.z && pos.z <= hi.z &&
                 cursor.id_at(cell_index(region.size, pos - region.lo)) != content_ignore;
        };
        Block& block = *slot.block;
        std::erase_if(block.meta, [&](const auto& entry) { return written_here(entry.first); });
        std::erase_if(block.timers, [&](const auto& entry) { return written_here(entry.first); });
      }
  return total;
}

long long Map::write_region(const RegionRuns& region, RegionWrite how) {
  ENGINE_ASSERT(region.size.x > 0 && region.size.y > 0 && region.size.z > 0);
  std::size_t covered = 0;
  for (const RegionRun& run : region.runs) {
    ENGINE_ASSERT(run.length >= 1);
    covered += run.length;
  }
  ENGINE_ASSERT(covered == region.cells());
  const bool set = how == RegionWrite::set;
  const NodePos hi = region.hi();
  // Destructed hooks run before any cell changes and may change anything: the buffer's write
  // keeps that order.
  if (set && holds_hooks(region.lo, hi, hook_destructed)) return write_region(region.expand(), how);

  std::vector<std::int64_t> constructed;
  const long long written = copy_region_runs(region, how, constructed);
  RunCursor cursor(region.runs);
  return finish_region_write(region.lo, region.size, how, written, constructed, region.meta,
                             region.timers,
                             [&cursor](std::size_t index) { return cursor.id_at(index); });
}

long long Map::finish_region_write(const NodePos& lo, const NodePos& size, RegionWrite how,
                                   long long written, std::vector<std::int64_t>& constructed,
                                   const std::map<std::size_t, NodeMeta>& meta,
                                   const std::map<std::size_t, NodeTimer>& timers,
                                   const std::function<ContentId(std::size_t)>& id_at) {
  if (written == 0) return 0;
  const NodePos hi = lo + size - NodePos{1, 1, 1};
  // By index: a callback may register another, and the deque keeps the running one in place.
  for (std::size_t k = 0; k < region_change_callbacks_.size(); ++k) {
    region_change_callbacks_[k](lo, hi);
  }
  if (how != RegionWrite::set) return written;

  std::sort(constructed.begin(), constructed.end());
  for (const std::int64_t key : constructed) {
    const NodePos pos = pos_from_key(key);
    const ContentId id = id_at(cell_index(size, pos - lo));
    // Only for a node still in place: an earlier hook may have replaced it.
    if (get_content(pos) != id) continue;
    if (const NodeDef* def = registry_.node_by_id(id); def != nullptr && def->constructed) {
      def->constructed(pos);
    }
  }
  // Metadata and timers go with the node they came with, onto cells that still hold it.
  auto holds_written = [&](std::size_t index) {
    const ContentId id = id_at(index);
    return id != content_ignore && get_content(lo + cell_offset(size, index)) == id;
  };
  for (const auto& [index, m] : meta) {
    if (holds_written(index)) this->meta(lo + cell_offset(size, index)).restore(m);
  }
  for (const auto& [index, timer] : timers) {
    if (holds_written(index)) {
      this->timer(lo + cell_offset(size, index)).set(timer.timeout, timer.elapsed);
    }
  }
  return written;
}

}  // namespace engine
