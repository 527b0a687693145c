// Liquid flow over the map, from the liquid properties of node definitions.
#include "engine/liquids.hpp"

#include <algorithm>
#include <array>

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

LiquidFlow::LiquidFlow(Map& map, const Registry& registry) : map_(map), registry_(registry) {
  map_.on_node_change([this](const NodePos& pos, ContentId old_id, ContentId new_id) {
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
}

void LiquidFlow::refresh_kinds() {
  if (registry_.nodes().size() == known_nodes_) return;
  known_nodes_ = registry_.nodes().size();
  infos_.clear();
  kinds_.clear();
}

LiquidFlow::IdInfo LiquidFlow::info(ContentId id) {
  refresh_kinds();
  // Entries not yet worked out carry the kind not_known.
  if (id >= infos_.size()) {
    infos_.resize(std::size_t{id} + 1, IdInfo{.role = IdInfo::Role::blocked, .kind = not_known});
  }
  IdInfo& known = infos_[id];
  if (known.kind != not_known) return known;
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

void LiquidFlow::step(double dtime) {
  clock_ += dtime;
  while (clock_ + time_epsilon >= liquid_update_interval) {
    clock_ = std::max(0.0, clock_ - liquid_update_interval);
    update();
  }
}

std::optional<LiquidFlow::Change> LiquidFlow::decide(const NodePos& pos, bool& deferred) {
  const ContentId here_id = map_.get_content(pos);
  const IdInfo here = info(here_id);
  if (here.role != IdInfo::Role::open && here.role != IdInfo::Role::flowing) return std::nullopt;
  // Flowing liquid that no neighbour feeds recedes at its own liquid's pace.
  if (here.role == IdInfo::Role::flowing &&
      !moves_now(kinds_[static_cast<std::size_t>(here.kind)])) {
    deferred = true;
    return std::nullopt;
  }

  std::array<IdInfo, 4> side{};
  std::array<NodePos, 4> side_pos{};
  for (std::size_t i = 0; i < sides.size(); ++i) {
    side_pos[i] = pos + sides[i];
    side[i] = info(map_.get_content(side_pos[i]));
  }
  const IdInfo above = info(map_.get_content(pos + up));
  const IdInfo below = info(map_.get_content(pos + down));
  auto is_liquid = [](const IdInfo& i) {
    return i.role == IdInfo::Role::source || i.role == IdInfo::Role::flowing;
  };

  // The liquids that may reach the cell, in the order ties are broken.
  std::array<int, 5> candidates{};
  std::size_t count = 0;
  auto offer = [&](const IdInfo& i) {
    if (!is_liquid(i)) return;
    if (here.role == IdInfo::Role::flowing && i.kind != here.kind) return;
    if (std::find(candidates.begin(), candidates.begin() + count, i.kind) ==
        candidates.begin() + count) {
      candidates[count++] = i.kind;
    }
  };
  offer(above);
  for (const IdInfo& i : side) offer(i);

  // The strongest outcome: 9 a new source, else the level (7 for falling liquid).
  int best_strength = -1;
  Change best{.pos = pos};
  for (std::size_t c = 0; c < count; ++c) {
    const int k = candidates[c];
    const Kind& kind = kinds_[static_cast<std::size_t>(k)];
    // A slower liquid waits for its turn; a quicker one may take the cell meanwhile.
    if (!moves_now(kind)) {
      deferred = true;
      continue;
    }
    int sources = 0;
    for (const IdInfo& i : side) sources += i.role == IdInfo::Role::source && i.kind == k ? 1 : 0;
    const bool supported = below.role == IdInfo::Role::blocked ||
                           (below.role == IdInfo::Role::source && below.kind == k);
    int strength = -1;
    Change change{.pos = pos, .kind = k};
    if (kind.renewable && sources >= 2 && supported) {
      strength = source_level + 1;
      change.source = true;
    } else if (is_liquid(above) && above.kind == k) {
      strength = liquid_level_max;
      change.param2 = static_cast<std::uint8_t>(liquid_level_max | liquid_falling_bit);
    } else {
      int level = -1;
      for (std::size_t i = 0; i < sides.size(); ++i) {
        if (side[i].kind != k) continue;
        if (side[i].role == IdInfo::Role::source) {
          level = std::max(level, source_level - 1);
          continue;
        }
        if (side[i].role != IdInfo::Role::flowing) continue;
        // Flowing liquid spreads sideways only where it cannot go down (nor knows yet).
        const IdInfo under = info(map_.get_content(side_pos[i] + down));
        const bool floor = under.role == IdInfo::Role::blocked ||
                           under.role == IdInfo::Role::source ||
                           (under.role == IdInfo::Role::flowing && under.kind != k);
        if (!floor) continue;
        const Node n = map_.get_node(side_pos[i]);
        const int from = (n.param2 & liquid_falling_bit) != 0 ? liquid_level_max
                                                               : level_of(n.param2);
        level = std::max(level, from - 1);
      }
      if (level >= kind.min_level) {
        strength = level;
        change.param2 = static_cast<std::uint8_t>(level);
      }
    }
    if (strength > best_strength) {
      best_strength = strength;
      best = change;
    }
  }

  if (best_strength < 0) {
    if (here.role != IdInfo::Role::flowing || deferred) return std::nullopt;
    best = Change{.pos = pos, .kind = -1};  // recedes
  } else if (here.role == IdInfo::Role::flowing && !best.source &&
             map_.get_node(pos).param2 == best.param2) {
    return std::nullopt;  // as it is
  }
  // Liquid never washes away a node that carries metadata.
  if (here.role == IdInfo::Role::open && !map_.meta(pos).empty()) return std::nullopt;
  return best;
}

bool LiquidFlow::moves_now(const Kind& kind) const {
  return updates_ % static_cast<std::uint64_t>(kind.viscosity) == 0;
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
  ++updates_;
  std::vector<std::int64_t> batch = std::move(waiting_);
  waiting_.clear();
  std::sort(batch.begin(), batch.end());
  batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
  std::vector<Change> changes;
  for (const std::int64_t key : batch) {
    bool deferred = false;
    if (auto change = decide(pos_from_key(key), deferred)) {
      changes.push_back(*change);
    } else if (deferred) {
      waiting_.push_back(key);
    }
  }
  for (const Change& change : changes) apply(change);
  return static_cast<int>(changes.size());
}

}  // namespace engine
