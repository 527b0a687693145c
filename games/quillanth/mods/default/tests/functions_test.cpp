// The sound builders and their promises to callers, and the two node hooks of the table.
#include <string>

#include "default_game.hpp"
#include "engine/items.hpp"
#include "sound_text.hpp"

namespace default_tests {
namespace {

using quillanth::default_::SoundBuilder;
using Builder = SoundBuilder quillanth::default_::DefaultTable::*;
using engine::NodeSounds;
using engine::SoundSpec;

using SoundBuilders = DefaultGame;

// One row for each builder. The builder is a pointer to a member of the table, not a function, so
// the tests read whatever the running game's table holds in that member when they call it.
struct BuilderCase {
  const char* name;
  Builder builder;
  std::string expected;  // called without a record
};

// Expected texts list the entries in the order footstep, dig, dug, place and leave out those not
// set. Only the leaves row has a dig entry.
const BuilderCase builder_cases[] = {
    {"plain", &quillanth::default_::DefaultTable::node_sound_defaults,
     "footstep= 1;dug=default_dug_node 0.25;place=default_place_node_hard 1;"},
    {"stone", &quillanth::default_::DefaultTable::node_sound_stone_defaults,
     "footstep=default_hard_footstep 0.5;dug=default_hard_footstep 1;"
     "place=default_place_node_hard 1;"},
    {"dirt", &quillanth::default_::DefaultTable::node_sound_dirt_defaults,
     "footstep=default_dirt_footstep 1;dug=default_dirt_footstep 1.5;place=default_place_node 1;"},
    {"sand", &quillanth::default_::DefaultTable::node_sound_sand_defaults,
     "footstep=default_sand_footstep 0.2;dug=default_sand_footstep 0.4;"
     "place=default_place_node 1;"},
    {"wood", &quillanth::default_::DefaultTable::node_sound_wood_defaults,
     "footstep=default_wood_footstep 0.5;dug=default_wood_footstep 1;"
     "place=default_place_node_hard 1;"},
    {"leaves", &quillanth::default_::DefaultTable::node_sound_leaves_defaults,
     "footstep=default_grass_footstep 0.35;dig=default_dig_crumbly 0.4;"
     "dug=default_grass_footstep 0.7;place=default_place_node 1;"},
    {"glass", &quillanth::default_::DefaultTable::node_sound_glass_defaults,
     "footstep=default_glass_footstep 0.5;dug=default_break_glass 1;"
     "place=default_place_node_hard 1;"},
};

TEST_F(SoundBuilders, WithoutARecordEachFillsItsOwnValues) {
  for (const BuilderCase& c : builder_cases) {
    EXPECT_EQ(sounds_text((table().*c.builder)({})), c.expected) << c.name;
  }
}

// Only the footstep is passed, so its gain of 0.25 must survive against dirt's own 1, while dug
// and place come from the dirt builder.
TEST_F(SoundBuilders, KeepTheCallersEntriesAndFillOnlyTheMissingOnes) {
  const NodeSounds footstep_only{.footstep = SoundSpec{"default_grass_footstep", 0.25}};
  EXPECT_EQ(sounds_text(table().node_sound_dirt_defaults(footstep_only)),
            "footstep=default_grass_footstep 0.25;dug=default_dirt_footstep 1.5;"
            "place=default_place_node 1;");

  // A caller's dig entry survives every builder, the leaves builder included.
  const NodeSounds with_dig{.dig = SoundSpec{"custom_dig", 2}};
  for (const BuilderCase& c : builder_cases) {
    const NodeSounds built = (table().*c.builder)(with_dig);
    // Stops here when the entry is missing, because the next line dereferences it.
    ASSERT_TRUE(built.dig.has_value()) << c.name;
    EXPECT_EQ(*built.dig, (SoundSpec{"custom_dig", 2})) << c.name;
  }
}

// The record leaves dig unset. Six builders therefore have nothing to add, while the leaves
// builder still fills in its dig entry.
TEST_F(SoundBuilders, ChangeNothingInARecordThatIsAlreadyComplete) {
  const NodeSounds full{
      .footstep = SoundSpec{"a", 0.1}, .dug = SoundSpec{"b", 0.2}, .place = SoundSpec{"c", 0.3}};
  for (const BuilderCase& c : builder_cases) {
    // Comparing the member pointers picks out the leaves row without relying on its label.
    const std::string expected =
        c.builder == &quillanth::default_::DefaultTable::node_sound_leaves_defaults
            ? "footstep=a 0.1;dig=default_dig_crumbly 0.4;dug=b 0.2;place=c 0.3;"
            : "footstep=a 0.1;dug=b 0.2;place=c 0.3;";
    EXPECT_EQ(sounds_text((table().*c.builder)(full)), expected) << c.name;
  }
}

// Changes the first result and then looks at both an earlier second result and a fresh third one.
// The change must reach neither, so a builder may not hand out entries that stay tied to its
// stored defaults.
TEST_F(SoundBuilders, TwoCallsShareNoEntry) {
  NodeSounds first = table().node_sound_stone_defaults({});
  const NodeSounds second = table().node_sound_stone_defaults({});
  first.footstep->name = "changed";
  first.place->gain = 9;
  EXPECT_EQ(second.footstep->name, "default_hard_footstep");
  EXPECT_EQ(second.place->gain, 1.0);
  EXPECT_EQ(sounds_text(table().node_sound_stone_defaults({})),
            "footstep=default_hard_footstep 0.5;dug=default_hard_footstep 1;"
            "place=default_place_node_hard 1;");
}

// The material builders look the plain builder up at every call.
TEST_F(SoundBuilders, MaterialBuildersFinishWithTheTablesCurrentPlainBuilder) {
  table().node_sound_defaults = [](NodeSounds sounds) {
    if (!sounds.place) sounds.place = SoundSpec{"replaced_place", 0.5};
    return sounds;
  };
  EXPECT_EQ(sounds_text(table().node_sound_wood_defaults({})),
            "footstep=default_wood_footstep 0.5;dug=default_wood_footstep 1;"
            "place=replaced_place 0.5;");
}

using NodeHooks = DefaultGame;

// Jungle leaves are used so that a hook writing back a fixed "default:leaves" would fail. A null
// placer is accepted, and param2 goes from 0 to 1.
TEST_F(NodeHooks, AfterPlaceLeavesSetsThePlayerMarkAndKeepsTheName) {
  map().set_node(origin, {.name = "default:jungleleaves", .param2 = 0});
  EXPECT_FALSE(table().after_place_leaves(origin, nullptr, {}, {}));
  EXPECT_EQ(map().get_node(origin), (engine::Node{.name = "default:jungleleaves", .param2 = 1}));
}

// Builds cactus at heights 101 to 103 and removes the lowest, as if it had just been dug. With a
// null digger the hook must leave the two above standing.
TEST_F(NodeHooks, DigUpWithoutADiggerDigsNothing) {
  for (int dy = 0; dy < 3; ++dy)
    map().set_node(origin + engine::NodePos{0, dy, 0}, {"default:cactus"});
  const engine::Node dug{"default:cactus"};
  map().remove_node(origin);
  table().dig_up(origin, dug, engine::NodeMeta(&registry()), nullptr);
  EXPECT_EQ(map().get_node(origin + engine::NodePos{0, 1, 0}).name, "default:cactus");
  EXPECT_EQ(map().get_node(origin + engine::NodePos{0, 2, 0}).name, "default:cactus");
}

}  // namespace
}  // namespace default_tests
