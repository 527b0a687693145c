#include "engine/storage.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/settings.hpp"
#include "testkit/storage_kit.hpp"

namespace {

using engine::Block;
using engine::ItemStack;
using engine::LogLevel;
using engine::Node;
using engine::NodePos;
using engine::Vec3;
using ::testing::IsEmpty;
using testkit::StoredGame;
using testkit::WorldFolder;

// Sets one field of every node of a block.
template <class Field, class Value>
void fill_cells(Block& block, Field engine::NodeCell::*field, Value value) {
  for (engine::NodeCell& cell : block.cells) cell.*field = static_cast<Field>(value);
}

// An entity that keeps what its activation was told; its static data never changes.
class Sleeper : public engine::EntityLogic {
 public:
  void activate(const std::string& /*static_data*/, double seconds_stored) override {
    seconds = seconds_stored;
  }
  [[nodiscard]] std::string static_data() const override { return "asleep"; }
  double seconds = -1;
};

// The test game's nodes; the "updated" version renames the stone through a forced alias, as a
// game does when it replaces a node between two runs.
void load_nodes(engine::ScriptEnv& env, const engine::ModInfo&) {
  engine::Registry& registry = env.server()->registry();
  ENGINE_ASSERT(registry.register_node("test:stone", {}).ok());
  ENGINE_ASSERT(registry.register_node("test:chest", {}).ok());
  ENGINE_ASSERT(registry.register_craft_item("test:coin", {}).ok());
  ENGINE_ASSERT(
      registry
          .register_entity("test:sleeper", {.properties = {.physical = false},
                                            .factory = [] { return std::make_unique<Sleeper>(); }})
          .ok());
}

void load_nodes_updated(engine::ScriptEnv& env, const engine::ModInfo&) {
  engine::Registry& registry = env.server()->registry();
  ENGINE_ASSERT(registry.register_node("test:granite", {}).ok());
  ENGINE_ASSERT(registry.register_node("test:chest", {}).ok());
  ENGINE_ASSERT(registry.register_craft_item("test:gold", {}).ok());
  ENGINE_ASSERT(registry.register_forced_alias("test:stone", "test:granite").ok());
  ENGINE_ASSERT(registry.register_forced_alias("test:coin", "test:gold").ok());
}

testkit::TestGameOptions options() {
  testkit::TestGameOptions o;
  o.game_mods = {{.name = "nodes", .depends = {}, .optional_depends = {}}};
  o.mods = {{"nodes", load_nodes}};
  return o;
}

// A test's world: a folder and a first game on it with the area around the origin loaded.
struct World {
  WorldFolder folder{options()};
  std::unique_ptr<StoredGame> game = folder.start();
  engine::Server& server() { return game->server(); }
  engine::Map& map() { return game->server().map(); }
  World() { map().load_area({-16, -16, -16}, {31, 15, 15}); }
};

// Raw access to world.sqlite for checking and damaging rows, the way another tool would.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
  }
  ~RawDb() { sqlite3_close(db_); }
  // Runs one statement with text parameters; gives the first column of the first row.
  std::optional<std::string> query(const char* sql, const std::vector<std::string>& params = {}) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    for (std::size_t i = 0; i < params.size(); ++i) {
      sqlite3_bind_text(s, int(i + 1), params[i].data(), int(params[i].size()), SQLITE_TRANSIENT);
    }
    std::optional<std::string> out;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 0));
      out = std::string(data, std::size_t(sqlite3_column_bytes(s, 0)));
    }
    EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    return out;
  }
  std::optional<std::string> block_bytes(const NodePos& block_pos) {
    return query("SELECT data FROM blocks WHERE pos = ?1",
                 {std::to_string(engine::pos_key(block_pos))});
  }
  void set_block_bytes(const NodePos& block_pos, const std::string& bytes) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db_, "UPDATE blocks SET data = ?2 WHERE pos = ?1", -1, &s, nullptr),
        SQLITE_OK);
    sqlite3_bind_int64(s, 1, engine::pos_key(block_pos));
    sqlite3_bind_blob(s, 2, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }

 private:
  sqlite3* db_ = nullptr;
};

// --- The block record -------------------------------------------------------------------

// A record body written by hand, as an earlier version wrote it, and packed into a record.
struct HandRecord {
  std::string body;
  void varint(std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) body.push_back(static_cast<char>((v & 0x7f) | 0x80));
    body.push_back(static_cast<char>(v));
  }
  void f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(bits >> (8 * i)));
  }
  void text(const std::string& t) {
    varint(t.size());
    body += t;
  }
  // The version byte, the body size and the zlib stream of the body.
  [[nodiscard]] std::string pack(std::uint8_t version) const {
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(
        compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                 reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size())),
        Z_OK);
    packed.resize(size);
    HandRecord head;
    head.body.push_back(static_cast<char>(version));
    head.varint(body.size());
    return head.body + packed;
  }
};

TEST(BlockRecord, RoundTripsNodesParamsMetadataInventoriesTimersAndObjects) {
  engine::Registry registry;
  ASSERT_TRUE(registry.register_node("test:stone", {}).ok());
  ASSERT_TRUE(registry.register_craft_item("test:coin", {}).ok());
  Block block;
  block.cells[0].content = registry.content_id("test:stone");
  block.cells[1].content = registry.content_id("gone:thing");  // no longer registered
  block.cells[4095].content = engine::content_ignore;
  block.cells[0].param1 = 15;
  block.cells[4095].param2 = 255;
  engine::NodeMeta meta(&registry);
  meta.set_number("fuel", std::numeric_limits<double>::infinity());
  meta.set_number("cold", -std::numeric_limits<double>::infinity());
  meta.set_text("owner", "ann\nline two");
  meta.inventory().set_size("main", 3);
  meta.inventory().set_size("grid", 4);
  meta.inventory().set_width("grid", 2);
  ASSERT_TRUE(meta.inventory().set_stack("main", 2, ItemStack("test:coin", 7)));
  ASSERT_TRUE(meta.inventory().set_stack("grid", 0, ItemStack("test:stone", 1)));
  block.meta.emplace(1, meta);
  block.timers[1] = {10.5, 3.25};
  // Stored at a game time, and active when saved.
  const std::vector<engine::StoredObject> objects = {{"test:mob", {1.5, -2, 3}, "hp=3", 7.25},
                                                     {"__builtin:item", {0, 0, 0}, "", {}}};

  const std::string bytes = engine::encode_block_record(&block, 42.5, objects, registry);
  auto decoded = engine::decode_block_record(bytes, registry);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  ASSERT_TRUE(decoded->block.has_value());
  const Block& back = *decoded->block;
  EXPECT_EQ(back.cells, block.cells);
  EXPECT_EQ(registry.content_name(back.cells[1].content), "gone:thing");
  ASSERT_EQ(back.meta.count(1), 1u);
  EXPECT_EQ(back.meta.at(1).fields(), meta.fields());
  EXPECT_TRUE(std::isinf(back.meta.at(1).number("fuel")));
  EXPECT_LT(back.meta.at(1).number("cold"), 0);
  EXPECT_EQ(back.meta.at(1).inventory(), meta.inventory());
  EXPECT_EQ(back.meta.at(1).inventory().width("grid"), 2);
  EXPECT_EQ(back.timers, block.timers);
  EXPECT_EQ(decoded->stored_at, 42.5);
  EXPECT_EQ(decoded->objects, objects);
}

TEST(BlockRecord, TimersThatCouldNotBeReadBackAreLeftOutWithAnError) {
  engine::Registry registry;
  engine::Log log;
  Block block;
  block.timers[0] = {std::numeric_limits<double>::infinity(), 0};
  block.timers[1] = {4, 1};
  block.timers[2] = {3, -1};
  const std::string bytes =
      engine::encode_block_record(&block, 0, {}, registry, &log, engine::NodePos{1, 0, 0});
  auto decoded = engine::decode_block_record(bytes, registry);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  ASSERT_TRUE(decoded->block.has_value());
  EXPECT_EQ(decoded->block->timers, (std::map<int, engine::NodeTimer>{{1, {4, 1}}}));
  EXPECT_EQ(log.texts(engine::LogLevel::error),
            (std::vector<std::string>{
                "The node timer at (16,0,0) is not saved: timeout inf, elapsed 0 cannot be read "
                "back.",
                "The node timer at (18,0,0) is not saved: timeout 3, elapsed -1 cannot be read "
                "back."}));
}

TEST(BlockRecord, BlockOfOneNodeThroughoutRoundTripsWithItsMetadataAndTimers) {
  engine::Registry registry;
  ASSERT_TRUE(registry.register_node("test:stone", {}).ok());
  Block block;
  fill_cells(block, &engine::NodeCell::content, registry.content_id("test:stone"));
  fill_cells(block, &engine::NodeCell::param1, 14);
  fill_cells(block, &engine::NodeCell::param2, 3);
  block.meta.emplace(7, engine::NodeMeta(&registry));
  block.meta.at(7).set_text("owner", "ann");
  block.timers[9] = {5, 1.5};
  Block mixed = block;
  mixed.cells[4095].param2 = 4;  // one node apart: every array is kept
  for (const Block* b : {&block, &mixed}) {
    auto decoded =
        engine::decode_block_record(engine::encode_block_record(b, 3, {}, registry), registry);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_TRUE(decoded->block.has_value());
    EXPECT_EQ(decoded->block->cells, b->cells);
    EXPECT_EQ(decoded->block->meta.at(7).fields(), b->meta.at(7).fields());
    EXPECT_EQ(decoded->block->timers, b->timers);
  }
}

// A record as the first version wrote it: its objects carried no time of their own.
TEST(BlockRecord, ObjectsOfAFirstVersionRecordCountAsStoredAtTheRecordsTime) {
  HandRecord r;
  r.varint(0);  // no nodes
  r.f64(12.5);
  r.varint(1);
  r.text("test:mob");
  r.f64(1);
  r.f64(2);
  r.f64(3);
  r.text("hp=3");
  const std::string bytes = r.pack(1);

  engine::Registry registry;
  auto decoded = engine::decode_block_record(bytes, registry);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const std::vector<engine::StoredObject> expected{{"test:mob", {1, 2, 3}, "hp=3", 12.5}};
  EXPECT_EQ(decoded->objects, expected);
}

// Nodes "test:n0", "test:n1", ... and their ids.
std::vector<engine::ContentId> register_numbered_nodes(engine::Registry& registry, int count) {
  std::vector<engine::ContentId> ids;
  for (int i = 0; i < count; ++i) {
    const std::string name = "test:n" + std::to_string(i);
    EXPECT_TRUE(registry.register_node(name, {}).ok());
    ids.push_back(registry.content_id(name));
  }
  return ids;
}

// A record's body as zlib's own uncompress reads it from the record: nothing when the stream
// does not read or does not hold exactly the size the record gives.
std::optional<std::string> inflated_body(const std::string& bytes) {
  std::size_t stream = 1;  // after the version byte and the size varint
  std::uint64_t size = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(bytes[stream++]);
    size |= std::uint64_t(b & 0x7f) << shift;
    if ((b & 0x80) == 0) break;
  }
  std::string body(size + 1, '\0');
  uLongf body_size = size + 1;
  if (uncompress(reinterpret_cast<Bytef*>(body.data()), &body_size,
                 reinterpret_cast<const Bytef*>(bytes.data() + stream),
                 static_cast<uLong>(bytes.size() - stream)) != Z_OK ||
      body_size != size) {
    return std::nullopt;
  }
  body.resize(body_size);
  return body;
}

// Each way nodes are written (one node throughout; one-byte or two-byte name indices; params
// once or per node), and the zlib stream around them, whose header and checksum the encoder
// writes itself: zlib's own inflate must take the stream, checksum and all.
TEST(BlockRecord, EveryNodeLayoutRoundTripsThroughAStreamZlibReads) {
  engine::Registry registry;
  const std::vector<engine::ContentId> ids = register_numbered_nodes(registry, 300);
  Block uniform;
  fill_cells(uniform, &engine::NodeCell::content, ids[0]);
  fill_cells(uniform, &engine::NodeCell::param1, 9);
  Block many_names;  // 300 names, and every param byte at its largest
  fill_cells(many_names, &engine::NodeCell::param1, 255);
  fill_cells(many_names, &engine::NodeCell::param2, 255);
  for (int i = 0; i < engine::block_volume; ++i) many_names.cells[i].content = ids[i % ids.size()];
  many_names.cells[17].param2 = 254;
  Block mixed;  // a seeded scatter of a few names and params, with metadata and a timer
  std::uint32_t seed = 12345;
  for (int i = 0; i < engine::block_volume; ++i) {
    seed = seed * 1664525u + 1013904223u;
    mixed.cells[i].content = ids[(seed >> 24) % 5];
    mixed.cells[i].param1 = static_cast<std::uint8_t>(seed >> 8);
    mixed.cells[i].param2 = static_cast<std::uint8_t>(seed >> 16);
  }
  mixed.meta.emplace(3, engine::NodeMeta(&registry));
  mixed.meta.at(3).set_text("infotext", std::string(7000, 'x'));
  mixed.timers[3] = {2, 0.5};
  Block same_param1 = mixed;
  fill_cells(same_param1, &engine::NodeCell::param1, 15);
  Block same_param2 = mixed;
  fill_cells(same_param2, &engine::NodeCell::param2, 0);
  Block same_params = same_param1;
  fill_cells(same_params, &engine::NodeCell::param2, 3);
  const std::vector<engine::StoredObject> objects = {{"test:mob", {1, 2, 3}, "hp=3", 1.5}};
  const std::vector<std::pair<const char*, const Block*>> cases = {
      {"one node throughout", &uniform}, {"300 names", &many_names},
      {"nothing the same", &mixed},      {"param1 the same", &same_param1},
      {"param2 the same", &same_param2}, {"both params the same", &same_params},
      {"objects only", nullptr},
  };
  for (const auto& [what, block] : cases) {
    const std::string bytes = engine::encode_block_record(block, 2.5, objects, registry);
    EXPECT_TRUE(inflated_body(bytes).has_value()) << what;

    auto decoded = engine::decode_block_record(bytes, registry);
    ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error();
    EXPECT_EQ(decoded->stored_at, 2.5) << what;
    EXPECT_EQ(decoded->objects, objects) << what;
    ASSERT_EQ(decoded->block.has_value(), block != nullptr) << what;
    if (block == nullptr) continue;
    EXPECT_EQ(decoded->block->cells, block->cells) << what;
    EXPECT_EQ(decoded->block->meta.size(), block->meta.size()) << what;
    EXPECT_EQ(decoded->block->timers, block->timers) << what;
  }
}

// The name table lists names in the order nodes first show them, so equal blocks give equal
// bytes: names first seen close together, far apart, and the last node alone.
TEST(BlockRecord, NamesAreNumberedInTheOrderNodesFirstShowThem) {
  engine::Registry registry;
  for (const char* name : {"test:a", "test:b", "test:c", "test:d"}) {
    ASSERT_TRUE(registry.register_node(name, {}).ok());
  }
  const auto id = [&](const char* name) { return registry.content_id(name); };
  Block block;
  fill_cells(block, &engine::NodeCell::content, id("test:d"));
  block.cells[3].content = id("test:b");
  block.cells[5].content = id("test:a");
  block.cells[6].content = id("test:b");
  block.cells[8].content = engine::content_air;
  block.cells[700].content = id("test:a");
  block.cells[4095].content = id("test:c");
  block.cells[1].param1 = 1;  // not one node throughout
  const std::optional<std::string> inflated =
      inflated_body(engine::encode_block_record(&block, 0, {}, registry));
  ASSERT_TRUE(inflated.has_value());
  const std::string& body = *inflated;
  // After the flags and the time: the name count, then each name with its length.
  std::size_t at = 1 + 8;
  std::vector<std::string> names(static_cast<unsigned char>(body[at++]));
  for (std::string& name : names) {
    const auto size = static_cast<unsigned char>(body[at++]);
    name = body.substr(at, size);
    at += size;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"test:d", "test:b", "test:a", "air", "test:c"}));
}

// Records shared out over several threads are those one encoder makes one after another:
// every layout, metadata with inventories, timers (unstorable ones among them), objects, and
// the error lines of each record kept with its record.
TEST(BlockRecord, RecordsMadeOnSeveralThreadsAreThoseOfOneEncoder) {
  engine::Registry registry;
  const std::vector<engine::ContentId> ids = register_numbered_nodes(registry, 300);
  ASSERT_TRUE(registry.register_craft_item("test:coin", {}).ok());
  std::vector<Block> blocks(5);
  fill_cells(blocks[0], &engine::NodeCell::content, ids[7]);  // one node throughout
  for (int i = 0; i < engine::block_volume; ++i) {
    blocks[1].cells[i].content = ids[i % ids.size()];  // two-byte indices
    blocks[2].cells[i].content = ids[(i / 3) % 4];
    blocks[2].cells[i].param2 = static_cast<std::uint8_t>(i & 3);
  }
  engine::NodeMeta chest(&registry);
  chest.set_text("infotext", "Chest");
  chest.inventory().set_size("main", 8);
  ASSERT_TRUE(chest.inventory().set_stack("main", 3, ItemStack("test:coin", 5)));
  blocks[2].meta.emplace(0, chest);
  blocks[2].timers[0] = {10, 2.5};
  blocks[3] = blocks[2];
  blocks[3].timers[9] = {std::numeric_limits<double>::quiet_NaN(), 0};  // cannot be stored
  blocks[3].timers[12] = {4, -1};
  fill_cells(blocks[4], &engine::NodeCell::content, ids[1]);
  blocks[4].meta.emplace(4095, chest);
  const std::vector<std::vector<engine::StoredObject>> objects = {
      {}, {{"test:mob", {1, 2, 3}, "hp=3", 1.5}, {"__builtin:item", {0, 0.5, 0}, "coin", {}}}};

  // More sources than any thread count shares evenly, each block several times over.
  std::vector<engine::BlockRecordSource> sources;
  for (int i = 0; i < 203; ++i) {
    const Block* block = i % 7 == 6 ? nullptr : &blocks[std::size_t(i % 7) % blocks.size()];
    sources.push_back({block, 0.25 * i, &objects[std::size_t(i % 3 == 0)], NodePos{i, -i, 2}});
  }
  // Taken in order, as a save takes them, and out of order.
  const auto made = [&](unsigned threads, bool reversed) {
    engine::BlockRecordBatch batch(sources, registry, threads);
    std::vector<engine::EncodedBlockRecord> out(sources.size());
    for (std::size_t n = 0; n < sources.size(); ++n) {
      const std::size_t i = reversed ? sources.size() - 1 - n : n;
      out[i] = batch.take(i);
    }
    return out;
  };
  const std::vector<std::vector<engine::EncodedBlockRecord>> runs = {
      made(1, false), made(4, false), made(4, true), made(16, false)};
  int with_errors = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const engine::BlockRecordSource& s = sources[i];
    engine::Log log;
    const std::string expected =
        engine::encode_block_record(s.block, s.stored_at, *s.objects, registry, &log, s.block_pos);
    for (std::size_t run = 0; run < runs.size(); ++run) {
      EXPECT_EQ(runs[run][i].bytes, expected) << "run " << run << ", record " << i;
      EXPECT_EQ(runs[run][i].errors, log.texts(LogLevel::error)) << "run " << run << ", " << i;
      // The objects section handed back is the end of the record's body, byte for byte what
      // a record of the objects alone holds after its flags and time; "" for none.
      const std::string& section = runs[run][i].objects;
      if (s.objects->empty()) {
        EXPECT_EQ(section, "") << "run " << run << ", record " << i;
      } else {
        const std::optional<std::string> body = inflated_body(expected);
        const std::optional<std::string> alone =
            inflated_body(engine::encode_block_record(nullptr, 0, *s.objects, registry));
        ASSERT_TRUE(body.has_value() && alone.has_value());
        const std::string objects_alone = alone->substr(1 + 8);
        EXPECT_EQ(section, objects_alone) << "run " << run << ", record " << i;
        EXPECT_TRUE(body->ends_with(objects_alone)) << "run " << run << ", record " << i;
      }
    }
    with_errors += log.lines().empty() ? 0 : 1;
  }
  EXPECT_GT(with_errors, 0);
  // A batch of nothing, and one whose records are never taken, start and stop cleanly.
  { engine::BlockRecordBatch none({}, registry, 4); }
  { engine::BlockRecordBatch untaken(sources, registry, 4); }
}

// A record as the second version wrote it: two-byte name indices and both params per node,
// even where the table is short and a param the same throughout.
TEST(BlockRecord, SecondVersionNodeArraysStillRead) {
  engine::Registry registry;
  ASSERT_TRUE(registry.register_node("test:stone", {}).ok());
  HandRecord r;
  r.varint(1);  // nodes, not all the same
  r.f64(4);
  r.varint(2);
  r.text("test:stone");
  r.text("test:gone");  // no longer registered
  for (int i = 0; i < engine::block_volume; ++i) {
    r.body.push_back(static_cast<char>(i % 3 == 0 ? 1 : 0));
    r.body.push_back('\0');
  }
  r.body.append(engine::block_volume, '\x07');                               // param1 the same
  for (int i = 0; i < engine::block_volume; ++i) r.body.push_back(char(i));  // param2
  r.varint(0);                                                               // metadata
  r.varint(0);                                                               // timers
  r.varint(0);                                                               // objects

  auto decoded = engine::decode_block_record(r.pack(2), registry);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  ASSERT_TRUE(decoded->block.has_value());
  const Block& back = *decoded->block;
  for (int i = 0; i < engine::block_volume; ++i) {
    ASSERT_EQ(registry.content_name(back.cells[i].content), i % 3 == 0 ? "test:gone" : "test:stone")
        << i;
    ASSERT_EQ(back.cells[i].param1, 7) << i;
    ASSERT_EQ(back.cells[i].param2, static_cast<std::uint8_t>(i)) << i;
  }
  // The third version's flags mean nothing in a second version record.
  HandRecord later = r;
  later.body[0] = char(1 | 4);
  EXPECT_FALSE(engine::decode_block_record(later.pack(2), registry).ok());
}

TEST(BlockRecord, ObjectsOnlyRecordHasNoBlock) {
  engine::Registry registry;
  const std::vector<engine::StoredObject> objects = {{"test:mob", {100, 0, 0}, "x", 1}};
  auto decoded = engine::decode_block_record(
      engine::encode_block_record(nullptr, 1, objects, registry), registry);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_FALSE(decoded->block.has_value());
  EXPECT_EQ(decoded->objects, objects);
}

TEST(BlockRecord, DamagedBytesAreRefusedWithAReason) {
  engine::Registry registry;
  Block block;
  block.timers[5] = {1, 0};
  const std::string good = engine::encode_block_record(&block, 0, {}, registry);
  // A flip in the stream's checksum and one in its header: deflate itself may ignore a
  // flipped bit (an unused code), so these are the bytes that must always be caught.
  std::string bad_checksum = good;
  bad_checksum.back() = char(bad_checksum.back() ^ 0x5a);
  std::size_t stream = 1;  // after the version byte and the size varint
  while ((static_cast<unsigned char>(good[stream]) & 0x80) != 0) ++stream;
  std::string bad_header = good;
  bad_header[stream + 1] = char(bad_header[stream + 1] ^ 0x5a);
  std::string newer = good;
  newer[0] = char(engine::block_record_version + 1);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"version only", good.substr(0, 1)},
      {"truncated", good.substr(0, good.size() - 3)},
      {"a flipped checksum", bad_checksum},
      {"a flipped stream header", bad_header},
      {"a newer version", newer},
      {"trailing bytes", good + "x"},
      {"no zlib at all", std::string("\x01\x10", 2) + std::string(16, 'z')},
  };
  for (const auto& [what, bytes] : cases) {
    auto decoded = engine::decode_block_record(bytes, registry);
    EXPECT_FALSE(decoded.ok()) << what;
    EXPECT_FALSE(decoded.error().empty()) << what;
  }
}

TEST(Inventory, RefusedBytesLeaveTheInventoryAsItWas) {
  engine::Registry registry;
  ASSERT_TRUE(registry.register_craft_item("test:coin", {}).ok());
  engine::Inventory stored(&registry);
  stored.set_size("main", 2);
  ASSERT_TRUE(stored.set_stack("main", 0, ItemStack("test:coin", 10)));
  const std::string good = engine::encode_inventory(stored);
  for (const std::string& bad :
       {good + "x", good.substr(0, good.size() - 1), std::string("\x05")}) {
    engine::Inventory into(&registry);
    into.set_size("craft", 9);
    const engine::Inventory before = into;
    EXPECT_FALSE(engine::decode_inventory(bad, into).ok());
    EXPECT_EQ(into, before);
  }
}

// --- Round trips through a world folder -------------------------------------------------

TEST(WorldStorage, SecondGameOnTheFolderHoldsWhatTheFirstSaved) {
  World w;
  engine::Server& server = w.server();
  engine::Map& map = w.map();
  ASSERT_TRUE(map.set_node({1, 2, 3}, Node{"test:stone", 7, 9}));
  ASSERT_TRUE(map.set_node({-5, 0, -5}, Node{"test:chest", 0, 3}));
  ASSERT_TRUE(map.set_node({20, 0, 0}, Node{"gone:thing", 0, 0}));
  engine::MetaHandle meta = map.meta({-5, 0, -5});
  meta.set_number("burn", std::numeric_limits<double>::infinity());
  meta.set_text("infotext", "Chest");
  meta.inventory()->set_size("main", 4);
  ASSERT_TRUE(meta.inventory()->set_stack("main", 3, ItemStack("test:coin", 12)));
  map.timer({1, 2, 3}).set(30, 4.5);
  ASSERT_TRUE(server.objects().drop_item({2, 1, 2}, ItemStack("test:coin", 2)).has_value());
  server.set_time_of_day(0.25);
  server.step(1.5);

  testkit::PlayerDriver ann = w.game->join("ann");
  ann.player().set_pos({3.5, 1, -2.25});
  ann.player().set_look(90, -12.5);
  ann.player().set_hp(13);
  ann.player().set_wield_index(5);
  ASSERT_TRUE(ann.player().inventory().set_stack("main", 0, ItemStack("test:coin", 5)));
  ASSERT_TRUE(server.auth().set_password("ann", "hash$of$ann").ok());
  ASSERT_TRUE(server.auth().set_privileges("ann", engine::make_privset({"fly", "shout"})).ok());
  testkit::PlayerDriver bob = w.game->join("bob");
  bob.player().set_pos({-7, 4, 9});
  bob.leave();  // saved as it left; ann is saved as she stands

  auto second = testkit::save_and_reopen(w.folder, *w.game);
  ASSERT_NE(second, nullptr);
  EXPECT_THAT(testkit::world_differences(server, second->server(), {"ann", "bob"}), IsEmpty());

  // The stored blocks come back as they were once loaded, unknown names and all.
  engine::Map& again = second->server().map();
  again.load_area({-16, -16, -16}, {31, 15, 15});
  EXPECT_EQ(again.get_node({1, 2, 3}), (Node{"test:stone", 7, 9}));
  EXPECT_EQ(again.get_node({20, 0, 0}).name, "gone:thing");
  EXPECT_TRUE(std::isinf(again.meta({-5, 0, -5}).number("burn")));
  EXPECT_EQ(again.meta({-5, 0, -5}).inventory()->stack("main", 3).to_string(), "test:coin 12");
  EXPECT_TRUE(again.timer({1, 2, 3}).is_started());
  EXPECT_DOUBLE_EQ(again.timer({1, 2, 3}).elapsed(), map.timer({1, 2, 3}).elapsed());
  EXPECT_EQ(second->server().time_of_day(), server.time_of_day());
  EXPECT_EQ(second->server().auth().record("ann")->password_hash, "hash$of$ann");
}

TEST(WorldStorage, TimerOfAnUnloadedBlockCountsOnThroughTheRestart) {
  World w;
  w.map().timer({0, 0, 0}).set(1000, 2);
  w.map().unload_area({0, 0, 0}, {0, 0, 0});  // stored at game time 0
  w.server().step(15);
  auto second = testkit::save_and_reopen(w.folder, *w.game);
  ASSERT_NE(second, nullptr);
  second->server().step(1);
  second->server().map().load_area({0, 0, 0}, {0, 0, 0});
  // 2 when stored, then the 16 seconds it spent stored over both runs.
  EXPECT_DOUBLE_EQ(second->server().map().timer({0, 0, 0}).elapsed(), 18);
}

TEST(WorldStorage, ForcedAliasesApplyToStoredNodesAndItems) {
  World w;
  ASSERT_TRUE(w.map().set_node({0, 0, 0}, Node{"test:stone", 0, 0}));
  w.map().meta({0, 0, 0}).inventory()->set_size("main", 1);
  ASSERT_TRUE(w.map().meta({0, 0, 0}).inventory()->set_stack("main", 0, ItemStack("test:coin", 3)));
  ASSERT_TRUE(w.server().save().ok());

  auto updated = w.folder.start({{"nodes", load_nodes_updated}});
  ASSERT_NE(updated, nullptr);
  engine::Map& map = updated->server().map();
  map.load_area({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(map.get_node({0, 0, 0}).name, "test:granite");
  EXPECT_EQ(map.meta({0, 0, 0}).inventory()->stack("main", 0).to_string(), "test:gold 3");
}

// The times are the database's: world.conf keeps the world's configuration, comments and
// all, and gains only the seed at the first save.
TEST(WorldStorage, TimesGoIntoTheDatabaseAndWorldConfKeepsItsLines) {
  testkit::TestGameOptions o = options();
  o.world_files = {{"world.conf", "# the player's own note\ngameid = testgame\n"}};
  WorldFolder folder{o};
  auto game = folder.start();
  ASSERT_NE(game, nullptr);
  game->server().set_time_of_day(0.75);
  game->server().step(12.25);
  ASSERT_TRUE(game->server().save().ok());
  game->server().step(1);
  ASSERT_TRUE(game->server().save().ok());
  std::ifstream in(folder.world_dir() / "world.conf");
  std::ostringstream conf;
  conf << in.rdbuf();
  EXPECT_EQ(conf.str(), "# the player's own note\ngameid = testgame\nseed = 1\n");

  auto second = folder.start();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->server().game_time(), 13.25);
  EXPECT_EQ(second->server().time_of_day(), game->server().time_of_day());
}

// A world saved before the database held the times: schema 1 and the times in world.conf.
TEST(WorldStorage, OlderWorldReadsItsTimesFromWorldConfAndIsUpgraded) {
  testkit::TestGameOptions o = options();
  o.world_files = {{"world.conf", "gameid = testgame\ngame_time = 40.5\ntime_of_day = 0.25\n"}};
  WorldFolder folder{o};
  {
    RawDb db(folder.db_path());
    db.query("CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB NOT NULL)");
    db.query(
        "CREATE TABLE players (name TEXT PRIMARY KEY, x REAL, y REAL, z REAL, yaw REAL, "
        "pitch REAL, hp INTEGER, breath INTEGER, wield_index INTEGER, inventory BLOB)");
    db.query(
        "CREATE TABLE auth (name TEXT PRIMARY KEY, password_hash TEXT, privileges TEXT, "
        "last_login INTEGER)");
    db.query(
        "CREATE TABLE damaged_records (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
        "name TEXT NOT NULL, row TEXT)");
    db.query("PRAGMA user_version = 1");
  }
  auto game = folder.start();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->server().game_time(), 40.5);
  EXPECT_EQ(game->server().time_of_day(), 0.25);
  EXPECT_EQ(RawDb(folder.db_path()).query("PRAGMA user_version"), "2");
  game->server().step(2);
  ASSERT_TRUE(game->server().save().ok());
  game.reset();
  auto second = folder.start();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->server().game_time(), 42.5);  // the database's now, not world.conf's
}

// --- Only what changed is written --------------------------------------------------------

TEST(WorldStorage, UnchangedBlocksAreNotRewritten) {
  World w;
  ASSERT_TRUE(w.server().save().ok());
  const int all = w.server().storage()->last_save().blocks_written;
  EXPECT_EQ(all, int(w.map().all_blocks().size()));

  ASSERT_TRUE(w.server().save().ok());
  EXPECT_EQ(w.server().storage()->last_save().blocks_written, 0);

  ASSERT_TRUE(w.map().set_node({17, 0, 0}, Node{"test:stone", 0, 0}));
  w.map().meta({-1, -1, -1}).set_text("k", "v");
  ASSERT_TRUE(w.server().save().ok());
  EXPECT_EQ(w.server().storage()->last_save().blocks_written, 2);

  // A writable inventory handed out counts as a change: it may be written through.
  (void)w.map().meta({0, 0, 0}).inventory();
  ASSERT_TRUE(w.server().save().ok());
  EXPECT_EQ(w.server().storage()->last_save().blocks_written, 1);
}

// A save of many blocks makes its records on several threads: the rows are the records one
// encoder makes block by block, and the lines about timers that are not saved come in block
// order, as from a save that encodes one block after another.
TEST(WorldStorage, ASaveOfManyBlocksWritesTheRecordsOfOneEncoderAndLogsInBlockOrder) {
  World w;
  // Timers no save can store come only from outside (a record another program wrote): put
  // into a few blocks as read from storage.
  const NodePos lo{-4, -1, -2};
  const NodePos hi{3, 0, 1};
  int stored = 0;
  for (int x = lo.x; x <= hi.x; ++x) {
    for (int z = lo.z; z <= hi.z; ++z) {
      if (w.map().is_block_loaded({x, lo.y, z}) || ++stored % 5 != 0) continue;
      Block block;
      block.timers[2] = {std::numeric_limits<double>::infinity(), 0};
      w.map().store_block({x, lo.y, z}, block, 0);
    }
  }
  w.map().load_area(engine::block_min_of(lo), engine::block_min_of(hi) + NodePos{15, 15, 15});
  const std::vector<NodePos> all = w.map().all_blocks();
  ASSERT_EQ(all.size(), 64u);
  std::vector<std::string> expected_errors;
  for (std::size_t b = 0; b < all.size(); ++b) {
    const NodePos min = engine::block_min_of(all[b]);
    for (int i = 0; i < int(b % 5) * 300; i += 7) {
      ASSERT_TRUE(w.map().set_node(engine::Block::pos_of(all[b], i), Node{"test:stone", 0, 2}));
    }
    if (b % 3 == 0) {
      ASSERT_TRUE(w.map().set_node(min, Node{"test:chest", 0, 0}));
      w.map().meta(min).set_text("infotext", "Chest " + std::to_string(b));
      w.map().meta(min).inventory()->set_size("main", 4);
      w.map().timer(min).start(5);
    }
    if (w.map().find_block(all[b])->timers.count(2) != 0) {
      expected_errors.push_back("The node timer at " + engine::pos_text(min + NodePos{2, 0, 0}) +
                                " is not saved: timeout inf, elapsed 0 cannot be read back.");
    }
    ASSERT_TRUE(w.map().set_node(min + NodePos{0, 1, 0}, Node{"test:stone", 0, 0}));
    if (b % 4 == 1) {
      const Vec3 at{min.x + 1.5, min.y + 1.0, min.z + 1.5};
      ASSERT_TRUE(w.server().objects().drop_item(at, ItemStack("test:coin", 1)).has_value());
    }
  }
  w.server().log().clear();
  ASSERT_TRUE(w.server().save().ok());
  EXPECT_EQ(w.server().storage()->last_save().blocks_written, int(all.size()));
  EXPECT_GE(expected_errors.size(), 3u);
  EXPECT_EQ(w.server().log().texts(LogLevel::error), expected_errors);

  RawDb db(w.folder.db_path());
  for (const NodePos& bp : all) {
    const std::string expected =
        engine::encode_block_record(w.map().find_block(bp), w.map().timers_current_at(bp),
                                    w.server().objects().records_for_block(bp), w.map().registry());
    EXPECT_EQ(db.block_bytes(bp), expected) << engine::pos_text(bp);
  }

  // A save failing at its first write still makes every record and logs their lines first.
  for (const NodePos& bp : all) {
    ASSERT_TRUE(
        w.map().set_node(engine::block_min_of(bp) + NodePos{0, 2, 0}, Node{"test:stone", 0, 0}));
  }
  w.server().storage()->set_write_fault_hook([](const std::string&) { return true; });
  w.server().log().clear();
  ASSERT_FALSE(w.server().save().ok());
  std::vector<std::string> failed = w.server().log().texts(LogLevel::error);
  ASSERT_EQ(failed.size(), expected_errors.size() + 1);
  EXPECT_THAT(failed.back(), ::testing::StartsWith("Saving failed; the previous save stays"));
  failed.pop_back();
  EXPECT_EQ(failed, expected_errors);
  EXPECT_EQ(w.map().changed_blocks(), all);
}

TEST(WorldStorage, ObjectsMovingBetweenBlocksRewriteBothBlocks) {
  World w;
  auto item = w.server().objects().drop_item({1, 1, 1}, ItemStack("test:coin", 1));
  ASSERT_TRUE(item.has_value());
  ASSERT_TRUE(w.server().save().ok());
  ASSERT_TRUE(w.server().save().ok());
  EXPECT_EQ(w.server().storage()->last_save().blocks_written, 0);

  item->set_pos({20, 1, 1});
  ASSERT_TRUE(w.server().save().ok());
  EXPECT_EQ(w.server().storage()->last_save().blocks_written, 2);
  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  EXPECT_THAT(second->server().objects().stored_objects({0, 0, 0}), IsEmpty());
  EXPECT_EQ(second->server().objects().stored_objects({1, 0, 0}).size(), 1u);
}

// --- When saving happens -----------------------------------------------------------------

TEST(WorldStorage, LeavingSavesThatPlayer) {
  World w;
  testkit::PlayerDriver ann = w.game->join("ann");
  ann.player().set_pos({4, 5, 6});
  ann.leave();
  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->join("ann").player().pos(), (Vec3{4, 5, 6}));
}

TEST(WorldStorage, SavesEverySaveIntervalOfGameTime) {
  World w;
  w.game->app().settings().set("save_interval", "5");
  ASSERT_TRUE(w.map().set_node({0, 0, 0}, Node{"test:stone", 0, 0}));
  w.server().step(4);
  EXPECT_FALSE(std::filesystem::exists(w.folder.db_path()));
  w.server().step(1);
  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  second->server().map().load_area({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(second->server().map().get_node({0, 0, 0}).name, "test:stone");
  EXPECT_EQ(second->server().game_time(), 5);
}

// An unloading block goes out in a save of everything: a chest emptied into a player's
// inventory is never stored empty beside the player's older record.
TEST(WorldStorage, UnloadingABlockSavesEverythingFirst) {
  World w;
  ASSERT_TRUE(w.map().set_node({0, 0, 0}, Node{"test:stone", 0, 0}));
  ASSERT_TRUE(w.map().set_node({16, 0, 0}, Node{"test:stone", 0, 0}));
  testkit::PlayerDriver ann = w.game->join("ann");
  ASSERT_TRUE(ann.player().inventory().set_stack("main", 0, ItemStack("test:coin", 4)));
  w.map().unload_area({0, 0, 0}, {0, 0, 0});
  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  second->server().map().load_area({0, 0, 0}, {16, 0, 0});
  EXPECT_EQ(second->server().map().get_node({0, 0, 0}).name, "test:stone");
  EXPECT_EQ(second->server().map().get_node({16, 0, 0}).name, "test:stone");
  EXPECT_EQ(second->join("ann").player().inventory().stack("main", 0).to_string(), "test:coin 4");
}

// --- The active area and unloading -----------------------------------------------------

testkit::TestGameOptions unloading_options() {
  testkit::TestGameOptions o = options();
  o.settings = {{"active_area_blocks", "1"},
                {"unload_distance_blocks", "2"},
                {"unload_after_seconds", "10"},
                {"save_interval", "5"}};
  return o;
}

// A player who holds "fly", so that it stays where it is put in a world of air.
testkit::PlayerDriver join_flying(StoredGame& game, const std::string& name) {
  testkit::PlayerDriver player = game.join(name);
  EXPECT_TRUE(game.server().auth().set_privileges(name, engine::make_privset({"fly"})).ok());
  return player;
}

double sleeper_seconds(engine::Server& server, const Vec3& pos) {
  const auto found = server.objects().objects_in_radius(pos, 0.01);
  if (found.size() != 1) return -2;
  const auto* sleeper = dynamic_cast<const Sleeper*>(found[0].logic());
  return sleeper != nullptr ? sleeper->seconds : -3;
}

TEST(ActiveArea, AWorldWalkedAwayFromAndBackKeepsNodesMetadataTimersAndObjects) {
  WorldFolder folder(unloading_options());
  auto game = folder.start();
  ASSERT_NE(game, nullptr);
  engine::Server& server = game->server();
  engine::Map& map = server.map();
  testkit::PlayerDriver ann = join_flying(*game, "ann");
  ann.player().set_pos({1, 1, 1});
  server.step(0.5);
  ASSERT_TRUE(map.set_node({2, 0, 2}, Node{"test:chest", 0, 1}));
  map.meta({2, 0, 2}).set_text("infotext", "Chest");
  map.meta({2, 0, 2}).inventory()->set_size("main", 2);
  ASSERT_TRUE(map.meta({2, 0, 2}).inventory()->set_stack("main", 1, ItemStack("test:coin", 3)));
  ASSERT_TRUE(map.timer({2, 0, 2}).set(1000, 1));
  const double timer_start = server.game_time();
  ASSERT_TRUE(server.objects().spawn_entity({3, 2, 3}, "test:sleeper"));

  // Far away: the old blocks stop, are saved and, once idle, leave memory.
  ann.player().set_pos({200, 1, 1});
  for (int i = 0; i < 40; ++i) server.step(1);
  EXPECT_FALSE(map.is_block_loaded({0, 0, 0}));
  EXPECT_EQ(map.find_block({0, 0, 0}), nullptr);
  EXPECT_TRUE(map.is_block_dropped({0, 0, 0}));
  EXPECT_LT(map.loaded_blocks().size(), 30u);
  // An entity that arrives in a block handed back to storage is saved with the block's own
  // nodes, read back for it, not in a record of objects alone.
  std::vector<engine::StoredObject> arrived = server.objects().stored_objects({0, 0, 0});
  arrived.push_back({"test:sleeper", {5, 2, 5}, "asleep", server.game_time()});
  server.objects().set_stored_objects({0, 0, 0}, arrived);
  ASSERT_TRUE(server.save().ok());
  EXPECT_EQ(server.storage()->last_save().blocks_written, 1);

  // The first step back loads the blocks, the second starts with them active.
  ann.player().set_pos({1, 1, 1});
  server.step(1);
  server.step(1);
  EXPECT_EQ(map.get_node({2, 0, 2}), (Node{"test:chest", 0, 1}));
  EXPECT_EQ(map.meta({2, 0, 2}).text("infotext"), "Chest");
  EXPECT_EQ(map.meta({2, 0, 2}).inventory()->stack("main", 1).to_string(), "test:coin 3");
  // The timer stood still while away and was then given every second.
  EXPECT_NEAR(map.timer({2, 0, 2}).elapsed(), 1 + server.game_time() - timer_start, 1e-9);
  // Stored when the walk began (0.5), active again at the start of the last step (41.5).
  EXPECT_DOUBLE_EQ(sleeper_seconds(server, {3, 2, 3}), 41);
  EXPECT_DOUBLE_EQ(sleeper_seconds(server, {5, 2, 5}), 1);
  EXPECT_TRUE(server.storage()->damaged_blocks().empty());
}

// The time an entity was stored goes with it: a save that does not rewrite its block, and a
// restart, leave it as it was.
TEST(ActiveArea, AStoredEntityIsToldTheSecondsSinceItWasStoredAcrossSavesAndARestart) {
  WorldFolder folder(unloading_options());
  {
    auto game = folder.start();
    ASSERT_NE(game, nullptr);
    engine::Server& server = game->server();
    testkit::PlayerDriver ann = join_flying(*game, "ann");
    ann.player().set_pos({1, 1, 1});
    server.step(0.5);
    ASSERT_TRUE(server.objects().spawn_entity({3, 2, 3}, "test:sleeper"));
    ASSERT_TRUE(server.save().ok());
    // Still active at this save, and nothing changed: the block is not written again, and a
    // restart tells the entity nothing passed.
    server.step(2);
    ASSERT_TRUE(server.save().ok());
    EXPECT_EQ(server.storage()->last_save().blocks_written, 0);
  }
  {
    auto game = folder.start();
    ASSERT_NE(game, nullptr);
    engine::Server& server = game->server();
    testkit::PlayerDriver ann = join_flying(*game, "ann");
    EXPECT_DOUBLE_EQ(sleeper_seconds(server, {3, 2, 3}), 0);
    // Stored as the walk away begins (game time 2.5), then kept through saves of an unchanged
    // block and a restart.
    ann.player().set_pos({200, 1, 1});
    server.step(0.5);
    ASSERT_TRUE(server.save().ok());
    server.step(3);
    ASSERT_TRUE(server.save().ok());
  }
  auto game = folder.start();
  ASSERT_NE(game, nullptr);
  engine::Server& server = game->server();
  server.set_game_time(server.game_time() + 100);
  testkit::PlayerDriver ann = join_flying(*game, "ann");  // at (200, 1, 1)
  ann.player().set_pos({1, 1, 1});
  server.step(0.5);  // loads the blocks; the next step starts with them active
  server.step(0.5);
  // 3.5 s after it was stored, then the 100 s skipped and the first step.
  EXPECT_DOUBLE_EQ(sleeper_seconds(server, {3, 2, 3}), 104);
}

// --- Damaged data ------------------------------------------------------------------------

TEST(WorldStorage, DamagedBlockIsLoggedLeftIntactAndReadsAsNotLoaded) {
  World w;
  ASSERT_TRUE(w.map().set_node({0, 0, 0}, Node{"test:stone", 0, 0}));
  ASSERT_TRUE(w.server().save().ok());
  const std::string garbage = std::string("\x01\x80\x40", 3) + "not a zlib stream";
  RawDb(w.folder.db_path()).set_block_bytes({0, 0, 0}, garbage);

  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->logged(LogLevel::error, "block at (0,0,0) is damaged"));
  EXPECT_EQ(second->server().storage()->damaged_blocks(), (std::vector<NodePos>{{0, 0, 0}}));
  engine::Map& map = second->server().map();
  map.load_area({-16, -16, -16}, {15, 15, 15});
  EXPECT_EQ(map.get_node({0, 0, 0}).name, "ignore");
  EXPECT_FALSE(map.set_node({0, 0, 0}, Node{"test:chest", 0, 0}));
  EXPECT_EQ(map.get_node({-1, 0, 0}).name, "air");  // its neighbours load as usual
  ASSERT_TRUE(map.set_node({-1, 0, 0}, Node{"test:chest", 0, 0}));
  ASSERT_TRUE(second->server().save().ok());
  second.reset();

  EXPECT_EQ(RawDb(w.folder.db_path()).block_bytes({0, 0, 0}), garbage);
  auto third = w.folder.start();
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->logged(LogLevel::error, "block at (0,0,0) is damaged"));
}

int count_of(const engine::Inventory& inventory, const std::string& item) {
  int n = 0;
  for (const std::string& list : inventory.list_names()) {
    for (const ItemStack& stack : inventory.list(list)) {
      if (stack.name() == item) n += stack.count();
    }
  }
  return n;
}

// One damaged column of a player row: that field takes its default, with a warning naming
// the player and the field; every other field is used; the damaged row is put aside.
TEST(WorldStorage, PlayerRecordWithOneDamagedFieldKeepsTheRest) {
  struct Case {
    const char* column_change;  // SQL SET clause
    const char* field;
    bool keeps_pos, keeps_hp, keeps_coins, keeps_wield;
  };
  const Case cases[] = {
      {"hp = 'lots'", "hp", true, false, true, true},
      {"x = 'far away'", "position", false, true, true, true},
      {"inventory = x'00ff'", "inventory", true, true, false, true},
      {"wield_index = 99", "wield_index", true, true, true, false},
      {"yaw = NULL", "yaw", true, true, true, true},
  };
  for (const Case& c : cases) {
    World w;
    testkit::PlayerDriver ann = w.game->join("ann");
    ann.player().set_pos({9, 9, 9});
    ann.player().set_hp(15);
    ann.player().set_wield_index(2);
    ASSERT_TRUE(ann.player().inventory().set_stack("main", 3, ItemStack("test:coin", 10)));
    ASSERT_TRUE(w.server().save().ok());
    w.game.reset();
    RawDb(w.folder.db_path())
        .query(
            ("UPDATE players SET " + std::string(c.column_change) + " WHERE name = 'ann'").c_str());

    auto second = w.folder.start();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->logged(
        LogLevel::warning, "player \"ann\" has a damaged field \"" + std::string(c.field) + "\""))
        << c.column_change;
    engine::Player& back = second->join("ann").player();
    EXPECT_EQ(back.pos() == (Vec3{9, 9, 9}), c.keeps_pos) << c.column_change;
    EXPECT_EQ(back.hp(), c.keeps_hp ? 15 : engine::max_hp) << c.column_change;
    EXPECT_EQ(count_of(back.inventory(), "test:coin"), c.keeps_coins ? 10 : 0) << c.column_change;
    EXPECT_EQ(back.inventory().size("main"), 32) << c.column_change;
    EXPECT_EQ(back.wield_index(), c.keeps_wield ? 2 : 0) << c.column_change;

    ASSERT_TRUE(second->server().save().ok());
    EXPECT_TRUE(RawDb(w.folder.db_path())
                    .query("SELECT row FROM damaged_records WHERE kind = 'player' AND name = 'ann'")
                    .has_value())
        << c.column_change;
  }
}

TEST(WorldStorage, PlayerWhoseInventoryDidNotReadKeepsItsRowUntilItJoins) {
  World w;
  w.game->join("ann");
  ASSERT_TRUE(w.server().save().ok());
  w.game.reset();
  RawDb(w.folder.db_path()).query("UPDATE players SET inventory = x'00ff' WHERE name = 'ann'");
  const auto stored = [&](const char* sql) { return RawDb(w.folder.db_path()).query(sql); };

  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->server().save().ok());
  EXPECT_EQ(stored("SELECT hex(inventory) FROM players WHERE name = 'ann'"), "00FF");
  EXPECT_FALSE(stored("SELECT row FROM damaged_records").has_value());
  second->join("ann");
  ASSERT_TRUE(second->server().save().ok());
  EXPECT_NE(stored("SELECT hex(inventory) FROM players WHERE name = 'ann'"), "00FF");
  EXPECT_THAT(stored("SELECT row FROM damaged_records WHERE name = 'ann'"),
              ::testing::Optional(::testing::HasSubstr("X'00FF'")));
}

TEST(WorldStorage, DamagedAuthRecordReadsAsMissingAndIsKept) {
  World w;
  w.game->join("bob");
  ASSERT_TRUE(w.server().auth().set_password("bob", "bobs-hash").ok());
  ASSERT_TRUE(w.server().save().ok());
  RawDb(w.folder.db_path()).query("UPDATE auth SET privileges = NULL WHERE name = 'bob'");

  auto second = w.folder.start();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->logged(LogLevel::error, "record of \"bob\" is damaged"));
  EXPECT_FALSE(second->server().auth().exists("bob"));
  second->join("bob");
  // Saving over it first puts the damaged row aside.
  ASSERT_TRUE(second->server().save().ok());
  EXPECT_THAT(RawDb(w.folder.db_path())
                  .query("SELECT row FROM damaged_records WHERE kind = 'auth' AND name = 'bob'"),
              ::testing::Optional(::testing::HasSubstr("'bobs-hash'")));
}

// Every name in the folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A world whose database is no database, is damaged, lacks a table or is newer is not
// started, and nothing in its folder is written: the reason names the file and what the
// database said.
TEST(WorldStorage, DamagedDatabaseIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    void (*damage)(const std::filesystem::path& db);
    const char* reason;
  };
  const Case cases[] = {
      {"text",
       [](const std::filesystem::path& db) {
         std::ofstream(db, std::ios::binary | std::ios::trunc) << "gameid = testgame\n";
       },
       "file is not a database"},
      {"truncated",
       [](const std::filesystem::path& db) {
         std::filesystem::resize_file(db, std::filesystem::file_size(db) / 2);
       },
       "malformed"},
      {"a garbled header",
       [](const std::filesystem::path& db) {
         std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
         f.write("quillanth world!", 16);
       },
       "file is not a database"},
      {"a directory",
       [](const std::filesystem::path& db) {
         std::filesystem::remove(db);
         std::filesystem::create_directory(db);
       },
       "unable to open"},
      {"a newer schema",
       [](const std::filesystem::path& db) { RawDb(db).query("PRAGMA user_version = 99"); },
       "newer version"},
      {"no players table",
       [](const std::filesystem::path& db) { RawDb(db).query("DROP TABLE players"); },
       "no such table: players"},
  };
  for (const Case& c : cases) {
    World w;
    w.map().load_area({0, 0, 0}, {16 * 6, 16 * 2, 16 * 6});  // enough pages to cut in half
    ASSERT_TRUE(w.map().set_node({0, 0, 0}, Node{"test:stone", 0, 0}));
    w.game->join("ann");
    ASSERT_TRUE(w.server().save().ok());
    w.game.reset();
    c.damage(w.folder.db_path());
    const std::vector<std::string> files = names_in(w.folder.world_dir());
    const bool is_file = std::filesystem::is_regular_file(w.folder.db_path());
    const std::string bytes = is_file ? bytes_of(w.folder.db_path()) : "";

    const std::string why = w.folder.refused_start();
    EXPECT_THAT(why, ::testing::HasSubstr(w.folder.db_path().string())) << c.what;
    EXPECT_THAT(why, ::testing::HasSubstr(c.reason)) << c.what;
    EXPECT_EQ(names_in(w.folder.world_dir()), files) << c.what;
    if (is_file) {
      EXPECT_TRUE(bytes_of(w.folder.db_path()) == bytes) << c.what << ": the file was written";
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(w.folder.db_path())) << c.what;
    }
  }
}

// --- Crashes -----------------------------------------------------------------------------

// Every node of the blocks in the box carries the save's generation in param2, and each
// block's metadata at its first node carries it as text: a torn save would mix generations.
constexpr NodePos crash_min{0, 0, 0};
constexpr NodePos crash_max{16 * 8 - 1, 16 * 2 - 1, 16 * 8 - 1};

void write_generation(engine::Map& map, int generation) {
  for (const NodePos& bp : map.loaded_blocks()) {
    const NodePos min = engine::block_min_of(bp);
    for (int i = 0; i < engine::block_volume; i += 7) {
      (void)map.swap_node(Block::pos_of(bp, i),
                          Node{"test:stone", 0, std::uint8_t(generation % 256)});
    }
    map.meta(min).set_integer("generation", generation);
  }
}

std::set<long long> generations_found(engine::Map& map) {
  std::set<long long> found;
  map.load_area(crash_min, crash_max);
  for (const NodePos& bp : map.loaded_blocks()) {
    const NodePos min = engine::block_min_of(bp);
    const long long generation = map.meta(min).integer("generation");
    found.insert(generation);
    for (int i = 0; i < engine::block_volume; i += 7) {
      if (map.get_node(Block::pos_of(bp, i)).param2 != generation % 256) found.insert(-1);
    }
  }
  return found;
}

TEST(WorldStorage, ProcessKilledDuringASaveLeavesThePreviousSaveWhole) {
  for (const int delay_us : {0, 2000, 15000}) {
    WorldFolder folder(options());
    const testkit::ChildEnd end = testkit::kill_child_during(
        [&](const std::function<void()>& ready) {
          auto game = folder.start();
          if (game == nullptr) return;
          engine::Map& map = game->server().map();
          map.load_area(crash_min, crash_max);
          for (int generation = 1;; ++generation) {
            write_generation(map, generation);
            if (generation > 1) ready();  // the first save is complete by now
            if (!game->server().save().ok()) return;
          }
        },
        std::chrono::microseconds(delay_us));
    ASSERT_EQ(end, testkit::ChildEnd::killed) << "delay " << delay_us;

    auto after = folder.start();
    ASSERT_NE(after, nullptr);
    EXPECT_THAT(after->env().log().texts(LogLevel::error), IsEmpty()) << "delay " << delay_us;
    const std::set<long long> found = generations_found(after->server().map());
    ASSERT_EQ(found.size(), 1u) << "a torn save, delay " << delay_us;
    EXPECT_GE(*found.begin(), 1) << "delay " << delay_us;
  }
}

}  // namespace

// A world keeps the seed it was first played with: one without a seed records the one its
// terrain came from, and a recorded seed wins over the app's.
TEST(WorldStorage, WorldConfRecordsTheSeedOnceAndKeepsIt) {
  struct Case {
    const char* world_conf;
    std::uint64_t app_seed;
    std::optional<std::uint64_t> seed;  // nothing: some seed made from the text
    const char* stored;
  };
  const Case cases[] = {
      {"gameid = testgame\n", 9, 9, "9"},
      {"gameid = testgame\nseed = 42\n", 9, 42, "42"},
      {"gameid = testgame\nseed = meadow\n", 9, std::nullopt, "meadow"},
  };
  for (const Case& c : cases) {
    testkit::TestGameOptions o = options();
    o.seed = c.app_seed;
    o.world_files = {{"world.conf", c.world_conf}};
    WorldFolder folder{o};
    auto game = folder.start();
    ASSERT_NE(game, nullptr);
    if (c.seed) {
      EXPECT_EQ(game->server().world_seed(), *c.seed) << c.world_conf;
    } else {
      EXPECT_NE(game->server().world_seed(), c.app_seed) << c.world_conf;
    }
    ASSERT_TRUE(game->server().save().ok());
    const auto conf = engine::SettingsFile::read(folder.world_dir() / "world.conf");
    EXPECT_EQ(conf.get("seed"), c.stored) << c.world_conf;
  }
}
