// What the benchmarks of the real game share: the shipped game on a world in a temporary
// folder, past its first step, and the best-of-runs timing of a baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "builtin/scripts.hpp"
#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/items.hpp"
#include "engine/server.hpp"
#include "games/quillanth/catalogue.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace bench {

class ShippedGame {
 public:
  ShippedGame() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "quillanth-bench-XXXXXX").string();
    ENGINE_ASSERT(mkdtemp(pattern.data()) != nullptr);
    root_ = pattern;
    const fs::path world = root_ / "world";
    fs::create_directories(world);
    std::ofstream(world / "world.conf") << "gameid = quillanth\nseed = 1\n";
    engine::AppConfig config;
    config.root = QUILLANTH_ROOT;
    config.data = root_ / "data";
    config.seed = 1;
    config.scripts = builtin::scripts();
    config.mods = quillanth::mods();
    app_ = std::make_unique<engine::App>(std::move(config));
    const fs::path game = fs::path(QUILLANTH_ROOT) / "games" / "quillanth";
    auto started = app_->start_game({"quillanth", game, world, "singleplayer"});
    ENGINE_ASSERT(started.ok());
    env_ = std::move(started).value();
    env_->server()->step(0.1);
  }
  ~ShippedGame() {
    env_.reset();
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ShippedGame(const ShippedGame&) = delete;
  ShippedGame& operator=(const ShippedGame&) = delete;

  [[nodiscard]] engine::ScriptEnv& env() { return *env_; }
  [[nodiscard]] engine::Server& server() { return *env_->server(); }
  [[nodiscard]] quillanth::crafting::CraftingMod& crafting() {
    return quillanth::crafting::crafting_mod(*env_);
  }

 private:
  std::filesystem::path root_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

// A crafting table's store of ten stacks: trunks, planks, sticks, cobble, steel and coal.
inline const std::vector<engine::ItemStack>& sample_store() {
  static const std::vector<engine::ItemStack> stacks{
      engine::ItemStack("default:tree", 20),       engine::ItemStack("default:jungletree", 10),
      engine::ItemStack("default:wood", 64),       engine::ItemStack("default:junglewood", 30),
      engine::ItemStack("default:stick", 40),      engine::ItemStack("default:stick", 20),
      engine::ItemStack("default:cobble", 99),     engine::ItemStack("default:cobble", 30),
      engine::ItemStack("default:steel_ingot", 9), engine::ItemStack("default:coal_lump", 15),
  };
  return stacks;
}

// Nanoseconds per call of fn, best of a few timed runs.
template <class Fn>
double best_ns_per_call(Fn fn, int calls) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(fn());
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double per_call = took.count() / calls;
    if (run == 0 || per_call < best) best = per_call;
  }
  return best;
}

}  // namespace bench
