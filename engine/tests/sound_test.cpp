/*
 * Checks who hears a sound, where it sounds from, how long its handle stays active, and that
 * particle spawners are recorded. The server records each play and stop as a SoundEvent with its
 * listeners, and a player's driver returns from heard() the ones that reached that player. Tests
 * read the newest record with events().back() straight after a call, and use heard() to compare a
 * whole history in order.
 */
#include "engine/sound.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::SoundAction;
using engine::SoundEvent;
using engine::SoundHandle;
using engine::SoundParams;
using engine::Vec3;
using testkit::PlayerDriver;
using testkit::TestGame;

// Two players ten nodes apart: ann at the origin, bob at x = 10.
class SoundTest : public ::testing::Test {
 protected:
  SoundTest() : ann(game.join("ann")), bob(game.join("bob")) {
    // Both players stand at height 1, the height the test sounds use, so every distance is just a
    // difference in x.
    ann.player().set_pos({0, 1, 0});
    bob.player().set_pos({10, 1, 0});
  }
  engine::Server& server() { return game.server(); }

  // Must stay declared before the drivers: members are built in declaration order, and ann and bob
  // come from game.join(). They are also destroyed before the game.
  TestGame game;
  PlayerDriver ann;
  PlayerDriver bob;
};

// Turns events into short texts such as "play fire" or "stop fire", in the order given, so that a
// history can be compared in one line.
std::vector<std::string> names_of(const std::vector<SoundEvent>& events) {
  std::vector<std::string> out;
  for (const SoundEvent& e : events) {
    out.push_back(std::string(e.action == SoundAction::play ? "play " : "stop ") + e.name);
  }
  return out;
}

TEST_F(SoundTest, ListenersAreThePlayersInHearingDistanceOrTheOneItIsFor) {
  struct Case {
    std::string name;
    std::optional<Vec3> pos;
    double distance;
    std::string to_player;  // "" for none
    std::vector<std::string> listeners;
  };
  // near_ann is 2 from ann but 8 from bob, with a limit of 5. between is exactly 5 from both, so
  // the limit itself still counts as heard. A sound without a position reaches everyone. for_bob
  // lies at ann's place and 10 from bob, yet only bob hears it, because naming a player shuts out
  // the others. carl is not in the game, so nobody hears the last one.
  const std::vector<Case> cases{
      {"near_ann", Vec3{2, 1, 0}, 5, "", {"ann"}},
      {"between", Vec3{5, 1, 0}, 5, "", {"ann", "bob"}},
      {"far", Vec3{100, 1, 0}, 32, "", {}},
      {"everywhere", std::nullopt, 32, "", {"ann", "bob"}},
      {"for_bob", Vec3{0, 1, 0}, 32, "bob", {"bob"}},
      {"for_nobody", std::nullopt, 32, "carl", {}},
  };
  for (const Case& c : cases) {
    SoundParams params{.pos = c.pos, .max_hear_distance = c.distance};
    if (!c.to_player.empty()) params.to_player = c.to_player;
    const SoundHandle handle = server().play_sound(c.name, params);
    // The handle is valid even when nobody hears the sound, as with "far" and "for_nobody", and
    // the event is still recorded.
    ASSERT_TRUE(handle.valid());
    const SoundEvent& event = server().sounds().events().back();
    EXPECT_EQ(event.handle, handle);
    EXPECT_EQ(event.name, c.name);
    EXPECT_EQ(event.params, params);
    EXPECT_EQ(event.listeners, c.listeners) << c.name;
  }
  EXPECT_EQ(names_of(ann.heard()),
            (std::vector<std::string>{"play near_ann", "play between", "play everywhere"}));
  EXPECT_EQ(names_of(bob.heard()),
            (std::vector<std::string>{"play between", "play everywhere", "play for_bob"}));
}

TEST_F(SoundTest, ASoundAtAnObjectSoundsWhereTheObjectIs) {
  const SoundHandle handle =
      server().play_sound("hit", {.object = bob.object(), .max_hear_distance = 3});
  const SoundEvent& event = server().sounds().events().back();
  EXPECT_EQ(event.handle, handle);
  EXPECT_EQ(event.at, (Vec3{10, 1, 0}));
  EXPECT_EQ(event.listeners, std::vector<std::string>{"bob"});
}

TEST_F(SoundTest, LoopedSoundsStayActiveUntilStoppedAndHandlesAreUnique) {
  const SoundHandle fire = server().play_sound("fire", {.gain = 1.5, .looped = true});
  const SoundHandle click = server().play_sound("click", {.gain = 0.3});
  EXPECT_NE(fire, click);
  EXPECT_TRUE(server().sounds().is_active(fire));
  // A sound that is not looped is never listed as active, not even right after it starts, though
  // its handle can still be stopped once, as shown below.
  EXPECT_FALSE(server().sounds().is_active(click));
  game.step(5);
  EXPECT_EQ(server().sounds().active(), std::vector<SoundHandle>{fire});

  EXPECT_TRUE(server().stop_sound(fire));
  EXPECT_FALSE(server().sounds().is_active(fire));
  EXPECT_TRUE(server().sounds().active().empty());
  // The stop event repeats the name and the listeners, so a client can be told what ended from
  // this record alone. Its time is 5 because the game has made a single step of 5.
  const SoundEvent& stop = server().sounds().events().back();
  EXPECT_EQ(stop.action, SoundAction::stop);
  EXPECT_EQ(stop.handle, fire);
  EXPECT_EQ(stop.name, "fire");
  EXPECT_EQ(stop.listeners, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_DOUBLE_EQ(stop.game_time, 5);

  // Each handle stops once; the null handle and unknown handles stop nothing.
  EXPECT_FALSE(server().stop_sound(fire));
  EXPECT_TRUE(server().stop_sound(click));
  EXPECT_FALSE(server().stop_sound(SoundHandle{}));
  EXPECT_FALSE(server().stop_sound(SoundHandle{999}));
  EXPECT_EQ(names_of(ann.heard()),
            (std::vector<std::string>{"play fire", "play click", "stop fire", "stop click"}));
}

TEST_F(SoundTest, AnEmptyNamePlaysNothingAndBadNumbersFallBackToDefaults) {
  EXPECT_FALSE(server().play_sound("", {}).valid());
  EXPECT_TRUE(server().sounds().events().empty());
  // Each bad number is replaced on its own, and the event holds the replaced values, not the ones
  // passed in. NaN needs its own care, since every ordered comparison with it is false and a test
  // for "below zero" would let it through.
  server().play_sound("odd", {.gain = -1, .max_hear_distance = std::nan("")});
  const SoundEvent& event = server().sounds().events().back();
  EXPECT_DOUBLE_EQ(event.params.gain, 1.0);
  EXPECT_DOUBLE_EQ(event.params.max_hear_distance, 32.0);
}

TEST_F(SoundTest, ParticleSpawnersAreRecorded) {
  // Moves the clock off zero, so that the recorded time of 2 cannot be mistaken for a field nobody
  // filled in.
  game.step(2);
  server().spawn_particles({.amount = 10,
                            .duration = 0.5,
                            .min_pos = {1, 2, 3},
                            .max_pos = {2, 3, 4},
                            .collisiondetection = true,
                            .texture = "blood.png"});
  ASSERT_EQ(server().sounds().particles().size(), 1u);
  const auto& event = server().sounds().particles()[0];
  EXPECT_EQ(event.spawner.amount, 10);
  EXPECT_EQ(event.spawner.texture, "blood.png");
  EXPECT_TRUE(event.spawner.collisiondetection);
  EXPECT_DOUBLE_EQ(event.game_time, 2);
}

}  // namespace
