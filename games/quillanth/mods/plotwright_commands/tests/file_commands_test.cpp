// The file commands /save, /allocate and /load and the file-name test that all five file
// commands share: their refusals in order, the paths they try, the files they write, and
// what a write that cannot happen leaves behind.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands_game.hpp"
#include "engine/settings.hpp"
#include "plotwright/plotwright_table.hpp"

namespace plotwright_commands_tests {
namespace {

namespace fs = std::filesystem;
using quillanth::plotwright::Markers;

// Damaged, newer and oversized files share this one reply, so a test that expects it cannot tell
// the causes apart.
const std::string invalid_file =
    "invalid file: file is invalid or created with newer version of Plotwright";
const std::vector<std::string> file_commands{"save", "allocate", "load", "cbschemcreate",
                                             "cbschemplace"};

// A 3 x 2 x 3 region at origin: a chest with items on stone, air above.
class FileCommands : public CommandsGame {
 protected:
  // The member initializers below have run by the time this body starts, so far_corner and chest
  // can be used here. The box is filled first because filling it afterwards would overwrite the
  // chest.
  FileCommands() {
    quillanth::game_kit::fill_box(map(), origin, far_corner, [](const NodePos& p) {
      return engine::Node{p.y == origin.y ? "default:stone" : "air"};
    });
    set(chest, "default:chest", 1);
    map().meta(chest).inventory()->set_stack("main", 2, engine::ItemStack("default:dirt", 5));
  }

  [[nodiscard]] fs::path schems() const { return game_.world_dir() / "schems"; }
  void write(const std::string& file, const std::string& bytes) const {
    fs::create_directories(schems());
    std::ofstream(schems() / file, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected text
  // fails instead of stopping the test.
  [[nodiscard]] std::string read(const std::string& file) const {
    std::ifstream in(schems() / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A saved file of the region, under a name.
  void save_region(const std::string& name) {
    // The selection stays in place after the save; tests that need other positions set them again.
    select(origin, far_corner);
    ASSERT_EQ(reply("//save " + name), "18 nodes saved");
  }

  // Offsets of 2, 1 and 2 include both ends, which makes 3 * 2 * 3 = 18 nodes, the count seen in
  // the replies.
  const NodePos far_corner = origin + NodePos{2, 1, 2};
  const NodePos chest = origin + NodePos{1, 0, 1};
};

TEST_F(FileCommands, EachCommandTestsItsPositionsFirstWithItsOwnSpelling) {
  struct Case {
    std::string line;
    std::string without_any;  // the reply with no position set
    std::string with_pos1;    // the reply with only position 1 set
  };
  // Each file command gets a bad name on purpose: whichever reply comes back shows whether the
  // position test or the name test ran first. With position 1 set, the commands that need only
  // that position move on to the name, while the others still ask for a region.
  const std::vector<Case> cases{
      {"//save ../x", "no region selected", "no region selected"},
      {"//allocate ../x", "no region selected", "invalid usage: ../x"},
      {"//load ../x", "no region selected", "invalid usage: ../x"},
      {"//cbschemcreate ../x", "No region selected", "No region selected"},
      {"//cbschemplace ../x", "No position selected", "invalid usage: ../x"},
      {"//luatransform x = 1", "no region selected", "no region selected"},
      {"//clearobjects", "no region selected", "no region selected"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply(c.line), c.without_any) << c.line;
  run("//fixedpos set1 " + coords(origin));
  for (const Case& c : cases) EXPECT_EQ(reply(c.line), c.with_pos1) << c.line;
}

TEST_F(FileCommands, AnEmptyNameAndEveryNameThatLeavesTheFolderAreRefusedWithNothingCreated) {
  select(origin, far_corner);
  for (const std::string& command : file_commands) {
    const bool schematic = command.rfind("cbschem", 0) == 0;
    EXPECT_EQ(reply("//" + command), schematic ? "No filename specified" : "invalid usage: ")
        << command;
  }
  // The explicit length 3 keeps the NUL byte and the letter after it; built from the literal
  // alone, the string would end at "a".
  const std::vector<std::string> bad{
      "/",     "\\",    "..",       "a/../b", "a..b", "x/y", std::string("a\0b", 3),
      "a\x01", "a\x7f", "tab\there"};
  for (const std::string& name : bad) {
    for (const std::string& command : file_commands) {
      // The chat line is built by hand: a NUL byte stays part of the parameter.
      EXPECT_EQ(reply("//" + command + " " + name), "invalid usage: " + name) << command;
    }
  }
  // A refused name must not even create the folder, so its absence shows that the refusal came
  // before any write.
  EXPECT_FALSE(fs::exists(schems()));
  EXPECT_FALSE(fs::exists(game_.world_dir() / "b.pw"));
}

TEST_F(FileCommands, SavingAndLoadingBringsTheChestAndItsItemsBack) {
  save_region("house");
  // Clearing the region first makes sure that the chest found later comes from the file and not
  // from the original nodes.
  EXPECT_EQ(reply("//set air"), "18 nodes set");
  EXPECT_EQ(name_at(chest), "air");

  EXPECT_EQ(reply("//load house"), "18 nodes loaded");
  EXPECT_EQ(map().get_node(chest).name, "default:chest");
  EXPECT_EQ(map().get_node(chest).param2, 1);
  EXPECT_EQ(map().meta(chest).inventory()->stack("main", 2).to_string(), "default:dirt 5");
  // The name with its extension is found as typed, without a second extension being added.
  EXPECT_EQ(reply("//load house.pw"), "18 nodes loaded");
  // The positions stay where they were.
  EXPECT_EQ(table().pos1.at("singleplayer"), origin);
  EXPECT_EQ(table().pos2.at("singleplayer"), far_corner);
  // Saving again replaces the file without a word.
  EXPECT_EQ(reply("//save house"), "18 nodes saved");
}

TEST_F(FileCommands, LoadTriesTheNameThenPwThenPwmAndSkipsWhatIsNoFile) {
  save_region("house");
  const std::string saved = read("house.pw");
  // A file of one node, against 18 in the saved region, lets the count in the reply tell which of
  // the two was loaded.
  const std::string one_stone =
      "plotwright-region 1\nsize 1 1 1\nnames 1\ndefault:stone\nruns 1\n0 0 0 1\nmeta 0\n"
      "timers 0\nend\n";
  const std::string one_wood = engine::replace_all(one_stone, "default:stone", "default:wood");
  const NodePos at = origin + NodePos{0, 1, 0};
  run("//fixedpos set1 " + coords(at));

  write("exact", one_stone);
  write("exact.pw", saved);
  // A count of 1 proves that the name as typed was tried before "exact.pw", which would have given
  // 18.
  EXPECT_EQ(reply("//load exact"), "1 nodes loaded");
  EXPECT_EQ(name_at(at), "default:stone");

  write("second.pw", one_wood);
  write("second.pwm", one_stone);
  // Both candidates hold one node here, so the node's name decides: wood means that ".pw" came
  // before ".pwm".
  EXPECT_EQ(reply("//load second"), "1 nodes loaded");
  EXPECT_EQ(name_at(at), "default:wood");

  fs::create_directories(schems() / "folder");
  fs::create_directories(schems() / "folder.pw");
  write("folder.pwm", one_stone);
  set(at, "air");
  // The first two paths exist but are folders, so the load has to pass over them and reach
  // "folder.pwm".
  EXPECT_EQ(reply("//load folder"), "1 nodes loaded");
  EXPECT_EQ(name_at(at), "default:stone");
  EXPECT_EQ(reply("//load folder.pwm"), "1 nodes loaded");

  // A FIFO does not open (and does not block): the next path is used.
  ASSERT_EQ(::mkfifo((schems() / "pipe").c_str(), 0600), 0);
  write("pipe.pw", one_wood);
  EXPECT_EQ(reply("//load pipe"), "1 nodes loaded");
  EXPECT_EQ(name_at(at), "default:wood");
}

TEST_F(FileCommands, LoadQuotesTheNameWhereAllocateQuotesTheFullPath) {
  run("//fixedpos set1 " + coords(origin));
  EXPECT_EQ(reply("//load nothere"), "could not open file \"nothere\"");
  EXPECT_EQ(reply("//allocate nothere"),
            "could not open file \"" + (schems() / "nothere.pw").string() + "\"");
  // A folder at the path gets the same reply as a missing file.
  fs::create_directories(schems() / "folder.pw");
  EXPECT_EQ(reply("//allocate folder"),
            "could not open file \"" + (schems() / "folder.pw").string() + "\"");
}

TEST_F(FileCommands, AllocateMovesBothPositionsAndMarkersAndChangesNoNode) {
  save_region("house");
  // Six nodes along x keep the target clear of the saved region: it covers offsets -6 to -4, the
  // original 0 to 2.
  const NodePos at = origin + NodePos{-6, 0, 0};
  run("//reset");
  run("//fixedpos set1 " + coords(at));
  const std::string before = name_at(at);

  EXPECT_EQ(reply("//allocate house"), "18 nodes allocated");
  // The far corner is the file's size less one on each axis, added to position 1: 3 x 2 x 3 gives
  // offsets 2, 1 and 2.
  const NodePos far = at + NodePos{2, 1, 2};
  EXPECT_EQ(table().pos1.at("singleplayer"), at);
  EXPECT_EQ(table().pos2.at("singleplayer"), far);
  EXPECT_EQ(table().markers.at("singleplayer"), (Markers{at, far}));
  // These two cells would hold the saved stone and chest if the command had placed nodes; they
  // must still hold what was there before.
  EXPECT_EQ(name_at(at), before);
  EXPECT_EQ(name_at(at + NodePos{1, 0, 1}), before);
}

TEST_F(FileCommands, DamagedOrOversizedFilesGiveTheInvalidFileReplyAndChangeNothing) {
  run("//fixedpos set1 " + coords(origin));
  // The first file stops after an empty name list, the second has a different number in its first
  // line, and the third is one byte over 64 MiB.
  const std::vector<std::pair<std::string, std::string>> files{
      {"damaged", "plotwright-region 1\nsize 1 1 1\nnames 0\n"},
      {"newer", "plotwright-region 2\n"},
      {"huge", std::string((std::size_t{64} << 20) + 1, 'x')},
  };
  for (const auto& [name, bytes] : files) {
    write(name + ".pw", bytes);
    EXPECT_EQ(reply("//allocate " + name), invalid_file) << name;
    EXPECT_EQ(reply("//load " + name), invalid_file) << name;
  }
  EXPECT_EQ(name_at(chest), "default:chest");
  // Only position 1 was set, so an entry for position 2 would mean that a failed allocate had
  // already moved the selection.
  EXPECT_FALSE(table().pos2.count("singleplayer"));
  EXPECT_EQ(table().pos1.at("singleplayer"), origin);
}

TEST_F(FileCommands, ASaveThatCannotBeWrittenSaysSoAndLeavesTheOldFile) {
  select(origin, far_corner);
  const std::string path = (schems() / "house.pw").string();
  const std::string refused = "could not save file to \"" + path + "\"";

  // "schems" is a plain file.
  std::ofstream(schems()) << "in the way";
  EXPECT_EQ(reply("//save house"), refused);
  // The plain file has to go, or the folders of the next case could not be created.
  fs::remove(schems());

  // The file's name is a folder that is not empty.
  fs::create_directories(schems() / "house.pw" / "inside");
  EXPECT_EQ(reply("//save house"), refused);
  fs::remove_all(schems() / "house.pw");

  // The temporary file's name is a folder while an older file exists.
  write("house.pw", "older");
  fs::create_directories(schems() / "house.pw.tmp");
  EXPECT_EQ(reply("//save house"), refused);
  // The old content survives because the save failed at the temporary file, before "house.pw" was
  // touched.
  EXPECT_EQ(read("house.pw"), "older");
}

TEST_F(FileCommands, ARegionWhoseTextWouldPassTheReadLimitIsNotSaved) {
  select(origin, far_corner);
  // Blanks are escaped to three bytes each: this one field makes the text 69 MiB.
  map().meta(chest).set_text("note", std::string(std::size_t{23} << 20, ' '));
  // 23 MiB of blanks at three bytes each come to 69 MiB, beyond the 64 MiB that the oversized file
  // above just exceeds; the save is refused and leaves no file.
  EXPECT_EQ(reply("//save big"),
            "could not save file to \"" + (schems() / "big.pw").string() + "\"");
  EXPECT_FALSE(fs::exists(schems() / "big.pw"));
}

TEST_F(FileCommands, TheCapsAndTheWorldLimitHoldForSavingAndLoading) {
  // The file is written before the limits are lowered, so the load below has something to be
  // refused for.
  save_region("house");
  // One below the region's 18 nodes; raising it to 18 further down shows that a region exactly at
  // the limit is accepted.
  server().settings().set("plotwright_max_volume", "17");
  EXPECT_EQ(reply("//save other"), "region too large: 18 nodes (limit 17)");
  EXPECT_EQ(reply("//load house"), "region too large: 18 nodes (limit 17)");
  server().settings().set("plotwright_max_volume", "18");
  server().settings().set("plotwright_max_hooked", "1");
  set(origin + NodePos{0, 0, 1}, "default:chest");  // a second chest: 2 hooked cells
  // With two chests and a hook limit of 1, saving still succeeds while loading the same file is
  // refused: the hook limit binds the load, not the save.
  EXPECT_EQ(reply("//save two"), "18 nodes saved");
  EXPECT_EQ(reply("//load two"), "region too large: 2 nodes with node hooks (limit 1)");
  server().settings().remove("plotwright_max_hooked");

  // From x = 30999 the file's width of 3 reaches 30999 + 2 = 31001, past the world limit, although
  // position 1 itself is accepted.
  run("//fixedpos set1 30999 0 0");
  EXPECT_EQ(reply("//allocate house"), "region outside the world: (30999,0,0) to (31001,1,2)");
  EXPECT_EQ(reply("//load house"), "region outside the world: (30999,0,0) to (31001,1,2)");
  // The save refused for its volume must not have left a file behind.
  EXPECT_FALSE(fs::exists(schems() / "other.pw"));
}

}  // namespace
}  // namespace plotwright_commands_tests
