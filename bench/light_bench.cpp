// The light recompute after one node changes in 64 loaded blocks (4 x 4 x 4; stone below
// y = 32, air above), against a plain pass over one block's worth of cells in the same run:
// each cell takes the largest of its six neighbours minus one, as one spreading sweep does.
//
// Counters: "us_per_change" is the cost of one change and the read that recomputes it,
// "block_pass_us" the plain pass over 4096 cells, "x_block_pass" their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"

namespace {

using engine::Node;
using engine::NodePos;

constexpr int side = 64;
constexpr int ground = 32;

struct World {
  engine::Registry registry;
  engine::Log log;
  engine::Map map{registry, log};
  std::unique_ptr<engine::LightModel> light;

  World() {
    static_cast<void>(registry.register_node("bench:stone", engine::NodeDef{}));
    static_cast<void>(registry.register_node(
        "bench:torch",
        engine::NodeDef{
            .lit = true, .sunlight_through = true, .light_source = 13, .solid = false}));
    map.load_area({0, 0, 0}, {side - 1, side - 1, side - 1});
    for (int z = 0; z < side; ++z)
      for (int y = 0; y < ground; ++y)
        for (int x = 0; x < side; ++x) map.set_node({x, y, z}, Node{"bench:stone"});
    light = std::make_unique<engine::LightModel>(map);
    benchmark::DoNotOptimize(light->levels_at({0, 0, 0}));
  }
};

// One block of cells, each set to the largest neighbour minus one.
double block_pass_us() {
  constexpr int n = engine::block_size;
  std::vector<std::uint8_t> in(engine::block_volume);
  std::vector<std::uint8_t> out(engine::block_volume);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7 % 16);
  double best = 0;
  for (int run = 0; run < 50; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int z = 0; z < n; ++z)
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          auto at = [&](int a, int b, int c) -> int {
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return 0;
            return in[static_cast<std::size_t>((c * n + b) * n + a)];
          };
          const int m = std::max({at(x - 1, y, z), at(x + 1, y, z), at(x, y - 1, z),
                                  at(x, y + 1, z), at(x, y, z - 1), at(x, y, z + 1)});
          out[static_cast<std::size_t>((z * n + y) * n + x)] =
              static_cast<std::uint8_t>(std::max(0, m - 1));
        }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (run == 0 || took.count() < best) best = took.count();
  }
  return best;
}

void report(benchmark::State& state, double total_us, std::int64_t changes) {
  const double per_change = total_us / static_cast<double>(changes);
  const double baseline = block_pass_us();
  state.SetItemsProcessed(changes);
  state.counters["us_per_change"] = per_change;
  state.counters["block_pass_us"] = baseline;
  state.counters["x_block_pass"] = per_change / baseline;
}

// Digging and refilling a surface node: what lets sunlight through changes, so the columns
// below are recomputed too.
void BM_LightAfterSurfaceChange(benchmark::State& state) {
  World world;
  const NodePos p{side / 2, ground - 1, side / 2};
  std::int64_t changes = 0;
  bool dug = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    dug = !dug;
    world.map.set_node(p, Node{dug ? "air" : "bench:stone"});
    benchmark::DoNotOptimize(world.light->levels_at(p));
    ++changes;
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  report(state, took.count(), changes);
}
BENCHMARK(BM_LightAfterSurfaceChange)->Unit(benchmark::kMicrosecond);

// Placing and taking away a torch in the air: only the nodes within its reach.
void BM_LightAfterTorch(benchmark::State& state) {
  World world;
  const NodePos p{side / 2, ground + 8, side / 2};
  std::int64_t changes = 0;
  bool lit = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    lit = !lit;
    world.map.set_node(p, Node{lit ? "bench:torch" : "air"});
    benchmark::DoNotOptimize(world.light->levels_at(p));
    ++changes;
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  report(state, took.count(), changes);
}
BENCHMARK(BM_LightAfterTorch)->Unit(benchmark::kMicrosecond);

// The whole area at once, as after loading it (items = blocks).
void BM_LightWholeArea(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.light->relight_box({0, 0, 0}, {side - 1, side - 1, side - 1}));
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_LightWholeArea)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
