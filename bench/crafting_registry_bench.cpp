// The crafting mod's recipe registry: the crafting table's product list and registration,
// each against a plain baseline measured in the same run.
//
// Product list: get_craftable_items of "table" for a store of 10 stacks (trunks, planks,
// sticks, cobble, steel, coal), over the shipped game's registry and over 1,000 and 10,000
// synthetic records of 2 or 3 inputs. The baseline is a plain pass over the same records that
// looks each input key up in a prebuilt map of the store's counts: no group resolution, no
// allocation. Counter "x_plain": how many times slower one product list is than one pass.
//
// Registration: register_recipe of N records with distinct outputs into a fresh type,
// against appending the same N records to a std::vector. Counter "ns_per_record" must stay
// roughly flat as N grows (a duplicate test that scans every record would grow like N), and
// "x_plain" is the ratio to the appending.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/shipped_game.hpp"
#include "engine/core.hpp"
#include "tinkerloom2/crafting_mod.hpp"
#include "tinkerloom2/util.hpp"

namespace {

using engine::ItemStack;
using quillanth::crafting::CountMap;
using quillanth::crafting::CraftingMod;
using quillanth::crafting::Recipe;

using bench::best_ns_per_call;
using bench::ShippedGame;

ShippedGame& shipped() {
  static ShippedGame game;
  return game;
}

// The keys synthetic inputs are drawn from: the store's items, their groups, and items the
// store does not hold.
const std::vector<std::string>& input_pool() {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> keys{"default:tree",
                                  "default:wood",
                                  "default:stick",
                                  "default:cobble",
                                  "default:steel_ingot",
                                  "default:coal_lump",
                                  "wood",
                                  "tree",
                                  "stick"};
    for (int i = 0; i < 12; ++i) keys.push_back("default:absent_" + std::to_string(i));
    return keys;
  }();
  return pool;
}

// n records of 2 or 3 distinct inputs, each giving an output of its own.
std::vector<Recipe> synthetic_records(int n) {
  engine::Random random(7);
  const auto& pool = input_pool();
  std::vector<Recipe> records;
  records.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Recipe record;
    const long long inputs = random.range(2, 3);
    while (static_cast<long long>(record.input.size()) < inputs) {
      const auto key =
          static_cast<std::size_t>(random.range(0, static_cast<long long>(pool.size()) - 1));
      record.input.emplace(pool[key], random.range(1, 4));
    }
    record.output = CountMap{{"bench:made_" + std::to_string(i), random.range(1, 4)}};
    records.push_back(std::move(record));
  }
  return records;
}

// The plain pass: every input key looked up in the store's item counts, no groups.
struct PlainPass {
  std::vector<const Recipe*> records;
  std::map<std::string, long long, std::less<>> counts;

  explicit PlainPass(const quillanth::crafting::CraftingInfo& info) {
    for (const auto& record : info.recipes) records.push_back(record.get());
    for (const ItemStack& stack : bench::sample_store()) counts[stack.name()] += stack.count();
  }

  [[nodiscard]] long long run() const {
    long long craftable = 0;
    for (const Recipe* record : records) {
      long long crafts = std::numeric_limits<long long>::max();
      for (const auto& [key, need] : record->input) {
        auto have = counts.find(key);
        crafts = have == counts.end() ? 0 : std::min(crafts, have->second / need);
      }
      craftable += crafts > 0 ? 1 : 0;
    }
    return craftable;
  }
};

void products_benchmark(benchmark::State& state, CraftingMod& mod) {
  const PlainPass plain(quillanth::crafting::get_crafting_info(mod, "table"));
  const auto start = std::chrono::steady_clock::now();
  std::size_t products = 0;
  for (auto _ : state) {
    auto stacks =
        quillanth::crafting::get_craftable_items(mod, "table", bench::sample_store(), true, false);
    products = stacks.size();
    benchmark::DoNotOptimize(stacks);
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double per_list = took.count() / static_cast<double>(state.iterations());
  const int passes = std::max(10, static_cast<int>(2'000'000 / (plain.records.size() + 1)));
  const double per_pass = best_ns_per_call([&] { return plain.run(); }, passes);
  state.counters["records"] = static_cast<double>(plain.records.size());
  state.counters["products"] = static_cast<double>(products);
  state.counters["ns_per_list"] = per_list;
  state.counters["plain_ns_per_pass"] = per_pass;
  state.counters["x_plain"] = per_list / per_pass;
}

void BM_ProductsShipped(benchmark::State& state) {
  products_benchmark(state, shipped().crafting());
}
BENCHMARK(BM_ProductsShipped)->Unit(benchmark::kMicrosecond);

void BM_ProductsSynthetic(benchmark::State& state) {
  CraftingMod mod(shipped().env());
  for (Recipe& record : synthetic_records(static_cast<int>(state.range(0)))) {
    quillanth::crafting::register_recipe(mod, "table", std::move(record));
  }
  products_benchmark(state, mod);
}
BENCHMARK(BM_ProductsSynthetic)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The registration baseline: the records appended one by one, as registration gets them,
// without knowing their number beforehand.
std::size_t append_all(const std::vector<Recipe>& records) {
  std::vector<Recipe> appended;
  // NOLINTNEXTLINE(performance-inefficient-vector-operation)
  for (const Recipe& record : records) appended.push_back(record);
  return appended.size();
}

void BM_Register(benchmark::State& state) {
  const std::vector<Recipe> records = synthetic_records(static_cast<int>(state.range(0)));
  engine::ScriptEnv& env = shipped().env();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CraftingMod mod(env);
    for (const Recipe& record : records) quillanth::crafting::register_recipe(mod, "bench", record);
    benchmark::DoNotOptimize(mod.type);
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double per_record =
      took.count() / static_cast<double>(state.iterations()) / static_cast<double>(records.size());
  const double plain = best_ns_per_call([&] { return append_all(records); },
                                        std::max(3, static_cast<int>(400'000 / records.size()))) /
                       static_cast<double>(records.size());
  state.counters["ns_per_record"] = per_record;
  state.counters["plain_ns_per_record"] = plain;
  state.counters["x_plain"] = per_record / plain;
}
BENCHMARK(BM_Register)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
