// Box arithmetic in 64 bits and the limits every operation applies before it writes, in this
// order: the volume cap on the operation's estimate, the world limit on the boxes it writes,
// loading its boxes, and the hook cap on the cells whose write runs a node hook.
//
// Sizes, volumes and estimates are 64-bit and saturate at the largest value instead of
// overflowing, so a box, factor or count near the ends of the 32-bit range is simply too
// large. The caps are read from the settings at every call.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

inline constexpr const char* max_volume_setting = "plotwright_max_volume";
inline constexpr const char* max_hooked_setting = "plotwright_max_hooked";
inline constexpr long long default_max_volume = 16777216;
inline constexpr long long default_max_hooked = 65536;
// The largest value either setting may take.
inline constexpr long long largest_limit = 1073741824;

// A node position whose coordinates may lie beyond the 32-bit range.
struct WidePos {
  long long x = 0;
  long long y = 0;
  long long z = 0;
  friend bool operator==(const WidePos&, const WidePos&) = default;
};

// A box by its low and high corners, both included.
struct Box {
  WidePos lo;
  WidePos hi;
  friend bool operator==(const Box&, const Box&) = default;
};

[[nodiscard]] WidePos wide(const Pos& p);
long long& coord(WidePos& p, Axis axis);
[[nodiscard]] long long coord(const WidePos& p, Axis axis);
int& coord(Pos& p, Axis axis);
[[nodiscard]] int coord(const Pos& p, Axis axis);

// The box between two corners in any order.
[[nodiscard]] Box box_of(const Pos& p1, const Pos& p2);
// The box from lo with these sides (each at least 1).
[[nodiscard]] Box box_at(const WidePos& lo, const WidePos& size);
[[nodiscard]] WidePos size_of(const Box& box);
[[nodiscard]] Box shifted(const Box& box, Axis axis, long long amount);
[[nodiscard]] Box hull(const Box& a, const Box& b);
[[nodiscard]] bool overlaps(const Box& a, const Box& b);
// a * b for a, b >= 0, the largest value where it would overflow.
[[nodiscard]] long long saturating_mul(long long a, long long b);
[[nodiscard]] long long volume_of(const Box& box);
// The library's volume count: (|dx| + 1)(|dy| + 1)(|dz| + 1).
[[nodiscard]] long long volume(const Pos& p1, const Pos& p2);
[[nodiscard]] bool within_world(const Box& box);
// A corner of a box within the world, as a map position.
[[nodiscard]] Pos to_pos(const WidePos& p);
// "(x,y,z) to (x,y,z)", low corner first.
[[nodiscard]] std::string box_text(const Box& box);

// The two caps: a whole number from 1 to largest_limit, else (unset, not a number, out of
// range) the default.
[[nodiscard]] long long max_volume(const engine::Settings& settings);
[[nodiscard]] long long max_hooked(const engine::Settings& settings);

// The volume cap on an estimate: the refusal's reply, or nothing.
[[nodiscard]] std::optional<std::string> volume_refusal(const Server& server, long long estimate);
// The volume cap on the estimate, then the world limit on each box, then loads the boxes.
// The refusal's reply, or nothing when every check passed and the boxes are loaded.
[[nodiscard]] std::optional<std::string> prepare(Server& server, long long estimate,
                                                 std::initializer_list<Box> boxes);
// How many cells of the buffer a RegionWrite::set would write with a node hook running: the
// new node has a constructed hook or the old one a destructed hook. Cells of ignore and of
// blocks that are not loaded are not written, so they do not count.
[[nodiscard]] long long hooked_cells(const engine::Map& map, const engine::RegionBuffer& write);
// The same for runs.
[[nodiscard]] long long hooked_cells(const engine::Map& map, const engine::RegionRuns& write);
// At most how many cells placing nodes of these counts (by name) over the box may write with a
// node hook running: the nodes whose node has a constructed hook, and the box's cells whose
// node has a destructed hook. "ignore" is never written, so it does not count.
[[nodiscard]] long long hooked_placement(
    const engine::Map& map, const Box& box,
    const std::vector<std::pair<std::string, long long>>& nodes);
// The hook cap on a count of hooked cells.
[[nodiscard]] std::optional<std::string> hook_refusal(const Server& server, long long hooked);
// The hook cap on the buffer, then its RegionWrite::set: the cells written, or the refusal.
[[nodiscard]] CountResult write_within_hook_cap(Server& server, const engine::RegionBuffer& write);
[[nodiscard]] CountResult write_within_hook_cap(Server& server, const engine::RegionRuns& write);
// The content id of a node an operation writes: never that of "ignore", which would read as
// a cell of a block that is not loaded.
[[nodiscard]] engine::ContentId written_id(engine::Map& map, const std::string& node);

// Sets the table's volume count.
void load_limits(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
