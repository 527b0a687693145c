// Bulk region access in runs: read_region_runs and write_region of runs against the buffer's
// read_region and write_region, cell by cell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"

namespace engine {
namespace {

// A map with plain and hooked nodes, the blocks of -16..31 on x and 0..15 on y and z loaded,
// and a few nodes, metadata and timers in place, recording the hooks and callbacks that ran.
class World {
 public:
  // Node types are registered before the map places any of them. The hooks and the callback
  // capture this, so a World has to stay where it was built.
  World() {
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
    EXPECT_TRUE(registry.register_node("test:glass", NodeDef{}));
    NodeDef made;
    made.constructed = [this](const NodePos& p) {
      log_line("constructed " + pos_text(p));
      map.meta(p).set_text("made", "by hook");
      // A hook may change a node the write has yet to construct.
      if (p == NodePos{2, 1, 1}) map.set_node({3, 1, 1}, {"test:glass"});
    };
    EXPECT_TRUE(registry.register_node("test:made", std::move(made)));
    NodeDef unmade;
    unmade.destructed = [this](const NodePos& p) { log_line("destructed " + pos_text(p)); };
    EXPECT_TRUE(registry.register_node("test:unmade", std::move(unmade)));
    map.load_area({-16, 0, 0}, {31, 15, 15});
    map.set_node({4, 2, 2}, {"test:stone", 3, 4});
    map.meta({4, 2, 2}).set_text("old", "field");
    // Metadata and a timer on (4,2,2) show whether a write drops them (set) or keeps them (swap).
    // The field on (5,2,2) shows that an ignore cell leaves its node alone.
    map.timer({4, 2, 2}).start(7);
    map.meta({5, 2, 2}).set_text("kept", "where ignore");
    map.on_region_change([this](const NodePos& lo, const NodePos& hi) {
      log_line("region " + pos_text(lo) + " " + pos_text(hi));
    });
    // The setup itself marks blocks as changed and fills the log. Both are reset, so what a test
    // finds there comes from the test.
    for (const NodePos& bp : map.changed_blocks()) map.mark_block_saved(bp);
    hooks.clear();
  }

  void log_line(std::string line) { hooks.push_back(std::move(line)); }

  Registry registry;
  Log log;
  // Built from registry and log, so it has to be declared after both: members are initialised in
  // declaration order.
  Map map{registry, log};
  std::vector<std::string> hooks;
};

// Everything of a map a region write may change, in one comparable value.
struct Seen {
  // nodes, fields and timers run in parallel, with one entry for each cell that seen() visits.
  std::vector<Node> nodes;
  std::vector<std::map<std::string, std::string>> fields;
  std::vector<std::pair<double, double>> timers;
  std::vector<NodePos> changed;
  std::vector<std::string> hooks;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// On x the scan goes past the loaded range of -16..31 at both ends, so a write that leaked into an
// unloaded block's reads would show. The cases write within 0..3 on y and z, which the scan
// covers.
Seen seen(World& w, long long written) {
  Seen s;
  for (int z = 0; z <= 3; ++z)
    for (int y = 0; y <= 3; ++y)
      for (int x = -17; x <= 33; ++x) {
        const NodePos p{x, y, z};
        s.nodes.push_back(w.map.get_node(p));
        s.fields.push_back(w.map.meta(p).fields());
        const TimerHandle t = w.map.timer(p);
        s.timers.emplace_back(t.timeout(), t.elapsed());
      }
  s.changed = w.map.changed_blocks();
  s.hooks = w.hooks;
  // The count returned by the write joins the log, so one comparison covers it too.
  s.hooks.push_back("written " + std::to_string(written));
  return s;
}

// A buffer of the box of one node, with the cells that make() changes.
struct Case {
  const char* what;
  NodePos p1;
  NodePos p2;
  RegionWrite how;
  // Called once for each of the two worlds, as it may place nodes in the world besides filling the
  // buffer. The buffer arrives blank, with ignore in every cell.
  std::function<void(World&, RegionBuffer&)> make;
};

TEST(RegionRuns, WritingRunsDoesWhatWritingTheirBufferDoes) {
  const auto id = [](World& w, const char* name) { return w.map.content_id_of(name); };
  const std::vector<Case> cases = {
      {"layers with params over block borders and an unloaded block",
       {-20, 0, 0},
       {40, 3, 2},
       RegionWrite::set,
       [&](World& w, RegionBuffer& r) {
         for (std::size_t i = 0; i < r.cells(); ++i) {
           const NodePos o = r.offset(i);
           // A row along x has 61 cells of one id and one param2, and the next row differs in id.
           // That makes 12 runs for 4 by 3 rows; the ignore cell below splits its row into 25, 1
           // and 35 cells, which gives 14.
           r.content[i] = id(w, o.y % 2 == 0 ? "test:stone" : "air");
           r.param2[i] = static_cast<std::uint8_t>(o.z);
         }
         r.content[r.index({25, 2, 2})] = content_ignore;  // (5,2,2) keeps its metadata
       }},
      {"hooked nodes, the buffer's metadata and timers, old ones dropped",
       {0, 0, 0},
       {20, 3, 3},
       RegionWrite::set,
       [&](World& w, RegionBuffer& r) {
         std::fill(r.content.begin(), r.content.end(), id(w, "test:glass"));
         // The hook of (2,1,1) turns (3,1,1) to glass before that node's own turn comes, and the
         // buffer also has metadata for (3,1,1). Both ways of writing must settle this alike. The
         // third node lies in the next block on x.
         for (const NodePos& p : {NodePos{2, 1, 1}, NodePos{3, 1, 1}, NodePos{17, 0, 3}}) {
           r.content[r.index(p)] = id(w, "test:made");
         }
         r.meta.emplace(r.index({3, 1, 1}), NodeMeta(&w.registry));
         r.meta.at(r.index({3, 1, 1})).set_text("k", "buffer");
         r.meta.emplace(r.index({17, 0, 3}), NodeMeta(&w.registry));
         r.meta.at(r.index({17, 0, 3})).set_text("k", "buffer");
         r.timers.emplace(r.index({6, 3, 3}), NodeTimer{4, 1.5});
         r.content[r.index({5, 2, 2})] = content_ignore;
       }},
      {"old nodes with a destructed hook",
       {0, 0, 0},
       {18, 2, 2},
       RegionWrite::set,
       [&](World& w, RegionBuffer& r) {
         // The old nodes go into the world, one in each of two blocks, and the log is cleared so
         // that it holds the write's hooks alone.
         w.map.set_node({1, 1, 1}, {"test:unmade"});
         w.map.set_node({17, 2, 0}, {"test:unmade"});
         w.hooks.clear();
         std::fill(r.content.begin(), r.content.end(), id(w, "test:stone"));
         r.content[r.index({2, 1, 1})] = id(w, "test:made");
       }},
      {"a swap keeps metadata and runs no hook",
       {2, 1, 1},
       {6, 2, 2},
       RegionWrite::swap,
       [&](World& w, RegionBuffer& r) {
         std::fill(r.content.begin(), r.content.end(), id(w, "test:made"));
         std::fill(r.param1.begin(), r.param1.end(), std::uint8_t{9});
         // Index 0 is the low corner, (2,1,1). A swap leaves the buffer's metadata out, while
         // (4,2,2), inside the box, keeps its old field and timer.
         r.meta.emplace(0, NodeMeta(&w.registry));
         r.meta.at(0).set_text("k", "not placed");
       }},
      {"only ignore", {0, 0, 0}, {3, 3, 3}, RegionWrite::set, [](World&, RegionBuffer&) {}},
  };
  for (const Case& c : cases) {
    World by_buffer;
    World by_runs;
    RegionBuffer buffer = RegionBuffer::blank(c.p1, c.p2);
    RegionBuffer same = RegionBuffer::blank(c.p1, c.p2);
    c.make(by_buffer, buffer);
    c.make(by_runs, same);
    const RegionRuns runs = RegionRuns::of(same);
    EXPECT_EQ(runs.expand().content, same.content) << c.what;
    const long long written_by_buffer = by_buffer.map.write_region(buffer, c.how);
    const long long written_by_runs = by_runs.map.write_region(runs, c.how);
    EXPECT_EQ(seen(by_runs, written_by_runs), seen(by_buffer, written_by_buffer)) << c.what;
    EXPECT_EQ(by_runs.map.layout_revision(), by_buffer.map.layout_revision()) << c.what;
    for (const char* name : {"test:stone", "test:glass", "test:made", "air"}) {
      // Counting by name checks that searches agree as well, beyond the cells read one by one.
      EXPECT_EQ(by_runs.map.count_in_box({-16, 0, 0}, {31, 15, 15}, {name}),
                by_buffer.map.count_in_box({-16, 0, 0}, {31, 15, 15}, {name}))
          << c.what << " " << name;
    }
  }
}

TEST(RegionRuns, ReadingRunsGivesTheBuffersCellsAsMaximalRuns) {
  World w;
  // Two equal neighbours that must come back inside one run, params included.
  w.map.set_node({-3, 1, 0}, {"test:stone", 1, 2});
  w.map.set_node({-2, 1, 0}, {"test:stone", 1, 2});
  w.map.set_node({16, 1, 0}, {"test:glass"});
  w.map.meta({16, 1, 0}).inventory()->set_size("main", 2);
  w.map.timer({-3, 1, 0}).start(3);
  // The first box sticks out of the loaded blocks at both ends. The second has its x corners
  // swapped and reads 37 cells of air, then two unloaded ones. The third is a single cell with
  // metadata and a timer.
  for (const auto& [p1, p2] : std::vector<std::pair<NodePos, NodePos>>{
           {{-20, 0, 0}, {40, 2, 1}}, {{33, 1, 1}, {-5, 1, 1}}, {{4, 2, 2}, {4, 2, 2}}}) {
    for (const RegionData data : {RegionData::nodes, RegionData::with_meta}) {
      const RegionBuffer buffer = w.map.read_region(p1, p2, data);
      const RegionRuns runs = w.map.read_region_runs(p1, p2, data);
      const RegionRuns expected = RegionRuns::of(buffer);
      EXPECT_EQ(runs.lo, expected.lo);
      EXPECT_EQ(runs.size, expected.size);
      EXPECT_EQ(runs.runs, expected.runs) << pos_text(p1);
      EXPECT_EQ(runs.timers, expected.timers);
      ASSERT_EQ(runs.meta.size(), expected.meta.size());
      for (const auto& [index, meta] : runs.meta) {
        EXPECT_EQ(meta.fields(), expected.meta.at(index).fields());
        EXPECT_EQ(meta.inventory(), expected.meta.at(index).inventory());
      }
      // Neighbouring runs that agree in id and both params should have been one run. Starting at 1
      // lets a result of a single run pass through.
      for (std::size_t k = 1; k < runs.runs.size(); ++k) {
        const RegionRun& a = runs.runs[k - 1];
        const RegionRun& b = runs.runs[k];
        EXPECT_FALSE(a.id == b.id && a.param1 == b.param1 && a.param2 == b.param2);
      }
    }
  }
}

}  // namespace
}  // namespace engine
