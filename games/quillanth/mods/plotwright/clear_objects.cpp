/*
 * Removes the entities of a region and returns how many went. The one operation is put in the
 * shared table; prepare must come first, since it refuses bad regions and loads the area that is
 * then searched.
 */
#include "plotwright/clear_objects.hpp"

#include "engine/object.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

namespace {

CountResult clear_objects(Server& server, const Pos& p1, const Pos& p2) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  const engine::Vec3 half{0.5, 0.5, 0.5};
  // Cells are centred on whole coordinates, so cells 0 to 2 span -0.5 to 2.5.
  const engine::Vec3 lo = engine::Vec3::of(to_pos(box.lo)) - half;
  const engine::Vec3 hi = engine::Vec3::of(to_pos(box.hi)) + half;
  long long count = 0;
  for (engine::ObjectHandle object : server.objects().objects_in_box(lo, hi)) {
    if (object.is_player()) continue;
    object.remove();
    ++count;
  }
  return count;
}

}  // namespace

void load_clear_objects(engine::ScriptEnv& env) {
  plotwright_table(env).clear_objects = &clear_objects;
}

}  // namespace quillanth::plotwright
