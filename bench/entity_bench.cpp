// One server step with 1,000 and 10,000 simple physical entities on flat ground, standing
// (gravity only) or walking back and forth, against the step of the same server without
// entities, measured in the same run.
//
// Counters: "baseline_ns" is the empty step, "ns_per_entity" what each entity adds to a
// step, "x_baseline" how many times the empty step the full one takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"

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
  engine::Server server{env, true};

  World() {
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
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) server.step(dtime);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double per_step = took.count() / 50;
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
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) world.server.step(dtime);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double per_step = took.count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["baseline_ns"] = baseline;
  state.counters["ns_per_entity"] = (per_step - baseline) / count;
  state.counters["x_baseline"] = per_step / baseline;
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

}  // namespace

BENCHMARK_MAIN();
