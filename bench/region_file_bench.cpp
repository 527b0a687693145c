// Region files and run code per node, each against a plain baseline measured in the same run.
//
// The region is a loaded 128^3 box of a game of the base mod and the region-editing library:
// layers of stone, dirt and air by turns along y, and one chest with items in every 16^3
// block.
// - Saving: the library's serialization plus writing the text with write_file_atomic, against
//   copying a std::string of the text's length and writing those bytes the same way to a
//   file in a temporary folder: counter "x_write". Also the text's size, "bytes_per_node".
// - The version test, against copying a std::string of the text's length: "x_copy".
// - Loading: the library's deserialization of the text, against reading the file back with
//   read_file_bounded: "x_read"; and beside it what loading cannot go below, the map's bulk
//   writes of the region ready in memory and a bare fill of block arrays, against the same
//   read.
// - run_per_node over 64^3 with "x = pos.x", against run_code of one Lua loop making the same
//   assignment 64^3 times ("x_loop"), and of one that also builds each node's pos table as
//   the per-node run does ("x_loop_with_pos").
//
// Each iteration times the baseline and then the measured operation; the counters take the
// fastest of each, so a slow disk flush hits neither more than the other. Saving is timed by
// the wall clock, since writing waits on the disk; everything else by the thread's CPU time,
// as the machine is shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/files.hpp"
#include "engine/items.hpp"
#include "engine/lua.hpp"
#include "region_game.hpp"

namespace {

using bench::region_cells;
using bench::region_max;
using bench::region_min;
using bench::RegionGame;
using engine::NodePos;

// The region of the header: layers and chests.
void build_region(RegionGame& game) {
  const char* const layers[] = {"default:stone", "default:dirt", "air"};
  for (int y = 0; y < bench::region_side; ++y) {
    const NodePos lo = region_min + NodePos{0, y, 0};
    game.fill(layers[y % 3], lo, lo + NodePos{bench::region_side - 1, 0, bench::region_side - 1});
  }
  constexpr int blocks = bench::region_side / engine::block_size;
  for (int bz = 0; bz < blocks; ++bz)
    for (int by = 0; by < blocks; ++by)
      for (int bx = 0; bx < blocks; ++bx) {
        const NodePos at =
            region_min + NodePos{bx * engine::block_size + 8, by * engine::block_size + 8,
                                 bz * engine::block_size + 8};
        ENGINE_ASSERT(game.map().set_node(at, {"default:chest"}));
        engine::Inventory* inventory = game.map().meta(at).inventory();
        inventory->set_stack("main", 0, engine::ItemStack("default:dirt", 20));
        inventory->set_stack("main", 7, engine::ItemStack("default:torch", 5));
      }
}

// Wall-clock nanoseconds, for what waits on the disk.
double wall_ns() {
  const std::chrono::duration<double, std::nano> since =
      std::chrono::steady_clock::now().time_since_epoch();
  return since.count();
}

// Runs baseline and measured once per iteration and sets the counters from the fastest of
// each, per node of n, as the clock now tells.
template <class Baseline, class Measured>
void run_paired(benchmark::State& state, std::int64_t n, double (*now)(), Baseline&& baseline,
                Measured&& measured, const char* ratio_name) {
  double best_baseline = std::numeric_limits<double>::max();
  double best_measured = std::numeric_limits<double>::max();
  for (auto _ : state) {
    double start = now();
    baseline();
    best_baseline = std::min(best_baseline, now() - start);
    start = now();
    measured();
    best_measured = std::min(best_measured, now() - start);
  }
  const auto nodes = static_cast<double>(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_node"] = best_measured / nodes;
  state.counters["baseline_ns_per_node"] = best_baseline / nodes;
  state.counters[ratio_name] = best_measured / best_baseline;
}

std::string saved_text(RegionGame& game) {
  const auto saved = game.table().serialize(game.server(), region_min, region_max);
  ENGINE_ASSERT(saved.ok() && saved->text.has_value());
  return *saved->text;
}

void BM_RegionFileSave(benchmark::State& state) {
  RegionGame game;
  build_region(game);
  const std::size_t length = saved_text(game).size();
  const bench::fs::path target = game.dir() / "house.pw";
  const bench::fs::path copy_target = game.dir() / "copy.pw";
  const std::string source(length, 'x');
  // Writing waits on the disk, which the thread's CPU time would leave out.
  run_paired(
      state, region_cells, &wall_ns,
      [&] {
        std::string copy = source;
        benchmark::DoNotOptimize(copy.data());
        ENGINE_ASSERT(engine::write_file_atomic(copy_target, copy).ok());
      },
      [&] {
        const auto saved = game.table().serialize(game.server(), region_min, region_max);
        ENGINE_ASSERT(engine::write_file_atomic(target, *saved->text).ok());
      },
      "x_write");
  state.counters["bytes_per_node"] =
      static_cast<double>(length) / static_cast<double>(region_cells);
}
BENCHMARK(BM_RegionFileSave)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RegionFileVersion(benchmark::State& state) {
  RegionGame game;
  build_region(game);
  const std::string text = saved_text(game);
  run_paired(
      state, region_cells, &bench::thread_cpu_ns,
      [&] {
        std::string copy(text.size(), 'x');
        benchmark::DoNotOptimize(copy.data());
      },
      [&] { ENGINE_ASSERT(game.table().version(game.server(), text) == 1); }, "x_copy");
}
BENCHMARK(BM_RegionFileVersion)->Unit(benchmark::kMillisecond)->Iterations(10);

// The loading benchmarks' baseline: reading the saved file back.
void read_back(const bench::fs::path& file) {
  auto bytes = engine::read_file_bounded(file, std::size_t{64} << 20);
  ENGINE_ASSERT(std::holds_alternative<std::string>(bytes));
  benchmark::DoNotOptimize(std::get<std::string>(bytes).data());
}

void BM_RegionFileLoad(benchmark::State& state) {
  RegionGame game;
  build_region(game);
  const std::string text = saved_text(game);
  const bench::fs::path file = game.dir() / "house.pw";
  ENGINE_ASSERT(engine::write_file_atomic(file, text).ok());
  run_paired(
      state, region_cells, &bench::thread_cpu_ns, [&] { read_back(file); },
      [&] {
        const auto loaded = game.table().deserialize(game.server(), region_min, text);
        ENGINE_ASSERT(loaded.ok() && *loaded == region_cells);
      },
      "x_read");
}
BENCHMARK(BM_RegionFileLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

// What loading cannot go below: the same read of the file against writing the region's cells,
// metadata and timers by the map's bulk write of a ready buffer ("x_read") and of ready runs
// ("x_read_runs"), and against a bare fill of the arrays of as many blocks as the region has
// ("x_read_fill").
void BM_RegionFileLoadFloor(benchmark::State& state) {
  RegionGame game;
  build_region(game);
  const std::string text = saved_text(game);
  const bench::fs::path file = game.dir() / "house.pw";
  ENGINE_ASSERT(engine::write_file_atomic(file, text).ok());
  const engine::RegionBuffer ready =
      game.map().read_region(region_min, region_max, engine::RegionData::with_meta);
  run_paired(
      state, region_cells, &bench::thread_cpu_ns, [&] { read_back(file); },
      [&] {
        ENGINE_ASSERT(game.map().write_region(ready, engine::RegionWrite::set) == region_cells);
      },
      "x_read");
  const double baseline_ns_per_node = state.counters["baseline_ns_per_node"];
  const engine::RegionRuns runs = engine::RegionRuns::of(ready);
  state.counters["x_read_runs"] =
      bench::best_ns_per_cell(
          region_cells,
          [&] {
            ENGINE_ASSERT(game.map().write_region(runs, engine::RegionWrite::set) == region_cells);
          }) /
      baseline_ns_per_node;
  std::vector<engine::Block> blocks(region_cells / engine::block_volume);
  const double fill_ns_per_node = bench::best_ns_per_cell(region_cells, [&] {
    for (engine::Block& block : blocks) {
      block.cells.fill(engine::NodeCell{engine::ContentId{1}, 0, 0});
      benchmark::ClobberMemory();
    }
  });
  state.counters["x_read_fill"] = fill_ns_per_node / baseline_ns_per_node;
}
BENCHMARK(BM_RegionFileLoadFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr int lua_side = 64;
constexpr std::int64_t lua_nodes = std::int64_t{lua_side} * lua_side * lua_side;

void lua_per_node(benchmark::State& state, const char* loop, const char* ratio_name) {
  RegionGame game;
  const NodePos hi = region_min + NodePos{lua_side - 1, lua_side - 1, lua_side - 1};
  run_paired(
      state, lua_nodes, &bench::thread_cpu_ns,
      [&] { ENGINE_ASSERT(!engine::lua::run_code(game.env(), loop).has_value()); },
      [&] { ENGINE_ASSERT(!engine::lua::run_per_node(game.env(), "x = pos.x", region_min, hi)); },
      ratio_name);
}

void BM_LuaPerNode(benchmark::State& state) {
  lua_per_node(state, "local pos = {x = 1, y = 2, z = 3} for i = 1, 64 * 64 * 64 do x = pos.x end",
               "x_loop");
}
BENCHMARK(BM_LuaPerNode)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LuaPerNodeWithPos(benchmark::State& state) {
  lua_per_node(state,
               "for z = 0, 63 do for y = 0, 63 do for x0 = 0, 63 do "
               "pos = {x = x0, y = y, z = z} x = pos.x end end end",
               "x_loop_with_pos");
}
BENCHMARK(BM_LuaPerNodeWithPos)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
