// The inventory screen's item filter: the list-building step of apply_filter over N = 150,
// 1,000 and 10,000 listable items (a third in group wood, a third in group stick, a sixth in
// both), for the filters "", "wood" and "group:stick,wood", against a plain pass over the
// same item list measured in the same run: lower-case each name and description, test each for
// the filter as a substring, collect the names and sort them.
//
// Counter "x_plain": how many times slower one filter run is than one plain pass. It should
// stay flat as N grows; a ratio that grows shows per-item lookups or copies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/registry.hpp"
#include "thread_cpu_time.hpp"
#include "trovelle/form_builder.hpp"

namespace {

constexpr std::array<const char*, 3> filters{"", "wood", "group:stick,wood"};

// N listable items: "bench:wood_block_<i>" in group wood, "bench:stick_<i>" in group stick,
// "bench:thing_<i>" in neither; every other wood item is in group stick too.
struct Items {
  engine::Registry registry;
  explicit Items(int n) {
    for (int i = 0; i < n; ++i) {
      engine::ItemDef def;
      std::string name;
      switch (i % 3) {
        case 0:
          name = "bench:wood_block_" + std::to_string(i);
          def.description = "Wooden Block " + std::to_string(i);
          def.groups = {{"wood", 1}, {"flammable", 2}};
          if (i % 2 == 0) def.groups["stick"] = 1;
          break;
        case 1:
          name = "bench:stick_" + std::to_string(i);
          def.description = "Stick " + std::to_string(i);
          def.groups = {{"stick", 1}};
          break;
        default:
          name = "bench:thing_" + std::to_string(i);
          def.description = "Some Thing " + std::to_string(i);
          break;
      }
      ENGINE_ASSERT(registry.register_craft_item(name, def).ok());
    }
  }
};

std::vector<std::string> plain_pass(const std::vector<const engine::ItemDef*>& items,
                                    const std::string& filter) {
  std::vector<std::string> found;
  for (const engine::ItemDef* def : items) {
    const std::string name = engine::to_lower(def->name);
    const std::string description = engine::to_lower(def->description);
    if (engine::contains_text(name, filter) || engine::contains_text(description, filter)) {
      found.push_back(def->name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Each iteration runs the filter and then one plain pass, each timed on its own, so both see the
// same load on the machine.
void BM_Filter(benchmark::State& state) {
  const Items items(static_cast<int>(state.range(0)));
  const std::string filter = filters[static_cast<std::size_t>(state.range(1))];
  const std::string lower = engine::to_lower(filter);
  const quillanth::trovelle::CraftIndex no_recipes;
  const auto& listing = items.registry.items();
  std::size_t listed = 0;
  double filtering = 0;
  double plain = 0;
  for (auto _ : state) {
    const double start = bench::thread_cpu_ns();
    std::vector<std::string> found =
        quillanth::trovelle::filtered_items(listing, filter, true, no_recipes);
    const double filtered = bench::thread_cpu_ns();
    std::vector<std::string> baseline = plain_pass(listing, lower);
    const double passed = bench::thread_cpu_ns();
    listed = found.size();
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(baseline);
    filtering += filtered - start;
    plain += passed - filtered;
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(filter.empty() ? "\"\"" : filter);
  state.counters["listed"] = static_cast<double>(listed);
  state.counters["ns_per_filter"] = filtering / runs;
  state.counters["plain_ns_per_pass"] = plain / runs;
  state.counters["x_plain"] = filtering / plain;
}
BENCHMARK(BM_Filter)
    ->ArgsProduct({{150, 1000, 10000}, {0, 1, 2}})
    ->ArgNames({"items", "filter"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
