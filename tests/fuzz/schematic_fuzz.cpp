// Schematic files: a file that place_schematic refuses changes no node; one it places whole,
// made into a schematic again and placed into another map, gives the same nodes there.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/schematic.hpp"
#include "fuzz_kit.hpp"

namespace {

namespace fs = std::filesystem;

// The one block the maps hold: placements outside it do not land.
constexpr engine::NodePos area_min{0, 0, 0};
constexpr engine::NodePos area_max{15, 15, 15};

std::vector<engine::Node> nodes_of(const engine::Map& map) {
  std::vector<engine::Node> nodes;
  for (int z = area_min.z; z <= area_max.z; ++z) {
    for (int y = area_min.y; y <= area_max.y; ++y) {
      for (int x = area_min.x; x <= area_max.x; ++x) nodes.push_back(map.get_node({x, y, z}));
    }
  }
  return nodes;
}

// The box size from the file's header: after the 8-byte magic text and the u16 version,
// three little-endian u16 sides.
std::optional<engine::NodePos> box_size(std::string_view bytes) {
  if (bytes.size() < 16) return std::nullopt;
  const auto side = [&](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(bytes[at]) |
                            static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  return engine::NodePos{side(10), side(12), side(14)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::text_of(data, size);
  const fs::path file = fuzz::work_dir() / "input.schem";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());

  engine::Registry registry;
  (void)registry.register_node("test:stone", {});
  engine::Log log;
  engine::Map map(registry, log);
  map.load_area(area_min, area_max);
  (void)map.set_node({1, 1, 1}, {"test:stone", 0, 0});
  const std::vector<engine::Node> before = nodes_of(map);
  engine::Random random(1);
  const std::optional<bool> placed = engine::place_schematic(map, random, area_min, file);
  if (!placed) {
    fuzz::require(nodes_of(map) == before, "a refused file changes no node");
    return 0;
  }
  const std::optional<engine::NodePos> side = box_size(bytes);
  fuzz::require(side.has_value(), "a placed file has a header");
  if (!*placed || side->x > 16 || side->y > 16 || side->z > 16) return 0;

  const fs::path copy = fuzz::work_dir() / "copy.schem";
  const engine::NodePos corner = area_min + *side - engine::NodePos{1, 1, 1};
  fuzz::require(engine::make_schematic(map, area_min, corner, std::nullopt, copy) == true,
                "the placed box can be made into a schematic");
  engine::Map other(registry, log);
  other.load_area(area_min, area_max);
  (void)other.set_node({1, 1, 1}, {"test:stone", 0, 0});
  engine::Random other_random(1);
  fuzz::require(engine::place_schematic(other, other_random, area_min, copy) == true,
                "that schematic places whole");
  fuzz::require(nodes_of(other) == nodes_of(map), "and gives the same nodes");
  return 0;
}
