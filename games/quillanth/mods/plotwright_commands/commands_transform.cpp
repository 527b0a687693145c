// The commands that move the region's nodes: /copy, /move, /stack, /scale, /transpose,
// /flip, /rotate and /orient.
#include <optional>
#include <string>

#include "engine/core.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/param_forms.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::CountResult;
using plotwright::MovedResult;
using ShiftOperation = std::function<CountResult(engine::Server&, const engine::NodePos&,
                                                 const engine::NodePos&, Axis, long long)>;

// The form "x/y/z/? <number>" with "?" resolved; with signed the number is turned toward
// where the caller looks. A failure has been replied.
struct AxisNumber {
  // Already resolved, so users of the struct never see "?".
  Axis axis;
  // Kept in 64 bits; a user that needs an int must know the value is in range before narrowing it,
  // as cmd_move does.
  long long number;
};

// An empty result means the player has already been told why, so callers just return; replying
// again would give two messages for one failure.
std::optional<AxisNumber> axis_and_number(const PlotwrightTable& table, const std::string& name,
                                          const std::string& param, bool signed_by_look) {
  const auto form = match_form(param, {Piece::axis, Piece::ws, Piece::integer});
  if (!form) {
    notify(table, name, "invalid usage: " + param);
    return std::nullopt;
  }
  // Runs only after the form matched, so axes[0] is present.
  const std::optional<LookAxis> axis = chosen_axis(table, name, form->axes[0]);
  if (!axis) {
    notify(table, name, "no player");
    return std::nullopt;
  }
  // In 64 bits, so -2147483648 turned round stays exact.
  return AxisNumber{axis->axis, signed_by_look ? form->numbers[0] * axis->sign : form->numbers[0]};
}

void shift_command(engine::ScriptEnv& env, const std::string& name, const std::string& param,
                   ShiftOperation PlotwrightTable::*operation, const char* text) {
  // The table is const here because copy and stack leave the selection where it was. Operations
  // that shift or replace the corners need cmd_move or take_corners instead.
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  const std::optional<AxisNumber> shift = axis_and_number(table, name, param, true);
  if (!shift) return;
  // The operation is read from the table through the member pointer at the time of the call, and
  // its count or its error goes to reply_count with the text for success.
  reply_count(table, name,
              (table.*operation)(*env.server(), region->p1, region->p2, shift->axis, shift->number),
              text);
}

// The corners an operation gave become both positions, and both markers follow.
void take_corners(PlotwrightTable& table, const std::string& name, const MovedResult& result,
                  const std::string& text) {
  // On an error nothing below runs, so the old positions and their markers stay in step.
  if (!result) return notify(table, name, result.error());
  table.pos1[name] = result->pos1;
  table.pos2[name] = result->pos2;
  // The markers come after both positions are stored, since they follow the table's current
  // contents.
  table.update_marker1(name);
  table.update_marker2(name);
  notify(table, name, std::to_string(result->count) + text);
}

// Shared by cmd_rotate and cmd_orient, which apply the same test to the typed angle.
const char* const angle_refusal = "invalid usage: angle must be multiple of 90";

}  // namespace

void cmd_copy(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  shift_command(env, name, param, &PlotwrightTable::copy, " nodes copied");
}

void cmd_move(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // The number comes back already turned by the look sign, so the same signed value serves for
  // moving the nodes and for shifting the positions afterwards.
  const std::optional<AxisNumber> shift = axis_and_number(table, name, param, true);
  if (!shift) return;
  const CountResult moved =
      table.move(*env.server(), region->p1, region->p2, shift->axis, shift->number);
  // Returning here keeps the selection on the original place when the move failed.
  if (!moved) return notify(table, name, moved.error());
  // The selection follows the nodes; the move kept them within the world.
  for (auto* positions : {&table.pos1, &table.pos2}) {
    // Shifts the stored position itself, not the copy in region. The entry exists, as region_of
    // found a region, so operator[] creates nothing. A position at x = 10 moved by -3 along x ends
    // at 7.
    engine::NodePos& pos = (*positions)[name];
    plotwright::coord(pos, shift->axis) += static_cast<int>(shift->number);
  }
  table.update_marker1(name);
  table.update_marker2(name);
  notify(table, name, std::to_string(*moved) + " nodes moved");
}

void cmd_stack(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  shift_command(env, name, param, &PlotwrightTable::stack, " nodes stacked");
}

void cmd_scale(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  const std::optional<long long> factor = engine::to_integer(param);
  // Zero and negative factors are refused along with text that is not an integer; 1 is accepted
  // and goes through the operation like any other factor.
  if (!factor || *factor <= 0) return notify(table, name, "invalid scaling factor: " + param);
  // Scaling gives back new corners, which replace both positions so that the next command works on
  // the scaled region.
  take_corners(table, name, table.scale(*env.server(), region->p1, region->p2, *factor),
               " nodes scaled");
}

void cmd_transpose(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  const auto form = match_form(param, {Piece::axis, Piece::ws, Piece::axis});
  if (!form) return notify(table, name, "invalid usage: " + param);
  const std::optional<LookAxis> a = chosen_axis(table, name, form->axes[0]);
  const std::optional<LookAxis> b = chosen_axis(table, name, form->axes[1]);
  if (!a || !b) return notify(table, name, "no player");
  // Compared after "?" has been resolved, so "? ?" is refused, and so is "x ?" while the caller
  // looks along x. Only the axes matter; the look signs are not used.
  if (a->axis == b->axis) return notify(table, name, "invalid usage: axes must be different");
  take_corners(table, name,
               table.transpose(*env.server(), region->p1, region->p2, a->axis, b->axis),
               " nodes transposed");
}

void cmd_flip(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // The exact comparison also rejects an empty parameter and longer text, so param[0] below is the
  // whole input.
  if (param != "x" && param != "y" && param != "z" && param != "?") {
    return notify(table, name, "invalid usage: " + param);
  }
  const std::optional<LookAxis> axis = chosen_axis(table, name, param[0]);
  if (!axis) return notify(table, name, "no player");
  // Only the axis is used: looking in the opposite direction along it gives the same flip. The
  // positions are not rewritten.
  reply_count(table, name, table.flip(*env.server(), region->p1, region->p2, axis->axis),
              " nodes flipped");
}

void cmd_rotate(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // False leaves the angle as typed, so the direction of the turn does not depend on which way the
  // caller faces along the axis.
  const std::optional<AxisNumber> turn = axis_and_number(table, name, param, false);
  if (!turn) return;
  // The remainder keeps the sign of the angle, and comparing with zero handles both: -90 and 450
  // pass, -45 leaves -45 and is refused. An angle of 0 passes too.
  if (turn->number % 90 != 0) return notify(table, name, angle_refusal);
  // The corners that come back replace the stored ones, as a turn can change which nodes the
  // region covers.
  take_corners(table, name,
               table.rotate(*env.server(), region->p1, region->p2, turn->axis, turn->number),
               " nodes rotated");
}

void cmd_orient(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // The whole parameter is a single angle. Unlike cmd_rotate there is no axis, so neither "?" nor
  // the look direction comes into it.
  const auto form = match_form(param, {Piece::integer});
  if (!form) return notify(table, name, "invalid usage: " + param);
  if (form->numbers[0] % 90 != 0) return notify(table, name, angle_refusal);
  // The region keeps its place here, so the reply is just a count and no position or marker is
  // updated.
  reply_count(table, name, table.orient(*env.server(), region->p1, region->p2, form->numbers[0]),
              " nodes oriented");
}

}  // namespace quillanth::plotwright_commands
