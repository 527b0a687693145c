// What the mod sets up while it loads: the privilege, the 42 commands with their help texts,
// the selection maps and the two punch handlers in their order, and what is left out without
// schematics.
#include <string>
#include <vector>

#include "commands_game.hpp"
#include "engine/chat.hpp"
#include "plotwright_commands/commands.hpp"

namespace plotwright_commands_tests {
namespace {

using Loading = CommandsGame;

TEST_F(Loading, RegistersThePrivilege) {
  const engine::PrivilegeDef* def = server().privileges().find("plotwright");
  // find gives a null pointer for an unknown name, so the test must stop here before the
  // description is read.
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->description, "Can use Plotwright commands");
}

// The expected texts and the mod's command table are walked side by side by index, and each
// command is then looked up in the running server. That ties together three things: the table,
// what was registered, and what /help prints.
TEST_F(Loading, RegistersThe42CommandsWithTheirHelpTextsAndPrivileges) {
  // Five of the help texts contain this directory, and it depends on where the test game keeps its
  // world, so the expected texts are built at run time.
  const std::string schems = (game_.world_dir() / "schems").string();
  // The order must be that of command_rows, since entry i is compared with row i. A new command
  // needs its text at the same place here; put elsewhere, the entries between the two places would
  // fail.
  const std::vector<std::string> help{
      "//inspect on/off/1/0/true/false/yes/no/enable/disable: Enable or disable node inspection",
      "//reset: Reset the region so that it is empty",
      "//mark: Show markers at the region positions",
      "//unmark: Hide markers if currently shown",
      "//pos1: Set Plotwright region position 1 to the player's location",
      "//pos2: Set Plotwright region position 2 to the player's location",
      ("//p set/set1/set2/get: Set Plotwright region, Plotwright position 1, or Plotwright "
       "position 2 by punching nodes, or display the current Plotwright region"),
      ("//fixedpos set1/set2 x y z: Set a Plotwright region position to the position at (<x>, "
       "<y>, <z>)"),
      "//volume: Display the volume of the current Plotwright region",
      "//set <node>: Set the current Plotwright region to <node>",
      ("//replace <search node> <replace node>: Replace all instances of <search node> with "
       "<replace node> in the current Plotwright region"),
      ("//replaceinverse <search node> <replace node>: Replace all nodes other than <search node> "
       "with <replace node> in the current Plotwright region"),
      ("//hollowsphere <radius> <node>: Add hollow sphere centered at Plotwright position 1 with "
       "radius <radius>, composed of <node>"),
      ("//sphere <radius> <node>: Add sphere centered at Plotwright position 1 with radius "
       "<radius>, composed of <node>"),
      ("//hollowdome <radius> <node>: Add hollow dome centered at Plotwright position 1 with "
       "radius <radius>, composed of <node>"),
      ("//dome <radius> <node>: Add dome centered at Plotwright position 1 with radius <radius>, "
       "composed of <node>"),
      ("//hollowcylinder x/y/z/? <length> <radius> <node>: Add hollow cylinder at Plotwright "
       "position 1 along the x/y/z/? axis with length <length> and radius <radius>, composed of "
       "<node>"),
      ("//cylinder x/y/z/? <length> <radius> <node>: Add cylinder at Plotwright position 1 along "
       "the x/y/z/? axis with length <length> and radius <radius>, composed of <node>"),
      ("//pyramid x/y/z/? <height> <node>: Add pyramid centered at Plotwright position 1 along "
       "the x/y/z/? axis with height <height>, composed of <node>"),
      ("//spiral <length> <height> <space> <node>: Add spiral centered at Plotwright position 1 "
       "with side length <length>, height <height>, space between walls <space>, composed of "
       "<node>"),
      ("//copy x/y/z/? <amount>: Copy the current Plotwright region along the x/y/z/? axis by "
       "<amount> nodes"),
      ("//move x/y/z/? <amount>: Move the current Plotwright region along the x/y/z/? axis by "
       "<amount> nodes"),
      ("//stack x/y/z/? <count>: Stack the current Plotwright region along the x/y/z/? axis "
       "<count> times"),
      ("//scale <factor>: Scale the current Plotwright positions and region by a factor of "
       "positive integer <factor> with position 1 as the origin"),
      ("//transpose x/y/z/? x/y/z/?: Transpose the current Plotwright region along the x/y/z/? "
       "and x/y/z/? axes"),
      "//flip x/y/z/?: Flip the current Plotwright region along the x/y/z/? axis",
      ("//rotate <axis> <angle>: Rotate the current Plotwright region around the axis <axis> by "
       "angle <angle> (90 degree increment)"),
      ("//orient <angle>: Rotate oriented nodes in the current Plotwright region around the Y "
       "axis by angle <angle> (90 degree increment)"),
      "//fixlight: Fix the lighting in the current Plotwright region",
      "//hide: Hide all nodes in the current Plotwright region non-destructively",
      ("//suppress <node>: Suppress all <node> in the current Plotwright region "
       "non-destructively"),
      ("//highlight <node>: Highlight <node> in the current Plotwright region by hiding "
       "everything else non-destructively"),
      "//restore: Restores nodes hidden with Plotwright in the current Plotwright region",
      "//save <file>: Save the current Plotwright region to \"" + schems + "/<file>.pw\"",
      ("//allocate <file>: Set the region defined by nodes from \"" + schems +
       "/<file>.pw\" as the current Plotwright region"),
      ("//load <file>: Load nodes from \"" + schems +
       "/<file>[.pw[m]]\" with position 1 of the current Plotwright region as the origin"),
      "//lua <code>: Executes <code> as a Lua chunk in the global namespace",
      ("//luatransform <code>: Executes <code> as a Lua chunk in the global namespace with the "
       "variable pos available, for each node in the current Plotwright region"),
      ("//cbschemcreate <file>: Save the current Plotwright region using the Cobbleyn Schematic "
       "format to \"" +
       schems + "/<filename>.cbs\""),
      ("//cbschemplace <file>: Load nodes from \"" + schems +
       "/<file>.cbs\" with position 1 of the current Plotwright region as the origin"),
      ("//cbschemprob start/finish/get: Begins node probability entry for Cobbleyn schematics, "
       "gets the nodes that have probabilities set, or ends node probability entry"),
      "//clearobjects: Clears all objects within the Plotwright region",
  };
  const std::vector<quillanth::plotwright_commands::CommandRow> rows =
      quillanth::plotwright_commands::command_rows(game_.world_dir());
  // A difference in length ends the test before the loop, which runs to the row count and would
  // otherwise read past the end of help when there are more rows than texts.
  ASSERT_EQ(rows.size(), help.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row's name already holds one slash, as in "/lua". The player types a second one in front
    // as the chat prefix, which is why the help texts begin with two.
    const engine::ChatCommand* command = server().commands().find(rows[i].name);
    // command is dereferenced below, so a missing registration has to end the test here.
    ASSERT_NE(command, nullptr) << rows[i].name;
    // These two execute code given by the player, so they ask for the server privilege on top of
    // plotwright. The other 40 need plotwright alone.
    const bool runs_code = rows[i].name == "/lua" || rows[i].name == "/luatransform";
    const std::vector<std::string> privs = runs_code
                                               ? std::vector<std::string>{"plotwright", "server"}
                                               : std::vector<std::string>{"plotwright"};
    EXPECT_EQ(command->privs, privs) << rows[i].name;
    EXPECT_EQ(reply("/help " + rows[i].name), help[i]);
  }
}

// The two probability maps are optionals: present but unfilled when schematics are offered, absent
// when they are not. Code that uses them has to tell these two states apart.
TEST_F(Loading, TheSelectionMapsStartEmptyWithTheProbabilityMapsWhenSchematicsAreOffered) {
  EXPECT_TRUE(table().pos1.empty());
  EXPECT_TRUE(table().set_pos.empty());
  ASSERT_TRUE(table().prob_pos.has_value());
  // has_value is asserted first because the next line reaches through the optional, which is
  // undefined behaviour when it holds nothing.
  ASSERT_TRUE(table().prob_list.has_value());
  EXPECT_TRUE(table().prob_list->empty());
}

testkit::TestGameOptions without_schematics() {
  testkit::TestGameOptions options = commands_game_options();
  options.offers_schematics = false;
  return options;
}

// The option goes in through the base constructor because the commands and maps are set up while
// the game loads; a change made in a test body would come too late.
class WithoutSchematics : public CommandsGame {
 protected:
  WithoutSchematics() : CommandsGame(without_schematics()) {}
};

TEST_F(WithoutSchematics, NoSchematicCommands) {
  for (const char* command : {"/cbschemcreate", "/cbschemplace", "/cbschemprob"}) {
    EXPECT_EQ(server().commands().find(command), nullptr) << command;
  }
  // /clearobjects follows the three schematic commands in the table, so finding it shows that
  // registration carried on after they were left out.
  EXPECT_NE(server().commands().find("/clearobjects"), nullptr);
}

// With the maps absent, the punch handler has nowhere to store a position, so in prob mode it must
// do nothing at all instead of reaching into an empty optional.
TEST_F(WithoutSchematics, NoProbabilityMapsAndNoProbabilityForm) {
  EXPECT_FALSE(table().prob_pos.has_value());
  EXPECT_FALSE(table().prob_list.has_value());
  // Even a mode set by hand shows no form and stores nothing.
  set(origin, "default:stone");
  table().set_pos["singleplayer"] = quillanth::plotwright::PunchMode::prob;
  EXPECT_TRUE(punch(origin).empty());
  EXPECT_FALSE(player_.shown_form().has_value());
}

// Both handlers answer the same punch, and the order of the lines is the order in which the
// handlers run. Swapping them would swap the lines and fail the comparison of the whole vector.
TEST_F(Loading, TheInspectionLineComesBeforeTheSelectionLine) {
  set(origin, "default:stone");
  run("//inspect on");
  run("//p set1");
  EXPECT_EQ(punch(origin),
            (std::vector<std::string>{"inspector: default:stone at (110,100,110) (param1=0, "
                                      "param2=0)",
                                      "position 1 set to (110,100,110)"}));
}

}  // namespace
}  // namespace plotwright_commands_tests
