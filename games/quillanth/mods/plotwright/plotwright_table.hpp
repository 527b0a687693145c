// The region-editing library's public table `plotwright`, kept in the game environment's
// globals under "plotwright".
//
// The library creates it as the first step of its loading and fills the operations and the
// marker records; the commands mod (which depends on the library) adds the region selection
// and its shared functions while it loads. Operations are std::function members, looked up
// at every call, so a later mod may replace one. Everything here lives in memory only:
// entries keyed by player name appear on first use and stay when the player leaves.
//
// Every operation takes the server and plain values, changes the map before it returns and
// gives its count first. Before it writes it applies the limits of limits.hpp in their order
// (the volume cap, the world limit, loading its boxes, the hook cap); a refusal is a failed
// result whose message is the reply for the player, and the map is then unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/schematic.hpp"
#include "engine/vec.hpp"

namespace engine {
class Server;
}

namespace quillanth::plotwright {

// The name of the table in the environment's globals.
inline constexpr const char* table_name = "plotwright";
// The node that stands in for a hidden node and keeps it in its metadata.
inline constexpr const char* hidden_name = "plotwright:hidden";
// The hidden node's metadata fields: the original param2 and name ("3 default:chest"), and a
// stopped timer's timeout and elapsed ("10 2.5").
inline constexpr const char* hidden_field = "plotwright_hidden";
inline constexpr const char* hidden_timer_field = "plotwright_hidden_timer";

enum class Axis { x, y, z };

// A look axis: the axis a player looks most along and the sign of that component.
struct LookAxis {
  Axis axis = Axis::x;
  int sign = 1;
  friend bool operator==(const LookAxis&, const LookAxis&) = default;
};

// What a player's next node punch selects.
enum class PunchMode { pos1, pos1only, pos2, prob };

// The markers shown for a player's two positions; none where no marker is shown.
struct Markers {
  std::optional<engine::NodePos> pos1;
  std::optional<engine::NodePos> pos2;
  friend bool operator==(const Markers&, const Markers&) = default;
};

// An operation's count, or the reply that refused it.
using CountResult = engine::Result<long long>;

// The count of an operation that moves the region's corners, with the new corners (the first
// becomes position 1, the second position 2).
struct MovedRegion {
  long long count = 0;
  engine::NodePos pos1;
  engine::NodePos pos2;
};
using MovedResult = engine::Result<MovedRegion>;

using Pos = engine::NodePos;
using Server = engine::Server;

// The largest region file the library reads, and so the largest text it saves.
inline constexpr std::size_t max_region_file_bytes = std::size_t{64} << 20;
// The refusal of a text the library cannot read (damaged, or written by a newer version).
inline constexpr const char* invalid_region_file =
    "invalid file: file is invalid or created with newer version of Plotwright";

// A region's text (nothing when it would be longer than max_region_file_bytes) and the
// number of its cells that are not "ignore".
struct SerializedRegion {
  std::optional<std::string> text;
  long long count = 0;
};
using SerializedResult = engine::Result<SerializedRegion>;

// How a run of code ended: nothing when it ran, else its error text.
using CodeOutcome = std::optional<std::string>;

struct PlotwrightTable {
  // Region selection, by player name (the commands mod).
  std::map<std::string, PunchMode> set_pos{};
  std::set<std::string> inspect{};
  std::map<std::string, Pos> pos1{};
  std::map<std::string, Pos> pos2{};
  // Made only when the server offers schematics while the commands mod loads; a missing
  // entry in a made map is "no position" or "no list", apart from an empty list.
  std::optional<std::map<std::string, Pos>> prob_pos{};
  std::optional<std::map<std::string, std::vector<engine::SchematicProbability>>> prob_list{};

  // Shared functions (the commands mod).
  // Sends the player one chat line: "Plotwright -!- " + message.
  std::function<void(const std::string& name, const std::string& message)> player_notify{};
  // A registered node name for a typed text, or nothing.
  std::function<std::optional<std::string>(const std::string& text)> normalize_nodename{};
  // The look axis of a connected player; nothing for any other name.
  std::function<std::optional<LookAxis>(const std::string& name)> player_axis{};

  // Markers: the records (the library's) and the two operations that bring a player's
  // marker in line with the stored position (the commands mod's marker module).
  std::map<std::string, Markers> markers{};
  std::function<void(const std::string& name)> update_marker1{};
  std::function<void(const std::string& name)> update_marker2{};

  // Operations. The region is the box between p1 and p2, corners in any order; nodes are
  // registered node names other than "ignore".
  // The number of nodes of the region, in 64 bits.
  std::function<long long(const Pos& p1, const Pos& p2)> volume{};
  // Every cell := node with params 0.
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, const std::string& node)> fill{};
  // The cells holding search := replace.
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, const std::string& search,
                            const std::string& replace)>
      replace{};
  // Every cell not holding search, air included := replace.
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, const std::string& search,
                            const std::string& replace)>
      replace_all_but{};
  // Shapes: the cells added.
  std::function<CountResult(Server&, const Pos& centre, long long radius, const std::string&)>
      sphere{};
  std::function<CountResult(Server&, const Pos& centre, long long radius, const std::string&)>
      hollow_sphere{};
  // A signed radius: the upper half for a positive one, the lower for a negative one.
  std::function<CountResult(Server&, const Pos& centre, long long radius, const std::string&)>
      dome{};
  std::function<CountResult(Server&, const Pos& centre, long long radius, const std::string&)>
      hollow_dome{};
  std::function<CountResult(Server&, const Pos& start, Axis, long long length, long long radius,
                            const std::string&)>
      cylinder{};
  std::function<CountResult(Server&, const Pos& start, Axis, long long length, long long radius,
                            const std::string&)>
      hollow_cylinder{};
  std::function<CountResult(Server&, const Pos& start, Axis, long long height, const std::string&)>
      pyramid{};
  std::function<CountResult(Server&, const Pos& start, long long side, long long height,
                            long long space, const std::string&)>
      spiral{};
  // Transforms, carrying param1, param2, metadata, inventories and timers with the nodes.
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, Axis, long long amount)> copy{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, Axis, long long amount)> move{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, Axis, long long count)> stack{};
  std::function<MovedResult(Server&, const Pos& p1, const Pos& p2, long long factor)> scale{};
  std::function<MovedResult(Server&, const Pos& p1, const Pos& p2, Axis, Axis)> transpose{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, Axis)> flip{};
  // The angle is a multiple of 90 degrees.
  std::function<MovedResult(Server&, const Pos& p1, const Pos& p2, Axis, long long angle)> rotate{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, long long angle)> orient{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2)> fix_light{};
  // Hiding keeps each node in its metadata (hidden.hpp); restoring brings it back.
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2)> hide{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, const std::string& node)>
      suppress{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2, const std::string& node)>
      highlight{};
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2)> restore{};
  // Region files (region_file.hpp). The region's text and count, after the volume cap and
  // loading the region.
  std::function<SerializedResult(Server&, const Pos& p1, const Pos& p2)> serialize{};
  // 1 for a complete, valid text of the format this library reads, else 0.
  std::function<int(const Server&, const std::string& text)> version{};
  // The box the text's nodes would fill with its low corner at origin, and their count; no
  // node changes. Refused for a box beyond the world limit.
  std::function<MovedResult(const Server&, const Pos& origin, const std::string& text)> allocate{};
  // Writes the text's nodes with their metadata and timers at origin, applying the limits:
  // the cells written.
  std::function<CountResult(Server&, const Pos& origin, const std::string& text)> deserialize{};
  // Code (run_code.hpp): runs a Lua chunk in the game environment once, or per node of the
  // region (after the volume cap and loading the region) with the global `pos`.
  std::function<CodeOutcome(const std::string& code)> run_code{};
  std::function<engine::Result<CodeOutcome>(Server&, const Pos& p1, const Pos& p2,
                                            const std::string& code)>
      run_code_per_node{};
  // Removes every object but players whose position lies in the region's cells, after the
  // volume cap and loading the region (which activates the entities stored there): the count.
  std::function<CountResult(Server&, const Pos& p1, const Pos& p2)> clear_objects{};
};

// The table, or nullptr before the library has started loading.
[[nodiscard]] inline PlotwrightTable* find_plotwright_table(const engine::ScriptEnv& env) {
  return env.globals().get<PlotwrightTable>(table_name);
}

// The table for a caller that depends on the library: its absence is a broken contract.
[[nodiscard]] inline PlotwrightTable& plotwright_table(const engine::ScriptEnv& env) {
  PlotwrightTable* table = find_plotwright_table(env);
  ENGINE_ASSERT(table != nullptr);
  return *table;
}

}  // namespace quillanth::plotwright
