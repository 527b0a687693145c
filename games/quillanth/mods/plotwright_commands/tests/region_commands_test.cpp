// The 24 commands that change the region: their parameter forms, their checks in order, their
// replies and the positions they leave.
#include <algorithm>
#include <string>
#include <vector>

#include "commands_game.hpp"

namespace plotwright_commands_tests {
namespace {

using quillanth::plotwright::Markers;
using Lines = std::vector<std::string>;

const std::vector<std::string> region_commands{
    "set",    "replace",        "replaceinverse", "hollowsphere", "sphere",    "hollowdome",
    "dome",   "hollowcylinder", "cylinder",       "pyramid",      "spiral",    "copy",
    "move",   "stack",          "scale",          "transpose",    "flip",      "rotate",
    "orient", "fixlight",       "hide",           "suppress",     "highlight", "restore"};
const std::vector<std::string> shape_commands{"hollowsphere",   "sphere",   "hollowdome", "dome",
                                              "hollowcylinder", "cylinder", "pyramid",    "spiral"};

// A 3 x 1 x 3 region of stone at origin, selected.
class RegionCommands : public CommandsGame {
 protected:
  RegionCommands() { reset_region(); }

  // Clearing comes first, or it would wipe the fresh stone. The cleared box reaches 8 nodes from
  // origin on each axis, so a sample that writes farther out would leave nodes behind for the next
  // case.
  void reset_region() {
    quillanth::game_kit::clear_box(map(), origin - NodePos{8, 8, 8}, origin + NodePos{8, 8, 8});
    quillanth::game_kit::fill_box(map(), origin, far_corner,
                                  [](const NodePos&) { return engine::Node{"default:stone"}; });
    // The selection is renewed along with the nodes because commands such as //move and //scale
    // change the stored positions.
    select(origin, far_corner);
  }
  [[nodiscard]] NodePos pos1() { return table().pos1.at("singleplayer"); }
  [[nodiscard]] NodePos pos2() { return table().pos2.at("singleplayer"); }

  const NodePos far_corner = origin + NodePos{2, 0, 2};
};

TEST_F(RegionCommands, EachFormTakesItsSamplesAndRefusesWhatDoesNotMatchExactly) {
  struct Case {
    std::string line;
    std::string reply;  // the whole reply, or the end of a success reply after the count
  };
  // Similar commands differ in what they take: a dome's radius may carry a sign, a hollow sphere's
  // may not, and a cylinder's length may be negative but its radius not. //scale accepts 2.0 as a
  // whole number, while //stack refuses it. For //set the whole text is the node name, trailing
  // blank included. //fixlight, //hide and //restore ignore their text.
  const std::vector<Case> cases{
      {"//set default:stone", " nodes set"},
      {"//set default:stone ", "invalid node name: default:stone "},
      {"//replace stone dirt", " nodes replaced"},
      {"//replace stone dirt with grass", " nodes replaced"},
      {"//replace stone", "invalid usage: stone"},
      {"//replace", "invalid usage: "},
      {"//replaceinverse stone dirt", " nodes replaced"},
      {"//hollowsphere 1 default:glass", " nodes added"},
      {"//hollowsphere +1 default:glass", "invalid usage: +1 default:glass"},
      {"//sphere 2147483648 default:glass", "invalid usage: 2147483648 default:glass"},
      {"//sphere 1", "invalid usage: 1"},
      {"//hollowdome -1 default:glass", " nodes added"},
      {"//dome +1 default:glass", " nodes added"},
      {"//dome x default:glass", "invalid usage: x default:glass"},
      {"//hollowcylinder y 2 1 default:glass", " nodes added"},
      {"//hollowcylinder Y 2 1 default:glass", "invalid usage: Y 2 1 default:glass"},
      {"//cylinder x -2 0001 default:glass", " nodes added"},
      {"//cylinder x 2 -1 default:glass", "invalid usage: x 2 -1 default:glass"},
      {"//pyramid y 2 default:glass", " nodes added"},
      {"//pyramid y default:glass", "invalid usage: y default:glass"},
      {"//spiral 3 2 0 default:glass", " nodes added"},
      {"//spiral 3 -2 0 default:glass", "invalid usage: 3 -2 0 default:glass"},
      {"//copy x 5", " nodes copied"},
      {"//copy x 0000000000000000000005", " nodes copied"},
      {"//copy x 5 ", "invalid usage: x 5 "},
      {"//copy X 5", "invalid usage: X 5"},
      {"//copy x 2147483648", "invalid usage: x 2147483648"},
      {"//copy x", "invalid usage: x"},
      {"//copy", "invalid usage: "},
      {"//move z 3", " nodes moved"},
      {"//move z +3", " nodes moved"},
      {"//stack y 2", " nodes stacked"},
      {"//stack y 2.0", "invalid usage: y 2.0"},
      {"//scale 2", " nodes scaled"},
      {"//scale 2.0", " nodes scaled"},
      {"//scale 0", "invalid scaling factor: 0"},
      {"//scale -2", "invalid scaling factor: -2"},
      {"//scale 1.5", "invalid scaling factor: 1.5"},
      {"//scale abc", "invalid scaling factor: abc"},
      {"//scale", "invalid scaling factor: "},
      {"//transpose x z", " nodes transposed"},
      {"//transpose x x", "invalid usage: axes must be different"},
      {"//transpose ? ?", "invalid usage: axes must be different"},
      {"//transpose x", "invalid usage: x"},
      {"//flip x", " nodes flipped"},
      {"//flip ?", " nodes flipped"},
      {"//flip X", "invalid usage: X"},
      {"//flip x ", "invalid usage: x "},
      {"//rotate y 90", " nodes rotated"},
      {"//rotate y -90", " nodes rotated"},
      {"//rotate y 0", " nodes rotated"},
      {"//rotate y 450", " nodes rotated"},
      {"//rotate y 45", "invalid usage: angle must be multiple of 90"},
      {"//rotate y -45", "invalid usage: angle must be multiple of 90"},
      {"//rotate Y 90", "invalid usage: Y 90"},
      {"//orient 90", " nodes oriented"},
      {"//orient +180", " nodes oriented"},
      {"//orient 45", "invalid usage: angle must be multiple of 90"},
      {"//orient 90 ", "invalid usage: 90 "},
      {"//fixlight anything", " nodes updated"},
      {"//hide anything", " nodes hidden"},
      {"//suppress default:stone", " nodes suppressed"},
      {"//highlight default:stone", " nodes highlighted"},
      {"//restore anything", " nodes restored"},
  };
  for (const Case& c : cases) {
    reset_region();
    const std::string got = reply(c.line);
    // A leading blank in the expected text marks a success, whose exact count is not checked here.
    // "9 nodes set" passes for " nodes set": it is longer, ends with it and begins with a digit.
    // Other expected texts must match in full, and none may be empty.
    if (c.reply[0] == ' ') {
      EXPECT_TRUE(got.size() > c.reply.size() && got.ends_with(c.reply) && got[0] >= '0' &&
                  got[0] <= '9')
          << c.line << " -> " << got;
    } else {
      EXPECT_EQ(got, c.reply) << c.line;
    }
  }
}

TEST_F(RegionCommands, EveryFailureReplyOfTheTableEndsTheCommandWithNothingChanged) {
  struct Case {
    std::vector<std::string> lines;
    std::string reply;
  };
  // Both names are unknown in "nosuch nosuch_either", yet the search name is the one reported,
  // because it is checked first. The texts here are beginnings of replies, so "invalid usage: "
  // covers five lines that echo different parameters.
  const std::vector<Case> cases{
      {{"//set nosuch", "//suppress nosuch", "//highlight nosuch", "//sphere 1 nosuch",
        "//hollowsphere 1 nosuch", "//dome 1 nosuch", "//hollowdome 1 nosuch",
        "//cylinder y 1 1 nosuch", "//hollowcylinder y 1 1 nosuch", "//pyramid y 1 nosuch",
        "//spiral 3 1 1 nosuch"},
       "invalid node name: nosuch"},
      {{"//set", "//suppress", "//highlight"}, "invalid node name: "},
      {{"//replace nosuch default:stone", "//replaceinverse nosuch nosuch_either"},
       "invalid search node name: nosuch"},
      {{"//replace default:stone nosuch", "//replaceinverse default:stone nosuch"},
       "invalid replace node name: nosuch"},
      {{"//scale 0"}, "invalid scaling factor: 0"},
      {{"//transpose z z"}, "invalid usage: axes must be different"},
      {{"//rotate x 1", "//orient 1"}, "invalid usage: angle must be multiple of 90"},
      {{"//copy y", "//move y", "//stack y", "//sphere x default:glass", "//flip w"},
       "invalid usage: "},
  };
  for (const Case& c : cases) {
    for (const std::string& line : c.lines) {
      const engine::RegionBuffer before =
          map().read_region(origin - NodePos{8, 8, 8}, origin + NodePos{8, 8, 8});
      const std::string got = reply(line);
      EXPECT_EQ(got.substr(0, c.reply.size()), c.reply) << line;
      EXPECT_EQ(map().read_region(origin - NodePos{8, 8, 8}, (origin + NodePos{8, 8, 8})).content,
                before.content)
          << line;
      EXPECT_EQ(pos1(), origin) << line;
      EXPECT_EQ(pos2(), far_corner) << line;
    }
  }
}

TEST_F(RegionCommands, WithoutPositionsAllRefuseAndShapesNeedPosition1Alone) {
  run("//reset");
  // The text "x 1" does not fit forms such as those of //transpose and //orient, so this reply
  // also shows that a missing region is reported before the parameters are judged.
  for (const std::string& name : region_commands) {
    EXPECT_EQ(reply("//" + name + " x 1"), "no region selected") << name;
  }
  run("//fixedpos set1 110 100 110");
  for (const std::string& name : region_commands) {
    const bool shape =
        std::find(shape_commands.begin(), shape_commands.end(), name) != shape_commands.end();
    // Shapes are left out here: with position 1 set they get past this check, and "x 1" would then
    // be judged as their parameters.
    if (!shape) EXPECT_EQ(reply("//" + name + " x 1"), "no region selected") << name;
  }
  // Radius 1 gives 19: the 27 nodes of a 3 x 3 x 3 cube without its 8 corners. The pyramid of
  // height 2 has a layer of 9 and a layer of 1.
  EXPECT_EQ(reply("//sphere 1 default:glass"), "19 nodes added");
  EXPECT_EQ(reply("//pyramid y 2 default:glass"), "10 nodes added");
}

TEST_F(RegionCommands, ReplaceSplitsAtTheFirstBlanksAndResolvesBothNames) {
  // The search name ends at the first blank, and what follows the blanks is the replacement as a
  // whole: "dirt with grass" is resolved to default:dirt_with_grass.
  EXPECT_EQ(reply("//replace stone dirt with grass"), "9 nodes replaced");
  EXPECT_EQ(map().get_node(origin).name, "default:dirt_with_grass");
  set(origin, "default:stone");
  EXPECT_EQ(reply("//replaceinverse stone dirt"), "8 nodes replaced");
  EXPECT_EQ(map().get_node(origin).name, "default:stone");
  EXPECT_EQ(map().get_node(far_corner).name, "default:dirt");
}

TEST_F(RegionCommands, MoveShiftsBothPositionsAndMarkersCopyAndStackKeepThem) {
  EXPECT_EQ(reply("//move x -4"), "9 nodes moved");
  EXPECT_EQ(pos1(), (origin - NodePos{4, 0, 0}));
  EXPECT_EQ(pos2(), (far_corner - NodePos{4, 0, 0}));
  EXPECT_EQ(table().markers.at("singleplayer"),
            (Markers{origin - NodePos{4, 0, 0}, far_corner - NodePos{4, 0, 0}}));
  EXPECT_EQ(map().get_node(origin - NodePos{4, 0, 0}).name, "default:stone");
  EXPECT_EQ(map().get_node(origin).name, "air");
  EXPECT_EQ(reply("//copy z 3"), "9 nodes copied");
  // A negative count stacks the other way: two copies of 9 nodes, at y 99 and 98, make 18.
  // Position 1 stays at y 100.
  EXPECT_EQ(reply("//stack y -2"), "18 nodes stacked");
  EXPECT_EQ(pos1(), (origin - NodePos{4, 0, 0}));
  EXPECT_EQ(map().get_node(origin - NodePos{4, 2, 0}).name, "default:stone");
}

TEST_F(RegionCommands, TheLookAxisTurnsTheAmountTowardWhereThePlayerLooks) {
  player_.player().set_look(180, 0);  // along -z
  // The ? stands for the axis the player looks along, and the direction gives the amount its sign.
  // Looking along -z turns 3 into -3, so the copy of z 110..112 lands on 107..109 and z 113 stays
  // air.
  EXPECT_EQ(reply("//copy ? 3"), "9 nodes copied");
  EXPECT_EQ(map().get_node(origin - NodePos{0, 0, 3}).name, "default:stone");
  EXPECT_EQ(map().get_node(origin + NodePos{0, 0, 3}).name, "air");
  player_.player().set_look(90, 0);  // along -x
  EXPECT_EQ(reply("//cylinder ? 2 0 default:glass"), "2 nodes added");
  EXPECT_EQ(map().get_node(origin - NodePos{1, 0, 0}).name, "default:glass");
  // The ? is resolved before the axes are compared: looking along -x makes it x, which then equals
  // the second axis.
  EXPECT_EQ(reply("//transpose ? x"), "invalid usage: axes must be different");
}

TEST_F(RegionCommands, ScaleTransposeAndRotateStoreTheCornersTheyReturn) {
  // Doubling turns 3 x 1 x 3 into 6 x 2 x 6, which is 72 nodes. Corners are inclusive, so position
  // 2 is 5, 1 and 5 away from origin, not 6, 2 and 6.
  EXPECT_EQ(reply("//scale 2"), "72 nodes scaled");
  EXPECT_EQ(pos1(), origin);
  EXPECT_EQ(pos2(), (origin + NodePos{5, 1, 5}));
  select(origin, origin + NodePos{2, 0, 0});
  // A row of 3 along x becomes a column along y, and the turn by -90 degrees around z lays it back
  // along x. The second step works on the corners the first one stored, so a stale position 2
  // would show up here.
  EXPECT_EQ(reply("//transpose x y"), "3 nodes transposed");
  EXPECT_EQ(pos2(), (origin + NodePos{0, 2, 0}));
  EXPECT_EQ(reply("//rotate z -90"), "3 nodes rotated");
  EXPECT_EQ(pos2(), (origin + NodePos{2, 0, 0}));
  EXPECT_EQ(table().markers.at("singleplayer").pos2, (origin + NodePos{2, 0, 0}));
}

TEST_F(RegionCommands, LimitRefusalsChangeNothing) {
  const engine::RegionBuffer before =
      map().read_region(origin - NodePos{8, 8, 8}, origin + NodePos{8, 8, 8});
  EXPECT_EQ(reply("//stack x 2000000"), "region too large: 18000000 nodes (limit 16777216)");
  // The volume is still 9, within the limit; it is the target that is refused, since 110 + 40000 =
  // 40110 lies outside the world.
  EXPECT_EQ(reply("//move x 40000"),
            "region outside the world: (40110,100,110) to (40112,100,112)");
  // 9 times the cube of the factor does not fit in 64 bits, so the count stops at the largest
  // signed 64-bit value instead of wrapping round to something that might pass the limit. The
  // //stack case below, 9 x 2147483647 = 19327352823, still fits and is shown exactly.
  EXPECT_EQ(reply("//scale 2147483647"),
            "region too large: 9223372036854775807 nodes (limit 16777216)");
  EXPECT_EQ(reply("//stack x 2147483647"), "region too large: 19327352823 nodes (limit 16777216)");
  game_.settings().set("plotwright_max_volume", "8");
  EXPECT_EQ(reply("//set default:dirt"), "region too large: 9 nodes (limit 8)");
  // A sphere is measured by its bounding cube, 3 x 3 x 3 = 27, and not by the 19 nodes it would
  // place.
  EXPECT_EQ(reply("//sphere 1 default:dirt"), "region too large: 27 nodes (limit 8)");
  game_.settings().set("plotwright_max_volume", "9");
  game_.settings().set("plotwright_max_hooked", "8");
  // The volume limit is now exactly met and lets the command through to the second limit, which
  // counts nodes that have hooks, as default:chest does.
  EXPECT_EQ(reply("//set default:chest"), "region too large: 9 nodes with node hooks (limit 8)");
  EXPECT_EQ(map().read_region(origin - NodePos{8, 8, 8}, (origin + NodePos{8, 8, 8})).content,
            before.content);
  EXPECT_EQ(pos1(), origin);
  EXPECT_EQ(pos2(), far_corner);
  // A count equal to the limit is accepted. The change takes effect on the very next command,
  // without a restart.
  game_.settings().set("plotwright_max_hooked", "9");
  EXPECT_EQ(reply("//set default:chest"), "9 nodes set");
}

}  // namespace
}  // namespace plotwright_commands_tests
