#include "mobs/spawner.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/form.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "mobs/api_local.hpp"
#include "mobs/mobs_table.hpp"

namespace quillanth::mobs {

namespace {

// Spawns happen this far above the block: on a punch, and periodically.
constexpr int punch_spawn_height = 4;
constexpr int periodic_spawn_height = 6;
// The periodic spawn refused this many times removes the block at the next refusal.
constexpr long long tolerated_fails = 5;
constexpr long long max_object_limit = 65535;

// Registered by nothing: only a stored authentication record can list it.
constexpr const char* immortal = "immortal";

struct NumberField {
  const char* key;
  const char* label;
};
constexpr std::array number_fields{NumberField{"active_objects", "Active Objects"},
                                   NumberField{"active_objects_wider", "Active Objects Wider"}};

bool holds_immortal(const engine::Server& server, const std::string& name) {
  return server.has_privs(name, {immortal}).ok;
}

std::string formspec(engine::Map& map, const engine::NodePos& pos) {
  engine::MetaHandle meta = map.meta(pos);
  auto field = [&meta](const char* y, const char* key, const char* label) {
    return std::string("field[0.5,") + y + ";5.5,1;" + key + ";" + label + ";" +
           engine::form_escape(meta.text(key)) + "]";
  };
  return "size[6,6,false]" + field("1", "entity", "Mob") +
         field("2.5", "active_objects", "Active Objects") +
         field("4", "active_objects_wider", "Active Objects Wider") +
         "button_exit[0.5,5;5.5,1;send;Save]";
}

// The form through the global, looked up at every use.
std::string getformspec(const engine::ScriptEnv& env, const engine::NodePos& pos) {
  const GetFormspecFn* get = env.globals().get<GetFormspecFn>(getformspec_name);
  ENGINE_ASSERT(get != nullptr && *get);
  return (*get)(pos);
}

// A limit field: a finite number cut toward zero that lies in 0..65535; nothing otherwise.
std::optional<long long> object_limit(const std::string& text) {
  const std::optional<double> number = engine::to_number(text);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  const double whole = std::trunc(*number);
  if (whole < 0 || whole > max_object_limit) return std::nullopt;
  return static_cast<long long>(whole);
}

// Every submission alike, whichever control sent it.
void form_action(engine::ScriptEnv& env, const engine::NodePos& pos, const engine::Fields& fields,
                 engine::Player& sender) {
  engine::Server& server = *env.server();
  const std::string& name = sender.player_name();
  if (!holds_immortal(server, name)) {
    server.send_chat(name, "You do not have permission to change mob spawner settings");
    return;
  }
  const std::optional<std::string> entity = fields.get("entity");
  if (!entity) return;
  engine::MetaHandle meta = server.map().meta(pos);
  meta.set_text("entity", *entity);
  meta.set_text("infotext", *entity);
  for (const NumberField& field : number_fields) {
    const std::optional<std::string> text = fields.get(field.key);
    if (!text) continue;
    if (const std::optional<long long> limit = object_limit(*text)) {
      meta.set_integer(field.key, *limit);
    } else {
      server.send_chat(name, std::string(field.label) + " must be a whole number from 0 to 65535");
    }
  }
  meta.set_text("formspec", getformspec(env, pos));
}

// The kind an "entity" text names: a registered entity kind as it is, a mob type through
// get_random; nothing for anything else and for a type without kinds.
std::optional<std::string> resolve_entity(engine::ScriptEnv& env, const std::string& text) {
  if (env.server()->registry().find_entity(text) != nullptr) return text;
  const RandomKind picked = mobs_table(env).get_random(text);
  if (const auto* kind = std::get_if<std::string>(&picked)) return *kind;
  return std::nullopt;
}

// The kind to spawn for the block at pos, after the "No entity set" line for an empty text.
std::optional<std::string> spawner_kind(engine::ScriptEnv& env, const engine::NodePos& pos) {
  const std::string entity = env.server()->map().meta(pos).text("entity");
  if (entity.empty()) {
    env.log().action("No entity set in spawner block at " + engine::pos_text(pos));
    return std::nullopt;
  }
  return resolve_entity(env, entity);
}

// Spawns the kind the given height above the block, with the log line.
SpawnResult spawn_above(engine::ScriptEnv& env, const engine::NodePos& pos, const std::string& kind,
                        int height) {
  const engine::NodePos at = pos + engine::NodePos{0, height, 0};
  env.log().action("Spawn block spawning " + kind + " at " + engine::pos_text(at));
  return mobs_table(env).spawn_mob(engine::Vec3::of(at), kind);
}

void on_punch(engine::ScriptEnv& env, const engine::NodePos& pos, engine::Player* puncher) {
  env.print({"punched"});
  if (puncher == nullptr || !holds_immortal(*env.server(), puncher->player_name())) return;
  // A refused spawn from a punch is not counted.
  if (const std::optional<std::string> kind = spawner_kind(env, pos)) {
    (void)spawn_above(env, pos, *kind, punch_spawn_height);
  }
}

void periodic_spawn(engine::ScriptEnv& env, const engine::NodePos& pos, int objects_in_block,
                    int objects_in_wider_area) {
  const std::optional<std::string> kind = spawner_kind(env, pos);
  if (!kind) return;
  engine::Map& map = env.server()->map();
  engine::MetaHandle meta = map.meta(pos);
  const long long wider_limit = meta.integer("active_objects_wider");
  if (wider_limit > 0 && objects_in_wider_area > wider_limit) return;
  const long long limit = meta.integer("active_objects");
  if (limit > 0 && objects_in_block > limit) return;
  if (spawn_above(env, pos, *kind, periodic_spawn_height) != SpawnResult::refused) return;
  // The count is never reset: successes in between do not save the block.
  const long long fails = meta.integer("spawning_fails") + 1;
  meta.set_integer("spawning_fails", fails);
  if (fails > tolerated_fails) {
    env.log().action("Too many spawning fails, removing spawning block at " +
                     engine::pos_text(pos));
    map.remove_node(pos);
  }
}

}  // namespace

void load_spawner(engine::ScriptEnv& env) {
  engine::Server& server = *env.server();
  env.globals().define_value<GetFormspecFn>(getformspec_name, [&env](const engine::NodePos& pos) {
    return formspec(env.server()->map(), pos);
  });

  engine::NodeDef spawner{
      .description = "Mob Spawner",
      .groups = {{"oddly_breakable_by_hand", 3}},
      .tiles = {"mobs_spawner.png"},
      .sunlight_through = true,
      .drop = engine::DropSpec::text("default:dirt"),
  };
  spawner.after_placed = [&env](const engine::NodePos& pos, engine::Player* /*placer*/,
                                const engine::ItemStack& /*stack*/,
                                const engine::PointedThing& /*pointed*/) {
    env.server()->map().meta(pos).set_text("formspec", getformspec(env, pos));
    return false;  // the placed item is taken as usual
  };
  spawner.form_action = [&env](const engine::NodePos& pos, const std::string& /*formname*/,
                               const engine::Fields& fields,
                               engine::Player& sender) { form_action(env, pos, fields, sender); };
  spawner.can_dig = [&env](const engine::NodePos& /*pos*/, engine::Player* player) {
    return player != nullptr && holds_immortal(*env.server(), player->player_name());
  };
  spawner.on_punch = [&env](const engine::NodePos& pos, const engine::Node& /*node*/,
                            engine::Player* puncher, const engine::PointedThing& /*pointed*/) {
    on_punch(env, pos, puncher);
  };
  engine::Status status = server.registry().register_node(spawner_name, std::move(spawner));
  if (!status) (void)refused(env, spawner_name, std::move(status));

  status = server.registry().register_node_action(
      {.label = "mobs spawner",
       .nodes = {spawner_name},
       .interval = 20,
       .chance = 3,
       .action = [&env](const engine::NodePos& pos, const engine::Node& /*node*/,
                        int objects_in_block, int objects_in_wider_area) {
         periodic_spawn(env, pos, objects_in_block, objects_in_wider_area);
       }});
  if (!status) (void)refused(env, spawner_name, std::move(status));
}

}  // namespace quillanth::mobs
