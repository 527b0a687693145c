/*
 * Checks how a player's effective privileges come about from the stored record, from grants to the
 * game's own player or to the admin named in the settings, and from an optional policy that can
 * add and remove. Most tests build an AuthHandler over an AuthFixture, create records first, since
 * writes without one fail, and then look privileges up. Standard registration and list parsing are
 * checked without a handler.
 */
#include "engine/auth.hpp"

#include <gtest/gtest.h>

#include "engine/server.hpp"
#include "engine/settings.hpp"

namespace {

using engine::AuthHandler;
using engine::PrivilegeDef;
using engine::PrivilegeRegistry;
using engine::PrivSet;

// A plain struct that tests create themselves, not a googletest fixture. The handler works on the
// registry and settings held here, so the struct must be declared first and outlive it.
struct AuthFixture {
  PrivilegeRegistry registered;
  engine::Settings settings;
  AuthFixture() {
    engine::register_standard_privileges(registered);
    // The admin is granted creative but the game's own player is not, which lets the tests tell
    // the two grants apart.
    EXPECT_TRUE(registered.register_privilege("creative", PrivilegeDef{"", false, true}).ok());
  }
};

TEST(Privileges, StandardSetIsExactlyTheEnginesList) {
  PrivilegeRegistry registered;
  engine::register_standard_privileges(registered);
  std::vector<std::string> names;
  for (const auto& [name, def] : registered.all()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"basic_privs", "bring", "fast", "fly", "give",
                                             "interact", "noclip", "privs", "server", "settime",
                                             "shout", "teleport"}));
  EXPECT_FALSE(registered.is_registered("immortal"));
  EXPECT_FALSE(registered.register_privilege("fly", {}).ok());
}

TEST(AuthLookup, NoRecordGivesNothingAndThePolicyDoesNotRun) {
  AuthFixture f;
  AuthHandler auth(f.registered, f.settings, "sam");
  bool ran = false;
  auth.privilege_policy = [&](const std::string&, const PrivilegeRegistry&, PrivSet&) {
    ran = true;
  };
  EXPECT_FALSE(auth.lookup("nobody").has_value());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(auth.privs_of("nobody").empty());
}

TEST(AuthLookup, OnlyTheGamesOwnPlayerGetsPrivilegesMarkedForASinglePlayer) {
  AuthFixture f;
  AuthHandler auth(f.registered, f.settings, "sam");
  ASSERT_TRUE(auth.create("sam", "", engine::make_privset({"interact"})).ok());
  ASSERT_TRUE(auth.create("guest", "", engine::make_privset({"interact"})).ok());
  const PrivSet privs = auth.privs_of("sam");
  // sam's record holds just interact, so server and teleport must come from being the game's own
  // player.
  EXPECT_TRUE(engine::priv_held(privs, "server"));
  EXPECT_TRUE(engine::priv_held(privs, "teleport"));
  EXPECT_FALSE(engine::priv_held(privs, "creative"));
  // Another player of the same game holds its record and no grant, not even as the admin.
  f.settings.set("name", "guest");
  EXPECT_EQ(engine::held_privs(auth.privs_of("guest")), std::vector<std::string>{"interact"});
}

TEST(AuthLookup, AdminGrantOnlyForTheNameSetting) {
  AuthFixture f;
  f.settings.set("name", "boss");
  // nullopt means that no player is the game's own, so here the name setting alone adds to a
  // record.
  AuthHandler auth(f.registered, f.settings, std::nullopt);
  ASSERT_TRUE(auth.create("boss", "", {}).ok());
  ASSERT_TRUE(auth.create("guest", "", engine::make_privset({"shout"})).ok());
  EXPECT_TRUE(auth.has_privs("boss", {"server", "privs", "creative"}).ok);
  // missing keeps the order asked for and leaves out shout, which the guest holds.
  const auto check = auth.has_privs("guest", {"shout", "server", "privs"});
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.missing, (std::vector<std::string>{"server", "privs"}));
  // Settings are read at every lookup.
  f.settings.set("name", "guest");
  EXPECT_TRUE(auth.has_privs("guest", {"server"}).ok);
}

TEST(AuthLookup, PolicySeesRegisteredPrivilegesAndTheSetSoFar) {
  AuthFixture f;
  AuthHandler auth(f.registered, f.settings, std::nullopt);
  ASSERT_TRUE(auth.create("ann", "hash", engine::make_privset({"privs"})).ok());
  auth.privilege_policy = [](const std::string&, const PrivilegeRegistry& registered,
                             PrivSet& privs) {
    // privs is left out so that finding it in the result proves it came from ann's record and not
    // from the policy.
    for (const auto& [name, def] : registered.all()) {
      if (name != "server" && name != "privs") privs[name] = true;
    }
    privs.erase("fly");
  };
  auto entry = auth.lookup("ann");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->password_hash, "hash");
  EXPECT_TRUE(engine::priv_held(entry->privileges, "privs"));  // from the record
  EXPECT_FALSE(engine::priv_held(entry->privileges, "server"));
  EXPECT_FALSE(engine::priv_held(entry->privileges, "fly"));
  EXPECT_TRUE(engine::priv_held(entry->privileges, "creative"));
  // The policy never writes the record.
  EXPECT_EQ(auth.record("ann")->privileges.size(), 1u);
}

TEST(AuthLookup, FalseEntriesAreNotHeldTextEntriesAre) {
  PrivSet privs{{"a", true}, {"b", false}, {"c", std::string("yes")}};
  EXPECT_EQ(engine::held_privs(privs), (std::vector<std::string>{"a", "c"}));
}

TEST(AuthRecords, WritesNeedAnExistingRecord) {
  AuthFixture f;
  AuthHandler auth(f.registered, f.settings, std::nullopt);
  // Neither failed write may create the record on the side, or the create below would fail.
  EXPECT_FALSE(auth.set_privileges("x", {}).ok());
  EXPECT_FALSE(auth.record_login("x", 1).ok());
  ASSERT_TRUE(auth.create("x", "", {}).ok());
  EXPECT_FALSE(auth.create("x", "", {}).ok());
  EXPECT_TRUE(auth.record_login("x", 42).ok());
  EXPECT_EQ(auth.lookup("x")->last_login, 42);
}

TEST(PrivList, ParsesCommaSeparatedNames) {
  // Spaces around names are cut off and the blank piece between two commas is dropped, so four
  // pieces give three names.
  EXPECT_EQ(engine::parse_priv_list(" interact,shout , ,fly"),
            (std::vector<std::string>{"interact", "shout", "fly"}));
  EXPECT_TRUE(engine::parse_priv_list("").empty());
}

}  // namespace
