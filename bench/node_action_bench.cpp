// A periodic-action pass over 64 loaded blocks (4 x 4 x 4) where 1 % or 50 % of the nodes
// match, against a plain loop that visits the same number of nodes in a flat array and calls
// the same action, measured in the same run.
//
// Counters: "ns_per_match" is the pass's cost per matching node, "loop_ns_per_node" the plain
// loop's cost per node, "x_loop" their ratio; "scan_ns_per_match" is what a scan of every node
// through the map costs per matching node, to show what the content index saves.
//
// Also: the same matching nodes (1 %) in an active area of 64 blocks with 64, 512 or 4,096
// blocks loaded (the others all air), against the same plain loop; and an action whose neighbour
// entry never matches, against a plain check of the 26 neighbours of every matching node in a flat
// array ("x_neighbour_check").
//
// The passes are timed in thread CPU time, so that other work on a shared machine does not
// count; the baselines are the best of five short runs.
//
// And one game second of the shipped game (ten steps of 0.1 s) with its player standing still
// among 1,179 loaded blocks, against the same with 117 loaded blocks, in thread CPU time
// ("x_117_blocks"): the active area keeps the cost with the player.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/node_actions.hpp"
#include "engine/registry.hpp"
#include "engine/settings.hpp"
#include "shipped_game.hpp"
#include "thread_cpu_time.hpp"

namespace {

using engine::Node;
using engine::NodePos;

constexpr int side = 64;  // nodes: 4 blocks on each axis
constexpr std::int64_t cells = std::int64_t{side} * side * side;

struct World {
  engine::Registry registry;
  engine::Log log;
  engine::Map map{registry, log};
  engine::Random random{1};
  engine::NodeActionScheduler scheduler{map, registry, random};
  std::int64_t matching = 0;

  explicit World(int percent, int loaded_blocks = 64) {
    static_cast<void>(registry.register_node("bench:stone", engine::NodeDef{}));
    static_cast<void>(registry.register_node("bench:dirt", engine::NodeDef{}));
    static_cast<void>(registry.register_node("bench:never", engine::NodeDef{}));
    // More blocks beside the 4 x 4 x 4 of nodes, along x.
    const int wide = loaded_blocks / 16;
    map.load_area({0, 0, 0}, {wide * engine::block_size - 1, side - 1, side - 1});
    engine::Random place(7);
    for (int z = 0; z < side; ++z)
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          const bool dirt = place.range(1, 100) <= percent;
          map.set_node({x, y, z}, Node{dirt ? "bench:dirt" : "bench:stone"});
          matching += dirt ? 1 : 0;
        }
    // The blocks of the nodes are the active area (blocks 0..3 on each axis), as around a
    // player; the others stay loaded.
    map.set_active_area({{1, 1, 1}}, 2);
  }
};

using Action = std::function<void(const NodePos&, const Node&, int, int)>;

// The plain loop: the same number of nodes in a flat array, each tested and given to the
// action.
double plain_loop_ns_per_node(std::int64_t count, const Action& action) {
  std::vector<engine::ContentId> flat(static_cast<std::size_t>(count), 2);
  const Node node{"bench:dirt"};
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < flat.size(); ++i) {
      if (flat[i] != 2) continue;
      action(NodePos{static_cast<int>(i & 63), static_cast<int>((i >> 6) & 63),
                     static_cast<int>(i >> 12)},
             node, 0, 0);
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double per_node = took.count() / static_cast<double>(count);
    if (run == 0 || per_node < best) best = per_node;
  }
  return best;
}

// Every node through the map, as a pass without the index would go.
double scan_ns_per_match(const World& world, std::int64_t matching) {
  const auto dirt = *world.registry.find_content_id("bench:dirt");
  const auto start = std::chrono::steady_clock::now();
  std::int64_t found = 0;
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) found += world.map.get_content({x, y, z}) == dirt ? 1 : 0;
  benchmark::DoNotOptimize(found);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(matching);
}

// One pass over the matching nodes, against the plain loop; with the scan of every node when
// only the nodes' blocks are loaded.
void pass_benchmark(benchmark::State& state, int percent, int loaded_blocks) {
  World world(percent, loaded_blocks);
  std::int64_t ran = 0;
  engine::NodeActionDef def{.nodes = {"bench:dirt"}, .interval = 1, .chance = 1};
  def.action = [&ran](const NodePos& pos, const Node&, int, int) { ran += pos.x & 1; };
  std::int64_t passes = 0;
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.scheduler.run_pass(def));
    ++passes;
  }
  const double took = bench::thread_cpu_ns() - start;
  benchmark::DoNotOptimize(ran);
  const double per_match = took / static_cast<double>(passes * world.matching);
  const double loop = plain_loop_ns_per_node(world.matching, def.action);
  state.SetItemsProcessed(passes * world.matching);
  state.counters["matching"] = static_cast<double>(world.matching);
  state.counters["ns_per_match"] = per_match;
  state.counters["loop_ns_per_node"] = loop;
  state.counters["x_loop"] = per_match / loop;
  if (loaded_blocks == 64) {
    state.counters["scan_ns_per_match"] = scan_ns_per_match(world, world.matching);
    state.counters["cells"] = static_cast<double>(cells);
  }
}

void BM_NodeActionPass(benchmark::State& state) {
  pass_benchmark(state, static_cast<int>(state.range(0)), 64);
}
BENCHMARK(BM_NodeActionPass)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_NodeActionPassLoadedBlocks(benchmark::State& state) {
  pass_benchmark(state, 1, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_NodeActionPassLoadedBlocks)
    ->ArgNames({"blocks"})
    ->Arg(64)
    ->Arg(512)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond);

// The plain check: the 26 neighbours of every matching node of a flat array, none matching.
double plain_neighbour_ns_per_node(const World& world) {
  std::vector<engine::ContentId> flat(static_cast<std::size_t>(cells));
  std::vector<std::uint32_t> matching;
  const auto dirt = *world.registry.find_content_id("bench:dirt");
  const auto never = *world.registry.find_content_id("bench:never");
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const auto i = static_cast<std::uint32_t>((z * side + y) * side + x);
        flat[i] = world.map.get_content({x, y, z});
        if (flat[i] == dirt && x > 0 && y > 0 && z > 0 && x < side - 1 && y < side - 1 &&
            z < side - 1) {
          matching.push_back(i);
        }
      }
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    std::int64_t found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::uint32_t i : matching) {
      bool hit = false;
      for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx | dy | dz) == 0) continue;
            hit =
                hit || flat[i + static_cast<std::uint32_t>((dz * side + dy) * side + dx)] == never;
          }
      found += hit ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double per_node = took.count() / static_cast<double>(matching.size());
    if (run == 0 || per_node < best) best = per_node;
  }
  return best;
}

void BM_NeverMatchingNeighbour(benchmark::State& state) {
  World world(1);
  engine::NodeActionDef def{
      .nodes = {"bench:dirt"}, .neighbours = {"bench:never"}, .interval = 1, .chance = 1};
  def.action = [](const NodePos&, const Node&, int, int) {};
  std::int64_t passes = 0;
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.scheduler.run_pass(def));
    ++passes;
  }
  const double took = bench::thread_cpu_ns() - start;
  const double per_match = took / static_cast<double>(passes * world.matching);
  const double plain = plain_neighbour_ns_per_node(world);
  state.SetItemsProcessed(passes * world.matching);
  state.counters["ns_per_match"] = per_match;
  state.counters["neighbour_check_ns_per_node"] = plain;
  state.counters["x_neighbour_check"] = per_match / plain;
}
BENCHMARK(BM_NeverMatchingNeighbour)->Unit(benchmark::kMicrosecond);

// The shipped game with its player standing still and loaded_blocks blocks loaded: those
// around the player, and the rest far off along x, as a walk would have left them. Nothing
// unloads, so the count holds; one save first writes every block made so far.
class StandingStill {
 public:
  explicit StandingStill(int loaded_blocks) {
    engine::Server& server = game_.server();
    server.settings().set("unload_after_seconds", "1e12");
    ENGINE_ASSERT(server.join("singleplayer").ok());
    ENGINE_ASSERT(server.auth().set_privileges("singleplayer", engine::make_privset({"fly"})).ok());
    server.step(0.1);
    engine::Map& map = server.map();
    for (int x = 100; static_cast<int>(map.loaded_blocks().size()) < loaded_blocks; ++x) {
      for (int y = -1; y <= 1 && static_cast<int>(map.loaded_blocks().size()) < loaded_blocks;
           ++y) {
        const NodePos at = engine::block_min_of({x, y, 0});
        map.load_area(at, at);
      }
    }
    ENGINE_ASSERT(server.save().ok());
    second();
  }

  // Thread CPU nanoseconds of one game second.
  double second() {
    const double start = bench::thread_cpu_ns();
    for (int i = 0; i < 10; ++i) game_.server().step(0.1);
    return bench::thread_cpu_ns() - start;
  }
  // The best of a few game seconds.
  double best_second() {
    double best = second();
    for (int run = 0; run < 4; ++run) best = std::min(best, second());
    return best;
  }

 private:
  bench::ShippedGame game_;
};

void BM_StandingStill(benchmark::State& state) {
  StandingStill world(static_cast<int>(state.range(0)));
  double best = 0;
  for (auto _ : state) {
    const double took = world.second();
    if (best == 0 || took < best) best = took;
  }
  StandingStill few(117);
  const double baseline = few.best_second();
  state.counters["ms_per_game_second"] = best / 1e6;
  state.counters["ms_at_117_blocks"] = baseline / 1e6;
  state.counters["x_117_blocks"] = best / baseline;
}
BENCHMARK(BM_StandingStill)->ArgNames({"blocks"})->Arg(1179)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
