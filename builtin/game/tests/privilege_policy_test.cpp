// The privilege policy on a real authentication handler: the blanket grant, the
// administrative privileges left to grants and records, and the fly rule.
#include "builtin/game/privilege_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/auth.hpp"
#include "engine/settings.hpp"

namespace {

using engine::PrivSet;
using engine::PrivValue;

class PrivilegePolicy : public ::testing::Test {
 protected:
  PrivilegePolicy() {
    engine::register_standard_privileges(registered_);
    // Registered the way the inventory screen and the region commands register theirs.
    (void)registered_.register_privilege(
        "creative", {.description = "creative", .for_single_player = false, .for_admin = false});
    (void)registered_.register_privilege("plotwright", {.description = "regions"});
    settings_.set("subgame.set.fly.priv", "true");
  }

  // A multi-player handler with the policy, and "alice" holding a record with `stored`.
  // With own_player, a single-player game whose own player has that name.
  engine::AuthHandler& handler(PrivSet stored = {},
                               std::optional<std::string> own_player = std::nullopt) {
    // emplace destroys the earlier handler with its records, so a test may call this again and
    // create alice afresh. The registry and settings carry over, including a changed name or fly
    // setting.
    auth_.emplace(registered_, settings_, std::move(own_player));
    auth_->privilege_policy = builtin::game::make_privilege_policy(settings_);
    EXPECT_TRUE(auth_->create("alice", "hash", std::move(stored)).ok());
    return *auth_;
  }

  // Looks alice up again on each call, so the answer reflects the settings, registry and record of
  // that moment.
  [[nodiscard]] bool holds(const std::string& priv) const {
    return engine::priv_held(auth_->privs_of("alice"), priv);
  }

  // Declared before auth_ so that the registry and settings are destroyed after it: the policy
  // inside the handler refers to settings_, and lookups see later changes to the registry.
  engine::PrivilegeRegistry registered_;
  engine::Settings settings_;
  std::optional<engine::AuthHandler> auth_;
};

TEST_F(PrivilegePolicy, EmptyRecordHoldsEveryGameplayPrivilege) {
  handler();
  // creative is registered with both flags false and is still held, because the policy checks only
  // the name against the administrative ones.
  for (const char* priv : {"interact", "shout", "teleport", "bring", "settime", "give", "fast",
                           "noclip", "fly", "creative", "plotwright"}) {
    EXPECT_TRUE(holds(priv)) << priv;
  }
}

TEST_F(PrivilegePolicy, AdministrativePrivilegesComeOnlyFromRecordsAndGrants) {
  handler();
  for (const char* priv : {"server", "privs", "basic_privs"}) EXPECT_FALSE(holds(priv)) << priv;

  // Granted: stored in the record, and the lookup gives it from then on.
  ASSERT_TRUE(auth_->set_privileges("alice", engine::make_privset({"server", "basic_privs"})).ok());
  EXPECT_TRUE(holds("server"));
  EXPECT_TRUE(holds("basic_privs"));
  EXPECT_FALSE(holds("privs"));

  // Revoked: gone again.
  ASSERT_TRUE(auth_->set_privileges("alice", {}).ok());
  EXPECT_FALSE(holds("server"));
  EXPECT_FALSE(holds("basic_privs"));
}

TEST_F(PrivilegePolicy, EngineGrantsStillGiveAdministrativePrivileges) {
  // alice is the single-player game's own player here, so the engine's grants have given her these
  // privileges before the policy runs, and the policy leaves them in place.
  handler({}, "alice");
  EXPECT_TRUE(holds("server"));
  EXPECT_TRUE(holds("privs"));
  EXPECT_TRUE(holds("basic_privs"));

  // A guest of alice's single-player game.
  handler({}, "someone_else");
  for (const char* priv : {"server", "privs", "basic_privs"}) EXPECT_FALSE(holds(priv)) << priv;

  // Back to a multi-player game, where the name setting picks the administrator. Changing it takes
  // effect at the next lookup, with no new handler.
  handler();
  settings_.set("name", "alice");
  EXPECT_TRUE(holds("privs"));
  settings_.set("name", "bob");
  EXPECT_FALSE(holds("privs"));
}

// The new record lacks teleport, but the blanket grant adds it at lookup without writing it back,
// so the lookup and the record differ.
TEST_F(PrivilegePolicy, RevokingAGameplayPrivilegeDoesNotLast) {
  handler(engine::make_privset({"teleport", "give"}));
  ASSERT_TRUE(auth_->set_privileges("alice", engine::make_privset({"give"})).ok());
  EXPECT_TRUE(holds("teleport"));
  EXPECT_EQ(auth_->record("alice")->privileges.count("teleport"), 0u);  // the record changed
}

// The blanket grant walks the registry and so does not reach immortal. The policy erases nothing
// but fly, so an entry from the record passes through.
TEST_F(PrivilegePolicy, UnregisteredPrivilegeOnlyThroughTheRecord) {
  handler();
  EXPECT_FALSE(holds("immortal"));
  ASSERT_TRUE(auth_->set_privileges("alice", engine::make_privset({"immortal"})).ok());
  EXPECT_TRUE(holds("immortal"));
}

TEST_F(PrivilegePolicy, NoRecordGivesNothing) {
  handler();
  EXPECT_EQ(auth_->lookup("nobody"), std::nullopt);
}

TEST_F(PrivilegePolicy, FlyFollowsTheExactTextOfTheSettings) {
  struct Case {
    std::optional<std::string> fly_setting;
    std::optional<std::string> creative_mode;
    std::optional<PrivValue> expected;  // nothing: no entry at all
  };
  // Only the exact text none consults creative_mode, and only the exact text true there grants.
  // None with a capital is therefore an ordinary value and is held, as is false, while none with
  // TRUE or 1 gives no entry.
  const Case cases[] = {
      {"none", "true", PrivValue(true)},
      {"none", "TRUE", std::nullopt},
      {"none", "1", std::nullopt},
      {"none", "false", std::nullopt},
      {"none", std::nullopt, std::nullopt},
      {std::nullopt, "true", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"false", std::nullopt, PrivValue(std::string("false"))},
      {"", "true", PrivValue(std::string(""))},
      {"None", std::nullopt, PrivValue(std::string("None"))},
      {"NONE", "true", PrivValue(std::string("NONE"))},
      {"true", std::nullopt, PrivValue(std::string("true"))},
  };
  // A record that lists fly changes nothing: the rule decides.
  for (bool record_lists_fly : {false, true}) {
    handler(record_lists_fly ? engine::make_privset({"fly"}) : PrivSet{});
    for (const Case& c : cases) {
      auto set_or_remove = [&](const char* key, const std::optional<std::string>& value) {
        if (value) {
          settings_.set(key, *value);
        } else {
          // The settings outlast each case, so an unset key has to be removed; otherwise the value
          // of the case before would still apply.
          settings_.remove(key);
        }
      };
      set_or_remove("subgame.set.fly.priv", c.fly_setting);
      set_or_remove("creative_mode", c.creative_mode);
      const PrivSet privs = auth_->privs_of("alice");
      const auto it = privs.find("fly");
      const std::optional<PrivValue> got =
          it == privs.end() ? std::nullopt : std::optional<PrivValue>(it->second);
      // Compares the value as well as its presence: a fly setting of false must come back as the
      // text false, not as a bool.
      EXPECT_EQ(got, c.expected) << "fly setting " << c.fly_setting.value_or("<unset>")
                                 << ", creative_mode " << c.creative_mode.value_or("<unset>")
                                 << ", record lists fly " << record_lists_fly;
      EXPECT_EQ(engine::priv_held(privs, "fly"), c.expected.has_value());
    }
  }
}

TEST_F(PrivilegePolicy, EachLookupReadsSettingsAndRegistryAnew) {
  handler();
  EXPECT_TRUE(holds("fly"));
  settings_.remove("subgame.set.fly.priv");
  EXPECT_FALSE(holds("fly"));
  settings_.set("subgame.set.fly.priv", "none");
  settings_.set("creative_mode", "true");
  EXPECT_TRUE(holds("fly"));

  // The policy loops over the registry at each lookup, so a privilege registered after the handler
  // was made is granted from the next lookup on.
  EXPECT_FALSE(holds("mapmaker"));
  ASSERT_TRUE(registered_.register_privilege("mapmaker", {.description = "late"}).ok());
  EXPECT_TRUE(holds("mapmaker"));
}

}  // namespace
