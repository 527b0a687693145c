// Saving 1,000 changed blocks into world.sqlite and loading them back, against writing the
// same record bytes to a plain file (and reading them back) in the same run.
//
// The storage benchmarks carry a counter "x_plain_file": how many times slower the database
// path is than the plain file with the same bytes; the load also "x_plain_uncompress", against
// reading that file and unpacking every record in it. Both sides sync to disk: a save commits
// with synchronous=FULL, and the plain write ends with fsync, so the ratio is the cost of the
// encoding, compression and transaction, not of durability itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/auth.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Map;
using engine::Node;
using engine::NodePos;

constexpr int blocks_per_side = 10;  // 10^3 = 1,000 blocks
constexpr int block_count = blocks_per_side * blocks_per_side * blocks_per_side;
const NodePos region_min{0, 0, 0};
const NodePos region_max{blocks_per_side * engine::block_size - 1,
                         blocks_per_side* engine::block_size - 1,
                         blocks_per_side* engine::block_size - 1};

fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "quillanth-bench-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  ENGINE_ASSERT(made != nullptr);
  return fs::path(made);
}

// A world folder with 1,000 loaded blocks of mixed content: a few node kinds, params, and a
// chest with metadata and a timer in every block.
struct World {
  fs::path dir = make_temp_dir();
  engine::Registry registry;
  engine::Log log;
  engine::Settings settings;
  engine::PrivilegeRegistry privileges;
  engine::AuthHandler auth{privileges, settings, "singleplayer"};
  std::map<std::string, engine::PlayerRecord> players;
  Map map{registry, log};
  std::unique_ptr<engine::WorldStorage> storage = std::make_unique<engine::WorldStorage>(dir, log);
  int round = 0;

  World() {
    for (const char* name : {"bench:stone", "bench:dirt", "bench:ore", "bench:chest"}) {
      static_cast<void>(registry.register_node(name, engine::NodeDef{}));
    }
    map.load_area(region_min, region_max);
    for (const NodePos& bp : map.loaded_blocks()) {
      const NodePos min = engine::block_min_of(bp);
      for (int i = 0; i < engine::block_volume; i += 3) {
        const NodePos p = engine::Block::pos_of(bp, i);
        const char* name = (p.y & 7) < 5       ? "bench:stone"
                           : ((p.x ^ p.z) & 1) ? "bench:dirt"
                                               : "bench:ore";
        map.swap_node(p, Node{name, 0, static_cast<std::uint8_t>(i & 3)},
                      engine::SwapParam1::replace);
      }
      static_cast<void>(map.set_node(min, Node{"bench:chest", 0, 0}));
      engine::MetaHandle meta = map.meta(min);
      meta.set_text("infotext", "Chest");
      meta.inventory()->set_size("main", 32);
      map.timer(min).start(10);
    }
  }
  ~World() {
    storage.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Changes one node in every block, so every block is saved again.
  void change_every_block() {
    ++round;
    for (const NodePos& bp : map.loaded_blocks()) {
      map.swap_node(engine::block_min_of(bp) + NodePos{1, 0, 0},
                    Node{"bench:ore", 0, static_cast<std::uint8_t>(round)});
    }
  }

  engine::SaveContent content() {
    engine::SaveContent c;
    c.map = &map;
    c.auth = &auth;
    c.players = &players;
    return c;
  }

  // The bytes a save writes, block by block.
  std::vector<std::string> records() const {
    std::vector<std::string> out;
    for (const NodePos& bp : map.loaded_blocks()) {
      out.push_back(
          engine::encode_block_record(map.find_block(bp), map.timers_current_at(bp), {}, registry));
    }
    return out;
  }
};

void write_plain(const fs::path& file, const std::vector<std::string>& records) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ENGINE_ASSERT(fd >= 0);
  for (const std::string& r : records) {
    ENGINE_ASSERT(::write(fd, r.data(), r.size()) == static_cast<ssize_t>(r.size()));
  }
  ENGINE_ASSERT(::fsync(fd) == 0);
  ::close(fd);
}

std::string read_plain(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Reads the file of records back and unpacks every record's zlib stream, as a loader that
// stored the records in a plain file would.
std::size_t read_and_uncompress(const fs::path& file, const std::vector<std::string>& records) {
  const std::string all = read_plain(file);
  std::string body;
  std::size_t at = 0;
  std::size_t unpacked = 0;
  for (const std::string& r : records) {
    std::size_t stream = at + 1;  // after the version byte and the size varint
    std::uint64_t size = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = static_cast<unsigned char>(all[stream++]);
      size |= std::uint64_t(b & 0x7f) << shift;
      if ((b & 0x80) == 0) break;
    }
    body.resize(size);
    uLongf body_size = size;
    const int rc = uncompress(reinterpret_cast<Bytef*>(body.data()), &body_size,
                              reinterpret_cast<const Bytef*>(all.data() + stream),
                              static_cast<uLong>(at + r.size() - stream));
    ENGINE_ASSERT(rc == Z_OK && body_size == size);
    unpacked += body_size;
    at += r.size();
  }
  return unpacked;
}

// Milliseconds of the best of a few runs.
template <class Fn>
double best_ms(Fn&& fn) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (run == 0 || took.count() < best) best = took.count();
  }
  return best;
}

void set_ratio(benchmark::State& state, double ms_per_iteration, double plain_ms) {
  state.counters["ms_per_1000_blocks"] = ms_per_iteration;
  state.counters["plain_file_ms"] = plain_ms;
  state.counters["x_plain_file"] = ms_per_iteration / plain_ms;
  state.SetItemsProcessed(state.iterations() * block_count);
}

void BM_SaveChangedBlocks(benchmark::State& state) {
  World world;
  double took_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.change_every_block();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto saved = world.storage->save(world.content());
    took_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ENGINE_ASSERT(saved.ok() && saved->blocks_written == block_count);
  }
  const std::vector<std::string> records = world.records();
  const double plain = best_ms([&] { write_plain(world.dir / "plain.bin", records); });
  set_ratio(state, took_ms / static_cast<double>(state.iterations()), plain);
}
BENCHMARK(BM_SaveChangedBlocks)->Unit(benchmark::kMillisecond);

void BM_LoadBlocks(benchmark::State& state) {
  World world;
  ENGINE_ASSERT(world.storage->save(world.content()).ok());
  double took_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Registry registry;
    Map map(registry, world.log);
    engine::WorldStorage storage(world.dir, world.log);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    ENGINE_ASSERT(storage.load_blocks(map, nullptr).ok());
    took_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ENGINE_ASSERT(map.all_blocks().size() == static_cast<std::size_t>(block_count));
  }
  const std::vector<std::string> records = world.records();
  write_plain(world.dir / "plain.bin", records);
  const double plain =
      best_ms([&] { benchmark::DoNotOptimize(read_plain(world.dir / "plain.bin")); });
  const double ms = took_ms / static_cast<double>(state.iterations());
  set_ratio(state, ms, plain);
  // The same read, and every record unpacked.
  const double unpacked = best_ms(
      [&] { benchmark::DoNotOptimize(read_and_uncompress(world.dir / "plain.bin", records)); });
  state.counters["plain_uncompress_ms"] = unpacked;
  state.counters["x_plain_uncompress"] = ms / unpacked;
}
BENCHMARK(BM_LoadBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
