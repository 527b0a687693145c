// Liquid flow over the map, from the liquid properties of node definitions.
#include "engine/liquids.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace engine {

namespace {

// Steps of a tenth of a second add up to slightly less than the interval; this close is there.
constexpr double time_epsilon = 1e-9;
// What a source counts as when its neighbours take their level from it.
constexpr int source_level = liquid_level_max + 1;

// The kind of an info entry that has not been worked out yet.
constexpr std::int16_t not_known = -2;

constexpr NodePos up{0, 1, 0};
constexpr NodePos down{0, -1, 0};
// The four sides in the order ties are broken.
constexpr std::array<NodePos, 4> sides{{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}}};
constexpr std::array<NodePos, 6> around{
    {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}}};

int level_of(std::uint8_t param2) {
  return param2 & liquid_level_max;
}

}  // namespace

LiquidFlow::IdInfo LiquidFlow::info(ContentId id) {
  const IdInfo& known = infos_[id];
  return known.kind != not_known ? known : work_out(id);
}

// Reads nodes through the few blocks last read, among which a liquid's neighbours nearly
// always lie, instead of finding the block again for every node. Valid while no node changes.
class LiquidFlow::CellReader {
 public:
  explicit CellReader(const Map& map) : map_(map) {}

  // The content at pos; read_around then reads the nodes around the same pos.
  [[nodiscard]] ContentId content(const NodePos& pos) {
    const Block* block = block_at(pos);
    last_ = block;
    return block != nullptr ? block->cells[Block::index_of(pos)].content : content_ignore;
  }

  // The nodes around pos, which content() has just read from a loaded block, that the rules
  // read. Those in the same block (nearly all of them) are read there by index.
  void read_around(const NodePos& pos, Around& out) {
    const Block* block = last_;
    ENGINE_ASSERT(block != nullptr);
    const int i = Block::index_of(pos);
    out.here_param2 = block->cells[i].param2;
    if (interior(pos.x & 15) && interior(pos.y & 15) && interior(pos.z & 15)) {
      // All of them in this block.
      out.above = block->cells[i + 16].content;
      out.below = block->cells[i - 16].content;
      for (std::size_t s = 0; s < 4; ++s) {
        const int j = i + side_step[s];
        out.side[s] = block->cells[j].content;
        out.side_param2[s] = block->cells[j].param2;
        out.side_under[s] = block->cells[j - 16].content;
      }
    } else {
      read_at_face(pos, *block, i, out);
    }
  }

 private:
  // Index steps in a block to the four sides: x 1, y 16, z 256.
  static constexpr std::array<int, 4> side_step{-1, 1, -256, 256};

  // Whether a local coordinate lies off both faces of its block.
  static bool interior(int local) { return local != 0 && local != 15; }

  // read_around for a pos on a face of its block (index i in block).
  void read_at_face(const NodePos& pos, const Block& block, int i, Around& out);

  struct Entry {
    bool known = false;
    NodePos block_pos;
    const Block* block = nullptr;  // nullptr: not loaded
  };

  const Block* block_at(const NodePos& pos) {
    // As block_pos_of, here where it is worked out for every node.
    const NodePos block_pos{pos.x >> 4, pos.y >> 4, pos.z >> 4};
    Entry& e = entries_[static_cast<unsigned>(block_pos.x + 3 * block_pos.y + 5 * block_pos.z) %
                        entries_.size()];
    if (!e.known || e.block_pos != block_pos) {
      e.known = true;
      e.block_pos = block_pos;
      e.block = map_.is_block_loaded(block_pos) ? map_.find_block(block_pos) : nullptr;
    }
    return e.block;
  }

  const Map& map_;
  std::array<Entry, 8> entries_{};
  const Block* last_ = nullptr;  // the block of the last content() read
};

void LiquidFlow::CellReader::read_at_face(const NodePos& pos, const Block& block, int i,
                                          Around& out) {
  const int lx = pos.x & 15;
  const int ly = pos.y & 15;
  const int lz = pos.z & 15;
  out.above = ly != 15 ? block.cells[i + 16].content : content(pos + up);
  out.below = ly != 0 ? block.cells[i - 16].content : content(pos + down);
  const std::array<bool, 4> inside{lx != 0, lx != 15, lz != 0, lz != 15};
  for (std::size_t s = 0; s < 4; ++s) {
    const NodePos n = pos + sides[s];
    if (inside[s]) {
      const int j = i + side_step[s];
      out.side[s] = block.cells[j].content;
      out.side_param2[s] = block.cells[j].param2;
      out.side_under[s] = ly != 0 ? block.cells[j - 16].content : content(n + down);
    } else {
      // In the block beside this one, where the node below lies too unless on its floor.
      const Block* beside = block_at(n);
      const int j = Block::index_of(n);
      out.side[s] = beside != nullptr ? beside->cells[j].content : content_ignore;
      out.side_param2[s] = beside != nullptr ? beside->cells[j].param2 : 0;
      out.side_under[s] =
          beside != nullptr && ly != 0 ? beside->cells[j - 16].content : content(n + down);
    }
  }
}

LiquidFlow::LiquidFlow(Map& map, const Registry& registry) : map_(map), registry_(registry) {
  refresh_kinds();
  map_.on_node_change([this](const NodePos& pos, ContentId old_id, ContentId new_id) {
    refresh_kinds();
    const auto liquid = [this](ContentId id) {
      const IdInfo::Role role = info(id).role;
      return role == IdInfo::Role::source || role == IdInfo::Role::flowing;
    };
    if (liquid(old_id) || liquid(new_id)) return wake_around(pos);
    for (const NodePos& d : around) {
      if (liquid_at(pos + d)) return wake_around(pos);
    }
  });
  map_.on_block_load([this](const NodePos& block_pos, double) { block_loaded(block_pos); });
  map_.on_region_change([this](const NodePos& lo, const NodePos& hi) { region_changed(lo, hi); });
}

void LiquidFlow::refresh_kinds() {
  if (registry_.nodes().size() == known_nodes_) return;
  known_nodes_ = registry_.nodes().size();
  // One entry for every content id, so a lookup needs no bounds check.
  infos_.assign(std::size_t{std::numeric_limits<ContentId>::max()} + 1,
                IdInfo{.role = IdInfo::Role::blocked, .kind = not_known});
  kinds_.clear();
}

LiquidFlow::IdInfo LiquidFlow::work_out(ContentId id) {
  IdInfo& known = infos_[id];
  known = IdInfo{};
  if (id == content_ignore) {
    known.role = IdInfo::Role::unloaded;
    return known;
  }
  const NodeDef* def = registry_.node_by_id(id);
  if (def == nullptr) return known;
  if (def->liquid.form == LiquidForm::none) {
    if (def->replaceable && !def->solid) known.role = IdInfo::Role::open;
    return known;
  }
  // Both forms must be registered and name the same two nodes.
  const NodeDef* source = registry_.find_node(def->liquid.source);
  const NodeDef* flowing = registry_.find_node(def->liquid.flowing);
  if (source == nullptr || flowing == nullptr || source->liquid.form != LiquidForm::source ||
      flowing->liquid.form != LiquidForm::flowing ||
      registry_.resolve_alias(flowing->liquid.source) != source->name ||
      registry_.resolve_alias(source->liquid.flowing) != flowing->name) {
    return known;
  }
  auto found = std::find_if(kinds_.begin(), kinds_.end(),
                            [&](const Kind& k) { return k.source == source->name; });
  if (found == kinds_.end()) {
    kinds_.push_back(Kind{.source = source->name,
                          .flowing = flowing->name,
                          .viscosity = std::max(1, source->liquid.viscosity),
                          .min_level = source_level - std::clamp(source->liquid.range, 1, 8),
                          .renewable = source->liquid.renewable});
    found = kinds_.end() - 1;
  }
  known.kind = static_cast<std::int16_t>(found - kinds_.begin());
  known.role = def == source ? IdInfo::Role::source : IdInfo::Role::flowing;
  return known;
}

bool LiquidFlow::liquid_at(const NodePos& pos) {
  const IdInfo::Role role = info(map_.get_content(pos)).role;
  return role == IdInfo::Role::source || role == IdInfo::Role::flowing;
}

void LiquidFlow::wake(const NodePos& pos) {
  if (within_world_limit(pos)) waiting_.push_back(pos_key(pos));
}

void LiquidFlow::wake_around(const NodePos& pos) {
  wake(pos);
  for (const NodePos& d : around) wake(pos + d);
}

void LiquidFlow::block_loaded(const NodePos& block_pos) {
  refresh_kinds();
  const NodePos min = block_min_of(block_pos);
  const NodePos max = min + NodePos{block_size - 1, block_size - 1, block_size - 1};
  auto inside = [&](const NodePos& p) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
  };
  for (int z = min.z; z <= max.z; ++z) {
    for (int y = min.y; y <= max.y; ++y) {
      for (int x = min.x; x <= max.x; ++x) {
        // A cell decides what flows into it, so the open cells that liquid may reach wait.
        const NodePos p{x, y, z};
        const IdInfo here = info(map_.get_content(p));
        if (here.role == IdInfo::Role::flowing) wake(p);
        if (here.role == IdInfo::Role::flowing || here.role == IdInfo::Role::source) {
          for (const NodePos& d : around) {
            if (d != up && info(map_.get_content(p + d)).role == IdInfo::Role::open) wake(p + d);
          }
        } else if (here.role == IdInfo::Role::open) {
          // Liquid in the loaded blocks beside this one saw an unloaded cell here until now.
          for (const NodePos& d : around) {
            if (d != down && !inside(p + d) && liquid_at(p + d)) {
              wake(p);
              break;
            }
          }
        }
      }
    }
  }
}

bool LiquidFlow::holds_liquid(const NodePos& block_pos) {
  const ContentIndex* index = map_.content_index(block_pos);
  if (index == nullptr) return false;
  for (const ContentIndex::Entry& entry : index->entries()) {
    const IdInfo::Role role = info(entry.id).role;
    if (role == IdInfo::Role::source || role == IdInfo::Role::flowing) return true;
  }
  return false;
}

void LiquidFlow::region_changed(const NodePos& lo, const NodePos& hi) {
  refresh_kinds();
  // What node changes would wake, without knowing what each cell held before: every liquid
  // cell in the box or beside it, and every open cell there beside a liquid. Blocks with no
  // liquid in or beside them have nothing to wake.
  const NodePos a = lo - NodePos{1, 1, 1};
  const NodePos b = hi + NodePos{1, 1, 1};
  const NodePos block_lo = block_pos_of(a);
  const NodePos block_hi = block_pos_of(b);
  // Whether each block of the range and of one block around it holds a liquid, asked once.
  const NodePos grid_lo = block_lo - NodePos{1, 1, 1};
  const NodePos extent = block_hi - block_lo + NodePos{3, 3, 3};
  auto grid_index = [&](const NodePos& bp) {
    const NodePos d = bp - grid_lo;
    return (static_cast<std::size_t>(d.z) * static_cast<std::size_t>(extent.y) +
            static_cast<std::size_t>(d.y)) *
               static_cast<std::size_t>(extent.x) +
           static_cast<std::size_t>(d.x);
  };
  std::vector<bool> liquid_blocks(static_cast<std::size_t>(extent.x) *
                                  static_cast<std::size_t>(extent.y) *
                                  static_cast<std::size_t>(extent.z));
  for (int bz = grid_lo.z; bz < grid_lo.z + extent.z; ++bz)
    for (int by = grid_lo.y; by < grid_lo.y + extent.y; ++by)
      for (int bx = grid_lo.x; bx < grid_lo.x + extent.x; ++bx) {
        liquid_blocks[grid_index({bx, by, bz})] = holds_liquid({bx, by, bz});
      }
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const NodePos bp{bx, by, bz};
        bool near = liquid_blocks[grid_index(bp)];
        for (std::size_t i = 0; !near && i < around.size(); ++i)
          near = liquid_blocks[grid_index(bp + around[i])];
        if (!near) continue;
        const NodePos min = block_min_of(bp);
        const NodePos max = min + NodePos{block_size - 1, block_size - 1, block_size - 1};
        for (int z = std::max(a.z, min.z); z <= std::min(b.z, max.z); ++z)
          for (int y = std::max(a.y, min.y); y <= std::min(b.y, max.y); ++y)
            for (int x = std::max(a.x, min.x); x <= std::min(b.x, max.x); ++x) {
              const NodePos p{x, y, z};
              const IdInfo::Role role = info(map_.get_content(p)).role;
              if (role == IdInfo::Role::source || role == IdInfo::Role::flowing) {
                wake_around(p);
              } else if (role == IdInfo::Role::open) {
                for (const NodePos& d : around) {
                  if (liquid_at(p + d)) {
                    wake(p);
                    break;
                  }
                }
              }
            }
      }
}

void LiquidFlow::step(double dtime) {
  clock_ += dtime;
  while (clock_ + time_epsilon >= liquid_update_interval) {
    clock_ = std::max(0.0, clock_ - liquid_update_interval);
    update();
  }
}

std::optional<LiquidFlow::Change> LiquidFlow::decide(CellReader& cells, std::int64_t key,
                                                     bool& deferred) {
  const NodePos pos = pos_from_key(key);
  const IdInfo here = info(cells.content(pos));
  if (here.role != IdInfo::Role::open && here.role != IdInfo::Role::flowing) return std::nullopt;
  // Flowing liquid changes (or recedes) at its own liquid's pace.
  if (here.role == IdInfo::Role::flowing && !moves_now(kind_of(here))) {
    deferred = true;
    return std::nullopt;
  }
  Around nodes;
  cells.read_around(pos, nodes);
  std::array<IdInfo, 4> side{};
  for (std::size_t i = 0; i < sides.size(); ++i) side[i] = info(nodes.side[i]);
  const IdInfo above = info(nodes.above);

  // What liquid k makes of the cell: 9 for a new source, else its level (7 when falling),
  // -1 for nothing.
  auto outcome = [&](int k, std::uint8_t& param2) {
    const Kind& kind = kinds_[static_cast<std::size_t>(k)];
    int sources = 0;
    int level = -1;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (side[i].kind != k) continue;
      if (side[i].role == IdInfo::Role::source) {
        ++sources;
        level = source_level - 1;
        continue;
      }
      // Flowing liquid spreads sideways only where it cannot go down (nor knows yet).
      const IdInfo under = info(nodes.side_under[i]);
      const bool floor = under.role == IdInfo::Role::blocked ||
                         under.role == IdInfo::Role::source ||
                         (under.role == IdInfo::Role::flowing && under.kind != k);
      if (!floor) continue;
      const std::uint8_t p = nodes.side_param2[i];
      level = std::max(level, ((p & liquid_falling_bit) != 0 ? liquid_level_max : level_of(p)) - 1);
    }
    if (kind.renewable && sources >= 2) {
      const IdInfo below = info(nodes.below);
      if (below.role == IdInfo::Role::blocked ||
          (below.role == IdInfo::Role::source && below.kind == k)) {
        return source_level + 1;
      }
    }
    if (above.kind == k) {
      param2 = static_cast<std::uint8_t>(liquid_level_max | liquid_falling_bit);
      return liquid_level_max;
    }
    if (level < kind.min_level) return -1;
    param2 = static_cast<std::uint8_t>(level);
    return level;
  };

  // The liquids that may reach the cell, in the order ties are broken.
  std::array<int, 5> tried{};
  std::size_t count = 0;
  if (here.role == IdInfo::Role::flowing) {
    // A cell holding flowing liquid takes only its own, which moves now (see above); where
    // that liquid reaches the cell nowhere, it makes nothing of it.
    tried[count++] = here.kind;
  } else {
    int last = -1;  // the same liquid twice in a row gives the same outcome
    for (const int k : {above.kind, side[0].kind, side[1].kind, side[2].kind, side[3].kind}) {
      // Only sources and flowing nodes have a kind (0 or more).
      if (k < 0 || k == last) continue;
      last = k;
      // A slower liquid waits for its turn; a quicker one may take the cell meanwhile.
      if (!moves_now(kinds_[static_cast<std::size_t>(k)])) {
        deferred = true;
        continue;
      }
      tried[count++] = k;
    }
  }
  // Kept as plain values rather than a Change: this is the hottest loop of the flow.
  int best_strength = -1;
  int best_kind = -1;
  std::uint8_t best_param2 = 0;
  for (std::size_t t = 0; t < count; ++t) {
    std::uint8_t param2 = 0;
    const int strength = outcome(tried[t], param2);
    if (strength <= best_strength) continue;
    best_strength = strength;
    best_kind = tried[t];
    best_param2 = param2;
  }

  if (best_strength < 0) {
    if (here.role != IdInfo::Role::flowing || deferred) return std::nullopt;
    return Change{.pos = pos, .kind = -1};  // recedes
  }
  const bool source = best_strength > source_level;
  if (here.role == IdInfo::Role::flowing && !source && nodes.here_param2 == best_param2) {
    return std::nullopt;  // as it is
  }
  // Liquid never washes away a node that carries metadata.
  if (here.role == IdInfo::Role::open && !map_.meta(pos).empty()) return std::nullopt;
  return Change{.pos = pos, .kind = best_kind, .source = source, .param2 = best_param2};
}

const LiquidFlow::Kind& LiquidFlow::kind_of(const IdInfo& info) const {
  return kinds_[static_cast<std::size_t>(info.kind)];
}

bool LiquidFlow::moves_now(const Kind& kind) const {
  return kind.moves_at == updates_;
}

void LiquidFlow::apply(const Change& change) {
  if (change.kind < 0) {
    map_.set_node(change.pos, Node{"air"});
  } else {
    const Kind& kind = kinds_[static_cast<std::size_t>(change.kind)];
    const Node node{change.source ? kind.source : kind.flowing, 0, change.param2};
    if (map_.get_node(change.pos).name == node.name) {
      map_.swap_node(change.pos, node);
    } else {
      map_.set_node(change.pos, node);
    }
  }
  wake_around(change.pos);
}

int LiquidFlow::update() {
  refresh_kinds();
  ++updates_;
  // A liquid of viscosity v moves at every v-th update.
  for (Kind& kind : kinds_) {
    kind.moves_at = updates_ % static_cast<std::uint64_t>(kind.viscosity) == 0 ? updates_ : 0;
  }
  std::vector<std::int64_t> batch = std::move(waiting_);
  waiting_.clear();
  // Often woken in order already.
  if (!std::is_sorted(batch.begin(), batch.end())) std::sort(batch.begin(), batch.end());
  batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
  std::vector<Change> changes;
  CellReader cells(map_);
  for (const std::int64_t key : batch) {
    bool deferred = false;
    if (auto change = decide(cells, key, deferred)) {
      changes.push_back(*change);
    } else if (deferred) {
      waiting_.push_back(key);
    }
  }
  for (const Change& change : changes) apply(change);
  return static_cast<int>(changes.size());
}

}  // namespace engine
