// Liquid flow: sources spread flowing liquid, flowing liquid without a source behind it
// recedes, and renewable liquids make new sources.
//
// A liquid is what node definitions say (NodeDef::liquid): a source node and a flowing node
// that name each other as their liquid's two forms (a definition naming an unregistered form
// does not flow), with the source's viscosity, range and renewability. A flowing node keeps its
// level in param2: bits 0..2 the level (7 next to a source), bit 3 set for liquid falling from
// above.
//
// Guarantees:
// - Every liquid_update_interval seconds of game time one update runs over the cells waiting
//   for it: each waiting cell's new state is worked out from the map as it stood when the
//   update began, then all changes are made in (z, y, x) order, and the cells around each
//   change wait for the next update. A liquid of viscosity v changes a cell only at every v-th
//   update; until then the cell keeps waiting, and a quicker liquid may take an empty cell
//   meanwhile.
// - A cell waits after a node change at it or next to it that involves a liquid (set_node or
//   swap_node to or from a liquid, or beside one, and every change of flow level), and, when a
//   block loads, each flowing node in it and each open cell in or beside it that a liquid in
//   or beside it may reach (a cell works out what flows into it). After a region write
//   (Map::write_region) every liquid cell in or beside the box waits with the cells around
//   it, and so does every open cell there beside a liquid.
// - Which content ids are liquids is worked out from the registry when first needed and again
//   whenever the number of registered nodes changes.
// - The rules, for a cell that is not a source, in this order:
//   1. renewable: with sources of the liquid on at least two of its four sides and, below it,
//      a source of the liquid or a node that liquid cannot enter, it becomes a source;
//   2. falling: with the liquid (either form) above it, it becomes flowing, level 7, falling;
//   3. spreading: the highest of its four sides' levels less one, where a source counts 8 and
//      a flowing node spreads sideways only when liquid cannot go down from it (and not while
//      the node below it is not loaded); a level below 8 - range makes no liquid.
//   A cell that gets no liquid and holds the flowing form recedes to air. Where two liquids
//   reach an empty cell the stronger wins, ties going to the liquid first met in the order
//   above, -x, +x, -z, +z; a cell holding one liquid's flowing form takes only that liquid.
// - Liquid enters only loaded cells whose node is replaceable, is not a liquid and carries no
//   metadata; it never changes a source, a walkable node or an unloaded cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"

namespace engine {

// Game seconds between two liquid updates.
inline constexpr double liquid_update_interval = 0.5;
// The level of flowing liquid next to a source, and the bit that marks falling liquid.
inline constexpr int liquid_level_max = 7;
inline constexpr std::uint8_t liquid_falling_bit = 0x08;

class LiquidFlow {
 public:
  // Both must outlive the flow. Hooks the map's node changes and block loading.
  LiquidFlow(Map& map, const Registry& registry);
  LiquidFlow(const LiquidFlow&) = delete;
  LiquidFlow& operator=(const LiquidFlow&) = delete;

  // Advances the clock by dtime and runs the updates that are due.
  void step(double dtime);
  // One update now, whatever the clock; returns the number of cells it changed.
  int update();
  // Makes a cell wait for the next update.
  void wake(const NodePos& pos);
  // Whether no cell waits: the liquids are at rest.
  [[nodiscard]] bool at_rest() const { return waiting_.empty(); }

 private:
  struct Kind {
    std::string source;
    std::string flowing;
    int viscosity = 1;
    int min_level = 0;  // 8 - range
    bool renewable = true;
    std::uint64_t moves_at = 0;  // the update it moves at, when that is the current one
  };
  // What one content id is to the flow.
  struct IdInfo {
    // open: replaceable and no liquid; blocked: anything else a liquid cannot enter.
    enum class Role : std::uint8_t { open, blocked, unloaded, source, flowing };
    Role role = Role::blocked;
    std::int16_t kind = -1;  // for source and flowing
  };
  struct Change {
    NodePos pos;
    int kind = -1;  // -1: to air
    bool source = false;
    std::uint8_t param2 = 0;
  };

  class CellReader;
  // What the rules read around one cell.
  struct Around {
    ContentId above = 0;
    ContentId below = 0;
    std::array<ContentId, 4> side{};  // -x, +x, -z, +z
    std::array<ContentId, 4> side_under{};
    std::array<std::uint8_t, 4> side_param2{};
    std::uint8_t here_param2 = 0;
  };

  // Worked out on first use (work_out).
  [[nodiscard]] IdInfo info(ContentId id);
  [[nodiscard]] IdInfo work_out(ContentId id);
  // Forgets what info() worked out when the registry has changed since.
  void refresh_kinds();
  // The change that the rules make at the cell of a pos_key, if any; sets `deferred` when
  // viscosity holds it.
  [[nodiscard]] std::optional<Change> decide(CellReader& cells, std::int64_t key, bool& deferred);
  [[nodiscard]] const Kind& kind_of(const IdInfo& info) const;
  // Whether a liquid of this kind changes cells at the current update.
  [[nodiscard]] bool moves_now(const Kind& kind) const;
  void apply(const Change& change);
  void wake_around(const NodePos& pos);
  [[nodiscard]] bool liquid_at(const NodePos& pos);
  void block_loaded(const NodePos& block_pos);
  // A region write (Map::write_region) of the box between lo and hi.
  void region_changed(const NodePos& lo, const NodePos& hi);
  // Whether a loaded block holds a source or a flowing node.
  [[nodiscard]] bool holds_liquid(const NodePos& block_pos);

  Map& map_;
  const Registry& registry_;
  double clock_ = 0;
  std::uint64_t updates_ = 0;
  std::vector<std::int64_t> waiting_;  // pos_key, unsorted and with repeats until an update
  std::vector<Kind> kinds_;
  std::vector<IdInfo> infos_;           // by content id
  std::size_t known_nodes_ = SIZE_MAX;  // the registry's node count when infos_ was made
};

}  // namespace engine
