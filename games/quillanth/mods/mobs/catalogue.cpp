/*
 * Hands rows of kinds and spawn rules to the shared table one by one, and supplies the frame
 * ranges for humanoid kinds.
 */
#include "mobs/catalogue.hpp"

#include <utility>

namespace quillanth::mobs {

void register_kinds(engine::ScriptEnv& env, std::vector<KindRow> rows) {
  MobsTable& table = mobs_table(env);
  // A refused row does not stop the loop, so the rows after it still register.
  for (KindRow& row : rows) static_cast<void>(table.register_mob(row.name, std::move(row.def)));
}

void register_spawn_rules(engine::ScriptEnv& env, std::vector<SpawnRow> rows) {
  MobsTable& table = mobs_table(env);
  for (SpawnRow& row : rows) {
    static_cast<void>(table.register_spawn(row.name, std::move(row.rule)));
  }
}

MobAnimation humanoid_animation() {
  // Walking and running share frames 168 to 187 at speed 30, so the two look alike.
  return MobAnimation{.speed_normal = 30,
                      .speed_run = 30,
                      .stand_start = 0,
                      .stand_end = 79,
                      .walk_start = 168,
                      .walk_end = 187,
                      .run_start = 168,
                      .run_end = 187,
                      .punch_start = 200,
                      .punch_end = 219};
}

}  // namespace quillanth::mobs
