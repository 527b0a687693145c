// The light model: lazy recomputes of marked boxes with the light around them held fixed.
#include "engine/light.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core.hpp"
#include "engine/registry.hpp"

namespace engine {

namespace {

// How far a change can reach: a level falls by 1 per node and no level exceeds 15.
constexpr int reach = sunlight_level;

// Marked boxes kept before they are merged.
constexpr std::size_t max_pending = 256;
// Node changes relit one by one before a read; more are recomputed as one box. The map's
// change record holds that many positions.
constexpr std::size_t max_changes = NodeChangeRecord::max_positions;

constexpr std::uint8_t cell_loaded = 1;
constexpr std::uint8_t cell_carries = 2;
constexpr std::uint8_t cell_sun = 4;

struct Span {
  NodePos lo;
  NodePos hi;
};

bool overlaps_within(const Span& a, const Span& b, int margin) {
  return a.lo.x - margin <= b.hi.x && b.lo.x <= a.hi.x + margin && a.lo.y - margin <= b.hi.y &&
         b.lo.y <= a.hi.y + margin && a.lo.z - margin <= b.hi.z && b.lo.z <= a.hi.z + margin;
}

Span hull(const Span& a, const Span& b) {
  return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
          {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

int day_of(std::uint8_t packed) {
  return packed & 15;
}
int night_of(std::uint8_t packed) {
  return packed >> 4;
}

// A dense box of cells being recomputed, indexed (z * ny + y) * nx + x, with a ring of one
// cell around it that carries no light, so spreading needs no bounds checks.
struct Grid {
  NodePos lo;
  int nx = 0;
  int ny = 0;
  int nz = 0;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> day;
  std::vector<std::uint8_t> night;

  [[nodiscard]] std::size_t index(int x, int y, int z) const {
    return (static_cast<std::size_t>(z - lo.z) * static_cast<std::size_t>(ny) +
            static_cast<std::size_t>(y - lo.y)) *
               static_cast<std::size_t>(nx) +
           static_cast<std::size_t>(x - lo.x);
  }
};

// Spreads levels from their buckets: each level's cells pass level - 1 to the neighbours
// that carry light and hold less. Every cell settles at its highest level.
void spread(const Grid& grid, std::vector<std::uint8_t>& level,
            std::array<std::vector<std::uint32_t>, 16>& buckets) {
  const std::size_t sx = 1;
  const auto sy = static_cast<std::size_t>(grid.nx);
  const std::size_t sz = sy * static_cast<std::size_t>(grid.ny);
  for (int l = sunlight_level; l >= 2; --l) {
    auto& bucket = buckets[static_cast<std::size_t>(l)];
    const auto next = static_cast<std::uint8_t>(l - 1);
    auto& next_bucket = buckets[next];
    for (std::size_t k = 0; k < bucket.size(); ++k) {
      const std::uint32_t i = bucket[k];
      if (level[i] != l) continue;  // raised since it was queued
      // Cells of the ring never carry, and only inner cells are queued.
      auto offer = [&](std::size_t n) {
        if ((grid.flags[n] & cell_carries) != 0 && level[n] < next) {
          level[n] = next;
          next_bucket.push_back(static_cast<std::uint32_t>(n));
        }
      };
      offer(i - sx);
      offer(i + sx);
      offer(i - sy);
      offer(i + sy);
      offer(i - sz);
      offer(i + sz);
    }
    bucket.clear();
  }
  for (auto& bucket : buckets) bucket.clear();
}

// Calls visit(block_pos, part) for every loaded block the span reaches, in block order, with
// part the span cut to that block, so that each block is looked up once.
template <class Visit>
void for_each_loaded_block_part(const Map& map, const Span& span, Visit&& visit) {
  const NodePos block_lo = block_pos_of(span.lo);
  const NodePos block_hi = block_pos_of(span.hi);
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const NodePos bp{bx, by, bz};
        if (!map.is_block_loaded(bp)) continue;
        const NodePos min = block_min_of(bp);
        const NodePos max = min + NodePos{block_size - 1, block_size - 1, block_size - 1};
        const Span part{
            {std::max(span.lo.x, min.x), std::max(span.lo.y, min.y), std::max(span.lo.z, min.z)},
            {std::min(span.hi.x, max.x), std::min(span.hi.y, max.y), std::min(span.hi.z, max.z)}};
        visit(bp, part);
      }
}

// Calls cell(grid index, index inside the block) for every cell of a part inside one block,
// row by row along x.
template <class Cell>
void for_each_cell(const Grid& grid, const Span& part, Cell&& cell) {
  for (int z = part.lo.z; z <= part.hi.z; ++z)
    for (int y = part.lo.y; y <= part.hi.y; ++y) {
      std::size_t i = grid.index(part.lo.x, y, z);
      for (int x = part.lo.x; x <= part.hi.x; ++x, ++i) {
        cell(i, static_cast<std::size_t>(Block::index_of({x, y, z})));
      }
    }
}

void seed(std::vector<std::uint8_t>& level, std::array<std::vector<std::uint32_t>, 16>& buckets,
          std::size_t i, int value) {
  if (value <= level[i]) return;
  level[i] = static_cast<std::uint8_t>(value);
  buckets[static_cast<std::size_t>(value)].push_back(static_cast<std::uint32_t>(i));
}

}  // namespace

double day_night_ratio(double time_of_day) {
  ENGINE_ASSERT(std::isfinite(time_of_day));
  double t = std::fmod(time_of_day, 1.0);
  if (t < 0) t += 1.0;
  if (t <= 0.2 || t >= 0.8) return 0.0;
  if (t < 0.25) return (t - 0.2) / 0.05;
  if (t > 0.75) return (0.8 - t) / 0.05;
  return 1.0;
}

LightModel::LightModel(Map& map) : map_(map), record_(&map.record_node_changes()) {
  map_.on_block_load([this](const NodePos& bp, double) { block_loaded(bp); });
  map_.on_block_unload([this](const NodePos& bp) { block_unloaded(bp); });
  // A region write is recomputed as one box at the next read, as relight_box would do now.
  map_.on_region_change([this](const NodePos& lo, const NodePos& hi) { mark({lo, hi}, true); });
  for (const NodePos& bp : map_.loaded_blocks()) block_loaded(bp);
}

LightModel::~LightModel() = default;

LightModel::ContentLight LightModel::refresh_content_light(ContentId id) const {
  const Registry& registry = map_.registry();
  if (content_light_revision_ != registry.revision()) {
    content_light_.clear();
    content_light_revision_ = registry.revision();
  }
  // Ids only grow within a revision: read the ones not seen yet.
  for (std::size_t k = content_light_.size(); k <= id; ++k) {
    ContentLight cl;
    if (const NodeDef* def = registry.node_by_id(static_cast<ContentId>(k))) {
      if (def->lit || def->sunlight_through) cl.flags |= cell_carries;
      if (def->sunlight_through) cl.flags |= cell_sun;
      cl.source = static_cast<std::uint8_t>(std::clamp(def->light_source, 0, sunlight_level - 1));
    }
    content_light_.push_back(cl);
  }
  return content_light_[id];
}

namespace {

std::int64_t column_key(int block_x, int block_z) {
  return pos_key(NodePos{block_x, 0, block_z});
}

}  // namespace

std::optional<int> LightModel::top_block_y(int block_x, int block_z) const {
  auto it = columns_.find(column_key(block_x, block_z));
  if (it == columns_.end()) return std::nullopt;
  return it->second.back();
}

int LightModel::bottom_block_y(int block_x0, int block_x1, int block_z0, int block_z1) const {
  int bottom = INT_MAX;
  const long long area = (static_cast<long long>(block_x1) - block_x0 + 1) *
                         (static_cast<long long>(block_z1) - block_z0 + 1);
  if (area > static_cast<long long>(columns_.size())) {
    for (const auto& [key, ys] : columns_) {
      const NodePos column = pos_from_key(key);
      if (column.x < block_x0 || column.x > block_x1 || column.z < block_z0 ||
          column.z > block_z1) {
        continue;
      }
      bottom = std::min(bottom, ys.front());
    }
    return bottom;
  }
  for (int bz = block_z0; bz <= block_z1; ++bz)
    for (int bx = block_x0; bx <= block_x1; ++bx) {
      auto it = columns_.find(column_key(bx, bz));
      if (it != columns_.end()) bottom = std::min(bottom, it->second.front());
    }
  return bottom;
}

const LightModel::BlockLight* LightModel::block_light(const NodePos& block_pos) const {
  auto it = light_.find(pos_key(block_pos));
  return it != light_.end() ? it->second.get() : nullptr;
}

void LightModel::take_changes() const {
  const NodeChangeRecord& record = *record_;
  if (record.empty()) return;
  // Taken in as one change after the other would be: while no box waits and they are few,
  // by position.
  if (!bulk_ && dirty_.empty() && changes_.size() + record.count() <= max_changes) {
    changes_.insert(changes_.end(), record.positions().begin(), record.positions().end());
    record_->clear();
    return;
  }
  // Many changes, or a box waits: recompute them all as one box.
  auto grow = [this](const NodePos& lo, const NodePos& hi) {
    const Span grown = hull({bulk_->lo, bulk_->hi}, {lo, hi});
    bulk_ = Box{grown.lo, grown.hi};
  };
  if (!bulk_) {
    // The few changes filled up first when no box waits.
    const bool filled_up = dirty_.empty();
    bulk_ = Box{record.lo(), record.hi()};
    for (const NodePos& p : changes_) grow(p, p);
    // What those let through is not known any more: take the columns below too.
    bulk_below_ = filled_up || !changes_.empty();
    changes_.clear();
  } else {
    grow(record.lo(), record.hi());
  }
  // Sunlight only changes below a node when what lets it through changes.
  if (record.sunlight_through_changed()) bulk_below_ = true;
  record_->clear();
}

void LightModel::block_loaded(const NodePos& block_pos) {
  std::vector<int>& ys = columns_[column_key(block_pos.x, block_pos.z)];
  ys.insert(std::lower_bound(ys.begin(), ys.end(), block_pos.y), block_pos.y);
  const NodePos min = block_min_of(block_pos);
  mark({min, min + NodePos{block_size - 1, block_size - 1, block_size - 1}}, true);
}

void LightModel::block_unloaded(const NodePos& block_pos) {
  auto column = columns_.find(column_key(block_pos.x, block_pos.z));
  if (column != columns_.end()) {
    std::vector<int>& ys = column->second;
    auto y = std::lower_bound(ys.begin(), ys.end(), block_pos.y);
    if (y != ys.end() && *y == block_pos.y) ys.erase(y);
    if (ys.empty()) columns_.erase(column);
  }
  light_.erase(pos_key(block_pos));
  const NodePos min = block_min_of(block_pos);
  mark({min, min + NodePos{block_size - 1, block_size - 1, block_size - 1}}, true);
}

void LightModel::mark(const Box& box, bool below) const {
  // The node changes made before come first.
  take_changes();
  // Nothing beyond the world limit is lit, and clamped there the margins cannot overflow.
  auto clamp_pos = [](const NodePos& p) {
    return NodePos{std::clamp(p.x, -world_limit, world_limit),
                   std::clamp(p.y, -world_limit, world_limit),
                   std::clamp(p.z, -world_limit, world_limit)};
  };
  Box zone{clamp_pos(box.lo) - NodePos{reach, reach, reach},
           clamp_pos(box.hi) + NodePos{reach, reach, reach}};
  if (below) {
    const int bottom = bottom_block_y(block_pos_of(zone.lo).x, block_pos_of(zone.hi).x,
                                      block_pos_of(zone.lo).z, block_pos_of(zone.hi).z);
    if (bottom != INT_MAX) zone.lo.y = std::min(zone.lo.y, bottom * block_size);
  }
  dirty_.push_back(zone);
  // Many changes without a read in between: keep the list short.
  if (dirty_.size() >= max_pending) compact();
}

void LightModel::update() const {
  take_changes();
  if (dirty_.empty() && !bulk_) {
    if (!changes_.empty()) relight_changes();
    return;
  }
  // A box waits: the few changes join it.
  if (!changes_.empty()) {
    for (const NodePos& p : changes_) {
      mark({p, p}, true);
    }
    changes_.clear();
  }
  if (bulk_) {
    mark(*bulk_, bulk_below_);
    bulk_.reset();
  }
  compact();
  std::vector<Box> groups = std::move(dirty_);
  dirty_.clear();
  for (const Box& g : groups) recompute(g);
}

void LightModel::compact() const {
  if (dirty_.empty()) return;
  std::vector<Box> pending = std::move(dirty_);
  dirty_.clear();
  if (columns_.empty()) return;

  // Nothing lies beyond the loaded blocks: clip there.
  NodePos loaded_lo{INT_MAX, INT_MAX, INT_MAX};
  NodePos loaded_hi{INT_MIN, INT_MIN, INT_MIN};
  for (const auto& [key, ys] : columns_) {
    const NodePos column = pos_from_key(key);
    loaded_lo = {std::min(loaded_lo.x, column.x), std::min(loaded_lo.y, ys.front()),
                 std::min(loaded_lo.z, column.z)};
    loaded_hi = {std::max(loaded_hi.x, column.x), std::max(loaded_hi.y, ys.back()),
                 std::max(loaded_hi.z, column.z)};
  }
  const Span bounds{
      block_min_of(loaded_lo),
      block_min_of(loaded_hi) + NodePos{block_size - 1, block_size - 1, block_size - 1}};

  // Boxes closer than one node share their borders: recompute them as one, so that the light
  // held fixed around every recomputed box is final.
  std::vector<Span> groups;
  for (const Box& box : pending) {
    Span span{box.lo, box.hi};
    if (!overlaps_within(span, bounds, 0)) continue;
    span = {{std::max(span.lo.x, bounds.lo.x), std::max(span.lo.y, bounds.lo.y),
             std::max(span.lo.z, bounds.lo.z)},
            {std::min(span.hi.x, bounds.hi.x), std::min(span.hi.y, bounds.hi.y),
             std::min(span.hi.z, bounds.hi.z)}};
    bool merged = true;
    while (merged) {
      merged = false;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!overlaps_within(groups[g], span, 1)) continue;
        span = hull(span, groups[g]);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
        merged = true;
        break;
      }
    }
    groups.push_back(span);
  }
  for (const Span& g : groups) dirty_.push_back({g.lo, g.hi});
}

void LightModel::recompute(const Box& box) const {
  Grid grid;
  grid.lo = box.lo - NodePos{1, 1, 1};
  grid.nx = box.hi.x - box.lo.x + 3;
  grid.ny = box.hi.y - box.lo.y + 3;
  grid.nz = box.hi.z - box.lo.z + 3;
  const std::size_t cells = static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny) *
                            static_cast<std::size_t>(grid.nz);
  ENGINE_ASSERT(cells < (std::size_t{1} << 32));
  grid.flags.assign(cells, 0);
  grid.source.assign(cells, 0);
  grid.day.assign(cells, 0);
  grid.night.assign(cells, 0);

  // Fill the cells from the loaded blocks, block by block.
  const Span whole{box.lo, box.hi};
  for_each_loaded_block_part(map_, whole, [&](const NodePos& bp, const Span& part) {
    const Block* block = map_.find_block(bp);
    for_each_cell(grid, part, [&](std::size_t i, std::size_t in_block) {
      const ContentLight cl = content_light(block->cells[in_block].content);
      grid.flags[i] = cl.flags | cell_loaded;
      grid.source[i] = cl.source;
    });
  });

  // The stored light of cells outside the box, read block by block: neighbouring cells
  // mostly share a block.
  std::int64_t last_key = 0;
  const BlockLight* last_light = nullptr;
  bool last_valid = false;
  auto stored_at = [&](const NodePos& outside) -> std::optional<std::uint8_t> {
    const NodePos bp = block_pos_of(outside);
    const std::int64_t key = pos_key(bp);
    if (!last_valid || key != last_key) {
      last_key = key;
      last_valid = true;
      last_light = map_.is_block_loaded(bp) ? block_light(bp) : nullptr;
    }
    if (last_light == nullptr) return std::nullopt;
    return last_light->levels[static_cast<std::size_t>(Block::index_of(outside))];
  };

  std::array<std::vector<std::uint32_t>, 16> buckets;
  // Direct sunlight, column by column from the top of the box or, where the box reaches
  // above the highest loaded block of the column, from the top of that block: the box spans
  // the heights of all its columns, and the unloaded cells above a lower column must not
  // hold the sun back.
  for (int z = box.lo.z; z <= box.hi.z; ++z)
    for (int x = box.lo.x; x <= box.hi.x; ++x) {
      const NodePos column = block_pos_of({x, 0, z});
      const auto column_top = top_block_y(column.x, column.z);
      if (!column_top) continue;  // nothing loaded in this column
      const int top = std::min(box.hi.y, *column_top * block_size + block_size - 1);
      const NodePos above{x, top + 1, z};
      bool sun = false;
      if (map_.is_loaded(above)) {
        const auto packed = stored_at(above);
        sun = packed && day_of(*packed) == sunlight_level;
      } else {
        sun = block_pos_of(above).y > *column_top;  // above the highest loaded block, not in a gap
      }
      for (int y = top; y >= box.lo.y && sun; --y) {
        const std::size_t i = grid.index(x, y, z);
        if ((grid.flags[i] & cell_sun) == 0) break;  // also stops at unloaded cells
        seed(grid.day, buckets, i, sunlight_level);
      }
    }
  // The light around the box, held fixed, enters through its faces.
  auto border_of = [&](std::vector<std::uint8_t>& level, int (*channel)(std::uint8_t)) {
    return [&, channel](int x, int y, int z, const NodePos& outside) {
      const std::size_t i = grid.index(x, y, z);
      if ((grid.flags[i] & cell_carries) == 0) return;
      if (const auto packed = stored_at(outside)) seed(level, buckets, i, channel(*packed) - 1);
    };
  };
  // One face after the other, so that the reads outside stay in one block for long runs.
  auto faces = [&](auto&& fn) {
    for (const int x : {box.lo.x, box.hi.x}) {
      const int out = x == box.lo.x ? x - 1 : x + 1;
      for (int z = box.lo.z; z <= box.hi.z; ++z)
        for (int y = box.lo.y; y <= box.hi.y; ++y) fn(x, y, z, NodePos{out, y, z});
    }
    for (const int y : {box.lo.y, box.hi.y}) {
      const int out = y == box.lo.y ? y - 1 : y + 1;
      for (int z = box.lo.z; z <= box.hi.z; ++z)
        for (int x = box.lo.x; x <= box.hi.x; ++x) fn(x, y, z, NodePos{x, out, z});
    }
    for (const int z : {box.lo.z, box.hi.z}) {
      const int out = z == box.lo.z ? z - 1 : z + 1;
      for (int y = box.lo.y; y <= box.hi.y; ++y)
        for (int x = box.lo.x; x <= box.hi.x; ++x) fn(x, y, z, NodePos{x, y, out});
    }
  };
  auto sources = [&](std::vector<std::uint8_t>& level) {
    for (std::size_t i = 0; i < cells; ++i) {
      if (grid.source[i] != 0) seed(level, buckets, i, grid.source[i]);
    }
  };

  faces(border_of(grid.day, day_of));
  sources(grid.day);
  spread(grid, grid.day, buckets);
  faces(border_of(grid.night, night_of));
  sources(grid.night);
  spread(grid, grid.night, buckets);

  // Store what was found in the loaded blocks.
  for_each_loaded_block_part(map_, whole, [&](const NodePos& bp, const Span& part) {
    auto& slot = light_[pos_key(bp)];
    if (!slot) slot = std::make_unique<BlockLight>();
    for_each_cell(grid, part, [&](std::size_t i, std::size_t in_block) {
      slot->levels[in_block] = static_cast<std::uint8_t>(grid.day[i] | (grid.night[i] << 4));
    });
  });
}

// The cells of the loaded blocks as the relighting after a few changes walks them. A cell is
// one number: the block's place in a table of the blocks met so far, and the node index in
// that block. Each block is looked up in the map once and its six neighbours once each, so a
// step to a neighbour cell is a step in the array or one table read.
class LightModel::Cells {
 public:
  using Cell = std::uint32_t;
  // Where the block is not loaded.
  static constexpr Cell none = ~Cell{0};
  // The order of the sides of a cell: -x, +x, -y, +y, -z, +z.
  static constexpr std::size_t down = 2;
  static constexpr std::size_t up = 3;
  static constexpr std::size_t side_count = 6;

  explicit Cells(const LightModel& model) : model_(model) {}

  // The cell at a position.
  [[nodiscard]] Cell at(const NodePos& pos) {
    const NodePos bp = block_pos_of(pos);
    const std::int64_t key = pos_key(bp);
    std::int32_t number = -1;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (blocks_[b].key == key) number = static_cast<std::int32_t>(b);
    }
    if (number < 0) number = add(bp);
    return cell(number, static_cast<std::uint32_t>(Block::index_of(pos)));
  }
  // The neighbour of a loaded cell on side d.
  [[nodiscard]] Cell side(Cell c, std::size_t d) {
    const Step& step = steps[d];
    const std::uint32_t index = c & index_mask;
    if ((index & step.mask) != step.edge) return c + static_cast<std::uint32_t>(step.inside);
    Entry& entry = blocks_[c >> index_bits];
    std::int32_t number = entry.next[d];
    if (number == unknown) {
      number = add(entry.block_pos + step.offset);
      blocks_[c >> index_bits].next[d] = number;  // add may have moved the table
    }
    return cell(number, index + static_cast<std::uint32_t>(step.wrap));
  }
  // The block position of a loaded cell.
  [[nodiscard]] NodePos block_pos(Cell c) const { return blocks_[c >> index_bits].block_pos; }

  [[nodiscard]] int level(Cell c, int shift) const {
    return (blocks_[c >> index_bits].light->levels[c & index_mask] >> shift) & 15;
  }
  void set_level(Cell c, int shift, int value) {
    std::uint8_t& packed = blocks_[c >> index_bits].light->levels[c & index_mask];
    packed = static_cast<std::uint8_t>((packed & ~(15 << shift)) | (value << shift));
  }
  [[nodiscard]] ContentLight content(Cell c) const {
    return model_.content_light(blocks_[c >> index_bits].block->cells[c & index_mask].content);
  }

 private:
  static constexpr int index_bits = 12;
  static constexpr std::uint32_t index_mask = (1U << index_bits) - 1;
  static constexpr std::int32_t unknown = -1;
  static constexpr std::int32_t not_loaded = -2;

  // A step to a side: inside the block while (index & mask) != edge, else into the next block.
  struct Step {
    std::uint32_t mask;
    std::uint32_t edge;
    std::int32_t inside;  // index change inside the block
    std::int32_t wrap;    // index change into the next block
    NodePos offset;       // to the next block
  };
  static constexpr std::array<Step, side_count> steps{
      Step{0x00f, 0x000, -1, 15, {-1, 0, 0}},     Step{0x00f, 0x00f, 1, -15, {1, 0, 0}},
      Step{0x0f0, 0x000, -16, 240, {0, -1, 0}},   Step{0x0f0, 0x0f0, 16, -240, {0, 1, 0}},
      Step{0xf00, 0x000, -256, 3840, {0, 0, -1}}, Step{0xf00, 0xf00, 256, -3840, {0, 0, 1}}};

  struct Entry {
    std::int64_t key = 0;
    NodePos block_pos;
    const Block* block = nullptr;
    BlockLight* light = nullptr;
    std::array<std::int32_t, side_count> next{unknown, unknown, unknown, unknown, unknown, unknown};
  };

  [[nodiscard]] static Cell cell(std::int32_t number, std::uint32_t index) {
    return number < 0 ? none : (static_cast<Cell>(number) << index_bits) | index;
  }
  // The table number of a block, entered now; not_loaded where it is not loaded.
  std::int32_t add(const NodePos& bp) {
    const Map& map = model_.map_;
    if (!map.is_block_loaded(bp)) return not_loaded;
    const std::int64_t key = pos_key(bp);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (blocks_[b].key == key) return static_cast<std::int32_t>(b);
    }
    auto& slot = model_.light_[key];
    if (!slot) slot = std::make_unique<BlockLight>();
    blocks_.push_back(Entry{key, bp, map.find_block(bp), slot.get()});
    return static_cast<std::int32_t>(blocks_.size() - 1);
  }

  const LightModel& model_;
  std::vector<Entry> blocks_;
};

void LightModel::relight_changes() const {
  std::vector<NodePos> changes = std::move(changes_);
  changes_.clear();
  Cells cells(*this);
  using Cell = Cells::Cell;
  constexpr Cell none = Cells::none;
  constexpr std::size_t down = Cells::down;
  struct Removed {
    Cell cell;
    int level;
  };
  std::vector<Cell> changed;
  for (const NodePos& c : changes) {
    if (const Cell cell = cells.at(c); cell != none) changed.push_back(cell);
  }
  std::vector<Removed> removed;
  std::vector<Cell> reseed;
  std::array<std::vector<Cell>, 16> buckets;

  // Whether sunlight falls straight into a cell that lets it through: from a sunlit cell
  // above, or from above the highest loaded block of the column.
  auto sun_from_above = [&](Cell c) {
    const Cell above = cells.side(c, Cells::up);
    if (above != none) return cells.level(above, 0) == sunlight_level;
    // Only a step out of the block's top finds no loaded block.
    const NodePos column = cells.block_pos(c) + NodePos{0, 1, 0};
    const auto top = top_block_y(column.x, column.z);
    return top && column.y > *top;
  };

  // Day in the low four bits, night in the high four; sunlight only by day.
  for (const int shift : {0, 4}) {
    const bool day = shift == 0;
    removed.clear();
    reseed.clear();
    // Take away every level that may have come through a changed node: levels that fall
    // from it (and, by day, full sunlight straight below full sunlight).
    for (const Cell c : changed) {
      const int level = cells.level(c, shift);
      if (level == 0) {
        reseed.push_back(c);
        continue;
      }
      cells.set_level(c, shift, 0);
      removed.push_back({c, level});
    }
    for (std::size_t k = 0; k < removed.size(); ++k) {
      const Removed r = removed[k];
      for (std::size_t d = 0; d < Cells::side_count; ++d) {
        const Cell n = cells.side(r.cell, d);
        if (n == none) continue;
        const int level = cells.level(n, shift);
        if (level == 0) continue;
        const bool falls = level < r.level || (day && d == down && r.level == sunlight_level &&
                                               level == sunlight_level);
        if (falls) {
          cells.set_level(n, shift, 0);
          removed.push_back({n, level});
        } else {
          // Light that stays spreads back into what was taken away.
          buckets[static_cast<std::size_t>(level)].push_back(n);
        }
      }
    }
    // What the emptied and changed cells hold of themselves: their source, and direct
    // sunlight.
    auto reseed_cell = [&](Cell p) {
      const ContentLight cl = cells.content(p);
      int value = cl.source;
      if (day && (cl.flags & cell_sun) != 0 && sun_from_above(p)) value = sunlight_level;
      if (value <= cells.level(p, shift)) return;
      cells.set_level(p, shift, value);
      buckets[static_cast<std::size_t>(value)].push_back(p);
    };
    for (const Cell p : reseed) reseed_cell(p);
    for (const Removed& r : removed) reseed_cell(r.cell);
    // A changed node that now carries light takes it from its neighbours.
    for (const Cell c : changed) {
      if ((cells.content(c).flags & cell_carries) == 0) continue;
      for (std::size_t d = 0; d < Cells::side_count; ++d) {
        const Cell n = cells.side(c, d);
        if (n == none) continue;
        const int level = cells.level(n, shift);
        if (level > 1) buckets[static_cast<std::size_t>(level)].push_back(n);
      }
    }
    // Spread, highest levels first, so every cell settles at its highest level.
    for (int l = sunlight_level; l >= 2; --l) {
      auto& bucket = buckets[static_cast<std::size_t>(l)];
      for (std::size_t k = 0; k < bucket.size(); ++k) {
        const Cell p = bucket[k];
        if (cells.level(p, shift) != l) continue;  // raised since it was queued
        for (std::size_t d = 0; d < Cells::side_count; ++d) {
          const Cell n = cells.side(p, d);
          if (n == none) continue;
          const std::uint8_t flags = cells.content(n).flags;
          if ((flags & cell_carries) == 0) continue;
          const int offer = day && d == down && l == sunlight_level && (flags & cell_sun) != 0
                                ? sunlight_level
                                : l - 1;
          if (offer <= cells.level(n, shift)) continue;
          cells.set_level(n, shift, offer);
          buckets[static_cast<std::size_t>(offer)].push_back(n);
        }
      }
      bucket.clear();
    }
    for (auto& bucket : buckets) bucket.clear();
  }
}

std::optional<LightLevels> LightModel::levels_at(const NodePos& pos) const {
  update();
  if (!map_.is_loaded(pos)) return std::nullopt;
  const BlockLight* bl = block_light(block_pos_of(pos));
  if (bl == nullptr) return LightLevels{};
  const std::uint8_t packed = bl->levels[static_cast<std::size_t>(Block::index_of(pos))];
  return LightLevels{day_of(packed), night_of(packed)};
}

std::optional<int> LightModel::light_at(const NodePos& pos, double time_of_day) const {
  const auto levels = levels_at(pos);
  if (!levels) return std::nullopt;
  const double r = day_night_ratio(time_of_day);
  return static_cast<int>(std::floor(r * levels->day + (1.0 - r) * levels->night + 0.5));
}

int LightModel::relight_box(const NodePos& p1, const NodePos& p2) {
  const NodePos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  mark({lo, hi}, true);
  update();
  long long count = 0;
  const NodePos block_lo = block_pos_of(lo);
  const NodePos block_hi = block_pos_of(hi);
  for (const auto& [key, ys] : columns_) {
    const NodePos column = pos_from_key(key);
    if (column.x < block_lo.x || column.x > block_hi.x || column.z < block_lo.z ||
        column.z > block_hi.z) {
      continue;
    }
    for (int by : ys) {
      if (by < block_lo.y || by > block_hi.y) continue;
      const NodePos min = block_min_of({column.x, by, column.z});
      const NodePos max = min + NodePos{block_size - 1, block_size - 1, block_size - 1};
      count += static_cast<long long>(std::min(hi.x, max.x) - std::max(lo.x, min.x) + 1) *
               (std::min(hi.y, max.y) - std::max(lo.y, min.y) + 1) *
               (std::min(hi.z, max.z) - std::max(lo.z, min.z) + 1);
    }
  }
  return static_cast<int>(std::min<long long>(count, INT_MAX));
}

}  // namespace engine
