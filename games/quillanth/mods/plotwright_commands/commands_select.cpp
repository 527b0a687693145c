// The commands that select and inspect: /inspect, /reset, /mark, /unmark, /pos1, /pos2, /p,
// /fixedpos and /volume.
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/param_forms.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::PunchMode;

// Words are matched whole and in lower case, so "ON" or an empty parameter fits neither list and
// cmd_inspect answers with invalid usage.
constexpr std::array<const char*, 5> enabling{"on", "1", "true", "yes", "enable"};
constexpr std::array<const char*, 5> disabling{"off", "0", "false", "no", "disable"};

bool one_of(const std::string& text, const std::array<const char*, 5>& words) {
  for (const char* word : words) {
    // The left side is a std::string, so this compares characters and not pointers.
    if (text == word) return true;
  }
  return false;
}

// Stores the caller's own position as position 1 or 2.
void set_to_player_position(engine::ScriptEnv& env, const std::string& name, int which) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const engine::Player* player = env.server()->player_by_name(name);
  // The position comes from the live player object, so a name with no such object stops here and
  // the stored positions stay as they were.
  if (player == nullptr) {
    notify(table, name, "no player");
    return;
  }
  // Each coordinate to floor(v + 0.5), so halves go up.
  const engine::Vec3 at = player->pos();
  // For example, 2.5 becomes 3 and -2.5 becomes -2, whereas std::round would give -3 for the
  // latter.
  const engine::Vec3 rounded{std::floor(at.x + 0.5), std::floor(at.y + 0.5),
                             std::floor(at.z + 0.5)};
  for (const double v : {rounded.x, rounded.y, rounded.z}) {
    // The limits are tested while the values are still doubles, because casting a NaN or an
    // out-of-range double to int is undefined. The isfinite test is needed for NaN, which compares
    // false with the limit and would slip past the second test alone. A coordinate exactly at the
    // limit is accepted.
    if (!std::isfinite(v) || std::fabs(v) > engine::world_limit) {
      notify(table, name, "position outside the world: " + engine::pos_text(rounded));
      return;
    }
  }
  const engine::NodePos pos{static_cast<int>(rounded.x), static_cast<int>(rounded.y),
                            static_cast<int>(rounded.z)};
  if (which == 1) {
    // The position is stored before its marker is updated, since the marker follows what the table
    // holds at the moment of the call.
    table.pos1[name] = pos;
    table.update_marker1(name);
  } else {
    table.pos2[name] = pos;
    table.update_marker2(name);
  }
  notify(table, name, "position " + std::to_string(which) + " set to " + engine::pos_text(pos));
}

void set_mode(PlotwrightTable& table, const std::string& name, PunchMode mode,
              const std::string& reply) {
  // Overwrites whatever mode the player had, including the probability mode set by
  // cmd_cbschemprob, so only the latest request is pending.
  table.set_pos[name] = mode;
  notify(table, name, reply);
}

}  // namespace

void cmd_inspect(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  if (one_of(param, enabling)) {
    // Enabling twice has no further effect, as the name is inserted by key; disabling when not
    // enabled erases nothing. Both still get the normal reply.
    table.inspect.insert(name);
    notify(table, name, "node inspection enabled");
  } else if (one_of(param, disabling)) {
    table.inspect.erase(name);
    notify(table, name, "node inspection disabled");
  } else {
    notify(table, name, "invalid usage: " + param);
  }
}

void cmd_reset(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  // Both positions go before the marker updates, so the updates find no position to mark.
  table.pos1.erase(name);
  table.pos2.erase(name);
  table.update_marker1(name);
  table.update_marker2(name);
  // Also cancels a pending punch selection, be it for positions or for probabilities. Node
  // inspection and the probability list are left alone.
  table.set_pos.erase(name);
  notify(table, name, "region reset");
}

void cmd_mark(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  // Neither position is required: the markers are brought in line with whatever is stored, and the
  // reply is the same when nothing is.
  table.update_marker1(name);
  table.update_marker2(name);
  notify(table, name, "region marked");
}

void cmd_unmark(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  // Both positions are copied out before the erasures below, which would otherwise lose them. The
  // markers are updated while the entries are missing, and the positions are put back with no
  // further update, because another one would bring the markers back.
  const std::optional<engine::NodePos> p1 = position1(table, name);
  const auto p2_it = table.pos2.find(name);
  const std::optional<engine::NodePos> p2 =
      p2_it != table.pos2.end() ? std::optional(p2_it->second) : std::nullopt;
  table.pos1.erase(name);
  table.pos2.erase(name);
  table.update_marker1(name);
  table.update_marker2(name);
  // The region stays selected, unmarked.
  if (p1) table.pos1[name] = *p1;
  // Restored only if it was set before; an unconditional operator[] would create an entry and make
  // an unset position count as set.
  if (p2) table.pos2[name] = *p2;
  notify(table, name, "region unmarked");
}

void cmd_pos1(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  set_to_player_position(env, name, 1);
}

void cmd_pos2(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  set_to_player_position(env, name, 2);
}

void cmd_p(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  if (param == "set") {
    set_mode(table, name, PunchMode::pos1, "select positions by punching two nodes");
  } else if (param == "set1") {
    set_mode(table, name, PunchMode::pos1only, "select position 1 by punching a node");
  } else if (param == "set2") {
    set_mode(table, name, PunchMode::pos2, "select position 2 by punching a node");
  } else if (param == "get") {
    // One reply is sent for each position, so a player with only position 1 set sees its
    // coordinates and then "position 2 not set".
    for (int which : {1, 2}) {
      const auto& positions = which == 1 ? table.pos1 : table.pos2;
      const std::string label = "position " + std::to_string(which);
      auto it = positions.find(name);
      notify(
          table, name,
          it != positions.end() ? label + ": " + engine::pos_text(it->second) : label + " not set");
    }
  } else {
    notify(table, name, "unknown subcommand: " + param);
  }
}

void cmd_fixedpos(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  // Words and integers are collected separately: "set1 10 -4 7" gives texts[0] = "set1" and
  // numbers 10, -4 and 7.
  const auto form = match_form(param, {Piece::word, Piece::ws, Piece::integer, Piece::ws,
                                       Piece::integer, Piece::ws, Piece::integer});
  const bool which_ok = form && (form->texts[0] == "set1" || form->texts[0] == "set2");
  // Starting from which_ok keeps the loop from touching the form when the match failed or the word
  // is neither set1 nor set2.
  bool within = which_ok;
  for (std::size_t i = 0; within && i < 3; ++i) {
    // Checked in 64 bits before the casts to int below, so a large typed number is refused and not
    // wrapped into a valid coordinate. The limit itself is allowed.
    within = std::llabs(form->numbers[i]) <= engine::world_limit;
  }
  if (!within) {
    notify(table, name, "invalid usage: " + param);
    return;
  }
  const engine::NodePos pos{static_cast<int>(form->numbers[0]), static_cast<int>(form->numbers[1]),
                            static_cast<int>(form->numbers[2])};
  if (form->texts[0] == "set1") {
    table.pos1[name] = pos;
    table.update_marker1(name);
    notify(table, name, "position 1 set to " + engine::pos_text(pos));
  } else {
    table.pos2[name] = pos;
    table.update_marker2(name);
    notify(table, name, "position 2 set to " + engine::pos_text(pos));
  }
}

void cmd_volume(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) {
    notify(table, name, "no region selected");
    return;
  }
  auto difference = [](int a, int b) {
    // Widened before subtracting, because the distance between two int coordinates may not fit in
    // an int. The absolute value makes the order of the corners irrelevant: 5 and -3 give 8 either
    // way.
    return std::to_string(std::llabs(static_cast<long long>(a) - b));
  };
  notify(table, name,
         "current region has a volume of " + std::to_string(table.volume(region->p1, region->p2)) +
             " nodes (" + difference(region->p1.x, region->p2.x) + "*" +
             difference(region->p1.y, region->p2.y) + "*" + difference(region->p1.z, region->p2.z) +
             ")");
}

}  // namespace quillanth::plotwright_commands
