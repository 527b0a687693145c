/*
 * Checks how a server treats its players, from the name check at joining through death and respawn
 * to the give commands. Every test builds a game of its own, asserts that it came up, and then
 * acts through join handles, the server object or chat commands. Settings are strings that go in
 * through the options or by set() on a running game. State that has to outlast a connection, such
 * as position and inventory, is checked by leaving and joining again in the same game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::Player;
using engine::Vec3;
using testkit::TestGame;

// The given map replaces the options' settings as a whole; nothing is merged.
testkit::TestGameOptions with_settings(std::map<std::string, std::string> settings) {
  testkit::TestGameOptions options;
  options.settings = std::move(settings);
  return options;
}

TEST(PlayerJoin, NamesAreCheckedBeforeAnythingHappens) {
  struct Case {
    std::string name;
    bool ok;
  };
  // The length limit lies between the rows of 20 and 21 characters. The accented letter is two
  // bytes in UTF-8, both outside ASCII.
  const Case cases[] = {
      {"singleplayer", true},        {"A-b_9", true},
      {std::string(20, 'x'), true},  {"", false},
      {std::string(21, 'x'), false}, {"two words", false},
      {"semi;colon", false},         {"caf\xc3\xa9", false},
      {"new\nline", false},
  };
  for (const Case& c : cases) {
    TestGame game;
    ASSERT_TRUE(game.ok());
    auto joined = game.try_join(c.name);
    EXPECT_EQ(joined.ok(), c.ok) << c.name;
    // A refused name must leave no account behind: the record exists exactly when the join passed.
    EXPECT_EQ(game.server().auth().exists(c.name), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_NE(joined.error().find("Invalid player name"), std::string::npos);
    }
  }
}

TEST(PlayerJoin, NewPlayerCallbacksOncePerWorldThenJoinCallbacks) {
  TestGame game(with_settings({{"new_player_privs", "interact"}}));
  ASSERT_TRUE(game.ok());
  engine::Server& server = game.server();
  std::vector<std::string> calls;
  server.on_new_player([&](Player& p) { calls.push_back("new " + p.player_name()); });
  server.on_new_player([&](Player&) { calls.push_back("new 2"); });
  server.on_join([&](Player& p) { calls.push_back("join " + p.player_name()); });

  auto sam = game.join("sam");
  // Both new-player callbacks run in the order they were registered, and before the join callback.
  EXPECT_EQ(calls, (std::vector<std::string>{"new sam", "new 2", "join sam"}));
  EXPECT_EQ(server.auth().record("sam")->privileges, engine::make_privset({"interact"}));
  sam.leave();
  calls.clear();
  game.join("sam");
  EXPECT_EQ(calls, std::vector<std::string>{"join sam"});
  // The join above dropped its handle, yet sam is still connected, so the same name is refused.
  EXPECT_FALSE(game.try_join("sam").ok());
}

TEST(PlayerJoin, RejoiningRestoresWhatWasKept) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  auto sam = game.join("sam");
  Player& first = sam.player();
  first.set_pos({45, 3.5, -4.1});
  first.set_look(90, 10);
  first.set_hp(7);
  first.inventory().set_stack("main", 3, engine::ItemStack("test:thing", 5));
  sam.leave();
  // The reference is still usable after leave(), but only to learn that the player is no longer
  // valid.
  EXPECT_FALSE(first.is_valid());
  EXPECT_EQ(game.server().player_by_name("sam"), nullptr);

  game.join("sam");
  Player& again = sam.player();
  EXPECT_EQ(again.pos(), (Vec3{45, 3.5, -4.1}));
  EXPECT_DOUBLE_EQ(again.look_yaw(), 90);
  EXPECT_EQ(again.hp(), 7);
  EXPECT_EQ(again.inventory().stack("main", 3), engine::ItemStack("test:thing", 5));
}

TEST(PlayerJoin, ConnectedPlayersInJoinOrder) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  game.join("c");
  game.join("a");
  auto b = game.join("b");
  game.server().leave("a");
  game.join("a");
  std::vector<std::string> names;
  for (Player* p : game.server().connected_players()) names.push_back(p->player_name());
  // Leaving gives up the place in the list: c, a, b becomes c, b, and the second join puts a at
  // the end.
  EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(PlayerObject, ListsAndWieldedItem) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  Player& p = game.join().player();
  EXPECT_EQ(p.inventory().size("main"), 32);
  EXPECT_EQ(p.inventory().size("craft"), 9);
  EXPECT_EQ(p.inventory().width("craft"), 3);
  EXPECT_EQ(p.inventory().size("craftpreview"), 1);
  EXPECT_EQ(p.inventory().size("craftresult"), 1);
  p.set_wield_index(2);
  p.set_wield_index(8);  // outside the hotbar: ignored
  EXPECT_EQ(p.wield_index(), 2);
  p.set_wielded(engine::ItemStack("test:stick", 3));
  // The wielded item is the slot of "main" at the wield index, still 2 here, so the sticks land in
  // that slot.
  EXPECT_EQ(p.inventory().stack("main", 2).count(), 3);
  EXPECT_EQ(p.wielded().name(), "test:stick");
}

TEST(PlayerObject, LookDirectionFollowsYawAndPitch) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  Player& p = game.join().player();
  struct Case {
    double yaw, pitch;
    Vec3 dir;
  };
  // Angles are in degrees. Yaw 0 faces +z and yaw 90 faces -x; a positive pitch looks down, so
  // pitch 90 gives -y.
  const Case cases[] = {
      {0, 0, {0, 0, 1}}, {90, 0, {-1, 0, 0}}, {270, 0, {1, 0, 0}}, {0, 90, {0, -1, 0}}};
  for (const Case& c : cases) {
    p.set_look(c.yaw, c.pitch);
    const Vec3 d = p.look_dir();
    // The cosine of 90 degrees comes out as a tiny nonzero double, hence a tolerance and not
    // equality.
    EXPECT_NEAR(d.x, c.dir.x, 1e-9);
    EXPECT_NEAR(d.y, c.dir.y, 1e-9);
    EXPECT_NEAR(d.z, c.dir.z, 1e-9);
  }
}

TEST(PlayerDeath, ZeroHitPointsKillsOnlyWithDamageEnabled) {
  {
    TestGame game;
    ASSERT_TRUE(game.ok());
    auto d = game.join();
    d.player().set_hp(0);
    EXPECT_FALSE(d.player().is_dead());
    // Without damage a player cannot drop to zero: the 0 is stored as 1.
    EXPECT_EQ(d.player().hp(), 1);
  }
  TestGame game(with_settings({{"enable_damage", "true"}}));
  ASSERT_TRUE(game.ok());
  auto d = game.join();
  d.player().set_hp(25);
  // Values above the maximum are cut to it, and below, -3 kills just as 0 would.
  EXPECT_EQ(d.player().hp(), engine::max_hp);
  d.player().set_hp(-3);
  EXPECT_TRUE(d.player().is_dead());
  EXPECT_EQ(d.last_chat(), "You died.");
}

TEST(PlayerRespawn, AnyTrueResultClaimsThePlacementAndAllCallbacksRun) {
  struct Case {
    std::vector<bool> results;
    bool claimed;
  };
  // The row {true, false} tells "stop at the first true" from "run them all": ran must reach 2
  // there.
  const Case cases[] = {
      {{}, false}, {{false, false}, false}, {{true, false}, true}, {{false, true}, true}};
  for (const Case& c : cases) {
    TestGame game(with_settings({{"enable_damage", "true"}, {"spawn_point", "1,2,3"}}));
    ASSERT_TRUE(game.ok());
    int ran = 0;
    for (bool result : c.results) {
      // ran is shared by reference, but result is copied, since the loop variable is gone by the
      // time respawn() calls the callback.
      game.server().on_respawn([&ran, result](Player& p) {
        ++ran;
        if (result) p.set_pos({9, 9, 9});
        return result;
      });
    }
    auto d = game.join();
    // A place that is neither the spawn point nor the callback's, so staying put would fail the
    // check in either case.
    d.player().set_pos({50, 50, 50});
    d.player().set_hp(0);
    game.server().respawn(d.player());
    EXPECT_EQ(ran, static_cast<int>(c.results.size()));
    EXPECT_EQ(d.player().hp(), engine::max_hp);
    EXPECT_FALSE(d.player().is_dead());
    EXPECT_EQ(d.player().pos(), c.claimed ? (Vec3{9, 9, 9}) : (Vec3{1, 2, 3}));
  }
}

TEST(PlayerSpawn, SpawnPointSettingElseAboveTheGround) {
  TestGame game(with_settings({{"spawn_point", "4.5,6,-7"}}));
  ASSERT_TRUE(game.ok());
  EXPECT_EQ(game.join("a").player().pos(), (Vec3{4.5, 6, -7}));
  // A value that does not parse as a position counts as no setting. The setting is read again when
  // the spawn position is asked for, so the running game follows the change.
  game.settings().set("spawn_point", "bad");
  engine::Server& server = game.server();
  ASSERT_TRUE(server.registry().register_node("test:stone", engine::NodeDef{}).ok());
  // The column has to be loaded before set_node can place the stone. With ground at y = 4, the
  // spawn lies one node higher, at y = 5.
  server.map().load_area({0, -20, 0}, {0, 20, 0});
  ASSERT_TRUE(server.map().set_node({0, 4, 0}, engine::Node{"test:stone"}));
  EXPECT_EQ(server.spawn_position(), (Vec3{0, 5, 0}));
}

TEST(PlayerGive, GiveAndGivemeAddToTheMainList) {
  testkit::TestGameOptions options;
  options.single_player = "a";
  TestGame game(options);
  ASSERT_TRUE(game.ok());
  engine::ItemDef stick;
  stick.description = "Stick";
  ASSERT_TRUE(game.server().registry().register_craft_item("test:stick", stick).ok());
  auto a = game.join("a");
  auto b = game.join("b");
  a.command("giveme test:stick 5");
  EXPECT_EQ(a.last_chat(), "Gave 5 test:stick to a.");
  // The count is left out, and one stick must still arrive.
  a.command("give b test:stick");
  EXPECT_TRUE(b.player().inventory().contains("main", engine::ItemStack("test:stick", 1)));
  a.command("giveme test:nothing");
  EXPECT_EQ(a.last_chat(), "Cannot give an unknown item: test:nothing");
  // The item is known here, so the refusal can only be about the player.
  a.command("give ghost test:stick");
  EXPECT_EQ(a.last_chat(), "Player ghost is not connected.");
}

}  // namespace
