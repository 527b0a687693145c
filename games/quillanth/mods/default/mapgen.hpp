// The base mod's terrain generator, installed on the game's map while the mod loads.
//
// Terrain is a pure function of the world seed and the node position, made one 16-node block
// at a time with no state besides the seed, so any block comes out the same whatever order
// blocks are made in:
// - gentle hills of stone under two layers of dirt under grass; sand where the surface is at
//   or below the water level (-1), with water above it up to that level;
// - the land within 192 nodes of the origin (by the larger of |x| and |z|), where the shipped
//   worlds put their players, never rises above level 0, so a player placed at height 0.5 or
//   more is never inside terrain; beyond that the hills may rise 1 node for every 16 nodes
//   of distance and grow steeper;
// - scattered trees of three kinds on grass (apple trees, jungle trees, pines), with their
//   trunks, leaves and apples set directly with param2 0, so leaf decay treats them as
//   grown rather than placed. Trees never replace terrain or water, and trunks win over
//   leaves.
#pragma once

#include <cstdint>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

// Water fills every cell from a sunken surface up to this height.
inline constexpr int water_level = -1;

void load_mapgen(engine::ScriptEnv& env, const engine::ModInfo& mod);

// The seed terrain is made from: the world's seed as the server holds it (world.conf "seed",
// else the app's fixed seed, else 0); a world records it at its first save.
[[nodiscard]] std::uint64_t world_seed(const engine::ScriptEnv& env);

// The generator for a seed.
[[nodiscard]] engine::MapGenerator make_generator(std::uint64_t seed);

// The height of the highest terrain node of a column (water and trees not counted).
[[nodiscard]] int terrain_height(std::uint64_t seed, int x, int z);

}  // namespace quillanth::default_
