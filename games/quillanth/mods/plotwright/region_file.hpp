// Region files: a box of nodes with its params, metadata, inventories and timers as a text of
// our own (version 1), and the library's serialization, version test, allocation and
// deserialization over it.
//
// The text is lines ending in "\n", fields separated by one blank:
//   plotwright-region 1
//   size SX SY SZ
//   names N                        then N names; a name's index is its place, from 0
//   runs R                         then R lines "INDEX PARAM1 PARAM2 LENGTH" covering the
//                                  SX * SY * SZ cells in (z, y, x) order
//   meta M                         then M records "DX DY DZ F L" in node order, each followed
//                                  by F lines "KEY VALUE" and, for each of its L lists, a
//                                  line "LIST SIZE WIDTH" and SIZE lines, each an item string
//                                  or "-" for an empty slot
//   timers T                       then T lines "DX DY DZ TIMEOUT ELAPSED" in node order
//   end
// DX DY DZ are offsets from the box's low corner. Names, keys, values, list names and item
// strings are escaped: "%" and every byte outside 0x21..0x7E as "%" and two upper-case hex
// digits, so no field holds a blank. Any other byte below 0x20 or above 0x7E (a "\r" of a
// "\r\n" line end) is damage.
//
// Guarantees:
// - Reading only parses: nothing in a text is ever run, and a text is checked whole (sizes
//   1..62001, 1..65536 names, runs covering the box exactly, offsets inside the box and in
//   node order, item strings the registry reads, finite times >= 0, nothing after "end")
//   before anything is written.
// - Air is stored like any node, so loading gives back what saving took; a cell that read as
//   "ignore" is stored as "ignore" and left alone when loading.
// - A text that serialize_region writes reads back with parse_region_text, and loading it
//   then saving the same box gives the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

// The first line's word and the version this library writes and reads.
inline constexpr const char* region_file_word = "plotwright-region";
inline constexpr int region_file_version = 1;
// The largest side of a stored box.
inline constexpr long long region_file_max_side = 62001;

// One run of equal cells.
struct RegionRun {
  std::uint32_t name = 0;  // an index into the names
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
  long long length = 0;
};

// A region text read and checked, not yet placed.
struct RegionText {
  WidePos size;
  std::vector<std::string> names;
  std::vector<RegionRun> runs;
  // By cell index, (z * SY + y) * SX + x, as a RegionBuffer of the same size counts.
  std::map<std::size_t, engine::NodeMeta> meta;
  std::map<std::size_t, engine::NodeTimer> timers;
  long long count = 0;  // cells that are not "ignore"
};

// The text of a region read with its metadata. Nothing once the text would grow past
// max_bytes (the count is then still right). The runs may be any that cover the box: the text
// joins none of them.
[[nodiscard]] SerializedRegion serialize_region(const engine::RegionRuns& region,
                                                const engine::Registry& registry,
                                                std::size_t max_bytes = max_region_file_bytes);

// What reading a text keeps: everything, or (for a caller that needs only the box, its names
// and runs) no metadata and no timers, which are checked all the same.
enum class RegionRead { whole, without_meta };

// The region of a complete, valid version-1 text; nothing for any other text (damaged,
// truncated, not ours, or of a newer version). Item strings are read through the registry,
// which the metadata refers to afterwards.
[[nodiscard]] std::optional<RegionText> parse_region_text(std::string_view text,
                                                          const engine::Registry& registry,
                                                          RegionRead read = RegionRead::whole);

// The runs that write a parsed region with its low corner at origin: names through aliases to
// content ids ("ignore" cells stay content_ignore), with its metadata and timers, which move
// into them. The box must lie within the world.
[[nodiscard]] engine::RegionRuns region_runs(RegionText region, engine::Map& map,
                                             const Pos& origin);

// Sets the table's serialize, version, allocate and deserialize.
void load_region_file(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
