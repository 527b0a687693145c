// The commands that change the nodes of the region in place: /set, /replace,
// /replaceinverse, /fixlight, /hide, /suppress, /highlight and /restore.
#include <optional>
#include <string>

#include "engine/server.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/param_forms.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::CountResult;
using NodeOperation = std::function<CountResult(engine::Server&, const engine::NodePos&,
                                                const engine::NodePos&, const std::string&)>;
using RegionOperation =
    std::function<CountResult(engine::Server&, const engine::NodePos&, const engine::NodePos&)>;

// A command whose whole parameter names a node.
void with_node(engine::ScriptEnv& env, const std::string& name, const std::string& param,
               NodeOperation PlotwrightTable::*operation, const char* text) {
  // The operation arrives as a pointer to a field of the table, such as &PlotwrightTable::fill,
  // and the function held there is looked up on each call. Whatever the field holds at that moment
  // is what runs.
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // The operation gets the resolved name, not the typed text; the refusal shows the text as typed
  // so the player can spot the mistake.
  const std::optional<std::string> node = node_for_slot(table, param);
  if (!node) return notify(table, name, "invalid node name: " + param);
  // The parentheses around table.*operation are required, because a call binds tighter than the
  // member pointer operator. The text starts with a space because it follows the count.
  reply_count(table, name, (table.*operation)(*env.server(), region->p1, region->p2, *node), text);
}

// A command that takes no parameter.
void without_parameter(engine::ScriptEnv& env, const std::string& name,
                       RegionOperation PlotwrightTable::*operation, const char* text) {
  // Works like with_node without the node step. Its callers drop their parameter, so extra words
  // after such a command are ignored rather than refused.
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  reply_count(table, name, (table.*operation)(*env.server(), region->p1, region->p2), text);
}

// "<search node> <replace node>": the search node is the first word.
void replace_nodes(engine::ScriptEnv& env, const std::string& name, const std::string& param,
                   bool all_but) {
  // Shared by /replace and /replaceinverse, which differ only in all_but, so both parse their text
  // and report errors alike.
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // The white space yields no text of its own, so index 0 is the word and index 1 the rest: "dirt
  // stone" gives "dirt" and "stone".
  const auto form = match_form(param, {Piece::word, Piece::ws, Piece::rest});
  if (!form) return notify(table, name, "invalid usage: " + param);
  // The search node is resolved before the replacement, so when both are wrong only the search
  // node is reported. No node changes until both names have resolved.
  const std::optional<std::string> search = node_for_slot(table, form->texts[0]);
  if (!search) return notify(table, name, "invalid search node name: " + form->texts[0]);
  const std::optional<std::string> replace = node_for_slot(table, form->texts[1]);
  if (!replace) return notify(table, name, "invalid replace node name: " + form->texts[1]);
  // Both operations take the same arguments, so the flag only picks which one runs. With "dirt
  // stone", /replace turns dirt into stone, and /replaceinverse turns everything except dirt into
  // stone.
  const auto& operation = all_but ? table.replace_all_but : table.replace;
  reply_count(table, name, operation(*env.server(), region->p1, region->p2, *search, *replace),
              " nodes replaced");
}

}  // namespace

// Runs the table's fill, so the whole parameter has to resolve to one node name.
void cmd_set(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  with_node(env, name, param, &PlotwrightTable::fill, " nodes set");
}

void cmd_replace(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  replace_nodes(env, name, param, false);
}

void cmd_replaceinverse(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  replace_nodes(env, name, param, true);
}

// The unused parameter stays in the signature because the command table stores plain function
// pointers of type Handler, which this must match.
void cmd_fixlight(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  without_parameter(env, name, &PlotwrightTable::fix_light, " nodes updated");
}

void cmd_hide(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  without_parameter(env, name, &PlotwrightTable::hide, " nodes hidden");
}

void cmd_suppress(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  with_node(env, name, param, &PlotwrightTable::suppress, " nodes suppressed");
}

// The named node is the one that stays visible, the reverse of /suppress, which hides it. Both
// pass their node through the same helper, so only the field chosen here tells them apart.
void cmd_highlight(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  with_node(env, name, param, &PlotwrightTable::highlight, " nodes highlighted");
}

// Takes no node name: it works on the whole region, whichever of the hiding commands was used
// there before.
void cmd_restore(engine::ScriptEnv& env, const std::string& name, const std::string& /*param*/) {
  without_parameter(env, name, &PlotwrightTable::restore, " nodes restored");
}

}  // namespace quillanth::plotwright_commands
