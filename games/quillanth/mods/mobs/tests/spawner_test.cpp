// The spawner block through a player's actions: placing and its form, the privilege its
// settings and digging need, the number fields, punch spawning and what "entity" resolves to,
// and periodic spawning with its limits and its removal after the sixth refused spawn.
#include "mobs/spawner.hpp"

#include <string>
#include <vector>

#include "engine/auth.hpp"
#include "engine/log.hpp"
#include "mobs_game.hpp"

namespace mobs_tests {
namespace {

const std::string no_permission = "You do not have permission to change mob spawner settings";

// Builds the form text expected for the three field values. They go in unchanged, so a caller
// passes special characters already escaped.
std::string form_of(const std::string& entity, const std::string& objects,
                    const std::string& wider) {
  return "size[6,6,false]field[0.5,1;5.5,1;entity;Mob;" + entity +
         "]field[0.5,2.5;5.5,1;active_objects;Active Objects;" + objects +
         "]field[0.5,4;5.5,1;active_objects_wider;Active Objects Wider;" + wider +
         "]button_exit[0.5,5;5.5,1;send;Save]";
}

// Each test starts with a spawner that alice placed herself, so the code run on placing has set up
// its metadata. She lacks the immortal privilege until grant_immortal is called.
class Spawner : public MobsGame {
 protected:
  Spawner() : alice(game_.join("alice")) {
    alice.player().set_pos({0, 0, 0});
    alice.hold({"mobs:spawner", 2});
    // Placing against the floor node puts the block on top of it, at (2,0,2), which is the
    // constant spawner. The check is an EXPECT because fatal assertions cannot be used in a
    // constructor.
    EXPECT_TRUE(alice.place({2, floor_y, 2}));
    add_kind("test:sheep", test_kind(MobType::animal));
  }

  void grant_immortal() {
    // Starts from a copy of the privileges alice already has, so that the set handed back holds
    // those as well as the new one.
    engine::PrivSet privs = server().auth().record("alice")->privileges;
    privs["immortal"] = true;
    ASSERT_TRUE(server().auth().set_privileges("alice", privs));
  }
  // Right-clicks first, so the form is open when the fields arrive. The ASSERT leaves only this
  // helper on failure; the calling test goes on.
  void submit(const engine::Fields& fields) {
    ASSERT_TRUE(alice.rightclick(spawner));
    EXPECT_TRUE(alice.submit_node(spawner, fields));
  }
  [[nodiscard]] engine::MetaHandle meta() { return map().meta(spawner); }
  // The action log since the last call.
  std::vector<std::string> new_log() {
    std::vector<std::string> lines = game_.log_lines(engine::LogLevel::action);
    // Skips the lines already returned by earlier calls. This relies on the log only growing, and
    // the first call therefore also returns the line about alice joining.
    std::vector<std::string> fresh(lines.begin() + static_cast<long>(log_seen), lines.end());
    log_seen = lines.size();
    return fresh;
  }
  // Counts objects of any kind, not only mobs, but only those within 0.1 of the position, so
  // neighbouring spots do not mix.
  int mobs_at(const engine::NodePos& pos) {
    return static_cast<int>(objects().objects_in_radius(engine::Vec3::of(pos), 0.1).size());
  }
  // Runs the action once with made-up object counts: no timer is waited for, and periodic(3, 3)
  // needs no real objects around the block.
  void periodic(int in_block = 0, int wider = 0) {
    run_action("mobs spawner", spawner, in_block, wider);
  }

  static constexpr engine::NodePos spawner{2, 0, 2};
  // A punch spawns 4 nodes above the block and the periodic action 6 above it, so the place of a
  // mob tells which of the two made it.
  static constexpr engine::NodePos punch_spot{2, 4, 2};
  static constexpr engine::NodePos periodic_spot{2, 6, 2};
  testkit::PlayerDriver alice;
  std::size_t log_seen = 0;
};

TEST_F(Spawner, PlacingSetsTheEmptyFormAndTakesTheItem) {
  EXPECT_EQ(name_at(spawner), "mobs:spawner");
  EXPECT_EQ(alice.player().wielded(), engine::ItemStack("mobs:spawner", 1));
  // A new block has the form as its only metadata field: no entity, no limits and no infotext.
  EXPECT_EQ(meta().fields(),
            (std::map<std::string, std::string>{{"formspec", form_of("", "", "")}}));
  const engine::NodeDef& def = *registry().find_node("mobs:spawner");
  EXPECT_EQ(def.description, "Mob Spawner");
  EXPECT_EQ(def.groups, (engine::Groups{{"oddly_breakable_by_hand", 3}}));
  EXPECT_TRUE(def.sunlight_through);
  ASSERT_TRUE(alice.rightclick(spawner));
  ASSERT_TRUE(alice.shown_form());
  EXPECT_EQ(alice.shown_form()->form, form_of("", "", ""));
}

// The submission itself is accepted, as submit checks; the refusal shows as a chat line and
// unchanged metadata.
TEST_F(Spawner, WithoutImmortalNothingChangesAndDiggingIsRefused) {
  const auto before = meta().fields();
  submit({{"entity", "test:sheep"}, {"active_objects", "1"}, {"send", "Save"}});
  EXPECT_EQ(alice.last_chat(), no_permission);
  EXPECT_EQ(meta().fields(), before);
  EXPECT_FALSE(alice.dig(spawner));
  EXPECT_EQ(name_at(spawner), "mobs:spawner");
  // The privilege is looked up by name only and is not registered with the server, which is why
  // grant_immortal writes it straight into the player's record.
  EXPECT_FALSE(server().privileges().is_registered("immortal"));
}

TEST_F(Spawner, AHolderOfImmortalSavesTheSettingsAndTheFormShowsThem) {
  grant_immortal();
  submit({{"entity", "test:sheep;["}, {"active_objects", "3"}, {"active_objects_wider", "12"}});
  // The text is stored raw in entity and infotext. Only the form escapes it with backslashes,
  // because ; and [ are part of the form's own syntax.
  EXPECT_EQ(meta().text("entity"), "test:sheep;[");
  EXPECT_EQ(meta().text("infotext"), "test:sheep;[");
  EXPECT_EQ(meta().text("formspec"), form_of("test:sheep\\;\\[", "3", "12"));
  ASSERT_TRUE(alice.rightclick(spawner));
  EXPECT_EQ(alice.shown_form()->form, form_of("test:sheep\\;\\[", "3", "12"));
  // Closing the form is a submission like any other.
  submit({{"entity", ""}, {"quit", "true"}});
  // An empty entity removes the field instead of storing an empty text, while the two limits,
  // absent from this submission, keep 3 and 12.
  EXPECT_FALSE(meta().fields().contains("entity"));
  EXPECT_EQ(meta().text("formspec"), form_of("", "3", "12"));
  // Without an entity field nothing changes.
  submit({{"active_objects", "7"}});
  // 7 would be a valid limit, but a submission without an entity field is ignored as a whole.
  EXPECT_EQ(meta().integer("active_objects"), 3);
  EXPECT_TRUE(alice.dig(spawner));
  EXPECT_EQ(name_at(spawner), "air");
  // Digging yields one default:dirt and not the spawner itself.
  EXPECT_EQ(alice.player().inventory().stack("main", 1), engine::ItemStack("default:dirt", 1));
}

TEST_F(Spawner, NumberFieldsTakeWholeNumbersFromZeroTo65535AndKeepTheOldValueOtherwise) {
  struct Case {
    std::optional<std::string> text;
    std::string stored;
    bool complains;
  };
  // The order matters, as all cases run on one block: 65535 is stored fourth, and the refused
  // texts after it must leave exactly that. Fractions are cut towards zero before the range is
  // tested, so "-0.5" passes as 0 while "-1" is refused. An empty text is an error, an absent
  // field is not.
  const Case cases[] = {
      {"3", "3", false},      {"2.7", "2", false},
      {"-0.5", "0", false},   {"65535", "65535", false},
      {"-1", "65535", true},  {"x", "65535", true},
      {"1e9", "65535", true}, {"inf", "65535", true},
      {"", "65535", true},    {std::nullopt, "65535", false},
  };
  grant_immortal();
  for (const Case& c : cases) {
    engine::Fields fields{{"entity", "test:sheep"}};
    if (c.text) {
      fields.set("active_objects", *c.text);
      fields.set("active_objects_wider", *c.text);
    }
    (void)alice.new_chat();
    submit(fields);
    const std::string what = c.text.value_or("absent");
    EXPECT_EQ(meta().text("active_objects"), c.stored) << what;
    EXPECT_EQ(meta().text("active_objects_wider"), c.stored) << what;
    const std::vector<std::string> complaints =
        c.complains ? std::vector<std::string>{"Active Objects must be a whole number from 0 to "
                                               "65535",
                                               "Active Objects Wider must be a whole number from "
                                               "0 to 65535"}
                    : std::vector<std::string>{};
    EXPECT_EQ(alice.new_chat(), complaints) << what;
    EXPECT_EQ(meta().text("entity"), "test:sheep") << what;  // applied as usual
  }
}

TEST_F(Spawner, PunchesPrintPunchedAndAHoldersPunchSpawnsWhatEntityResolvesTo) {
  // Empties the type lists so that "npc" can draw only test:man and "monster" draws nothing.
  // test:sheep leaves its list too but stays a registered entity, so it still spawns by name.
  table().mob_list = {};  // only the kind below
  add_kind("test:man", test_kind(MobType::npc));
  alice.punch(spawner);  // not a holder
  EXPECT_EQ(game_.console_lines(), std::vector<std::string>{"punched"});
  // The punch of a player without the privilege is printed to the console but logs nothing and
  // spawns nothing.
  EXPECT_TRUE(new_log().size() == 1);  // the join only
  grant_immortal();

  alice.punch(spawner);
  EXPECT_EQ(new_log(), std::vector<std::string>{"No entity set in spawner block at (2,0,2)"});
  struct Case {
    std::string entity;
    std::string spawned;  // "" for nothing
  };
  // The text may be an entity name or a mob type, from which a kind is drawn. default:dirt is a
  // node and no entity, so nothing comes; the dropped item is no mob but an entity, and that is
  // enough.
  const Case cases[] = {
      {"test:sheep", "test:sheep"},
      {"npc", "test:man"},
      {"monster", ""},  // a type without kinds
      {"default:dirt", ""},
      {std::string(engine::dropped_item_kind), std::string(engine::dropped_item_kind)},
  };
  for (const Case& c : cases) {
    submit({{"entity", c.entity}});
    alice.punch(spawner);
    const std::vector<std::string> expected =
        c.spawned.empty()
            ? std::vector<std::string>{}
            : std::vector<std::string>{"Spawn block spawning " + c.spawned + " at (2,4,2)"};
    EXPECT_EQ(new_log(), expected) << c.entity;
    const auto there = objects().objects_in_radius(engine::Vec3::of(punch_spot), 0.1);
    ASSERT_EQ(there.size(), c.spawned.empty() ? 0u : 1u) << c.entity;
    if (!there.empty()) {
      EXPECT_EQ(there[0].kind(), c.spawned);
      // there is const, so remove is called on a copy of the handle, which stands for the same
      // object. The spot must be empty for the next case's count.
      engine::ObjectHandle(there[0]).remove();
    }
  }
  // Two punches before the loop and five in it.
  EXPECT_EQ(game_.console_lines().size(), 7u);  // "punched" on every punch
}

TEST_F(Spawner, ThePeriodicSpawnLogsWhileUnsetAndKeepsToItsObjectLimits) {
  // The block's action runs every 20 seconds with a chance of 3; the calls to periodic below
  // bypass both.
  quillanth::game_kit::expect_action(quillanth::game_kit::node_action(registry(), "mobs spawner"),
                                     {"mobs spawner", {"mobs:spawner"}, {}, 20, 3});
  (void)new_log();
  periodic();
  EXPECT_EQ(new_log(), std::vector<std::string>{"No entity set in spawner block at (2,0,2)"});
  grant_immortal();
  submit({{"entity", "test:sheep"}, {"active_objects", "2"}, {"active_objects_wider", "5"}});
  struct Case {
    int in_block;
    int wider;
    bool spawns;
  };
  // With limits of 2 and 5, a count equal to its limit still spawns and one above it does not.
  // Either count alone is enough to stop the spawn, and a spawn stopped this way writes no log
  // line.
  const Case cases[] = {{3, 3, false}, {2, 6, false}, {2, 5, true}, {0, 0, true}};
  for (const Case& c : cases) {
    periodic(c.in_block, c.wider);
    EXPECT_EQ(mobs_at(periodic_spot), c.spawns ? 1 : 0) << c.in_block << " " << c.wider;
    EXPECT_EQ(new_log().size(), c.spawns ? 1u : 0u);
    // Clears the spot, so that the next case counts only what it spawned itself.
    for (engine::ObjectHandle o : objects().objects_in_radius(engine::Vec3::of(periodic_spot), 1)) {
      o.remove();
    }
  }
  submit({{"entity", "test:sheep"}, {"active_objects", "0"}, {"active_objects_wider", "0"}});
  periodic(100, 1000);  // 0 is no limit
  EXPECT_EQ(mobs_at(periodic_spot), 1);
}

// The count goes 3 from the first loop, still 3 after the refused punch and after the success,
// then 5, and the sixth refusal removes the block. A success does not set it back.
TEST_F(Spawner, TheSixthRefusedPeriodicSpawnRemovesTheBlockWhateverCameBetween) {
  grant_immortal();
  submit({{"entity", "test:sheep"}});
  set(periodic_spot, "default:stone");
  set(punch_spot, "default:stone");
  for (int i = 0; i < 3; ++i) periodic();
  alice.punch(spawner);  // refused too, but not counted
  set(periodic_spot, "air");
  periodic();  // a success in between
  EXPECT_EQ(mobs_at(periodic_spot), 1);
  for (engine::ObjectHandle o : objects().objects_in_radius(engine::Vec3::of(periodic_spot), 1)) {
    o.remove();
  }
  set(periodic_spot, "default:stone");
  periodic();
  periodic();
  // Five refusals are still tolerated: the block stands, and its count is kept in its own
  // metadata.
  EXPECT_EQ(meta().integer("spawning_fails"), 5);
  EXPECT_EQ(name_at(spawner), "mobs:spawner");
  (void)new_log();
  periodic();
  // The first line is written before the result of the spawn is known, so a refused attempt logs
  // it as well.
  EXPECT_EQ(new_log(), (std::vector<std::string>{
                           "Spawn block spawning test:sheep at (2,6,2)",
                           "Too many spawning fails, removing spawning block at (2,0,2)"}));
  EXPECT_EQ(name_at(spawner), "air");
  // The metadata has to go with the block, or the next node placed here would take over its
  // settings and its count.
  EXPECT_TRUE(map().meta(spawner).fields().empty());
  EXPECT_EQ(mobs_at({2, 1, 2}), 0);  // nothing dropped
}

}  // namespace
}  // namespace mobs_tests
