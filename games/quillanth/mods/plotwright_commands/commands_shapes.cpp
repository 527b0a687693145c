// The commands that add shapes at position 1: /hollowsphere, /sphere, /hollowdome, /dome,
// /hollowcylinder, /cylinder, /pyramid and /spiral. They need position 1 alone, yet say "no
// region selected" without it as the region commands do.
#include <optional>
#include <string>

#include "engine/server.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/param_forms.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::CountResult;
using RoundOperation = std::function<CountResult(engine::Server&, const engine::NodePos&, long long,
                                                 const std::string&)>;
using AlongOperation = std::function<CountResult(engine::Server&, const engine::NodePos&, Axis,
                                                 long long, long long, const std::string&)>;

// Begins with a space because it follows the count directly in the reply.
const char* const added = " nodes added";

// "<radius> <node>": a natural radius for spheres, a signed one for domes.
void round_shape(engine::ScriptEnv& env, const std::string& name, const std::string& param,
                 Piece radius, RoundOperation PlotwrightTable::*operation) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  // The position is checked before the parameter is parsed, so a player with neither right hears
  // about the missing region first.
  const std::optional<engine::NodePos> centre = position1(table, name);
  if (!centre) return notify(table, name, "no region selected");
  // The caller chooses the radius piece, and everything else has fixed places in the result: "5
  // stone" yields numbers[0] = 5 and texts[0] = "stone".
  const auto form = match_form(param, {radius, Piece::ws, Piece::rest});
  if (!form) return notify(table, name, "invalid usage: " + param);
  // The typed name is resolved through the table, and it is the resolved name that goes to the
  // operation; the refusal quotes the text as typed.
  const std::optional<std::string> node = node_for_slot(table, form->texts[0]);
  if (!node) return notify(table, name, "invalid node name: " + form->texts[0]);
  // The operation is a pointer to a std::function member, looked up in the table on each call. A
  // function replaced in the table therefore takes effect on the next command, with no change
  // here.
  reply_count(table, name, (table.*operation)(*env.server(), *centre, form->numbers[0], *node),
              added);
}

// "x/y/z/? <length> <radius> <node>"; "?" works toward where the caller looks.
void cylinder_shape(engine::ScriptEnv& env, const std::string& name, const std::string& param,
                    AlongOperation PlotwrightTable::*operation) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<engine::NodePos> start = position1(table, name);
  if (!start) return notify(table, name, "no region selected");
  // Numbers are indexed in the order typed, the axis being kept apart: for "x 10 3 stone",
  // numbers[0] is the length 10 and numbers[1] the radius 3.
  const auto form = match_form(param, {Piece::axis, Piece::ws, Piece::integer, Piece::ws,
                                       Piece::natural, Piece::ws, Piece::rest});
  if (!form) return notify(table, name, "invalid usage: " + param);
  // Must precede the call, as both the axis and the direction of the length come from it. It
  // yields nothing when the player needed to resolve the axis is not there.
  const std::optional<LookAxis> axis = chosen_axis(table, name, form->axes[0]);
  if (!axis) return notify(table, name, "no player");
  const std::optional<std::string> node = node_for_slot(table, form->texts[0]);
  if (!node) return notify(table, name, "invalid node name: " + form->texts[0]);
  // Only the length takes the sign; the radius is passed as typed. With a sign of -1, a length of
  // 10 becomes -10, and a typed -10 becomes 10, so a negative length means away from the look
  // direction.
  reply_count(table, name,
              (table.*operation)(*env.server(), *start, axis->axis, form->numbers[0] * axis->sign,
                                 form->numbers[1], *node),
              added);
}

}  // namespace

// The natural radius turns "-3 stone" away as invalid usage before the operation is reached;
// cmd_sphere works alike and differs only in the table member it names.
void cmd_hollowsphere(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  round_shape(env, name, param, Piece::natural, &PlotwrightTable::hollow_sphere);
}

void cmd_sphere(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  round_shape(env, name, param, Piece::natural, &PlotwrightTable::sphere);
}

// Takes a signed radius, so -3 is passed on to the operation unchanged, as in cmd_dome.
void cmd_hollowdome(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  round_shape(env, name, param, Piece::integer, &PlotwrightTable::hollow_dome);
}

void cmd_dome(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  round_shape(env, name, param, Piece::integer, &PlotwrightTable::dome);
}

// Differs from cmd_cylinder only in the operation member; the parsing, the look direction and the
// replies are shared in cylinder_shape.
void cmd_hollowcylinder(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  cylinder_shape(env, name, param, &PlotwrightTable::hollow_cylinder);
}

void cmd_cylinder(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  cylinder_shape(env, name, param, &PlotwrightTable::cylinder);
}

void cmd_pyramid(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<engine::NodePos> start = position1(table, name);
  if (!start) return notify(table, name, "no region selected");
  // One number fewer than the cylinder form, so this command parses for itself: "y 6 stone" gives
  // numbers[0] = 6 and texts[0] = "stone".
  const auto form =
      match_form(param, {Piece::axis, Piece::ws, Piece::integer, Piece::ws, Piece::rest});
  if (!form) return notify(table, name, "invalid usage: " + param);
  const std::optional<LookAxis> axis = chosen_axis(table, name, form->axes[0]);
  if (!axis) return notify(table, name, "no player");
  const std::optional<std::string> node = node_for_slot(table, form->texts[0]);
  if (!node) return notify(table, name, "invalid node name: " + form->texts[0]);
  // As with the cylinder's length, the number is multiplied by the look sign, so a "?" that
  // resolves to a sign of -1 turns 6 into -6.
  reply_count(
      table, name,
      table.pyramid(*env.server(), *start, axis->axis, form->numbers[0] * axis->sign, *node),
      added);
}

void cmd_spiral(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<engine::NodePos> start = position1(table, name);
  if (!start) return notify(table, name, "no region selected");
  // All three numbers are natural and go to the operation in the order typed. No axis is read, so
  // the caller's look direction plays no part and there is no "no player" reply.
  const auto form = match_form(param, {Piece::natural, Piece::ws, Piece::natural, Piece::ws,
                                       Piece::natural, Piece::ws, Piece::rest});
  if (!form) return notify(table, name, "invalid usage: " + param);
  const std::optional<std::string> node = node_for_slot(table, form->texts[0]);
  if (!node) return notify(table, name, "invalid node name: " + form->texts[0]);
  reply_count(table, name,
              table.spiral(*env.server(), *start, form->numbers[0], form->numbers[1],
                           form->numbers[2], *node),
              added);
}

}  // namespace quillanth::plotwright_commands
