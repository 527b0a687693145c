// Nodes, blocks and their loading, and the protection record.
#include "engine/map.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "engine/log.hpp"

namespace engine {

namespace {

// The block range touched by a box given by two corners in any order.
struct BlockRange {
  // Both corners are inclusive block positions; if min lies above max on an axis,
  // for_each_block_pos makes no call.
  NodePos min;
  NodePos max;
};

// Corners are sorted axis by axis before they become blocks: (5, 0, 9) and (2, 3, 1) give lo (2,
// 0, 1) and hi (5, 3, 9).
BlockRange block_range(const NodePos& p1, const NodePos& p2) {
  NodePos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  return {block_pos_of(lo), block_pos_of(hi)};
}

// Calls fn for every block position of the range in block order (z, then y, then x).
template <class Fn>
void for_each_block_pos(const BlockRange& range, Fn&& fn) {
  for (int z = range.min.z; z <= range.max.z; ++z)
    for (int y = range.min.y; y <= range.max.y; ++y)
      for (int x = range.min.x; x <= range.max.x; ++x) fn(NodePos{x, y, z});
}

// Block keys sort like block order.
std::vector<NodePos> positions_in_block_order(std::vector<std::int64_t> keys) {
  std::sort(keys.begin(), keys.end());
  std::vector<NodePos> out;
  out.reserve(keys.size());
  for (const std::int64_t key : keys) out.push_back(pos_from_key(key));
  return out;
}

}  // namespace

// Undoes Block::index_of: x runs fastest, then y, then z. Index block_size + 3 leaves 3 for x and
// 1 for y, which is the block's minimum corner plus (3, 1, 0).
NodePos Block::pos_of(const NodePos& block_pos, int index) {
  const NodePos min = block_min_of(block_pos);
  return {min.x + index % block_size, min.y + (index / block_size) % block_size,
          min.z + index / (block_size * block_size)};
}

int BlockWriter::index(const NodePos& pos) const {
  // pos is a world position. The lower bound is inclusive and the upper exclusive, so a generator
  // writes its own block and must not reach into a neighbour.
  ENGINE_ASSERT(pos.x >= min_.x && pos.y >= min_.y && pos.z >= min_.z);
  ENGINE_ASSERT(pos.x < min_.x + block_size && pos.y < min_.y + block_size &&
                pos.z < min_.z + block_size);
  return Block::index_of(pos);
}

void BlockWriter::set_node(const NodePos& pos, const Node& node) {
  set_content(pos, content_id(node.name), node.param1, node.param2);
}

// Overwrites the whole cell and nothing else: no hooks, no change records, no content index.
// load_area therefore rebuilds the index after the generator has run.
void BlockWriter::set_content(const NodePos& pos, ContentId id, std::uint8_t param1,
                              std::uint8_t param2) {
  const int i = index(pos);
  block_.cells[static_cast<std::size_t>(i)] = NodeCell{id, param1, param2};
}

Node BlockWriter::get_node(const NodePos& pos) const {
  const int i = index(pos);
  const NodeCell& cell = block_.cells[static_cast<std::size_t>(i)];
  return {registry_.content_name(cell.content), cell.param1, cell.param2};
}

// The alias is resolved first, so a node written under an old name gets the same id as under its
// current one.
ContentId BlockWriter::content_id(const std::string& name) {
  return registry_.content_id(registry_.resolve_alias(name));
}

Map::Map(Registry& registry, Log& log) : registry_(registry), log_(log) {}

Map::~Map() = default;

// Name, id and registry revision are kept together, so that a cached answer can be checked against
// the revision it was made in.
ContentId Map::resolve_name(const std::string& name) {
  cached_name_id_ = registry_.content_id(registry_.resolve_alias(name));
  cached_name_revision_ = registry_.revision();
  cached_name_.assign(name);
  return cached_name_id_;
}

// An unloaded position still gives a usable answer: the ignore content with both params 0.
NodeRef Map::get_node(const NodePos& pos) const {
  const Block* block = loaded_block_at(pos);
  if (block == nullptr) return {registry_.content_name(content_ignore), 0, 0, content_ignore};
  const auto i = static_cast<std::size_t>(Block::index_of(pos));
  const NodeCell& cell = block->cells[i];
  return {registry_.content_name(cell.content), cell.param1, cell.param2, cell.content};
}

bool Map::write_id_slow(int x, int y, int z, ContentId id, std::uint8_t param1, std::uint8_t param2,
                        bool run_hooks, SwapParam1 param1_mode) {
  const NodePos pos{x, y, z};
  Slot* slot = write_slot_at(pos);
  if (slot == nullptr) return false;
  return write_content(*slot, pos, id, param1, param2, run_hooks, param1_mode);
}

// The slot is looked up before the name, so a write with no slot to go to fails without asking for
// an id.
bool Map::write_name_slow(int x, int y, int z, const Node& node, bool run_hooks,
                          SwapParam1 param1_mode) {
  const NodePos pos{x, y, z};
  Slot* slot = write_slot_at(pos);
  if (slot == nullptr) return false;
  return write_content(*slot, pos, content_id_of(node.name), node.param1, node.param2, run_hooks,
                       param1_mode);
}

// The order is what hooks rely on: destructed runs while the old node and its metadata are still
// there, then the cell, metadata, timer and index change, and constructed runs last, on the
// finished new node.
bool Map::write_content(Slot& found, NodePos pos, ContentId id, std::uint8_t param1,
                        std::uint8_t param2, bool run_hooks, SwapParam1 param1_mode) {
  Slot* slot = &found;
  const auto i = static_cast<std::size_t>(Block::index_of(pos));
  // The trait bit is set only for an id that has a definition with this hook, so the pointer from
  // node_by_id needs no null check here.
  if (run_hooks && (traits_of(slot->block->cells[i].content) & hook_destructed) != 0) {
    registry_.node_by_id(slot->block->cells[i].content)->destructed(pos);
    // The hook may have changed anything, unloading included: look the block up again.
    slot = loaded_slot_at(pos);
    if (slot == nullptr) return false;
  }
  // References are taken only now, after the hook. If the hook itself wrote another node here,
  // old_id is that node, and the change is reported from what is really in the cell.
  Block& block = *slot->block;
  NodeCell& cell = block.cells[i];
  const ContentId old_id = cell.content;
  // Outside replace mode the cell keeps its param1: with 12 in the cell, a write passing 0 leaves
  // 12. param2 is replaced in either mode.
  cell = NodeCell{id, param1_mode == SwapParam1::replace ? param1 : cell.param1, param2};
  // Without hooks the metadata and timer at this position survive the write, so a node can be
  // swapped and keep its state.
  if (run_hooks) {
    if (!block.meta.empty()) block.meta.erase(static_cast<int>(i));
    if (!block.timers.empty()) block.timers.erase(static_cast<int>(i));
  }
  // Writing the same id again can only alter the params, which the index does not hold, so it does
  // not count as a content change.
  if (old_id != id) {
    content_changed(*slot, pos, static_cast<int>(i), old_id, id, traits_of(old_id), traits_of(id));
  }

  // Nothing after this call may use slot, block or cell, because the hook may unload the block.
  // The result stays true even if the hook writes the node again.
  if (run_hooks && (traits_of(id) & hook_constructed) != 0) {
    registry_.node_by_id(id)->constructed(pos);
  }
  return true;
}

// The list stops at max_positions while the count goes on, so a count above max_positions tells
// that the list is incomplete and only the box covers all changes. A position changed twice is
// counted twice.
void NodeChangeRecord::tally(NodePos pos) {
  if (count_ < max_positions) positions_.push_back(pos);
  ++count_;
  widen(pos);
}

// The box (0, 0, 0) to (2, 2, 2) widened by (5, 1, -1) becomes (0, 0, -1) to (5, 2, 2). It only
// grows until clear resets it.
void NodeChangeRecord::widen(NodePos pos) {
  lo_ = {std::min(lo_.x, pos.x), std::min(lo_.y, pos.y), std::min(lo_.z, pos.z)};
  hi_ = {std::max(hi_.x, pos.x), std::max(hi_.y, pos.y), std::max(hi_.z, pos.z)};
}

// Quiet writes must end here: a block is quiet because this record was full and its box held the
// block, and neither is true once the record is empty.
void NodeChangeRecord::clear() {
  count_ = 0;
  positions_.clear();
  lo_ = empty_lo;
  hi_ = empty_hi;
  sunlight_through_changed_ = false;
  map_->end_quiet_writes();
}

void Map::note_change(Slot& slot, NodePos pos, int index, ContentId old_id, ContentId new_id,
                      bool sunlight) {
  // A stale index is made again from the cells when read, so only a current one has to follow this
  // change.
  if (!slot.index_stale) change_index(slot, index, old_id, new_id);
  const NodePos bp = block_pos_of(pos);
  const NodePos block_lo = block_min_of(bp);
  const NodePos block_hi = block_lo + NodePos{block_size - 1, block_size - 1, block_size - 1};
  // Only a kept write slot holds a quiet state: ending quiet writes reaches it there.
  const std::int64_t key = pos_key(bp);
  const WriteSlot& kept = write_slots_[write_slot_index(bp)];
  bool quiet =
      kept.key == key && kept.slot == &slot && slot.index_stale && node_change_callbacks_.empty();
  bool quiet_with_sunlight = true;
  // Each record takes the change before it is asked, so the write that carries a count past
  // max_positions can already make the block quiet. One record that is not full, or whose box does
  // not hold the whole block, keeps it from being quiet. With no records, only the conditions
  // above decide.
  for (const auto& record : change_records_) {
    record->add(pos, sunlight);
    quiet = quiet && record->count() > NodeChangeRecord::max_positions &&
            record->holds(block_lo, block_hi);
    quiet_with_sunlight = quiet_with_sunlight && record->sunlight_through_changed();
  }
  // Judged afresh at each change. If a record has yet to see a sunlight change, the block is
  // quiet_but_sunlight, so that such a change still reaches the record.
  slot.quiet = !quiet ? quiet_none : quiet_with_sunlight ? quiet_all : quiet_but_sunlight;
  // By index: a callback may register another, and the deque keeps the running one in place.
  for (std::size_t k = 0; k < node_change_callbacks_.size(); ++k) {
    // Index, records and quiet state are settled before the first call, and slot is not used after
    // it, since a callback may unload the block.
    node_change_callbacks_[k](pos, old_id, new_id);
  }
}

// Blocks were judged quiet without the new record, so that state ends before the record joins;
// otherwise it could miss changes. Records are held by pointer, so the returned reference stays
// good when more are added.
NodeChangeRecord& Map::record_node_changes() {
  end_quiet_writes();
  return *change_records_.emplace_back(new NodeChangeRecord(*this));
}

std::uint8_t Map::refresh_traits(ContentId id) const {
  // A new revision may give an id other hooks, so the whole table is dropped, not just extended.
  if (traits_revision_ != registry_.revision()) {
    traits_.clear();
    traits_revision_ = registry_.revision();
  }
  // Ids only grow within a revision: read the ones not seen yet.
  for (std::size_t k = traits_.size(); k <= id; ++k) {
    const NodeDef* def = registry_.node_by_id(static_cast<ContentId>(k));
    // A table of 5 entries asked for id 7 reads ids 5, 6 and 7. An id without a definition gets 0,
    // which means no hooks and no sunlight.
    std::uint8_t traits = 0;
    if (def != nullptr && def->destructed) traits |= hook_destructed;
    if (def != nullptr && def->constructed) traits |= hook_constructed;
    if (def != nullptr && def->sunlight_through) traits |= lets_sunlight_through;
    traits_.push_back(traits);
  }
  return traits_[id];
}

// Quiet requires a stale index. Now that the index is current again, the next change has to be
// applied to it, so the quiet state goes too.
void Map::rebuild_index(const Slot& slot) {
  slot.index.rebuild(*slot.block);
  slot.index_stale = false;
  slot.index_changes = 0;
  slot.quiet = quiet_none;
}

// The first index_changes_applied changes since the last rebuild are applied one by one; the next
// one marks the index stale, and later ones cost nothing until a reader needs it.
void Map::change_index(Slot& slot, int index, ContentId from, ContentId to) {
  if (++slot.index_changes > index_changes_applied) {
    // Many changes since the last read: made again once, when read.
    slot.index_stale = true;
    return;
  }
  slot.index.change(index, from, to);
}

// Null for a block that is absent or merely stored: unload_area empties the index of a block it
// takes out of play.
const ContentIndex* Map::content_index(const NodePos& block_pos) const {
  const Slot* slot = find_slot(block_pos);
  return slot != nullptr && slot->loaded ? &current_index(*slot) : nullptr;
}

bool Map::remove_node(const NodePos& pos) {
  return set_node(pos, Node{"air", 0, 0});
}

int Map::load_area(const NodePos& p1, const NodePos& p2) {
  // Only the part within the world limit loads; a box wholly beyond it loads nothing.
  NodePos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  // Each corner is cut on one side only, so a box wholly beyond the limit turns inside out:
  // world_limit + 10 to world_limit + 20 becomes lo world_limit + 10, hi world_limit, and the
  // check below returns 0.
  lo = NodePos{std::max(lo.x, -world_limit), std::max(lo.y, -world_limit),
               std::max(lo.z, -world_limit)};
  hi = NodePos{std::min(hi.x, world_limit), std::min(hi.y, world_limit),
               std::min(hi.z, world_limit)};
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return 0;
  struct Loaded {
    NodePos block_pos;
    // Game time the block spent stored, never negative; 0 for one just generated.
    double seconds_stored;
  };
  std::vector<Loaded> loaded;
  std::vector<std::int64_t> activated;
  // All blocks are put in place first, then the load callbacks run, then the activate callbacks,
  // so a callback for one block can already read its neighbours in the box.
  for_each_block_pos(block_range(lo, hi), [&](const NodePos& bp) {
    const std::int64_t key = pos_key(bp);
    Slot* slot = find_slot(bp);
    if (slot != nullptr && slot->loaded) return;
    // Storage still holds a dropped block, so it is fetched again before generation is considered.
    if (slot == nullptr && dropped_.count(key) != 0) {
      slot = restore_dropped(bp);
      if (slot == nullptr) return;
    }
    if (slot == nullptr) {
      // A damaged stored block stays out of play rather than being generated over.
      if (unreadable_.count(key) != 0) return;
      // Built outside blocks_, so a generator that looks at the map does not meet a half-made
      // block.
      Slot fresh;
      fresh.block = std::make_unique<Block>();
      if (generator_) {
        BlockWriter writer(registry_, *fresh.block, bp);
        generator_(block_min_of(bp), writer);
      }
      fresh.loaded = true;
      ++layout_revision_;
      fresh.stored_at = game_time_;
      fresh.touched_at = game_time_;
      rebuild_index(fresh);
      // A generator that loaded this very block itself has already put it in place.
      auto [it, made] = blocks_.emplace(key, std::move(fresh));
      // The nested load has already entered the key and called the callbacks, so fresh is thrown
      // away and not counted.
      if (!made) return;
      insert_key(loaded_keys_, key);
      if (all_active_) {
        activate(it->second, key);
        activated.push_back(key);
      }
      loaded.push_back({bp, 0});
      return;
    }
    // The clamp covers a block stored with a later clock than the present one. stored_at itself is
    // left as it is, because activate still needs it to count the timers' missed seconds.
    const double seconds = std::max(0.0, game_time_ - slot->stored_at);
    rebuild_index(*slot);
    slot->loaded = true;
    ++layout_revision_;
    slot->touched_at = game_time_;
    insert_key(loaded_keys_, key);
    // Timers go on counting while the block is stored: once active, the next step fires
    // them with the whole elapsed time.
    if (all_active_) {
      activate(*slot, key);
      activated.push_back(key);
    }
    loaded.push_back({bp, seconds});
  });
  for (const Loaded& l : loaded) {
    for (const auto& fn : load_callbacks_) fn(l.block_pos, l.seconds_stored);
  }
  for (const std::int64_t key : activated) {
    const NodePos bp = pos_from_key(key);
    // A load callback may have unloaded it again.
    if (!is_block_active(bp)) continue;
    for (std::size_t k = 0; k < activate_callbacks_.size(); ++k) activate_callbacks_[k](bp);
  }
  // Counts the blocks newly put into play, not those already loaded, and includes any that a
  // callback has since unloaded.
  return static_cast<int>(loaded.size());
}

// The source is expected to call store_block or mark_block_unreadable. If it does neither, or
// there is no source, the block is marked unreadable here, and later loads skip it.
Map::Slot* Map::restore_dropped(const NodePos& block_pos) {
  const std::int64_t key = pos_key(block_pos);
  dropped_.erase(key);
  if (block_source_) block_source_(block_pos);
  Slot* slot = find_slot(block_pos);
  // Storage holds the block, so nothing may be generated over it.
  if (slot == nullptr && unreadable_.count(key) == 0) unreadable_.insert(key);
  return slot;
}

// Adds the time the block stood still to its timers: stored_at 100, game time 130 and elapsed 5
// give 35. stored_at then moves to now, so the same 30 seconds cannot be added twice.
void Map::activate(Slot& slot, std::int64_t key) {
  ENGINE_ASSERT(slot.loaded && !slot.active);
  ++layout_revision_;
  const double seconds = std::max(0.0, game_time_ - slot.stored_at);
  if (seconds > 0 && !slot.block->timers.empty()) {
    for (auto& entry : slot.block->timers) entry.second.elapsed += seconds;
    slot.changed = true;
  }
  slot.stored_at = game_time_;
  slot.active = true;
  insert_key(active_keys_, key);
}

// From this moment the timers stand still, and stored_at marks where the count resumes. Callbacks
// are left to the callers, which run them while the block is still active.
void Map::deactivate(Slot& slot, std::int64_t key) {
  ENGINE_ASSERT(slot.active);
  ++layout_revision_;
  slot.active = false;
  slot.stored_at = game_time_;
  erase_key(active_keys_, key);
}

// Active timers are advanced by step_timers, so only a standing block has seconds to catch up.
// Moving stored_at along keeps activate from adding them again.
void Map::bring_timers_to_now(Slot& slot) const {
  if (slot.active) return;
  const double seconds = std::max(0.0, game_time_ - slot.stored_at);
  for (auto& entry : slot.block->timers) entry.second.elapsed += seconds;
  slot.stored_at = game_time_;
}

// A radius of 0 or less makes all loaded blocks active, and all_active_ makes load_area activate
// new ones too. The centres are then ignored.
void Map::set_active_area(const std::vector<NodePos>& centre_blocks, int radius) {
  all_active_ = radius <= 0;
  std::vector<std::int64_t> wanted;
  if (all_active_) {
    wanted = loaded_keys_;
  } else {
    // In double, because the cube outgrows an int: radius 1000 gives 2001 cubed, about 8 billion.
    // With radius 2 and 100 loaded blocks, 125 positions exceed 100, so the loaded keys are walked
    // instead.
    const double side = 2.0 * radius + 1;
    for (const NodePos& c : centre_blocks) {
      if (side * side * side > static_cast<double>(loaded_keys_.size())) {
        // A box wider than the loaded blocks: go through those instead.
        for (const std::int64_t key : loaded_keys_) {
          const NodePos bp = pos_from_key(key);
          if (std::abs(bp.x - c.x) <= radius && std::abs(bp.y - c.y) <= radius &&
              std::abs(bp.z - c.z) <= radius) {
            wanted.push_back(key);
          }
        }
        continue;
      }
      for_each_block_pos(
          BlockRange{c - NodePos{radius, radius, radius}, c + NodePos{radius, radius, radius}},
          [&](const NodePos& bp) {
            if (is_block_loaded(bp)) wanted.push_back(pos_key(bp));
          });
    }
    // Overlapping centres yield a key twice. set_difference and the comparison with active_keys_
    // need a sorted list without repeats.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  }
  if (wanted == active_keys_) return;
  // Both lists are made before any callback, since deactivate edits active_keys_. Active {1, 2, 3}
  // and wanted {2, 3, 4} give leaving {1} and coming {4}; 2 and 3 see no callback.
  std::vector<std::int64_t> leaving;
  std::set_difference(active_keys_.begin(), active_keys_.end(), wanted.begin(), wanted.end(),
                      std::back_inserter(leaving));
  std::vector<std::int64_t> coming;
  std::set_difference(wanted.begin(), wanted.end(), active_keys_.begin(), active_keys_.end(),
                      std::back_inserter(coming));
  for (const std::int64_t key : leaving) {
    const NodePos bp = pos_from_key(key);
    // A callback may have unloaded it.
    if (!is_block_active(bp)) continue;
    for (std::size_t k = 0; k < deactivate_callbacks_.size(); ++k) deactivate_callbacks_[k](bp);
    // Looked up again, because a callback may have unloaded or deactivated the block, and
    // deactivate asserts that it is active.
    if (Slot* slot = find_slot(bp); slot != nullptr && slot->active) deactivate(*slot, key);
  }
  std::vector<std::int64_t> activated;
  for (const std::int64_t key : coming) {
    Slot* slot = find_slot(pos_from_key(key));
    // The deactivate callbacks above may have unloaded or activated a block since the list was
    // made.
    if (slot == nullptr || !slot->loaded || slot->active) continue;
    activate(*slot, key);
    activated.push_back(key);
  }
  for (const std::int64_t key : activated) {
    const NodePos bp = pos_from_key(key);
    if (!is_block_active(bp)) continue;
    for (std::size_t k = 0; k < activate_callbacks_.size(); ++k) activate_callbacks_[k](bp);
  }
}

std::vector<NodePos> Map::active_blocks() const {
  std::vector<NodePos> out;
  out.reserve(active_keys_.size());
  for (const std::int64_t key : active_keys_) out.push_back(pos_from_key(key));
  return out;
}

// The pointers lead into the map's own slots. Unloading, dropping or changing activity raises
// layout_revision_, which tells a holder that the list is out of date.
std::vector<Map::ActiveBlock> Map::active_block_list() const {
  std::vector<ActiveBlock> out;
  out.reserve(active_keys_.size());
  for (const std::int64_t key : active_keys_) {
    const NodePos pos = pos_from_key(key);
    // The index as content_index gives it to every reader; its lookup finds the slot cached.
    out.push_back({pos, find_block(pos), content_index(pos)});
  }
  return out;
}

std::vector<NodePos> Map::idle_blocks(const std::vector<NodePos>& centre_blocks, int distance,
                                      double idle_since) const {
  std::vector<NodePos> out;
  for (const std::int64_t key : loaded_keys_) {
    const Slot& slot = blocks_.at(key);
    // The limit itself counts as idle: with idle_since 100, a block touched at 100 qualifies and
    // one touched at 101 does not.
    if (slot.active || slot.touched_at > idle_since) continue;
    const NodePos bp = pos_from_key(key);
    const bool near =
        std::any_of(centre_blocks.begin(), centre_blocks.end(), [&](const NodePos& c) {
          return std::abs(bp.x - c.x) <= distance && std::abs(bp.y - c.y) <= distance &&
                 std::abs(bp.z - c.z) <= distance;
        });
    // With no centres nothing is near, so each idle inactive block is returned.
    if (!near) out.push_back(bp);
  }
  return out;
}

// Goes through the targets three times: deactivate callbacks, unload callbacks, then the
// unloading. Unload callbacks can thus still read the blocks and their neighbours.
int Map::unload_area(const NodePos& p1, const NodePos& p2) {
  std::vector<NodePos> targets;
  for_each_block_pos(block_range(p1, p2), [&](const NodePos& bp) {
    if (is_block_loaded(bp)) targets.push_back(bp);
  });
  for (const NodePos& bp : targets) {
    if (!is_block_active(bp)) continue;
    for (std::size_t k = 0; k < deactivate_callbacks_.size(); ++k) deactivate_callbacks_[k](bp);
    if (Slot* slot = find_slot(bp); slot != nullptr && slot->active) deactivate(*slot, pos_key(bp));
  }
  for (const NodePos& bp : targets) {
    for (const auto& fn : unload_callbacks_) fn(bp);
  }
  int count = 0;
  for (const NodePos& bp : targets) {
    // A callback may have unloaded a block already.
    Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) continue;
    // A callback may have made it active again; its timers stand still from here.
    if (slot->active) deactivate(*slot, pos_key(bp));
    // The slot and its block stay in blocks_, with the changed flag as it was, so unsaved changes
    // can still be stored. drop_block is what frees the memory.
    slot->loaded = false;
    ++layout_revision_;
    // Cached lookups are forgotten so that none of them answers with a block that is no longer
    // loaded.
    cached_block_ = nullptr;
    forget_write_slots();
    erase_key(loaded_keys_, pos_key(bp));
    slot->index.clear();
    slot->index_stale = false;
    ++count;
  }
  return count;
}

bool Map::drop_block(const NodePos& block_pos) {
  const std::int64_t key = pos_key(block_pos);
  auto it = blocks_.find(key);
  // A changed block is kept, since dropping it would lose the only copy of its changes.
  if (it == blocks_.end() || it->second.loaded || it->second.changed) return false;
  forget_write_slots();
  blocks_.erase(it);
  ++layout_revision_;
  // The erased slot may still be cached, so the caches are emptied. dropped_ then makes load_area
  // fetch the block from its source instead of generating it anew.
  slot_cache_.fill({});
  cached_block_ = nullptr;
  dropped_.insert(key);
  return true;
}

bool Map::is_loaded(const NodePos& pos) const {
  return loaded_block_at(pos) != nullptr;
}

bool Map::is_block_loaded(const NodePos& block_pos) const {
  const Slot* slot = find_slot(block_pos);
  return slot != nullptr && slot->loaded;
}

// Keeps the keys sorted: 5 put into {1, 4, 9} lands between 4 and 9. Repeats are not checked, so
// callers insert a key only when the block newly enters the list.
void Map::insert_key(std::vector<std::int64_t>& keys, std::int64_t key) {
  keys.insert(std::lower_bound(keys.begin(), keys.end(), key), key);
}

void Map::erase_key(std::vector<std::int64_t>& keys, std::int64_t key) {
  const auto it = std::lower_bound(keys.begin(), keys.end(), key);
  ENGINE_ASSERT(it != keys.end() && *it == key);
  keys.erase(it);
}

// Returns a copy, so a caller may load or unload blocks while going through it.
std::vector<NodePos> Map::loaded_blocks() const {
  std::vector<NodePos> out;
  out.reserve(loaded_keys_.size());
  for (const std::int64_t key : loaded_keys_) out.push_back(pos_from_key(key));
  return out;
}

std::vector<NodePos> Map::all_blocks() const {
  std::vector<std::int64_t> keys;
  keys.reserve(blocks_.size());
  for (const auto& entry : blocks_) keys.push_back(entry.first);
  return positions_in_block_order(std::move(keys));
}

// Also finds a block that is stored but not loaded; is_block_loaded tells the two apart.
const Block* Map::find_block(const NodePos& block_pos) const {
  const Slot* slot = find_slot(block_pos);
  return slot != nullptr ? slot->block.get() : nullptr;
}

// Puts a block in memory without bringing it into play; load_area does that later and counts its
// stored seconds from stored_at. It matches storage at this point, so it starts unchanged.
void Map::store_block(const NodePos& block_pos, Block block, double stored_at) {
  Slot& slot = blocks_[pos_key(block_pos)];
  ENGINE_ASSERT(!slot.loaded);
  dropped_.erase(pos_key(block_pos));
  slot.block = std::make_unique<Block>(std::move(block));
  slot.stored_at = stored_at;
  slot.changed = false;
  forget_write_slots();
}

// Unloaded blocks are included, since their changes may still await saving.
std::vector<NodePos> Map::changed_blocks() const {
  std::vector<std::int64_t> keys;
  for (const auto& [key, slot] : blocks_) {
    if (slot.changed) keys.push_back(key);
  }
  return positions_in_block_order(std::move(keys));
}

bool Map::is_block_changed(const NodePos& block_pos) const {
  const Slot* slot = find_slot(block_pos);
  return slot != nullptr && slot->changed;
}

// Clearing the flag is also what lets drop_block release the block once it is unloaded.
void Map::mark_block_saved(const NodePos& block_pos) {
  if (Slot* slot = find_slot(block_pos)) slot->changed = false;
  forget_write_slots();
}

// Timers of an inactive block are right only as of stored_at; the seconds since then are added on
// activation. An active block's timers are current, so game time is the answer.
double Map::timers_current_at(const NodePos& block_pos) const {
  const Slot* slot = find_slot(block_pos);
  return slot != nullptr && !slot->active ? slot->stored_at : game_time_;
}

void Map::mark_block_unreadable(const NodePos& block_pos) {
  ENGINE_ASSERT(find_slot(block_pos) == nullptr);
  dropped_.erase(pos_key(block_pos));
  unreadable_.insert(pos_key(block_pos));
}

bool Map::is_block_unreadable(const NodePos& block_pos) const {
  return unreadable_.count(pos_key(block_pos)) != 0;
}

// Without a rule no node is protected.
bool Map::is_protected(const NodePos& pos, const std::string& name) const {
  return protection_rule_ ? protection_rule_(pos, name) : false;
}

void Map::report_violation(const NodePos& pos, const std::string& name) {
  violations_.push_back({pos, name});
  log_.action(name + " tried to change protected node at " + pos_text(pos));
}

}  // namespace engine
