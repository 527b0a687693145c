/*
 * Binds the mod's registration calls to the engine: a definition becomes an entity kind whose
 * factory builds the logic object for each instance. load_api runs first, since it creates the
 * table and the distance global that the other functions look up by name. Registering a mob hands
 * the kind to the server's registry and then adds its name to the table's list for its type, from
 * which random picks are drawn. Arrows take the same route but are not listed. A refusal is logged
 * and passed back to the caller as a status.
 */
#include "mobs/api.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/entity.hpp"
#include "engine/log.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "mobs/api_local.hpp"
#include "mobs/arrow.hpp"
#include "mobs/mob.hpp"

namespace quillanth::mobs {

namespace {

// type_from_name searches this list, so a new type must be added here as well as in type_name, or
// its name reads as unknown.
constexpr std::array<MobType, 4> mob_types{MobType::npc, MobType::barbarian, MobType::monster,
                                           MobType::animal};

// The look a definition gives, over the engine's defaults.
engine::ObjectProperties with_look(engine::ObjectProperties properties,
                                   const std::optional<std::string>& visual,
                                   const std::optional<VisualSize>& visual_size,
                                   const std::optional<std::vector<std::string>>& textures) {
  if (visual) properties.visual = *visual;
  // A definition gives two sizes for a visual with three axes, so the width also serves as the
  // depth: 2 by 3 becomes {2, 3, 2}.
  if (visual_size) properties.visual_size = {visual_size->x, visual_size->y, visual_size->x};
  if (textures) properties.textures = *textures;
  return properties;
}

// The list of a type, for a const or a changeable list.
template <class List>
auto& list_of(List& list, MobType type) {
  switch (type) {
    case MobType::npc:
      return list.npc;
    case MobType::barbarian:
      return list.barbarian;
    case MobType::monster:
      return list.monster;
    case MobType::animal:
      return list.animal;
  }
  // Reached only with a value outside the four enumerators, which then counts as an animal, as it
  // does in type_name.
  return list.animal;
}

engine::ObjectProperties mob_properties(const MobDef& def) {
  engine::ObjectProperties properties{.physical = true};
  if (def.collisionbox) properties.collisionbox = *def.collisionbox;
  if (def.mesh) properties.mesh = *def.mesh;
  if (def.makes_footstep_sound) properties.makes_footstep_sound = *def.makes_footstep_sound;
  return with_look(std::move(properties), def.visual, def.visual_size, def.textures);
}

}  // namespace

std::string_view type_name(MobType type) {
  switch (type) {
    case MobType::npc:
      return "npc";
    case MobType::barbarian:
      return "barbarian";
    case MobType::monster:
      return "monster";
    case MobType::animal:
      return "animal";
  }
  return "animal";
}

std::optional<MobType> type_from_name(std::string_view text) {
  for (const MobType type : mob_types) {
    if (type_name(type) == text) return type;
  }
  return std::nullopt;
}

std::vector<std::string>& MobList::of(MobType type) {
  return list_of(*this, type);
}

const std::vector<std::string>& MobList::of(MobType type) const {
  return list_of(*this, type);
}

// Height plays no part: (0, 0, 0) and (3, 50, 4) are 5 apart. Because of the rounding, (0, 0, 0)
// and (1, 0, 1) give 1 rather than 1.41, and 0 can mean "less than 1 apart" as well as "no
// position".
double horizontal_distance(const std::optional<engine::Vec3>& pos1,
                           const std::optional<engine::Vec3>& pos2) {
  if (!pos1 || !pos2) return 0;
  return std::floor(std::hypot(pos1->x - pos2->x, pos1->z - pos2->z));
}

// The lookup is made at every call, so load_api must have defined the global before; otherwise the
// assertion fails.
double distance_from_origin(const engine::ScriptEnv& env, const std::optional<engine::Vec3>& pos) {
  const GetDistanceFn* get_distance = env.globals().get<GetDistanceFn>(get_distance_name);
  ENGINE_ASSERT(get_distance != nullptr && *get_distance);
  return (*get_distance)(engine::Vec3{}, pos);
}

engine::Status refused(engine::ScriptEnv& env, const std::string& name, engine::Status status) {
  env.log().error("mobs: cannot register " + name + ": " + status.error);
  return status;
}

bool setting_on(const engine::ScriptEnv& env, const std::string& key) {
  const auto& getbool = env.engine().setting_getbool;
  // The engine table's own reader goes first when it is set, and the environment's settings serve
  // otherwise. Passing no default keeps an unset key empty until value_or turns it into false.
  const std::optional<bool> value =
      getbool ? getbool(key, std::nullopt) : env.settings().get_bool(key);
  return value.value_or(false);
}

engine::Status register_mob(engine::ScriptEnv& env, const std::string& name, MobDef def) {
  // Checked before anything is built, because the listing at the end dereferences the type.
  if (!def.type) return refused(env, name, engine::Status::failure("the definition has no type"));
  // One constant definition is shared by the factory and every mob it makes, so it lives as long
  // as any of them and no mob can change it for the others. The factory holds env by reference, so
  // env must outlive the registered kind.
  auto definition = std::make_shared<const MobDef>(std::move(def));
  engine::EntityDef entity{
      .properties = mob_properties(*definition),
      .factory = [&env, name, definition]() -> std::unique_ptr<engine::EntityLogic> {
        return std::make_unique<Mob>(env, name, definition);
      }};
  engine::Status status = env.server()->registry().register_entity(name, std::move(entity));
  if (!status) return refused(env, name, std::move(status));
  // Only a registered kind is listed, so get_random never draws a name that cannot be added.
  mobs_table(env).mob_list.of(*definition->type).push_back(name);
  return status;
}

engine::Status register_arrow(engine::ScriptEnv& env, const std::string& name, ArrowDef def) {
  auto definition = std::make_shared<const ArrowDef>(std::move(def));
  engine::EntityDef entity{
      .properties = with_look(engine::ObjectProperties{.physical = false}, definition->visual,
                              definition->visual_size, definition->textures),
      .factory = [definition]() -> std::unique_ptr<engine::EntityLogic> {
        return std::make_unique<Arrow>(definition);
      }};
  engine::Status status = env.server()->registry().register_entity(name, std::move(entity));
  if (!status) return refused(env, name, std::move(status));
  return status;
}

void load_api(engine::ScriptEnv& env) {
  // The registration functions use the server without checking it again, so a missing one has to
  // stop the load here.
  ENGINE_ASSERT(env.server() != nullptr);
  auto table = std::make_shared<MobsTable>();
  table->register_mob = [&env](const std::string& name, MobDef def) {
    return register_mob(env, name, std::move(def));
  };
  table->register_spawn = [&env](const std::string& name, SpawnRule rule) {
    return register_spawn(env, name, std::move(rule));
  };
  table->spawn_mob = [&env](const engine::Vec3& pos, const std::string& name) {
    return spawn_mob(env, pos, name);
  };
  table->get_random = [&env](const std::string& type) { return get_random(env, type); };
  table->register_arrow = [&env](const std::string& name, ArrowDef def) {
    return register_arrow(env, name, std::move(def));
  };
  env.globals().define<MobsTable>(table_name, std::move(table));
  env.globals().define_value<GetDistanceFn>(get_distance_name, &horizontal_distance);
}

void report_loaded(engine::ScriptEnv& env) {
  const auto& get = env.engine().setting_get;
  const std::optional<std::string> value = get ? get("log_mods") : env.settings().get("log_mods");
  if (value) env.log().action("mobs loaded");
}

}  // namespace quillanth::mobs
