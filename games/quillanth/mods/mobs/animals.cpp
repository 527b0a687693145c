/*
 * Defines the rat, the sheep and three rabbits, with their spawn rules, items and cooking recipes.
 * Row functions describe the content, and `load_animals` hands the rows to the registries. The
 * rat's kind and item share one name: a right-click turns the mob into the item, and placing the
 * item spawns the mob again. The sheep's handler works on `tamed`, `shorn` and `food`, which
 * belong to the single mob, and changes its look together with `shorn`.
 */
#include "mobs/animals.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions.hpp"
#include "engine/craft.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "mobs/api_local.hpp"
#include "mobs/catalogue.hpp"
#include "mobs/components.hpp"
#include "mobs/mob.hpp"

namespace quillanth::mobs {

namespace {

constexpr const char* rat_name = "mobs:rat";  // the item and the kind
constexpr const char* wheat = "farming:wheat";
constexpr const char* wool = "wool:white";
// Meals a shorn sheep eats before its wool is back.
constexpr int meals_to_regrow = 8;
constexpr int most_wool = 3;

// Mesh and texture are kept as a pair, so a sheep can't get the shaved mesh with the woolly
// texture.
struct Look {
  const char* mesh;
  const char* texture;
};
constexpr Look woolly{"mobs_sheep.x", "mobs_sheep.png"};
constexpr Look shaved{"mobs_sheep_shaved.x", "mobs_sheep_shaved.png"};

// Reads the present properties, changes mesh and textures and writes the whole set back, so that
// the other properties keep their values. Without properties to read, the sheep is left as it is.
void set_look(const Mob& sheep, const Look& look) {
  engine::ObjectHandle self = sheep.object();
  std::optional<engine::ObjectProperties> properties = self.properties();
  if (!properties) return;
  properties->mesh = look.mesh;
  properties->textures = {look.texture};
  self.set_properties(std::move(*properties));
}

// Into the clicker's "main" list; what does not fit lies where the mob stands.
void give_or_drop(const Mob& mob, engine::Inventory& inventory, const engine::ItemStack& stack) {
  // `add` returns the part that found no room; an empty rest means that there is nothing to drop.
  const engine::ItemStack left = inventory.add("main", stack);
  if (left.empty()) return;
  const engine::ObjectHandle self = mob.object();
  if (const std::optional<engine::Vec3> at = self.pos()) {
    static_cast<void>(self.store()->drop_item(*at, left));
  }
}

// The item is handed over before the rat is removed, because a full inventory makes `give_or_drop`
// ask the rat for its position. A clicker without an inventory leaves the rat in the world.
void pick_up_rat(Mob& rat, engine::ObjectHandle& clicker) {
  engine::Inventory* inventory = clicker.inventory();
  if (inventory == nullptr) return;
  give_or_drop(rat, *inventory, engine::ItemStack(rat_name, 1));
  rat.object().remove();
}

// Uses up one wheat from the player's hand. In creative mode nothing is taken, but the caller
// still counts the feeding.
void take_wheat(const engine::ScriptEnv& env, const engine::ObjectHandle& clicker) {
  if (setting_on(env, "creative_mode")) return;
  engine::Player* player = clicker.player();
  if (player == nullptr) return;
  // The wielded stack is changed here as a separate value, so it has to be written back to take
  // effect.
  engine::ItemStack stack = player->wielded();
  static_cast<void>(stack.take(1));
  player->set_wielded(stack);
}

// Wheat tames or feeds, and anything else in the hand, or nothing, shears. The wheat branch
// returns in every case, so a click with wheat never shears, even when the sheep has no use for
// it.
void click_sheep(Mob& sheep, engine::ObjectHandle& clicker) {
  engine::ScriptEnv& env = sheep.env();
  if (clicker.wielded().name() == wheat) {
    // The first wheat only tames and is not counted as a meal, so an untamed shorn sheep with
    // `food` at 0 needs nine: one to tame it and eight to regrow. A tamed sheep with its wool on
    // takes none.
    if (!sheep.tamed) {
      sheep.tamed = true;
      take_wheat(env, clicker);
    } else if (sheep.shorn) {
      take_wheat(env, clicker);
      if (++sheep.food >= meals_to_regrow) {
        // The counter starts over, so the next shearing again costs the full number of meals.
        sheep.food = 0;
        sheep.shorn = false;
        set_look(sheep, woolly);
      }
    }
    return;
  }
  engine::Inventory* inventory = clicker.inventory();
  // A shorn sheep gives nothing until it has regrown, which also keeps repeated clicks from
  // yielding more wool.
  if (inventory == nullptr || sheep.shorn) return;
  sheep.shorn = true;
  // The wool item may not be registered. The sheep is then still shorn and changes its look, but
  // hands out nothing.
  if (server_of(env).registry().find_item(wool) != nullptr) {
    // Both ends are included, so a shearing gives 1, 2 or 3 wool.
    const auto count = static_cast<int>(env.random().range(1, most_wool));
    give_or_drop(sheep, *inventory, engine::ItemStack(wool, count));
  }
  set_look(sheep, shaved);
}

// The rat item's place action: a rat in the free cell in front of a pointed face.
engine::ItemStack place_rat(engine::ScriptEnv& env, const engine::ItemStack& stack,
                            const engine::PointedThing& pointed) {
  // Each refusal returns the stack unchanged, so the player loses a rat only when one has appeared
  // in the world.
  if (pointed.type != engine::PointedThing::Type::node) return stack;
  engine::Server& server = server_of(env);
  const engine::NodePos at = pointed.above;
  // Checked before the node is read, since the content of an unloaded cell can't tell whether
  // there is room.
  if (!server.map().is_loaded(at)) return stack;
  // A node no mod registers blocks as the walkable ones do.
  const engine::NodeDef* there = server.registry().find_node(server.map().get_node(at).name);
  if (there == nullptr || there->solid) return stack;
  // Spawning comes before taking the item, so a failed spawn costs nothing.
  if (!server.objects().spawn_entity(engine::Vec3::of(at), rat_name)) return stack;
  engine::ItemStack left = stack;
  static_cast<void>(left.take(1));  // in creative mode too
  return left;
}

// Returns the stack with one piece less, or no value when there is no user or nothing to eat. The
// poisoning is passed on by player name through the table of another mod.
std::optional<engine::ItemStack> eat_raw_meat(const engine::ScriptEnv& env,
                                              const engine::ItemStack& stack,
                                              const engine::Player* user) {
  if (user == nullptr || stack.empty()) return std::nullopt;
  engine::ItemStack left = stack;
  static_cast<void>(left.take(1));
  // Looked up at each meal and allowed to be absent: without the table or its function the meat is
  // still eaten, only without the effect.
  const auto* affects = env.globals().get<AffectsTable>(affects_name);
  if (affects != nullptr && affects->affectPlayer) {
    affects->affectPlayer(user->player_name(), "food_poisoning");
  }
  return left;
}

// The three rabbits differ only in their texture, so a change here applies to all of them.
MobDef rabbit(const char* texture) {
  return MobDef{.hp_min = 8,
                .hp_max = 10,
                .collisionbox = std::array<double, 6>{-0.2, -0.01, -0.2, 0.2, 0.3, 0.2},
                .visual = "mesh",
                .visual_size = VisualSize{0.5, 0.5},
                .mesh = "rabbit.x",
                .textures = std::vector<std::string>{texture},
                .makes_footstep_sound = false,
                .view_range = 5,
                .walk_velocity = 2,
                .light_damage = 0,
                .water_damage = 1,
                .lava_damage = 5,
                .drops = std::vector<MobDrop>{{.name = "mobs:meat_raw"}},
                .armor = 200,
                .drawtype = MobDrawType::front,
                .type = MobType::animal,
                .animation = MobAnimation{.speed_normal = 30,
                                          .stand_start = 0,
                                          .stand_end = 30,
                                          .walk_start = 40,
                                          .walk_end = 60},
                .passive = true,
                .blood_amount = 5};
}

std::vector<KindRow> kind_rows() {
  return {
      {rat_name, MobDef{.hp_min = 1,
                        .hp_max = 4,
                        .collisionbox = std::array<double, 6>{-0.2, -0.01, -0.2, 0.2, 0.2, 0.2},
                        .visual = "mesh",
                        .mesh = "mobs_rat.x",
                        .textures = std::vector<std::string>{"mobs_rat.png"},
                        .makes_footstep_sound = false,
                        .walk_velocity = 1,
                        .light_damage = 0,
                        .water_damage = 0,
                        .lava_damage = 1,
                        .drops = std::vector<MobDrop>{{.name = rat_name}},
                        .armor = 200,
                        .drawtype = MobDrawType::front,
                        .on_rightclick = &pick_up_rat,
                        .type = MobType::animal,
                        .passive = true,
                        .blood_amount = 5}},
      {"mobs:sheep",
       MobDef{.hp_min = 8,
              .hp_max = 10,
              .collisionbox = std::array<double, 6>{-0.4, -0.01, -0.4, 0.4, 1, 0.4},
              .visual = "mesh",
              .mesh = woolly.mesh,
              .textures = std::vector<std::string>{woolly.texture},
              .makes_footstep_sound = true,
              .view_range = 5,
              .walk_velocity = 1,
              .light_damage = 0,
              .water_damage = 1,
              .lava_damage = 5,
              .drops = std::vector<MobDrop>{{.name = "mobs:meat_raw", .min = 1, .max = 2},
                                            {.name = wool, .min = 1, .max = 1}},
              .armor = 200,
              .drawtype = MobDrawType::front,
              .on_rightclick = &click_sheep,
              .type = MobType::animal,
              .sounds = MobSounds{.random = "mobs_sheep"},
              .animation = MobAnimation{.speed_normal = 15,
                                        .stand_start = 0,
                                        .stand_end = 80,
                                        .walk_start = 81,
                                        .walk_end = 100},
              .follow = wheat,
              .passive = true,
              .blood_offset = 0.25,
              .blood_amount = 20}},
      {"mobs:rabbit", rabbit("mobs_rabbit.png")},
      {"mobs:rabbit_brown", rabbit("mobs_rabbit_brown.png")},
      {"mobs:rabbit_grey", rabbit("mobs_rabbit_grey.png")},
  };
}

std::vector<SpawnRow> spawn_rows() {
  // Fills in what the rules share and takes the rest by position. The three numbers are all plain
  // ints, so swapping them would compile: for the sheep, 8 is the minimum light, 9000 the chance
  // and 2 the object count.
  auto rule = [](std::vector<std::string> nodes, int min_light, int chance, int objects) {
    return SpawnRule{.nodes = std::move(nodes),
                     .max_light = 20,
                     .min_light = min_light,
                     .chance = chance,
                     .active_object_count = objects,
                     .max_height = 31000};
  };
  const std::vector<std::string> grass{"default:dirt_with_grass"};
  return {
      {rat_name, rule({"default:dirt_with_grass", "default:stone"}, -1, 7000, 1)},
      {"mobs:sheep", rule(grass, 8, 9000, 2)},
      {"mobs:rabbit", rule(grass, 8, 9000, 3)},
      {"mobs:rabbit_brown", rule(grass, 8, 9000, 3)},
      {"mobs:rabbit_grey", rule(grass, 8, 9000, 3)},
  };
}

// The two actions default to empty, so a row names only the one it has: the rat is placed, while
// the other three items are used.
struct ItemRow {
  const char* name;
  const char* description;
  const char* image;
  engine::PlaceAction place_action{};
  engine::UseAction use_action{};
};

// The actions of the rat and the raw meat keep a reference to `env`, which therefore has to live
// as long as the registered items.
std::vector<ItemRow> item_rows(engine::ScriptEnv& env) {
  return {
      {.name = rat_name,
       .description = "Rat",
       .image = "mobs_rat_inventory.png",
       .place_action =
           [&env](const engine::ItemStack& stack, engine::Player* /*placer*/,
                  const engine::PointedThing& pointed) { return place_rat(env, stack, pointed); }},
      {.name = "mobs:rat_cooked",
       .description = "Cooked Rat",
       .image = "mobs_cooked_rat.png",
       .use_action = engine::eat_action(3)},
      {.name = "mobs:meat_raw",
       .description = "Raw Meat",
       .image = "mobs_meat_raw.png",
       .use_action =
           [&env](const engine::ItemStack& stack, engine::Player* user,
                  const engine::PointedThing& /*pointed*/) {
             return eat_raw_meat(env, stack, user);
           }},
      {.name = "mobs:meat",
       .description = "Meat",
       .image = "mobs_meat.png",
       .use_action = engine::eat_action(8)},
  };
}

struct CookingRow {
  const char* input;
  const char* output;
};
// Inputs and outputs are names from `item_rows`, so renaming an item there means changing it here
// as well.
constexpr std::array<CookingRow, 2> cooking_rows{{
    {.input = rat_name, .output = "mobs:rat_cooked"},
    {.input = "mobs:meat_raw", .output = "mobs:meat"},
}};
constexpr double cooking_time = 5;

}  // namespace

void load_animals(engine::ScriptEnv& env) {
  register_kinds(env, kind_rows());
  register_spawn_rules(env, spawn_rows());
  engine::Server& server = server_of(env);
  // The rows are not const because their actions are moved into the definitions; the temporary
  // vector lives until the loop ends.
  for (ItemRow& row : item_rows(env)) {
    engine::Status status = server.registry().register_craft_item(
        row.name, engine::ItemDef{.description = row.description,
                                  .inventory_image = row.image,
                                  .place_action = std::move(row.place_action),
                                  .use_action = std::move(row.use_action)});
    // A refused item is reported under its own name and the loop goes on with the remaining rows.
    if (!status) static_cast<void>(refused(env, row.name, std::move(status)));
  }
  // Through the replaceable registration, so the crafting mod takes them where it is loaded.
  for (const CookingRow& row : cooking_rows) {
    server.register_recipe(engine::CraftDef{.kind = engine::CraftKind::cooking,
                                            .output = row.output,
                                            .input = row.input,
                                            .cooktime = cooking_time});
  }
}

}  // namespace quillanth::mobs
