/*
 * Builds the fire table: which cube a position belongs to, which looped sound that cube should
 * play, where a flame can go and whether fire must die. The table's functions hold only a
 * reference to the environment and find the table again through it at each call. The sound entries
 * are keyed by the cube's low corner, so all changes inside one cube share one entry.
 */
#include "fire/functions.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "fire/fire_table.hpp"

namespace quillanth::fire {

namespace {

constexpr int large_fire_flames = 9;
constexpr double cube_sound_gain = 1.5;

// Rounds toward negative infinity, so -1 lies in the cube below 0.
[[nodiscard]] int floor_div(int value, int divisor) {
  int quotient = value / divisor;
  // Division truncates toward zero, so a remainder with differing signs needs one step down: -7 /
  // 6 gives -1 with remainder -1 and becomes -2, whose cube starts at -12.
  if (value % divisor != 0 && (value < 0) != (divisor < 0)) --quotient;
  return quotient;
}

CubeArea area_p0p1(const engine::ScriptEnv& env, const engine::NodePos& pos) {
  const int d = fire_table(env).D;
  ENGINE_ASSERT(d > 0);
  const engine::NodePos p0{floor_div(pos.x, d) * d, floor_div(pos.y, d) * d,
                           floor_div(pos.z, d) * d};
  // Both corners belong to the cube, hence d - 1: with d = 6, x = 7 gives 6 to 11.
  return {p0, p0 + engine::NodePos{d - 1, d - 1, d - 1}};
}

[[nodiscard]] std::optional<std::string> wanted_sound(int flames) {
  if (flames >= large_fire_flames) return "fire_large";
  if (flames >= 1) return "fire_small";
  return std::nullopt;
}

// Counts the cube's flames afresh instead of tracking changes, so several updates of one cube in
// the same step do no harm.
void update_sounds(engine::ScriptEnv& env, const engine::NodePos& pos) {
  FireTable& table = fire_table(env);
  engine::Server& server = *env.server();
  const CubeArea area = table.get_area_p0p1(pos);
  const engine::Vec3 centre = (engine::Vec3::of(area.p0) + engine::Vec3::of(area.p1)) / 2;
  const std::optional<std::string> wanted =
      wanted_sound(server.map().count_in_box(area.p0, area.p1, {flame_name}));

  const std::int64_t key = engine::pos_key(area.p0);
  auto entry = table.sounds.find(key);
  if (entry != table.sounds.end()) {
    // An empty `wanted` equals no name, so a cube without flames goes on to stop its sound and
    // lose its entry.
    if (wanted == entry->second.name) return;  // the sound plays on
    server.stop_sound(entry->second.handle);
    table.sounds.erase(entry);
  }
  if (!wanted) return;
  const engine::SoundHandle handle =
      server.play_sound(*wanted, {.pos = centre, .gain = cube_sound_gain, .looped = true});
  table.sounds[key] = CubeSound{.handle = handle, .name = *wanted};
}

[[nodiscard]] bool setting_on(const engine::ScriptEnv& env, const std::string& key) {
  const auto& getbool = env.engine().setting_getbool;
  // The engine's replaceable reader goes first where it is set. A setting without a value counts
  // as off.
  const std::optional<bool> value =
      getbool ? getbool(key, std::nullopt) : env.settings().get_bool(key);
  return value.value_or(false);
}

// Read at every test, so switching the setting takes effect at the next one.
bool should_extinguish(const engine::ScriptEnv& env, const engine::NodePos& pos) {
  if (setting_on(env, "disable_fire")) return true;
  // Only the 5 by 5 layer at the position's own height counts.
  const engine::NodePos p0 = pos - engine::NodePos{2, 0, 2};
  const engine::NodePos p1 = pos + engine::NodePos{2, 0, 2};
  return env.server()->map().count_in_box(p0, p1, {"group:puts_out_fire"}) > 0;
}

}  // namespace

void load_functions(engine::ScriptEnv& env) {
  auto table = std::make_shared<FireTable>();
  table->get_area_p0p1 = [&env](const engine::NodePos& pos) { return area_p0p1(env, pos); };
  table->update_sounds_around = [&env](const engine::NodePos& pos) { update_sounds(env, pos); };
  // Both hooks look up `update_sounds_around` when called, so a replacement put into the table
  // later is used by them too.
  table->on_flame_add_at = [&env](const engine::NodePos& pos) {
    fire_table(env).update_sounds_around(pos);
  };
  table->on_flame_remove_at = [&env](const engine::NodePos& pos) {
    fire_table(env).update_sounds_around(pos);
  };
  table->find_pos_for_flame_around = [&env](const engine::NodePos& pos) {
    return env.server()->map().nearest_node(pos, 1, {"air"});
  };
  table->flame_should_extinguish = [&env](const engine::NodePos& pos) {
    return should_extinguish(env, pos);
  };
  env.globals().define<FireTable>(table_name, std::move(table));
}

}  // namespace quillanth::fire
