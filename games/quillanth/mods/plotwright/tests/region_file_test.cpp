// Region files: the text the serialization writes, reading it back at another origin, the
// texts the version test refuses, the allocation, and the limits on loading.
#include "plotwright/region_file.hpp"

#include <string>
#include <vector>

#include "engine/settings.hpp"
#include "plotwright_game.hpp"

namespace plotwright_tests {
namespace {

namespace pw = quillanth::plotwright;

// A 2 x 1 x 2 region at origin:
//   z = 0: stone, stone with a field and a list
//   z = 1: dirt, a ticking node (param2 3) with a running timer
class RegionFile : public PlotwrightGame {
 protected:
  RegionFile() {
    set(at(0, 0), "default:stone");
    set(at(1, 0), "default:stone");
    engine::MetaHandle meta = map().meta(at(1, 0));
    // The value holds both a percent sign and a blank, so the saved line shows both escapes: 50%
    // done becomes 50%25%20done.
    meta.set_text("infotext", "50% done");
    // Two slots with only the first one filled give the list one item line and one line with a
    // dash, the mark for an empty slot.
    meta.inventory()->set_size("main", 2);
    meta.inventory()->set_stack("main", 0, engine::ItemStack("default:dirt", 7));
    set(at(0, 1), "default:dirt");
    set(at(1, 1), "test:ticking", 3);
    map().timer(at(1, 1)).set(10, 2.5);
  }

  static NodePos at(int x, int z) { return origin + NodePos{x, 0, z}; }
  // Saves the fixture's region as text. ASSERT cannot be used in a function that returns a value,
  // so a failed save does not stop here: the count reads as 0 and the text as empty, which fails
  // the caller's comparison without touching an absent result.
  [[nodiscard]] std::string saved() {
    const pw::SerializedResult result = table().serialize(server(), at(0, 0), at(1, 1));
    EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result ? result->count : 0, 4);
    return result && result->text ? *result->text : "";
  }

  static constexpr const char* expected_text =
      "plotwright-region 1\n"
      "size 2 1 2\n"
      "names 3\n"
      "default:stone\n"
      "default:dirt\n"
      "test:ticking\n"
      "runs 3\n"
      "0 0 0 2\n"
      "1 0 0 1\n"
      "2 0 3 1\n"
      "meta 1\n"
      "1 0 0 1 1\n"
      "infotext 50%25%20done\n"
      "main 2 0\n"
      "default:dirt%207\n"
      "-\n"
      "timers 1\n"
      "1 0 1 10 2.5\n"
      "end\n";
};

TEST_F(RegionFile, TheTextHoldsRunsEscapedFieldsListsAndTimersInNodeOrder) {
  EXPECT_EQ(saved(), expected_text);
  EXPECT_EQ(table().version(server(), expected_text), 1);
}

TEST_F(RegionFile, LoadingElsewhereGivesBackEveryCellAndSavingTheCopyGivesTheSameText) {
  // Air, a chest with its own fields and items, a torch's param2 and a node no mod registers
  // come along too.
  set(at(0, 0), "air");
  set(at(0, 1), "default:chest", 2);
  map().meta(at(0, 1)).inventory()->set_stack("main", 5, engine::ItemStack("default:torch", 3));
  set(at(1, 0), "default:torch", 4);
  set(at(1, 0) + NodePos{0, 1, 0}, "mystery:block", 9);
  // One more layer in y makes the box 2 x 2 x 2, which is 8 cells, and takes in the unregistered
  // node above at(1, 0).
  const NodePos hi = at(1, 1) + NodePos{0, 1, 0};
  const pw::SerializedResult first = table().serialize(server(), at(0, 0), hi);
  ASSERT_TRUE(first.ok() && first->text.has_value());
  EXPECT_EQ(first->count, 8);
  const RegionState before = state(at(0, 0), hi);

  // From origin the copy covers x 5..6, y 3..4 and z -4..-3, so it shares no cell with the source.
  const NodePos other = origin + NodePos{5, 3, -4};
  const pw::CountResult loaded = table().deserialize(server(), other, *first->text);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, 8);
  // RegionState keys fields and timers by cell index within the box, not by world position, so
  // equal regions at different origins compare equal.
  EXPECT_EQ(state(other, other + (hi - at(0, 0))), before);
  EXPECT_EQ(name_at(other + NodePos{1, 1, 0}), "mystery:block");
  EXPECT_EQ(map().meta(other + NodePos{0, 0, 1}).inventory()->stack("main", 5).to_string(),
            "default:torch 3");
  EXPECT_EQ(map().timer(other + NodePos{1, 0, 1}).elapsed(), 2.5);

  const pw::SerializedResult again = table().serialize(server(), other, other + (hi - at(0, 0)));
  ASSERT_TRUE(again.ok() && again->text.has_value());
  // The text holds sizes and offsets but no world position, so the place a region was saved from
  // leaves no trace in it.
  EXPECT_EQ(*again->text, *first->text);
}

TEST_F(RegionFile, IgnoreCellsLeaveTheMapAloneWhenLoaded) {
  const std::string text =
      "plotwright-region 1\nsize 2 1 1\nnames 2\nignore\ndefault:dirt\nruns 2\n0 0 0 1\n"
      "1 0 0 1\nmeta 0\ntimers 0\nend\n";
  const pw::MovedResult allocated = table().allocate(server(), at(0, 0), text);
  ASSERT_TRUE(allocated.ok());
  // The box is two cells wide, but the ignore cell is not counted, neither here nor by the load
  // below.
  EXPECT_EQ(allocated->count, 1);
  const pw::CountResult loaded = table().deserialize(server(), at(0, 0), text);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, 1);
  // Both cells held stone from the fixture; the ignore cell keeps it and its neighbour becomes
  // dirt.
  EXPECT_EQ(name_at(at(0, 0)), "default:stone");
  EXPECT_EQ(name_at(at(1, 0)), "default:dirt");
}

TEST_F(RegionFile, DamagedOrForeignTextsAreRefusedAndChangeNothing) {
  const std::string good = expected_text;
  // Replaces the first match only, which matters where a string occurs twice: 1 0 0 1 is found in
  // the runs before it is found in the metadata, and default:dirt with its line end is the entry
  // in the names. Each call starts from a fresh copy of the good text, and a pattern that is not
  // found is reported.
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* label;
    std::string text;
  };
  // The good runs fill 4 cells; a first length of 3 makes 5 and a length of 1 makes 3. Three names
  // allow the indexes 0 to 2, so 3 is out of range. Cutting 4 characters drops the whole last
  // line, cutting 1 only its line end.
  const std::vector<Case> cases{
      {"empty", ""},
      {"wrong first line", edit("plotwright-region 1", "worldedit 1")},
      {"newer version", edit("plotwright-region 1", "plotwright-region 2")},
      {"version 0", edit("plotwright-region 1", "plotwright-region 0")},
      {"truncated before end", good.substr(0, good.size() - 4)},
      {"no line end after end", good.substr(0, good.size() - 1)},
      {"something after end", good + "x\n"},
      {"runs longer than the box", edit("0 0 0 2", "0 0 0 3")},
      {"runs shorter than the box", edit("0 0 0 2", "0 0 0 1")},
      {"a run of length 0", edit("1 0 0 1", "1 0 0 0")},
      {"a name index out of range", edit("2 0 3 1", "3 0 3 1")},
      {"a param above 255", edit("2 0 3 1", "2 0 256 1")},
      {"a size of 0", edit("size 2 1 2", "size 2 0 2")},
      {"a size above 62001", edit("size 2 1 2", "size 62002 1 2")},
      {"an empty name", edit("default:dirt\n", "\n")},
      {"an offset outside the box", edit("1 0 1 10 2.5", "1 0 2 10 2.5")},
      {"a negative time", edit("1 0 1 10 2.5", "1 0 1 10 -2.5")},
      {"an endless time", edit("1 0 1 10 2.5", "1 0 1 inf 2.5")},
      {"a bad item string", edit("default:dirt%207", "default:dirt%20x")},
      {"a bad escape", edit("50%25%20done", "50%2")},
      {"a list with fewer slots than its size", edit("main 2 0", "main 3 0")},
      {"two blanks between fields", edit("0 0 0 2", "0 0  0 2")},
      {"\\r\\n line ends", engine::replace_all(good, "\n", "\r\n")},
  };
  const RegionState before = state(origin, origin + NodePos{3, 3, 3});
  for (const Case& c : cases) {
    // The version test looks past the first line: a text with the right header and a damaged body
    // gives 0, just as a foreign one does.
    EXPECT_EQ(table().version(server(), c.text), 0) << c.label;
    const pw::CountResult loaded = table().deserialize(server(), origin, c.text);
    EXPECT_EQ(loaded.error(), pw::invalid_region_file) << c.label;
    const pw::MovedResult allocated = table().allocate(server(), origin, c.text);
    EXPECT_EQ(allocated.error(), pw::invalid_region_file) << c.label;
  }
  EXPECT_EQ(state(origin, origin + NodePos{3, 3, 3}), before);
}

TEST_F(RegionFile, AllocationGivesTheBoxAtTheOriginAndTheCountWithoutChangingANode) {
  const RegionState before = state(origin, origin + NodePos{3, 3, 3});
  const pw::MovedResult allocated =
      table().allocate(server(), origin + NodePos{1, 1, 1}, expected_text);
  ASSERT_TRUE(allocated.ok());
  EXPECT_EQ(allocated->count, 4);
  EXPECT_EQ(allocated->pos1, (origin + NodePos{1, 1, 1}));
  // The far corner is the start plus the size less one on each axis: 1 + 2 - 1 = 2 for x and z, 1
  // + 1 - 1 = 1 for y.
  EXPECT_EQ(allocated->pos2, (origin + NodePos{2, 1, 2}));
  EXPECT_EQ(state(origin, origin + NodePos{3, 3, 3}), before);

  const pw::MovedResult beyond = table().allocate(server(), {31000, 0, 30999}, expected_text);
  EXPECT_EQ(beyond.error(), "region outside the world: (31000,0,30999) to (31001,0,31000)");
}

TEST_F(RegionFile, LoadingKeepsToTheVolumeCapTheWorldLimitAndTheHookCap) {
  // One run of two chests without metadata. A chest counts as a node with hooks, so the two cells
  // exceed a limit of 1 on volume and on hooks alike.
  const std::string chests =
      "plotwright-region 1\nsize 2 1 1\nnames 1\ndefault:chest\nruns 1\n0 0 0 2\nmeta 0\n"
      "timers 0\nend\n";
  struct Case {
    const char* label;
    const char* setting;
    const char* value;
    NodePos at;
    std::string reply;
  };
  // The world case needs no lowered limit; its hook limit of 5 is above the two chests, so the
  // reply comes from the position.
  const std::vector<Case> cases{
      {"volume", pw::max_volume_setting, "1", origin, "region too large: 2 nodes (limit 1)"},
      {"hooks", pw::max_hooked_setting, "1", origin,
       "region too large: 2 nodes with node hooks (limit 1)"},
      {"world",
       pw::max_hooked_setting,
       "5",
       {31000, 0, 0},
       "region outside the world: (31000,0,0) to (31001,0,0)"},
  };
  const RegionState before = state(origin, origin + NodePos{1, 0, 0});
  for (const Case& c : cases) {
    server().settings().set(c.setting, c.value);
    EXPECT_EQ(table().deserialize(server(), c.at, chests).error(), c.reply) << c.label;
    // Each limit is taken away again before the next case; a volume limit of 1 left in place would
    // still apply to the hook case.
    server().settings().remove(c.setting);
  }
  EXPECT_EQ(state(origin, origin + NodePos{1, 0, 0}), before);
}

TEST_F(RegionFile, ATextLongerThanTheLimitIsNotGiven) {
  const engine::RegionRuns region =
      map().read_region_runs(at(0, 0), at(1, 1), engine::RegionData::with_meta);
  // The limit is inclusive: a text of exactly this length is given. One character less drops the
  // text altogether instead of cutting it short, while the count still reports the 4 cells.
  const std::size_t length = std::string(expected_text).size();
  EXPECT_EQ(pw::serialize_region(region, registry(), length).text, expected_text);
  const pw::SerializedRegion cut = pw::serialize_region(region, registry(), length - 1);
  EXPECT_FALSE(cut.text.has_value());
  EXPECT_EQ(cut.count, 4);
}

}  // namespace
}  // namespace plotwright_tests
