/*
 * Builds the definitions of the friendly human kinds and hands them to the catalogue's
 * registration helper. npc_rows lists what differs between them, npc_def adds the shared body,
 * strength and carried items, and load_npcs runs the one through the other. No spawn rules are
 * registered here. The explorer alone has a right-click handler, which looks for the quest table
 * only when clicked, so loading the npcs does not depend on it.
 */
#include "mobs/npcs.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.hpp"
#include "mobs/catalogue.hpp"
#include "mobs/components.hpp"
#include "mobs/mob.hpp"

namespace quillanth::mobs {

namespace {

// The explorer and the men cry out when they attack; the women only punch.
MobSounds male_sounds() {
  return MobSounds{
      .war_cry = "mobs_die_yell", .attack = "default_punch2", .death = "default_death"};
}
MobSounds female_sounds() {
  return MobSounds{.attack = "default_punch"};
}

// Carried, never given.
std::vector<MobDrop> npc_drops() {
  return {{.name = "default:apple", .chance = 2, .min = 1, .max = 3}};
}
// Carried, never given: their presence turns an npc towards a player who kills a mob nearby.
std::vector<MobReward> npc_rewards() {
  return {{.chance = 50, .item = "default:gold_ingot"}, {.chance = 10, .item = "default:diamond"}};
}

// The explorer, right-clicked: the quest component's treasure story where it is loaded.
void tell_treasure_story(Mob& explorer, engine::ObjectHandle& /*clicker*/) {
  // Looked up at every click, so the table may appear, or its function be replaced, after the npcs
  // are loaded. The test below covers both a missing table and an empty tell_story, because
  // calling an empty std::function throws.
  const auto* quests = explorer.env().globals().get<QuestsTable>(quests_name);
  if (quests == nullptr || !quests->treasure.tell_story) return;
  // The position can be missing; the click then does nothing.
  const std::optional<engine::Vec3> pos = explorer.object().pos();
  if (pos) quests->treasure.tell_story(*pos);
}

// What sets the npcs apart; everything else they share.
struct NpcRow {
  const char* name;
  std::vector<std::string> textures;
  double walk_velocity;
  double run_velocity;
  MobSounds sounds;
  // The three men set this and group_attack together; the explorer and the women leave both false.
  bool attacks_monsters = false;
  bool group_attack = false;
  std::function<void(Mob& mob, engine::ObjectHandle& clicker)> on_rightclick{};
};

// Hit points grow with distance from the origin: 30 there, 30 + floor(75 * 8000 / 20000) = 60 at
// 8000 nodes. jump and walk_chance override the framework's true and 50, so an npc does not jump
// and has a walk chance of 1 per cent per behaviour tick. disable_fall_damage is left out, which
// means no fall damage.
MobDef npc_def(NpcRow row) {
  return MobDef{.hp_min = 30,
                .hp_max = 75,
                .collisionbox = humanoid_box,
                .visual = "mesh",
                .visual_size = VisualSize{1, 1},
                .mesh = humanoid_mesh,
                .textures = std::move(row.textures),
                .makes_footstep_sound = true,
                .view_range = 12,
                .walk_velocity = row.walk_velocity,
                .run_velocity = row.run_velocity,
                .damage = 6,
                .light_damage = 0,
                .water_damage = 1,
                .lava_damage = 5,
                .drops = npc_drops(),
                .armor = 150,
                .drawtype = MobDrawType::front,
                .on_rightclick = std::move(row.on_rightclick),
                .type = MobType::npc,
                .attack_type = AttackType::dogfight,
                .sounds = std::move(row.sounds),
                .animation = humanoid_animation(),
                .jump = false,
                .walk_chance = 1,
                .attacks_monsters = row.attacks_monsters,
                .group_attack = row.group_attack,
                .blood_offset = 0.25,
                .blood_amount = 35,
                .rewards = npc_rewards()};
}

// The explorer shares the men's sounds but not their fighting flags. A new row needs a name no
// other kind uses, or its registration is refused.
std::vector<NpcRow> npc_rows() {
  return {
      {.name = "mobs:explorer",
       .textures = {"mobs_explorer.png", armour_layer},
       .walk_velocity = 1.25,
       .run_velocity = 4.5,
       .sounds = male_sounds(),
       .on_rightclick = &tell_treasure_story},
      {.name = "mobs:male1_npc",
       .textures = {"mobs_male1.png", armour_layer, armour_layer},
       .walk_velocity = 1.7,
       .run_velocity = 6.15,
       .sounds = male_sounds(),
       .attacks_monsters = true,
       .group_attack = true},
      {.name = "mobs:male2_npc",
       .textures = {"mobs_male2.png", armour_layer, armour_layer},
       .walk_velocity = 1.25,
       .run_velocity = 6.17,
       .sounds = male_sounds(),
       .attacks_monsters = true,
       .group_attack = true},
      {.name = "mobs:male3_npc",
       .textures = {"mobs_male3.png", armour_layer, armour_layer},
       .walk_velocity = 1.25,
       .run_velocity = 6.18,
       .sounds = male_sounds(),
       .attacks_monsters = true,
       .group_attack = true},
      {.name = "mobs:female1_npc",
       .textures = {"mobs_female1.png", armour_layer, armour_layer},
       .walk_velocity = 1.25,
       .run_velocity = 3.75,
       .sounds = female_sounds()},
      {.name = "mobs:female2_npc",
       .textures = {"mobs_female2.png", armour_layer, armour_layer},
       .walk_velocity = 1.25,
       .run_velocity = 3.75,
       .sounds = female_sounds()},
      {.name = "mobs:female3_npc",
       .textures = {"mobs_female3.png", armour_layer, armour_layer},
       .walk_velocity = 1.3,
       .run_velocity = 4.15,
       .sounds = female_sounds()},
  };
}

}  // namespace

void load_npcs(engine::ScriptEnv& env) {
  std::vector<KindRow> kinds;
  for (NpcRow& row : npc_rows()) {
    const std::string name = row.name;
    // The row is spent after this: npc_def moves its textures, sounds and click handler into the
    // definition.
    kinds.push_back({name, npc_def(std::move(row))});
  }
  register_kinds(env, std::move(kinds));
}

}  // namespace quillanth::mobs
