// Reading serialized values back, against a plain scan of the same text in the same run.
//
// The text is a list of small records like those mods store (names, counts, fractions, flags,
// a nested list), at about 100 KB and 1 MB. The plain scan walks every byte once the way any
// reader of the text must at least, following strings and their escapes and counting the
// table braces, and allocates nothing. The counter "x_plain_scan" is how many times slower
// deserialize is; a reader that is linear in the text keeps it the same at both sizes.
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
  // Each record writes to about as many bytes as the first few do on average.
  Table sample;
  for (int i = 1; i <= 100; ++i) sample.set(i, record(i));
  const std::size_t per_record = engine::serialize(sample).size() / 100;
  Table list;
  const int count = static_cast<int>(bytes / per_record) + 1;
  for (int i = 1; i <= count; ++i) list.set(i, record(i));
  return engine::serialize(list);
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
// machine; the ratio is of their sums.
void BM_Deserialize(benchmark::State& state) {
  const std::string text = records_text(static_cast<std::size_t>(state.range(0)));
  double read_ns = 0;
  double plain_ns = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::optional<Value> value = engine::deserialize(text);
    read_ns += ns_since(start);
    ENGINE_ASSERT(value.has_value());
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plain_scan(text));
    plain_ns += ns_since(start);
    value.reset();
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["ms_per_read"] = read_ns / runs / 1e6;
  state.counters["plain_scan_ms"] = plain_ns / runs / 1e6;
  state.counters["x_plain_scan"] = read_ns / plain_ns;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Deserialize)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
