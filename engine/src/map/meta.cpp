// Node metadata, node timers and the step that advances the timers.
#include <cmath>
#include <limits>
#include <utility>

#include "engine/log.hpp"
#include "engine/map.hpp"

namespace engine {

namespace {

// Reads a stored number, infinities included ("inf" is how set_number stores them).
std::optional<double> read_number(const std::string& text) {
  // Trimmed first, so " -inf " reads as minus infinity. The infinities are matched by hand, and
  // all other text is left to to_number, which may give no value.
  const std::string t = trim(text);
  if (t == "inf" || t == "+inf") return std::numeric_limits<double>::infinity();
  if (t == "-inf") return -std::numeric_limits<double>::infinity();
  return to_number(t);
}

}  // namespace

// NaN and infinities fail isfinite. A timeout of 0 is allowed and runs out at the next step, since
// elapsed is then not below it.
bool storable_timer(const NodeTimer& timer) {
  return std::isfinite(timer.timeout) && std::isfinite(timer.elapsed) && timer.timeout >= 0 &&
         timer.elapsed >= 0;
}

// NodeMeta

std::string NodeMeta::text(const std::string& key) const {
  auto it = fields_.find(key);
  return it != fields_.end() ? it->second : std::string();
}

// An empty value is never stored, so a missing key and an empty text read alike, and removing the
// last key leaves fields_ empty.
void NodeMeta::set_text(const std::string& key, std::string value) {
  if (value.empty()) {
    fields_.erase(key);
  } else {
    fields_[key] = std::move(value);
  }
}

long long NodeMeta::integer(const std::string& key) const {
  auto it = fields_.find(key);
  if (it == fields_.end()) return 0;
  if (auto whole = to_integer(it->second)) return *whole;
  const std::optional<double> n = read_number(it->second);
  if (!n || !std::isfinite(*n)) return 0;
  // Beyond the range of long long a cut would be undefined; such texts read as 0 too.
  constexpr double limit = 9.2e18;
  if (*n >= limit || *n <= -limit) return 0;
  return static_cast<long long>(std::trunc(*n));
}

void NodeMeta::set_integer(const std::string& key, long long value) {
  set_text(key, std::to_string(value));
}

// Unreadable text gives 0, the same as a missing key or a stored 0.
double NodeMeta::number(const std::string& key) const {
  auto it = fields_.find(key);
  if (it == fields_.end()) return 0;
  return read_number(it->second).value_or(0.0);
}

void NodeMeta::set_number(const std::string& key, double value) {
  set_text(key, num_to_string(value));
}

// An inventory counts by its lists, not their contents: one named list is enough to make this
// false.
bool NodeMeta::empty() const {
  return fields_.empty() && inventory_.list_names().empty();
}

// Map: metadata and timer lookups

const NodeMeta* Map::find_meta(const NodePos& pos) const {
  const Block* block = loaded_block_at(pos);
  if (block == nullptr) return nullptr;
  auto it = block->meta.find(Block::index_of(pos));
  return it != block->meta.end() ? &it->second : nullptr;
}

NodeMeta* Map::make_meta(const NodePos& pos) {
  Block* block = loaded_block_at(pos);
  if (block == nullptr) return nullptr;
  // try_emplace builds new metadata only when the node has none, so existing fields and inventory
  // are kept.
  return &block->meta.try_emplace(Block::index_of(pos), &registry_).first->second;
}

const NodeTimer* Map::find_timer(const NodePos& pos) const {
  const Block* block = loaded_block_at(pos);
  if (block == nullptr) return nullptr;
  auto it = block->timers.find(Block::index_of(pos));
  return it != block->timers.end() ? &it->second : nullptr;
}

// MetaHandle

std::string MetaHandle::text(const std::string& key) const {
  // Reads go through find_meta, which creates nothing, so asking about a node leaves no empty
  // metadata behind.
  const NodeMeta* meta = std::as_const(*map_).find_meta(pos_);
  return meta != nullptr ? meta->text(key) : std::string();
}

// A listener may write metadata itself, so it is handed the position, never the metadata.
void Map::meta_changed(const NodePos& pos) {
  // The size is read again each turn, so a listener registered by another listener is called for
  // this change too.
  for (std::size_t i = 0; i < meta_change_callbacks_.size(); ++i) meta_change_callbacks_[i](pos);
}

void MetaHandle::set_text(const std::string& key, std::string value) {
  // Removing a key from metadata that does not exist must not create it.
  if (value.empty() && std::as_const(*map_).find_meta(pos_) == nullptr) return;
  if (NodeMeta* meta = map_->make_meta(pos_)) {
    meta->set_text(key, std::move(value));
    // Told after the write, so a listener reads the new value. If the block is not loaded, nothing
    // is written and nobody is told.
    map_->meta_changed(pos_);
  }
}

long long MetaHandle::integer(const std::string& key) const {
  const NodeMeta* meta = std::as_const(*map_).find_meta(pos_);
  return meta != nullptr ? meta->integer(key) : 0;
}

// Zero is stored as the text "0", not removed, so this creates metadata where set_text with an
// empty value would not.
void MetaHandle::set_integer(const std::string& key, long long value) {
  if (NodeMeta* meta = map_->make_meta(pos_)) {
    meta->set_integer(key, value);
    map_->meta_changed(pos_);
  }
}

double MetaHandle::number(const std::string& key) const {
  const NodeMeta* meta = std::as_const(*map_).find_meta(pos_);
  return meta != nullptr ? meta->number(key) : 0.0;
}

void MetaHandle::set_number(const std::string& key, double value) {
  if (NodeMeta* meta = map_->make_meta(pos_)) {
    meta->set_number(key, value);
    map_->meta_changed(pos_);
  }
}

bool MetaHandle::empty() const {
  const NodeMeta* meta = std::as_const(*map_).find_meta(pos_);
  return meta == nullptr || meta->empty();
}

std::map<std::string, std::string> MetaHandle::fields() const {
  const NodeMeta* meta = std::as_const(*map_).find_meta(pos_);
  return meta != nullptr ? meta->fields() : std::map<std::string, std::string>{};
}

// The result is a copy that later writes do not touch. A node without metadata gives an empty one
// bound to the same registry, which restore accepts.
NodeMeta MetaHandle::snapshot() const {
  const NodeMeta* meta = std::as_const(*map_).find_meta(pos_);
  return meta != nullptr ? *meta : NodeMeta(&map_->registry());
}

void MetaHandle::restore(const NodeMeta& snapshot) {
  if (NodeMeta* meta = map_->make_meta(pos_)) {
    // Assignment keeps the stored inventory's change callback, if one was set.
    *meta = snapshot;
    map_->meta_changed(pos_);
  }
}

// Creates the metadata if needed and returns a pointer into it, which is good only while that
// metadata exists: write_content with hooks erases it. Changes made through the pointer do not
// pass through meta_changed here.
Inventory* MetaHandle::inventory() {
  NodeMeta* meta = map_->make_meta(pos_);
  return meta != nullptr ? &meta->inventory() : nullptr;
}

// TimerHandle

bool TimerHandle::set(double timeout, double elapsed) {
  // Checked before the block lookup, so a bad time is logged even where no block is loaded.
  if (!storable_timer(NodeTimer{timeout, elapsed})) {
    map_->log_.error("Node timer at " + pos_text(pos_) + " refused: timeout " +
                     num_to_string(timeout) + ", elapsed " + num_to_string(elapsed) +
                     "; a time must be a finite number of at least 0.");
    return false;
  }
  Block* block = map_->loaded_block_at(pos_);
  if (block == nullptr) return false;
  // The block's other timers keep the seconds they stood still; this one counts from now.
  map_->bring_timers_to_now(*map_->find_slot(block_pos_of(pos_)));
  // Replaces a timer already running here. After 30 seconds of standstill the block's other timers
  // have gained 30, while this one keeps exactly the elapsed it was given.
  block->timers[Block::index_of(pos_)] = NodeTimer{timeout, elapsed};
  return true;
}

void TimerHandle::stop() {
  if (Block* block = map_->loaded_block_at(pos_)) block->timers.erase(Block::index_of(pos_));
}

bool TimerHandle::is_started() const {
  return std::as_const(*map_).find_timer(pos_) != nullptr;
}

// 0 may mean no timer or a timeout of 0; is_started tells them apart.
double TimerHandle::timeout() const {
  const NodeTimer* timer = std::as_const(*map_).find_timer(pos_);
  return timer != nullptr ? timer->timeout : 0.0;
}

double TimerHandle::elapsed() const {
  const NodeTimer* timer = std::as_const(*map_).find_timer(pos_);
  return timer != nullptr ? timer->elapsed : 0.0;
}

// Map::step_timers

void Map::step_timers(double dtime, const TimerFire& fire) {
  ENGINE_ASSERT(dtime >= 0);
  // Positions first: fire may set nodes, start timers or unload blocks, so every timer is
  // looked up again when its turn comes.
  std::vector<NodePos> due;
  // Only active blocks are stepped; the others get their missed seconds from activate. An active
  // block is always in the map, so find_slot needs no null check.
  for (const std::int64_t key : active_keys_) {
    const NodePos bp = pos_from_key(key);
    for (const auto& entry : find_slot(bp)->block->timers) {
      due.push_back(Block::pos_of(bp, entry.first));
    }
  }
  for (const NodePos& pos : due) {
    if (!is_block_active(block_pos_of(pos))) continue;
    // Active implies loaded, so after the check above the block is there.
    Block* block = loaded_block_at(pos);
    const int i = Block::index_of(pos);
    auto it = block->timers.find(i);
    // An earlier fire may have stopped this timer or replaced the node.
    if (it == block->timers.end()) continue;
    it->second.elapsed += dtime;
    if (it->second.elapsed < it->second.timeout) continue;
    // Copied and erased before the call, so that fire sees no running timer and can start its own.
    // With timeout 2, elapsed 1.5 and dtime 1, fire receives 2.5.
    const NodeTimer ran_out = it->second;
    block->timers.erase(it);
    // fire answers true to run the timer again. It restarts at 0, so the 0.5 beyond the timeout is
    // not carried over, and elapsed 35 on a timeout of 10 fires once, not three times.
    if (!fire || !fire(pos, ran_out.elapsed)) continue;
    // Looked up again, since fire may have unloaded the block. A timer that fire set here is
    // overwritten when it also answers true.
    if (Block* again = loaded_block_at(pos)) again->timers[i] = NodeTimer{ran_out.timeout, 0};
  }
}

}  // namespace engine
