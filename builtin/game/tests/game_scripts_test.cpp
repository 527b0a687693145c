// The game scripts in a running multi-player game: privileges as players see them through the
// engine's commands, and "/teleport home" in a world without a world mod.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin/scripts.hpp"
#include "testkit/test_game.hpp"

namespace {

// Clearing single_player makes this a multi-player game, and the name setting makes the player
// called admin its administrator.
testkit::TestGameOptions multi_player_options() {
  testkit::TestGameOptions options;
  options.scripts = builtin::scripts();
  options.single_player.reset();
  options.settings = {{"name", "admin"}};
  return options;
}

class GameScripts : public ::testing::Test {
 protected:
  // EXPECT and not ASSERT, because ASSERT returns from the function on failure, which a
  // constructor does not allow.
  GameScripts() : game_(multi_player_options()) { EXPECT_TRUE(game_.ok()) << game_.error(); }

  testkit::TestGame game_;
};

// fly is absent because subgame.set.fly.priv is unset in these games, and server, privs and
// basic_privs are absent because the blanket grant skips them.
constexpr const char* bob_privileges =
    "Privileges of bob: bring, fast, give, interact, noclip, settime, shout, teleport";

TEST_F(GameScripts, EveryPlayerHoldsTheGameplayPrivilegesButNotTheAdministrativeOnes) {
  auto bob = game_.join("bob");
  bob.command("privs");
  EXPECT_EQ(bob.last_chat(), bob_privileges);
}

// The revoke changes only the record; the lookup behind the reply runs the policy again, which
// puts teleport back.
TEST_F(GameScripts, RevokedGameplayPrivilegeIsStillListed) {
  auto admin = game_.join("admin");
  auto bob = game_.join("bob");
  admin.command("revoke bob teleport");
  EXPECT_EQ(admin.last_chat(), bob_privileges);
  bob.command("privs");
  EXPECT_EQ(bob.last_chat(), bob_privileges);
}

// The policy leaves server alone, so for bob, who is not the administrator, the record alone
// decides.
TEST_F(GameScripts, AdministrativePrivilegeLastsOnlyWhileTheRecordHoldsIt) {
  auto admin = game_.join("admin");
  auto bob = game_.join("bob");
  admin.command("grant bob server");
  EXPECT_TRUE(game_.server().has_privs("bob", {"server"}).ok);
  admin.command("revoke bob server");
  EXPECT_FALSE(game_.server().has_privs("bob", {"server"}).ok);
}

// bob holds neither privs nor basic_privs, so each of these grants is refused, even one aimed at
// himself.
TEST_F(GameScripts, PlainPlayerCannotHandOutPrivileges) {
  auto bob = game_.join("bob");
  auto carol = game_.join("carol");
  for (const char* change : {"grant carol interact", "grant bob basic_privs", "grant bob server"}) {
    bob.command(change);
    EXPECT_EQ(bob.last_chat(), "Your privileges are insufficient.") << change;
  }
  EXPECT_FALSE(game_.server().has_privs("bob", {"basic_privs"}).ok);
}

// Neither hook is defined here. The missing set_player_home prints the one console line, and the
// missing go_player_last_pos is passed over in silence, so the position stays as it was.
TEST_F(GameScripts, TeleportHomeWithoutWorldModPrintsAndRepliesNothing) {
  auto bob = game_.join("bob");
  auto carol = game_.join("carol");
  const engine::Vec3 before = bob.player().pos();
  (void)bob.new_chat();
  (void)carol.new_chat();

  bob.command("teleport home");
  EXPECT_EQ(game_.console_lines(), std::vector<std::string>{"set_player_home no exist"});
  EXPECT_TRUE(bob.new_chat().empty());
  EXPECT_TRUE(carol.new_chat().empty());  // handled: never shown as chat
  EXPECT_EQ(bob.player().pos(), before);
}

// A parameter other than home skips the hooks, so nothing is printed. The expected help shows
// "home | " put in front of the engine's own parameter forms.
TEST_F(GameScripts, OtherTeleportFormsStillWorkAndTheHelpNamesHome) {
  auto bob = game_.join("bob");
  bob.command("teleport 10,20,30");
  EXPECT_EQ(bob.player().pos(), (engine::Vec3{10, 20, 30}));
  EXPECT_TRUE(game_.console_lines().empty());
  bob.command("help teleport");
  EXPECT_EQ(bob.last_chat(),
            "/teleport home | <X>,<Y>,<Z> | <to_name> | <name> <X>,<Y>,<Z> | <name> <to_name>: "
            "Teleport home (the world's start point), to a position or a player");
}

}  // namespace
