// Periodic node actions: passes over the content index of the active blocks.
#include "engine/node_actions.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Steps of a tenth of a second add up to slightly less than a whole second; an accumulator
// this close to the interval has reached it.
constexpr double time_epsilon = 1e-9;

// Which content ids a list of entries matches, asked of the registry once per id.
class IdMatcher {
 public:
  IdMatcher(const Registry& registry, const std::vector<std::string>& entries)
      : registry_(registry) {
    for (const std::string& entry : entries) {
      if (starts_with(entry, "group:")) {
        groups_.push_back(entry.substr(6));
        continue;
      }
      // Only registered nodes match; the map stores them under their own names.
      const NodeDef* def = registry.find_node(entry);
      if (def == nullptr) continue;
      if (auto id = registry.find_content_id(def->name)) ids_.push_back(*id);
    }
  }

  // True when no id can ever match.
  [[nodiscard]] bool empty() const { return ids_.empty() && groups_.empty(); }

  [[nodiscard]] bool matches(ContentId id) {
    if (id >= known_.size()) known_.resize(std::size_t{id} + 1, unknown);
    std::int8_t& known = known_[id];
    if (known == unknown) known = decide(id) ? 1 : 0;
    return known == 1;
  }

 private:
  static constexpr std::int8_t unknown = -1;

  [[nodiscard]] bool decide(ContentId id) const {
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return true;
    if (groups_.empty()) return false;
    const NodeDef* def = registry_.node_by_id(id);
    if (def == nullptr) return false;
    return std::any_of(groups_.begin(), groups_.end(), [&](const std::string& g) {
      auto it = def->groups.find(g);
      return it != def->groups.end() && it->second > 0;
    });
  }

  const Registry& registry_;
  std::vector<ContentId> ids_;
  std::vector<std::string> groups_;
  std::vector<std::int8_t> known_;
};

}  // namespace

NodeActionScheduler::NodeActionScheduler(Map& map, const Registry& registry, Random& random)
    : map_(map), registry_(registry), random_(random) {}

void NodeActionScheduler::step(double dtime) {
  const auto& actions = registry_.node_actions();
  // An action may register another while it runs: that one starts counting at the next step.
  const std::size_t count = actions.size();
  if (accumulators_.size() < count) accumulators_.resize(count, 0.0);
  for (std::size_t k = 0; k < count; ++k) {
    const NodeActionDef& def = actions[k];
    double acc = accumulators_[k] + dtime;
    if (acc + time_epsilon < def.interval) {
      accumulators_[k] = acc;
      continue;
    }
    acc = std::max(0.0, acc - def.interval);
    if (acc >= def.interval) acc = std::fmod(acc, def.interval);
    accumulators_[k] = acc;
    static_cast<void>(run_pass(def));
  }
}

int NodeActionScheduler::run_pass(const NodeActionDef& def) {
  if (!def.action) return 0;
  IdMatcher nodes(registry_, def.nodes);
  if (nodes.empty()) return 0;
  IdMatcher neighbours(registry_, def.neighbours);
  const bool needs_neighbour = !def.neighbours.empty();
  if (needs_neighbour && neighbours.empty()) return 0;
  const long long chance = std::max(1, def.chance);

  // Object counts are asked once per block and pass.
  std::unordered_map<std::int64_t, int> counts;
  auto objects_in = [&](const NodePos& bp) {
    if (!counter_) return 0;
    auto [it, fresh] = counts.try_emplace(pos_key(bp), 0);
    if (fresh) it->second = std::max(0, counter_(bp));
    return it->second;
  };
  // Whether a block or one of its 26 neighbour blocks holds a neighbour id: when none does,
  // no node of the block can pass the neighbour test. "ignore" is in no block's index but
  // reads wherever a block is not loaded, so a missing block may hold it.
  auto neighbour_possible = [&](const NodePos& bp) {
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const ContentIndex* index = map_.content_index(bp + NodePos{dx, dy, dz});
          if (index == nullptr) {
            if (neighbours.matches(content_ignore)) return true;
            continue;
          }
          for (const ContentIndex::Entry& entry : index->entries()) {
            if (neighbours.matches(entry.id)) return true;
          }
        }
    return false;
  };
  // Neighbours inside the block come from its array; the others through the map.
  auto has_neighbour = [&](const Block& block, const NodePos& pos, int i) {
    const int x = i & 15;
    const int y = (i >> 4) & 15;
    const int z = i >> 8;
    const bool inside = x > 0 && x < 15 && y > 0 && y < 15 && z > 0 && z < 15;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx | dy | dz) == 0) continue;
          const ContentId id =
              inside ? block.content[static_cast<std::size_t>(i + (dz * 16 + dy) * 16 + dx)]
                     : map_.get_content(pos + NodePos{dx, dy, dz});
          if (neighbours.matches(id)) return true;
        }
    return false;
  };

  int ran = 0;
  Node node;
  ContentId node_id = content_ignore;
  node.name = registry_.content_name(node_id);
  for (const NodePos& bp : map_.active_blocks()) {
    const ContentIndex* index = map_.content_index(bp);
    // Unloaded or left out of the active area by an earlier visit.
    if (index == nullptr || !map_.is_block_active(bp)) continue;
    ContentIndex::Bits mask{};
    int matching_ids = 0;
    ContentId matching_id = content_ignore;
    for (const ContentIndex::Entry& entry : index->entries()) {
      if (!nodes.matches(entry.id)) continue;
      for (int w = 0; w < ContentIndex::words; ++w) mask[w] |= entry.nodes[w];
      ++matching_ids;
      matching_id = entry.id;
    }
    if (matching_ids == 0) continue;
    if (needs_neighbour && !neighbour_possible(bp)) continue;
    // Until something changes the map, the block and its matching nodes stay as the mask has
    // them; after that every node is looked up again.
    const std::uint64_t mask_revision = map_.layout_revision();
    const Block* current = map_.find_block(bp);
    for (int w = 0; w < ContentIndex::words; ++w) {
      for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
        const int i = w * 64 + std::countr_zero(bits);
        const auto at = static_cast<std::size_t>(i);
        const bool as_masked = map_.layout_revision() == mask_revision;
        if (!as_masked) {
          // An earlier visit may have changed this node, or unloaded its block.
          if (!map_.is_block_active(bp)) break;
          current = map_.find_block(bp);
          if (!nodes.matches(current->content[at])) continue;
        }
        const Block& block = *current;
        const NodePos pos = Block::pos_of(bp, i);
        if (needs_neighbour && !has_neighbour(block, pos, i)) continue;
        if (!random_.one_in(chance)) continue;
        int wider = 0;
        if (counter_) {
          for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) wider += objects_in(bp + NodePos{dx, dy, dz});
        }
        // One node handed to every call, its name set again only when the id changes.
        const ContentId id = as_masked && matching_ids == 1 ? matching_id : block.content[at];
        if (id != node_id) {
          node_id = id;
          node.name = registry_.content_name(node_id);
        }
        node.param1 = block.param1[at];
        node.param2 = block.param2[at];
        def.action(pos, node, objects_in(bp), wider);
        ++ran;
      }
    }
  }
  return ran;
}

}  // namespace engine
