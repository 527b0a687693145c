// What the benchmarks of the real game share: the shipped game on a world in a temporary
// folder, past its first step, and the best-of-runs timing of a baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/server.hpp"
#include "temp_game.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace bench {

class ShippedGame {
 public:
  ShippedGame() : game_("quillanth") { server().step(0.1); }

  [[nodiscard]] engine::ScriptEnv& env() { return game_.env(); }
  [[nodiscard]] engine::Server& server() { return game_.server(); }
  [[nodiscard]] quillanth::crafting::CraftingMod& crafting() {
    return quillanth::crafting::crafting_mod(env());
  }

 private:
  TempGame game_;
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
