// The world limit: the extent every position check uses, the teleport forms that refuse a
// target beyond it, positions kept within it, and stored positions beyond it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/auth.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/storage_kit.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::NodePos;
using engine::Vec3;
using engine::world_limit;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(WorldLimit, NodesAndPointsWithinIt) {
  EXPECT_TRUE(engine::within_world_limit(NodePos{world_limit, -world_limit, 0}));
  EXPECT_FALSE(engine::within_world_limit(NodePos{world_limit + 1, 0, 0}));
  EXPECT_FALSE(engine::within_world_limit(NodePos{0, 0, std::numeric_limits<int>::min()}));
  EXPECT_TRUE(engine::point_within_world_limit(Vec3{31000, -31000, 0.5}));
  for (double v : {31000.01, -31000.01, 2147483647.0, 3e9, 1e12, nan, inf, -inf}) {
    EXPECT_FALSE(engine::point_within_world_limit(Vec3{0, v, 0})) << v;
  }
  EXPECT_EQ(engine::clamp_to_world_limit(Vec3{3e9, -1e12, 7}), (Vec3{31000, -31000, 7}));
}

TEST(WorldLimit, NothingBeyondItLoads) {
  engine::Registry registry;
  engine::Log log;
  engine::Map map(registry, log);
  EXPECT_EQ(map.load_area({40000, 0, 0}, {2147483647, 0, 0}), 0);
  EXPECT_EQ(map.get_node({40000, 0, 0}).name, "ignore");
  EXPECT_FALSE(map.set_node({40000, 0, 0}, engine::Node{"air"}));
  // A box reaching past the limit loads only its part within.
  EXPECT_EQ(map.load_area({30990, 0, 0}, {2147483647, 0, 0}), 2);
  EXPECT_TRUE(map.is_loaded({world_limit, 0, 0}));
}

// Each target in turn for "/teleport X,Y,Z", "/teleport X Y Z" and "/teleport ann X,Y,Z":
// within the limit it moves ann, beyond it nobody moves and the reply says why; then time
// passes around the player, which must neither crash nor load anything beyond the limit.
TEST(WorldLimit, TeleportRefusesTargetsBeyondIt) {
  struct Case {
    std::string x;
    bool moves;
    std::string refusal;  // "" for a target that is no number
  };
  const std::string beyond =
      " lies beyond the world limit of 31000 nodes from the origin on each axis.";
  const Case cases[] = {
      {"31000", true, ""},
      {"-31000", true, ""},
      {"31001", false, "Cannot teleport: (31001,0,0)" + beyond},
      {"-31001", false, "Cannot teleport: (-31001,0,0)" + beyond},
      {"2147483647", false, "Cannot teleport: (2147483647,0,0)" + beyond},
      {"3e9", false, "Cannot teleport: (3000000000,0,0)" + beyond},
      {"1e12", false, "Cannot teleport: (1000000000000,0,0)" + beyond},
      {"nan", false, ""},
      {"inf", false, ""},
  };
  testkit::TestGameOptions options;
  options.single_player = "ann";
  testkit::TestGame game(options);
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  ASSERT_TRUE(game.server().auth().set_privileges("ann", engine::make_privset({"fly"})));
  for (const Case& c : cases) {
    for (const std::string& command :
         {"teleport " + c.x + ",0,0", "teleport " + c.x + " 0 0", "teleport ann " + c.x + ",0,0"}) {
      SCOPED_TRACE(command);
      ann.player().set_pos({1, 2, 3});
      ann.command(command);
      if (c.moves) {
        EXPECT_EQ(ann.player().pos().x, std::stod(c.x));
      } else {
        EXPECT_EQ(ann.player().pos(), (Vec3{1, 2, 3}));
        // Not a number: the forms read it as no position (or, alone, as a player's name).
        if (!c.refusal.empty()) {
          EXPECT_EQ(ann.last_chat(), c.refusal);
        }
        EXPECT_EQ(ann.last_chat().rfind("Teleported", 0), std::string::npos) << ann.last_chat();
      }
      game.step(0.1, 2);
    }
  }
  for (const NodePos& block : game.server().map().loaded_blocks()) {
    const NodePos min = engine::block_min_of(block);
    const NodePos max = min + NodePos{15, 15, 15};
    EXPECT_TRUE(engine::within_world_limit(min) || engine::within_world_limit(max)) << block.x;
  }
}

TEST(WorldLimit, PositionsSetFromOutsideAreKeptWithinIt) {
  testkit::TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  auto ann = game.join("ann");
  ann.player().set_pos({3e9, -1e12, 5});
  EXPECT_EQ(ann.player().pos(), (Vec3{31000, -31000, 5}));
  ann.player().set_pos({nan, 0, 0});
  EXPECT_EQ(ann.player().pos(), (Vec3{31000, -31000, 5}));
  game.step(0.1);

  game.server().map().load_area({0, 0, 0}, {0, 0, 0});
  auto entity = game.server().objects().spawn_entity({0, 0, 0}, engine::dropped_item_kind);
  ASSERT_TRUE(entity.has_value());
  entity->set_pos({0, 2147483647.0, 0});
  EXPECT_EQ(entity->pos(), (Vec3{0, 31000, 0}));
  entity->set_pos({inf, 0, 0});
  EXPECT_EQ(entity->pos(), (Vec3{0, 31000, 0}));
  EXPECT_FALSE(game.server().objects().spawn_entity({3e9, 0, 0}, engine::dropped_item_kind));
}

// A save from before the limit, or a damaged one, holds a position beyond it: the player
// starts at the spawn position instead, and the log says so.
TEST(WorldLimit, AStoredPositionBeyondItIsReplacedAtJoin) {
  testkit::TestGameOptions options;
  options.settings = {{"spawn_point", "4,5,6"}};
  testkit::WorldFolder folder(options);
  for (const Vec3& stored : {Vec3{3e9, 0, 0}, Vec3{0, -31001, 0}, Vec3{0, 0, 1e12}}) {
    {
      auto game = folder.start();
      ASSERT_NE(game, nullptr);
      static_cast<void>(game->join("ann"));
      ASSERT_TRUE(game->server().save());
    }
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(folder.db_path().c_str(), &db), SQLITE_OK);
      sqlite3_stmt* s = nullptr;
      ASSERT_EQ(
          sqlite3_prepare_v2(db, "UPDATE players SET x = ?1, y = ?2, z = ?3 WHERE name = 'ann'", -1,
                             &s, nullptr),
          SQLITE_OK);
      sqlite3_bind_double(s, 1, stored.x);
      sqlite3_bind_double(s, 2, stored.y);
      sqlite3_bind_double(s, 3, stored.z);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      EXPECT_EQ(sqlite3_changes(db), 1);
      sqlite3_finalize(s);
      sqlite3_close(db);
    }
    auto game = folder.start();
    ASSERT_NE(game, nullptr);
    auto ann = game->join("ann");
    EXPECT_EQ(ann.player().pos(), (Vec3{4, 5, 6})) << stored.x;
    EXPECT_TRUE(game->logged(engine::LogLevel::warning, "of ann lies beyond the world limit"))
        << stored.x;
    game->server().step(0.1);
  }
}

}  // namespace
