// Reading serialized values back, against a plain scan of the same text in the same run.
//
// Two texts of about 100 KB and 1 MB each: a list of small records like those mods store
// (names, counts, fractions, flags, a nested list), and one flat table of named numbers, the
// shape whose reading grew with the square of its size. The plain scan walks every byte once
// the way any reader of the text must at least, following strings and their escapes and
// counting the table braces, and allocates nothing. The counter "x_plain_scan" is how many
// times slower deserialize is; a reader that is linear in the text keeps it the same at both
// sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core.hpp"
#include "engine/value.hpp"

namespace {

using engine::Table;
using engine::Value;

// A serialized list of records of about `bytes` bytes.
std::string records_text(std::size_t bytes) {
  const auto record = [](int i) {
    Table r;
    r.set("name", "quillanth:item_" + std::to_string(i));
    r.set("count", i % 99 + 1);
    r.set("wear", (i % 7) / 8.0);
    r.set("tamed", i % 3 == 0);
    r.set("owner name", "player \"" + std::to_string(i % 13) + "\"\n");
    Table tags;
    tags.set(1, "a.png");
    tags.set(2, i);
    r.set("textures", std::move(tags));
    return r;
  };
  // Each record writes to about as many bytes as the first hundred do on average.
  Table sample;
  for (int i = 1; i <= 100; ++i) sample.set(i, record(i));
  const std::size_t per_record = engine::serialize(sample).size() / 100;
  Table list;
  const int count = static_cast<int>(bytes / per_record) + 1;
  for (int i = 1; i <= count; ++i) list.set(i, record(i));
  return engine::serialize(list);
}

// A serialized table of about `bytes` bytes of entries "k<i> = <i>", written directly: a table
// that large takes Table::set a long time to build.
std::string flat_text(std::size_t bytes) {
  std::string text = "return {";
  for (int i = 1; text.size() < bytes; ++i) {
    if (i > 1) text += ", ";
    text += "k" + std::to_string(i) + " = " + std::to_string(i % 1000);
  }
  return text + "}";
}

// Touches every byte: string state, escapes and brace depth; gives a count so nothing is
// optimised away.
std::size_t plain_scan(std::string_view text) {
  std::size_t tables = 0;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
      ++tables;
    } else if (c == '}') {
      --depth;
    }
  }
  return tables + static_cast<std::size_t>(depth);
}

double ns_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration reads the text and then scans it plainly, so both see the same load of the
// machine; the ratio is of the fastest iteration of each, which a busy machine disturbs least.
// range(0): the text's size in bytes; range(1): 0 for the records, 1 for the flat table.
void BM_Deserialize(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string text = state.range(1) == 0 ? records_text(bytes) : flat_text(bytes);
  double read_ns = 0;
  double best_read_ns = 0;
  double best_plain_ns = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::optional<Value> value = engine::deserialize(text);
    const double took = ns_since(start);
    read_ns += took;
    ENGINE_ASSERT(value.has_value());
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plain_scan(text));
    const double plain = ns_since(start);
    if (best_read_ns == 0 || took < best_read_ns) best_read_ns = took;
    if (best_plain_ns == 0 || plain < best_plain_ns) best_plain_ns = plain;
    value.reset();
    state.ResumeTiming();
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["ms_per_read"] = read_ns / static_cast<double>(state.iterations()) / 1e6;
  state.counters["best_read_ms"] = best_read_ns / 1e6;
  state.counters["best_plain_scan_ms"] = best_plain_ns / 1e6;
  state.counters["x_plain_scan"] = best_read_ns / best_plain_ns;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Deserialize)
    ->ArgNames({"bytes", "flat"})
    ->ArgsProduct({{100 << 10, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
