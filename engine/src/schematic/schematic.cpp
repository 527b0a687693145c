/*
 * Saves a box of map nodes to a compressed file, and reads such files back to list their contents
 * or place them in a map. Saving normalises the corners, collects the nodes, encodes them and
 * writes the file. Reading goes through one decoder that checks sizes and indexes, so the code
 * that counts or places nodes can index its arrays directly. Writer, decoder and placement must
 * agree on field order and on the node order, where x runs fastest, then y, then z.
 */
#include "engine/schematic.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>
#include <variant>

#include "engine/files.hpp"

namespace engine {

namespace {

constexpr std::string_view magic = "QLSCHEM\n";
constexpr std::uint16_t format_version = 1;
// After the magic come the version, three sides, the body size and the packed size: 8 + 2 + 6 + 4
// + 4 = 24 bytes.
constexpr std::size_t header_size = magic.size() + 2 + 3 * 2 + 4 + 4;
// Names are node names: a name longer than this is a damaged file.
constexpr std::size_t max_name_length = 1024;

struct Extent {
  NodePos min;
  NodePos size;  // each side >= 1
  [[nodiscard]] long long volume() const {
    // The cast on the first factor makes the whole product 64-bit.
    return static_cast<long long>(size.x) * size.y * size.z;
  }
};

// The nodes of one schematic, in (z, y, x) order.
struct Schematic {
  NodePos size;
  std::vector<std::string> names;
  // Each id is an index into names. ids, param2 and prob run in parallel with one entry per node,
  // at x + size.x * (y + size.y * z): in a 3 x 2 x 2 box, node (1, 0, 1) is entry 7.
  std::vector<std::uint16_t> ids;
  std::vector<std::uint8_t> param2;
  std::vector<std::uint8_t> prob;
};

// Accepts the corners in any order and includes both: x values 5 and -2 give a minimum of -2 and a
// side of 8. Returns nothing for a box that is too long or too large.
std::optional<Extent> box_of(const NodePos& p1, const NodePos& p2) {
  const NodePos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  // Widened before subtracting, because the distance between two int coordinates may not fit in an
  // int. The sides are narrowed again only after the limit check.
  const long long sx = static_cast<long long>(hi.x) - lo.x + 1;
  const long long sy = static_cast<long long>(hi.y) - lo.y + 1;
  const long long sz = static_cast<long long>(hi.z) - lo.z + 1;
  if (sx > schematic_max_side || sy > schematic_max_side || sz > schematic_max_side) {
    return std::nullopt;
  }
  Extent box{lo, {static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sz)}};
  if (box.volume() > schematic_max_volume) return std::nullopt;
  return box;
}

std::uint8_t clamp_prob(int prob) {
  return static_cast<std::uint8_t>(std::clamp(prob, 0, 255));
}

// Low byte first, whatever the machine's byte order: 0x1234 is written as 34 12. Reader::u16
// undoes this.
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Reads little-endian integers from a byte range; a read past the end fails the reader for
// good, so callers check ok() once at the end of a section.
class Reader {
 public:
  // Keeps only a view, so the bytes must outlive the reader and any view that bytes() returns.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::size_t left() const { return bytes_.size() - at_; }
  std::uint32_t u8() { return take(1) ? byte(0) : 0; }
  std::uint32_t u16() { return take(2) ? byte(0) | byte(1) << 8 : 0; }
  std::uint32_t u32() {
    return take(4) ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24 : 0;
  }
  // An empty result can mean a failed read or a request for zero bytes; ok() tells them apart.
  std::string_view bytes(std::size_t n) {
    return take(n) ? bytes_.substr(at_ - n, n) : std::string_view();
  }

 private:
  bool take(std::size_t n) {
    // Comparing with what is left, instead of adding n to the position, cannot overflow for a huge
    // n. The test of ok_ makes even a short read fail after an earlier failure.
    if (!ok_ || left() < n) {
      ok_ = false;
      return false;
    }
    last_ = at_;
    at_ += n;
    return true;
  }
  // Counts from the start of the latest take(), so it is valid only after one that succeeded and
  // covered i.
  [[nodiscard]] std::uint32_t byte(std::size_t i) const {
    return static_cast<unsigned char>(bytes_[last_ + i]);
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t last_ = 0;
  bool ok_ = true;
};

// Copies the box into index form. Probability entries outside the box are ignored, a later entry
// for the same position replaces an earlier one, and nodes without an entry get 255, which means
// they are placed without a draw.
Schematic read_box(const Map& map, const Extent& box,
                   const std::optional<std::vector<SchematicProbability>>& probabilities) {
  std::map<NodePos, std::uint8_t> chances;
  if (probabilities) {
    const NodePos hi = box.min + box.size - NodePos{1, 1, 1};
    for (const SchematicProbability& entry : *probabilities) {
      const NodePos& p = entry.pos;
      if (p.x < box.min.x || p.y < box.min.y || p.z < box.min.z || p.x > hi.x || p.y > hi.y ||
          p.z > hi.z) {
        continue;
      }
      chances[p] = clamp_prob(entry.prob);
    }
  }
  Schematic out;
  out.size = box.size;
  const auto volume = static_cast<std::size_t>(box.volume());
  out.ids.reserve(volume);
  out.param2.reserve(volume);
  out.prob.reserve(volume);
  std::map<std::string, std::uint16_t, std::less<>> index;
  for (int z = 0; z < box.size.z; ++z) {
    for (int y = 0; y < box.size.y; ++y) {
      for (int x = 0; x < box.size.x; ++x) {
        const NodePos pos = box.min + NodePos{x, y, z};
        const Node node = map.get_node(pos);
        // The candidate index is the current length of names, and the name is appended only if it
        // was new, so each index matches its name's place in the table.
        auto [it, added] =
            index.try_emplace(node.name, static_cast<std::uint16_t>(out.names.size()));
        if (added) out.names.push_back(node.name);
        out.ids.push_back(it->second);
        out.param2.push_back(node.param2);
        auto chance = chances.find(pos);
        out.prob.push_back(chance == chances.end() ? 255 : chance->second);
      }
    }
  }
  return out;
}

// Lays out the body as the name table, all ids, all param2 values and all probabilities, then
// compresses it behind a plain header. Returns nothing if a name is too long or compression fails.
std::optional<std::string> encode(const Schematic& s) {
  // Content ids are 16-bit, so a box never holds more names than fit in the name count.
  ENGINE_ASSERT(s.names.size() <= 0xffff);
  std::string body;
  put_u16(body, static_cast<std::uint16_t>(s.names.size()));
  for (const std::string& name : s.names) {
    if (name.size() > max_name_length) return std::nullopt;
    put_u16(body, static_cast<std::uint16_t>(name.size()));
    body += name;
  }
  for (std::uint16_t id : s.ids) put_u16(body, id);
  body.append(reinterpret_cast<const char*>(s.param2.data()), s.param2.size());
  body.append(reinterpret_cast<const char*>(s.prob.data()), s.prob.size());

  // compressBound gives the worst-case size; compress2 then overwrites packed_size with the real
  // length, to which the buffer is cut.
  uLongf packed_size = compressBound(static_cast<uLong>(body.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  packed.resize(packed_size);

  std::string out(magic);
  put_u16(out, format_version);
  put_u16(out, static_cast<std::uint16_t>(s.size.x));
  put_u16(out, static_cast<std::uint16_t>(s.size.y));
  put_u16(out, static_cast<std::uint16_t>(s.size.z));
  // The uncompressed size is stored as well, since decode must allocate its buffer before
  // inflating.
  put_u32(out, static_cast<std::uint32_t>(body.size()));
  put_u32(out, static_cast<std::uint32_t>(packed.size()));
  out += packed;
  return out;
}

// Rebuilds a schematic from file bytes, or returns nothing at the first mismatch. On success the
// three node arrays have one entry per node and every id is a valid index into names.
std::optional<Schematic> decode(std::string_view file) {
  if (file.size() < header_size || file.substr(0, magic.size()) != magic) return std::nullopt;
  Reader header(file.substr(magic.size()));
  if (header.u16() != format_version) return std::nullopt;
  Schematic s;
  s.size.x = static_cast<int>(header.u16());
  s.size.y = static_cast<int>(header.u16());
  s.size.z = static_cast<int>(header.u16());
  const std::uint32_t body_size = header.u32();
  const std::uint32_t packed_size = header.u32();
  // An exact match refuses both a cut-off file and one with extra bytes at the end.
  if (!header.ok() || header.left() != packed_size) return std::nullopt;
  if (s.size.x < 1 || s.size.y < 1 || s.size.z < 1 || s.size.x > schematic_max_side ||
      s.size.y > schematic_max_side || s.size.z > schematic_max_side) {
    return std::nullopt;
  }
  const long long volume = static_cast<long long>(s.size.x) * s.size.y * s.size.z;
  if (volume > schematic_max_volume) return std::nullopt;
  // The body holds at least the name count and four bytes per node, and at most that plus
  // one name per node; checking before inflating keeps a damaged header from asking for
  // gigabytes.
  const auto nodes = static_cast<std::size_t>(volume);
  const std::size_t least = 2 + 4 * nodes;
  // For a 2 x 2 x 2 box, least is 2 + 4 * 8 = 34 and most is 34 + 8 * 1026 = 8242 bytes.
  const std::size_t most = least + std::min<std::size_t>(nodes, 0xffff) * (2 + max_name_length);
  if (body_size < least || body_size > most) return std::nullopt;

  std::string body(body_size, '\0');
  // Passed in as the room available and set by uncompress to the bytes produced, so a body shorter
  // than the header claims is caught below.
  uLongf inflated = body_size;
  if (uncompress(reinterpret_cast<Bytef*>(body.data()), &inflated,
                 reinterpret_cast<const Bytef*>(file.data() + header_size),
                 static_cast<uLong>(packed_size)) != Z_OK ||
      inflated != body_size) {
    return std::nullopt;
  }

  Reader in(body);
  const std::uint32_t name_count = in.u16();
  // A box has at least one node, and without names no id could be valid.
  if (name_count == 0) return std::nullopt;
  for (std::uint32_t i = 0; i < name_count && in.ok(); ++i) {
    const std::uint32_t length = in.u16();
    std::string_view name = in.bytes(length);
    // Also catches a read past the end, which yields an empty view.
    if (name.empty() || name.size() > max_name_length) return std::nullopt;
    s.names.emplace_back(name);
  }
  // Each node still needs two bytes of id, one of param2 and one of probability, so the reads
  // below cannot run short.
  if (!in.ok() || in.left() != 4 * nodes) return std::nullopt;
  s.ids.reserve(nodes);
  for (std::size_t i = 0; i < nodes; ++i) {
    const std::uint32_t id = in.u16();
    if (id >= name_count) return std::nullopt;
    s.ids.push_back(static_cast<std::uint16_t>(id));
  }
  std::string_view param2 = in.bytes(nodes);
  std::string_view prob = in.bytes(nodes);
  if (!in.ok()) return std::nullopt;
  s.param2.assign(param2.begin(), param2.end());
  s.prob.assign(prob.begin(), prob.end());
  return s;
}

// Larger than any file a schematic of the largest box compresses to.
constexpr std::uintmax_t max_file_size = 256u << 20;

// The whole file, read and checked; nothing for a missing, unreadable or damaged one.
std::optional<Schematic> read_schematic(const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, max_file_size);
  // Any outcome other than file contents counts as unreadable.
  if (!std::holds_alternative<std::string>(bytes)) return std::nullopt;
  return decode(std::get<std::string>(bytes));
}

}  // namespace

// Returns true or nothing, never false. The box limits are checked before any node is read, which
// bounds the work and memory a call can take.
std::optional<bool> make_schematic(
    const Map& map, const NodePos& p1, const NodePos& p2,
    const std::optional<std::vector<SchematicProbability>>& probabilities,
    const std::filesystem::path& path) {
  std::optional<Extent> box = box_of(p1, p2);
  if (!box) return std::nullopt;
  std::optional<std::string> bytes = encode(read_box(map, *box, probabilities));
  if (!bytes || !write_file_atomic(path, *bytes)) return std::nullopt;
  return true;
}

// Counts the nodes per name, in the order of the file's name table. A name that no node uses is
// still listed, with a count of 0.
std::optional<SchematicInfo> read_schematic_info(const std::filesystem::path& path) {
  std::optional<Schematic> s = read_schematic(path);
  if (!s) return std::nullopt;
  std::vector<long long> counts(s->names.size(), 0);
  for (std::uint16_t id : s->ids) ++counts[id];
  SchematicInfo info{s->size, {}};
  info.nodes.reserve(s->names.size());
  for (std::size_t i = 0; i < s->names.size(); ++i) info.nodes.emplace_back(s->names[i], counts[i]);
  return info;
}

// Returns nothing if the file cannot be read or the box leaves the world, in which case the map is
// untouched. False means that at least one node was refused; the others stay placed.
std::optional<bool> place_schematic(Map& map, Random& random, const NodePos& origin,
                                    const std::filesystem::path& path) {
  std::optional<Schematic> s = read_schematic(path);
  if (!s) return std::nullopt;
  // The whole box is checked before the first write. The far corner is origin + size - 1, so a
  // side of 2 starting at world_limit - 1 just fits and a side of 3 does not.
  if (origin.x < -world_limit || origin.y < -world_limit || origin.z < -world_limit ||
      static_cast<long long>(origin.x) + s->size.x - 1 > world_limit ||
      static_cast<long long>(origin.y) + s->size.y - 1 > world_limit ||
      static_cast<long long>(origin.z) + s->size.z - 1 > world_limit) {
    return std::nullopt;
  }

  bool all_landed = true;
  std::size_t i = 0;
  for (int z = 0; z < s->size.z; ++z) {
    for (int y = 0; y < s->size.y; ++y) {
      // i advances in the loop header so that the continue statements below keep it in step with
      // x, y and z.
      for (int x = 0; x < s->size.x; ++x, ++i) {
        const std::string& name = s->names[s->ids[i]];
        // Leaves whatever the map holds there. Air is not skipped, so it does overwrite existing
        // nodes.
        if (name == "ignore") continue;
        const std::uint8_t prob = s->prob[i];
        if (prob == 0) continue;
        // Draws up to prob place the node: at 51, draws 1 to 51 do and higher ones leave the map
        // as it is. At 255 nothing is drawn, so such nodes do not advance the random sequence.
        if (prob < 255 && random.range(1, 255) > prob) continue;
        const Node node{name, 0, s->param2[i]};
        if (!map.set_node(origin + NodePos{x, y, z}, node)) all_landed = false;
      }
    }
  }
  return all_landed;
}

}  // namespace engine
