// Periodic node actions: passes over the content index of the active blocks.
#include "engine/node_actions.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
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

// One node per content id handed to the actions, its name copied once per pass; each call
// sets the params.
class NodeCache {
 public:
  explicit NodeCache(const Registry& registry) : registry_(registry) {}

  [[nodiscard]] Node& node(ContentId id) {
    if (id < named_.size() && named_[id] != 0) return nodes_[id];
    return first_use(id);
  }

 private:
  // The node of an id asked for the first time in the pass: its name copied.
  Node& first_use(ContentId id) {
    if (id >= nodes_.size()) {
      nodes_.resize(std::size_t{id} + 1);
      named_.resize(std::size_t{id} + 1, 0);
    }
    if (named_[id] == 0) {
      nodes_[id].name = registry_.content_name(id);
      named_[id] = 1;
    }
    return nodes_[id];
  }

  const Registry& registry_;
  std::vector<Node> nodes_;
  std::vector<std::uint8_t> named_;
};

// One pass of one action over the active blocks.
class Pass {
 public:
  Pass(Map& map, const Registry& registry, Random& random, const ObjectCounter& counter,
       const NodeActionDef& def)
      : map_(map),
        random_(random),
        counter_(counter),
        def_(def),
        nodes_(registry, def.nodes),
        neighbours_(registry, def.neighbours),
        needs_neighbour_(!def.neighbours.empty()),
        chance_(std::max(1, def.chance)),
        node_cache_(registry) {}

  // False when no node can run the action.
  [[nodiscard]] bool can_run() const {
    return def_.action && !nodes_.empty() && !(needs_neighbour_ && neighbours_.empty());
  }

  // The active blocks as listed at layout revision listed_revision, which is the map's now.
  int run(const std::vector<Map::ActiveBlock>& active_blocks, std::uint64_t listed_revision) {
    int ran = 0;
    for (const Map::ActiveBlock& listed : active_blocks) {
      Map::ActiveBlock active = listed;
      if (map_.layout_revision() != listed_revision) {
        // An earlier visit changed the map: the block may have changed or unloaded, or left
        // the active area.
        active.index = map_.content_index(active.pos);
        if (active.index == nullptr || !map_.is_block_active(active.pos)) continue;
        active.block = map_.find_block(active.pos);
      }
      ran += visit(active);
    }
    return ran;
  }

 private:
  // The matching nodes of a block, in node order, into cells_ (count_ of them); the one
  // matching id, or content_ignore when none or several match.
  ContentId list_cells(const ContentIndex& index) {
    matching_.clear();
    for (const ContentIndex::Entry& entry : index.entries()) {
      if (nodes_.matches(entry.id)) matching_.push_back(&entry);
    }
    count_ = 0;
    if (matching_.empty()) return content_ignore;
    if (matching_.size() == 1) {
      // The index keeps the list while the block's nodes of that id stay.
      const std::vector<std::uint16_t>& listed = ContentIndex::cells(*matching_[0]);
      std::copy(listed.begin(), listed.end(), cells_.begin());
      count_ = listed.size();
      return matching_[0]->id;
    }
    ContentIndex::Bits nodes = matching_[0]->nodes;
    for (std::size_t k = 1; k < matching_.size(); ++k) {
      for (int w = 0; w < ContentIndex::words; ++w) nodes[w] |= matching_[k]->nodes[w];
    }
    add_cells(nodes);
    return content_ignore;
  }
  void add_cells(const ContentIndex::Bits& nodes) {
    for (int w = 0; w < ContentIndex::words; ++w) {
      for (std::uint64_t bits = nodes[w]; bits != 0; bits &= bits - 1) {
        cells_[count_++] = static_cast<std::uint16_t>(w * 64 + std::countr_zero(bits));
      }
    }
  }

  // A block being visited and, once asked, the objects in it and in it with its 26
  // neighbours.
  struct BlockVisit {
    NodePos bp;
    NodePos min;
    int objects = 0;
    int wider = -1;  // -1 until asked
  };

  // A block still active at its turn.
  int visit(const Map::ActiveBlock& active) {
    const NodePos& bp = active.pos;
    const ContentId listed_id = list_cells(*active.index);
    if (count_ == 0) return 0;
    if (needs_neighbour_ && !neighbour_possible(bp)) return 0;
    BlockVisit visit{.bp = bp, .min = block_min_of(bp)};
    // Until something changes the map, the block and its matching nodes stay as listed;
    // after that every node is looked up again.
    const std::uint64_t listed_revision = map_.layout_revision();
    const Block* block = active.block;
    std::size_t k = 0;
    int ran = 0;
    if (listed_id != content_ignore && !needs_neighbour_) {
      k = run_listed(visit, *block, node_cache_.node(listed_id), listed_revision, ran);
    }
    for (; k < count_; ++k) {
      const std::size_t at = cells_[k];
      const bool as_listed = map_.layout_revision() == listed_revision;
      if (!as_listed) {
        // An earlier visit may have changed this node, or unloaded its block.
        if (!map_.is_block_active(bp)) break;
        block = map_.find_block(bp);
        if (!nodes_.matches(block->cells[at].content)) continue;
      }
      const int i = static_cast<int>(at);
      const NodePos pos = node_pos(visit, i);
      if (needs_neighbour_ && !has_neighbour(*block, pos, i)) continue;
      if (!random_.one_in(chance_)) continue;
      const ContentId id =
          as_listed && listed_id != content_ignore ? listed_id : block->cells[at].content;
      run_at(visit, *block, i, pos, node_cache_.node(id));
      ++ran;
    }
    return ran;
  }

  // The listed cells of a block with one matching id and no neighbour test, from the first
  // on, while the map holds what the list says: each listed node then matches and is that id.
  // Adds the nodes that ran to ran; gives the first cell not visited.
  std::size_t run_listed(BlockVisit& visit, const Block& block, Node& node,
                         std::uint64_t listed_revision, int& ran) {
    const std::uint16_t* const first = cells_.data();
    const std::uint16_t* const end = first + count_;
    const std::uint16_t* cell = first;
    int count = 0;
    for (; cell != end && map_.layout_revision() == listed_revision; ++cell) {
      if (!random_.one_in(chance_)) continue;
      const int i = *cell;
      run_at(visit, block, i, node_pos(visit, i), node);
      ++count;
    }
    ran += count;
    return static_cast<std::size_t>(cell - first);
  }

  [[nodiscard]] static NodePos node_pos(const BlockVisit& visit, int i) {
    return visit.min + NodePos{i & 15, (i >> 4) & 15, i >> 8};
  }

  // Runs the action at a node that passed its tests.
  void run_at(BlockVisit& visit, const Block& block, int i, const NodePos& pos, Node& node) {
    if (visit.wider < 0) count_objects(visit);
    const NodeCell& cell = block.cells[static_cast<std::size_t>(i)];
    node.param1 = cell.param1;
    node.param2 = cell.param2;
    def_.action(pos, node, visit.objects, visit.wider);
  }

  // The objects in the block and in it with its 26 neighbours, asked when its first node runs.
  // Out of line, so that the loops over a block's nodes keep their values in registers.
  [[gnu::noinline]] void count_objects(BlockVisit& visit) {
    visit.wider = 0;
    if (!counter_) return;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) visit.wider += objects_in(visit.bp + NodePos{dx, dy, dz});
    visit.objects = objects_in(visit.bp);
  }

  // Object counts are asked once per block and pass.
  int objects_in(const NodePos& bp) {
    auto [it, fresh] = counts_.try_emplace(pos_key(bp), 0);
    if (fresh) it->second = std::max(0, counter_(bp));
    return it->second;
  }

  // Whether a block or one of its 26 neighbour blocks holds a neighbour id: when none does,
  // no node of the block can pass the neighbour test. "ignore" is in no block's index but
  // reads wherever a block is not loaded, so a missing block may hold it.
  bool neighbour_possible(const NodePos& bp) {
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const ContentIndex* index = map_.content_index(bp + NodePos{dx, dy, dz});
          if (index == nullptr) {
            if (neighbours_.matches(content_ignore)) return true;
            continue;
          }
          for (const ContentIndex::Entry& entry : index->entries()) {
            if (neighbours_.matches(entry.id)) return true;
          }
        }
    return false;
  }

  // Neighbours inside the block come from its array; the others through the map.
  bool has_neighbour(const Block& block, const NodePos& pos, int i) {
    const int x = i & 15;
    const int y = (i >> 4) & 15;
    const int z = i >> 8;
    const bool inside = x > 0 && x < 15 && y > 0 && y < 15 && z > 0 && z < 15;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx | dy | dz) == 0) continue;
          const ContentId id =
              inside ? block.cells[static_cast<std::size_t>(i + (dz * 16 + dy) * 16 + dx)].content
                     : map_.get_content(pos + NodePos{dx, dy, dz});
          if (neighbours_.matches(id)) return true;
        }
    return false;
  }

  Map& map_;
  Random& random_;
  const ObjectCounter& counter_;
  const NodeActionDef& def_;
  IdMatcher nodes_;
  IdMatcher neighbours_;
  bool needs_neighbour_;
  long long chance_;
  NodeCache node_cache_;
  std::unordered_map<std::int64_t, int> counts_;
  std::vector<const ContentIndex::Entry*> matching_;
  std::array<std::uint16_t, block_volume> cells_;  // of the block being visited
  std::size_t count_ = 0;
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
  Pass pass(map_, registry_, random_, counter_, def);
  if (!pass.can_run()) return 0;
  if (!active_blocks_ || active_revision_ != map_.layout_revision()) {
    active_blocks_ =
        std::make_shared<const std::vector<Map::ActiveBlock>>(map_.active_block_list());
    active_revision_ = map_.layout_revision();
  }
  // Held for the pass: an action may make a pass of its own, which may list the blocks anew.
  const std::shared_ptr<const std::vector<Map::ActiveBlock>> active_blocks = active_blocks_;
  return pass.run(*active_blocks, active_revision_);
}

}  // namespace engine
