// The region selection and the commands' three shared functions.
//
// load_selection creates the per-player maps in the library's table (the probability maps
// only when the server offers schematics at that moment); load_shared_functions defines
// player_notify, normalize_nodename and player_axis there. The helpers below are what every
// command handler reads the table through.
#pragma once

#include <optional>
#include <string>

#include "engine/env.hpp"
#include "engine/registry.hpp"
#include "engine/vec.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright_commands {

using plotwright::Axis;
using plotwright::LookAxis;
using plotwright::PlotwrightTable;

// Every reply of the commands begins with this.
inline constexpr const char* notify_prefix = "Plotwright -!- ";

void load_selection(engine::ScriptEnv& env);
void load_shared_functions(engine::ScriptEnv& env);

// normalize_nodename: the first hit of (1) the text through aliases, if a node is registered
// under it; (2) the first node in registration order whose name holds ":" + text; (3) the
// first whose description, lower-cased, equals the lower-cased text; else nothing. Only
// nodes count; the text is not trimmed.
[[nodiscard]] std::optional<std::string> normalize_nodename(const engine::Registry& registry,
                                                            const std::string& text);
// The look axis of a direction: with ax, ay, az the absolute components, x when ax is above
// ay and az, y when ay is at least ax and above az, else z (ties go to the later axis); the
// sign is 1 when the chosen component is above 0, else -1.
[[nodiscard]] LookAxis axis_of_direction(const engine::Vec3& dir);

// The two positions of a player's region, when both are set.
struct Region {
  engine::NodePos p1;
  engine::NodePos p2;
};
[[nodiscard]] std::optional<engine::NodePos> position1(const PlotwrightTable& table,
                                                       const std::string& name);
[[nodiscard]] std::optional<Region> region_of(const PlotwrightTable& table,
                                              const std::string& name);
// A node name for a node slot of a command: normalize_nodename, with an empty text and
// "ignore" refused too.
[[nodiscard]] std::optional<std::string> node_for_slot(const PlotwrightTable& table,
                                                       const std::string& text);
// The table's player_notify.
void notify(const PlotwrightTable& table, const std::string& name, const std::string& message);
// The axis of a form, sign 1, or for '?' the caller's look axis (nothing when the caller is no
// connected player).
[[nodiscard]] std::optional<LookAxis> chosen_axis(const PlotwrightTable& table,
                                                  const std::string& name, char axis);
// An operation's reply: its count in plain decimal followed by text, or its refusal.
void reply_count(const PlotwrightTable& table, const std::string& name,
                 const plotwright::CountResult& result, const std::string& text);

}  // namespace quillanth::plotwright_commands
