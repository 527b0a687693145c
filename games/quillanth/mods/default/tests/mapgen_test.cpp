// The terrain generator in a running game: the same terrain for a seed whatever order blocks
// are made in, the layers of a column, the lowland around the origin that keeps every shipped
// world's start point clear, trees of all three kinds with unmarked leaves and apples, and
// where the seed comes from.
#include "default/mapgen.hpp"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "default_game.hpp"
#include "engine/settings.hpp"

namespace default_tests {
namespace {

namespace fs = std::filesystem;
using quillanth::default_::terrain_height;
using quillanth::default_::water_level;

std::unique_ptr<testkit::TestGame> start_game(
    std::uint64_t seed, const std::optional<std::string>& world_conf = std::nullopt) {
  testkit::TestGameOptions options = default_game_options();
  options.seed = seed;
  if (world_conf) options.world_files = {{"world.conf", *world_conf}};
  auto game = std::make_unique<testkit::TestGame>(std::move(options));
  EXPECT_TRUE(game->ok()) << game->error();
  return game;
}

// Every node of a box, in (x, y, z) order, as "name/param2".
std::vector<std::string> snapshot(engine::Map& map, const engine::NodePos& lo,
                                  const engine::NodePos& hi) {
  std::vector<std::string> nodes;
  for (int x = lo.x; x <= hi.x; ++x) {
    for (int y = lo.y; y <= hi.y; ++y) {
      for (int z = lo.z; z <= hi.z; ++z) {
        const engine::Node node = map.get_node({x, y, z});
        nodes.push_back(node.name + "/" + std::to_string(node.param2));
      }
    }
  }
  return nodes;
}

// Two areas: the lowland near the origin, and hills far out; both straddle block borders.
const engine::NodePos near_lo{-40, -16, -40};
const engine::NodePos near_hi{39, 31, 39};
const engine::NodePos far_lo{440, -16, -520};
const engine::NodePos far_hi{503, 31, -457};

TEST(Mapgen, SameSeedGivesTheSameNodesWhateverOrderBlocksAreMadeIn) {
  auto at_once = start_game(5);
  auto block_by_block = start_game(5);
  for (const auto& [lo, hi] : {std::pair{near_lo, near_hi}, std::pair{far_lo, far_hi}}) {
    at_once->server().map().load_area(lo, hi);
    // The other game makes the blocks one at a time, from the far corner backwards.
    const engine::NodePos blo = engine::block_pos_of(lo);
    const engine::NodePos bhi = engine::block_pos_of(hi);
    for (int bx = bhi.x; bx >= blo.x; --bx) {
      for (int by = bhi.y; by >= blo.y; --by) {
        for (int bz = bhi.z; bz >= blo.z; --bz) {
          const engine::NodePos min = engine::block_min_of({bx, by, bz});
          block_by_block->server().map().load_area(min, min);
        }
      }
    }
    EXPECT_EQ(snapshot(at_once->server().map(), lo, hi),
              snapshot(block_by_block->server().map(), lo, hi));
  }
}

TEST(Mapgen, DifferentSeedsGiveDifferentTerrain) {
  auto one = start_game(1);
  auto two = start_game(2);
  one->server().map().load_area(far_lo, far_hi);
  two->server().map().load_area(far_lo, far_hi);
  EXPECT_NE(snapshot(one->server().map(), far_lo, far_hi),
            snapshot(two->server().map(), far_lo, far_hi));
}

TEST(Mapgen, ColumnsAreGrassOverDirtOverStoneOrSandUnderWater) {
  const std::uint64_t seed = 3;
  auto game = start_game(seed);
  engine::Map& map = game->server().map();
  const std::set<std::string> above{"air",
                                    "default:tree",
                                    "default:leaves",
                                    "default:apple",
                                    "default:jungletree",
                                    "default:jungleleaves",
                                    "default:pinetree",
                                    "default:pine_needles"};
  int sunken = 0;
  int dry = 0;
  for (const auto& [lo, hi] : {std::pair{near_lo, near_hi}, std::pair{far_lo, far_hi}}) {
    map.load_area(lo, hi);
    for (int x = lo.x; x <= hi.x; x += 3) {
      for (int z = lo.z; z <= hi.z; z += 3) {
        const int surface = terrain_height(seed, x, z);
        ASSERT_GT(surface, lo.y + 3);
        ASSERT_LT(surface, hi.y - 12);
        const bool is_sunken = surface <= water_level;
        (is_sunken ? sunken : dry)++;
        for (int y = lo.y; y <= hi.y; ++y) {
          const std::string name = map.get_node({x, y, z}).name;
          const std::string where = engine::pos_text(engine::NodePos{x, y, z});
          if (y > surface && y <= water_level) {
            EXPECT_EQ(name, "default:water_source") << where;
          } else if (y > surface) {
            EXPECT_EQ(above.count(name), 1U) << where << " " << name;
          } else if (y >= surface - 2) {
            const char* soil = y == surface ? "default:dirt_with_grass" : "default:dirt";
            EXPECT_EQ(name, is_sunken ? "default:sand" : soil) << where;
          } else {
            EXPECT_EQ(name, "default:stone") << where;
          }
        }
      }
    }
  }
  EXPECT_GT(sunken, 0);
  EXPECT_GT(dry, 0);
}

TEST(Mapgen, LandNearTheOriginStaysAtOrBelowLevelZeroAndRisesFurtherOut) {
  for (std::uint64_t seed : {0ULL, 1ULL, 77ULL, 123456789ULL}) {
    int highest_near = -1000;
    int highest_far = -1000;
    for (int x = -192; x <= 192; x += 4) {
      for (int z = -192; z <= 192; z += 4) {
        highest_near = std::max(highest_near, terrain_height(seed, x, z));
      }
    }
    for (int x = 400; x <= 800; x += 4) {
      for (int z = -800; z <= -400; z += 4) {
        highest_far = std::max(highest_far, terrain_height(seed, x, z));
      }
    }
    EXPECT_EQ(highest_near, 0) << seed;
    EXPECT_GE(highest_far, 5) << seed;
  }
}

// The start points of the shipped worlds, read from their folders.
std::vector<engine::Vec3> shipped_start_points() {
  std::vector<engine::Vec3> points;
  for (const auto& world : fs::directory_iterator(fs::path(QUILLANTH_ROOT) / "worlds")) {
    const fs::path conf = world.path() / "worldmods" / "setplayerposition" / "start_point.conf";
    if (!fs::exists(conf)) continue;
    const engine::SettingsFile file = engine::SettingsFile::read(conf);
    points.push_back({*engine::to_number(*file.get("x")), *engine::to_number(*file.get("y")),
                      *engine::to_number(*file.get("z"))});
  }
  return points;
}

TEST(Mapgen, NoShippedStartPointIsInsideTerrainOrWater) {
  const std::vector<engine::Vec3> points = shipped_start_points();
  ASSERT_EQ(points.size(), 22U);
  const std::set<std::string> terrain{"default:stone", "default:dirt", "default:dirt_with_grass",
                                      "default:sand", "default:water_source"};
  for (std::uint64_t seed : {0ULL, 1ULL, 99ULL}) {
    auto game = start_game(seed);
    engine::Map& map = game->server().map();
    for (const engine::Vec3& point : points) {
      const engine::NodePos feet = point.node();
      map.load_area(feet, feet + engine::NodePos{0, 1, 0});
      for (const engine::NodePos& at : {feet, feet + engine::NodePos{0, 1, 0}}) {
        EXPECT_EQ(terrain.count(map.get_node(at).name), 0U)
            << "seed " << seed << " at " << engine::pos_text(at) << ": " << map.get_node(at).name;
      }
    }
  }
}

TEST(Mapgen, GrowsAllThreeTreeKindsWithLeavesAndApplesUnmarked) {
  auto game = start_game(8);
  engine::Map& map = game->server().map();
  engine::Registry& registry = game->server().registry();
  const engine::NodePos lo{-160, 0, -160};
  const engine::NodePos hi{159, 15, 159};
  map.load_area(lo, hi);

  const std::vector<std::string> tree_nodes{
      "default:tree",         "default:leaves",   "default:apple",       "default:jungletree",
      "default:jungleleaves", "default:pinetree", "default:pine_needles"};
  std::map<engine::ContentId, std::string> names;
  for (const std::string& name : tree_nodes) names[registry.content_id(name)] = name;
  std::map<std::string, int> counts;
  int marked = 0;
  for (const engine::NodePos& block_pos : map.loaded_blocks()) {
    const engine::Block* block = map.find_block(block_pos);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < engine::block_volume; ++i) {
      const auto it = names.find(block->cells[static_cast<std::size_t>(i)].content);
      if (it == names.end()) continue;
      ++counts[it->second];
      if (block->cells[static_cast<std::size_t>(i)].param2 != 0) ++marked;
    }
  }
  for (const std::string& name : tree_nodes) EXPECT_GT(counts[name], 0) << name;
  EXPECT_EQ(marked, 0);

  // No crown is cut off at a block border: two nodes out from the top of every trunk, on
  // each side, the crown's widest rounded layer always has leaves (one below the top for a
  // pine, one above it for the others). Trunks stand 1 to 6 nodes into their 8-node cell, so
  // these cells fall across block borders for many trees.
  const std::set<std::string> trunks{"default:tree", "default:jungletree", "default:pinetree"};
  const std::set<std::string> leaves{"default:leaves", "default:jungleleaves",
                                     "default:pine_needles"};
  int tops = 0;
  for (const engine::NodePos& block_pos : map.loaded_blocks()) {
    for (int i = 0; i < engine::block_volume; ++i) {
      const engine::NodePos pos = engine::Block::pos_of(block_pos, i);
      const std::string name = map.get_node(pos).name;
      if (trunks.count(name) == 0 || map.get_node(pos + engine::NodePos{0, 1, 0}).name == name) {
        continue;
      }
      // Near the edge of the loaded area the cells to look at are not loaded.
      if (pos.x < lo.x + 2 || pos.x > hi.x - 2 || pos.z < lo.z + 2 || pos.z > hi.z - 2) continue;
      ++tops;
      const int dy = name == "default:pinetree" ? -1 : 1;
      for (const engine::NodePos side : {engine::NodePos{2, dy, 0}, engine::NodePos{-2, dy, 0},
                                         engine::NodePos{0, dy, 2}, engine::NodePos{0, dy, -2}}) {
        EXPECT_EQ(leaves.count(map.get_node(pos + side).name), 1U)
            << "beside the top of " << name << " at " << engine::pos_text(pos);
      }
    }
  }
  EXPECT_GT(tops, 100);
  // Apples hang among the leaves of apple trees, far fewer than the leaves.
  EXPECT_LT(counts["default:apple"] * 4, counts["default:leaves"]);
}

TEST(Mapgen, SeedComesFromWorldConfAndATextSeedIsHashed) {
  auto reference = start_game(7);
  // The app's seed is 1, the world's 7: the world's wins.
  auto recorded = start_game(1, "gameid = testgame\nseed = 7\n");
  auto text_a = start_game(1, "gameid = testgame\nseed = green hills\n");
  auto text_b = start_game(2, "gameid = testgame\nseed = green hills\n");
  auto app_only = start_game(7, "gameid = testgame\n");
  EXPECT_EQ(quillanth::default_::world_seed(recorded->env()), 7U);
  EXPECT_EQ(quillanth::default_::world_seed(app_only->env()), 7U);
  EXPECT_EQ(quillanth::default_::world_seed(text_a->env()),
            quillanth::default_::world_seed(text_b->env()));

  std::vector<std::vector<std::string>> terrain;
  for (auto* game : {reference.get(), recorded.get(), text_a.get(), text_b.get()}) {
    game->server().map().load_area(far_lo, far_hi);
    terrain.push_back(snapshot(game->server().map(), far_lo, far_hi));
  }
  EXPECT_EQ(terrain[0], terrain[1]);
  EXPECT_EQ(terrain[2], terrain[3]);
  EXPECT_NE(terrain[0], terrain[2]);
}

}  // namespace
}  // namespace default_tests
