/*
 * Checks how folders are chosen from the environment, which names are accepted, and how a world is
 * copied and matched to its game. The environment tests pass a made-up EnvLookup, so the variables
 * of the machine running them play no part. The world tests build a small content root on disk and
 * compare returned paths, file contents and exact error texts.
 */
#include "app/world_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

namespace cli {
namespace {

namespace fs = std::filesystem;

// Builds an EnvLookup over a fixed map. The lambda owns the map, so it can outlive this call, and
// a variable missing from the map reads as unset, which differs from one mapped to "".
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DataDir, FirstSetVariableWins) {
  EXPECT_EQ(
      default_data_dir(env_of({{"QUILLANTH_DATA", "/q"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}))
          .value(),
      fs::path("/q"));
  // XDG_DATA_HOME is shared by many programs, so a "quillanth" folder is added below it, while
  // QUILLANTH_DATA above is used exactly as given.
  EXPECT_EQ(default_data_dir(env_of({{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}})).value(),
            fs::path("/x/quillanth"));
  // Both earlier variables are present but empty, so the choice has to fall through to HOME.
  EXPECT_EQ(
      default_data_dir(env_of({{"QUILLANTH_DATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}}))
          .value(),
      fs::path("/h/.local/share/quillanth"));
  EXPECT_FALSE(default_data_dir(env_of({})).ok());
}

TEST(ContentRoot, EnvironmentOverridesTheBuiltInRoot) {
  EXPECT_EQ(content_root(env_of({{"QUILLANTH_ROOT", "/r"}})), fs::path("/r"));
  // Here QUILLANTH_ROOT is the macro set at build time; the quoted one is the environment variable
  // of the same name.
  EXPECT_EQ(content_root(env_of({})), fs::path(QUILLANTH_ROOT));
  EXPECT_EQ(content_root(env_of({{"QUILLANTH_ROOT", ""}})), fs::path(QUILLANTH_ROOT));
}

TEST(PlainName, StaysInsideItsParent) {
  for (const char* name : {"Levelmoor", "HallOfMarvels2", "my world", "a.b", "x-y_z"}) {
    EXPECT_TRUE(is_plain_name(name)) << name;
  }
  // Each name breaks one rule or more: empty, leading dot, a separator of either kind, or a
  // control character.
  for (const char* name : {"", ".", "..", ".hidden", "../Levelmoor", "a/b", "/abs", "a\\b",
                           "tab\there", "new\nline"}) {
    EXPECT_FALSE(is_plain_name(name)) << name;
  }
}

// A content root with one shipped world and one game, and an empty data folder.
class WorldFiles : public ::testing::Test {
 protected:
  // data_ is only given a path here and not created, so a test can tell from its absence that a
  // refused call wrote nothing.
  void SetUp() override {
    std::random_device rd;
    // The random number keeps test processes running at the same time out of each other's folders.
    base_ = fs::temp_directory_path() / ("quillanth_app_test_" + std::to_string(rd()));
    root_ = base_ / "root";
    data_ = base_ / "data";
    fs::create_directories(root_ / "games" / "quillanth");
    fs::create_directories(root_ / "worlds" / "Levelmoor" / "worldmods" / "spawn");
    write(root_ / "worlds" / "Levelmoor" / "world.conf", "gameid = quillanth\n");
    write(root_ / "worlds" / "Levelmoor" / "worldmods" / "spawn" / "mod.conf", "name = spawn\n");
  }
  void TearDown() override { fs::remove_all(base_); }

  // Makes the parent folders as needed and replaces earlier content. The temporary stream closes
  // at the end of its statement, so the text is on disk before the code under test reads it.
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path base_, root_, data_;
};

TEST_F(WorldFiles, FirstPlayCopiesTheWorldLaterPlaysKeepTheCopy) {
  auto dir = prepare_world(root_, data_, "Levelmoor");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, data_ / "worlds" / "Levelmoor");
  EXPECT_EQ(read(*dir / "worldmods" / "spawn" / "mod.conf"), "name = spawn\n");

  // Stands in for progress made while playing; a second copy from the shipped world would lose the
  // "time" line.
  write(*dir / "world.conf", "gameid = quillanth\ntime = 7\n");
  auto again = prepare_world(root_, data_, "Levelmoor");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(read(*again / "world.conf"), "gameid = quillanth\ntime = 7\n");
  // The shipped world must not pick up the change made to the copy.
  EXPECT_EQ(read(root_ / "worlds" / "Levelmoor" / "world.conf"), "gameid = quillanth\n");
  // Exactly one entry means that the staging folder is gone as well as that no second world
  // appeared.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "worlds"), fs::directory_iterator()), 1);
}

TEST_F(WorldFiles, LeftoverOfAnInterruptedCopyIsReplaced) {
  // Plants what a copy cut off midway leaves behind. The file "half" is not in the shipped world,
  // so finding it in the result would mean the leftover was merged instead of dropped.
  write(data_ / "worlds" / ".copying-Levelmoor" / "half", "x");
  auto dir = prepare_world(root_, data_, "Levelmoor");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_FALSE(fs::exists(*dir / "half"));
  EXPECT_FALSE(fs::exists(data_ / "worlds" / ".copying-Levelmoor"));
}

TEST_F(WorldFiles, AWorldOnlyInTheDataFolderIsPlayed) {
  // "Mine" has no shipped counterpart under root_, so success shows that the data folder is looked
  // at first.
  write(data_ / "worlds" / "Mine" / "world.conf", "gameid = quillanth\n");
  auto dir = prepare_world(root_, data_, "Mine");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, data_ / "worlds" / "Mine");
}

TEST_F(WorldFiles, MissingOrUnsafeNamesAreRefusedWithoutWriting) {
  // A well-formed name that exists nowhere gets its own message, unlike the malformed names below.
  auto missing = prepare_world(root_, data_, "NoSuchWorld");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "no world named \"NoSuchWorld\" among the shipped worlds or in the data folder");
  for (const char* name : {"..", "../root/worlds/Levelmoor", "/tmp", ""}) {
    auto refused = prepare_world(root_, data_, name);
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_NE(refused.error().find("not a world name"), std::string::npos) << refused.error();
  }
  // The hex escape ends at '[', which is no hex digit, so the string holds one ESC byte followed
  // by "[2Jmoor". The message must show that byte as the four characters \x1b, so that printing it
  // cannot clear the terminal.
  auto control = prepare_world(root_, data_, "Level\x1b[2Jmoor");
  ASSERT_FALSE(control.ok());
  EXPECT_EQ(control.error(),
            "not a world name: \"Level\\x1b[2Jmoor\" (a world is named by its folder name, "
            "without '/')");
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(WorldFiles, GameComesFromWorldConf) {
  // The shipped folder is passed directly, since world_game takes a world folder wherever it lies
  // and needs no played copy.
  auto start = world_game(root_, root_ / "worlds" / "Levelmoor", "ann");
  ASSERT_TRUE(start.ok()) << start.error();
  EXPECT_EQ(start->game_id, "quillanth");
  EXPECT_EQ(start->game_dir, root_ / "games" / "quillanth");
  EXPECT_EQ(start->world_dir, root_ / "worlds" / "Levelmoor");
  EXPECT_EQ(start->single_player, "ann");
}

TEST_F(WorldFiles, BadGameIdsAreErrors) {
  struct Case {
    const char* conf;
    const char* error;
  };
  // The cases follow the order of the checks: a missing or empty id, then a malformed one, then a
  // well-formed id with no folder under games.
  const Case cases[] = {
      {"", "the world \"W\" names no game (world.conf has no gameid)"},
      {"gameid = \n", "the world \"W\" names no game (world.conf has no gameid)"},
      {"gameid = ../x\n", "the world \"W\" names a bad game id \"../x\""},
      {"gameid = other\n", "the world \"W\" needs the game \"other\", which is not installed"},
  };
  for (const auto& c : cases) {
    // The same file is overwritten on every round, so each case sees only its own text.
    write(data_ / "W" / "world.conf", c.conf);
    auto start = world_game(root_, data_ / "W", "ann");
    ASSERT_FALSE(start.ok()) << c.conf;
    EXPECT_EQ(start.error(), c.error);
  }
}

}  // namespace
}  // namespace cli
