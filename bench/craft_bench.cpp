// Matching a full 3 by 3 craft grid against 1,000 shaped records, against a plain loop over
// the same 1,000 records that compares their 9 cell texts with the grid's 9 names, measured in
// the same run.
//
// The records differ only in their last cell and the grid matches the last record, so both
// sides look at every record and every cell: the worst case of a scan. The matching
// benchmarks carry a counter "x_plain": how many times slower one query is than one pass of
// the plain loop.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "engine/craft.hpp"
#include "engine/registry.hpp"

namespace {

using engine::CraftDef;
using engine::CraftQuery;
using engine::ItemStack;

constexpr int record_count = 1000;
constexpr int cells = 9;
// Aliases registered beside the items, so alias lookups do not run on an empty table.
constexpr int alias_count = 32;

std::string material(int i) {
  return "bench:material_0" + std::to_string(i);
}

std::string last_cell(int record) {
  return "bench:last_cell_" + std::to_string(record);
}

using Pattern = std::array<std::string, cells>;

// Record r: the eight materials, then its own last cell; with groups, the first cell is a
// group every material belongs to.
Pattern pattern_of(int record, bool group_first) {
  Pattern cells_of{};
  for (int i = 0; i < cells - 1; ++i) cells_of[static_cast<std::size_t>(i)] = material(i);
  if (group_first) cells_of[0] = "group:bench_stuff";
  cells_of[cells - 1] = last_cell(record);
  return cells_of;
}

struct Book {
  engine::Registry registry;
  CraftQuery grid{.method = engine::CraftMethod::normal, .width = 3, .items = {}};

  explicit Book(bool group_first) {
    for (int i = 0; i < cells - 1; ++i) {
      engine::ItemDef def;
      def.groups = {{"bench_stuff", 1}};
      static_cast<void>(registry.register_craft_item(material(i), def));
    }
    for (int i = 0; i < alias_count; ++i) {
      static_cast<void>(
          registry.register_alias("bench:old_name_" + std::to_string(i), material(i % 8)));
    }
    for (int r = 0; r < record_count; ++r) {
      const Pattern p = pattern_of(r, group_first);
      CraftDef def{.output = "bench:made_" + std::to_string(r),
                   .rows = {{p[0], p[1], p[2]}, {p[3], p[4], p[5]}, {p[6], p[7], p[8]}}};
      static_cast<void>(registry.recipes().add(std::move(def)));
    }
    for (int i = 0; i < cells - 1; ++i) grid.items.emplace_back(material(i), 1);
    grid.items.emplace_back(last_cell(record_count - 1), 1);
  }
};

// The plain loop: the records as arrays of texts, all 9 compared with the grid's names.
int plain_scan(const std::vector<Pattern>& records, const Pattern& grid) {
  int found = -1;
  for (std::size_t r = 0; r < records.size(); ++r) {
    bool same = true;
    for (std::size_t c = 0; c < cells; ++c) same = (records[r][c] == grid[c]) && same;
    if (same) found = static_cast<int>(r);
  }
  return found;
}

struct PlainBook {
  std::vector<Pattern> records;
  Pattern grid{};
  PlainBook() {
    for (int r = 0; r < record_count; ++r) records.push_back(pattern_of(r, false));
    grid = pattern_of(record_count - 1, false);
  }
};

// Nanoseconds per pass of the plain loop, best of a few timed runs.
double plain_ns_per_pass() {
  const PlainBook book;
  constexpr int passes = 2000;
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(plain_scan(book.records, book.grid));
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double per_pass = took.count() / passes;
    if (run == 0 || per_pass < best) best = per_pass;
  }
  return best;
}

void BM_PlainLoop(benchmark::State& state) {
  const PlainBook book;
  for (auto _ : state) benchmark::DoNotOptimize(plain_scan(book.records, book.grid));
  state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

void match_benchmark(benchmark::State& state, bool group_first) {
  const Book book(group_first);
  const std::string expected = "bench:made_" + std::to_string(record_count - 1);
  if (book.registry.recipes().craft_query(book.grid, book.registry).result.item.name() !=
      expected) {
    state.SkipWithError("the grid does not make the last record's output");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(book.registry.recipes().craft_query(book.grid, book.registry));
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double per_query = took.count() / static_cast<double>(state.iterations());
  const double plain = plain_ns_per_pass();
  state.SetItemsProcessed(state.iterations() * record_count);
  state.counters["ns_per_query"] = per_query;
  state.counters["plain_ns_per_pass"] = plain;
  state.counters["x_plain"] = per_query / plain;
}

// Every cell by name.
void BM_MatchFullGridByName(benchmark::State& state) {
  match_benchmark(state, false);
}
BENCHMARK(BM_MatchFullGridByName)->Unit(benchmark::kMicrosecond);

// The first cell of every record is a group cell.
void BM_MatchFullGridWithGroupCell(benchmark::State& state) {
  match_benchmark(state, true);
}
BENCHMARK(BM_MatchFullGridWithGroupCell)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
