// The punch modes and node inspection.
#include <optional>
#include <string>
#include <vector>

#include "commands_game.hpp"
#include "engine/auth.hpp"

namespace plotwright_commands_tests {
namespace {

using quillanth::plotwright::PunchMode;
using Lines = std::vector<std::string>;

class Punch : public CommandsGame {
 protected:
  Punch() {
    for (const NodePos& p : {a, b, c}) set(p, "default:stone");
  }
  // find is used so that asking for the mode does not create an entry, as operator[] would; no
  // entry means that no mode is active.
  [[nodiscard]] std::optional<PunchMode> mode() {
    auto it = table().set_pos.find("singleplayer");
    return it != table().set_pos.end() ? std::optional(it->second) : std::nullopt;
  }

  const NodePos a = origin;
  const NodePos b = origin + NodePos{2, 0, 0};
  const NodePos c = origin + NodePos{0, 0, 2};
};

// The mode works as a small state machine: pos1 leads to pos2, and pos2 to no entry. The third
// punch, at c, therefore gives no line and leaves both positions alone.
TEST_F(Punch, SetSelectsBothPositionsInTurnThenPunchesSelectNothing) {
  EXPECT_EQ(reply("//p set"), "select positions by punching two nodes");
  EXPECT_EQ(mode(), PunchMode::pos1);
  EXPECT_EQ(punch(a), Lines{"position 1 set to (110,100,110)"});
  EXPECT_EQ(mode(), PunchMode::pos2);
  EXPECT_EQ(punch(b), Lines{"position 2 set to (112,100,110)"});
  EXPECT_EQ(mode(), std::nullopt);
  EXPECT_EQ(punch(c), Lines{});
  EXPECT_EQ(run("//p get"), (Lines{"position 1: (110,100,110)", "position 2: (112,100,110)"}));
  EXPECT_EQ(table().markers.at("singleplayer").pos2, b);
}

// pos1only is a separate mode because pos1 would go on to wait for position 2. Setting position 2
// ends the selection in either case, so set and set2 share pos2.
TEST_F(Punch, Set1AndSet2SelectOnePositionAndEndTheMode) {
  EXPECT_EQ(reply("//p set1"), "select position 1 by punching a node");
  EXPECT_EQ(mode(), PunchMode::pos1only);
  EXPECT_EQ(punch(c), Lines{"position 1 set to (110,100,112)"});
  EXPECT_EQ(mode(), std::nullopt);
  EXPECT_EQ(reply("//p set2"), "select position 2 by punching a node");
  EXPECT_EQ(mode(), PunchMode::pos2);
  EXPECT_EQ(punch(a), Lines{"position 2 set to (110,100,110)"});
  EXPECT_EQ(mode(), std::nullopt);
  EXPECT_EQ(table().pos1.at("singleplayer"), c);
  EXPECT_EQ(table().markers.at("singleplayer").pos1, c);
  EXPECT_EQ(reply("//p Set"), "unknown subcommand: Set");
  EXPECT_EQ(reply("//p"), "unknown subcommand: ");
}

// Unlike the selecting modes, prob survives its punch, so several nodes can be punched in a row.
// The punch stores to prob_pos and not to the region: position 1 keeps (1,2,3) and position 2 is
// not created.
TEST_F(Punch, ProbModeStoresThePositionShowsTheFormAndStays) {
  run("//fixedpos set1 1 2 3");
  table().set_pos["singleplayer"] = PunchMode::prob;
  EXPECT_EQ(punch(b), Lines{});
  EXPECT_EQ(table().prob_pos->at("singleplayer"), b);
  ASSERT_TRUE(player_.shown_form().has_value());
  EXPECT_EQ(player_.shown_form()->name, "prob_val_enter");
  EXPECT_EQ(player_.shown_form()->form, "field[text;;]");
  EXPECT_EQ(mode(), PunchMode::prob);
  EXPECT_EQ(table().pos1.at("singleplayer"), (NodePos{1, 2, 3}));
  EXPECT_EQ(table().pos2.count("singleplayer"), 0u);
  // A new mode replaces it; /reset clears any.
  run("//p set1");
  EXPECT_EQ(mode(), PunchMode::pos1only);
  table().set_pos["singleplayer"] = PunchMode::prob;
  run("//reset");
  EXPECT_EQ(mode(), std::nullopt);
}

// The refusal comes before the selection state changes: mode pos1 is still waiting, so the player
// can punch a valid node next.
TEST_F(Punch, APunchBeyondTheWorldStoresNothingAndKeepsTheMode) {
  run("//p set");
  const NodePos beyond{31001, 0, 0};
  const engine::Node stone{"default:stone"};
  const engine::PointedThing pointed{};
  server().run_punch_node_callbacks(beyond, stone, player_.player(), pointed);
  EXPECT_EQ(strip(player_.new_chat()), Lines{"position outside the world: (31001,0,0)"});
  EXPECT_EQ(table().pos1.count("singleplayer"), 0u);
  EXPECT_EQ(mode(), PunchMode::pos1);
}

// Inspection is a switch and not a one-time mode: the second punch is answered as the first was,
// until it is turned off.
TEST_F(Punch, InspectionRepliesForEveryPunchWhileItIsOn) {
  map().set_node(a, {"default:chest", 0, 3});
  EXPECT_EQ(punch(a), Lines{});
  run("//inspect on");
  EXPECT_EQ(punch(a), Lines{"inspector: default:chest at (110,100,110) (param1=0, param2=3)"});
  EXPECT_EQ(punch(a).size(), 1u);
  run("//inspect off");
  EXPECT_EQ(punch(a), Lines{});
}

// A hosted game without the privilege policy, so a player can lose "plotwright".
testkit::TestGameOptions hosted_without_policy() {
  testkit::TestGameOptions options = commands_game_options();
  options.scripts.clear();
  options.single_player = std::nullopt;
  return options;
}

class HostedPunch : public CommandsGame {
 protected:
  HostedPunch() : CommandsGame(hosted_without_policy()) { set(origin, "default:stone"); }
};

// The privilege is checked at the punch as well as at the command. Losing it does not switch
// inspection off, which is why the second punch gets the same line.
TEST_F(HostedPunch, APlayerWhoLostThePrivilegeIsToldSoOnEachPunch) {
  EXPECT_EQ(run("//inspect on"), Lines{"Missing privileges for /inspect: plotwright"});
  ASSERT_TRUE(server().auth().set_privileges("singleplayer",
                                             engine::make_privset({"plotwright", "interact"})));
  EXPECT_EQ(reply("//inspect on"), "node inspection enabled");
  // set_privileges replaces the whole set, so naming interact alone takes plotwright away.
  ASSERT_TRUE(server().auth().set_privileges("singleplayer", engine::make_privset({"interact"})));
  EXPECT_EQ(punch(origin), Lines{"inspector: plotwright privileges required"});
  EXPECT_EQ(punch(origin), Lines{"inspector: plotwright privileges required"});
}

}  // namespace
}  // namespace plotwright_commands_tests
