// The scheduling of periodic node actions (the registry's node_actions()).
//
// Guarantees:
// - Each action keeps its own time accumulator. When a step brings it to the interval, the
//   interval is subtracted and the action makes one pass; a step longer than the interval
//   still makes one pass, and only the time short of the next interval is kept.
// - Actions pass in registration order. A pass visits the active blocks (engine/map.hpp) when
//   it began that are still active when their turn comes, by (z, y, x), and, inside a block,
//   the nodes that matched when the block's turn came by (z, y, x); it touches only blocks
//   that hold a matching id and only the matching nodes.
// - A visited node runs the action when it still matches, when one of its 26 neighbours
//   matches a neighbour entry (always, without neighbour entries), and then with chance 1 in
//   N drawn from the environment's generator, in that order.
// - Entries are registered node names (through aliases, "air" included) or "group:<name>";
//   a name no mod registers never matches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"

namespace engine {

// The number of active objects (players and entities) in one block.
using ObjectCounter = std::function<int(const NodePos& block_pos)>;

class NodeActionScheduler {
 public:
  // All three must outlive the scheduler.
  NodeActionScheduler(Map& map, const Registry& registry, Random& random);

  // Advances every action's accumulator by dtime and makes the passes that are due.
  void step(double dtime);
  // One pass of one action now, whatever its accumulator; returns how many nodes ran it.
  int run_pass(const NodeActionDef& def);
  // The object layer's count. Until one is set every count is 0.
  void set_object_counter(ObjectCounter counter) { counter_ = std::move(counter); }

 private:
  Map& map_;
  const Registry& registry_;
  Random& random_;
  ObjectCounter counter_;
  std::vector<double> accumulators_;  // by registration index
  // The active blocks as the map listed them at layout revision active_revision_: passes with
  // no change to the map in between share the list.
  std::shared_ptr<const std::vector<Map::ActiveBlock>> active_blocks_;
  std::uint64_t active_revision_ = 0;
};

}  // namespace engine
