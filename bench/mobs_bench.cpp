// The creature mod's two running costs, each against a baseline measured in the same run:
// - one server step of 1,000 and 10,000 mobs of a test kind (an animal without view range,
//   with water and lava damage and fall damage, so the fall bookkeeping runs) standing on flat
//   stone with no player near, against the step of as many plain physical entities whose logic
//   does nothing, on the same ground;
// - one pass of one spawn rule over 64 loaded blocks of grass (4 x 4 x 4, every node grass),
//   with chance 1 and a height limit below the ground, so that every visit reads the object
//   counts, spawning_mobs, the light and the height and spawns nothing, with 0 and 1,000
//   entities in those blocks, against a pass of an action that does nothing over the same
//   nodes.
//
// - one server step of 100 and 1,000 mobs of the game's own kinds, half sheep and half sand
//   monsters, on flat grass with "enable_damage" on, against as many plain physical entities
//   on the same ground: idle (no player anywhere, so each mob's search runs once a second and
//   finds nothing) and engaged (one player in the middle within the view range of every
//   monster, all monsters attacking it on every step; its armour takes no damage, and its hit
//   points are restored between iterations, so that none gives up).
//
// Counters: "ns_per_mob" is the mob step's time per mob, "x_plain" the mob step over the plain
// step; "ns_per_node" is the rule pass's time per visited node, "x_empty_action" the rule pass
// over the empty action's. Each figure is the best of a few timed runs.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/mods.hpp"
#include "engine/node_actions.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "mobs/init.hpp"
#include "mobs/mob.hpp"
#include "mobs/mobs_table.hpp"

namespace {

using engine::NodePos;
using engine::Vec3;

constexpr double dtime = 0.05;
constexpr std::array<double, 6> box{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3};

// A game environment with a server, the creature mod and the plain kind, nothing else.
struct Game {
  engine::App app{engine::AppConfig{}};
  engine::ScriptEnv env{app, "game"};

  Game() {
    // Stepped without players: every loaded block steps.
    app.settings().set("active_area_blocks", "0");
    env.set_server(std::make_shared<engine::Server>(env, "singleplayer"));
    quillanth::mobs::load(env, engine::ModInfo{});
    // The plain entity: physical, with a logic that does nothing.
    static_cast<void>(server().registry().register_entity(
        "bench:plain",
        engine::EntityDef{.properties = {.physical = true, .collisionbox = box},
                          .factory = [] { return std::make_unique<engine::EntityLogic>(); }}));
  }
  [[nodiscard]] engine::Server& server() const { return *env.server(); }
};

// The best of a few timed runs of `work`, in nanoseconds per unit of `units`.
double best_ns_per(const std::function<void()>& work, double units, int runs = 5) {
  double best = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double per = took.count() / units;
    if (run == 0 || per < best) best = per;
  }
  return best;
}

// A node at y = 0 over area x area nodes (stone over 128 x 128 unless given), with the mob kind
// and the plain kind.
struct Ground : Game {
  const int area;

  explicit Ground(const std::string& ground = "bench:stone", int area_nodes = 128)
      : area(area_nodes) {
    engine::Registry& registry = server().registry();
    static_cast<void>(registry.register_node(ground, engine::NodeDef{}));
    static_cast<void>(quillanth::mobs::mobs_table(env).register_mob(
        "bench:mob", quillanth::mobs::MobDef{.hp_min = 10,
                                             .hp_max = 0,
                                             .collisionbox = box,
                                             .water_damage = 1,
                                             .lava_damage = 1,
                                             .disable_fall_damage = true,
                                             .type = quillanth::mobs::MobType::animal}));
    server().map().set_generator([ground](const NodePos& min, engine::BlockWriter& writer) {
      if (min.y != 0) return;
      const engine::ContentId stone = writer.content_id(ground);
      for (int z = 0; z < engine::block_size; ++z)
        for (int x = 0; x < engine::block_size; ++x)
          writer.set_content(min + NodePos{x, 0, z}, stone);
    });
    server().map().load_area(NodePos{0, -16, 0}, NodePos{area - 1, 31, area - 1});
  }

  // count entities of the kind on a grid in the middle of the ground, resting on it; the grid
  // is `width` nodes wide (most of the ground by default), or, given a second kind, the two
  // kinds take turns on it.
  void spawn(int count, const std::string& kind, std::optional<double> grid_width = std::nullopt,
             const std::string& other_kind = "") {
    const double width = grid_width.value_or(area - 32.0);
    int side = 1;
    while (side * side < count) ++side;
    const double spacing = width / side;
    const double from = (area - width) / 2;
    for (int i = 0; i < count; ++i) {
      const int column = i % side;
      const int row = i / side;
      const Vec3 pos{from + spacing * column, 1, from + spacing * row};
      const std::string& which = !other_kind.empty() && i % 2 == 1 ? other_kind : kind;
      auto added = server().objects().spawn_entity(pos, which);
      if (!added) continue;
      added->set_acceleration({0, -10, 0});
      // Long runs must not see the mobs' lifetime run out.
      if (auto* mob = dynamic_cast<quillanth::mobs::Mob*>(added->logic())) mob->lifetimer = 1e12;
    }
    server().step(dtime);  // settle onto the ground
  }

  // Nanoseconds per step.
  [[nodiscard]] double step_ns() const {
    constexpr int steps = 50;
    return best_ns_per(
        [this] {
          for (int i = 0; i < steps; ++i) server().step(dtime);
        },
        steps);
  }
};

void BM_MobStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Ground plain;
  plain.spawn(count, "bench:plain");
  Ground mobs;
  mobs.spawn(count, "bench:mob");
  for (auto _ : state) mobs.server().step(dtime);
  const double plain_ns = plain.step_ns();
  const double mob_ns = mobs.step_ns();
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_mob"] = mob_ns / count;
  state.counters["x_plain"] = mob_ns / plain_ns;
}
BENCHMARK(BM_MobStep)->ArgName("mobs")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The ground of the game's own kinds: grass wide enough for mobs 8 nodes apart with a margin,
// so that the density round each mob, and with it what a search visits, is the same at every
// count (a world's natural spawns are far sparser still).
constexpr double mob_spacing = 8;
int catalogue_area(int count) {
  int side = 1;
  while (side * side < count) ++side;
  const int nodes = static_cast<int>(side * mob_spacing) + 32;
  return (nodes + engine::block_size - 1) / engine::block_size * engine::block_size;
}

// Half sheep and half sand monsters on grass, idle or engaged with one player in the middle.
struct Catalogue : Ground {
  static constexpr double crowd_width = 16;  // every mob within 12 nodes of the middle

  Catalogue(int count, bool engaged) : Ground("default:dirt_with_grass", catalogue_area(count)) {
    env.settings().set("enable_damage", "true");
    if (!engaged) {
      spawn(count, "mobs:sheep", std::nullopt, "mobs:sand_monster");
      return;
    }
    spawn(count, "mobs:sheep", crowd_width, "mobs:sand_monster");
    const engine::Result<engine::Player*> joined = server().join("bench");
    player = joined.value();
    player->set_pos({area / 2.0, 0.5, area / 2.0});
    engine::ObjectHandle target = player->object();
    target.set_armor_groups({{"fleshy", 0}});
    for (engine::ObjectHandle o : server().objects().all_objects()) {
      auto* mob = dynamic_cast<quillanth::mobs::Mob*>(o.logic());
      if (mob == nullptr || mob->type() != quillanth::mobs::MobType::monster) continue;
      mob->do_attack(target, engine::distance(*o.pos(), player->pos()));
    }
    server().step(dtime);
  }
  void restore() const {
    if (player != nullptr) player->set_hp(engine::max_hp);
  }

  engine::Player* player = nullptr;
};

void BM_CatalogueStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool engaged = state.range(1) != 0;
  Ground plain("default:dirt_with_grass", catalogue_area(count));
  if (engaged) {
    plain.spawn(count, "bench:plain", Catalogue::crowd_width);
  } else {
    plain.spawn(count, "bench:plain");
  }
  Catalogue mobs(count, engaged);
  for (auto _ : state) {
    mobs.server().step(dtime);
    state.PauseTiming();
    mobs.restore();
    state.ResumeTiming();
  }
  const double plain_ns = plain.step_ns();
  constexpr int steps = 50;
  const double mob_ns = best_ns_per(
      [&mobs] {
        for (int i = 0; i < steps; ++i) {
          mobs.server().step(dtime);
          mobs.restore();
        }
      },
      steps);
  int attacking = 0;
  for (const engine::ObjectHandle& o : mobs.server().objects().all_objects()) {
    const auto* mob = dynamic_cast<const quillanth::mobs::Mob*>(o.logic());
    if (mob != nullptr && mob->state == quillanth::mobs::MobState::attack) ++attacking;
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_mob"] = mob_ns / count;
  state.counters["x_plain"] = mob_ns / plain_ns;
  state.counters["attacking"] = attacking;
}
BENCHMARK(BM_CatalogueStep)
    ->ArgNames({"mobs", "engaged"})
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// 4 x 4 x 4 blocks of grass from the origin.
struct Grass : Game {
  static constexpr int side = 64;
  static constexpr int cells = side * side * side;

  explicit Grass(int entities) {
    engine::Registry& registry = server().registry();
    static_cast<void>(registry.register_node("default:dirt_with_grass", engine::NodeDef{}));
    server().map().set_generator([](const NodePos& min, engine::BlockWriter& writer) {
      const engine::ContentId grass = writer.content_id("default:dirt_with_grass");
      for (int z = 0; z < engine::block_size; ++z)
        for (int y = 0; y < engine::block_size; ++y)
          for (int x = 0; x < engine::block_size; ++x)
            writer.set_content(min + NodePos{x, y, z}, grass);
    });
    server().map().load_area(NodePos{0, 0, 0}, NodePos{side - 1, side - 1, side - 1});
    // Spread evenly over the blocks, 10 by 10 by 10.
    for (int i = 0; i < entities; ++i) {
      const Vec3 pos{3.0 + 6 * (i % 10), 3.0 + 6 * (i / 10 % 10), 3.0 + 6 * (i / 100 % 10)};
      static_cast<void>(server().objects().spawn_entity(pos, "bench:plain"));
    }
    static_cast<void>(quillanth::mobs::mobs_table(env).register_spawn(
        "bench:mob", quillanth::mobs::SpawnRule{.nodes = {"default:dirt_with_grass"},
                                                .max_light = 20,
                                                .min_light = -1,
                                                .chance = 1,
                                                .active_object_count = 1'000'000,
                                                .max_height = -100}));
    rule = &server().registry().node_actions().back();
    empty = engine::NodeActionDef{.nodes = {"default:dirt_with_grass"},
                                  .chance = 1,
                                  .action = [](const NodePos&, const engine::Node&, int, int) {}};
  }

  [[nodiscard]] double pass_ns_per_node(const engine::NodeActionDef& def) const {
    engine::NodeActionScheduler& scheduler = server().node_action_scheduler();
    static_cast<void>(scheduler.run_pass(def));  // the light is computed on the first reads
    return best_ns_per([&] { benchmark::DoNotOptimize(scheduler.run_pass(def)); }, cells, 3);
  }

  const engine::NodeActionDef* rule = nullptr;
  engine::NodeActionDef empty;
};

void BM_SpawnRulePass(benchmark::State& state) {
  const int entities = static_cast<int>(state.range(0));
  Grass world(entities);
  engine::NodeActionScheduler& scheduler = world.server().node_action_scheduler();
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.run_pass(*world.rule));
  const double rule_ns = world.pass_ns_per_node(*world.rule);
  const double empty_ns = world.pass_ns_per_node(world.empty);
  state.SetItemsProcessed(state.iterations() * Grass::cells);
  state.counters["ns_per_node"] = rule_ns;
  state.counters["x_empty_action"] = rule_ns / empty_ns;
}
BENCHMARK(BM_SpawnRulePass)->ArgName("entities")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
