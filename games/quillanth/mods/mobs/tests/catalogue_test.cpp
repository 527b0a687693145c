// The creature catalogue as the game ships it: every kind's values, the lists by type, the
// spawn rules with their bounds, the craft items, the cooking recipes and the load report.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/craft.hpp"
#include "engine/node_actions.hpp"
#include "mobs/mob.hpp"
#include "mobs/mobs_table.hpp"
#include "mobs_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::AttackType;
using quillanth::mobs::MobAnimation;
using quillanth::mobs::MobSounds;
using quillanth::mobs::RandomKind;
using Box = std::array<double, 6>;

// Lower corner first, then upper corner, relative to the mob's position. The order matters because
// the box is compared as a whole array.
constexpr Box rabbit_box{-0.2, -0.01, -0.2, 0.2, 0.3, 0.2};
constexpr Box humanoid{-0.35, -1.0, -0.35, 0.35, 0.8, 0.35};
// The position sits almost at the feet: with the floor's top at -0.5 such a mob stands at y -0.49,
// since -0.49 - 0.01 = -0.5.
constexpr Box monster{-0.4, -0.01, -0.4, 0.4, 1.9, 0.4};

// Animations written as "normal/run stand walk run punch", each range "first-last" or "-".
constexpr const char* humanoid_frames = "30/30 0-79 168-187 168-187 200-219";
// Shared by both dirt monsters and the stone monster. Running and punching use the same range
// here.
constexpr const char* stone_frames = "15/15 0-14 15-38 40-63 40-63";

// Rows fill these fields by position, so a field added, removed or moved here shifts the values of
// every row in the table below.
struct KindRow {
  const char* name = nullptr;
  MobType type{};
  int hp_min{};
  int hp_max{};
  int armor{};
  // Unset and 0 are different values here: an animal whose definition gives a damage of 0 would
  // not match a row that says none.
  std::optional<int> damage{};
  std::optional<double> view_range{};
  double walk{};
  std::optional<double> run{};
  std::optional<AttackType> attack{};
  // Damage taken from water, lava and light, in that order. A 0 demands that the definition sets 0
  // itself, because an unset value is read as -1 in the comparison.
  std::array<int, 3> water_lava_light{};
  int walk_chance{};
  bool passive{};
  bool attacks_monsters{};
  bool group_attack{};
  bool jump{};
  // True where the definition has disable_fall_damage set to true, which among these rows is the
  // tree monster alone.
  bool fall_damage{};
  Box box{};
  const char* sounds = nullptr;  // "random|war_cry|attack|death", "-" for none
  const char* frames = nullptr;  // nullptr: no animation
  int blood_amount{};
  double blood_offset{};
};

constexpr auto dogfight = AttackType::dogfight;
// Fits the optional columns whatever their value type, which keeps the rows short.
constexpr auto none = std::nullopt;

// clang-format off
const KindRow kinds[] = {
  {"mobs:explorer", MobType::npc, 30, 75, 150, 6, 12, 1.25, 4.5, dogfight, {1, 5, 0}, 1, false, false, false, false, false, humanoid, "-|mobs_die_yell|default_punch2|default_death", humanoid_frames, 35, 0.25},
  {"mobs:male1_npc", MobType::npc, 30, 75, 150, 6, 12, 1.7, 6.15, dogfight, {1, 5, 0}, 1, false, true, true, false, false, humanoid, "-|mobs_die_yell|default_punch2|default_death", humanoid_frames, 35, 0.25},
  {"mobs:male2_npc", MobType::npc, 30, 75, 150, 6, 12, 1.25, 6.17, dogfight, {1, 5, 0}, 1, false, true, true, false, false, humanoid, "-|mobs_die_yell|default_punch2|default_death", humanoid_frames, 35, 0.25},
  {"mobs:male3_npc", MobType::npc, 30, 75, 150, 6, 12, 1.25, 6.18, dogfight, {1, 5, 0}, 1, false, true, true, false, false, humanoid, "-|mobs_die_yell|default_punch2|default_death", humanoid_frames, 35, 0.25},
  {"mobs:female1_npc", MobType::npc, 30, 75, 150, 6, 12, 1.25, 3.75, dogfight, {1, 5, 0}, 1, false, false, false, false, false, humanoid, "-|-|default_punch|-", humanoid_frames, 35, 0.25},
  {"mobs:female2_npc", MobType::npc, 30, 75, 150, 6, 12, 1.25, 3.75, dogfight, {1, 5, 0}, 1, false, false, false, false, false, humanoid, "-|-|default_punch|-", humanoid_frames, 35, 0.25},
  {"mobs:female3_npc", MobType::npc, 30, 75, 150, 6, 12, 1.3, 4.15, dogfight, {1, 5, 0}, 1, false, false, false, false, false, humanoid, "-|-|default_punch|-", humanoid_frames, 35, 0.25},
  {"mobs:barbarian1", MobType::barbarian, 20, 65, 150, 4, 10, 2, 4, dogfight, {1, 5, 0}, 50, false, false, false, true, false, humanoid, "-|mobs_barbarian_yell2|default_sword_steel2|mobs_barbarian_death", humanoid_frames, 35, 0.25},
  {"mobs:barbarian2", MobType::barbarian, 20, 65, 150, 4, 10, 2, 4, dogfight, {1, 5, 0}, 50, false, false, false, true, false, humanoid, "-|mobs_barbarian_yell1|default_sword_steel|mobs_barbarian_death", humanoid_frames, 35, 0.25},
  {"mobs:dirt_monster", MobType::monster, 3, 27, 100, 2, 15, 1.25, 3.75, dogfight, {1, 5, 2}, 50, false, false, false, true, false, monster, "-|-|mob_attack|mob_death", stone_frames, 30, 0.25},
  {"mobs:dirt_monster2", MobType::monster, 3, 27, 100, 2, 15, 1.25, 3.75, dogfight, {1, 5, 0}, 50, false, false, false, true, false, monster, "-|-|mob_attack|mob_death1", stone_frames, 30, 0.25},
  {"mobs:dungeon_master", MobType::monster, 12, 47, 60, 4, 15, 1, 3, AttackType::shoot, {1, 1, 0}, 50, false, false, false, true, false, {-0.7, -0.01, -0.7, 0.7, 2.6, 0.7}, "-|-|mobs_fireball|-", "15/15 0-19 20-35 - 36-48", 15, 0},
  {"mobs:oerkki", MobType::monster, 8, 34, 100, 4, 15, 1, 3, dogfight, {1, 1, 0}, 50, false, false, false, true, false, monster, "mobs_eerie|-|mobs_oerkki_attack|-", "15/15 0-23 24-36 37-49 37-49", 0, 0},
  {"mobs:sand_monster", MobType::monster, 4, 20, 100, 1, 15, 1.5, 4.5, dogfight, {3, 1, 0}, 50, false, false, false, true, false, monster, "-|-|mob_attack|mob_death2", "15/15 0-39 41-72 74-105 74-105", 15, 0},
  {"mobs:spider", MobType::monster, 15, 40, 200, 3, 15, 1, 3, dogfight, {5, 5, 0}, 50, false, false, false, true, false, {-0.9, -0.01, -0.7, 0.7, 0.6, 0.7}, "-|-|mobs_slash_attack|-", "15/15 1-1 20-40 20-40 50-90", 22, 0.1},
  {"mobs:stone_monster", MobType::monster, 12, 35, 80, 3, 10, 0.5, 2, dogfight, {0, 0, 0}, 50, false, false, false, true, false, monster, "mobs_stone|-|mobs_stone_attack|mobs_stone_death", stone_frames, 15, 0},
  {"mobs:tree_monster", MobType::monster, 7, 33, 100, 2, 15, 1, 3, dogfight, {1, 5, 2}, 50, false, false, false, true, true, monster, "-|-|mob_attack|mob_death1", "15/15 0-24 25-47 48-62 48-62", 15, 0},
  {"mobs:snow_monster", MobType::monster, 10, 35, 100, 2, 15, 1, 3, dogfight, {1, 5, 2}, 50, false, false, false, true, false, humanoid, "mobs_howl|-|mobs_slash_attack|mobs_yeti_death", humanoid_frames, 15, 0},
  {"mobs:rat", MobType::animal, 1, 4, 200, none, none, 1, none, none, {0, 1, 0}, 50, true, false, false, true, false, {-0.2, -0.01, -0.2, 0.2, 0.2, 0.2}, "-|-|-|-", nullptr, 5, 0},
  {"mobs:sheep", MobType::animal, 8, 10, 200, none, 5, 1, none, none, {1, 5, 0}, 50, true, false, false, true, false, {-0.4, -0.01, -0.4, 0.4, 1, 0.4}, "mobs_sheep|-|-|-", "15/- 0-80 81-100 - -", 20, 0.25},
  {"mobs:rabbit", MobType::animal, 8, 10, 200, none, 5, 2, none, none, {1, 5, 0}, 50, true, false, false, true, false, rabbit_box, "-|-|-|-", "30/- 0-30 40-60 - -", 5, 0},
  {"mobs:rabbit_brown", MobType::animal, 8, 10, 200, none, 5, 2, none, none, {1, 5, 0}, 50, true, false, false, true, false, rabbit_box, "-|-|-|-", "30/- 0-30 40-60 - -", 5, 0},
  {"mobs:rabbit_grey", MobType::animal, 8, 10, 200, none, 5, 2, none, none, {1, 5, 0}, 50, true, false, false, true, false, rabbit_box, "-|-|-|-", "30/- 0-30 40-60 - -", 5, 0},
};
// clang-format on

std::string sounds_text(const std::optional<MobSounds>& s) {
  auto one = [](const std::optional<std::string>& name) { return name.value_or("-"); };
  // A kind without any sounds and a kind whose four names are all unset give the same text, so the
  // table does not tell these two apart.
  if (!s) return "-|-|-|-";
  return one(s->random) + "|" + one(s->war_cry) + "|" + one(s->attack) + "|" + one(s->death);
}

// Writes an animation in the notation of the table, so that one string comparison covers both
// speeds and all four ranges. The sheep has a normal speed of 15, no run speed, and only the stand
// and walk ranges, which gives "15/- 0-80 81-100 - -".
std::string frames_text(const MobAnimation& a) {
  auto num = [](const std::optional<double>& v) {
    return v ? engine::num_to_string(*v) : std::string("-");
  };
  // A range needs both of its ends: with only the first or only the last frame set it reads as
  // "-", like a range that is missing altogether.
  auto range = [](const std::optional<int>& first, const std::optional<int>& last) {
    return first && last ? std::to_string(*first) + "-" + std::to_string(*last) : "-";
  };
  return num(a.speed_normal) + "/" + num(a.speed_run) + " " + range(a.stand_start, a.stand_end) +
         " " + range(a.walk_start, a.walk_end) + " " + range(a.run_start, a.run_end) + " " +
         range(a.punch_start, a.punch_end);
}

class Catalogue : public MobsGame {};

// Reads the values from a spawned mob rather than from the registration, so that what a living mob
// works with is what gets compared. The row's name is added to each check because one loop covers
// all kinds.
TEST_F(Catalogue, EveryKindCarriesTheValuesOfItsRow) {
  // 7 npcs, 2 barbarians, 9 monsters and 5 animals. The assertion stops the test when a row is
  // added or lost without this number being changed as well.
  ASSERT_EQ(std::size(kinds), 23u);
  double x = -20;
  for (const KindRow& row : kinds) {
    // The step is added before use, so the row of mobs runs from x -18.5 to 14.5. At 1.5 apart
    // even the spider, reaching 0.9 to one side, does not overlap its neighbour, which reaches 0.4
    // towards it.
    const engine::ObjectHandle m = spawn(row.name, {x += 1.5, 2, -20});
    const MobDef& def = mob(m).definition();
    EXPECT_EQ(def.type, row.type) << row.name;
    EXPECT_EQ(def.hp_min, row.hp_min) << row.name;
    EXPECT_EQ(def.hp_max, row.hp_max) << row.name;
    // Compares the whole set of groups on the object, so a further armor group fails as surely as
    // a wrong fleshy value.
    EXPECT_EQ(m.armor_groups(), (engine::ArmorGroups{{"fleshy", row.armor}})) << row.name;
    EXPECT_EQ(def.damage, row.damage) << row.name;
    EXPECT_EQ(def.view_range, row.view_range) << row.name;
    EXPECT_EQ(def.walk_velocity, row.walk) << row.name;
    EXPECT_EQ(def.run_velocity, row.run) << row.name;
    EXPECT_EQ(def.attack_type, row.attack) << row.name;
    // No row contains -1, so a damage the definition leaves unset shows up as a mismatch instead
    // of passing as 0.
    const std::array<int, 3> damages{def.water_damage.value_or(-1), def.lava_damage.value_or(-1),
                                     def.light_damage.value_or(-1)};
    EXPECT_EQ(damages, row.water_lava_light) << row.name;
    EXPECT_EQ(def.walk_chance, row.walk_chance) << row.name;
    EXPECT_EQ(def.passive, row.passive) << row.name;
    EXPECT_EQ(def.attacks_monsters, row.attacks_monsters) << row.name;
    EXPECT_EQ(def.group_attack, row.group_attack) << row.name;
    EXPECT_EQ(def.jump, row.jump) << row.name;
    // Only an explicit true matches a row that says true; a kind that does not disable fall damage
    // has to compare as false.
    EXPECT_EQ(def.disable_fall_damage == true, row.fall_damage) << row.name;
    EXPECT_EQ(def.collisionbox, row.box) << row.name;
    EXPECT_EQ(sounds_text(def.sounds), row.sounds) << row.name;
    // Both sides fall back to "none", so the rat, the one row without frames, must have no
    // animation at all, not merely an empty one.
    EXPECT_EQ(def.animation ? frames_text(*def.animation) : "none",
              row.frames != nullptr ? row.frames : "none")
        << row.name;
    EXPECT_EQ(def.blood_amount, row.blood_amount) << row.name;
    EXPECT_EQ(def.blood_offset, row.blood_offset) << row.name;
    // The prefix matches mobs:dirt_monster and mobs:dirt_monster2. The texture is checked even for
    // the oerkki, whose blood amount is 0.
    const bool dirt = std::string(row.name).starts_with("mobs:dirt_monster");
    EXPECT_EQ(def.blood_texture, dirt ? "default_dirt.png" : "mobs_blood.png") << row.name;
    // Shared by all: a front drawing, the default field of view, knock-back and pause; a drop
    // list for all, a reward list for the npcs.
    EXPECT_EQ(def.drawtype, quillanth::mobs::MobDrawType::front) << row.name;
    EXPECT_EQ(def.fov, 120) << row.name;
    EXPECT_EQ(def.knock_back, 3) << row.name;
    EXPECT_EQ(def.recovery_time, 0.5) << row.name;
    EXPECT_TRUE(def.drops.has_value()) << row.name;
    // Checked in both directions: an npc must have a reward list, and a barbarian, monster or
    // animal must not.
    EXPECT_EQ(def.rewards.has_value(), row.type == MobType::npc) << row.name;
    EXPECT_EQ(def.visual, "mesh") << row.name;
  }
  // The arrow and its interval have no column in the table, as this is the one kind there that
  // shoots. The same goes for the item the sheep follows.
  const MobDef& dungeon_master = mob(spawn("mobs:dungeon_master", {0, 2, -16})).definition();
  EXPECT_EQ(dungeon_master.arrow, "mobs:fireball");
  EXPECT_EQ(dungeon_master.shoot_interval, 2.5);
  EXPECT_EQ(mob(spawn("mobs:sheep", {4, 2, -16})).definition().follow, "farming:wheat");
}

// Takes the expected lists from the kinds table, so the order of rows within one type has to be
// the order in which the mod registers those kinds. The lists are compared as vectors, which makes
// a swapped pair fail.
TEST_F(Catalogue, TheListsByTypeFollowTheLoadOrderAndGetRandomDrawsFromThem) {
  const quillanth::mobs::MobList& list = table().mob_list;
  std::map<MobType, std::vector<std::string>> expected;
  for (const KindRow& row : kinds) expected[row.type].push_back(row.name);
  EXPECT_EQ(list.npc, expected[MobType::npc]);
  EXPECT_EQ(list.barbarian, expected[MobType::barbarian]);
  EXPECT_EQ(list.monster, expected[MobType::monster]);
  EXPECT_EQ(list.animal, expected[MobType::animal]);
  // The sizes are those of the npc and animal lists. With even draws, the chance that 400 of them
  // miss one of seven names is (6/7)^400, far below one in a billion, so a missing name means that
  // it cannot be drawn.
  for (const auto& [type, size] : {std::pair{"npc", 7u}, std::pair{"animal", 5u}}) {
    std::set<std::string> drawn;
    // The result is a variant. std::get throws if it holds anything but a name, which fails the
    // test.
    for (int i = 0; i < 400; ++i) drawn.insert(std::get<std::string>(table().get_random(type)));
    EXPECT_EQ(drawn.size(), size) << type;
  }
}

// The light bounds are not compared with the registered action, which does not show them here.
// They decide which times of day a rule is tried at.
struct RuleRow {
  const char* label = nullptr;
  std::vector<std::string> nodes{};
  int max_light{};
  int min_light{};
  int chance{};
  int count{};
  int max_height{};
};

// Compared with the action's node list as a vector, so the order of the names counts as well as
// the names themselves.
const std::vector<std::string> leaves{"default:leaves", "default:jungleleaves", "mg:savannaleaves"};
const std::string grass = "default:dirt_with_grass";

// A label is "mobs spawn ", the kind, " #" and a number that tells several rules for one kind
// apart. The kind is cut out of the label later, so this form must be kept. The stone monster's
// row is also reached by its index, 9, so a row inserted above it shifts that check to another
// rule.
const RuleRow rules[] = {
    {"mobs spawn mobs:dirt_monster #1", {grass}, 3, -1, 5000, 3, 31000},
    {"mobs spawn mobs:dirt_monster2 #1", {"mg:dirt_with_dry_grass"}, 20, -1, 3000, 4, 31000},
    {"mobs spawn mobs:dungeon_master #1", {"default:stone"}, 3, -1, 7000, 1, -50},
    {"mobs spawn mobs:oerkki #1", {"default:stone"}, 3, -1, 7000, 3, -10},
    {"mobs spawn mobs:oerkki #2", {"default:stone"}, 3, -1, 2000, 3, -100},
    {"mobs spawn mobs:sand_monster #1", {"default:sand"}, 20, -1, 8000, 4, 31000},
    {"mobs spawn mobs:sand_monster #2", {"default:desert_sand"}, 20, -1, 4000, 4, 31000},
    {"mobs spawn mobs:spider #1", leaves, 22, -1, 7000, 4, 31000},
    {"mobs spawn mobs:spider #2", leaves, 7, -1, 3000, 6, 31000},
    {"mobs spawn mobs:stone_monster #1", {"default:stone"}, 3, -1, 3000, 3, 0},
    {"mobs spawn mobs:tree_monster #1",
     {"default:leaves", "default:jungleleaves"},
     3,
     -1,
     7000,
     3,
     31000},
    {"mobs spawn mobs:snow_monster #1",
     {"default:snow", "default:snow_with_grass"},
     10,
     -1,
     7000,
     2,
     31000},
    {"mobs spawn mobs:rat #1", {grass, "default:stone"}, 20, -1, 7000, 1, 31000},
    {"mobs spawn mobs:sheep #1", {grass}, 20, 8, 9000, 2, 31000},
    {"mobs spawn mobs:rabbit #1", {grass}, 20, 8, 9000, 3, 31000},
    {"mobs spawn mobs:rabbit_brown #1", {grass}, 20, 8, 9000, 3, 31000},
    {"mobs spawn mobs:rabbit_grey #1", {grass}, 20, 8, 9000, 3, 31000},
};

class CatalogueRules : public Catalogue {
 protected:
  // Loads the column around x 0, z 0 deep enough for the rows bounded at -50 and -100, whose spawn
  // nodes lie one lower, at -51 and -101.
  CatalogueRules() { map().load_area({-8, -112, -8}, {7, -17, 7}); }

  // Whether one run of the rule at a fresh spawn node of its first registered node name, the
  // node above at height `above`, adds its kind there.
  bool spawns(const RuleRow& rule, int above, double time_of_day, int objects) {
    // "mobs spawn " is 11 characters long. In "mobs spawn mobs:rat #1" the " #" is found at 19, so
    // 19 - 11 = 8 characters are taken from position 11, giving "mobs:rat".
    const std::string kind =
        std::string(rule.label).substr(11, std::string(rule.label).find(" #") - 11);
    // Has to be done before the action runs, so that the rule finds its own kind, and no other
    // from an earlier call, in the table's set.
    table().spawning_mobs.insert(kind);
    // The rule acts on the ground node, while heights are given for the node above it, hence one
    // lower. With above at 0 this is the floor itself.
    const engine::NodePos spawn_node{0, above - 1, 0};
    set(spawn_node, first_registered(rule));
    // The light depends on the time, so it is set before the action runs; each call sets it anew
    // and does not rely on the call before.
    server().set_time_of_day(time_of_day);
    // The number of objects is passed in as a plain argument, so a crowd can be tried without
    // putting a single mob into the world.
    run_action(rule.label, spawn_node, 0, objects);
    bool found = false;
    // Everything nearby is removed, whether or not it is the kind looked for. A mob left behind
    // would be found by the next call with the same kind and make a refused spawn look like a
    // success.
    for (engine::ObjectHandle o : objects_near(engine::Vec3::of(spawn_node))) {
      if (o.kind() == kind) found = true;
      o.remove();
    }
    set(spawn_node, spawn_node.y == floor_y ? "default:stone" : "air");
    // Together with putting the node back, this leaves the shared game as it was, which matters
    // because one test calls this function many times.
    table().spawning_mobs.clear();
    return found;
  }
  std::vector<engine::ObjectHandle> objects_near(const engine::Vec3& pos) {
    // Centred on the node above the spawn node, where a new mob belongs. The radius leaves room
    // for one that is placed a little higher because of its box.
    return objects().objects_in_radius(pos + engine::Vec3{0, 1, 0}, 1.5);
  }
  // A rule may name nodes that are not registered in this game, so the spawn node is built from
  // the first name that is.
  std::string first_registered(const RuleRow& rule) {
    for (const std::string& node : rule.nodes)
      if (registry().find_node(node) != nullptr) return node;
    // No name is registered. The caller must check for this before it tries to place a node.
    return "";
  }
};

TEST_F(CatalogueRules, SeventeenRulesActEveryThirtySecondsWithinTheirBounds) {
  // Counted by label among all registered actions, so a spawn rule that exists but has no row in
  // the table is noticed too.
  int registered = 0;
  for (const engine::NodeActionDef& def : registry().node_actions())
    if (def.label.starts_with("mobs spawn ")) ++registered;
  EXPECT_EQ(registered, 17);
  for (const RuleRow& rule : rules) {
    // The definition is compared before the skip below, so even a rule whose nodes are not
    // registered has its nodes, interval and chance checked.
    const engine::NodeActionDef& def = quillanth::game_kit::node_action(registry(), rule.label);
    EXPECT_EQ(def.nodes, rule.nodes) << rule.label;
    EXPECT_EQ(def.interval, 30) << rule.label;
    EXPECT_EQ(def.chance, rule.chance) << rule.label;
    if (first_registered(rule).empty()) continue;  // names no mod registers never match
    // Heights: the node above the spawn node at most max_height; the open floor otherwise.
    const bool open = rule.max_height >= 0;
    // An underground rule is tried exactly at its limit: for the dungeon master at -50, with the
    // spawn node at -51. A limit of 0 counts as open, so the stone monster is tried on the floor.
    const int above = open ? 0 : rule.max_height;
    // The darkest and brightest times it takes: midnight has no light in the open, noon 15;
    // underground it is dark at any time.
    const double good_time = rule.min_light > 0 ? 0.5 : 0.0;
    // The count is inclusive. The sheep's rule still spawns with 2 objects around and refuses with
    // 3, while height and light stay the same.
    EXPECT_TRUE(spawns(rule, above, good_time, rule.count)) << rule.label;
    EXPECT_FALSE(spawns(rule, above, good_time, rule.count + 1)) << rule.label << " crowded";
    // No objects and the same time as the successful run, so the height alone can refuse it: the
    // dungeon master at -49. Open rules are left out, which is why the stone monster's limit gets
    // its own check after the loop.
    if (!open) EXPECT_FALSE(spawns(rule, above + 1, good_time, 0)) << rule.label << " too high";
    // Noon in the open gives light 15, which is above limits such as 3, 7 or 10. Rules that allow
    // 20 or 22 cannot be too bright, and underground ones do not see the sun.
    if (open && rule.max_light < 15) {
      EXPECT_FALSE(spawns(rule, above, 0.5, 0)) << rule.label << " too bright";
    }
    // Applies to the sheep and the rabbits, which need a light of at least 8. The other rows have
    // -1 and take any darkness.
    if (rule.min_light > 0) EXPECT_FALSE(spawns(rule, above, 0.0, 0)) << rule.label << " too dark";
  }
  // The stone monster's rule reaches the open floor at 0, not one node higher.
  EXPECT_FALSE(spawns(rules[9], 1, 0.0, 0));
}

TEST_F(Catalogue, FourCraftItemsAndTwoCookingRecipes) {
  struct ItemRow {
    const char* name = nullptr;
    const char* description = nullptr;
    const char* image = nullptr;
  };
  const ItemRow items[] = {
      {"mobs:rat", "Rat", "mobs_rat_inventory.png"},
      {"mobs:rat_cooked", "Cooked Rat", "mobs_cooked_rat.png"},
      {"mobs:meat_raw", "Raw Meat", "mobs_meat_raw.png"},
      {"mobs:meat", "Meat", "mobs_meat.png"},
  };
  for (const ItemRow& row : items) {
    const engine::ItemDef* def = registry().find_item(row.name);
    // An assertion, not an expectation, because the pointer is used right after it.
    ASSERT_NE(def, nullptr) << row.name;
    EXPECT_EQ(def->kind, engine::ItemKind::craft) << row.name;
    EXPECT_EQ(def->description, row.description) << row.name;
    EXPECT_EQ(def->inventory_image, row.image) << row.name;
  }
  // The loop above has already proved that these items are registered, so the pointers can be used
  // without another check. The raw rat is placed, whereas the other three are used.
  EXPECT_TRUE(registry().find_item("mobs:rat")->place_action);
  for (const char* used : {"mobs:rat_cooked", "mobs:meat_raw", "mobs:meat"})
    EXPECT_TRUE(registry().find_item(used)->use_action) << used;
  for (const auto& [input, output] :
       {std::pair{"mobs:rat", "mobs:rat_cooked"}, std::pair{"mobs:meat_raw", "mobs:meat"}}) {
    // The number of recipes is asserted before the first one is read. It also rules out a second
    // way to make the same output.
    const auto found = server().recipes().recipes_for(output);
    ASSERT_EQ(found.size(), 1u) << output;
    EXPECT_EQ(found[0]->kind, engine::CraftKind::cooking);
    EXPECT_EQ(found[0]->input, input);
    EXPECT_EQ(found[0]->cooktime, 5);
  }
}

// Stands outside the fixture because the setting must be there while the mods load, so each case
// starts a game of its own.
TEST(CatalogueLoading, MobsLoadedIsLoggedOnceWhenLogModsHoldsAnyValue) {
  // The first pair spells out its type and the bare braces after it take theirs from it. A null
  // value leaves the setting out altogether. "false" still expects one line, since it is the
  // presence of the setting that counts and not its value.
  for (const auto& [value, lines] :
       {std::pair<const char*, int>{nullptr, 0}, {"false", 1}, {"true", 1}}) {
    std::map<std::string, std::string> settings;
    if (value != nullptr) settings["log_mods"] = value;
    testkit::TestGame game(mobs_game_options(settings));
    // Without a running game there is no log worth reading, so a failed start ends the test with
    // the game's own error.
    ASSERT_TRUE(game.ok()) << game.error();
    const auto logged = game.log_lines(engine::LogLevel::action);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "mobs loaded"), lines)
        << (value != nullptr ? value : "unset");
  }
}

}  // namespace
}  // namespace mobs_tests
