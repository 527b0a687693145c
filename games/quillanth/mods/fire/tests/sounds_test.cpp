// One looped sound per cube on fire: started by the first flame, switched at the ninth,
// switched back at eight, stopped with the last, always one step after the change.
#include <string>
#include <vector>

#include "engine/sound.hpp"
#include "fire_game.hpp"

namespace fire_tests {
namespace {

using FireSounds = FireGame;

// The cube from 96 to 101 on every axis, whose sound plays at its centre.
const engine::Vec3 centre{98.5, 98.5, 98.5};

// Cells of that cube, in a fixed order.
engine::NodePos cell(int i) {
  return {96 + i % 6, 96 + i / 36, 96 + (i / 6) % 6};
}

std::vector<std::string> events_text(const engine::Server& server) {
  std::vector<std::string> lines;
  for (const engine::SoundEvent& e : server.sounds().events()) {
    lines.push_back((e.action == engine::SoundAction::play ? "play " : "stop ") + e.name);
  }
  return lines;
}

TEST_F(FireSounds, TheFirstFlamePlaysTheSmallFireLoopedAtTheCubesCentreOnTheNextStep) {
  set(origin, quillanth::fire::flame_name);
  EXPECT_TRUE(server().sounds().events().empty());
  game_.step(0.05);
  const std::vector<engine::SoundEvent>& events = server().sounds().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "fire_small");
  EXPECT_EQ(events[0].params.pos, centre);
  EXPECT_DOUBLE_EQ(events[0].params.gain, 1.5);
  EXPECT_TRUE(events[0].params.looped);
  ASSERT_EQ(table().sounds.size(), 1u);
  const quillanth::fire::CubeSound& entry = table().sounds.at(engine::pos_key({96, 96, 96}));
  EXPECT_EQ(entry.name, "fire_small");
  EXPECT_EQ(entry.handle, events[0].handle);
  EXPECT_TRUE(server().sounds().is_active(entry.handle));
}

TEST_F(FireSounds, TheNinthFlameSwitchesToTheLargeFireAndEightSwitchBack) {
  for (int i = 0; i < 8; ++i) {
    set(cell(i), quillanth::fire::flame_name);
    game_.step(0.05);
  }
  EXPECT_EQ(events_text(server()), std::vector<std::string>{"play fire_small"});

  set(cell(8), quillanth::fire::flame_name);
  game_.step(0.05);
  EXPECT_EQ(events_text(server()),
            (std::vector<std::string>{"play fire_small", "stop fire_small", "play fire_large"}));
  EXPECT_EQ(table().sounds.at(engine::pos_key({96, 96, 96})).name, "fire_large");

  set(cell(8), "air");
  game_.step(0.05);
  EXPECT_EQ(events_text(server()),
            (std::vector<std::string>{"play fire_small", "stop fire_small", "play fire_large",
                                      "stop fire_large", "play fire_small"}));
  EXPECT_EQ(server().sounds().active().size(), 1u);
}

TEST_F(FireSounds, TheLastFlameGoingSilencesTheCubeAndDeletesItsEntry) {
  set(cell(0), quillanth::fire::flame_name);
  set(cell(1), quillanth::fire::flame_name);
  game_.step(0.05);
  set(cell(0), "air");
  game_.step(0.05);
  EXPECT_EQ(table().sounds.size(), 1u);
  map().remove_node(cell(1));
  game_.step(0.05);
  EXPECT_TRUE(table().sounds.empty());
  EXPECT_TRUE(server().sounds().active().empty());
  EXPECT_EQ(events_text(server()),
            (std::vector<std::string>{"play fire_small", "stop fire_small"}));
}

TEST_F(FireSounds, SeveralChangesInOneStepLeaveTheRightSound) {
  for (int i = 0; i < 12; ++i) set(cell(i), quillanth::fire::flame_name);
  for (int i = 0; i < 5; ++i) set(cell(i), "air");
  game_.step(0.05);  // seventeen updates of one cube with seven flames
  ASSERT_EQ(server().sounds().active().size(), 1u);
  EXPECT_EQ(table().sounds.at(engine::pos_key({96, 96, 96})).name, "fire_small");
  EXPECT_EQ(table().sounds.size(), 1u);
}

TEST_F(FireSounds, NoFlameAndNoEntryStopsNothing) {
  table().update_sounds_around(origin);
  set(origin, "default:wood");
  game_.step(0.05);
  EXPECT_TRUE(server().sounds().events().empty());
}

TEST_F(FireSounds, CubesBelowZeroRoundDown) {
  clear({-7, -7, -7}, {1, 1, 1});
  set({-1, -1, -1}, quillanth::fire::flame_name);
  set({-6, -1, -1}, quillanth::fire::flame_name);
  set({0, -1, -1}, quillanth::fire::flame_name);
  game_.step(0.05);
  ASSERT_EQ(table().sounds.size(), 2u);
  EXPECT_EQ(table().sounds.count(engine::pos_key({-6, -6, -6})), 1u);
  EXPECT_EQ(table().sounds.count(engine::pos_key({0, -6, -6})), 1u);
  std::vector<engine::Vec3> at;
  for (const engine::SoundEvent& e : server().sounds().events()) at.push_back(*e.params.pos);
  EXPECT_EQ(at, (std::vector<engine::Vec3>{{-3.5, -3.5, -3.5}, {2.5, -3.5, -3.5}}));
}

TEST_F(FireSounds, FlamesInTheWorldAtStartStaySilentUntilTheirCubeChanges) {
  // Two flames whose updates went to a sound table that has since been emptied, as after a
  // restart: the next change in the cube starts its sound.
  set(cell(0), quillanth::fire::flame_name);
  set(cell(1), quillanth::fire::flame_name);
  game_.step(0.05);
  for (const auto& [key, entry] : table().sounds) (void)server().stop_sound(entry.handle);
  table().sounds.clear();
  game_.step(0.05);
  EXPECT_TRUE(server().sounds().active().empty());
  map().remove_node(cell(1));
  game_.step(0.05);
  EXPECT_EQ(table().sounds.at(engine::pos_key({96, 96, 96})).name, "fire_small");
}

}  // namespace
}  // namespace fire_tests
