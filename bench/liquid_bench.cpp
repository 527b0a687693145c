// The liquid update of a 64 x 64 lake, one node deep on a stone floor, fed by sources every 4
// nodes along both axes, so each flowing node takes its level from its neighbours: every node
// of the lake waits and one update works them all out (nothing changes, as the lake is at
// rest). The baseline is a plain loop over the same cells in flat arrays that reads the same
// neighbours and takes the same highest level, measured in the same run.
//
// Counters: "ns_per_cell" is the update's cost per lake cell, "loop_ns_per_cell" the plain
// loop's, "x_loop" their ratio (at most 5 is the aim). Both are timed in the thread's CPU
// time, so that other work on a shared machine counts in neither.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/liquids.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "thread_cpu_time.hpp"

namespace {

using engine::Node;
using engine::NodePos;

constexpr int side = 64;
constexpr int cells = side * side;
constexpr int spacing = 4;  // between sources

engine::NodeDef water(engine::LiquidForm form) {
  return engine::NodeDef{.solid = false,
                         .replaceable = true,
                         .liquid = {.form = form,
                                    .source = "bench:water_source",
                                    .flowing = "bench:water_flowing",
                                    .viscosity = 1}};
}

bool is_source(int x, int z) {
  return x % spacing == 0 && z % spacing == 0;
}

struct Lake {
  engine::Registry registry;
  engine::Log log;
  engine::Map map{registry, log};
  engine::LiquidFlow flow{map, registry};

  Lake() {
    static_cast<void>(registry.register_node("bench:stone", engine::NodeDef{}));
    static_cast<void>(
        registry.register_node("bench:water_source", water(engine::LiquidForm::source)));
    static_cast<void>(
        registry.register_node("bench:water_flowing", water(engine::LiquidForm::flowing)));
    // One block of room around the lake, so it never meets an unloaded cell.
    map.load_area({-16, -16, -16}, {side + 15, 31, side + 15});
    for (int z = -1; z <= side; ++z)
      for (int x = -1; x <= side; ++x) {
        const bool rim = x < 0 || z < 0 || x >= side || z >= side;
        map.set_node({x, 0, z}, Node{"bench:stone"});
        if (rim) map.set_node({x, 1, z}, Node{"bench:stone"});
      }
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) {
        if (is_source(x, z)) map.set_node({x, 1, z}, Node{"bench:water_source"});
      }
    while (!flow.at_rest()) flow.update();
  }

  void wake_lake() {
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) flow.wake({x, 1, z});
  }
};

// The plain loop: the lake's three layers (floor, lake, air) as flat arrays of kinds and
// levels; for each lake cell the highest side level less one, sources counting 8, and the
// cells above and below read as the update reads them.
double plain_loop_ns_per_cell() {
  enum : std::uint8_t { air, stone, source, flowing };
  constexpr int w = side + 2;  // with the rim
  std::vector<std::uint8_t> kind(static_cast<std::size_t>(3 * w * w), air);
  std::vector<std::uint8_t> level(kind.size(), 0);
  auto at = [&](int x, int y, int z) {
    const int index = (y * w + z + 1) * w + x + 1;
    return static_cast<std::size_t>(index);
  };
  for (int z = -1; z <= side; ++z)
    for (int x = -1; x <= side; ++x) {
      kind[at(x, 0, z)] = stone;
      const bool rim = x < 0 || z < 0 || x >= side || z >= side;
      kind[at(x, 1, z)] = rim ? stone : is_source(x, z) ? source : flowing;
    }
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      const int d = std::min(x % spacing, spacing - x % spacing) +
                    std::min(z % spacing, spacing - z % spacing);
      level[at(x, 1, z)] = static_cast<std::uint8_t>(8 - d);
    }
  constexpr std::array<std::array<int, 2>, 4> sides{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
  double best = 0;
  for (int run = 0; run < 20; ++run) {
    std::int64_t changed = 0;
    const double start = bench::thread_cpu_ns();
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) {
        const std::size_t i = at(x, 1, z);
        if (kind[i] != flowing) continue;
        int high = -1;
        if (kind[at(x, 2, z)] == flowing || kind[at(x, 2, z)] == source) high = 7;
        for (const auto& s : sides) {
          const std::size_t n = at(x + s[0], 1, z + s[1]);
          if (kind[n] == source) high = std::max(high, 7);
          if (kind[n] == flowing && kind[at(x + s[0], 0, z + s[1])] == stone) {
            high = std::max(high, level[n] - 1);
          }
        }
        changed += high != level[i] ? 1 : 0;
      }
    benchmark::DoNotOptimize(changed);
    const double per_cell = (bench::thread_cpu_ns() - start) / cells;
    if (run == 0 || per_cell < best) best = per_cell;
  }
  return best;
}

void BM_LakeUpdate(benchmark::State& state) {
  Lake lake;
  std::int64_t updates = 0;
  double spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lake.wake_lake();
    state.ResumeTiming();
    const double start = bench::thread_cpu_ns();
    benchmark::DoNotOptimize(lake.flow.update());
    spent += bench::thread_cpu_ns() - start;
    ++updates;
  }
  const double per_cell = spent / static_cast<double>(updates * cells);
  const double loop = plain_loop_ns_per_cell();
  state.SetItemsProcessed(updates * cells);
  state.counters["ns_per_cell"] = per_cell;
  state.counters["loop_ns_per_cell"] = loop;
  state.counters["x_loop"] = per_cell / loop;
}
BENCHMARK(BM_LakeUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
