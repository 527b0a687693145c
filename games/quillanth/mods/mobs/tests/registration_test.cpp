// Registering mob kinds: the defaults, the entity kind made of a definition, mob_list and the
// refusals; the distance and the hit points it gives; right-clicks and the console text.
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "mobs/mob.hpp"
#include "mobs/mobs_table.hpp"
#include "mobs_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::GetDistanceFn;
using quillanth::mobs::MobState;
using quillanth::mobs::SpawnResult;

using Registration = MobsGame;

// Only the type is given, so each other value compared below is either a default of MobDef or a
// starting value of a freshly spawned mob.
TEST_F(Registration, ADefinitionWithOnlyATypeGetsEveryDefaultAndTheInitialFields) {
  add_kind("test:plain", MobDef{.type = MobType::animal});
  const quillanth::mobs::Mob& m = mob(spawn("test:plain", {1, 0, 1}));
  const MobDef& def = m.definition();
  EXPECT_TRUE(def.jump);
  EXPECT_EQ(def.walk_chance, 50);
  EXPECT_FALSE(def.attacks_monsters);
  EXPECT_FALSE(def.group_attack);
  EXPECT_EQ(def.fov, 120);
  EXPECT_FALSE(def.passive);
  EXPECT_EQ(def.recovery_time, 0.5);
  EXPECT_EQ(def.knock_back, 3);
  EXPECT_EQ(def.blood_offset, 0);
  EXPECT_EQ(def.blood_amount, 15);
  EXPECT_EQ(def.blood_texture, "mobs_blood.png");
  // These fields have no default and stay unset. They are joined with ||, so one set field fails
  // the expectation without telling which one it was.
  EXPECT_FALSE(def.hp_min || def.view_range || def.damage || def.armor || def.drawtype ||
               def.sounds || def.animation || def.follow || def.rewards || def.drops ||
               def.disable_fall_damage || def.attack_type);
  EXPECT_FALSE(def.on_rightclick);

  EXPECT_EQ(m.name(), "test:plain");
  EXPECT_EQ(m.type(), MobType::animal);
  EXPECT_EQ(m.state, MobState::stand);
  EXPECT_EQ(m.timer, 0);
  EXPECT_EQ(m.env_damage_timer, 0);
  // A mob without a target has an invalid player handle and a distance of 0, so validity of the
  // handle tells whether there is a target, not the distance.
  EXPECT_FALSE(m.attack.player.is_valid());
  EXPECT_EQ(m.attack.dist, 0);
  EXPECT_FALSE(m.v_start);
  EXPECT_FALSE(m.old_y);
  EXPECT_EQ(m.lifetimer, 600);
  EXPECT_FALSE(m.tamed);
  EXPECT_EQ(m.pause_timer, 0);
  EXPECT_FALSE(m.following);
  EXPECT_EQ(m.animation, "");
  // Without hit-point fields and armour the engine's stay.
  EXPECT_EQ(m.object().hp(), engine::entity_initial_hp);
  EXPECT_EQ(m.object().armor_groups(), engine::default_armor_groups());
}

// test:plain leaves out every look field and shows the fallback to the engine's values; test:looks
// sets them and shows that they reach the entity kind.
TEST_F(Registration, TheEntityKindIsPhysicalWithTheDefinitionsLook) {
  add_kind("test:plain", MobDef{.type = MobType::animal});
  add_kind("test:looks",
           MobDef{.collisionbox = std::array<double, 6>{-0.4, -0.01, -0.4, 0.4, 1.9, 0.4},
                  .visual = "mesh",
                  .visual_size = quillanth::mobs::VisualSize{3, 2.6},
                  .mesh = "mobs_stone_monster.x",
                  .textures = std::vector<std::string>{"mobs_dirt_monster.png"},
                  .makes_footstep_sound = true,
                  .armor = 200,
                  .type = MobType::monster});
  const engine::ObjectProperties plain = registry().find_entity("test:plain")->properties;
  // A default-built set of properties stands for the engine's own look, so the expectations on
  // test:plain hold no copies of engine numbers.
  const engine::ObjectProperties defaults{};
  // Compared with true and not with the defaults, because a mob kind has to be physical whatever
  // its definition says; MobDef is given nothing about it here.
  EXPECT_TRUE(plain.physical);
  EXPECT_EQ(plain.collisionbox, defaults.collisionbox);
  EXPECT_EQ(plain.visual, defaults.visual);
  EXPECT_EQ(plain.visual_size, defaults.visual_size);
  EXPECT_FALSE(plain.makes_footstep_sound);

  const engine::ObjectProperties looks = registry().find_entity("test:looks")->properties;
  EXPECT_TRUE(looks.physical);
  EXPECT_EQ(looks.collisionbox, (std::array<double, 6>{-0.4, -0.01, -0.4, 0.4, 1.9, 0.4}));
  EXPECT_EQ(looks.visual, "mesh");
  EXPECT_EQ(looks.visual_size, (engine::Vec3{3, 2.6, 3}));  // z takes x
  EXPECT_EQ(looks.mesh, "mobs_stone_monster.x");
  EXPECT_EQ(looks.textures, std::vector<std::string>{"mobs_dirt_monster.png"});
  EXPECT_TRUE(looks.makes_footstep_sound);
  // The single armour number 200 becomes an armour group map whose one entry is "fleshy". It is
  // read from a spawned object, since the armour is not among the properties checked above.
  EXPECT_EQ(spawn("test:looks", {1, 0, 1}).armor_groups(), (engine::ArmorGroups{{"fleshy", 200}}));
}

TEST_F(Registration, MobListHoldsTheFourTypesInRegistrationOrder) {
  // The game's own kinds come first; a later registration goes to the end of its type's list.
  quillanth::mobs::MobList& list = table().mob_list;
  // A copy taken before the registrations, while list is a reference to the live table. Were this
  // a reference too, it would grow with the list and the comparisons below would fail.
  const quillanth::mobs::MobList shipped = list;
  add_kind("test:sheep", MobDef{.type = MobType::animal});
  add_kind("test:man", MobDef{.type = MobType::npc});
  add_kind("test:rat", MobDef{.type = MobType::animal});
  add_kind("test:oerkki", MobDef{.type = MobType::monster});
  add_kind("test:barbarian", MobDef{.type = MobType::barbarian});
  add_kind("test:woman", MobDef{.type = MobType::npc});
  // Takes names by value, so the shipped list passed in stays as it was, and appends the added
  // names in the order written.
  auto then = [](std::vector<std::string> names, std::initializer_list<const char*> added) {
    names.insert(names.end(), added.begin(), added.end());
    return names;
  };
  EXPECT_EQ(list.npc, then(shipped.npc, {"test:man", "test:woman"}));
  EXPECT_EQ(list.barbarian, then(shipped.barbarian, {"test:barbarian"}));
  EXPECT_EQ(list.monster, then(shipped.monster, {"test:oerkki"}));
  // test:man was registered between these two, yet only the order within a type counts: test:sheep
  // still comes directly before test:rat.
  EXPECT_EQ(list.animal, then(shipped.animal, {"test:sheep", "test:rat"}));
  // Comparing addresses shows that of() hands out the member list itself and not a copy.
  EXPECT_EQ(&list.of(MobType::animal), &list.animal);
  EXPECT_EQ(quillanth::mobs::type_from_name("barbarian"), MobType::barbarian);
  // The lookup is case-sensitive: "Monster" is no type name, and the answer is an empty optional
  // instead of some default type.
  EXPECT_EQ(quillanth::mobs::type_from_name("Monster"), std::nullopt);
}

// Each refusal must show up three ways: a failed status for the caller, one error line in the
// order of the calls, and tables that hold only the one good registration.
TEST_F(Registration, RefusalsAreLoggedAndLeaveNoNameBehind) {
  const quillanth::mobs::MobList shipped = table().mob_list;
  add_kind("test:sheep", MobDef{.type = MobType::animal});
  // hp_min is set so that the definition is not empty; the missing type alone causes the refusal.
  const engine::Status untyped = table().register_mob("test:untyped", MobDef{.hp_min = 3});
  const engine::Status twice = table().register_mob("test:sheep", MobDef{.type = MobType::npc});
  // Arrows and mobs are registered under the same entity names, so an arrow cannot take the name
  // of a mob. The error text is the same as for a second mob.
  const engine::Status arrow_twice = table().register_arrow("test:sheep", {});
  // The rule has a chance but no nodes. The refusal comes from the node action made for it, which
  // is why the logged text carries the action name with its number, #1.
  const engine::Status no_nodes = table().register_spawn("test:sheep", {.chance = 5});
  // The statuses are joined with ||, so a single success among the four makes this fail.
  EXPECT_FALSE(untyped.ok() || twice.ok() || arrow_twice.ok() || no_nodes.ok());
  const std::string duplicate = "Entity \"test:sheep\" is already registered";
  EXPECT_EQ(game_.log_lines(engine::LogLevel::error),
            (std::vector<std::string>{
                "mobs: cannot register test:untyped: the definition has no type",
                "mobs: cannot register test:sheep: " + duplicate,
                "mobs: cannot register test:sheep: " + duplicate,
                "mobs: cannot register test:sheep: Node action \"mobs spawn test:sheep #1\" "
                "names no nodes"}));
  EXPECT_EQ(registry().find_entity("test:untyped"), nullptr);
  // One more animal than before, from the first registration. The second attempt used the type
  // npc, so the npc list below must be unchanged as well.
  EXPECT_EQ(table().mob_list.animal.size(), shipped.animal.size() + 1);
  EXPECT_EQ(table().mob_list.animal.back(), "test:sheep");
  EXPECT_EQ(table().mob_list.npc, shipped.npc);
  // A kind enters spawning_mobs only with an accepted rule; the refused one must not switch it on.
  EXPECT_FALSE(table().spawning_mobs.contains("test:sheep"));
}

TEST_F(Registration, GetDistanceCountsXAndZRoundedDownAndZeroWithoutAPosition) {
  // The function is looked up by name and type among the script globals. The assertion after it
  // stops the test before a null pointer is called.
  const GetDistanceFn* get_distance = game_.env().globals().get<GetDistanceFn>("get_distance");
  ASSERT_NE(get_distance, nullptr);
  const engine::Vec3 origin{};
  // The square root of 3.9 * 3.9 + 4.1 * 4.1 is about 5.66, so 5 shows rounding down where
  // rounding to nearest would give 6.
  EXPECT_EQ((*get_distance)(origin, engine::Vec3{3.9, 0, 4.1}), 5);
  // Swapped order, negative coordinates and a height difference of 70 give the same 5, so neither
  // sign nor y has a part in it.
  EXPECT_EQ((*get_distance)(engine::Vec3{-3.9, 70, -4.1}, origin), 5);
  EXPECT_EQ((*get_distance)(engine::Vec3{1, 0, 1}, engine::Vec3{4, -9, 5.1}), 5);
  // A missing position on either side gives 0, the same answer as for two equal positions, so a
  // caller cannot tell the two apart by the result.
  EXPECT_EQ((*get_distance)(std::nullopt, origin), 0);
  EXPECT_EQ((*get_distance)(origin, std::nullopt), 0);
}

TEST_F(Registration, HitPointsGrowWithTheDistanceFromTheOriginMoreForASpawn) {
  // hp_max scales the growth with distance and is no ceiling: 13 and 14 below are both above 10.
  add_kind("test:monster", MobDef{.hp_min = 8, .hp_max = 10, .type = MobType::monster});
  // The mobs at x 10000 need loaded map under them; spawn_mob gives no mob where the map is not
  // loaded.
  map().load_area({9984, -16, -16}, {10015, 31, 15});
  EXPECT_EQ(spawn("test:monster", {1, 0, 1}).hp(), 8);
  EXPECT_EQ(spawn("test:monster", {10000, 0, 0}).hp(), 13);  // 8 + floor(10 * 0.5)
  // Placed at z 3, away from the mob just spawned at z 0, so the search with radius 0.1 finds this
  // one alone. The extra 3 nodes leave the rounded distance at 10000.
  EXPECT_EQ(table().spawn_mob({10000, 0, 3}, "test:monster"), SpawnResult::spawned);
  const auto there = objects().objects_in_radius({10000, 0, 3}, 0.1);
  ASSERT_EQ(there.size(), 1u);
  // 10 * 10000 / 15000 is 6.67, rounded down to 6.
  EXPECT_EQ(there[0].hp(), 14);  // 8 + floor(10 * 10000 / 15000)
}

TEST_F(Registration, RightClickCallsTheDefinitionsHandlerWithTheMobAndTheClicker) {
  std::vector<std::string> clicks;
  add_kind("test:clickable",
           MobDef{.on_rightclick =
                      [&clicks](quillanth::mobs::Mob& m, engine::ObjectHandle& clicker) {
                        clicks.push_back(m.name() + " by " + clicker.player_name());
                      },
                  .type = MobType::animal});
  add_kind("test:plain", MobDef{.type = MobType::animal});
  testkit::PlayerDriver player = game_.join("alice");
  // The player stands at the origin, about 1.4 nodes from either mob, so that both are close
  // enough to click.
  player.player().set_pos({0, 0, 0});
  EXPECT_TRUE(player.rightclick_object(spawn("test:clickable", {1, 0, 1})));
  // A kind without a handler still accepts the click; it just adds nothing, so the list below has
  // one entry.
  EXPECT_TRUE(player.rightclick_object(spawn("test:plain", {1, 0, -1})));
  EXPECT_EQ(clicks, std::vector<std::string>{"test:clickable by alice"});
}

TEST_F(Registration, DescribeShowsStateWholeSecondsLeftAndTamed) {
  add_kind("test:plain", MobDef{.type = MobType::animal});
  // m refers to the live mob, so the assignments below show in describe() at once and no server
  // step runs that could change the state or the lifetimer.
  quillanth::mobs::Mob& m = mob(spawn("test:plain", {1, 0, 1}));
  EXPECT_EQ(m.describe(), "state stand, lifetimer 600");
  m.state = MobState::attack;
  m.lifetimer = 12.7;
  m.tamed = true;
  EXPECT_EQ(m.describe(), "state attack, lifetimer 12, tamed");  // no target to name
  m.state = MobState::walk;
  m.lifetimer = -0.25;
  m.tamed = false;
  // The seconds are rounded down and not cut towards zero: -0.25 gives -1 where cutting would give
  // 0. The tamed part is gone again because it is written only for a tamed mob.
  EXPECT_EQ(m.describe(), "state walk, lifetimer -1");
}

}  // namespace
}  // namespace mobs_tests
