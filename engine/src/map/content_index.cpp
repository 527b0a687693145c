// The per-block index of content ids.
#include <algorithm>
#include <bit>

#include "engine/map.hpp"

namespace engine {

namespace {

void set_bit(ContentIndex::Bits& bits, int index) {
  bits[static_cast<std::size_t>(index / 64)] |= std::uint64_t{1} << (index % 64);
}

}  // namespace

void ContentIndex::rebuild(const Block& block) {
  entries_.clear();
  // A block of one id, as a fill leaves it, in one look at every node.
  const ContentId only = block.cells[0].content;
  if (!holds_other_content(block.cells.data(), block_volume, only)) {
    Entry& entry = entries_.emplace_back(Entry{only, block_volume, {}});
    entry.nodes.fill(~std::uint64_t{0});
    return;
  }
  // Blocks hold few ids and long runs of one id: remember the last entry used.
  std::size_t last = 0;
  for (int word = 0; word < words; ++word) {
    const NodeCell* cells = &block.cells[static_cast<std::size_t>(word) * 64];
    // 64 nodes of the last id, the usual case, in one step.
    if (last < entries_.size()) {
      if (!holds_other_content(cells, 64, entries_[last].id)) {
        entries_[last].nodes[static_cast<std::size_t>(word)] = ~std::uint64_t{0};
        entries_[last].count += 64;
        continue;
      }
    }
    for (int k = 0; k < 64; ++k) {
      const ContentId id = cells[k].content;
      if (last >= entries_.size() || entries_[last].id != id) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const Entry& e, ContentId v) { return e.id < v; });
        if (it == entries_.end() || it->id != id) it = entries_.insert(it, Entry{id, 0, {}});
        last = static_cast<std::size_t>(it - entries_.begin());
      }
      ++entries_[last].count;
      set_bit(entries_[last].nodes, word * 64 + k);
    }
  }
}

ContentIndex::Entry* ContentIndex::add(Entry* where, ContentId id) {
  const auto at = entries_.insert(entries_.begin() + (where - entries_.data()), Entry{id, 0, {}});
  return &*at;
}

const ContentIndex::Entry* ContentIndex::find(ContentId id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, ContentId v) { return e.id < v; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

const std::vector<std::uint16_t>& ContentIndex::cells(const Entry& entry) {
  if (!entry.cells_current) {
    entry.cells_made.clear();
    entry.cells_made.reserve(static_cast<std::size_t>(entry.count));
    for (int word = 0; word < words; ++word) {
      for (std::uint64_t bits = entry.nodes[static_cast<std::size_t>(word)]; bits != 0;
           bits &= bits - 1) {
        entry.cells_made.push_back(static_cast<std::uint16_t>(word * 64 + std::countr_zero(bits)));
      }
    }
    entry.cells_current = true;
  }
  return entry.cells_made;
}

}  // namespace engine
