// The voxel map: nodes stored in 16x16x16 blocks of content ids with param1 and param2, node
// metadata and inventories, node timers as data, searches and the protection check.
//
// Guarantees:
// - A block is loaded or not. Any position in a block that is not loaded reads as "ignore"
//   with params 0, and writes there (nodes, metadata, timers) do nothing.
// - An unloaded block keeps its nodes, metadata and timers, and loading it again brings them
//   back; a block loaded for the first time is made by the generator (by default all air).
//   A block handed back to storage (drop_block) leaves memory: loading it again asks the
//   block source to put it back, and it is never generated over.
// - A loaded block is active or not; only active blocks step (periodic node actions, node
//   timers, entities). Until set_active_area narrows it, every loaded block is active. A
//   block's timers stand still while it is inactive or stored and, when it becomes active
//   again, are given every second that passed.
// - Every visible order is fixed: blocks by (z, y, x) of their block position, nodes inside a
//   block by (z, y, x); nearest_node by shells, within a shell by (y, x, z).
// - set_node runs the old node's destructed hook, replaces the node, drops its metadata,
//   inventories and timer, then runs the new node's constructed hook. swap_node runs no hook
//   and keeps metadata, inventories and timer. Hooks may change any other node: the map looks
//   its blocks up again after every hook.
// - The world reaches world_limit nodes from the origin on every axis. Blocks wholly beyond it
//   never load, so positions there read as "ignore" and writes there do nothing.
// - Content ids whose name is not a registered node stay as they are and read back with
//   their name.
// - Handles (MetaHandle, TimerHandle) hold a position, not a pointer: each call looks the
//   position up again, so they stay safe across node changes and unloading.
// - Writes by content id (set_content, swap_content) do what the writes by name do; a name
//   is resolved once while the registry's names resolve the same. get_node copies no name.
// - Bulk access (read_region, write_region, copy_region) copies whole boxes block by block. A
//   region write runs the hooks set_node would run, but tells the region-change callbacks once
//   with the box instead of the node-change callbacks once per node.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core.hpp"
#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/vec.hpp"

namespace engine {

class Log;
class Map;

namespace map_detail {
[[nodiscard]] inline std::uint64_t load_word(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace map_detail

// Whether two texts are equal, compared eight bytes at a time: names are short, and a write
// by name compares its name with the last one on every call.
[[nodiscard]] inline bool same_text(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* pa = a.data();
  const char* pb = b.data();
  using map_detail::load_word;
  constexpr std::size_t w = sizeof(std::uint64_t);
  if (n < w) {
    for (std::size_t k = 0; k < n; ++k) {
      if (pa[k] != pb[k]) return false;
    }
    return true;
  }
  // Whole words, the last one ending at the last byte (it may overlap the one before); most
  // names take two, compared at once.
  for (std::size_t k = 0; k + 2 * w < n; k += w) {
    if (load_word(pa + k) != load_word(pb + k)) return false;
  }
  const std::size_t last = n - w;
  const std::size_t before = n > 2 * w ? n - 2 * w : 0;
  return ((load_word(pa + before) ^ load_word(pb + before)) |
          (load_word(pa + last) ^ load_word(pb + last))) == 0;
}

// A copy of a text, kept to tell whether another text equals it: a text of 8 to 16 bytes (as
// most names are) is kept also as its first and last eight bytes, so a comparison reads two
// words of the other text and nothing of the copy; any other length compares as same_text.
class KeptText {
 public:
  void assign(const std::string& text) {
    text_ = text;
    const std::size_t n = text_.size();
    const bool in_words = n >= sizeof(std::uint64_t) && n <= 2 * sizeof(std::uint64_t);
    words_size_ = in_words ? n : not_in_words;
    head_ = in_words ? map_detail::load_word(text_.data()) : 0;
    tail_ = in_words ? map_detail::load_word(text_.data() + n - sizeof(std::uint64_t)) : 0;
  }
  [[nodiscard]] bool equals(const std::string& text) const {
    const std::size_t n = text.size();
    if (n == words_size_) {
      const char* p = text.data();
      return ((map_detail::load_word(p) ^ head_) |
              (map_detail::load_word(p + n - sizeof(std::uint64_t)) ^ tail_)) == 0;
    }
    return words_size_ == not_in_words && same_text(text, text_);
  }

 private:
  static constexpr std::size_t not_in_words = std::numeric_limits<std::size_t>::max();
  std::string text_;
  std::size_t words_size_ = not_in_words;  // the size of a text kept in words
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
};

// The world's extent: node coordinates from -world_limit to world_limit on every axis.
inline constexpr int world_limit = 31000;

// Whether every coordinate of a node position lies within [-world_limit, world_limit].
[[nodiscard]] bool within_world_limit(const NodePos& pos);
// Whether a point is finite and every coordinate lies within [-world_limit, world_limit] (so
// the node holding it does too).
[[nodiscard]] bool point_within_world_limit(const Vec3& pos);
// Each coordinate of a finite point clamped into [-world_limit, world_limit].
[[nodiscard]] Vec3 clamp_to_world_limit(const Vec3& pos);
// Why a point is refused: "(3000000000,0,0) lies beyond the world limit of 31000 nodes from
// the origin on each axis".
[[nodiscard]] std::string beyond_world_limit_text(const Vec3& pos);

inline constexpr int block_size = 16;
inline constexpr int block_volume = block_size * block_size * block_size;

namespace map_detail {
inline constexpr int key_bits = 21;
inline constexpr std::int64_t key_offset = std::int64_t{1} << (key_bits - 1);
inline constexpr std::uint64_t key_mask = (std::uint64_t{1} << key_bits) - 1;
[[nodiscard]] inline std::uint64_t key_part(int v) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + key_offset) & key_mask;
}
[[nodiscard]] inline int from_key_part(std::uint64_t bits) {
  return static_cast<int>(static_cast<std::int64_t>(bits & key_mask) - key_offset);
}
}  // namespace map_detail

// A key for a position: bijective for coordinates in [-1048576, 1048575] (so for every
// world position), and ordered like (z, y, x).
[[nodiscard]] inline std::int64_t pos_key(const NodePos& pos) {
  using namespace map_detail;
  const std::uint64_t key =
      (key_part(pos.z) << (2 * key_bits)) | (key_part(pos.y) << key_bits) | key_part(pos.x);
  return static_cast<std::int64_t>(key);
}
[[nodiscard]] inline NodePos pos_from_key(std::int64_t key) {
  using namespace map_detail;
  const auto bits = static_cast<std::uint64_t>(key);
  return {from_key_part(bits), from_key_part(bits >> key_bits),
          from_key_part(bits >> (2 * key_bits))};
}

// The block that holds a node position, and the smallest node position of a block.
// Arithmetic shifts floor toward negative infinity, so -1 lies in block -1.
[[nodiscard]] inline NodePos block_pos_of(const NodePos& pos) {
  return {pos.x >> 4, pos.y >> 4, pos.z >> 4};
}
[[nodiscard]] inline NodePos block_min_of(const NodePos& block_pos) {
  return {block_pos.x * block_size, block_pos.y * block_size, block_pos.z * block_size};
}

// The metadata of one node: text fields and an inventory. Also the type of a snapshot (a
// plain copy) handed to after-dug hooks.
class NodeMeta {
 public:
  // registry must outlive the metadata (its inventory reads stack limits there).
  explicit NodeMeta(const Registry* registry) : inventory_(registry) {}

  // "" for a missing key.
  [[nodiscard]] std::string text(const std::string& key) const;
  // Setting "" removes the key.
  void set_text(const std::string& key, std::string value);
  // The field read as a whole number (a decimal text is cut toward zero); 0 when missing or
  // not a number.
  [[nodiscard]] long long integer(const std::string& key) const;
  void set_integer(const std::string& key, long long value);
  // The field read as a number: "inf" and "-inf" read as infinities; 0 when missing or not a
  // number.
  [[nodiscard]] double number(const std::string& key) const;
  void set_number(const std::string& key, double value);
  [[nodiscard]] bool has(const std::string& key) const { return fields_.count(key) != 0; }
  // All fields, by key.
  [[nodiscard]] const std::map<std::string, std::string>& fields() const { return fields_; }

  [[nodiscard]] const Inventory& inventory() const { return inventory_; }
  [[nodiscard]] Inventory& inventory() { return inventory_; }

  // No field and no inventory list.
  [[nodiscard]] bool empty() const;

 private:
  std::map<std::string, std::string> fields_;
  Inventory inventory_;
};

// A started node timer. A position has a timer only while it is started.
struct NodeTimer {
  double timeout = 0;
  double elapsed = 0;
  friend bool operator==(const NodeTimer&, const NodeTimer&) = default;
};

// Whether storage can write the timer and read it back: both times finite and at least 0.
[[nodiscard]] bool storable_timer(const NodeTimer& timer);

// One node of a block: its content id and both params side by side, four bytes, so a node is
// read from one place and replaced by one store.
struct NodeCell {
  ContentId content = content_air;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
  friend bool operator==(const NodeCell&, const NodeCell&) = default;
};
static_assert(sizeof(NodeCell) == 4);

// One 16x16x16 block. Nodes are indexed by local (z, y, x): index = (z * 16 + y) * 16 + x.
// Metadata and timers are keyed by that index, so they iterate in node order.
struct Block {
  std::array<NodeCell, block_volume> cells{};  // all air with params 0
  std::map<int, NodeMeta> meta;
  std::map<int, NodeTimer> timers;

  // The index of a node position inside its block (any position; only the low bits count).
  [[nodiscard]] static int index_of(const NodePos& pos) {
    return ((pos.z & 15) * block_size + (pos.y & 15)) * block_size + (pos.x & 15);
  }
  // The node position of an index inside the block at block_pos.
  [[nodiscard]] static NodePos pos_of(const NodePos& block_pos, int index);
};

namespace map_detail {
// Rows of cells read and written as 32-bit words: the content id in the low half, param1 and
// param2 above (the cell's bytes as they lie in memory). With SSE2 a row is four vectors of
// four cells, split by shifts and packs and joined by unpacks; elsewhere word by word.
static_assert(std::endian::native == std::endian::little);
[[nodiscard]] inline std::uint32_t cell_word(const NodeCell* cell) {
  std::uint32_t word = 0;
  std::memcpy(&word, cell, sizeof word);
  return word;
}
// Writes a whole cell in one store.
inline void store_cell(NodeCell* cell, ContentId id, std::uint8_t param1, std::uint8_t param2) {
  const std::uint32_t word =
      std::uint32_t{id} | (std::uint32_t{param1} << 16) | (std::uint32_t{param2} << 24);
  std::memcpy(static_cast<void*>(cell), &word, sizeof word);
}
inline void gather_row(const NodeCell* cells, ContentId* content, std::uint8_t* param1,
                       std::uint8_t* param2) {
#if defined(__SSE2__)
  const auto* in = reinterpret_cast<const __m128i*>(cells);
  const __m128i a = _mm_loadu_si128(in);
  const __m128i b = _mm_loadu_si128(in + 1);
  const __m128i c = _mm_loadu_si128(in + 2);
  const __m128i d = _mm_loadu_si128(in + 3);
  // Each lane's halves sign-extended, so the saturating packs keep them as they are: the ids,
  // then param1 and param2 side by side, which split by a mask and a shift.
  const auto low_half = [](__m128i w) { return _mm_srai_epi32(_mm_slli_epi32(w, 16), 16); };
  const auto high_half = [](__m128i w) { return _mm_srai_epi32(w, 16); };
  auto* ids = reinterpret_cast<__m128i*>(content);
  _mm_storeu_si128(ids, _mm_packs_epi32(low_half(a), low_half(b)));
  _mm_storeu_si128(ids + 1, _mm_packs_epi32(low_half(c), low_half(d)));
  const __m128i params_low = _mm_packs_epi32(high_half(a), high_half(b));
  const __m128i params_high = _mm_packs_epi32(high_half(c), high_half(d));
  const __m128i byte = _mm_set1_epi16(0xff);
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(param1),
      _mm_packus_epi16(_mm_and_si128(params_low, byte), _mm_and_si128(params_high, byte)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(param2),
                   _mm_packus_epi16(_mm_srli_epi16(params_low, 8), _mm_srli_epi16(params_high, 8)));
#else
  for (std::size_t k = 0; k < block_size; ++k) {
    const std::uint32_t word = cell_word(cells + k);
    content[k] = static_cast<ContentId>(word);
    param1[k] = static_cast<std::uint8_t>(word >> 16);
    param2[k] = static_cast<std::uint8_t>(word >> 24);
  }
#endif
}
inline void scatter_row(const ContentId* content, const std::uint8_t* param1,
                        const std::uint8_t* param2, NodeCell* cells) {
#if defined(__SSE2__)
  const auto* ids = reinterpret_cast<const __m128i*>(content);
  const __m128i ids_low = _mm_loadu_si128(ids);
  const __m128i ids_high = _mm_loadu_si128(ids + 1);
  const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(param1));
  const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(param2));
  // param1 and param2 side by side in 16 bits, then beside the ids.
  const __m128i params_low = _mm_unpacklo_epi8(p1, p2);
  const __m128i params_high = _mm_unpackhi_epi8(p1, p2);
  auto* out = reinterpret_cast<__m128i*>(cells);
  _mm_storeu_si128(out, _mm_unpacklo_epi16(ids_low, params_low));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(ids_low, params_low));
  _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(ids_high, params_high));
  _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(ids_high, params_high));
#else
  for (std::size_t k = 0; k < block_size; ++k) {
    store_cell(cells + k, content[k], param1[k], param2[k]);
  }
#endif
}
}  // namespace map_detail

// A run of n cells (any length) moved from a block's cells into three arrays, content ids,
// param1 and param2, the way bulk buffers and stored records hold them, and back; the arrays
// and the cells never overlap. Whole rows of block_size cells go in a few wide moves.
inline void gather_cells(const NodeCell* cells, std::size_t n, ContentId* content,
                         std::uint8_t* param1, std::uint8_t* param2) {
  const std::size_t rows_end = n - n % block_size;
  for (std::size_t k = 0; k < rows_end; k += block_size) {
    map_detail::gather_row(cells + k, content + k, param1 + k, param2 + k);
  }
  for (std::size_t k = rows_end; k < n; ++k) {
    content[k] = cells[k].content;
    param1[k] = cells[k].param1;
    param2[k] = cells[k].param2;
  }
}

inline void scatter_cells(const ContentId* content, const std::uint8_t* param1,
                          const std::uint8_t* param2, std::size_t n, NodeCell* cells) {
  const std::size_t rows_end = n - n % block_size;
  for (std::size_t k = 0; k < rows_end; k += block_size) {
    map_detail::scatter_row(content + k, param1 + k, param2 + k, cells + k);
  }
  for (std::size_t k = rows_end; k < n; ++k) cells[k] = NodeCell{content[k], param1[k], param2[k]};
}

// gather_cells for rows of a block: rows runs of length cells (1 to block_size), each
// block_size cells after the last, into arrays where each run lies stride entries after the
// last. Whole rows are split with the widest moves the CPU offers, chosen on each call.
void gather_block_rows(const NodeCell* cells, std::size_t rows, std::size_t length,
                       ContentId* content, std::uint8_t* param1, std::uint8_t* param2,
                       std::size_t stride);

// Whether one of n cells holds a content id other than id: the cells read as words and an or
// of xors, whole rows in vector steps.
[[nodiscard]] inline bool holds_other_content(const NodeCell* cells, std::size_t n, ContentId id) {
  std::uint32_t differ = 0;
  const std::size_t rows_end = n - n % block_size;
  for (std::size_t k = 0; k < rows_end; k += block_size) {
    for (std::size_t j = 0; j < block_size; ++j)
      differ |= map_detail::cell_word(cells + k + j) ^ id;
  }
  for (std::size_t k = rows_end; k < n; ++k) differ |= map_detail::cell_word(cells + k) ^ id;
  return (differ & 0xffffU) != 0;
}

// Which nodes of one block hold which content id: one bit per node, in node index order, so
// a search for a few ids touches only the blocks that hold them and, inside a block, only the
// nodes that hold them. The map keeps the index of every loaded block current.
class ContentIndex {
 public:
  static constexpr int words = block_volume / 64;
  using Bits = std::array<std::uint64_t, words>;
  struct Entry {
    ContentId id = 0;
    int count = 0;  // set bits
    Bits nodes{};   // bit i % 64 of word i / 64 is node index i
    // The set bits as node indices, ascending, made by cells() on demand; dropped when the
    // entry's nodes change.
    mutable std::vector<std::uint16_t> cells_made{};
    mutable bool cells_current = false;
  };

  void rebuild(const Block& block);
  void clear() { entries_.clear(); }
  // The node at index changed from one id to another (nothing for equal ids).
  void change(int index, ContentId from, ContentId to) {
    if (from == to) return;
    Entry* old_entry = first_not_below(from);
    ENGINE_ASSERT(old_entry != entries_.data() + entries_.size() && old_entry->id == from);
    old_entry->nodes[static_cast<std::size_t>(index / 64)] &= ~(std::uint64_t{1} << (index % 64));
    old_entry->cells_current = false;
    if (--old_entry->count == 0) entries_.erase(entries_.begin() + (old_entry - entries_.data()));
    Entry* entry = first_not_below(to);
    if (entry == entries_.data() + entries_.size() || entry->id != to) entry = add(entry, to);
    ++entry->count;
    entry->nodes[static_cast<std::size_t>(index / 64)] |= std::uint64_t{1} << (index % 64);
    entry->cells_current = false;
  }
  // The ids present, ascending, each with its nodes.
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  // The nodes holding id; nullptr when none does.
  [[nodiscard]] const Entry* find(ContentId id) const;
  // An entry's node indices, ascending (its set bits as a list, for passes that visit them
  // one by one): made on first use and kept while the entry's nodes stay. Valid until the
  // next node change or unloading.
  [[nodiscard]] static const std::vector<std::uint16_t>& cells(const Entry& entry);

 private:
  // The first entry whose id is not below id (the end when none). A block holds few ids:
  // walking them is quicker than a binary search.
  [[nodiscard]] Entry* first_not_below(ContentId id) {
    Entry* it = entries_.data();
    Entry* const end = it + entries_.size();
    while (it != end && it->id < id) ++it;
    return it;
  }
  // Puts an empty entry for id at its place, before where.
  Entry* add(Entry* where, ContentId id);

  std::vector<Entry> entries_;  // ascending by id; no entry with count 0
};

// A node read from the map without copying its name: name is the registry's own text for
// the content id (it lives as long as the registry). Converts to a Node.
struct NodeRef {
  const std::string& name;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
  ContentId id = content_air;
  // NOLINTNEXTLINE(google-explicit-constructor): a read node is used as a Node everywhere.
  operator Node() const { return Node{name, param1, param2}; }
};

// The node changes a reader takes in when it next needs them, kept by the map as they happen
// instead of a call per change: the positions in the order of change while there are at most
// max_positions of them, and always the box that holds them all and whether one of them
// changed whether the node lets sunlight through. The map adds to it wherever it would call a
// node-change callback, just before the callbacks; the reader clears it once it took the
// changes in.
class NodeChangeRecord {
 public:
  static constexpr std::size_t max_positions = 64;

  [[nodiscard]] bool empty() const { return count_ == 0; }
  // The changes recorded, counted up to max_positions + 1: beyond that only the box and the
  // sunlight flag follow them.
  [[nodiscard]] std::size_t count() const { return count_; }
  // The positions changed, in order (one per change, so a position may come twice); all of
  // them while count() <= max_positions, the first max_positions beyond that.
  [[nodiscard]] const std::vector<NodePos>& positions() const { return positions_; }
  // The smallest box holding every position changed; only meaningful while not empty().
  [[nodiscard]] NodePos lo() const { return lo_; }
  [[nodiscard]] NodePos hi() const { return hi_; }
  // Whether a change replaced a node that lets sunlight through by one that does not, or
  // the other way round.
  [[nodiscard]] bool sunlight_through_changed() const { return sunlight_through_changed_; }
  // Empties the record; the map looks at it again at the next change.
  void clear();

 private:
  friend class Map;
  explicit NodeChangeRecord(Map& map) : map_(&map) {}
  // Past the few positions a change inside the box only reads.
  void add(const NodePos& pos, bool sunlight_through_changed) {
    if (count_ <= max_positions) {
      tally(pos);
    } else if (pos.x < lo_.x || pos.y < lo_.y || pos.z < lo_.z || pos.x > hi_.x || pos.y > hi_.y ||
               pos.z > hi_.z) {
      widen(pos);
    }
    if (sunlight_through_changed) sunlight_through_changed_ = true;
  }
  // add's count (and position, while few) and box.
  void tally(NodePos pos);
  void widen(NodePos pos);
  // Whether the box holds every node from lo to hi.
  [[nodiscard]] bool holds(const NodePos& lo, const NodePos& hi) const {
    return lo_.x <= lo.x && lo_.y <= lo.y && lo_.z <= lo.z && hi.x <= hi_.x && hi.y <= hi_.y &&
           hi.z <= hi_.z;
  }

  // An empty box: the first position becomes both corners.
  static constexpr NodePos empty_lo{std::numeric_limits<int>::max(),
                                    std::numeric_limits<int>::max(),
                                    std::numeric_limits<int>::max()};
  static constexpr NodePos empty_hi{std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::min()};

  std::size_t count_ = 0;
  std::vector<NodePos> positions_;
  NodePos lo_ = empty_lo;
  NodePos hi_ = empty_hi;
  bool sunlight_through_changed_ = false;
  Map* map_;  // the map that fills the record
};

// What a generator writes into a block that is being made. Positions are node positions
// inside that block; a position outside it is a broken contract. No hook runs.
class BlockWriter {
 public:
  BlockWriter(Registry& registry, Block& block, const NodePos& block_pos)
      : registry_(registry), block_(block), min_(block_min_of(block_pos)) {}

  [[nodiscard]] NodePos min() const { return min_; }
  [[nodiscard]] NodePos max() const {
    return min_ + NodePos{block_size - 1, block_size - 1, block_size - 1};
  }
  // The name goes through aliases.
  void set_node(const NodePos& pos, const Node& node);
  void set_content(const NodePos& pos, ContentId id, std::uint8_t param1 = 0,
                   std::uint8_t param2 = 0);
  [[nodiscard]] Node get_node(const NodePos& pos) const;
  // The content id of a node name (through aliases), to write many nodes quickly.
  [[nodiscard]] ContentId content_id(const std::string& name);

 private:
  [[nodiscard]] int index(const NodePos& pos) const;
  Registry& registry_;
  Block& block_;
  NodePos min_;
};

// Makes a block that never existed; the block starts as all air.
using MapGenerator = std::function<void(const NodePos& block_min, BlockWriter& writer)>;
using BlockLoadCallback = std::function<void(const NodePos& block_pos, double seconds_stored)>;
using BlockUnloadCallback = std::function<void(const NodePos& block_pos)>;
// Called when a block becomes active or stops being active.
using BlockActivityCallback = std::function<void(const NodePos& block_pos)>;
// Asked to put a dropped block back (store_block or mark_block_unreadable) before it loads.
using BlockSource = std::function<void(const NodePos& block_pos)>;
// Called for a timer that ran out, with its full elapsed time; true restarts it.
using TimerFire = std::function<bool(const NodePos& pos, double elapsed)>;
// Called after set_node or swap_node changed the content id of a loaded node (not for a
// write of the same id), before any constructed hook runs.
using NodeChangeCallback =
    std::function<void(const NodePos& pos, ContentId old_id, ContentId new_id)>;
// Called after a MetaHandle write (set_text, set_integer, set_number, restore) at a loaded
// position, whether or not the value changed.
using MetaChangeCallback = std::function<void(const NodePos& pos)>;
using ProtectionRule = std::function<bool(const NodePos& pos, const std::string& name)>;

// Called once per write_region that wrote at least one cell, with the low and high corners
// of the buffer's box, after the cells changed and before any constructed hook runs.
using RegionChangeCallback = std::function<void(const NodePos& lo, const NodePos& hi)>;

// What swap_node does with param1.
enum class SwapParam1 { keep, replace };

// What read_region copies besides content ids and params: with_meta adds every cell's
// metadata that holds a field or a list (as MetaHandle::snapshot gives it) and its started
// timer.
enum class RegionData { nodes, with_meta };
// How write_region writes a cell: set as set_content does (hooks run, metadata and timer
// replaced by the buffer's), swap as swap_content does (no hook, metadata and timer kept,
// param1 from the buffer).
enum class RegionWrite { set, swap };

// One field of a bulk buffer's cells (content ids, param1 or param2) in one array: the part
// of a std::vector's interface buffers use, plus resize_for_overwrite, which adds cells
// without setting them, for a buffer about to be written whole. Fills and copies go in bulk
// moves.
template <class T>
class CellArray {
  static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CellArray() = default;
  CellArray(std::size_t n, T value) { resize(n, value); }
  CellArray(const CellArray& other) { copy_from(other); }
  CellArray(CellArray&& other) noexcept { swap(other); }
  CellArray& operator=(const CellArray& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  CellArray& operator=(CellArray&& other) noexcept {
    CellArray taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~CellArray() = default;

  [[nodiscard]] T* data() { return cells_.get(); }
  [[nodiscard]] const T* data() const { return cells_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] T& operator[](std::size_t i) { return cells_[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return cells_[i]; }
  [[nodiscard]] T* begin() { return data(); }
  [[nodiscard]] T* end() { return data() + size_; }
  [[nodiscard]] const T* begin() const { return data(); }
  [[nodiscard]] const T* end() const { return data() + size_; }

  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  // n cells: those kept keep their values, those added hold value.
  void resize(std::size_t n, T value = T{}) {
    const std::size_t old = size_;
    resize_for_overwrite(n);
    if (n > old) fill(data() + old, n - old, value);
  }
  // n cells: those kept keep their values, those added hold none set; every one is written
  // before it is read.
  void resize_for_overwrite(std::size_t n) {
    if (n > capacity_) reallocate(std::max(n, 2 * capacity_));
    size_ = n;
  }
  // n cells of value.
  void assign(std::size_t n, T value) {
    size_ = 0;
    resize(n, value);
  }
  // n more cells of value.
  void append(std::size_t n, T value) { resize(size_ + n, value); }

  friend bool operator==(const CellArray& a, const CellArray& b) {
    return a.size_ == b.size_ &&
           (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_ * sizeof(T)) == 0);
  }

 private:
  void swap(CellArray& other) noexcept {
    std::swap(cells_, other.cells_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void reallocate(std::size_t capacity) {
    auto cells = std::make_unique_for_overwrite<T[]>(capacity);
    if (size_ != 0) std::memcpy(cells.get(), data(), size_ * sizeof(T));
    cells_ = std::move(cells);
    capacity_ = capacity;
  }
  void copy_from(const CellArray& other) {
    size_ = 0;
    resize_for_overwrite(other.size_);
    if (size_ != 0) std::memcpy(data(), other.data(), size_ * sizeof(T));
  }
  // Bytes go in one memset, wider cells as a pattern of 16 bytes stored along the array.
  static void fill(T* to, std::size_t n, T value) {
    if constexpr (sizeof(T) == 1) {
      std::memset(to, static_cast<unsigned char>(value), n);
    } else {
      static_assert(16 % sizeof(T) == 0);
      std::array<T, 16 / sizeof(T)> pattern{};
      pattern.fill(value);
      std::size_t k = 0;
      for (; k + pattern.size() <= n; k += pattern.size()) {
        std::memcpy(to + k, pattern.data(), sizeof pattern);
      }
      std::memcpy(to + k, pattern.data(), (n - k) * sizeof(T));  // fewer than a pattern left
    }
  }

  std::unique_ptr<T[]> cells_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A box of cells copied out of the map or to be written into it. Cells lie in (z, y, x)
// order: the cell at offset (x, y, z) from lo has index (z * size.y + y) * size.x + x, the
// index of meta and timers too, which hold entries only for cells that have them. A cell of
// content_ignore reads from a block that is not loaded and, when written, leaves its cell
// alone, so a shape is a box of ignore with its cells set.
struct RegionBuffer {
  NodePos lo;
  NodePos size;  // at least 1 on every axis
  CellArray<ContentId> content;
  CellArray<std::uint8_t> param1;
  CellArray<std::uint8_t> param2;
  std::map<std::size_t, NodeMeta> meta;
  std::map<std::size_t, NodeTimer> timers;

  // A box (corners in any order) of one id (content_ignore unless given) with params 0.
  [[nodiscard]] static RegionBuffer blank(const NodePos& p1, const NodePos& p2,
                                          ContentId id = content_ignore);
  [[nodiscard]] NodePos hi() const { return lo + size - NodePos{1, 1, 1}; }
  [[nodiscard]] std::size_t cells() const { return content.size(); }
  // The index of the cell at an offset from lo (inside the box).
  [[nodiscard]] std::size_t index(const NodePos& offset) const {
    return (static_cast<std::size_t>(offset.z) * static_cast<std::size_t>(size.y) +
            static_cast<std::size_t>(offset.y)) *
               static_cast<std::size_t>(size.x) +
           static_cast<std::size_t>(offset.x);
  }
  // The offset from lo of a cell index.
  [[nodiscard]] NodePos offset(std::size_t index) const;
};

// One run of equal cells of a RegionRuns.
struct RegionRun {
  ContentId id = content_ignore;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
  std::size_t length = 0;  // at least 1
  friend bool operator==(const RegionRun&, const RegionRun&) = default;
};

// A RegionBuffer as runs of equal cells in the same (z, y, x) order, for boxes whose cells come
// in long runs (layers, fills, region files): a run of n cells costs one entry instead of n.
// meta and timers are indexed as in RegionBuffer. Runs that read from the map are maximal (no
// two neighbours are equal).
struct RegionRuns {
  NodePos lo;
  NodePos size;                 // at least 1 on every axis
  std::vector<RegionRun> runs;  // lengths summing to the box's cells
  std::map<std::size_t, NodeMeta> meta;
  std::map<std::size_t, NodeTimer> timers;

  // The buffer's cells as maximal runs, with its metadata and timers.
  [[nodiscard]] static RegionRuns of(const RegionBuffer& buffer);
  // The buffer of every cell.
  [[nodiscard]] RegionBuffer expand() const;
  [[nodiscard]] NodePos hi() const { return lo + size - NodePos{1, 1, 1}; }
  [[nodiscard]] std::size_t cells() const {
    return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) *
           static_cast<std::size_t>(size.z);
  }
  // The offset from lo of a cell index.
  [[nodiscard]] NodePos offset(std::size_t index) const;
};

struct ProtectionViolation {
  NodePos pos;
  std::string name;
  friend bool operator==(const ProtectionViolation&, const ProtectionViolation&) = default;
};

class Map;

// The metadata of one position. Reads where the block is not loaded give the empty values;
// writes there do nothing. Metadata is created on the first write.
class MetaHandle {
 public:
  MetaHandle(Map& map, const NodePos& pos) : map_(&map), pos_(pos) {}
  [[nodiscard]] NodePos pos() const { return pos_; }

  [[nodiscard]] std::string text(const std::string& key) const;
  void set_text(const std::string& key, std::string value);  // "" removes the key
  [[nodiscard]] long long integer(const std::string& key) const;
  void set_integer(const std::string& key, long long value);
  [[nodiscard]] double number(const std::string& key) const;
  void set_number(const std::string& key, double value);  // infinities are kept
  [[nodiscard]] std::map<std::string, std::string> fields() const;
  // No field and no inventory list (so also where there is no metadata).
  [[nodiscard]] bool empty() const;
  // A copy of the fields and inventory lists.
  [[nodiscard]] NodeMeta snapshot() const;
  // Replaces the fields and inventory lists with those of a snapshot.
  void restore(const NodeMeta& snapshot);
  // The node's inventory (lists are made by set_size); nullptr where the block is not
  // loaded. The pointer stays valid until set_node replaces the node or the map goes.
  [[nodiscard]] Inventory* inventory();

 private:
  Map* map_;
  NodePos pos_;
};

// The timer of one position. Reads where the block is not loaded give a stopped timer;
// writes there do nothing.
class TimerHandle {
 public:
  TimerHandle(Map& map, const NodePos& pos) : map_(&map), pos_(pos) {}
  [[nodiscard]] NodePos pos() const { return pos_; }

  // Starts (or restarts) the timer with elapsed 0.
  bool start(double timeout) { return set(timeout, 0); }
  // Storage can read back only finite times of at least 0: any other timeout or elapsed is
  // refused with an "error" log line, and the timer is left as it was. False when refused or
  // where the block is not loaded.
  bool set(double timeout, double elapsed);
  void stop();
  [[nodiscard]] bool is_started() const;
  // 0 for a stopped timer.
  [[nodiscard]] double timeout() const;
  [[nodiscard]] double elapsed() const;

 private:
  Map* map_;
  NodePos pos_;
};

class Map {
 public:
  // Both must outlive the map.
  Map(Registry& registry, Log& log);
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  ~Map();

  [[nodiscard]] Registry& registry() { return registry_; }
  [[nodiscard]] const Registry& registry() const { return registry_; }

  // Nodes.
  // "ignore" with params 0 where the block is not loaded.
  [[nodiscard]] NodeRef get_node(const NodePos& pos) const;
  [[nodiscard]] ContentId get_content(const NodePos& pos) const {
    const Block* block = loaded_block_at(pos);
    return block != nullptr ? block->cells[static_cast<std::size_t>(Block::index_of(pos))].content
                            : content_ignore;
  }
  // The name goes through aliases. False (nothing done) where the block is not loaded.
  bool set_node(const NodePos& pos, const Node& node);
  // Name and param2 from node; param1 is kept unless SwapParam1::replace. False where the
  // block is not loaded.
  bool swap_node(const NodePos& pos, const Node& node, SwapParam1 param1 = SwapParam1::keep);
  // set_node and swap_node by content id (an id the registry assigned; no alias is
  // followed), for callers that write many nodes: the same hooks, callbacks and results.
  bool set_content(const NodePos& pos, ContentId id, std::uint8_t param1 = 0,
                   std::uint8_t param2 = 0);
  bool swap_content(const NodePos& pos, ContentId id, std::uint8_t param1, std::uint8_t param2,
                    SwapParam1 param1_mode = SwapParam1::keep);
  // The content id set_node stores for a name (through aliases), assigned on first use.
  [[nodiscard]] ContentId content_id_of(const std::string& name) {
    // Writers mostly set one name many times in a row: resolve it once.
    if (cached_name_revision_ == registry_.revision() && cached_name_.equals(name)) {
      return cached_name_id_;
    }
    return resolve_name(name);
  }
  // set_node to air.
  bool remove_node(const NodePos& pos);

  // Bulk access. The box between two corners (any order) as a buffer: cells of blocks that
  // are not loaded read content_ignore with params 0 (and no metadata or timer). The box
  // must be small enough to hold in memory; callers bound it.
  [[nodiscard]] RegionBuffer read_region(const NodePos& p1, const NodePos& p2,
                                         RegionData data = RegionData::nodes) const;
  // Writes every cell of the buffer that is not content_ignore and lies in a loaded block;
  // returns how many it wrote. RegionWrite::set runs, in order: the destructed hooks of the
  // old nodes that have one, by node position (z, y, x); the cells, their old metadata and
  // timers dropped; the region-change callbacks; the constructed hooks of the new nodes
  // that have one, by node position; the buffer's metadata and timers put in place.
  // RegionWrite::swap writes the cells and tells the region-change callbacks, nothing more.
  // Hooks may change anything: every block is looked up again after them. Each block written
  // has its content index rebuilt once and counts as changed for saving; no node-change
  // callback runs.
  long long write_region(const RegionBuffer& region, RegionWrite how);
  // Copies the box between p1 and p2 (any order) so that its low corner lands on to: the same
  // as writing read_region(p1, p2, RegionData::with_meta), moved to to, with RegionWrite::set,
  // boxes that overlap included. Where neither box holds a node with a hook (see
  // holds_hooked_nodes) the cells go from block to block without a buffer.
  long long copy_region(const NodePos& p1, const NodePos& p2, const NodePos& to);
  // Whether a loaded block touching the box (corners in any order) holds a node whose
  // definition has a constructed or destructed hook. False means no region write of nodes
  // without hooks there runs a hook.
  [[nodiscard]] bool holds_hooked_nodes(const NodePos& p1, const NodePos& p2) const;
  // read_region and write_region in runs: read_region_runs(p1, p2, data) is
  // RegionRuns::of(read_region(p1, p2, data)), and write_region of runs does exactly what
  // write_region of their expand() does, without a buffer of every cell where no old node in
  // the box has a destructed hook.
  [[nodiscard]] RegionRuns read_region_runs(const NodePos& p1, const NodePos& p2,
                                            RegionData data = RegionData::nodes) const;
  long long write_region(const RegionRuns& region, RegionWrite how);

  // Loading.
  // Game time in seconds; unloading records it, loading again reads the seconds stored.
  void set_game_time(double seconds) {
    game_time_ = seconds;
    forget_write_slots();  // the next write marks its block with the new time
  }
  [[nodiscard]] double game_time() const { return game_time_; }
  // Replaces the generator (the default leaves new blocks all air).
  void set_generator(MapGenerator generator) { generator_ = std::move(generator); }
  // Loads every block touching the part of the box (corners in any order) within the world
  // limit; nothing beyond it loads. Blocks that never existed
  // are generated, stored blocks come back with their timers advanced by the seconds they
  // were stored. The load callbacks run afterwards, block by block in block order (seconds
  // stored is 0 for a new block). Returns the number of blocks that became loaded.
  int load_area(const NodePos& p1, const NodePos& p2);
  // Unloads every loaded block touching the box. Active ones stop being active first (their
  // deactivate callbacks run), then the unload callbacks run, in block order, while the blocks
  // are still loaded. Returns the number of blocks unloaded.
  int unload_area(const NodePos& p1, const NodePos& p2);
  // Hands a stored block that has no unsaved change back to storage: its memory is freed and
  // loading it again asks the block source first. False (nothing done) for a block that is
  // loaded, changed, or not in memory.
  bool drop_block(const NodePos& block_pos);
  void set_block_source(BlockSource source) { block_source_ = std::move(source); }
  // Whether the block was dropped and has not been put back since.
  [[nodiscard]] bool is_block_dropped(const NodePos& block_pos) const {
    return dropped_.count(pos_key(block_pos)) != 0;
  }

  // The active area. Makes active exactly the loaded blocks within radius blocks on every
  // axis of one of the centre blocks; a radius of 0 makes every loaded block active, now and
  // as blocks load. Blocks that stop being active have their deactivate callbacks run, then
  // those that become active have their timers advanced and their activate callbacks run,
  // each in block order.
  void set_active_area(const std::vector<NodePos>& centre_blocks, int radius);
  [[nodiscard]] bool is_block_active(const NodePos& block_pos) const {
    const Slot* slot = find_slot(block_pos);
    return slot != nullptr && slot->active;
  }
  // Changes with every write of a content id and whenever a block loads, unloads, or joins or
  // leaves the active area: while it stays, every loaded block holds what it held.
  [[nodiscard]] std::uint64_t layout_revision() const { return layout_revision_; }
  // Active block positions in block order.
  [[nodiscard]] std::vector<NodePos> active_blocks() const;
  // Loaded blocks that are not active, lie farther than distance blocks on some axis from
  // every centre block, and had no write since game time idle_since; in block order.
  [[nodiscard]] std::vector<NodePos> idle_blocks(const std::vector<NodePos>& centre_blocks,
                                                 int distance, double idle_since) const;
  void on_block_activate(BlockActivityCallback fn) { activate_callbacks_.push_back(std::move(fn)); }
  void on_block_deactivate(BlockActivityCallback fn) {
    deactivate_callbacks_.push_back(std::move(fn));
  }
  [[nodiscard]] bool is_loaded(const NodePos& pos) const;
  [[nodiscard]] bool is_block_loaded(const NodePos& block_pos) const;
  // Loaded block positions in block order.
  [[nodiscard]] std::vector<NodePos> loaded_blocks() const;
  // Every block in memory, loaded or stored, in block order.
  [[nodiscard]] std::vector<NodePos> all_blocks() const;
  // A block, loaded or stored; nullptr when it never existed.
  [[nodiscard]] const Block* find_block(const NodePos& block_pos) const;
  // Puts a block read from storage in place as stored (not loaded), stored since game time
  // stored_at. The block must not be loaded.
  void store_block(const NodePos& block_pos, Block block, double stored_at);

  // Saving. Every write to a block (nodes, params, metadata, a writable inventory handed
  // out, timers, generation) marks it changed; store_block and mark_block_saved clear it.
  // Changed blocks in block order.
  [[nodiscard]] std::vector<NodePos> changed_blocks() const;
  [[nodiscard]] bool is_block_changed(const NodePos& block_pos) const;
  void mark_block_saved(const NodePos& block_pos);
  // The game time a block's timers are counted up to: now for an active block, the time it
  // stopped being active for an inactive or stored one.
  [[nodiscard]] double timers_current_at(const NodePos& block_pos) const;
  // A block whose stored record cannot be read: it never loads and is never generated, so
  // it reads as "ignore" and nothing overwrites the record.
  void mark_block_unreadable(const NodePos& block_pos);
  [[nodiscard]] bool is_block_unreadable(const NodePos& block_pos) const;
  void on_block_load(BlockLoadCallback fn) { load_callbacks_.push_back(std::move(fn)); }
  void on_block_unload(BlockUnloadCallback fn) { unload_callbacks_.push_back(std::move(fn)); }
  void on_node_change(NodeChangeCallback fn) {
    node_change_callbacks_.push_back(std::move(fn));
    end_quiet_writes();
  }
  // Starts a record of the node changes made from now on (see NodeChangeRecord), for a
  // reader that takes them in lazily rather than through a node-change callback. The map
  // owns the record and keeps it, at a fixed size, for as long as the map lives.
  [[nodiscard]] NodeChangeRecord& record_node_changes();
  void on_meta_change(MetaChangeCallback fn) { meta_change_callbacks_.push_back(std::move(fn)); }
  void on_region_change(RegionChangeCallback fn) {
    region_change_callbacks_.push_back(std::move(fn));
  }
  // The content index of a loaded block; nullptr when the block is not loaded. Valid until
  // the next node change or unloading. Node writes bring the index up to date lazily: a few
  // changes since the last read are applied as they happen, past that the index is made
  // again here, once.
  [[nodiscard]] const ContentIndex* content_index(const NodePos& block_pos) const;
  // The active blocks in block order, each with its block and content index, for passes
  // over the active area: the pointers stay valid while layout_revision() stays.
  struct ActiveBlock {
    NodePos pos;
    const Block* block = nullptr;
    const ContentIndex* index = nullptr;
  };
  [[nodiscard]] std::vector<ActiveBlock> active_block_list() const;

  // Metadata and timers.
  [[nodiscard]] MetaHandle meta(const NodePos& pos) { return {*this, pos}; }
  [[nodiscard]] TimerHandle timer(const NodePos& pos) { return {*this, pos}; }
  // Adds dtime (>= 0) to every started timer of the active blocks, in block order then node
  // order, and for each timer that reached its timeout stops it and calls fire with the full
  // elapsed; a true result restarts it with the same timeout. Timers started while stepping
  // begin counting at the next step.
  void step_timers(double dtime, const TimerFire& fire);

  // Searches. Names are node names (through aliases), "group:<name>" (rating above 0),
  // "air" or "ignore" (every cell of an unloaded block reads as "ignore").
  // The nearest matching cell within r on every axis, the centre excluded: shells d = 1..r
  // by Chebyshev distance, each in (y, x, z) order.
  [[nodiscard]] std::optional<NodePos> nearest_node(const NodePos& pos, int r,
                                                    const std::vector<std::string>& names) const;
  // Matching cells of the box (corners included, in any order), in (z, y, x) order.
  [[nodiscard]] std::vector<NodePos> nodes_in_box(const NodePos& p0, const NodePos& p1,
                                                  const std::vector<std::string>& names) const;
  [[nodiscard]] int count_in_box(const NodePos& p0, const NodePos& p1,
                                 const std::vector<std::string>& names) const;

  // Protection. Nothing is protected until a rule is set.
  [[nodiscard]] bool is_protected(const NodePos& pos, const std::string& name) const;
  void set_protection_rule(ProtectionRule rule) { protection_rule_ = std::move(rule); }
  // Records that name tried to change a protected position, and logs it at "action".
  void report_violation(const NodePos& pos, const std::string& name);
  [[nodiscard]] const std::vector<ProtectionViolation>& violations() const { return violations_; }

 private:
  friend class MetaHandle;
  friend class TimerHandle;
  friend class NodeChangeRecord;

  // A slot's quiet states (Slot::quiet).
  static constexpr std::uint8_t quiet_none = 0;
  static constexpr std::uint8_t quiet_but_sunlight = 1;
  static constexpr std::uint8_t quiet_all = 2;
  struct Slot {
    std::unique_ptr<Block> block;
    bool loaded = false;
    bool active = false;
    double stored_at = 0;   // game time the block stopped being active
    double touched_at = 0;  // game time of the last write or loading
    bool changed = true;    // since the last save
    // Empty while stored. While loaded, current unless index_stale; read it through
    // current_index.
    mutable ContentIndex index;
    mutable bool index_stale = false;
    // Node changes applied to the index one by one since it was last read.
    mutable int index_changes = 0;
    // What a change here needs while the index is stale, worked out by note_change and
    // kept only while the slot is a kept write slot and its index stale (whatever makes the
    // index current drops it): quiet_but_sunlight when nothing but the layout revision unless
    // it changes what lets sunlight through, quiet_all when that holds for every change.
    mutable std::uint8_t quiet = quiet_none;
  };
  // Node changes applied to a block's index one by one between two reads; past that the
  // index goes stale and is made again at the next read.
  static constexpr int index_changes_applied = 64;
  // A block's index, made again first when stale; a read, so changes count from here.
  const ContentIndex& current_index(const Slot& slot) const {
    if (slot.index_stale) rebuild_index(slot);
    slot.index_changes = 0;
    return slot.index;
  }
  static void rebuild_index(const Slot& slot);
  // The index after a node of a loaded block changed its id.
  static void change_index(Slot& slot, int index, ContentId from, ContentId to);

  [[nodiscard]] const Slot* find_slot(const NodePos& block_pos) const {
    const std::int64_t key = pos_key(block_pos);
    CachedSlot& cached = slot_cache_[slot_cache_index(key)];
    if (cached.slot != nullptr && cached.key == key) return cached.slot;
    auto it = blocks_.find(key);
    if (it == blocks_.end()) return nullptr;
    cached = {key, &it->second};
    return cached.slot;
  }
  [[nodiscard]] Slot* find_slot(const NodePos& block_pos) {
    return const_cast<Slot*>(static_cast<const Map&>(*this).find_slot(block_pos));
  }
  // The loaded block holding a node position; nullptr when not loaded.
  [[nodiscard]] const Block* loaded_block_at(const NodePos& pos) const {
    const std::int64_t key = pos_key(block_pos_of(pos));
    if (cached_block_ != nullptr && cached_block_key_ == key) return cached_block_;
    const Slot* slot = find_slot(block_pos_of(pos));
    if (slot == nullptr || !slot->loaded) return nullptr;
    cached_block_key_ = key;
    cached_block_ = slot->block.get();
    return cached_block_;
  }
  [[nodiscard]] Block* loaded_block_at(const NodePos& pos) {
    Slot* slot = loaded_slot_at(pos);
    return slot != nullptr ? slot->block.get() : nullptr;
  }
  // The slot of the loaded block holding a node position, for a write; nullptr when not
  // loaded. Every writer reaches a block through here, so this is where it counts as changed;
  // the slot is kept as a write slot.
  [[nodiscard]] Slot* loaded_slot_at(const NodePos& pos) {
    const NodePos bp = block_pos_of(pos);
    Slot* slot = find_slot(bp);
    if (slot == nullptr || !slot->loaded) return nullptr;
    slot->changed = true;
    slot->touched_at = game_time_;
    keep_write_slot(bp, *slot);
    return slot;
  }
  // The kept write slot holding a node position; nullptr when none does.
  [[nodiscard]] Slot* kept_write_slot(const NodePos& pos) const {
    const NodePos bp = block_pos_of(pos);
    const WriteSlot& kept = write_slots_[write_slot_index(bp)];
    return kept.key == pos_key(bp) ? kept.slot : nullptr;
  }
  // loaded_slot_at for the node writes: a kept write slot when one holds the position.
  [[nodiscard]] Slot* write_slot_at(const NodePos& pos) {
    Slot* kept = kept_write_slot(pos);
    return kept != nullptr ? kept : loaded_slot_at(pos);
  }
  // Keeps a slot just marked changed as the write slot of its place, in place of the one
  // there (whose quiet state goes).
  void keep_write_slot(const NodePos& block_pos, Slot& slot) {
    WriteSlot& kept = write_slots_[write_slot_index(block_pos)];
    if (kept.slot != &slot && kept.slot != nullptr) kept.slot->quiet = quiet_none;
    kept = {pos_key(block_pos), &slot};
  }
  // Forgets every kept write slot: the next write to each block marks it again.
  void forget_write_slots() {
    for (WriteSlot& kept : write_slots_) {
      if (kept.slot != nullptr) kept.slot->quiet = quiet_none;
      kept = {};
    }
  }
  // Drops the quiet state of every kept write slot: the next change in each looks at the
  // records and callbacks again.
  void end_quiet_writes() {
    for (WriteSlot& kept : write_slots_) {
      if (kept.slot != nullptr) kept.slot->quiet = quiet_none;
    }
  }
  static void insert_key(std::vector<std::int64_t>& keys, std::int64_t key);
  static void erase_key(std::vector<std::int64_t>& keys, std::int64_t key);
  // Makes a loaded block active: its timers take the seconds they stood still.
  void activate(Slot& slot, std::int64_t key);
  void deactivate(Slot& slot, std::int64_t key);
  // Advances the timers of an inactive block to now, so a timer written there counts from now.
  void bring_timers_to_now(Slot& slot) const;
  // Brings a dropped block back through the source; the slot, or nullptr when it did not read.
  Slot* restore_dropped(const NodePos& block_pos);
  // The loaded block at a block position; nullptr when it is not loaded.
  [[nodiscard]] const Block* loaded_block(const NodePos& block_pos) const {
    const Slot* slot = find_slot(block_pos);
    return slot != nullptr && slot->loaded ? slot->block.get() : nullptr;
  }
  // copy_region's move of the cells of the target box between to and to_hi that lie in one
  // block, from the cells shift below them; the cells written (region.cpp).
  long long copy_block_part(const NodePos& block_pos, const NodePos& to, const NodePos& to_hi,
                            const NodePos& shift);
  // Whether a loaded block touching the box (corners in order) holds a node with one of the
  // hooks in mask (hook_destructed, hook_constructed).
  [[nodiscard]] bool holds_hooks(const NodePos& lo, const NodePos& hi, std::uint8_t mask) const;
  // write_region's steps once the cells are in place: the region-change callbacks, then under
  // RegionWrite::set the constructed hooks of the cells in constructed (pos keys) whose node
  // is still in place, by position, and the metadata and timers onto the cells that still
  // hold the node written there; id_at(cell index) is the id written at a cell of the box.
  // Gives written (region_runs.cpp).
  long long finish_region_write(const NodePos& lo, const NodePos& size, RegionWrite how,
                                long long written, std::vector<std::int64_t>& constructed,
                                const std::map<std::size_t, NodeMeta>& meta,
                                const std::map<std::size_t, NodeTimer>& timers,
                                const std::function<ContentId(std::size_t)>& id_at);
  // write_region's copy of the runs' cells into the loaded blocks (region_runs.cpp).
  long long copy_region_runs(const RegionRuns& region, RegionWrite how,
                             std::vector<std::int64_t>& constructed);
  // write_region's copy of the buffer's cells into the loaded blocks (region.cpp).
  long long copy_region_cells(const RegionBuffer& region, RegionWrite how,
                              std::vector<std::int64_t>& constructed);
  // What a write needs of the node of a content id: which hooks it has and whether it lets
  // sunlight through, read from the registry once per registry revision, so a write asks no
  // definition for a node without hooks.
  static constexpr std::uint8_t hook_destructed = 1;
  static constexpr std::uint8_t hook_constructed = 2;
  static constexpr std::uint8_t lets_sunlight_through = 4;
  // In the table only: the id is not read for this revision yet.
  static constexpr std::uint8_t traits_unread = 8;
  [[nodiscard]] std::uint8_t traits_of(ContentId id) const {
    if (traits_revision_ == registry_.revision() && (traits_[id] & traits_unread) == 0) {
      return traits_[id];
    }
    return refresh_traits(id);
  }
  std::uint8_t refresh_traits(ContentId id) const;
  // content_id_of for a name other than the last one; remembers it.
  ContentId resolve_name(const std::string& name);
  // The common case of a node write into a kept write slot, done here when it holds: both
  // ids' traits read for this revision, no hook on the old or the new node, under run_hooks
  // no metadata or timer in the block, and a change of id needing nothing but the layout
  // revision. False, with nothing done, otherwise: the caller then makes one call to
  // write_id_slow or write_name_slow, which do the whole write. Always inline: a caller
  // writing many nodes runs the common case without a call and keeps the position and params
  // in registers.
  [[gnu::always_inline]] bool write_kept(Slot& slot, const NodePos& pos, ContentId id,
                                         std::uint8_t param1, std::uint8_t param2, bool run_hooks,
                                         SwapParam1 param1_mode);
  // The node writes, whole: the slot found (kept or looked up), then write_content. The
  // position comes as its three coordinates, so that a caller passes them in registers as
  // they are, with no copy of the position made for the call.
  bool write_id_slow(int x, int y, int z, ContentId id, std::uint8_t param1, std::uint8_t param2,
                     bool run_hooks, SwapParam1 param1_mode);
  // write_id_slow for a name, resolved only where the block is loaded.
  bool write_name_slow(int x, int y, int z, const Node& node, bool run_hooks,
                       SwapParam1 param1_mode);
  bool write_content(Slot& slot, NodePos pos, ContentId id, std::uint8_t param1,
                     std::uint8_t param2, bool run_hooks, SwapParam1 param1_mode);
  // What follows a change of a node's id: the layout revision, the content index, the
  // change records and the node-change callbacks. While the slot's writes are quiet (so its
  // index stale), a change needs the layout revision alone.
  [[gnu::always_inline]] void content_changed(Slot& slot, const NodePos& pos, int index,
                                              ContentId old_id, ContentId new_id,
                                              std::uint8_t old_traits, std::uint8_t new_traits) {
    ++layout_revision_;
    const bool sunlight = ((old_traits ^ new_traits) & lets_sunlight_through) != 0;
    if (slot.quiet > std::uint8_t{sunlight}) return;
    note_change(slot, pos, index, old_id, new_id, sunlight);
  }
  // content_changed's index, records and callbacks; works out the slot's quiet state.
  void note_change(Slot& slot, NodePos pos, int index, ContentId old_id, ContentId new_id,
                   bool sunlight);
  [[nodiscard]] const NodeMeta* find_meta(const NodePos& pos) const;
  // Creates the metadata on demand; nullptr where the block is not loaded.
  [[nodiscard]] NodeMeta* make_meta(const NodePos& pos);
  [[nodiscard]] const NodeTimer* find_timer(const NodePos& pos) const;

  Registry& registry_;
  Log& log_;
  double game_time_ = 0;
  MapGenerator generator_;
  std::vector<BlockLoadCallback> load_callbacks_;
  std::vector<BlockUnloadCallback> unload_callbacks_;
  std::vector<BlockActivityCallback> activate_callbacks_;
  std::vector<BlockActivityCallback> deactivate_callbacks_;
  BlockSource block_source_;
  bool all_active_ = true;
  ProtectionRule protection_rule_;
  std::vector<ProtectionViolation> violations_;
  std::deque<NodeChangeCallback> node_change_callbacks_;
  std::vector<std::unique_ptr<NodeChangeRecord>> change_records_;
  std::deque<MetaChangeCallback> meta_change_callbacks_;
  void meta_changed(const NodePos& pos);
  std::deque<RegionChangeCallback> region_change_callbacks_;

  // By pos_key of the block position. The hash map's elements never move; drop_block, the one
  // place that erases a slot, clears the lookup cache.
  std::unordered_map<std::int64_t, Slot> blocks_;
  // The slots found last, one per few bits of x ^ y ^ z of the block position, so that runs of
  // lookups through a few neighbouring blocks (a row of nodes across blocks) hash nothing.
  struct CachedSlot {
    std::int64_t key = 0;
    const Slot* slot = nullptr;
  };
  static constexpr std::size_t slot_cache_size = 16;
  [[nodiscard]] static std::size_t slot_cache_index(std::int64_t key) {
    const auto bits = static_cast<std::uint64_t>(key);
    return static_cast<std::size_t>(bits ^ (bits >> map_detail::key_bits) ^
                                    (bits >> (2 * map_detail::key_bits))) &
           (slot_cache_size - 1);
  }
  mutable std::array<CachedSlot, slot_cache_size> slot_cache_{};
  // The slots written last, placed as in slot_cache_, each while its changed marks stand:
  // the marks are made once for a run of writes into one block, and a row of writes across a
  // few blocks finds each one kept. Whatever unloads a block, drops one, clears a changed
  // mark or moves the game time forgets them all. A kept slot also keeps its quiet state: a
  // change in it, while its index is stale, needs nothing but the layout revision when no
  // node-change callback is registered and every change record is past its positions with
  // the block inside its box (and, for a change of what lets sunlight through, has its
  // sunlight flag set). Whatever may end that (a record cleared or started, a callback
  // registered) drops the quiet state of every kept slot; a slot no longer kept has none.
  static constexpr std::int64_t no_key = -1;  // pos_key is never negative
  struct WriteSlot {
    std::int64_t key = no_key;
    Slot* slot = nullptr;
  };
  std::array<WriteSlot, slot_cache_size> write_slots_{};
  // A write slot's place, by the low bits of x ^ y ^ z of its block position (as
  // slot_cache_index, but from the position, so a row's writes keep y ^ z at hand).
  [[nodiscard]] static std::size_t write_slot_index(const NodePos& block_pos) {
    return static_cast<std::size_t>(block_pos.x ^ block_pos.y ^ block_pos.z) &
           (slot_cache_size - 1);
  }
  // The last loaded block read, for runs of reads; cleared when a block unloads.
  mutable std::int64_t cached_block_key_ = 0;
  mutable const Block* cached_block_ = nullptr;
  // pos_key of the loaded blocks, ascending: block order.
  std::vector<std::int64_t> loaded_keys_;
  std::vector<std::int64_t> active_keys_;  // pos_key of the active blocks, ascending
  std::uint64_t layout_revision_ = 0;
  std::unordered_set<std::int64_t> dropped_;  // pos_key of blocks handed back to storage
  // The last name set_node resolved, while the registry's names resolve as they did then.
  KeptText cached_name_;
  ContentId cached_name_id_ = 0;
  std::uint64_t cached_name_revision_ = 0;
  std::set<std::int64_t> unreadable_;  // pos_key of blocks whose stored record is damaged
  // traits_of's table by content id, for registry revision traits_revision_: the ids read so
  // far, from 0 up, held in place for every id there can be, so that a write reads an id's
  // entry at a fixed place in the map; every other entry is traits_unread.
  class TraitsTable {
   public:
    [[nodiscard]] std::size_t size() const { return size_; }
    TraitsTable() { traits_.fill(traits_unread); }
    [[nodiscard]] std::uint8_t operator[](std::size_t id) const { return traits_[id]; }
    void clear() {
      std::fill_n(traits_.begin(), size_, traits_unread);
      size_ = 0;
    }
    void push_back(std::uint8_t traits) {
      ENGINE_ASSERT(size_ < traits_.size());
      traits_[size_++] = traits;
    }

   private:
    std::array<std::uint8_t, std::size_t{std::numeric_limits<ContentId>::max()} + 1> traits_{};
    std::size_t size_ = 0;
  };
  mutable TraitsTable traits_;
  mutable std::uint64_t traits_revision_ = 0;
};

inline bool Map::write_kept(Slot& slot, const NodePos& pos, ContentId id, std::uint8_t param1,
                            std::uint8_t param2, bool run_hooks, SwapParam1 param1_mode) {
  if (traits_revision_ != registry_.revision()) return false;
  Block& block = *slot.block;
  NodeCell& cell = block.cells[static_cast<std::size_t>(Block::index_of(pos))];
  const NodeCell old = cell;
  const std::uint8_t old_traits = traits_[old.content];
  const std::uint8_t new_traits = traits_[id];
  if (run_hooks) {
    if (((old_traits & (hook_destructed | traits_unread)) |
         (new_traits & (hook_constructed | traits_unread))) != 0 ||
        (block.meta.size() | block.timers.size()) != 0) {
      return false;
    }
  } else if (((old_traits | new_traits) & traits_unread) != 0) {
    return false;
  }
  if (old.content != id) {
    const bool sunlight = ((old_traits ^ new_traits) & lets_sunlight_through) != 0;
    if (slot.quiet <= std::uint8_t{sunlight}) return false;
    ++layout_revision_;
  }
  map_detail::store_cell(&cell, id, param1_mode == SwapParam1::replace ? param1 : old.param1,
                         param2);
  return true;
}

inline bool Map::set_node(const NodePos& pos, const Node& node) {
  Slot* slot = kept_write_slot(pos);
  if (slot != nullptr) {
    // The params read after the name resolved, so that none is held across its resolution.
    const ContentId id = content_id_of(node.name);
    if (write_kept(*slot, pos, id, node.param1, node.param2, true, SwapParam1::replace)) {
      return true;
    }
  }
  return write_name_slow(pos.x, pos.y, pos.z, node, true, SwapParam1::replace);
}

inline bool Map::set_content(const NodePos& pos, ContentId id, std::uint8_t param1,
                             std::uint8_t param2) {
  Slot* slot = kept_write_slot(pos);
  if (slot != nullptr && write_kept(*slot, pos, id, param1, param2, true, SwapParam1::replace)) {
    return true;
  }
  return write_id_slow(pos.x, pos.y, pos.z, id, param1, param2, true, SwapParam1::replace);
}

inline bool Map::swap_node(const NodePos& pos, const Node& node, SwapParam1 param1) {
  Slot* slot = kept_write_slot(pos);
  if (slot != nullptr) {
    const ContentId id = content_id_of(node.name);
    if (write_kept(*slot, pos, id, node.param1, node.param2, false, param1)) return true;
  }
  return write_name_slow(pos.x, pos.y, pos.z, node, false, param1);
}

inline bool Map::swap_content(const NodePos& pos, ContentId id, std::uint8_t param1,
                              std::uint8_t param2, SwapParam1 param1_mode) {
  Slot* slot = kept_write_slot(pos);
  if (slot != nullptr && write_kept(*slot, pos, id, param1, param2, false, param1_mode)) {
    return true;
  }
  return write_id_slow(pos.x, pos.y, pos.z, id, param1, param2, false, param1_mode);
}

}  // namespace engine
