// The region-editing library's operations over a loaded 128^3 region of a game of the base
// mod and the library, each against a plain baseline measured in the same run.
//
// - Fill, replace (every cell) and replace all but (every cell), against a fill of a
//   std::vector of 128^3 four-byte cells: counter "x_vector".
// - Copy along x by 128, against std::copy of that vector: counter "x_copy".
// - Hide all and restore, against a loop that makes the same metadata writes per cell
//   through MetaHandle (the field hiding adds, then the reads and removals restoring makes),
//   which is the floor of a hidden kind that keeps the original in metadata: "x_meta_loop".
// - The same fill through a Map::set_node loop, with "x_region" its ratio to the region fill.
// - 32^3 chests against 32^3 stone through the fill, for the cost of the chest's hook per node.
// - The memory a hidden node takes, from getrusage before and after hiding 128^3 nodes.
//
// Every pass changes every cell (stone and dirt by turns), so each write reaches the content
// index and the light model, as it does in play.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"
#include "plotwright/plotwright_table.hpp"
#include "region_game.hpp"

namespace {

using engine::NodePos;

using bench::best_ns_per_cell;
using bench::region_max;
using bench::region_min;
using bench::RegionGame;
using bench::run_timed;
constexpr int side = bench::region_side;
constexpr std::int64_t cells = bench::region_cells;

// What the map keeps per node, laid out plainly.
struct Cell {
  std::uint16_t content = 0;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
};

// The plain fill of bench/map_bench.cpp: cell by cell in (z, y, x) order.
double vector_fill_ns() {
  std::vector<Cell> v(cells);
  std::uint16_t id = 0;
  return best_ns_per_cell(cells, [&] {
    ++id;
    std::size_t i = 0;
    for (int z = 0; z < side; ++z)
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          v[i++] = Cell{id, 0, static_cast<std::uint8_t>((x + y + z) & 3)};
        }
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  });
}

double vector_copy_ns() {
  const std::vector<Cell> from(cells, Cell{1, 0, 0});
  std::vector<Cell> to(cells);
  return best_ns_per_cell(cells, [&] {
    std::copy(from.begin(), from.end(), to.begin());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
}

long max_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Hiding 128^3 stone once: the growth of the peak resident size per hidden node. It runs
// first, before any other benchmark has raised the peak; with repetitions only the first run
// can see the growth.
void BM_RegionHiddenNodeMemory(benchmark::State& state) {
  RegionGame game;
  game.fill("default:stone");
  long grown_kib = 0;
  for (auto _ : state) {
    const long before = max_rss_kib();
    ENGINE_ASSERT(*game.table().hide(game.server(), region_min, region_max) == cells);
    grown_kib = max_rss_kib() - before;
  }
  state.counters["bytes_per_hidden_node"] =
      static_cast<double>(grown_kib) * 1024.0 / static_cast<double>(cells);
}
BENCHMARK(BM_RegionHiddenNodeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RegionFill(benchmark::State& state) {
  RegionGame game;
  bool stone = false;
  run_timed(
      state, cells,
      [&] {
        stone = !stone;
        game.fill(stone ? "default:stone" : "default:dirt");
      },
      vector_fill_ns(), "x_vector");
}
BENCHMARK(BM_RegionFill)->Unit(benchmark::kMillisecond);

// Every cell replaced on every pass: stone by dirt and back, or (all_but) every cell but
// cobble, which the region never holds.
void region_replace(benchmark::State& state, bool all_but) {
  RegionGame game;
  game.fill("default:stone");
  bool stone = true;
  run_timed(
      state, cells,
      [&] {
        const char* from = stone ? "default:stone" : "default:dirt";
        const char* to = stone ? "default:dirt" : "default:stone";
        const auto& replace = all_but ? game.table().replace_all_but : game.table().replace;
        ENGINE_ASSERT(*replace(game.server(), region_min, region_max,
                               all_but ? "default:cobble" : from, to) == cells);
        stone = !stone;
      },
      vector_fill_ns(), "x_vector");
}

void BM_RegionReplace(benchmark::State& state) {
  region_replace(state, false);
}
BENCHMARK(BM_RegionReplace)->Unit(benchmark::kMillisecond);

void BM_RegionReplaceAllBut(benchmark::State& state) {
  region_replace(state, true);
}
BENCHMARK(BM_RegionReplaceAllBut)->Unit(benchmark::kMillisecond);

void BM_RegionCopy(benchmark::State& state) {
  RegionGame game(2);
  game.fill("default:stone");
  bool stone = true;
  run_timed(
      state, cells,
      [&] {
        ENGINE_ASSERT(*game.table().copy(game.server(), region_min, region_max,
                                         quillanth::plotwright::Axis::x, side) == cells);
      },
      vector_copy_ns(), "x_copy",
      [&] {
        // The source changes between passes, so every copy changes every target cell.
        stone = !stone;
        game.fill(stone ? "default:stone" : "default:dirt");
      });
}
BENCHMARK(BM_RegionCopy)->Unit(benchmark::kMillisecond);

// The metadata writes of hiding and restoring one cell, made through MetaHandle.
double meta_loop_ns(RegionGame& game) {
  engine::Map& map = game.map();
  return best_ns_per_cell(cells, [&] {
    for (int z = region_min.z; z <= region_max.z; ++z)
      for (int y = region_min.y; y <= region_max.y; ++y)
        for (int x = region_min.x; x <= region_max.x; ++x) {
          map.meta({x, y, z}).set_text(quillanth::plotwright::hidden_field, "0 default:stone");
        }
    for (int z = region_min.z; z <= region_max.z; ++z)
      for (int y = region_min.y; y <= region_max.y; ++y)
        for (int x = region_min.x; x <= region_max.x; ++x) {
          engine::MetaHandle meta = map.meta({x, y, z});
          benchmark::DoNotOptimize(meta.text(quillanth::plotwright::hidden_field));
          benchmark::DoNotOptimize(meta.text(quillanth::plotwright::hidden_timer_field));
          meta.set_text(quillanth::plotwright::hidden_field, "");
          meta.set_text(quillanth::plotwright::hidden_timer_field, "");
        }
  });
}

void BM_RegionHideRestore(benchmark::State& state) {
  RegionGame game;
  game.fill("default:stone");
  const double baseline = meta_loop_ns(game);
  run_timed(
      state, cells,
      [&] {
        ENGINE_ASSERT(*game.table().hide(game.server(), region_min, region_max) == cells);
        ENGINE_ASSERT(*game.table().restore(game.server(), region_min, region_max) == cells);
      },
      baseline, "x_meta_loop");
}
BENCHMARK(BM_RegionHideRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RegionFillBySetNode(benchmark::State& state) {
  RegionGame game;
  bool stone = false;
  auto set_node_fill = [&] {
    stone = !stone;
    const engine::Node node{stone ? "default:stone" : "default:dirt"};
    for (int z = region_min.z; z <= region_max.z; ++z)
      for (int y = region_min.y; y <= region_max.y; ++y)
        for (int x = region_min.x; x <= region_max.x; ++x) game.map().set_node({x, y, z}, node);
  };
  run_timed(state, cells, set_node_fill, vector_fill_ns(), "x_vector");
  const double region_ns = best_ns_per_cell(cells, [&] {
    stone = !stone;
    game.fill(stone ? "default:stone" : "default:dirt");
  });
  state.counters["x_region"] = state.counters["ns_per_node"] / region_ns;
}
BENCHMARK(BM_RegionFillBySetNode)->Unit(benchmark::kMillisecond)->Iterations(3);

// 32^3 chests, each with the hook that makes its inventory and form, against 32^3 stone.
void BM_RegionFillChests(benchmark::State& state) {
  constexpr int small = 32;
  constexpr std::int64_t small_cells = std::int64_t{small} * small * small;
  RegionGame game;
  const NodePos hi = region_min + NodePos{small - 1, small - 1, small - 1};
  const double stone_ns = best_ns_per_cell(small_cells, [&] {
    game.fill("default:stone", region_min, hi);
    game.fill("default:dirt", region_min, hi);
  });
  run_timed(
      state, small_cells,
      [&] {
        game.fill("default:chest", region_min, hi);
        game.fill("default:stone", region_min, hi);
      },
      stone_ns, "x_stone");
}
BENCHMARK(BM_RegionFillChests)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
