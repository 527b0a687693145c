// The shared functions and the commands that select and inspect.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands_game.hpp"
#include "plotwright_commands/handlers.hpp"

namespace plotwright_commands_tests {
namespace {

namespace pwc = quillanth::plotwright_commands;
using quillanth::plotwright::Axis;
using quillanth::plotwright::LookAxis;
using quillanth::plotwright::Markers;

using Selection = CommandsGame;

TEST_F(Selection, NormalizeNodenameTriesAliasesLocalNamesThenDescriptions) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // The rows follow the order of the lookup: a full name or alias, then a local name, then a
  // description. Only the description ignores case, and a trailing space is enough to miss.
  const std::vector<Case> cases{
      {"default:stone", "default:stone"},
      {"snow", "default:snow"},                        // an alias
      {"default:mese_block", "default:mese"},          // an alias
      {"stone", "default:stone"},                      // a local name
      {"dirt_with_grass", "default:dirt_with_grass"},  // a local name
      {"DIRT WITH GRASS", "default:dirt_with_grass"},  // a description in capitals
      {"stone ", std::nullopt},                        // no trimming
      {"no such node", std::nullopt},
      {"default:stick", std::nullopt},  // a craft item is no node
      {"ignore", "ignore"},
      {"Ignore", "ignore"},  // by its description
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table().normalize_nodename(c.text), c.expected) << "\"" << c.text << "\"";
  }
  // The commands refuse "ignore" in every node slot.
  select(origin, origin);
  // The lookup itself accepts "ignore", so the refusal has to come from the commands, after the
  // name is resolved. The reply quotes the text as typed.
  EXPECT_EQ(reply("//set ignore"), "invalid node name: ignore");
  EXPECT_EQ(reply("//set Ignore"), "invalid node name: Ignore");
  EXPECT_EQ(reply("//replace stone ignore"), "invalid replace node name: ignore");
  EXPECT_EQ(reply("//sphere 1 ignore"), "invalid node name: ignore");
  EXPECT_EQ(map().count_in_box(origin, origin, {"ignore"}), 0);
}

TEST(PlayerAxis, TiesGoToTheLaterAxisAndTheSignFollowsTheComponent) {
  struct Case {
    engine::Vec3 dir;
    LookAxis expected;
  };
  // The largest magnitude wins, so -2 beats 1 and gives x with sign -1. The sign is 1 only for a
  // component above zero, which is why the zero vector, a tie of all three, ends at z with -1.
  const std::vector<Case> cases{
      {{1, 1, 0}, {Axis::y, 1}},   {{1, 0, 1}, {Axis::z, 1}},   {{0, 1, 1}, {Axis::z, 1}},
      {{1, 1, 1}, {Axis::z, 1}},   {{-2, 1, 0}, {Axis::x, -1}}, {{0, -3, 1}, {Axis::y, -1}},
      {{0, 0, -1}, {Axis::z, -1}}, {{0, 0, 0}, {Axis::z, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pwc::axis_of_direction(c.dir), c.expected) << engine::pos_text(c.dir);
  }
}

TEST_F(Selection, PlayerAxisReadsTheLookOfAConnectedPlayerOnly) {
  player_.player().set_look(90, 0);  // along -x
  EXPECT_EQ(table().player_axis("singleplayer"), (LookAxis{Axis::x, -1}));
  // The sine and cosine of this angle differ slightly as doubles, so the rule that ties go to the
  // later axis does not apply. Only the axis is compared.
  player_.player().set_look(135, 0);  // not an exact tie: x wins in the last bit
  EXPECT_EQ(table().player_axis("singleplayer")->axis, Axis::x);
  player_.player().set_look(0, 90);  // straight down
  EXPECT_EQ(table().player_axis("singleplayer"), (LookAxis{Axis::y, -1}));
  // An unknown name gives no axis rather than a default one, and the commands can turn that into a
  // reply.
  EXPECT_EQ(table().player_axis("nobody"), std::nullopt);
}

TEST_F(Selection, Pos1RoundsHalvesUpAndSetsItsMarker) {
  // Rounding is floor(x + 0.5): 2.5 gives 3, -2.5 gives -2 and 0.49 gives 0. Below, -2.6 gives
  // floor(-2.1) = -3.
  player_.player().set_pos({2.5, -2.5, 0.49});
  EXPECT_EQ(reply("//pos1"), "position 1 set to (3,-2,0)");
  player_.player().set_pos({-2.6, 7, 1.5});
  EXPECT_EQ(reply("//pos2 ignored"), "position 2 set to (-3,7,2)");
  EXPECT_EQ(table().pos1.at("singleplayer"), (NodePos{3, -2, 0}));
  EXPECT_EQ(table().markers.at("singleplayer"), (Markers{NodePos{3, -2, 0}, NodePos{-3, 7, 2}}));
}

TEST_F(Selection, Pos1AndPos2AndTheLookAxisNeedAConnectedPlayer) {
  // The dispatcher runs commands for connected players only: call the handlers directly and
  // catch their replies, which would go nowhere.
  std::vector<std::string> replies;
  // Replaces the table's notifier, so the handlers' replies land in the list with the player's
  // name in front.
  table().player_notify = [&](const std::string& name, const std::string& message) {
    replies.push_back(name + ": " + message);
  };
  pwc::cmd_pos1(game_.env(), "nobody", "");
  pwc::cmd_pos2(game_.env(), "nobody", "");
  // With both positions set, copy and flip get past the need for a region and fail on the "?"
  // axis, which needs the player's look.
  table().pos1["nobody"] = origin;
  table().pos2["nobody"] = origin;
  set(origin, "default:stone");
  pwc::cmd_copy(game_.env(), "nobody", "? 3");
  pwc::cmd_flip(game_.env(), "nobody", "?");
  EXPECT_EQ(replies, (std::vector<std::string>{"nobody: no player", "nobody: no player",
                                               "nobody: no player", "nobody: no player"}));
  EXPECT_EQ(table().pos1.at("nobody"), origin);
  EXPECT_EQ(table().markers.count("nobody"), 0u);
  // A zero look direction would resolve to z with -1, so a copy by 3 made in spite of the missing
  // player would show up along z.
  EXPECT_EQ(map().get_node(origin + NodePos{0, 0, 3}).name, "air");
  EXPECT_EQ(map().get_node(origin + NodePos{0, 0, -3}).name, "air");
}

TEST_F(Selection, UnmarkKeepsTheRegionAndMarkShowsBothMarkersAgainButResetClearsThem) {
  select(origin, origin + NodePos{1, 1, 1});
  const Markers both{origin, origin + NodePos{1, 1, 1}};
  EXPECT_EQ(table().markers.at("singleplayer"), both);
  EXPECT_EQ(reply("//unmark"), "region unmarked");
  // The player's entry stays, with both markers empty; the positions are untouched.
  EXPECT_EQ(table().markers.at("singleplayer"), Markers{});
  EXPECT_EQ(table().pos2.at("singleplayer"), (origin + NodePos{1, 1, 1}));
  EXPECT_EQ(reply("//mark"), "region marked");
  EXPECT_EQ(table().markers.at("singleplayer"), both);
  // Starts a punch mode, so that the count of 0 below shows that reset ends it.
  run("//p set");
  EXPECT_EQ(reply("//reset"), "region reset");
  // Marking without a region still gives the usual reply, but there is no position to show.
  EXPECT_EQ(reply("//mark"), "region marked");
  EXPECT_EQ(table().markers.at("singleplayer"), Markers{});
  EXPECT_EQ(table().set_pos.count("singleplayer"), 0u);
  EXPECT_EQ(run("//p get"), (std::vector<std::string>{"position 1 not set", "position 2 not set"}));
}

TEST_F(Selection, InspectTakesExactlyItsWords) {
  for (const char* on : {"on", "1", "true", "yes", "enable"}) {
    EXPECT_EQ(reply(std::string("//inspect ") + on), "node inspection enabled") << on;
    EXPECT_EQ(table().inspect.count("singleplayer"), 1u);
    // Switched off again so that each word has to enable inspection by itself.
    run("//inspect off");
  }
  for (const char* off : {"off", "0", "false", "no", "disable"}) {
    run("//inspect on");
    EXPECT_EQ(reply(std::string("//inspect ") + off), "node inspection disabled") << off;
    EXPECT_EQ(table().inspect.count("singleplayer"), 0u);
  }
  // Matching is exact: capitals, a trailing space, another number and an empty parameter are all
  // refused, and the reply repeats the text unchanged.
  for (const char* bad : {"ON", "On", "on ", "2", ""}) {
    EXPECT_EQ(reply(std::string("//inspect ") + bad), std::string("invalid usage: ") + bad);
  }
}

TEST_F(Selection, FixedposTakesSetOneOrTwoAndThreeCoordinatesWithinTheWorld) {
  struct Case {
    std::string param;
    std::string reply;
  };
  // Signs and leading zeros are read, and a tab, several spaces or a newline separate the words,
  // but a trailing space is refused. Both ends of the range, -31000 and 31000, are allowed.
  const std::vector<Case> cases{
      {"set1 +5 -3 007", "position 1 set to (5,-3,7)"},
      {"set2\t1  2\n3", "position 2 set to (1,2,3)"},
      {"set1 -31000 31000 0", "position 1 set to (-31000,31000,0)"},
      {"set1 +5 -3 007 ", "invalid usage: set1 +5 -3 007 "},
      {"Set1 1 2 3", "invalid usage: Set1 1 2 3"},
      {"set3 1 2 3", "invalid usage: set3 1 2 3"},
      {"set1 31001 0 0", "invalid usage: set1 31001 0 0"},
      {"set1 0 -31001 0", "invalid usage: set1 0 -31001 0"},
      {"set1 1 2", "invalid usage: set1 1 2"},
      {"set1 1 2 3.5", "invalid usage: set1 1 2 3.5"},
      {"set1 1 2 99999999999", "invalid usage: set1 1 2 99999999999"},
      {"", "invalid usage: "},
  };
  for (const Case& c : cases) EXPECT_EQ(reply("//fixedpos " + c.param), c.reply);
  // This is the last accepted set1 row; the refused rows after it changed neither the position nor
  // its marker.
  EXPECT_EQ(table().pos1.at("singleplayer"), (NodePos{-31000, 31000, 0}));
  EXPECT_EQ(table().markers.at("singleplayer").pos1, (NodePos{-31000, 31000, 0}));
  // Setting a position by coordinates does not end a punch mode that is waiting for position 2.
  run("//p set2");
  run("//fixedpos set1 1 1 1");
  EXPECT_EQ(table().set_pos.at("singleplayer"), quillanth::plotwright::PunchMode::pos2);
}

TEST_F(Selection, VolumeCountsNodesAndShowsTheDifferencesInBrackets) {
  EXPECT_EQ(reply("//volume"), "no region selected");
  run("//fixedpos set1 4 4 4");
  // One position alone is not a region.
  EXPECT_EQ(reply("//volume"), "no region selected");
  run("//fixedpos set2 4 4 4");
  EXPECT_EQ(reply("//volume"), "current region has a volume of 1 nodes (0*0*0)");
  // The corners come in no particular order on z. The differences are 2, 1 and 2, and each side
  // counts both ends, so the volume is 3 * 2 * 3 = 18.
  run("//fixedpos set1 45 4 -4");
  run("//fixedpos set2 47 5 -2");
  EXPECT_EQ(reply("//volume extra"), "current region has a volume of 18 nodes (2*1*2)");
  run("//fixedpos set1 -31000 -31000 -31000");
  run("//fixedpos set2 31000 31000 31000");
  // The whole world is 62001 nodes on a side, and its cube is far beyond 32 bits, so the count
  // needs a wider type and must print every digit.
  EXPECT_EQ(reply("//volume"),
            "current region has a volume of 238339532186001 nodes (62000*62000*62000)");
}

}  // namespace
}  // namespace plotwright_commands_tests
