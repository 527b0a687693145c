// The schematic commands and the probability form: entering, listing and emptying the
// probability list, creating and placing schematics with it, and the limits on placing.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands_game.hpp"
#include "engine/form.hpp"
#include "engine/settings.hpp"

namespace plotwright_commands_tests {
namespace {

namespace fs = std::filesystem;
using engine::SchematicProbability;
using Lines = std::vector<std::string>;

// Records the names of the form submissions it is offered, in the environment's globals.
void load_form_witness(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The list must exist before the handler can run, because the handler appends through the
  // pointer that get returns.
  env.globals().define_value("form_witness", Lines{});
  env.server()->on_form_input(
      [&env](engine::Player& /*player*/, const std::string& formname, const engine::Fields&) {
        env.globals().get<Lines>("form_witness")->push_back(formname);
        // Returning false leaves the submission unhandled, so watching it takes nothing away from
        // the commands mod.
        return false;
      });
}

// With a mod that registers its form handler before the commands mod loads.
testkit::TestGameOptions with_form_witness() {
  testkit::TestGameOptions options = commands_game_options();
  options.mods.push_back({"a_form_witness", &load_form_witness});
  options.game_mods.push_back({"a_form_witness", {}, {}});
  return options;
}

// A 3 x 1 x 3 region of stone at origin, selected.
class SchematicCommands : public CommandsGame {
 protected:
  SchematicCommands() : CommandsGame(with_form_witness()) {
    quillanth::game_kit::fill_box(map(), origin, far_corner,
                                  [](const NodePos&) { return engine::Node{"default:stone"}; });
    select(origin, far_corner);
  }

  // Punches a node in probability mode and submits the form's field.
  void enter(const NodePos& pos, const std::string& text) {
    // The punch's own result is dropped; the form it opens is what counts here.
    static_cast<void>(punch(pos));
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(player_.shown_form().has_value());
    EXPECT_EQ(player_.shown_form()->name, "prob_val_enter");
    EXPECT_TRUE(player_.submit("prob_val_enter", {{"text", text}}));
  }
  // Throws when the player has no list yet, so a test calls this after a start. An emptied list is
  // still an entry and comes back with size 0.
  [[nodiscard]] std::vector<SchematicProbability> list() {
    return table().prob_list->at("singleplayer");
  }
  [[nodiscard]] Lines witnessed() { return *game_.env().globals().get<Lines>("form_witness"); }

  // Initialised before the constructor's body, which fills and selects up to it. With origin at
  // (110,100,110) this is (112,100,112), so the region holds 9 nodes, the count the volume limit
  // is tested against.
  const NodePos far_corner = origin + NodePos{2, 0, 2};
};

TEST_F(SchematicCommands, GetSendsNothingBeforeStartAndAHeadingWithAnEmptyLineAfterIt) {
  // Before a start there is no list, and get sends no line at all, not even the heading.
  EXPECT_TRUE(run("//cbschemprob get").empty());
  EXPECT_EQ(reply("//cbschemprob start"),
            "select Cobbleyn schematic probability values by punching nodes");
  EXPECT_EQ(run("//cbschemprob get"), (Lines{"Currently set node probabilities:", ""}));
  EXPECT_EQ(reply("//cbschemprob stop"), "unknown subcommand: stop");
  EXPECT_EQ(reply("//cbschemprob"), "unknown subcommand: ");
}

TEST_F(SchematicCommands, OnlyWholeNumbersFrom0To255AreStoredInEntryOrder) {
  run("//cbschemprob start");
  enter(origin, "128");
  enter(origin + NodePos{1, 0, 0}, "255");
  // No number, out of range, a fraction, an overflow or not finite: each text is submitted through
  // the form like a good one, yet adds no entry.
  for (const char* text : {"", "abc", "300", "-1", "1.5", "1e999", "nan", "inf"}) {
    enter(origin + NodePos{2, 0, 0}, text);
  }
  static_cast<void>(punch(origin + NodePos{2, 0, 0}));
  EXPECT_TRUE(player_.close());  // closed: no field "text"
  enter(origin, "1");            // the same node again: a second entry
  // The three are 128, 255 and the later 1. The eight refused texts and the closed form added
  // nothing, and the second entry for origin did not replace the first.
  EXPECT_EQ(list().size(), 3u);
  // The percentage is the value over 256, rounded to two decimals: 128 gives 50, 255 gives 99.609
  // and so 99.61, and 1 gives 0.39.
  EXPECT_EQ(run("//cbschemprob get"),
            (Lines{"Currently set node probabilities:",
                   "(110,100,110): 50% | (111,100,110): 99.61% | (110,100,110): 0.39% | "}));
  // No reply to a submission, and the mode stays.
  EXPECT_EQ(table().set_pos.at("singleplayer"), quillanth::plotwright::PunchMode::prob);
  EXPECT_EQ(reply("//cbschemprob finish"), "finished Cobbleyn schematic probability selection");
  // Finishing removes the punch mode but keeps the entries, since the create that uses them comes
  // later.
  EXPECT_FALSE(table().set_pos.count("singleplayer"));
  EXPECT_EQ(list().size(), 3u);
}

TEST_F(SchematicCommands, TheSubmissionIsNotMarkedHandled) {
  run("//cbschemprob start");
  enter(origin, "64");
  EXPECT_EQ(list().size(), 1u);
  // The entry was stored and the witness saw the same submission, so storing it did not stop it
  // from reaching another mod's handler.
  EXPECT_EQ(witnessed(), (Lines{"prob_val_enter"}));
}

TEST_F(SchematicCommands, ProbabilitiesZeroAndFullAreNeverAndAlwaysPlaced) {
  run("//cbschemprob start");
  enter(origin, "0");
  enter(origin + NodePos{1, 0, 0}, "255");
  run("//cbschemprob finish");
  EXPECT_EQ(reply("//cbschemcreate house"), "Saved Cobbleyn schematic to house");
  EXPECT_TRUE(fs::is_regular_file(game_.world_dir() / "schems" / "house.cbs"));
  // Emptied by the create.
  EXPECT_EQ(run("//cbschemprob get"), (Lines{"Currently set node probabilities:", ""}));

  // Each round clears the region to air first, so stone found afterwards can only come from the
  // placement. The far corner has no entry and is placed every time too.
  for (int round = 0; round < 4; ++round) {
    run("//set air");
    EXPECT_EQ(reply("//cbschemplace house"), "Placed Cobbleyn schematic house at (110,100,110)");
    EXPECT_EQ(name_at(origin), "air");
    EXPECT_EQ(name_at(origin + NodePos{1, 0, 0}), "default:stone");
    EXPECT_EQ(name_at(far_corner), "default:stone");
  }
}

TEST_F(SchematicCommands, AFailedCreateEmptiesTheListAndARefusalBeforeItDoesNot) {
  run("//cbschemprob start");
  enter(origin, "10");
  // A folder in the file's place: the engine cannot write it.
  fs::create_directories(game_.world_dir() / "schems" / "taken.cbs" / "inside");
  // The write was attempted and failed, which is late enough to empty the list.
  EXPECT_EQ(reply("//cbschemcreate taken"), "Failed to create Cobbleyn schematic");
  EXPECT_TRUE(list().empty());

  // No new start is needed: the failed create emptied the list but left the punch mode on.
  enter(origin, "10");
  server().settings().set("plotwright_max_volume", "8");
  EXPECT_EQ(reply("//cbschemcreate house"), "region too large: 9 nodes (limit 8)");
  // The limit of 8 still applies here, so this reply shows that the missing name is found before
  // the volume is checked.
  EXPECT_EQ(reply("//cbschemcreate"), "No filename specified");
  EXPECT_EQ(list().size(), 1u);
  EXPECT_FALSE(fs::exists(game_.world_dir() / "schems" / "house.cbs"));
}

TEST_F(SchematicCommands, PlacingAMissingOrDamagedFileFailsAndTheLimitsHold) {
  EXPECT_EQ(reply("//cbschemplace nothere"), "Failed to place Cobbleyn schematic");
  // Nothing has been saved in this test yet, so the folder has to be made by hand.
  fs::create_directories(game_.world_dir() / "schems");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // command reads it.
  std::ofstream(game_.world_dir() / "schems" / "bad.cbs") << "QLSCHEM\nnot really";
  EXPECT_EQ(reply("//cbschemplace bad"), "Failed to place Cobbleyn schematic");
  EXPECT_FALSE(fs::exists(game_.world_dir() / "schems" / "nothere.cbs"));

  set(origin, "default:chest");
  set(origin + NodePos{1, 0, 0}, "default:chest");
  // The saved box holds two chests and seven stone nodes, 9 in all.
  EXPECT_EQ(reply("//cbschemcreate house"), "Saved Cobbleyn schematic to house");
  struct Case {
    const char* setting;
    const char* value;
    std::string pos1;
    std::string reply;
  };
  // The box to be placed starts at position 1 and takes its size from the file: from x = 30999 it
  // reaches 30999 + 2 = 31001, one past the world's edge at 31000.
  const std::vector<Case> cases{
      {"plotwright_max_volume", "8", coords(origin), "region too large: 9 nodes (limit 8)"},
      // Two chests placed: two writes with a constructed hook.
      {"plotwright_max_hooked", "1", coords(origin),
       "region too large: 2 nodes with node hooks (limit 1)"},
      {"plotwright_max_hooked", "65536", "30999 0 0",
       "region outside the world: (30999,0,0) to (31001,0,2)"},
  };
  for (const Case& c : cases) {
    server().settings().set(c.setting, c.value);
    run("//fixedpos set1 " + c.pos1);
    EXPECT_EQ(reply("//cbschemplace house"), c.reply) << c.setting;
    // Without this the volume limit of 8 would still be in force and would refuse the next case
    // for the wrong reason.
    server().settings().remove(c.setting);
  }
}

TEST_F(SchematicCommands, PlacingLoadsTheBoxFirstSoEveryNodeLands) {
  EXPECT_EQ(reply("//cbschemcreate house"), "Saved Cobbleyn schematic to house");
  const NodePos far_away{2000, 10, 2000};
  // The area must start out unloaded, or the placement below would prove nothing about loading.
  ASSERT_EQ(name_at(far_away), "ignore");
  run("//fixedpos set1 " + coords(far_away));
  EXPECT_EQ(reply("//cbschemplace house"), "Placed Cobbleyn schematic house at (2000,10,2000)");
  // The corner opposite position 1 shows that the whole box was loaded, not just its first node.
  EXPECT_EQ(name_at(far_away + NodePos{2, 0, 2}), "default:stone");
}

}  // namespace
}  // namespace plotwright_commands_tests
