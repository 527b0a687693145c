// Schematics: a box of nodes saved to a file of its own and placed back into a map, each node
// with a probability of being placed.
//
// Guarantees:
// - The file is written whole or not at all: it goes to a temporary file beside the target,
//   which then replaces the target by rename.
// - Placement reads and checks the whole file before it changes a node, so a missing,
//   truncated or damaged file changes nothing.
// - Nodes are visited in (z, y, x) order, for reading the box and for placing; placement
//   writes through Map::set_node, so the nodes' hooks run.
// - Random draws come from the generator the caller hands in, one per node whose probability
//   lies strictly between 0 and 255, in node order; probabilities 0 and 255 draw nothing.
// - A node that read as "ignore" (its block was not loaded) is recorded and, when placing,
//   leaves the map as it is.
//
// File layout (all integers little-endian): the magic text "QLSCHEM\n", a u16 version, three
// u16 sizes (x, y, z), a u32 body length and a u32 compressed length, then the body
// compressed with zlib: a u16 name count, each name as a u16 length and its bytes, then per
// node in (z, y, x) order a u16 name index, then per node a u8 param2, then per node a u8
// probability.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.hpp"
#include "engine/map.hpp"
#include "engine/vec.hpp"

namespace engine {

// The chance that one node of a schematic is placed: 0 never, 255 always; values outside
// that range are clamped.
struct SchematicProbability {
  NodePos pos;  // a world position inside the box; others are ignored
  int prob = 255;
  friend bool operator==(const SchematicProbability&, const SchematicProbability&) = default;
};

// The largest box a schematic holds, per side and in nodes.
inline constexpr int schematic_max_side = 4096;
inline constexpr long long schematic_max_volume = 1LL << 24;

// Writes the box between p1 and p2 (corners in any order) to path with the probabilities of
// the list (later entries for the same position win; unlisted nodes get 255). True when
// written; nothing when the box is too large or the file cannot be written (the target is
// then left as it was).
[[nodiscard]] std::optional<bool> make_schematic(
    const Map& map, const NodePos& p1, const NodePos& p2,
    const std::optional<std::vector<SchematicProbability>>& probabilities,
    const std::filesystem::path& path);

// What a schematic file holds, without placing it: its size and how many of its nodes carry
// each name, in the file's name order (a name may count 0).
struct SchematicInfo {
  NodePos size;
  std::vector<std::pair<std::string, long long>> nodes;
};

// The info of the schematic at path, read and checked exactly as place_schematic reads it;
// nothing for a missing, unreadable, truncated or damaged file.
[[nodiscard]] std::optional<SchematicInfo> read_schematic_info(const std::filesystem::path& path);

// Places the schematic at path with its smallest corner at origin. True when every node it
// chose to place was written, false when some fell where the map is not loaded; nothing (and
// no change) when the file is missing, unreadable, truncated or damaged, or the box would
// leave the world.
[[nodiscard]] std::optional<bool> place_schematic(Map& map, Random& random, const NodePos& origin,
                                                  const std::filesystem::path& path);

}  // namespace engine
