// The command handlers, one free function per command, named after it and grouped by the
// file that holds them. Each gets the caller's name and the parameter as typed.
#pragma once

#include <string>

#include "engine/env.hpp"

namespace quillanth::plotwright_commands {

// commands_select.cpp: selection and inspection
void cmd_inspect(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Clears the selection and a pending punch mode, but leaves inspection on for a player who enabled
// it.
void cmd_reset(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Succeeds without a selection; the markers simply follow whatever positions are stored.
void cmd_mark(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Hides the markers but keeps the positions, so region commands go on working afterwards.
void cmd_unmark(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Uses the player's own position, so unlike cmd_fixedpos it needs the player object to be found.
void cmd_pos1(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_pos2(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Its "set" forms only arm a punch mode, replacing the previous one; the positions themselves are
// chosen by later punches.
void cmd_p(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Takes typed coordinates within the world limit, and refuses the whole command if one of the
// three is outside it.
void cmd_fixedpos(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Read-only: it needs both positions and changes neither.
void cmd_volume(engine::ScriptEnv& env, const std::string& name, const std::string& param);

// commands_region.cpp: filling, replacing, light, hiding
void cmd_set(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_replace(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_replaceinverse(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_fixlight(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_hide(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_suppress(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_highlight(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_restore(engine::ScriptEnv& env, const std::string& name, const std::string& param);

// commands_shapes.cpp: shapes at position 1
void cmd_hollowsphere(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Refuses a negative radius, which the dome commands accept.
void cmd_sphere(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_hollowdome(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_dome(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_hollowcylinder(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// The sign of the length chooses the direction along the axis; the radius must be natural.
void cmd_cylinder(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_pyramid(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Reads no axis, unlike the cylinder and pyramid commands.
void cmd_spiral(engine::ScriptEnv& env, const std::string& name, const std::string& param);

// commands_transform.cpp: moving the region's nodes
void cmd_copy(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// The selection moves along with the nodes, so repeating the command moves the same nodes again;
// cmd_copy leaves the selection at the source.
void cmd_move(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_stack(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Replaces both positions with the corners the operation returns, as cmd_transpose and cmd_rotate
// do. On failure the old selection stays.
void cmd_scale(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_transpose(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Leaves the positions as they are, and takes a lone axis or "?".
void cmd_flip(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_rotate(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Takes an angle alone, in multiples of 90, and keeps the selection in place.
void cmd_orient(engine::ScriptEnv& env, const std::string& name, const std::string& param);

// commands_files.cpp: region files
void cmd_save(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_allocate(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_load(engine::ScriptEnv& env, const std::string& name, const std::string& param);

// commands_code.cpp: running code, clearing objects
void cmd_lua(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_luatransform(engine::ScriptEnv& env, const std::string& name, const std::string& param);
void cmd_clearobjects(engine::ScriptEnv& env, const std::string& name, const std::string& param);

// commands_schematic.cpp: schematics and their probabilities
void cmd_cbschemcreate(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Needs position 1 only, since the extent comes from the schematic file.
void cmd_cbschemplace(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Works together with two other functions here: "start" opens an empty list, the handler from
// load_probability_form appends to it, and cmd_cbschemcreate uses it and then empties it. "finish"
// ends the punching without discarding the list.
void cmd_cbschemprob(engine::ScriptEnv& env, const std::string& name, const std::string& param);
// Registers the probability form's submission handler; only with schematics offered.
void load_probability_form(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright_commands
