// The block record and inventory codecs.
//
// A block record is [version byte][varint body size][zlib stream of the body]. Body, all
// integers little-endian, varints LEB128, doubles as their IEEE bits, strings as varint
// length then bytes:
//   varint flags (bit 0: the record holds nodes; bit 1, from version 2: every node is the
//     same; bits 2 and 3, from version 3: every node has the same param1, param2), double
//     stored_at
//   with nodes, every node the same: its name, u8 param1, u8 param2;
//   with nodes otherwise: varint name count, the names; block_volume name-table indices, each
//     a u16, or from version 3 a u8 when the table holds at most 256 names; param1: one byte
//     when bit 2 is set, else block_volume bytes; param2 likewise with bit 3;
//   with nodes, then: varint metadata count, each: u16 node index, varint field count,
//       (key, value) pairs, inventory;
//     varint timer count, each: u16 node index, double timeout, double elapsed
//   varint object count, each: kind, double x, y, z, static data, and from version 2
//     u8 1 then double stored_at, or u8 0 (an entity active when saved). In version 1 every
//     object counts as stored at the record's stored_at.
// An inventory is: varint list count, each: name, varint width, varint size, item strings.
//
// The zlib stream is written as a raw deflate stream between zlib's two-byte header and the
// big-endian Adler-32 of the body, which this file computes itself: the wrapper zlib itself
// writes, so any zlib reader takes the stream.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <thread>

#include "engine/log.hpp"
#include "engine/storage.hpp"
#include "storage/storage_local.hpp"

namespace engine {

namespace {

constexpr std::uint64_t flag_has_nodes = 1;
constexpr std::uint64_t flag_uniform = 2;
constexpr std::uint64_t flag_same_param1 = 4;
constexpr std::uint64_t flag_same_param2 = 8;
// The first version with the uniform flag and per-object storage times.
constexpr std::uint8_t version_uniform = 2;
// The first version with one-byte name indices and params written once when all the same.
constexpr std::uint8_t version_compact = 3;
// The most names whose indices fit a byte.
constexpr std::size_t max_narrow_names = std::size_t{std::numeric_limits<std::uint8_t>::max()} + 1;
// A body larger than this is damage, not a block: the largest real blocks are a few MiB.
constexpr std::uint64_t max_body_size = 64ull << 20;
// Lists larger than this are damage too; real inventories hold a few dozen slots.
constexpr std::uint64_t max_list_size = 1u << 16;
// Saving runs inside the game loop: the fastest level already shrinks a typical block about
// twentyfold (runs of one node), and the higher levels cost several times as much for a few
// percent more.
constexpr int compression_level = Z_BEST_SPEED;
// zlib's largest window (32 KiB), the one its own wrapper uses by default.
constexpr int window_bits = 15;
// Fewer blocks than this per thread cost more in starting a thread than the thread saves: one
// block takes some 15 us to encode, a thread about as long to start.
constexpr std::size_t min_blocks_per_thread = 16;
// A quarter of zlib's default hash table: deflateReset clears the table for every block, and
// for bodies of a few KiB the smaller one finds matches as well.
constexpr int memory_level = 6;

// The two header bytes of a zlib stream with this window and level: the method and window,
// then the level class and the check bits that make the pair a multiple of 31.
constexpr std::array<std::uint8_t, 2> zlib_header() {
  const std::uint8_t method = ((window_bits - 8) << 4) | Z_DEFLATED;
  const int level_class = compression_level < 2    ? 0
                          : compression_level < 6  ? 1
                          : compression_level == 6 ? 2
                                                   : 3;
  const int flags = level_class << 6;
  const int check = 31 - (method * 256 + flags) % 31;
  return {method, static_cast<std::uint8_t>(flags + check)};
}

// The Adler-32 checksum of bytes continuing from adler, as zlib computes it. Sixteen running
// sums side by side, folded together every few thousand bytes, let the compiler add many
// bytes a step; zlib's own loop adds one.
std::uint32_t adler32_of(std::uint32_t adler, std::string_view bytes) {
  constexpr std::uint32_t modulus = 65521;
  constexpr std::size_t lanes = 16;
  // The most bytes whose sums cannot overflow 32 bits before they are folded.
  constexpr std::size_t run_limit = 5552 / lanes * lanes;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::uint64_t a = adler & 0xffff;
  std::uint64_t b = adler >> 16;
  while (n >= lanes) {
    const std::size_t run = std::min(n, run_limit) / lanes * lanes;
    // sums[l]: the bytes of lane l so far; weighted[l]: the sum of sums[l] before each step.
    std::array<std::uint32_t, lanes> sums{};
    std::array<std::uint32_t, lanes> weighted{};
    for (std::size_t step = 0; step < run / lanes; ++step) {
      for (std::size_t l = 0; l < lanes; ++l) {
        weighted[l] += sums[l];
        sums[l] += p[l];
      }
      p += lanes;
    }
    // Byte i of the run adds (run - i) times to b.
    std::uint64_t sum = 0;
    std::uint64_t weight = 0;
    for (std::size_t l = 0; l < lanes; ++l) {
      sum += sums[l];
      weight += lanes * (std::uint64_t{weighted[l]} + sums[l]) - l * std::uint64_t{sums[l]};
    }
    b = (b + a * run + weight) % modulus;
    a = (a + sum) % modulus;
    n -= run;
  }
  for (; n > 0; --n) {
    a += *p++;
    b += a;
  }
  return static_cast<std::uint32_t>((b % modulus) << 16 | (a % modulus));
}

class ByteWriter {
 public:
  // Room for a block's node arrays, or for `reserve` bytes.
  explicit ByteWriter(std::size_t reserve = 4 * block_volume + 256) { out_.reserve(reserve); }
  void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) {
    const std::array<char, 2> b{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out_.append(b.data(), b.size());
  }
  // Each value little-endian, as u16() writes it.
  void u16s(std::span<const std::uint16_t> values) {
    if constexpr (std::endian::native == std::endian::little) {
      raw(values.data(), values.size_bytes());
    } else {
      for (const std::uint16_t v : values) u16(v);
    }
  }
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      u8(static_cast<std::uint8_t>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  void f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::array<char, 8> b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(bits >> (8 * i));
    out_.append(b.data(), b.size());
  }
  void text(std::string_view s) {
    varint(s.size());
    out_.append(s);
  }
  void raw(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), size);
  }
  [[nodiscard]] std::string take() { return std::move(out_); }
  [[nodiscard]] const std::string& bytes() const { return out_; }
  void clear() { out_.clear(); }

 private:
  std::string out_;
};

// Reads until the first problem; after that every read gives zeros and ok() is false, so
// decoders check once per section instead of after every field.
class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}

  [[nodiscard]] bool ok() const { return problem_.empty(); }
  [[nodiscard]] const std::string& problem() const { return problem_; }
  [[nodiscard]] bool at_end() const { return pos_ == in_.size(); }
  [[nodiscard]] std::size_t position() const { return pos_; }
  void fail(std::string why) {
    if (problem_.empty()) problem_ = std::move(why);
  }

  std::uint8_t u8() {
    if (!need(1)) return 0;
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint16_t u16() {
    const std::uint16_t lo = u8();
    const std::uint16_t hi = u8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = u8();
      if (!ok()) return 0;
      v |= std::uint64_t(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    fail("a number runs too long");
    return 0;
  }
  double f64() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t(u8()) << (8 * i);
    return std::bit_cast<double>(bits);
  }
  std::string text() {
    const std::uint64_t size = varint();
    if (!need(size)) return {};
    std::string s(in_.substr(pos_, size));
    pos_ += size;
    return s;
  }
  std::string_view raw(std::size_t size) {
    if (!need(size)) return {};
    std::string_view s = in_.substr(pos_, size);
    pos_ += size;
    return s;
  }
  // A count that cannot exceed the bytes left (each element takes at least min_bytes).
  std::uint64_t count(std::uint64_t limit, std::uint64_t min_bytes = 1) {
    const std::uint64_t n = varint();
    if (n > limit || n * min_bytes > in_.size() - pos_) {
      fail("a count out of range");
      return 0;
    }
    return n;
  }

 private:
  bool need(std::uint64_t size) {
    if (!ok()) return false;
    if (size > in_.size() - pos_) {
      fail("the record ends too early");
      return false;
    }
    return true;
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string problem_;
};

void write_inventory(ByteWriter& w, const Inventory& inventory) {
  const std::vector<std::string> names = inventory.list_names();
  w.varint(names.size());
  for (const std::string& name : names) {
    w.text(name);
    w.varint(static_cast<std::uint64_t>(inventory.width(name)));
    const std::vector<ItemStack> stacks = inventory.list(name);
    w.varint(stacks.size());
    for (const ItemStack& stack : stacks) w.text(stack.to_string());
  }
}

void read_inventory(ByteReader& r, Inventory& into) {
  Inventory fresh(&into.registry());
  const std::uint64_t lists = r.count(max_list_size);
  std::set<std::string> seen;
  for (std::uint64_t i = 0; i < lists && r.ok(); ++i) {
    std::string name = r.text();
    const std::uint64_t width = r.varint();
    const std::uint64_t size = r.count(max_list_size);
    if (!r.ok()) return;
    if (name.empty() || !seen.insert(name).second) return r.fail("a bad inventory list name");
    if (width > max_list_size) return r.fail("a bad inventory list width");
    std::vector<ItemStack> stacks;
    stacks.reserve(size);
    for (std::uint64_t s = 0; s < size && r.ok(); ++s) {
      const std::string item = r.text();
      if (item.empty()) {
        stacks.emplace_back();
        continue;
      }
      Result<ItemStack> parsed = ItemStack::parse(into.registry(), item);
      if (!parsed) return r.fail("a bad item \"" + item + "\": " + parsed.error());
      stacks.push_back(std::move(parsed).value());
    }
    fresh.set_list(name, std::move(stacks));
    fresh.set_width(name, static_cast<int>(width));
  }
  if (r.ok()) into = fresh;
}

void write_objects(ByteWriter& w, const std::vector<StoredObject>& objects) {
  w.varint(objects.size());
  for (const StoredObject& o : objects) {
    w.text(o.kind);
    w.f64(o.pos.x);
    w.f64(o.pos.y);
    w.f64(o.pos.z);
    w.text(o.static_data);
    w.u8(o.stored_at ? 1 : 0);
    if (o.stored_at) w.f64(*o.stored_at);
  }
}

// Objects of a version 1 record take the record's time.
std::vector<StoredObject> read_objects(ByteReader& r, std::uint8_t version,
                                       double record_stored_at) {
  std::vector<StoredObject> out;
  const std::uint64_t n = r.count(std::numeric_limits<std::uint32_t>::max(), 26);
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    StoredObject o;
    o.kind = r.text();
    o.pos.x = r.f64();
    o.pos.y = r.f64();
    o.pos.z = r.f64();
    o.static_data = r.text();
    if (!std::isfinite(o.pos.x) || !std::isfinite(o.pos.y) || !std::isfinite(o.pos.z)) {
      r.fail("an object at a position that is no number");
    }
    if (version < version_uniform) {
      o.stored_at = record_stored_at;
    } else if (const std::uint8_t timed = r.u8(); timed == 1) {
      o.stored_at = r.f64();
      if (r.ok() && !std::isfinite(*o.stored_at)) r.fail("an object time that is no number");
    } else if (timed != 0) {
      r.fail("a bad object time mark");
    }
    out.push_back(std::move(o));
  }
  return out;
}

// The name table of a block in order of first appearance, so equal blocks give equal bytes.
// Looked up by content id in a table of every id, kept across blocks, of which clear() resets
// only the entries used.
class NameTable {
 public:
  // The table index of every node of the block, adding names as they first appear; false when
  // the block has more names than an Index can number.
  template <class Index>
  bool index(const std::array<ContentId, block_volume>& content,
             std::array<Index, block_volume>& local) {
    const std::uint16_t* const local_of = local_of_.data();
    // A run of nodes at a time, with one test for all of them: indices are below
    // block_volume, a power of two, so their bits together are too, unless one is `none`.
    constexpr int run = 8;
    static_assert(block_volume % run == 0 && std::has_single_bit(unsigned{block_volume}) &&
                  none >= block_volume);
    for (int start = 0; start < block_volume; start += run) {
      std::array<std::uint16_t, run> l{};
      std::uint16_t any = 0;
      for (int k = 0; k < run; ++k) {
        l[k] = local_of[content[start + k]];
        any |= l[k];
      }
      if (any >= block_volume) {
        // A name first seen here: the nodes one by one, so names keep their order.
        for (int k = 0; k < run; ++k) {
          l[k] = local_of[content[start + k]];
          if (l[k] == none) {
            if (order_.size() > std::numeric_limits<Index>::max()) return false;
            l[k] = add(content[start + k]);
          }
        }
      }
      for (int k = 0; k < run; ++k) local[start + k] = static_cast<Index>(l[k]);
    }
    return true;
  }
  [[nodiscard]] const std::vector<ContentId>& order() const { return order_; }
  void clear() {
    for (const ContentId id : order_) local_of_[id] = none;
    order_.clear();
  }

 private:
  // A block has at most block_volume names, so no index reaches this.
  static constexpr std::uint16_t none = 0xffff;
  // Out of line: the loop above stays small, and a name is added a few times per block.
  [[gnu::noinline]] std::uint16_t add(ContentId id) {
    const auto l = static_cast<std::uint16_t>(order_.size());
    local_of_[id] = l;
    order_.push_back(id);
    return l;
  }
  std::vector<std::uint16_t> local_of_ =
      std::vector<std::uint16_t>(std::size_t{std::numeric_limits<ContentId>::max()} + 1, none);
  std::vector<ContentId> order_;
};

// Whether every value equals the first: each compared with the next, in one memcmp.
template <class T, std::size_t N>
bool all_same(const std::array<T, N>& values) {
  static_assert(std::has_unique_object_representations_v<T>);
  return std::memcmp(values.data(), values.data() + 1, (N - 1) * sizeof(T)) == 0;
}

// A block's nodes as the record stores them: every content id, then every param1, then every
// param2.
struct NodeArrays {
  std::array<ContentId, block_volume> content;
  std::array<std::uint8_t, block_volume> param1;
  std::array<std::uint8_t, block_volume> param2;

  void gather(const Block& block) {
    gather_cells(block.cells.data(), block_volume, content.data(), param1.data(), param2.data());
  }
  void scatter(Block& block) const {
    scatter_cells(content.data(), param1.data(), param2.data(), block_volume, block.cells.data());
  }
};

// The flags that say how a block's nodes are written.
std::uint64_t node_flags(const NodeArrays& nodes) {
  const bool same_param1 = all_same(nodes.param1);
  const bool same_param2 = all_same(nodes.param2);
  if (same_param1 && same_param2 && all_same(nodes.content)) return flag_has_nodes | flag_uniform;
  return flag_has_nodes | (same_param1 ? flag_same_param1 : 0) |
         (same_param2 ? flag_same_param2 : 0);
}

void write_params(ByteWriter& w, const std::array<std::uint8_t, block_volume>& params, bool same) {
  if (same) {
    w.u8(params[0]);
  } else {
    w.raw(params.data(), params.size());
  }
}

void write_nodes(ByteWriter& w, NameTable& table, const NodeArrays& nodes, const Block& block,
                 std::uint64_t flags, const Registry& registry, std::vector<std::string>& errors,
                 const NodePos& block_pos) {
  if ((flags & flag_uniform) != 0) {
    w.text(registry.content_name(nodes.content[0]));
    w.u8(nodes.param1[0]);
    w.u8(nodes.param2[0]);
  } else {
    // One byte per node for a table of up to 256 names (nearly every block), else two.
    std::array<std::uint8_t, block_volume> narrow;  // every entry is written below
    std::array<std::uint16_t, block_volume> wide;   // written when narrow does not do
    table.clear();
    const bool fits = table.index(nodes.content, narrow);
    if (!fits) {
      table.clear();
      static_cast<void>(table.index(nodes.content, wide));
    }
    w.varint(table.order().size());
    for (ContentId id : table.order()) w.text(registry.content_name(id));
    if (fits) {
      w.raw(narrow.data(), narrow.size());
    } else {
      w.u16s(wide);
    }
    write_params(w, nodes.param1, (flags & flag_same_param1) != 0);
    write_params(w, nodes.param2, (flags & flag_same_param2) != 0);
  }

  w.varint(block.meta.size());
  for (const auto& [index, meta] : block.meta) {
    w.u16(static_cast<std::uint16_t>(index));
    w.varint(meta.fields().size());
    for (const auto& [key, value] : meta.fields()) {
      w.text(key);
      w.text(value);
    }
    write_inventory(w, meta.inventory());
  }
  std::size_t storable = 0;
  for (const auto& [index, timer] : block.timers) {
    if (storable_timer(timer)) {
      ++storable;
    } else {
      errors.push_back("The node timer at " + pos_text(Block::pos_of(block_pos, index)) +
                       " is not saved: timeout " + num_to_string(timer.timeout) + ", elapsed " +
                       num_to_string(timer.elapsed) + " cannot be read back.");
    }
  }
  w.varint(storable);
  for (const auto& [index, timer] : block.timers) {
    if (!storable_timer(timer)) continue;
    w.u16(static_cast<std::uint16_t>(index));
    w.f64(timer.timeout);
    w.f64(timer.elapsed);
  }
}

// Resolving applies forced aliases too; a name nobody registered keeps its own id.
ContentId stored_id(Registry& registry, const std::string& name) {
  return registry.content_id(registry.resolve_alias(name));
}

void read_same_nodes(ByteReader& r, Block& block, Registry& registry) {
  const std::string name = r.text();
  const std::uint8_t p1 = r.u8();
  const std::uint8_t p2 = r.u8();
  if (!r.ok()) return;
  if (name.empty()) return r.fail("an empty node name");
  block.cells.fill(NodeCell{stored_id(registry, name), p1, p2});
}

void read_params(ByteReader& r, std::array<std::uint8_t, block_volume>& params, bool same) {
  if (same) {
    params.fill(r.u8());
    return;
  }
  const std::string_view bytes = r.raw(block_volume);
  if (r.ok()) std::memcpy(params.data(), bytes.data(), block_volume);
}

void read_node_arrays(ByteReader& r, Block& block, Registry& registry, std::uint8_t version,
                      std::uint64_t flags) {
  const std::uint64_t names = r.count(block_volume);
  if (r.ok() && names == 0) return r.fail("an empty name table");
  std::vector<ContentId> ids;
  ids.reserve(names);
  for (std::uint64_t i = 0; i < names && r.ok(); ++i) {
    ids.push_back(stored_id(registry, r.text()));
  }
  const bool narrow = version >= version_compact && names <= max_narrow_names;
  const std::string_view local = r.raw((narrow ? 1 : 2) * block_volume);
  if (!r.ok()) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(local.data());
  // Read as the record holds them, then moved into the block's cells at once.
  NodeArrays nodes;
  if (narrow) {
    // Checked once for the whole block, then looked up without a test per node.
    std::uint8_t top = 0;
    for (int i = 0; i < block_volume; ++i) top = std::max(top, bytes[i]);
    if (top >= ids.size()) {
      return r.fail("a node outside the name table");
    }
    for (int i = 0; i < block_volume; ++i) nodes.content[i] = ids[bytes[i]];
  } else {
    for (int i = 0; i < block_volume; ++i) {
      const std::size_t l = bytes[2 * i] | (std::size_t{bytes[2 * i + 1]} << 8);
      if (l >= ids.size()) return r.fail("a node outside the name table");
      nodes.content[i] = ids[l];
    }
  }
  read_params(r, nodes.param1, (flags & flag_same_param1) != 0);
  read_params(r, nodes.param2, (flags & flag_same_param2) != 0);
  if (r.ok()) nodes.scatter(block);
}

void read_nodes(ByteReader& r, Block& block, Registry& registry, std::uint8_t version,
                std::uint64_t flags) {
  if ((flags & flag_uniform) != 0) {
    read_same_nodes(r, block, registry);
  } else {
    read_node_arrays(r, block, registry, version, flags);
  }
  if (!r.ok()) return;
  const std::uint64_t metas = r.count(block_volume, 4);
  for (std::uint64_t m = 0; m < metas && r.ok(); ++m) {
    const int index = r.u16();
    if (index >= block_volume || block.meta.count(index) != 0) {
      return r.fail("metadata at a bad node index");
    }
    NodeMeta meta(&registry);
    const std::uint64_t fields = r.count(std::numeric_limits<std::uint32_t>::max(), 2);
    for (std::uint64_t f = 0; f < fields && r.ok(); ++f) {
      std::string key = r.text();
      std::string value = r.text();
      meta.set_text(key, std::move(value));
    }
    read_inventory(r, meta.inventory());
    if (r.ok()) block.meta.emplace(index, std::move(meta));
  }
  const std::uint64_t timers = r.count(block_volume, 18);
  for (std::uint64_t t = 0; t < timers && r.ok(); ++t) {
    const int index = r.u16();
    NodeTimer timer;
    timer.timeout = r.f64();
    timer.elapsed = r.f64();
    if (index >= block_volume || block.timers.count(index) != 0) {
      return r.fail("a timer at a bad node index");
    }
    if (!std::isfinite(timer.timeout) || !std::isfinite(timer.elapsed)) {
      return r.fail("a timer whose time is no number");
    }
    block.timers.emplace(index, timer);
  }
}

// Exactly one zlib stream of exactly `size` bytes, nothing after it. The wrapper is checked
// here, the header and the checksum, around zlib's raw inflate.
std::optional<std::string> decompress(std::string_view in, std::uint64_t size) {
  constexpr std::size_t header_size = 2;
  constexpr std::size_t trailer_size = 4;
  if (in.size() < header_size + trailer_size) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(in[i]); };
  const int method = byte(0);
  const int flags = byte(1);
  // Deflate with a window of at most 32 KiB, a valid check, and no preset dictionary.
  if ((method & 0x0f) != Z_DEFLATED || (method >> 4) + 8 > window_bits ||
      (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0) {
    return std::nullopt;
  }
  const std::string_view deflated = in.substr(header_size, in.size() - header_size - trailer_size);

  std::string out(size, '\0');
  z_stream z{};
  if (inflateInit2(&z, -window_bits) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  // One byte of room more than expected, so a longer body shows as one.
  std::string sink(1, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  if (rc == Z_BUF_ERROR && z.avail_out == 0) {
    z.next_out = reinterpret_cast<Bytef*>(sink.data());
    z.avail_out = 1;
    rc = inflate(&z, Z_FINISH);
  }
  const bool whole = rc == Z_STREAM_END && z.total_out == size && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  const std::size_t t = in.size() - trailer_size;
  const std::uint32_t check = std::uint32_t{byte(t)} << 24 | std::uint32_t{byte(t + 1)} << 16 |
                              std::uint32_t{byte(t + 2)} << 8 | byte(t + 3);
  if (check != adler32_of(1, out)) return std::nullopt;
  return out;
}

}  // namespace

std::string encode_objects(const std::vector<StoredObject>& objects) {
  ByteWriter w;
  write_objects(w, objects);
  return w.take();
}

std::string encode_inventory(const Inventory& inventory) {
  ByteWriter w;
  write_inventory(w, inventory);
  return w.take();
}

Status decode_inventory(std::string_view bytes, Inventory& into) {
  ByteReader r(bytes);
  // Read apart, so that bytes found wrong after the lists leave `into` as it was too.
  Inventory read(&into.registry());
  read_inventory(r, read);
  if (r.ok() && !r.at_end()) r.fail("bytes after the end of the inventory");
  if (!r.ok()) return Status::failure(r.problem());
  into = std::move(read);
  return Status::success();
}

// One raw deflate state for a run of records (deflateReset instead of a fresh state per
// block) and the buffers the records are built in.
struct BlockRecordEncoder::Stream {
  Stream() {
    // Only an allocation failure can fail here, and that is a broken contract of the process.
    const int rc = deflateInit2(&z, compression_level, Z_DEFLATED, -window_bits, memory_level,
                                Z_DEFAULT_STRATEGY);
    ENGINE_ASSERT(rc == Z_OK);
  }
  ~Stream() { deflateEnd(&z); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Appends the zlib stream of `in` to out.
  void compress(std::string_view in, std::string& out) {
    const int reset = deflateReset(&z);
    ENGINE_ASSERT(reset == Z_OK);
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(in.size()));
    // Grown, never shrunk: no bytes are cleared for a block the buffer already fits.
    if (packed.size() < bound) packed.resize(bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    ENGINE_ASSERT(rc == Z_STREAM_END);

    constexpr std::array<std::uint8_t, 2> header = zlib_header();
    const std::uint32_t check = adler32_of(1, in);
    const std::array<std::uint8_t, 4> trailer{
        static_cast<std::uint8_t>(check >> 24), static_cast<std::uint8_t>(check >> 16),
        static_cast<std::uint8_t>(check >> 8), static_cast<std::uint8_t>(check)};
    out.reserve(out.size() + header.size() + z.total_out + trailer.size());
    out.append(reinterpret_cast<const char*>(header.data()), header.size());
    out.append(reinterpret_cast<const char*>(packed.data()), z.total_out);
    out.append(reinterpret_cast<const char*>(trailer.data()), trailer.size());
  }

  z_stream z{};
  ByteWriter body;
  NameTable names;
  std::vector<Bytef> packed;
};

BlockRecordEncoder::BlockRecordEncoder() : stream_(std::make_unique<Stream>()) {}

BlockRecordEncoder::~BlockRecordEncoder() = default;

std::string BlockRecordEncoder::encode(const Block* block, double stored_at,
                                       const std::vector<StoredObject>& objects,
                                       const Registry& registry, Log* log,
                                       const NodePos& block_pos) {
  EncodedBlockRecord record = encode({block, stored_at, &objects, block_pos}, registry);
  if (log != nullptr) {
    for (std::string& line : record.errors) log->error(std::move(line));
  }
  return std::move(record.bytes);
}

EncodedBlockRecord BlockRecordEncoder::encode(const BlockRecordSource& source,
                                              const Registry& registry) {
  ENGINE_ASSERT(source.objects != nullptr);
  const Block* block = source.block;
  EncodedBlockRecord record;
  ByteWriter& body = stream_->body;
  body.clear();
  NodeArrays nodes;  // filled below where there is a block
  if (block != nullptr) nodes.gather(*block);
  const std::uint64_t flags = block != nullptr ? node_flags(nodes) : 0;
  body.varint(flags);
  body.f64(source.stored_at);
  if (block != nullptr) {
    write_nodes(body, stream_->names, nodes, *block, flags, registry, record.errors,
                source.block_pos);
  }
  const std::size_t objects_at = body.bytes().size();
  write_objects(body, *source.objects);
  if (!source.objects->empty()) record.objects = body.bytes().substr(objects_at);

  ByteWriter head(0);
  head.u8(block_record_version);
  head.varint(body.bytes().size());
  record.bytes = head.take();
  stream_->compress(body.bytes(), record.bytes);
  return record;
}

std::string encode_block_record(const Block* block, double stored_at,
                                const std::vector<StoredObject>& objects, const Registry& registry,
                                Log* log, const NodePos& block_pos) {
  return BlockRecordEncoder().encode(block, stored_at, objects, registry, log, block_pos);
}

// Sources are handed out one at a time, in order, through `next`; whoever takes one fills its
// entry and then marks it ready.
struct BlockRecordBatch::State {
  State(std::span<const BlockRecordSource> s, const Registry& r)
      : sources(s), registry(r), records(s.size()), ready(s.size()) {}

  // Makes the next source not yet taken; false when none is left.
  bool make_next(BlockRecordEncoder& encoder) {
    const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= sources.size()) return false;
    records[i] = encoder.encode(sources[i], registry);
    ready[i].store(true, std::memory_order_release);
    ready[i].notify_one();
    return true;
  }

  std::span<const BlockRecordSource> sources;
  const Registry& registry;
  std::vector<EncodedBlockRecord> records;
  std::vector<std::atomic<bool>> ready;
  std::atomic<std::size_t> next{0};
  std::optional<BlockRecordEncoder> own;  // the calling thread's, made when first needed
  std::vector<std::jthread> helpers;      // last: joined first
};

BlockRecordBatch::BlockRecordBatch(std::span<const BlockRecordSource> sources,
                                   const Registry& registry, unsigned max_threads)
    : state_(std::make_unique<State>(sources, registry)) {
  const std::size_t threads =
      std::clamp<std::size_t>(sources.size() / min_blocks_per_thread, 1, std::max(max_threads, 1u));
  state_->helpers.reserve(threads - 1);
  try {
    while (state_->helpers.size() + 1 < threads) {
      state_->helpers.emplace_back([state = state_.get()] {
        BlockRecordEncoder encoder;
        while (state->make_next(encoder)) {
        }
      });
    }
  } catch (const std::system_error&) {
    // No thread to be had: the helpers started so far, or the calling thread alone, do it all.
  }
}

BlockRecordBatch::~BlockRecordBatch() {
  state_->next.store(state_->sources.size(), std::memory_order_relaxed);
  state_->helpers.clear();  // joins them
}

EncodedBlockRecord BlockRecordBatch::take(std::size_t i) {
  ENGINE_ASSERT(i < state_->sources.size());
  std::atomic<bool>& ready = state_->ready[i];
  while (!ready.load(std::memory_order_acquire)) {
    if (!state_->own) state_->own.emplace();
    // Sources are handed out in order, so i is made in the end, here or by a helper.
    if (!state_->make_next(*state_->own)) ready.wait(false, std::memory_order_acquire);
  }
  return std::move(state_->records[i]);
}

Result<BlockRecord> decode_block_record(std::string_view bytes, Registry& registry) {
  using R = Result<BlockRecord>;
  ByteReader head(bytes);
  const std::uint8_t version = head.u8();
  const std::uint64_t size = head.varint();
  if (!head.ok()) return R::failure(head.problem());
  if (version == 0 || version > block_record_version) {
    return R::failure("unknown record version " + std::to_string(version));
  }
  if (size > max_body_size) return R::failure("a body size out of range");
  const std::size_t offset = head.position();  // the zlib stream is the rest
  std::optional<std::string> body = decompress(bytes.substr(offset), size);
  if (!body) return R::failure("the compressed body does not unpack");

  ByteReader r(*body);
  BlockRecord record;
  const std::uint64_t flags = r.varint();
  record.stored_at = r.f64();
  std::uint64_t known = flag_has_nodes;
  if (version >= version_uniform) known |= flag_uniform;
  if (version >= version_compact) known |= flag_same_param1 | flag_same_param2;
  if (r.ok() && (flags & ~known) != 0) r.fail("unknown record flags");
  // The other flags say how nodes are written: they need nodes, and the params flags nodes
  // that are not all the same.
  const bool has_nodes = (flags & flag_has_nodes) != 0;
  const bool params_flags = (flags & (flag_same_param1 | flag_same_param2)) != 0;
  if (r.ok() && (flags & flag_uniform) != 0 && (!has_nodes || params_flags)) {
    r.fail("unknown record flags");
  }
  if (r.ok() && params_flags && !has_nodes) r.fail("unknown record flags");
  if (r.ok() && !std::isfinite(record.stored_at)) r.fail("a storage time that is no number");
  if (r.ok() && (flags & flag_has_nodes) != 0) {
    record.block.emplace();
    read_nodes(r, *record.block, registry, version, flags);
  }
  if (r.ok()) record.objects = read_objects(r, version, record.stored_at);
  if (r.ok() && !r.at_end()) r.fail("bytes after the end of the record");
  if (!r.ok()) return R::failure(r.problem());
  return R(std::move(record));
}

}  // namespace engine
