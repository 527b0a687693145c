// The craft guide's recipe index: building crafts_for (recipe and usage) from R = 100, 1,000
// and 5,000 nine-cell records, a third of the cells group entries, over 10,000 items in 2,000
// groups of 5, against one listing pass (RecipeStore::listings) over the same store, measured
// in the same run. The group index is the groups module's, built beforehand, as in the game.
//
// Outputs run over all 10,000 items. Ingredients come in two spreads, drawn evenly with a fixed
// seed: "materials", from the first 1,000 items and their 200 groups, as content tends to make
// many things from few materials; and "spread", from every item and every group, where nearly
// every ingredient of the first records is an item seen for the first time.
//
// Counter "x_plain": how many times slower one index build is than one listing pass. It
// should stay a small constant; a ratio that grows with R shows an items x records product.
// The ratio follows the share of usage lists a record opens: each item named for the first
// time costs one list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/craft.hpp"
#include "engine/registry.hpp"
#include "thread_cpu_time.hpp"
#include "trovelle/registration.hpp"

namespace {

constexpr int item_count = 10000;
constexpr int group_size = 5;
constexpr int material_count = 1000;

std::string item(int i) {
  return "bench:item_" + std::to_string(i);
}

std::string group(int g) {
  return "g" + std::to_string(g);
}

struct Store {
  engine::Registry registry;
  quillanth::trovelle::GroupMembers groups;

  Store(int records, bool spread) {
    for (int i = 0; i < item_count; ++i) {
      engine::ItemDef def;
      def.description = "Item " + std::to_string(i);
      def.groups = {{group(i / group_size), 1}};
      ENGINE_ASSERT(registry.register_craft_item(item(i), def).ok());
      groups[group(i / group_size)].push_back(item(i));
    }
    const int ingredients = spread ? item_count : material_count;
    engine::Random random(7);
    const auto draw = [&random](int count) { return static_cast<int>(random.range(0, count - 1)); };
    for (int r = 0; r < records; ++r) {
      std::vector<std::vector<std::string>> rows(3);
      for (int c = 0; c < 9; ++c) {
        // Cells 2, 5 and 8 name a group; the others an item.
        const std::string cell =
            c % 3 == 2 ? "group:" + group(draw(ingredients / group_size)) : item(draw(ingredients));
        rows[static_cast<std::size_t>(c / 3)].push_back(cell);
      }
      ENGINE_ASSERT(registry.recipes()
                        .add({.output = item(r % item_count) + " 2", .rows = std::move(rows)})
                        .ok());
    }
  }
};

// Each iteration builds the index and then makes one listing pass, each timed on its own, so
// both see the same load on the machine. What they made is freed outside the timed spans: the
// game builds the index once and keeps it.
void BM_BuildIndex(benchmark::State& state) {
  const bool spread = state.range(1) != 0;
  const Store store(static_cast<int>(state.range(0)), spread);
  std::size_t usage_items = 0;
  double building = 0;
  double listing = 0;
  for (auto _ : state) {
    const double start = bench::thread_cpu_ns();
    quillanth::trovelle::CraftsFor index = quillanth::trovelle::build_crafts_for(
        store.registry.recipes(), store.registry, store.groups);
    const double built = bench::thread_cpu_ns();
    std::vector<engine::CraftListing> listings = store.registry.recipes().listings(store.registry);
    const double listed = bench::thread_cpu_ns();
    benchmark::DoNotOptimize(index);
    benchmark::DoNotOptimize(listings);
    usage_items = index.usage.size();
    building += built - start;
    listing += listed - built;
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(spread ? "spread" : "materials");
  state.counters["usage_items"] = static_cast<double>(usage_items);
  state.counters["ns_per_build"] = building / runs;
  state.counters["listing_ns_per_pass"] = listing / runs;
  state.counters["x_plain"] = building / listing;
}
BENCHMARK(BM_BuildIndex)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}})
    ->ArgNames({"records", "spread"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
