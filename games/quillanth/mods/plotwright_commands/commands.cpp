/*
 * Turns a fixed list of chat commands into registrations with the server. command_rows builds the
 * rows, each pairing its help text and privileges with a plain handler function, and writes the
 * world's folder into some of the descriptions. register_commands walks those rows once, moves
 * their text into the engine's command objects and wraps each handler in a closure that supplies
 * the script environment. The server and the game must therefore be set in the environment before
 * registration starts, and the environment must outlive the commands.
 */
#include "plotwright_commands/commands.hpp"

#include <optional>

#include "engine/chat.hpp"
#include "engine/server.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/schems.hpp"

namespace quillanth::plotwright_commands {

namespace {

// A path in the world's "schems" folder as the descriptions show it.
std::string described(const std::filesystem::path& world_dir, const std::string& file) {
  return quoted((world_dir / "schems" / file).string());
}

}  // namespace

// Builds the rows afresh on each call and returns them by value, so a caller may move out of them.
// world_dir changes only description text. The handlers of /save, /allocate and /load get their
// real path from schems_path, so renaming the folder here alone would make the help disagree with
// what they do.
std::vector<CommandRow> command_rows(const std::filesystem::path& world_dir) {
  // Each row takes its own copy of this list, so moving the privileges out of one row leaves the
  // others intact.
  const std::vector<std::string> pw{"plotwright"};
  // Used by the two rows that run the player's text as code, /lua and /luatransform.
  const std::vector<std::string> pw_server{"plotwright", "server"};
  // Fields are filled by position: name, parameters, description, privileges, handler, then the
  // schematics flag. The first three are all strings, so swapping two of them still compiles. Only
  // the /cbschem rows give the last field; the rest fall back to its default of false. Long
  // descriptions are adjacent literals joined with nothing between them, so each piece must keep
  // its trailing space, as in "punching " followed by "nodes".
  return {
      // Selection and inspection.
      {"/inspect", "on/off/1/0/true/false/yes/no/enable/disable",
       "Enable or disable node inspection", pw, &cmd_inspect},
      {"/reset", "", "Reset the region so that it is empty", pw, &cmd_reset},
      {"/mark", "", "Show markers at the region positions", pw, &cmd_mark},
      {"/unmark", "", "Hide markers if currently shown", pw, &cmd_unmark},
      {"/pos1", "", "Set Plotwright region position 1 to the player's location", pw, &cmd_pos1},
      {"/pos2", "", "Set Plotwright region position 2 to the player's location", pw, &cmd_pos2},
      {"/p", "set/set1/set2/get",
       "Set Plotwright region, Plotwright position 1, or Plotwright position 2 by punching "
       "nodes, or display the current Plotwright region",
       pw, &cmd_p},
      {"/fixedpos", "set1/set2 x y z",
       "Set a Plotwright region position to the position at (<x>, <y>, <z>)", pw, &cmd_fixedpos},
      {"/volume", "", "Display the volume of the current Plotwright region", pw, &cmd_volume},
      // Changing the region.
      {"/set", "<node>", "Set the current Plotwright region to <node>", pw, &cmd_set},
      {"/replace", "<search node> <replace node>",
       "Replace all instances of <search node> with <replace node> in the current Plotwright "
       "region",
       pw, &cmd_replace},
      {"/replaceinverse", "<search node> <replace node>",
       "Replace all nodes other than <search node> with <replace node> in the current "
       "Plotwright region",
       pw, &cmd_replaceinverse},
      {"/hollowsphere", "<radius> <node>",
       "Add hollow sphere centered at Plotwright position 1 with radius <radius>, composed of "
       "<node>",
       pw, &cmd_hollowsphere},
      {"/sphere", "<radius> <node>",
       "Add sphere centered at Plotwright position 1 with radius <radius>, composed of <node>", pw,
       &cmd_sphere},
      {"/hollowdome", "<radius> <node>",
       "Add hollow dome centered at Plotwright position 1 with radius <radius>, composed of "
       "<node>",
       pw, &cmd_hollowdome},
      {"/dome", "<radius> <node>",
       "Add dome centered at Plotwright position 1 with radius <radius>, composed of <node>", pw,
       &cmd_dome},
      {"/hollowcylinder", "x/y/z/? <length> <radius> <node>",
       "Add hollow cylinder at Plotwright position 1 along the x/y/z/? axis with length "
       "<length> and radius <radius>, composed of <node>",
       pw, &cmd_hollowcylinder},
      {"/cylinder", "x/y/z/? <length> <radius> <node>",
       "Add cylinder at Plotwright position 1 along the x/y/z/? axis with length <length> and "
       "radius <radius>, composed of <node>",
       pw, &cmd_cylinder},
      {"/pyramid", "x/y/z/? <height> <node>",
       "Add pyramid centered at Plotwright position 1 along the x/y/z/? axis with height "
       "<height>, composed of <node>",
       pw, &cmd_pyramid},
      {"/spiral", "<length> <height> <space> <node>",
       "Add spiral centered at Plotwright position 1 with side length <length>, height "
       "<height>, space between walls <space>, composed of <node>",
       pw, &cmd_spiral},
      {"/copy", "x/y/z/? <amount>",
       "Copy the current Plotwright region along the x/y/z/? axis by <amount> nodes", pw,
       &cmd_copy},
      {"/move", "x/y/z/? <amount>",
       "Move the current Plotwright region along the x/y/z/? axis by <amount> nodes", pw,
       &cmd_move},
      {"/stack", "x/y/z/? <count>",
       "Stack the current Plotwright region along the x/y/z/? axis <count> times", pw, &cmd_stack},
      {"/scale", "<factor>",
       "Scale the current Plotwright positions and region by a factor of positive integer "
       "<factor> with position 1 as the origin",
       pw, &cmd_scale},
      {"/transpose", "x/y/z/? x/y/z/?",
       "Transpose the current Plotwright region along the x/y/z/? and x/y/z/? axes", pw,
       &cmd_transpose},
      {"/flip", "x/y/z/?", "Flip the current Plotwright region along the x/y/z/? axis", pw,
       &cmd_flip},
      {"/rotate", "<axis> <angle>",
       "Rotate the current Plotwright region around the axis <axis> by angle <angle> (90 "
       "degree increment)",
       pw, &cmd_rotate},
      {"/orient", "<angle>",
       "Rotate oriented nodes in the current Plotwright region around the Y axis by angle "
       "<angle> (90 degree increment)",
       pw, &cmd_orient},
      {"/fixlight", "", "Fix the lighting in the current Plotwright region", pw, &cmd_fixlight},
      {"/hide", "", "Hide all nodes in the current Plotwright region non-destructively", pw,
       &cmd_hide},
      {"/suppress", "<node>",
       "Suppress all <node> in the current Plotwright region non-destructively", pw, &cmd_suppress},
      {"/highlight", "<node>",
       "Highlight <node> in the current Plotwright region by hiding everything else "
       "non-destructively",
       pw, &cmd_highlight},
      {"/restore", "", "Restores nodes hidden with Plotwright in the current Plotwright region", pw,
       &cmd_restore},
      // Files and code.
      {"/save", "<file>",
       "Save the current Plotwright region to " + described(world_dir, "<file>.pw"), pw, &cmd_save},
      {"/allocate", "<file>",
       "Set the region defined by nodes from " + described(world_dir, "<file>.pw") +
           " as the current Plotwright region",
       pw, &cmd_allocate},
      {"/load", "<file>",
       "Load nodes from " + described(world_dir, "<file>[.pw[m]]") +
           " with position 1 of the current Plotwright region as the origin",
       pw, &cmd_load},
      {"/lua", "<code>", "Executes <code> as a Lua chunk in the global namespace", pw_server,
       &cmd_lua},
      {"/luatransform", "<code>",
       "Executes <code> as a Lua chunk in the global namespace with the variable pos available, "
       "for each node in the current Plotwright region",
       pw_server, &cmd_luatransform},
      {"/cbschemcreate", "<file>",
       "Save the current Plotwright region using the Cobbleyn Schematic format to " +
           described(world_dir, "<filename>.cbs"),
       pw, &cmd_cbschemcreate, true},
      {"/cbschemplace", "<file>",
       "Load nodes from " + described(world_dir, "<file>.cbs") +
           " with position 1 of the current Plotwright region as the origin",
       pw, &cmd_cbschemplace, true},
      {"/cbschemprob", "start/finish/get",
       "Begins node probability entry for Cobbleyn schematics, gets the nodes that have "
       "probabilities set, or ends node probability entry",
       pw, &cmd_cbschemprob, true},
      {"/clearobjects", "", "Clears all objects within the Plotwright region", pw,
       &cmd_clearobjects},
  };
}

// Meant to run while the mod loads. Each registered closure keeps a reference to env, so env has
// to stay alive for as long as a player can call the commands.
void register_commands(engine::ScriptEnv& env) {
  // Dereferenced without a null check, so the environment must already have its server.
  engine::Server& server = *env.server();
  // The loop below reads world_dir through this optional, which is only valid when it holds a
  // value.
  ENGINE_ASSERT(env.game().has_value());
  // The loop keeps the returned vector alive until it ends, and the non-const reference lets the
  // body move strings out of each row. The rows hold their own text, so nothing in them refers
  // back to the game's world_dir.
  for (CommandRow& row : command_rows(env.game()->world_dir)) {
    // The flag is read here, at registration. Changing it later neither adds nor removes the
    // schematic commands.
    if (row.needs_schematics && !server.offers_schematics) continue;
    // Copied out because the closure outlives the row: the whole table is destroyed when the loop
    // ends, so capturing row by reference would dangle.
    const Handler handler = row.handler;
    // The name is passed unmoved, while the parameters, description and privileges are moved, so
    // those three must not be read from row after this call.
    const engine::Status status = server.register_command(
        row.name,
        engine::ChatCommand{std::move(row.params), std::move(row.description), std::move(row.privs),
                            [&env, handler](const std::string& name, const std::string& param) {
                              // name is the player who typed the command, and param is the text
                              // given with it, which each handler parses for itself.
                              handler(env, name, param);
                              return engine::CommandReply{};
                            }});
    // A refused registration is logged and the loop goes on, so one bad row does not cost the
    // player the commands after it.
    if (!status) env.log().error("plotwright_commands: " + status.error);
  }
}

}  // namespace quillanth::plotwright_commands
