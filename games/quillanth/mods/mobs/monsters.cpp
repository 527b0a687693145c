/*
 * Turns a compact table of hostile kinds into full mob definitions and hands them, followed by
 * their natural spawn rules, to the catalogue's registration helpers. Each kind starts as a
 * MonsterRow, written out in kind_rows or made by a small builder where two kinds differ little;
 * monster_def then widens it into a MobDef and fills in what the kinds have in common.
 * load_monsters drives both steps. Kinds and spawn rules are tied together only by the text of the
 * kind's name, so a renamed kind must be renamed in both tables.
 */
#include "mobs/monsters.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mobs/catalogue.hpp"
#include "mobs/fireball.hpp"

namespace quillanth::mobs {

namespace {

// First and last frame of one animation.
struct Frames {
  int first;
  int last;
};

// A monster's animations, normal and running frames at one speed; a kind that never runs has
// no running frames.
MobAnimation frames(double speed, Frames stand, Frames walk, std::optional<Frames> run,
                    Frames punch) {
  // The optional is spelled out because a bare int and std::nullopt have no common type in a
  // conditional. Without a run range both ends stay nothing rather than 0, which would read as a
  // real frame: the dungeon master gets walk 20 to 35, punch 36 to 48 and no run frames.
  return MobAnimation{.speed_normal = speed,
                      .speed_run = speed,
                      .stand_start = stand.first,
                      .stand_end = stand.last,
                      .walk_start = walk.first,
                      .walk_end = walk.last,
                      .run_start = run ? std::optional<int>(run->first) : std::nullopt,
                      .run_end = run ? std::optional<int>(run->last) : std::nullopt,
                      .punch_start = punch.first,
                      .punch_end = punch.last};
}

// The dirt monsters and the stone monster share one body.
MobAnimation stone_body_frames() {
  // Frames 40 to 63 serve both running and punching, so the two look alike on this body.
  return frames(15, {0, 14}, {15, 38}, Frames{40, 63}, {40, 63});
}

// What sets the barbarians and monsters apart; the rest they share.
struct MonsterRow {
  // Rows are written with designated initializers, which must follow the order of these members,
  // so moving a member breaks the tables below. A member without a default that a row leaves out
  // is silently zero or empty; for the name that is a null pointer, from which load_monsters must
  // not build a string.
  const char* name;
  MobType type = MobType::monster;
  int hp_min;
  // Not a ceiling but the part that grows with distance from the origin: a barbarian with 20 and
  // 65 activates with 20 hit points at the origin, 20 + floor(65 * 10000 / 20000) = 52 at 10000
  // nodes and 85 at 20000.
  int hp_max;
  std::array<double, 6> box;
  VisualSize size;
  const char* mesh;
  std::vector<std::string> textures;
  bool footsteps = true;
  double view_range;
  double walk_velocity;
  double run_velocity;
  int damage;
  // Hit points lost per application in water, in lava and in daylight.
  int water_damage;
  int lava_damage;
  int light_damage = 0;
  // Chance, min and max default to 1 each: the dirt monsters state only min 3 and max 5, so their
  // chance is 1 in 1, while the barbarians' steel ingot states only chance 3 and keeps a count of
  // exactly 1.
  MobDrop drop;
  int armor;
  MobSounds sounds;
  MobAnimation animation;
  // A shooting kind also needs arrow and shoot_interval; the dogfight kinds leave both as nothing,
  // and monster_def passes that on unchanged.
  AttackType attack_type = AttackType::dogfight;
  std::optional<std::string> arrow{};
  std::optional<double> shoot_interval{};
  std::optional<bool> disable_fall_damage{};
  // The three blood defaults repeat those of MobDef, because monster_def always passes the row's
  // values and the defaults over there never come into play for these kinds.
  double blood_offset = 0;
  // 0 means no blood at all, as for the oerkki, since blood_particles does nothing unless the
  // amount is above 0.
  int blood_amount = 15;
  std::string blood_texture = "mobs_blood.png";
};

// Takes the row by value so that its strings and vectors can be moved out; the caller gives up the
// row. Fields not named here, such as jump, walk_chance, fov and knock_back, keep the defaults of
// MobDef, so these kinds jump and have a walk chance of 50 per cent per behaviour tick.
MobDef monster_def(MonsterRow row) {
  return MobDef{.hp_min = row.hp_min,
                .hp_max = row.hp_max,
                .collisionbox = row.box,
                .visual = "mesh",
                .visual_size = row.size,
                .mesh = row.mesh,
                .textures = std::move(row.textures),
                .makes_footstep_sound = row.footsteps,
                .view_range = row.view_range,
                .walk_velocity = row.walk_velocity,
                .run_velocity = row.run_velocity,
                .damage = row.damage,
                .light_damage = row.light_damage,
                .water_damage = row.water_damage,
                .lava_damage = row.lava_damage,
                .disable_fall_damage = row.disable_fall_damage,
                .drops = std::vector<MobDrop>{std::move(row.drop)},
                .armor = row.armor,
                .drawtype = MobDrawType::front,
                .type = row.type,
                .attack_type = row.attack_type,
                .arrow = std::move(row.arrow),
                .shoot_interval = row.shoot_interval,
                .sounds = std::move(row.sounds),
                .animation = row.animation,
                .blood_offset = row.blood_offset,
                .blood_amount = row.blood_amount,
                .blood_texture = std::move(row.blood_texture)};
}

// Both barbarians share body and strength and differ in name, skin and sounds. The skin comes
// first and the armour layer second, the order the npcs also use on this mesh. light_damage is
// left at 0, so daylight does not hurt them.
MonsterRow barbarian(const char* name, const char* skin, MobSounds sounds) {
  return {.name = name,
          .type = MobType::barbarian,
          .hp_min = 20,
          .hp_max = 65,
          .box = humanoid_box,
          .size = {1, 1},
          .mesh = humanoid_mesh,
          .textures = {skin, armour_layer},
          .view_range = 10,
          .walk_velocity = 2,
          .run_velocity = 4,
          .damage = 4,
          .water_damage = 1,
          .lava_damage = 5,
          .drop = {.name = "default:steel_ingot", .chance = 3},
          .armor = 150,
          .sounds = std::move(sounds),
          .animation = humanoid_animation(),
          .blood_offset = 0.25,
          .blood_amount = 35};
}

// In play the two variants differ by light_damage: 2 hurts the kind in daylight, 0 leaves it
// unharmed. That goes with their spawn rules, which accept light up to 3 for the first and up to
// 20 for the second. The type is not set and stays monster.
MonsterRow dirt_monster(const char* name, int light_damage, const char* death_sound) {
  return {.name = name,
          .hp_min = 3,
          .hp_max = 27,
          .box = monster_box,
          .size = {3, 2.6},
          .mesh = "mobs_stone_monster.x",
          .textures = {"mobs_dirt_monster.png"},
          .view_range = 15,
          .walk_velocity = 1.25,
          .run_velocity = 3.75,
          .damage = 2,
          .water_damage = 1,
          .lava_damage = 5,
          .light_damage = light_damage,
          .drop = {.name = "default:dirt", .min = 3, .max = 5},
          .armor = 100,
          .sounds = {.attack = "mob_attack", .death = death_sound},
          .animation = stone_body_frames(),
          .blood_offset = 0.25,
          .blood_amount = 30,
          .blood_texture = "default_dirt.png"};
}

// The order here is the order in which load_monsters hands the kinds on. Each name may appear
// once, as a name already registered is refused. The braced list is copied into the vector, so a
// row type must stay copyable.
std::vector<MonsterRow> kind_rows() {
  return {
      barbarian("mobs:barbarian1", "mobs_barbarian1.png",
                {.war_cry = "mobs_barbarian_yell2",
                 .attack = "default_sword_steel2",
                 .death = "mobs_barbarian_death"}),
      barbarian("mobs:barbarian2", "mobs_barbarian2.png",
                {.war_cry = "mobs_barbarian_yell1",
                 .attack = "default_sword_steel",
                 .death = "mobs_barbarian_death"}),
      dirt_monster("mobs:dirt_monster", 2, "mob_death"),
      dirt_monster("mobs:dirt_monster2", 0, "mob_death1"),
      {.name = "mobs:dungeon_master",
       .hp_min = 12,
       .hp_max = 47,
       .box = {-0.7, -0.01, -0.7, 0.7, 2.6, 0.7},
       .size = {8, 8},
       .mesh = "mobs_dungeon_master.x",
       .textures = {"mobs_dungeon_master.png"},
       .view_range = 15,
       .walk_velocity = 1,
       .run_velocity = 3,
       .damage = 4,  // it shoots, so this plays no part
       .water_damage = 1,
       .lava_damage = 1,
       .drop = {.name = "default:mese_crystal", .chance = 3},
       .armor = 60,
       .sounds = {.attack = "mobs_fireball"},
       .animation = frames(15, {0, 19}, {20, 35}, std::nullopt, {36, 48}),
       .attack_type = AttackType::shoot,
       .arrow = fireball_name,
       .shoot_interval = 2.5},
      {.name = "mobs:oerkki",
       .hp_min = 8,
       .hp_max = 34,
       .box = monster_box,
       .size = {5, 5},
       .mesh = "mobs_oerkki.x",
       .textures = {"mobs_oerkki.png"},
       .footsteps = false,
       .view_range = 15,
       .walk_velocity = 1,
       .run_velocity = 3,
       .damage = 4,
       .water_damage = 1,
       .lava_damage = 1,
       .drop = {.name = "default:obsidian", .chance = 3},
       .armor = 100,
       .sounds = {.random = "mobs_eerie", .attack = "mobs_oerkki_attack"},
       .animation = frames(15, {0, 23}, {24, 36}, Frames{37, 49}, {37, 49}),
       .blood_amount = 0},
      {.name = "mobs:sand_monster",
       .hp_min = 4,
       .hp_max = 20,
       .box = monster_box,
       .size = {8, 8},
       .mesh = "mobs_sand_monster.x",
       .textures = {"mobs_sand_monster.png"},
       .view_range = 15,
       .walk_velocity = 1.5,
       .run_velocity = 4.5,
       .damage = 1,
       .water_damage = 3,
       .lava_damage = 1,
       .drop = {.name = "default:desert_sand", .min = 3, .max = 5},
       .armor = 100,
       .sounds = {.attack = "mob_attack", .death = "mob_death2"},
       .animation = frames(15, {0, 39}, {41, 72}, Frames{74, 105}, {74, 105})},
      {.name = "mobs:spider",
       .hp_min = 15,
       .hp_max = 40,
       .box = {-0.9, -0.01, -0.7, 0.7, 0.6, 0.7},
       .size = {7, 7},
       .mesh = "mobs_spider.x",
       .textures = {"mobs_spider.png"},
       .view_range = 15,
       .walk_velocity = 1,
       .run_velocity = 3,
       .damage = 3,
       .water_damage = 5,
       .lava_damage = 5,
       .drop = {.name = "mobs:meat_raw", .chance = 2},
       .armor = 200,
       .sounds = {.attack = "mobs_slash_attack"},
       .animation = frames(15, {1, 1}, {20, 40}, Frames{20, 40}, {50, 90}),
       .blood_offset = 0.1,
       .blood_amount = 22},
      {.name = "mobs:stone_monster",
       .hp_min = 12,
       .hp_max = 35,
       .box = monster_box,
       .size = {3, 2.6},
       .mesh = "mobs_stone_monster.x",
       .textures = {"mobs_stone_monster.png"},
       .view_range = 10,
       .walk_velocity = 0.5,
       .run_velocity = 2,
       .damage = 3,
       .water_damage = 0,
       .lava_damage = 0,
       .drop = {.name = "default:cobble", .min = 1, .max = 3},
       .armor = 80,
       .sounds = {.random = "mobs_stone",
                  .attack = "mobs_stone_attack",
                  .death = "mobs_stone_death"},
       .animation = stone_body_frames()},
      {.name = "mobs:tree_monster",
       .hp_min = 7,
       .hp_max = 33,
       .box = monster_box,
       .size = {4.5, 4.5},
       .mesh = "mobs_tree_monster.x",
       .textures = {"mobs_tree_monster.png"},
       .view_range = 15,
       .walk_velocity = 1,
       .run_velocity = 3,
       .damage = 2,
       .water_damage = 1,
       .lava_damage = 5,
       .light_damage = 2,
       .drop = {.name = "default:sapling", .chance = 3},
       .armor = 100,
       .sounds = {.attack = "mob_attack", .death = "mob_death1"},
       .animation = frames(15, {0, 24}, {25, 47}, Frames{48, 62}, {48, 62}),
       // The field's meaning is turned round: true is the one kind that takes fall damage.
       .disable_fall_damage = true},
      {.name = "mobs:snow_monster",
       .hp_min = 10,
       .hp_max = 35,
       .box = humanoid_box,
       .size = {1, 1},
       .mesh = "character.b3d",
       .textures = {"mobs_snow_monster.png"},
       .view_range = 15,
       .walk_velocity = 1,
       .run_velocity = 3,
       .damage = 2,
       .water_damage = 1,
       .lava_damage = 5,
       .light_damage = 2,
       .drop = {.name = "default:ice", .chance = 2},
       .armor = 100,
       .sounds = {.random = "mobs_howl", .attack = "mobs_slash_attack", .death = "mobs_yeti_death"},
       .animation = humanoid_animation()},
  };
}

// Light bounds are those of the node above the spawn node; 20 and 22 are no upper bound at
// all, -1 no lower bound. The rules naming nodes no mod registers never fire.
std::vector<SpawnRow> spawn_rows() {
  // Fixes what the rules share: no lower light bound and, through the defaults of SpawnRule, no
  // veto function and horizontal limits of -1 and 33000. The last four arguments are all ints, so
  // two swapped by mistake still compile. The dungeon master's 3, 7000, 1, -50 reads as light up
  // to 3, chance 1 in 7000, no spawn while more than 1 active object is counted, and height up to
  // -50.
  auto rule = [](std::vector<std::string> nodes, int max_light, int chance, int objects,
                 int max_height) {
    return SpawnRule{.nodes = std::move(nodes),
                     .max_light = max_light,
                     .min_light = -1,
                     .chance = chance,
                     .active_object_count = objects,
                     .max_height = max_height};
  };
  // Both spider rules use this list; rule takes its nodes by value, so each call gets a copy and
  // the list stays whole for the second.
  const std::vector<std::string> leaves{"default:leaves", "default:jungleleaves",
                                        "mg:savannaleaves"};
  // Where a kind has two rules, each brings its own chance. A spider on leaves at light 5 matches
  // both, about 1/7000 + 1/3000 = 1/2100 per node and period, and with 5 or 6 active objects only
  // the second still applies. The oerkki's second rule likewise adds 1 in 2000 deep down to the 1
  // in 7000 that holds from -10.
  return {
      {"mobs:dirt_monster", rule({"default:dirt_with_grass"}, 3, 5000, 3, 31000)},
      {"mobs:dirt_monster2", rule({"mg:dirt_with_dry_grass"}, 20, 3000, 4, 31000)},
      {"mobs:dungeon_master", rule({"default:stone"}, 3, 7000, 1, -50)},
      {"mobs:oerkki", rule({"default:stone"}, 3, 7000, 3, -10)},
      {"mobs:oerkki", rule({"default:stone"}, 3, 2000, 3, -100)},
      {"mobs:sand_monster", rule({"default:sand"}, 20, 8000, 4, 31000)},
      {"mobs:sand_monster", rule({"default:desert_sand"}, 20, 4000, 4, 31000)},
      {"mobs:spider", rule(leaves, 22, 7000, 4, 31000)},
      {"mobs:spider", rule(leaves, 7, 3000, 6, 31000)},
      {"mobs:stone_monster", rule({"default:stone"}, 3, 3000, 3, 0)},
      {"mobs:tree_monster", rule({"default:leaves", "default:jungleleaves"}, 3, 7000, 3, 31000)},
      {"mobs:snow_monster", rule({"default:snow", "default:snow_with_grass"}, 10, 7000, 2, 31000)},
  };
}

}  // namespace

// Kinds go in before the spawn rules that name them. Nothing is returned, so the caller does not
// learn of a refused registration from here. A second call on the same environment would offer
// names that are already registered.
void load_monsters(engine::ScriptEnv& env) {
  std::vector<KindRow> kinds;
  // The loop keeps the temporary vector alive until it ends, and the non-const reference allows
  // each row to be moved from.
  for (MonsterRow& row : kind_rows()) {
    const std::string name = row.name;
    kinds.push_back({name, monster_def(std::move(row))});
  }
  register_kinds(env, std::move(kinds));
  register_spawn_rules(env, spawn_rows());
}

}  // namespace quillanth::mobs
