// One server step with 1,000 and 10,000 simple physical entities on flat ground, standing
// (gravity only) or walking back and forth, against the step of the same server without
// entities and against the same physics over flat arrays, measured in the same run; a radius
// query from every entity against a uniform grid over the same positions; and a save of
// 1,000 blocks holding 10,000 entities against the same save without them.
//
// The steps and the queries are timed in the thread's CPU time, so that other work on the
// machine counts in neither side; the saves in wall time, as they wait on the disk.
//
// Counters: "baseline_ns" is the empty step, "ns_per_entity" what each entity adds to a
// step, "x_baseline" how many times the empty step the full one takes, "x_flat_arrays" how
// many times the flat-array physics; "x_uniform_grid" and "x_without_entities" likewise.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/auth.hpp"
#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"
#include "thread_cpu_time.hpp"

namespace {

using engine::NodePos;
using engine::Vec3;

constexpr int area = 128;  // nodes along x and z
constexpr double dtime = 0.05;
constexpr double walk_speed = 1.0;
constexpr double turn_after = 2.0;  // seconds of walking before turning round

// Keeps walking along x at a fixed speed, turning round every few seconds; a standing one
// leaves its velocity to physics.
class Walker : public engine::EntityLogic {
 public:
  explicit Walker(bool walking) : walking_(walking) {}
  void step(double dt) override {
    if (!walking_) return;
    walked_ += dt;
    if (walked_ >= turn_after) {
      walked_ = 0;
      direction_ = -direction_;
    }
    engine::ObjectHandle self = object();
    const Vec3 v = self.velocity().value_or(Vec3{});
    self.set_velocity({direction_ * walk_speed, v.y, 0});
  }

 private:
  bool walking_;
  double walked_ = 0;
  double direction_ = 1;
};

// A server on a ground of stone at y = 0 over area x area nodes.
struct World {
  engine::App app{engine::AppConfig{}};
  engine::ScriptEnv env{app, "game"};
  engine::Server server{env, "singleplayer"};

  World() {
    // Stepped without players: every loaded block steps.
    app.settings().set("active_area_blocks", "0");
    engine::Registry& registry = server.registry();
    static_cast<void>(registry.register_node("bench:stone", engine::NodeDef{}));
    for (const bool walking : {false, true}) {
      static_cast<void>(registry.register_entity(
          walking ? "bench:walker" : "bench:stander",
          engine::EntityDef{
              .properties = {.physical = true, .collisionbox = {-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}},
              .factory = [walking] { return std::make_unique<Walker>(walking); }}));
    }
    server.map().set_generator([](const NodePos& min, engine::BlockWriter& writer) {
      if (min.y != 0) return;
      const engine::ContentId stone = writer.content_id("bench:stone");
      for (int z = 0; z < engine::block_size; ++z)
        for (int x = 0; x < engine::block_size; ++x)
          writer.set_content(min + NodePos{x, 0, z}, stone);
    });
    server.map().load_area(NodePos{0, -16, 0}, NodePos{area - 1, 31, area - 1});
  }

  // count entities on a grid in the middle of the ground, resting on it.
  void spawn(int count, bool walking) {
    int side = 1;
    while (side * side < count) ++side;
    const double spacing = (area - 32.0) / side;
    for (int i = 0; i < count; ++i) {
      const Vec3 pos{16 + spacing * (i % side), 1, 16 + spacing * (i / side)};
      auto mob = server.objects().spawn_entity(pos, walking ? "bench:walker" : "bench:stander");
      if (mob) mob->set_acceleration({0, -10, 0});
    }
  }
};

// Nanoseconds per step of the best of a few runs of 50 steps.
double best_step_ns(engine::Server& server) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const double start = bench::thread_cpu_ns();
    for (int i = 0; i < 50; ++i) server.step(dtime);
    const double took = bench::thread_cpu_ns() - start;
    const double per_step = took / 50;
    if (run == 0 || per_step < best) best = per_step;
  }
  return best;
}

// The same physics over flat arrays: velocity from acceleration, then y, x and z in turn,
// each stopped by the solid cells of a plain grid (the ground at y = 0) under the box.
struct FlatWalkers {
  static constexpr double half_width = 0.3;
  static constexpr double half_height = 0.5;
  std::vector<double> px, py, pz, vx, vy, vz, walked, direction;
  std::vector<std::uint8_t> solid;  // area x 4 x area cells, y from -1 to 2

  explicit FlatWalkers(int count) : solid(static_cast<std::size_t>(area) * 4 * area, 0) {
    for (int z = 0; z < area; ++z)
      for (int x = 0; x < area; ++x) solid[cell(x, 0, z)] = 1;
    int side = 1;
    while (side * side < count) ++side;
    const double spacing = (area - 32.0) / side;
    for (int i = 0; i < count; ++i) {
      px.push_back(16 + spacing * (i % side));
      py.push_back(1);
      pz.push_back(16 + spacing * (i / side));
      vx.push_back(0);
      vy.push_back(0);
      vz.push_back(0);
      walked.push_back(0);
      direction.push_back(1);
    }
  }
  static std::size_t cell(int x, int y, int z) {
    return (static_cast<std::size_t>(z) * 4 + static_cast<std::size_t>(y + 1)) * area +
           static_cast<std::size_t>(x);
  }
  [[nodiscard]] bool blocked(int x, int y, int z) const {
    if (x < 0 || z < 0 || x >= area || z >= area || y < -1 || y > 2) return y <= 0;
    return solid[cell(x, y, z)] != 0;
  }
  static int round_cell(double v) { return static_cast<int>(std::floor(v + 0.5)); }
  // Whether the box at (x, y, z) overlaps a solid cell.
  [[nodiscard]] bool overlaps(double x, double y, double z) const {
    for (int cz = round_cell(z - half_width); cz <= round_cell(z + half_width); ++cz)
      for (int cy = round_cell(y - half_height); cy <= round_cell(y + half_height - 1e-9); ++cy)
        for (int cx = round_cell(x - half_width); cx <= round_cell(x + half_width); ++cx) {
          if (blocked(cx, cy, cz)) return true;
        }
    return false;
  }
  void step(double dt) {
    for (std::size_t i = 0; i < px.size(); ++i) {
      walked[i] += dt;
      if (walked[i] >= turn_after) {
        walked[i] = 0;
        direction[i] = -direction[i];
      }
      vx[i] = direction[i] * walk_speed;
      vy[i] += -10 * dt;
      const double ny = py[i] + vy[i] * dt;
      if (overlaps(px[i], ny, pz[i])) {
        py[i] = std::ceil(ny - half_height - 0.5) + 0.5 + half_height;
        vy[i] = 0;
      } else {
        py[i] = ny;
      }
      const double nx = px[i] + vx[i] * dt;
      if (overlaps(nx, py[i], pz[i])) {
        vx[i] = 0;
      } else {
        px[i] = nx;
      }
      const double nz = pz[i] + vz[i] * dt;
      if (overlaps(px[i], py[i], nz)) {
        vz[i] = 0;
      } else {
        pz[i] = nz;
      }
    }
  }
};

double flat_step_ns(int count) {
  FlatWalkers walkers(count);
  walkers.step(dtime);
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const double start = bench::thread_cpu_ns();
    for (int i = 0; i < 50; ++i) walkers.step(dtime);
    benchmark::DoNotOptimize(walkers.px.data());
    const double took = bench::thread_cpu_ns() - start;
    const double per_step = took / 50;
    if (run == 0 || per_step < best) best = per_step;
  }
  return best;
}

void BM_StepWithEntities(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool walking = state.range(1) != 0;
  World world;
  const double baseline = best_step_ns(world.server);
  world.spawn(count, walking);
  world.server.step(dtime);  // settle onto the ground
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) world.server.step(dtime);
  const double took = bench::thread_cpu_ns() - start;
  const double per_step = took / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["baseline_ns"] = baseline;
  state.counters["ns_per_entity"] = (per_step - baseline) / count;
  state.counters["x_baseline"] = per_step / baseline;
  if (walking) state.counters["x_flat_arrays"] = per_step / flat_step_ns(count);
  state.SetLabel(walking ? "walking" : "standing");
}
BENCHMARK(BM_StepWithEntities)
    ->ArgNames({"entities", "walking"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_StepWithoutEntities(benchmark::State& state) {
  World world;
  for (auto _ : state) world.server.step(dtime);
}
BENCHMARK(BM_StepWithoutEntities)->Unit(benchmark::kMicrosecond);

constexpr double query_radius = 4.0;

// A uniform grid of cells of the query radius over the same positions: the plain way to find
// the neighbours of many points.
std::size_t uniform_grid_queries(const std::vector<engine::Vec3>& points) {
  auto cell_key = [](int x, int y, int z) {
    return (static_cast<std::int64_t>(z) << 40) ^ (static_cast<std::int64_t>(y) << 20) ^ x;
  };
  auto cell_of = [](double v) { return static_cast<int>(std::floor(v / query_radius)); };
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const engine::Vec3& p = points[i];
    grid[cell_key(cell_of(p.x), cell_of(p.y), cell_of(p.z))].push_back(
        static_cast<std::uint32_t>(i));
  }
  std::size_t found = 0;
  std::vector<std::uint32_t> hits;
  for (const engine::Vec3& p : points) {
    hits.clear();
    const int cx = cell_of(p.x);
    const int cy = cell_of(p.y);
    const int cz = cell_of(p.z);
    for (int z = cz - 1; z <= cz + 1; ++z)
      for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) {
          auto it = grid.find(cell_key(x, y, z));
          if (it == grid.end()) continue;
          for (const std::uint32_t j : it->second) {
            if (engine::distance(points[j], p) <= query_radius) hits.push_back(j);
          }
        }
    std::sort(hits.begin(), hits.end());  // the query's answer is in id order too
    found += hits.size();
  }
  return found;
}

void BM_RadiusQueryFromEveryEntity(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  World world;
  world.spawn(count, false);
  world.server.step(dtime);
  std::vector<engine::Vec3> points;
  for (const engine::ObjectHandle& handle : world.server.objects().all_objects()) {
    points.push_back(*handle.pos());
  }
  std::size_t found = 0;
  const double start = bench::thread_cpu_ns();
  for (auto _ : state) {
    for (const engine::Vec3& p : points) {
      found += world.server.objects().objects_in_radius(p, query_radius).size();
    }
  }
  const double took = bench::thread_cpu_ns() - start;
  const double per_pass = took / static_cast<double>(state.iterations());
  double grid_best = 0;
  for (int run = 0; run < 5; ++run) {
    const double grid_start = bench::thread_cpu_ns();
    benchmark::DoNotOptimize(uniform_grid_queries(points));
    const double grid_took = bench::thread_cpu_ns() - grid_start;
    if (run == 0 || grid_took < grid_best) grid_best = grid_took;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_query"] = per_pass / count;
  state.counters["uniform_grid_ns_per_query"] = grid_best / count;
  state.counters["x_uniform_grid"] = per_pass / grid_best;
}
BENCHMARK(BM_RadiusQueryFromEveryEntity)
    ->ArgNames({"entities"})
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// A world folder's storage beside a server holding 1,000 loaded blocks (10 x 10 x 10).
struct SaveWorld {
  std::filesystem::path dir;
  World world;
  engine::Settings settings;
  engine::PrivilegeRegistry privileges;
  engine::AuthHandler auth{privileges, settings, "singleplayer"};
  std::map<std::string, engine::PlayerRecord> players;
  std::unique_ptr<engine::WorldStorage> storage;

  SaveWorld() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillanth-bench-XXXXXX").string();
    ENGINE_ASSERT(mkdtemp(pattern.data()) != nullptr);
    dir = pattern;
    storage = std::make_unique<engine::WorldStorage>(dir, world.server.log());
    world.server.map().load_area(NodePos{0, -16, 0}, NodePos{159, 143, 159});
  }
  ~SaveWorld() {
    storage.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Changes a node in every block, so that every block is written again, then saves.
  double save_ms(int round) {
    engine::Map& map = world.server.map();
    for (const NodePos& bp : map.loaded_blocks()) {
      map.swap_node(engine::block_min_of(bp) + NodePos{1, 1, 1},
                    engine::Node{"bench:stone", 0, static_cast<std::uint8_t>(round)});
    }
    engine::SaveContent content;
    content.map = &map;
    content.objects = &world.server.objects();
    for (const engine::ObjectHandle& handle : world.server.objects().all_objects()) {
      content.object_blocks.push_back(engine::block_pos_of(handle.pos()->node()));
    }
    content.auth = &auth;
    content.players = &players;
    const auto start = std::chrono::steady_clock::now();
    const auto saved = storage->save(content);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ENGINE_ASSERT(saved.ok());
    return took.count();
  }
};

// Spread over the 100 columns of blocks on the ground, 100 in each.
void spread_entities(World& world, int count) {
  for (int i = 0; i < count; ++i) {
    const engine::Vec3 pos{0.5 + (i * 37) % 160, 1, 0.5 + (i * 91) % 160};
    static_cast<void>(world.server.objects().spawn_entity(pos, "bench:stander"));
  }
}

// The two saves take turns, so that both see the same state of a shared disk; each has an
// untimed first save, which writes every block for the first time.
void BM_SaveBlocksWithEntities(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SaveWorld with;
  spread_entities(with.world, count);
  SaveWorld without;
  int round = 0;
  static_cast<void>(with.save_ms(++round));
  static_cast<void>(without.save_ms(++round));
  double took = 0;
  double plain = 0;
  for (auto _ : state) {
    took += with.save_ms(++round);
    plain += without.save_ms(++round);
  }
  const double saves = static_cast<double>(state.iterations());
  state.counters["ms_per_save"] = took / saves;
  state.counters["without_entities_ms"] = plain / saves;
  state.counters["x_without_entities"] = took / plain;
}
BENCHMARK(BM_SaveBlocksWithEntities)
    ->ArgNames({"entities"})
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
