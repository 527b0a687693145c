// The map's node writes and reads over a loaded 128^3 region, against a plain fill and read
// of a std::vector with the same number of cells, measured in the same run; and block
// loading and unloading.
//
// The fills with the light model attached change every node on every pass (stone and dirt
// by turns), so each write reaches the content index and the light model, as a server's map
// does.
//
// The map benchmarks carry a counter "x_vector": how many times slower a node through the
// map is than a cell of the vector (for the region read: than a cell of a vector copy). Both
// are timed in the thread's CPU time, so other work on a shared machine counts in neither.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "thread_cpu_time.hpp"

namespace {

using engine::Map;
using engine::Node;
using engine::NodePos;

constexpr int side = 128;
constexpr std::int64_t cells = std::int64_t{side} * side * side;
const NodePos region_min{0, 0, 0};
const NodePos region_max{side - 1, side - 1, side - 1};

// What the map keeps per node, laid out plainly.
struct Cell {
  std::uint16_t content = 0;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
};

// A registry with two nodes and a map with the region loaded; with_light attaches a light
// model as the server's map has.
struct World {
  engine::Registry registry;
  engine::Log log;
  Map map{registry, log};
  std::unique_ptr<engine::LightModel> light;
  explicit World(bool with_light = false) {
    static_cast<void>(registry.register_node("bench:stone", engine::NodeDef{}));
    static_cast<void>(registry.register_node("bench:dirt", engine::NodeDef{}));
    map.load_area(region_min, region_max);
    if (with_light) light = std::make_unique<engine::LightModel>(map);
  }
};

void vector_fill(std::vector<Cell>& cells_vec, std::uint16_t content) {
  std::size_t i = 0;
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        cells_vec[i++] = Cell{content, 0, static_cast<std::uint8_t>((x + y + z) & 3)};
      }
  benchmark::DoNotOptimize(cells_vec.data());
  benchmark::ClobberMemory();
}

std::uint64_t vector_read(const std::vector<Cell>& cells_vec) {
  std::uint64_t sum = 0;
  for (const Cell& c : cells_vec) sum += c.content + c.param2;
  return sum;
}

// Nanoseconds per cell of the best of a few runs of fn over the whole region.
template <class Fn>
double best_ns_per_cell(Fn&& fn) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const double start = bench::thread_cpu_ns();
    fn();
    const double per_cell = (bench::thread_cpu_ns() - start) / static_cast<double>(cells);
    if (run == 0 || per_cell < best) best = per_cell;
  }
  return best;
}

double vector_fill_ns() {
  std::vector<Cell> v(cells);
  return best_ns_per_cell([&] { vector_fill(v, 1); });
}

// A copy of the whole vector into a new one, as a region read makes its buffer.
double vector_copy_ns() {
  std::vector<Cell> v(cells);
  vector_fill(v, 1);
  return best_ns_per_cell([&] {
    std::vector<Cell> copy(v);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  });
}

double vector_read_ns() {
  std::vector<Cell> v(cells);
  vector_fill(v, 1);
  return best_ns_per_cell([&] { benchmark::DoNotOptimize(vector_read(v)); });
}

void map_fill(Map& map, const Node (&nodes)[4]) {
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) map.set_node({x, y, z}, nodes[(x + y + z) & 3]);
}

void map_fill_content(Map& map, engine::ContentId id) {
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        map.set_content({x, y, z}, id, 0, static_cast<std::uint8_t>((x + y + z) & 3));
      }
}

std::uint64_t map_read_content(const Map& map) {
  std::uint64_t sum = 0;
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) sum += map.get_content({x, y, z});
  return sum;
}

std::uint64_t map_read(const Map& map) {
  std::uint64_t sum = 0;
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const engine::NodeRef n = map.get_node({x, y, z});
        sum += n.name.size() + n.param2;
      }
  return sum;
}

void set_ratio(benchmark::State& state, double map_ns_per_cell, double baseline_ns_per_cell) {
  state.counters["ns_per_node"] = map_ns_per_cell;
  state.counters["vector_ns_per_cell"] = baseline_ns_per_cell;
  state.counters["x_vector"] = map_ns_per_cell / baseline_ns_per_cell;
}

void BM_VectorFill(benchmark::State& state) {
  std::vector<Cell> v(cells);
  for (auto _ : state) vector_fill(v, 1);
  state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_VectorFill)->Unit(benchmark::kMillisecond);

void BM_VectorRead(benchmark::State& state) {
  std::vector<Cell> v(cells);
  vector_fill(v, 1);
  for (auto _ : state) benchmark::DoNotOptimize(vector_read(v));
  state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_VectorRead)->Unit(benchmark::kMillisecond);

void BM_MapSetNode(benchmark::State& state) {
  World world;
  const Node nodes[4] = {
      {"bench:stone", 0, 0}, {"bench:stone", 0, 1}, {"bench:stone", 0, 2}, {"bench:stone", 0, 3}};
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) map_fill(world.map, nodes);
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_fill_ns());
}
BENCHMARK(BM_MapSetNode)->Unit(benchmark::kMillisecond);

// By name and by id, every node changing on every pass, with the light model attached.
void BM_MapSetNodeWithLight(benchmark::State& state) {
  World world(true);
  const Node stone[4] = {
      {"bench:stone", 0, 0}, {"bench:stone", 0, 1}, {"bench:stone", 0, 2}, {"bench:stone", 0, 3}};
  const Node dirt[4] = {
      {"bench:dirt", 0, 0}, {"bench:dirt", 0, 1}, {"bench:dirt", 0, 2}, {"bench:dirt", 0, 3}};
  bool even = false;
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    even = !even;
    map_fill(world.map, even ? stone : dirt);
  }
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_fill_ns());
}
BENCHMARK(BM_MapSetNodeWithLight)->Unit(benchmark::kMillisecond);

void BM_MapSetContentWithLight(benchmark::State& state) {
  World world(true);
  const engine::ContentId ids[2] = {world.map.content_id_of("bench:stone"),
                                    world.map.content_id_of("bench:dirt")};
  bool even = false;
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    even = !even;
    map_fill_content(world.map, ids[even ? 0 : 1]);
  }
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_fill_ns());
}
BENCHMARK(BM_MapSetContentWithLight)->Unit(benchmark::kMillisecond);

void BM_MapGetContent(benchmark::State& state) {
  World world;
  map_fill_content(world.map, world.map.content_id_of("bench:stone"));
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) benchmark::DoNotOptimize(map_read_content(world.map));
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_read_ns());
}
BENCHMARK(BM_MapGetContent)->Unit(benchmark::kMillisecond);

void BM_MapGetNode(benchmark::State& state) {
  World world;
  const Node nodes[4] = {
      {"bench:stone", 0, 0}, {"bench:stone", 0, 1}, {"bench:stone", 0, 2}, {"bench:stone", 0, 3}};
  map_fill(world.map, nodes);
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) benchmark::DoNotOptimize(map_read(world.map));
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_read_ns());
}
BENCHMARK(BM_MapGetNode)->Unit(benchmark::kMillisecond);

// The whole region written from a buffer of plain nodes (stone and dirt by turns, so every
// cell changes), with the light model attached, against the vector fill.
void BM_MapWriteRegion(benchmark::State& state) {
  World world(true);
  engine::RegionBuffer buffers[2] = {engine::RegionBuffer::blank(region_min, region_max),
                                     engine::RegionBuffer::blank(region_min, region_max)};
  const engine::ContentId ids[2] = {world.map.content_id_of("bench:stone"),
                                    world.map.content_id_of("bench:dirt")};
  for (int k = 0; k < 2; ++k) {
    std::fill(buffers[k].content.begin(), buffers[k].content.end(), ids[k]);
    for (std::size_t i = 0; i < buffers[k].cells(); ++i) {
      buffers[k].param2[i] = static_cast<std::uint8_t>(i & 3);
    }
  }
  int turn = 0;
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    turn = 1 - turn;
    benchmark::DoNotOptimize(world.map.write_region(buffers[turn], engine::RegionWrite::set));
  }
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_fill_ns());
}
BENCHMARK(BM_MapWriteRegion)->Unit(benchmark::kMillisecond);

// The whole region read into a buffer, against a copy of the vector into a new one.
void BM_MapReadRegion(benchmark::State& state) {
  World world;
  map_fill_content(world.map, world.map.content_id_of("bench:stone"));
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    const engine::RegionBuffer r = world.map.read_region(region_min, region_max);
    benchmark::DoNotOptimize(r.content.data());
  }
  const double per_node =
      (bench::thread_cpu_ns() - start) / static_cast<double>(state.iterations() * cells);
  state.SetItemsProcessed(state.iterations() * cells);
  set_ratio(state, per_node, vector_copy_ns());
}
BENCHMARK(BM_MapReadRegion)->Unit(benchmark::kMillisecond);

// Unloading and loading again the 512 stored blocks of the region (items = blocks).
void BM_BlockUnloadReload(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.map.unload_area(region_min, region_max));
    benchmark::DoNotOptimize(world.map.load_area(region_min, region_max));
  }
  state.SetItemsProcessed(state.iterations() * 2 * (side / engine::block_size) *
                          (side / engine::block_size) * (side / engine::block_size));
}
BENCHMARK(BM_BlockUnloadReload)->Unit(benchmark::kMicrosecond);

// Loading the region's blocks for the first time, through the default generator.
void BM_BlockGenerate(benchmark::State& state) {
  engine::Registry registry;
  engine::Log log;
  for (auto _ : state) {
    state.PauseTiming();
    auto map = std::make_unique<Map>(registry, log);
    state.ResumeTiming();
    benchmark::DoNotOptimize(map->load_area(region_min, region_max));
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (side / engine::block_size) *
                          (side / engine::block_size) * (side / engine::block_size));
}
BENCHMARK(BM_BlockGenerate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
