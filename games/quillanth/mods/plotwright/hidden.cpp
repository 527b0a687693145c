#include "plotwright/hidden.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

namespace {

using engine::ContentId;

// Not replaceable, pointable or diggable, so play cannot destroy the cell that holds the saved
// node; not solid and lit through, so it does not block like a node.
engine::NodeDef hidden_def() {
  return engine::NodeDef{
      .description = "Hidden Node",
      .groups = {{"not_in_creative_inventory", 1}},
      .drawtype = engine::DrawType::none,
      .lit = true,
      .sunlight_through = true,
      .solid = false,
      .replaceable = false,
      .pointable = false,
      .diggable = false,
      .drop = engine::DropSpec::nothing(),
  };
}

// What a hidden cell keeps: its node's name and param2.
struct Kept {
  std::string name;
  std::uint8_t param2 = 0;
};

// "3 default:chest": a whole number 0..255, one blank, a name other than "ignore".
std::optional<Kept> read_kept(const std::string& text) {
  const std::size_t blank = text.find(' ');
  // At most three digits are let through, so param2 stays at 999 or below while it is summed and
  // cannot overflow. "300 default:chest" gets past this check and is refused by the range check
  // below.
  if (blank == 0 || blank == std::string::npos || blank > 3) return std::nullopt;
  int param2 = 0;
  for (std::size_t i = 0; i < blank; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    param2 = param2 * 10 + (text[i] - '0');
  }
  std::string name = text.substr(blank + 1);
  // "ignore" is refused because the write would skip such a cell, yet it would look like a
  // restored one.
  if (param2 > 255 || name.empty() || name == "ignore") return std::nullopt;
  return Kept{std::move(name), static_cast<std::uint8_t>(param2)};
}

// "10 2.5": a stopped timer's timeout and elapsed, both finite and at least 0.
std::optional<engine::NodeTimer> read_timer(const std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::optional<double> timeout = engine::to_number(text.substr(0, blank));
  const std::optional<double> elapsed = engine::to_number(text.substr(blank + 1));
  // The finite test is needed as well as the sign test, since NaN is not less than 0 and would
  // pass the latter.
  if (!timeout || !elapsed || !std::isfinite(*timeout) || !std::isfinite(*elapsed) ||
      *timeout < 0 || *elapsed < 0) {
    return std::nullopt;
  }
  return engine::NodeTimer{*timeout, *elapsed};
}

// The started timers of the region's loaded cells, by the buffer's cell index.
std::map<std::size_t, engine::NodeTimer> started_timers(const engine::Map& map,
                                                        const engine::RegionBuffer& region) {
  std::map<std::size_t, engine::NodeTimer> timers;
  const Pos hi = region.hi();
  const Pos block_lo = engine::block_pos_of(region.lo);
  const Pos block_hi = engine::block_pos_of(hi);
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const Pos bp{bx, by, bz};
        // Keeps find_block from being followed for a block that is not there.
        if (!map.is_block_loaded(bp)) continue;
        for (const auto& [index, timer] : map.find_block(bp)->timers) {
          const Pos pos = engine::Block::pos_of(bp, index);
          // A block's timers cover all of its cells, and a block at the edge reaches beyond the
          // region. Without this test the offset could be negative or the index could belong to
          // another cell.
          if (pos.x < region.lo.x || pos.y < region.lo.y || pos.z < region.lo.z || pos.x > hi.x ||
              pos.y > hi.y || pos.z > hi.z) {
            continue;
          }
          timers.emplace(region.index(pos - region.lo), timer);
        }
      }
  return timers;
}

// Hides the cells whose content id pick accepts, never air, the hidden node or ignore.
template <class Pick>
CountResult hide_where(Server& server, const Pos& p1, const Pos& p2, Pick&& pick) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  engine::Map& map = server.map();
  const ContentId hidden = map.content_id_of(hidden_name);
  // Metadata stays in the map and is added to there; only the started timers are needed.
  engine::RegionBuffer region = map.read_region(p1, p2);
  // Taken once before the loop, so that each cell needs only a lookup by its buffer index.
  const std::map<std::size_t, engine::NodeTimer> timers = started_timers(map, region);
  for (std::size_t i = 0; i < region.cells(); ++i) {
    const ContentId id = region.content[i];
    // Skipping the hidden node keeps what it has saved from being overwritten by its own name,
    // even under highlight, whose predicate would accept it.
    if (id == engine::content_ignore || id == engine::content_air || id == hidden || !pick(id)) {
      region.content[i] = engine::content_ignore;
      continue;
    }
    const Pos pos = region.lo + region.offset(i);
    engine::MetaHandle meta = map.meta(pos);
    // The text is built from the buffer before the cell is overwritten below. A chest with param2
    // 3 is saved as "3 default:chest", the form read_kept expects.
    meta.set_text(hidden_field,
                  std::to_string(region.param2[i]) + " " + map.registry().content_name(id));
    if (auto timer = timers.find(i); timer != timers.end()) {
      meta.set_text(hidden_timer_field, engine::num_to_string(timer->second.timeout) + " " +
                                            engine::num_to_string(timer->second.elapsed));
      // Stopped only after its timeout and elapsed time are saved; otherwise it would go on
      // running on the hidden node.
      map.timer(pos).stop();
    }
    region.content[i] = hidden;
    // The old value is already in the metadata, and restore puts it back from there.
    region.param2[i] = 0;
  }
  return map.write_region(region, engine::RegionWrite::swap);
}

CountResult hide(Server& server, const Pos& p1, const Pos& p2) {
  // Air, "ignore" and already hidden cells are still left out by hide_where itself.
  return hide_where(server, p1, p2, [](ContentId) { return true; });
}

CountResult suppress(Server& server, const Pos& p1, const Pos& p2, const std::string& node) {
  const ContentId chosen = server.map().content_id_of(node);
  return hide_where(server, p1, p2, [chosen](ContentId id) { return id == chosen; });
}

CountResult highlight(Server& server, const Pos& p1, const Pos& p2, const std::string& node) {
  const ContentId chosen = server.map().content_id_of(node);
  // The opposite of suppress: the named node stays visible and everything else that can be hidden
  // is hidden.
  return hide_where(server, p1, p2, [chosen](ContentId id) { return id != chosen; });
}

CountResult restore(Server& server, const Pos& p1, const Pos& p2) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  engine::Map& map = server.map();
  const ContentId hidden = map.content_id_of(hidden_name);
  engine::RegionBuffer region = map.read_region(p1, p2);
  for (std::size_t i = 0; i < region.cells(); ++i) {
    if (region.content[i] != hidden) {
      region.content[i] = engine::content_ignore;
      continue;
    }
    const std::optional<Kept> kept =
        read_kept(map.meta(region.lo + region.offset(i)).text(hidden_field));
    // The field is missing or unreadable, so there is nothing to put back. Marking the cell
    // "ignore" leaves it hidden in the map and keeps it out of the second loop.
    if (!kept) {
      region.content[i] = engine::content_ignore;
      continue;
    }
    region.content[i] = map.content_id_of(kept->name);
    region.param2[i] = kept->param2;
  }
  // Nodes go back first and the fields are cleared afterwards, so the saved text is still in the
  // metadata when the nodes are written.
  const long long restored = map.write_region(region, engine::RegionWrite::swap);
  for (std::size_t i = 0; i < region.cells(); ++i) {
    // After the first loop, every cell that is not "ignore" is a restored one, so this picks out
    // exactly those.
    if (region.content[i] == engine::content_ignore) continue;
    const Pos pos = region.lo + region.offset(i);
    engine::MetaHandle meta = map.meta(pos);
    // Has to be read before the fields are emptied two lines down. A node hidden without a started
    // timer has no such text and gets no timer.
    const std::optional<engine::NodeTimer> timer = read_timer(meta.text(hidden_timer_field));
    meta.set_text(hidden_field, "");
    meta.set_text(hidden_timer_field, "");
    if (timer) map.timer(pos).set(timer->timeout, timer->elapsed);
  }
  return restored;
}

}  // namespace

void load_hidden(engine::ScriptEnv& env) {
  // A failed registration is logged, but the operations are still put in the table.
  const engine::Status status = env.server()->registry().register_node(hidden_name, hidden_def());
  if (!status) env.log().error("plotwright: " + status.error);
  PlotwrightTable& table = plotwright_table(env);
  table.hide = &hide;
  table.suppress = &suppress;
  table.highlight = &highlight;
  table.restore = &restore;
}

}  // namespace quillanth::plotwright
