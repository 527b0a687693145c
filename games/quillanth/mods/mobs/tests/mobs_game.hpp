// A running game of quillanth with the base mod, the fire mod, the crops and wool items and the
// creature mod, on flat
// ground: every block generated from now on is air over a stone floor at y = -1, so a mob
// whose box reaches 0.5 down stands at y = 0. Day does not advance ("day_speed" 0); tests set
// the time of day themselves. Beside the game's own kinds, tests register kinds of their own.
// The game's spawn rules are switched off (their kinds are taken out of `spawning_mobs`), so
// nothing spawns unless a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "mobs/mob.hpp"
#include "mobs/mobs_table.hpp"
#include "testkit/test_game.hpp"

namespace mobs_tests {

using quillanth::mobs::MobDef;
using quillanth::mobs::MobType;

inline testkit::TestGameOptions mobs_game_options(
    std::map<std::string, std::string> settings = {}) {
  testkit::TestGameOptions options =
      quillanth::game_kit::game_options({{"default", {}, {}},
                                         {"fire", {}, {}},
                                         {"farming", {}, {}},
                                         {"wool", {}, {}},
                                         {"mobs", {"default", "fire"}, {}}});
  settings.emplace("day_speed", "0");
  options.settings = std::move(settings);
  return options;
}

inline constexpr int floor_y = -1;

// Stone at y = floor_y in every block that holds it, air elsewhere.
inline void flat_ground(engine::Map& map) {
  map.set_generator([](const engine::NodePos& min, engine::BlockWriter& writer) {
    if (min.y > floor_y || min.y + engine::block_size <= floor_y) return;
    const engine::ContentId stone = writer.content_id("default:stone");
    for (int z = 0; z < engine::block_size; ++z)
      for (int x = 0; x < engine::block_size; ++x)
        writer.set_content(min + engine::NodePos{x, floor_y - min.y, z}, stone);
  });
}

// A kind of 10 hit points whatever the distance, with a box from 0.5 below its position, that
// never starts walking and never hops unless a test changes that.
inline MobDef test_kind(MobType type) {
  return MobDef{.hp_min = 10,
                .hp_max = 0,
                .collisionbox = std::array<double, 6>{-0.4, -0.5, -0.4, 0.4, 0.5, 0.4},
                .type = type,
                .jump = false,
                .walk_chance = 0};
}

// The mob fields of an entity; a broken contract for anything else.
inline quillanth::mobs::Mob& mob(const engine::ObjectHandle& handle) {
  auto* logic = dynamic_cast<quillanth::mobs::Mob*>(handle.logic());
  ENGINE_ASSERT(logic != nullptr);
  return *logic;
}

class MobsGame : public quillanth::game_kit::GameTest {
 protected:
  explicit MobsGame(std::map<std::string, std::string> settings = {})
      : GameTest(mobs_game_options(std::move(settings))) {
    flat_ground(map());
    map().load_area(low, high);
    server().set_time_of_day(0.5);
    table().spawning_mobs.clear();
  }

  [[nodiscard]] quillanth::mobs::MobsTable& table() {
    return quillanth::mobs::mobs_table(game_.env());
  }
  [[nodiscard]] engine::ObjectStore& objects() { return server().objects(); }

  void add_kind(const std::string& name, MobDef def) {
    ASSERT_TRUE(table().register_mob(name, std::move(def))) << name;
  }
  // The engine's adding of an entity (not spawn_mob): activation and nothing else.
  engine::ObjectHandle spawn(const std::string& kind, const engine::Vec3& pos) {
    auto handle = objects().spawn_entity(pos, kind);
    EXPECT_TRUE(handle.has_value()) << kind << " at " << engine::pos_text(pos);
    return handle.value_or(engine::ObjectHandle());
  }
  void set(const engine::NodePos& pos, const std::string& name) {
    map().set_node(pos, {.name = name});
  }

  // The loaded area.
  static constexpr engine::NodePos low{-32, -16, -32};
  static constexpr engine::NodePos high{31, 31, 31};
};

}  // namespace mobs_tests
