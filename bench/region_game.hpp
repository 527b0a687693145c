// What the region benchmarks share: a game of the base mod and the region-editing library on
// a world in a temporary folder with a 128^3 region loaded, and the timing helpers that set
// the counters every region benchmark reports.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "plotwright/plotwright_table.hpp"
#include "temp_game.hpp"
#include "thread_cpu_time.hpp"

namespace bench {

namespace fs = std::filesystem;

inline constexpr int region_side = 128;
inline constexpr std::int64_t region_cells = std::int64_t{region_side} * region_side * region_side;
inline const engine::NodePos region_min{0, 2000, 0};
inline const engine::NodePos region_max =
    region_min + engine::NodePos{region_side - 1, region_side - 1, region_side - 1};

// The game, with the region (and regions_along_x - 1 more beside it along x) loaded. Its
// temporary folder also serves the benchmarks' own files (dir()).
class RegionGame {
 public:
  explicit RegionGame(int regions_along_x = 1) : game_("regiongame", {"default", "plotwright"}) {
    map().load_area(region_min,
                    region_max + engine::NodePos{region_side * (regions_along_x - 1), 0, 0});
  }

  [[nodiscard]] engine::ScriptEnv& env() { return game_.env(); }
  [[nodiscard]] engine::Server& server() { return game_.server(); }
  [[nodiscard]] engine::Map& map() { return server().map(); }
  [[nodiscard]] quillanth::plotwright::PlotwrightTable& table() {
    return quillanth::plotwright::plotwright_table(env());
  }
  [[nodiscard]] const fs::path& dir() const { return game_.dir(); }
  void fill(const std::string& node, const engine::NodePos& lo = region_min,
            const engine::NodePos& hi = region_max) {
    ENGINE_ASSERT(table().fill(server(), lo, hi, node).ok());
  }

 private:
  TempGame game_;
};

// Nanoseconds per cell of the best of a few runs of fn over n cells, in the thread's CPU time.
template <class Fn>
double best_ns_per_cell(std::int64_t n, Fn&& fn) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const double start = thread_cpu_ns();
    fn();
    const double per_cell = (thread_cpu_ns() - start) / static_cast<double>(n);
    if (run == 0 || per_cell < best) best = per_cell;
  }
  return best;
}

// Times fn in the benchmark loop and sets ns_per_node, the baseline's cost and their ratio.
// prepare runs before each fn, outside the timing (the benchmark's and ns_per_node's alike).
template <class Fn, class Prepare = void (*)()>
void run_timed(
    benchmark::State& state, std::int64_t n, Fn&& fn, double baseline_ns, const char* ratio_name,
    Prepare&& prepare = [] {}) {
  double took = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    const double start = thread_cpu_ns();
    fn();
    took += thread_cpu_ns() - start;
  }
  const double per_node = took / static_cast<double>(state.iterations() * n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_node"] = per_node;
  state.counters["baseline_ns_per_cell"] = baseline_ns;
  state.counters[ratio_name] = per_node / baseline_ns;
}

}  // namespace bench
