#include "plotwright/fill.hpp"

#include <algorithm>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

namespace {

CountResult fill(Server& server, const Pos& p1, const Pos& p2, const std::string& node) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  engine::RegionBuffer write = engine::RegionBuffer::blank(p1, p2);
  std::fill(write.content.begin(), write.content.end(), written_id(server.map(), node));
  return write_within_hook_cap(server, write);
}

// Replaces the cells holding search, or with all_but every other cell; ignore stays.
CountResult replace_where(Server& server, const Pos& p1, const Pos& p2, const std::string& search,
                          const std::string& replace, bool all_but) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  engine::Map& map = server.map();
  const engine::ContentId from = map.content_id_of(search);
  const engine::ContentId to = written_id(map, replace);
  engine::RegionBuffer write = map.read_region(p1, p2);
  // Without branches, so the compiler vectorizes it; params of ignored cells do not matter.
  for (engine::ContentId& cell : write.content) {
    const bool replaced = cell != engine::content_ignore && (cell == from) != all_but;
    cell = replaced ? to : engine::content_ignore;
  }
  std::fill(write.param1.begin(), write.param1.end(), 0);
  std::fill(write.param2.begin(), write.param2.end(), 0);
  return write_within_hook_cap(server, write);
}

CountResult fix_light(Server& server, const Pos& p1, const Pos& p2) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  return static_cast<long long>(server.fix_light(p1, p2));
}

}  // namespace

void load_fill(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright_table(env);
  table.fill = &fill;
  table.replace = [](Server& server, const Pos& p1, const Pos& p2, const std::string& search,
                     const std::string& replace) {
    return replace_where(server, p1, p2, search, replace, false);
  };
  table.replace_all_but = [](Server& server, const Pos& p1, const Pos& p2,
                             const std::string& search, const std::string& replace) {
    return replace_where(server, p1, p2, search, replace, true);
  };
  table.fix_light = &fix_light;
}

}  // namespace quillanth::plotwright
