#include "default/mapgen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

// Shape of the land.
constexpr int lowland_radius = 192;  // no land above level 0 within it
constexpr int rise_run = 16;         // beyond it, the height limit rises 1 per this many nodes
constexpr int amplitude_ramp = 192;  // nodes over which the hills grow to full size
constexpr double lowland_amplitude = 4.0;
constexpr double full_amplitude = 12.0;
constexpr int coarse_spacing = 64;    // hills
constexpr int fine_spacing = 16;      // bumps on them
constexpr double coarse_share = 0.7;  // the rest is the bumps' share
constexpr int soil_depth = 2;         // dirt under grass, sand under sand

// Trees: at most one per cell of tree_cell x tree_cell columns.
constexpr int tree_cell = 8;
constexpr int tree_percent = 40;  // chance that a cell has a tree
constexpr int kind_spacing = 96;  // size of the patches where one kind grows
constexpr double kind_threshold = 0.25;
constexpr int tree_reach = 3;  // how far leaves reach sideways from the trunk
constexpr int tree_top = 12;   // how far above its base a tree reaches at most
constexpr int apple_one_in = 10;

// Independent draws of the terrain function.
enum class Salt : std::uint64_t { coarse = 1, fine, tree_spot, tree_kind };

std::uint64_t mix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t hash_at(std::uint64_t seed, Salt salt, int a, int b) {
  const std::uint64_t key =
      (std::uint64_t(std::uint32_t(a)) << 32) | std::uint64_t(std::uint32_t(b));
  return mix64(mix64(seed ^ (static_cast<std::uint64_t>(salt) * 0xd1b54a32d192ed03ULL)) ^ key);
}

// In [0, 1).
double unit(std::uint64_t h) {
  return double(h >> 11) * 0x1p-53;
}

int floor_div(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Smooth value noise in [-1, 1] over a lattice of the given spacing.
double value_noise(std::uint64_t seed, Salt salt, int x, int z, int spacing) {
  const int ix = floor_div(x, spacing);
  const int iz = floor_div(z, spacing);
  const double tx = double(x - ix * spacing) / spacing;
  const double tz = double(z - iz * spacing) / spacing;
  const double sx = tx * tx * (3 - 2 * tx);
  const double sz = tz * tz * (3 - 2 * tz);
  auto corner = [&](int dx, int dz) { return unit(hash_at(seed, salt, ix + dx, iz + dz)) * 2 - 1; };
  const double near_z = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
  const double far_z = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
  return near_z + (far_z - near_z) * sz;
}

enum class TreeKind { apple, jungle, pine };

struct TreeKindRow {
  const char* trunk;
  const char* leaves;
  int min_height;  // of the trunk
  int max_height;
};

constexpr std::array<TreeKindRow, 3> tree_kind_rows{{
    {.trunk = "default:tree", .leaves = "default:leaves", .min_height = 4, .max_height = 5},
    {.trunk = "default:jungletree",
     .leaves = "default:jungleleaves",
     .min_height = 8,
     .max_height = 11},
    {.trunk = "default:pinetree",
     .leaves = "default:pine_needles",
     .min_height = 6,
     .max_height = 8},
}};

const TreeKindRow& row_of(TreeKind kind) {
  return tree_kind_rows[static_cast<std::size_t>(kind)];
}

struct Tree {
  engine::NodePos base;  // the lowest trunk node
  TreeKind kind = TreeKind::apple;
  int height = 0;  // of the trunk
  std::uint64_t hash = 0;
};

std::optional<Tree> tree_in_cell(std::uint64_t seed, int cell_x, int cell_z) {
  const std::uint64_t h = hash_at(seed, Salt::tree_spot, cell_x, cell_z);
  if (h % 100 >= tree_percent) return std::nullopt;
  // Kept off the cell's edges so two trunks never touch.
  const int x = cell_x * tree_cell + 1 + int((h >> 8) % (tree_cell - 2));
  const int z = cell_z * tree_cell + 1 + int((h >> 16) % (tree_cell - 2));
  const int surface = terrain_height(seed, x, z);
  if (surface <= water_level) return std::nullopt;  // sand, not grass
  const double k = value_noise(seed, Salt::tree_kind, x, z, kind_spacing);
  const TreeKind kind = k < -kind_threshold  ? TreeKind::pine
                        : k > kind_threshold ? TreeKind::jungle
                                             : TreeKind::apple;
  const TreeKindRow& row = row_of(kind);
  const int height = row.min_height + int((h >> 24) % (row.max_height - row.min_height + 1));
  return Tree{.base = {x, surface + 1, z}, .kind = kind, .height = height, .hash = h};
}

enum class TreePart { trunk, leaves, apple };

// A per-cell draw inside one tree.
std::uint64_t cell_hash(const Tree& tree, int dx, int dy, int dz) {
  return mix64(tree.hash ^ (std::uint64_t(std::uint8_t(dx)) << 16) ^
               (std::uint64_t(std::uint8_t(dy)) << 8) ^ std::uint64_t(std::uint8_t(dz)));
}

// Calls emit(pos, part) for every node of the tree; trunks first.
template <class Emit>
void visit_tree(const Tree& tree, Emit&& emit) {
  for (int dy = 0; dy < tree.height; ++dy) {
    emit(tree.base + engine::NodePos{0, dy, 0}, TreePart::trunk);
  }
  // A layer of leaves `dy` above the base reaching `r` sideways; corners are left out where
  // the draw says so, which rounds the crowns a little differently on every tree.
  auto layer = [&](int dy, int r) {
    for (int dz = -r; dz <= r; ++dz) {
      for (int dx = -r; dx <= r; ++dx) {
        const std::uint64_t h = cell_hash(tree, dx, dy, dz);
        if (r > 0 && std::abs(dx) == r && std::abs(dz) == r && h % 2 == 0) continue;
        const bool apple =
            tree.kind == TreeKind::apple && dy < tree.height && (h >> 8) % apple_one_in == 0;
        emit(tree.base + engine::NodePos{dx, dy, dz}, apple ? TreePart::apple : TreePart::leaves);
      }
    }
  };
  const int h = tree.height;
  // The crowns of the broad-leaved kinds, bottom layer first: each layer's height above the
  // trunk's top and its reach.
  struct CrownLayer {
    int above_top;
    int reach;
  };
  constexpr CrownLayer apple_crown[] = {{-2, 2}, {-1, 2}, {0, 2}, {1, 1}};
  constexpr CrownLayer jungle_crown[] = {{-3, 3}, {-2, 3}, {-1, 2}, {0, 2}, {1, 1}};
  switch (tree.kind) {
    case TreeKind::apple:
      for (const CrownLayer& crown : apple_crown) layer(h + crown.above_top, crown.reach);
      break;
    case TreeKind::jungle:
      for (const CrownLayer& crown : jungle_crown) layer(h + crown.above_top, crown.reach);
      break;
    case TreeKind::pine:
      // A cone: rings of alternating width down the trunk, a tip on top.
      for (int dy = h - 1, i = 0; dy >= 2; --dy, ++i) layer(dy, i % 2 == 0 ? 1 : 2);
      layer(h, 0);
      layer(h + 1, 0);
      break;
  }
}

bool inside(const engine::NodePos& p, const engine::NodePos& lo, const engine::NodePos& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

struct TerrainIds {
  engine::ContentId stone;
  engine::ContentId dirt;
  engine::ContentId grass;
  engine::ContentId sand;
  engine::ContentId water;
};

void generate_terrain(std::uint64_t seed, engine::BlockWriter& writer, const TerrainIds& ids) {
  const engine::NodePos lo = writer.min();
  const engine::NodePos hi = writer.max();
  for (int z = lo.z; z <= hi.z; ++z) {
    for (int x = lo.x; x <= hi.x; ++x) {
      const int surface = terrain_height(seed, x, z);
      const bool sunken = surface <= water_level;
      const int top = std::min(hi.y, std::max(surface, water_level));
      for (int y = lo.y; y <= top; ++y) {
        engine::ContentId id = ids.stone;
        if (y > surface) {
          id = ids.water;
        } else if (y == surface) {
          id = sunken ? ids.sand : ids.grass;
        } else if (y >= surface - soil_depth) {
          id = sunken ? ids.sand : ids.dirt;
        }
        writer.set_content({x, y, z}, id);
      }
    }
  }
}

void generate_trees(std::uint64_t seed, engine::BlockWriter& writer) {
  const engine::NodePos lo = writer.min();
  const engine::NodePos hi = writer.max();
  // Trees stand on grass, which is above the water level.
  if (hi.y <= water_level) return;

  // Every tree that may reach into the block, in the (z, x) order of their cells: where two
  // crowns meet, the earlier tree wins, the same way whichever block is made first.
  std::vector<Tree> trees;
  const int cx0 = floor_div(lo.x - tree_reach, tree_cell);
  const int cx1 = floor_div(hi.x + tree_reach, tree_cell);
  const int cz0 = floor_div(lo.z - tree_reach, tree_cell);
  const int cz1 = floor_div(hi.z + tree_reach, tree_cell);
  for (int cz = cz0; cz <= cz1; ++cz) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      std::optional<Tree> tree = tree_in_cell(seed, cx, cz);
      if (!tree) continue;
      const engine::NodePos reach_lo = tree->base - engine::NodePos{tree_reach, 0, tree_reach};
      const engine::NodePos reach_hi =
          tree->base + engine::NodePos{tree_reach, tree_top, tree_reach};
      const bool overlaps = reach_lo.x <= hi.x && reach_hi.x >= lo.x && reach_lo.y <= hi.y &&
                            reach_hi.y >= lo.y && reach_lo.z <= hi.z && reach_hi.z >= lo.z;
      if (overlaps) trees.push_back(*tree);
    }
  }
  if (trees.empty()) return;

  const engine::ContentId apple = writer.content_id("default:apple");
  auto place = [&](const engine::NodePos& pos, engine::ContentId id) {
    if (!inside(pos, lo, hi)) return;
    if (writer.get_node(pos).name != "air") return;
    writer.set_content(pos, id, 0, 0);
  };
  // Trunks first, so a neighbour's leaves never cut a trunk.
  for (const Tree& tree : trees) {
    const engine::ContentId trunk = writer.content_id(row_of(tree.kind).trunk);
    visit_tree(tree, [&](const engine::NodePos& pos, TreePart part) {
      if (part == TreePart::trunk) place(pos, trunk);
    });
  }
  for (const Tree& tree : trees) {
    const engine::ContentId leaves = writer.content_id(row_of(tree.kind).leaves);
    visit_tree(tree, [&](const engine::NodePos& pos, TreePart part) {
      if (part != TreePart::trunk) place(pos, part == TreePart::apple ? apple : leaves);
    });
  }
}


}  // namespace

int terrain_height(std::uint64_t seed, int x, int z) {
  const double n = coarse_share * value_noise(seed, Salt::coarse, x, z, coarse_spacing) +
                   (1 - coarse_share) * value_noise(seed, Salt::fine, x, z, fine_spacing);
  const long long distance = std::max(std::llabs(x), std::llabs(z));
  const long long beyond = std::max(0LL, distance - lowland_radius);
  const double growth = std::min(1.0, double(beyond) / amplitude_ramp);
  const double amplitude = lowland_amplitude + (full_amplitude - lowland_amplitude) * growth;
  const int raw = int(std::floor(1 + amplitude * n));
  const long long limit = beyond / rise_run;
  return int(std::min<long long>(raw, limit));
}

engine::MapGenerator make_generator(std::uint64_t seed) {
  return [seed](const engine::NodePos& /*block_min*/, engine::BlockWriter& writer) {
    const TerrainIds ids{
        .stone = writer.content_id("default:stone"),
        .dirt = writer.content_id("default:dirt"),
        .grass = writer.content_id("default:dirt_with_grass"),
        .sand = writer.content_id("default:sand"),
        .water = writer.content_id("default:water_source"),
    };
    generate_terrain(seed, writer, ids);
    generate_trees(seed, writer);
  };
}

std::uint64_t world_seed(const engine::ScriptEnv& env) {
  const engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  return server->world_seed();
}

void load_mapgen(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  server->map().set_generator(make_generator(world_seed(env)));
}

}  // namespace quillanth::default_
