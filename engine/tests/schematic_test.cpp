/*
 * Tests saving a box of map nodes to a file, placing it elsewhere and reading its summary. The
 * fixture owns a small loaded map, a hook that records constructed nodes and a temporary folder;
 * most tests write a box, place it at a free spot and compare the nodes in one fixed order.
 * Results have three states: true for success, false when the target is not loaded, and nullopt
 * when the file or the box cannot be used.
 */
#include "engine/schematic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/log.hpp"
#include "engine/registry.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A map with the blocks around the origin loaded, a few nodes (one with hooks), and a
// temporary folder for schematic files.
class SchematicTest : public ::testing::Test {
 protected:
  SchematicTest() {
    EXPECT_TRUE(registry.register_node("test:stone", NodeDef{}));
    EXPECT_TRUE(registry.register_node("test:wood", NodeDef{}));
    NodeDef hooked;
    // Records the position of each constructed test:hooked node, so a test can see whether and in
    // which order hooks ran. It captures this, so it must not be called once the fixture is gone.
    hooked.constructed = [this](const NodePos& p) { built.push_back(p); };
    EXPECT_TRUE(registry.register_node("test:hooked", std::move(hooked)));
    map.load_area({0, 0, 0}, {31, 15, 15});
    // mkdtemp replaces the six X characters in place, so the string must be writable and is copied
    // to dir only after the call.
    std::string pattern = (fs::temp_directory_path() / "quillanth-schem-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  ~SchematicTest() override {
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of the
    // destructor.
    fs::remove_all(dir, ignored);
  }

  // A 3x2x2 box at (1, 1, 1) of mixed nodes, written to "box.qs".
  fs::path make_box(const std::optional<std::vector<SchematicProbability>>& probs = {}) {
    for (int z = 1; z <= 2; ++z) {
      for (int y = 1; y <= 2; ++y) {
        for (int x = 1; x <= 3; ++x) {
          // Neighbours alternate between the two names: (1, 1, 1) sums to 3 and is hooked, (2, 1,
          // 1) sums to 4 and is stone. The 12 nodes split into 6 and 6.
          const char* name = (x + y + z) % 2 == 0 ? "test:stone" : "test:hooked";
          // The last value differs by x and z, for example 32 at x = 3, z = 2, and the name
          // differs by y. No two nodes of the box are equal, so a swapped axis cannot pass unseen.
          EXPECT_TRUE(map.set_node({x, y, z}, {name, 0, static_cast<std::uint8_t>(x * 10 + z)}));
        }
      }
    }
    fs::path file = dir / "box.qs";
    // The corners are passed with the larger one first, so make_schematic has to sort them itself.
    EXPECT_EQ(make_schematic(map, {3, 2, 2}, {1, 1, 1}, probs, file), std::optional<bool>(true));
    return file;
  }

  // The nodes of the 3x2x2 box at origin, in (z, y, x) order.
  std::vector<Node> box_at(const NodePos& origin) const {
    // The node at offset (x, y, z) lands at index z * 6 + y * 3 + x, so index 3 is offset (0, 1,
    // 0). The tests below rely on these indexes.
    std::vector<Node> nodes;
    for (int z = 0; z < 2; ++z) {
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) nodes.push_back(map.get_node(origin + NodePos{x, y, z}));
      }
    }
    return nodes;
  }

  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  Registry registry;
  Log log;
  // Built from registry and log, so both must be declared above it.
  Map map{registry, log};
  Random random{7};
  std::vector<NodePos> built;
  fs::path dir;
};

TEST_F(SchematicTest, RoundTripKeepsNamesAndParam2AndRunsHooks) {
  const fs::path file = make_box();
  const std::vector<Node> original = box_at({1, 1, 1});
  // Drops the positions recorded while make_box filled the source, so that only placement is
  // counted.
  built.clear();

  EXPECT_EQ(place_schematic(map, random, {20, 3, 4}, file), std::optional<bool>(true));

  EXPECT_EQ(box_at({20, 3, 4}), original);
  // param1 is not part of a schematic, and set_node ran the constructed hooks in node order.
  EXPECT_EQ(built.size(), 6u);
  EXPECT_EQ(built.front(), (NodePos{20, 3, 4}));
  EXPECT_TRUE(std::is_sorted(built.begin(), built.end(), [](const NodePos& a, const NodePos& b) {
    return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x);
  }));
  EXPECT_FALSE(fs::exists(dir / "box.qs.tmp"));
}

TEST_F(SchematicTest, ProbabilityZeroNeverPlacesAndFullOrClampedAlwaysPlaces) {
  // Positions are map coordinates, not offsets in the box, so (1, 1, 1) is its first node.
  const fs::path file = make_box(std::vector<SchematicProbability>{
      {{1, 1, 1}, 0},    // never
      {{2, 1, 1}, 255},  // always
      {{3, 1, 1}, 300},  // clamped to 255
      {{1, 2, 1}, 10},   // overridden by the later entry
      {{1, 2, 1}, -4},   // clamped to 0
      {{9, 9, 9}, 0},    // outside the box: ignored
  });
  const std::vector<Node> original = box_at({1, 1, 1});
  // Repeats with 20 seeds, since one lucky draw could hide a node that is wrongly left to chance.
  for (int seed = 0; seed < 20; ++seed) {
    for (int x = 20; x < 23; ++x) {
      for (int y = 3; y < 5; ++y) {
        // Wood is not part of the box, so a skipped node can be told from a placed one. It is laid
        // again in each round, as the last placement overwrote it.
        for (int z = 4; z < 6; ++z) ASSERT_TRUE(map.set_node({x, y, z}, {"test:wood"}));
      }
    }
    Random draws(static_cast<std::uint64_t>(seed));
    ASSERT_EQ(place_schematic(map, draws, {20, 3, 4}, file), std::optional<bool>(true));
    const std::vector<Node> placed = box_at({20, 3, 4});
    EXPECT_EQ(placed[0], (Node{"test:wood", 0, 0}));  // probability 0
    EXPECT_EQ(placed[1], original[1]);
    EXPECT_EQ(placed[2], original[2]);
    EXPECT_EQ(placed[3], (Node{"test:wood", 0, 0}));  // -4 clamped to 0
    // Nodes without an entry are placed each time.
    for (std::size_t i = 4; i < placed.size(); ++i) EXPECT_EQ(placed[i], original[i]);
  }
}

TEST_F(SchematicTest, PartialProbabilityPlacesWhenTheDrawIsAtMostIt) {
  std::vector<SchematicProbability> probs;
  for (int z = 1; z <= 2; ++z) {
    for (int y = 1; y <= 2; ++y) {
      for (int x = 1; x <= 3; ++x) probs.push_back({{x, y, z}, 128});
    }
  }
  const fs::path file = make_box(probs);
  const std::vector<Node> original = box_at({1, 1, 1});

  // Two generators with one seed: the test repeats the draws that place_schematic makes and works
  // out which nodes it must have chosen.
  Random expected(99);
  Random draws(99);
  ASSERT_EQ(place_schematic(map, draws, {20, 3, 4}, file), std::optional<bool>(true));
  const std::vector<Node> placed = box_at({20, 3, 4});
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // A draw of 128 still places the node and 129 does not. The loop must run in file order, or
    // the draws would be matched with the wrong nodes.
    const bool chosen = expected.range(1, 255) <= 128;
    const Node air{"air", 0, 0};
    EXPECT_EQ(placed[i], chosen ? original[i] : air) << "node " << i;
  }
  // Equal next values mean that both generators advanced equally, by 12 draws.
  EXPECT_EQ(draws.next_u64(), expected.next_u64());  // one draw per node, no more
}

TEST_F(SchematicTest, NodesOfUnloadedBlocksAreSkippedAndUnloadedTargetsReportFalse) {
  // The box reaches x = 40, past the loaded blocks: those nodes read and stay "ignore".
  ASSERT_TRUE(map.set_node({30, 0, 0}, {"test:stone"}));
  const fs::path file = dir / "edge.qs";
  // x runs from 30 to 33 and the map is loaded up to 31, so the file holds stone, air and two
  // ignore nodes.
  ASSERT_EQ(make_schematic(map, {30, 0, 0}, {33, 0, 0}, std::nullopt, file),
            std::optional<bool>(true));

  ASSERT_TRUE(map.set_node({1, 5, 5}, {"test:wood"}));
  ASSERT_TRUE(map.set_node({2, 5, 5}, {"test:wood"}));
  ASSERT_TRUE(map.set_node({3, 5, 5}, {"test:wood"}));
  EXPECT_EQ(place_schematic(map, random, {0, 5, 5}, file), std::optional<bool>(true));
  EXPECT_EQ(map.get_node({0, 5, 5}).name, "test:stone");
  // Air from the file does overwrite the wood; only ignore leaves the target as it was.
  EXPECT_EQ(map.get_node({1, 5, 5}).name, "air");
  EXPECT_EQ(map.get_node({2, 5, 5}).name, "test:wood");  // was "ignore" in the file
  EXPECT_EQ(map.get_node({3, 5, 5}).name, "test:wood");

  // The file is good but the target is not loaded, which gives false and not nullopt.
  EXPECT_EQ(place_schematic(map, random, {500, 0, 0}, file), std::optional<bool>(false));
}

TEST_F(SchematicTest, InfoGivesTheSizeAndTheNodeCountsPerNameWithoutPlacing) {
  const fs::path file = [&] {
    for (int z = 1; z <= 2; ++z) {
      for (int y = 1; y <= 2; ++y) {
        for (int x = 1; x <= 3; ++x) EXPECT_TRUE(map.set_node({x, y, z}, {"test:stone"}));
      }
    }
    EXPECT_TRUE(map.set_node({2, 1, 1}, {"test:hooked"}));
    fs::path f = dir / "info.qs";
    EXPECT_EQ(make_schematic(map, {-1, 1, 1}, {3, 2, 2}, std::nullopt, f), std::optional(true));
    return f;
  }();
  // Setting the hooked node above ran its hook; clearing lets the last check prove that reading
  // the info builds nothing.
  built.clear();

  const std::optional<SchematicInfo> info = read_schematic_info(file);
  ASSERT_TRUE(info.has_value());
  // x = -1 lies in a block that is not loaded; x = 0 is air.
  EXPECT_EQ(info->size, (NodePos{5, 2, 2}));
  using Count = std::pair<std::string, long long>;
  // Names come in the order they are first met along x. Of 5 * 2 * 2 = 20 nodes, 4 are ignore, 4
  // are air, and the other 12 are 11 stone and 1 hooked.
  EXPECT_EQ(info->nodes, (std::vector<Count>{
                             {"ignore", 4}, {"air", 4}, {"test:stone", 11}, {"test:hooked", 1}}));
  EXPECT_TRUE(built.empty());
}

TEST_F(SchematicTest, MissingTruncatedOrDamagedFilesGiveNothingAndChangeNothing) {
  const fs::path good = make_box();
  const std::string bytes = read(good);
  // The edits below use fixed offsets, so the file must be long enough for them.
  ASSERT_GT(bytes.size(), 40u);
  fs::create_directories(dir / "folder.qs");

  struct Case {
    const char* label;
    std::string content;
  };
  std::string flipped_body = bytes;
  // XOR with a nonzero value is certain to change the byte, whatever it was.
  flipped_body[bytes.size() - 6] = static_cast<char>(flipped_body[bytes.size() - 6] ^ 0x5a);
  std::string bad_magic = bytes;
  bad_magic[0] = 'X';
  std::string bad_version = bytes;
  bad_version[8] = 9;
  std::string bigger_size = bytes;
  bigger_size[10] = 4;  // size x 3 -> 4
  std::string huge_size = bytes;
  huge_size[10] = huge_size[11] = huge_size[12] = huge_size[13] = '\xff';
  const std::vector<Case> cases = {
      {"empty", ""},
      {"header only", bytes.substr(0, 20)},
      {"truncated body", bytes.substr(0, bytes.size() - 3)},
      {"trailing bytes", bytes + "xx"},
      {"flipped body byte", flipped_body},
      {"bad magic", bad_magic},
      {"unknown version", bad_version},
      {"size not matching the body", bigger_size},
      {"size beyond the limits", huge_size},
  };

  for (int x = 20; x < 24; ++x) ASSERT_TRUE(map.set_node({x, 3, 4}, {"test:wood"}));
  const std::vector<Node> before = box_at({20, 3, 4});
  built.clear();
  for (const Case& c : cases) {
    const fs::path file = dir / "damaged.qs";
    write(file, c.content);
    // Damage must be noticed before the first node is set; the checks after the loops compare the
    // target area and the hook record.
    EXPECT_EQ(place_schematic(map, random, {20, 3, 4}, file), std::nullopt) << c.label;
    EXPECT_FALSE(read_schematic_info(file).has_value()) << c.label;
  }
  for (const char* name : {"missing.qs", "folder.qs"}) {
    EXPECT_EQ(place_schematic(map, random, {20, 3, 4}, dir / name), std::nullopt) << name;
    EXPECT_FALSE(read_schematic_info(dir / name).has_value()) << name;
  }
  EXPECT_EQ(box_at({20, 3, 4}), before);
  EXPECT_TRUE(built.empty());
}

TEST_F(SchematicTest, UnwritablePathGivesNothingAndLeavesNoFile) {
  // The missing parent folder is not created on the caller's behalf.
  EXPECT_EQ(make_schematic(map, {0, 0, 0}, {2, 2, 2}, std::nullopt, dir / "no-such" / "a.qs"),
            std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "no-such"));

  // A folder in the way: the temporary file is written but cannot replace it.
  fs::create_directories(dir / "taken.qs");
  EXPECT_EQ(make_schematic(map, {0, 0, 0}, {2, 2, 2}, std::nullopt, dir / "taken.qs"),
            std::nullopt);
  // The temporary file has to be removed when the final step fails.
  EXPECT_FALSE(fs::exists(dir / "taken.qs.tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "taken.qs"));
}

TEST_F(SchematicTest, BoxesLargerThanTheLimitGiveNothing) {
  EXPECT_EQ(
      make_schematic(map, {0, 0, 0}, {schematic_max_side, 0, 0}, std::nullopt, dir / "long.qs"),
      std::nullopt);
  // 1024 nodes a side make 1073741824 in all.
  EXPECT_EQ(make_schematic(map, {0, 0, 0}, {1023, 1023, 1023}, std::nullopt, dir / "big.qs"),
            std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "long.qs"));
  EXPECT_FALSE(fs::exists(dir / "big.qs"));
}

TEST_F(SchematicTest, PlacementThatWouldLeaveTheWorldGivesNothing) {
  const fs::path file = make_box();
  // The box is 3 wide, so it would reach x = 1048576. The whole placement is refused with nullopt,
  // unlike the unloaded target above, which gives false.
  EXPECT_EQ(place_schematic(map, random, {1048574, 0, 0}, file), std::nullopt);
}

}  // namespace
}  // namespace engine
