// The commands that run code and clear objects: /lua, /luatransform and /clearobjects.
#include <optional>
#include <string>

#include "engine/server.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

// The outcome reads the opposite way to a success flag: it holds a value when the code failed, and
// that value is the error text. An outcome holding "x" replies "code error: x", and an empty one
// reports success.
void reply_outcome(const PlotwrightTable& table, const std::string& name,
                   const plotwright::CodeOutcome& outcome) {
  notify(table, name, outcome ? "code error: " + *outcome : "code successfully executed");
}

}  // namespace

void cmd_lua(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  // The parameter is passed on whole and unparsed, and no region is needed.
  reply_outcome(table, name, table.run_code(param));
}

void cmd_luatransform(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // There are two layers of failure. The outer result says whether the run over the region took
  // place, and the inner outcome carries the code's own error. The outer one must be checked
  // first, because *ran needs a value.
  const engine::Result<plotwright::CodeOutcome> ran =
      table.run_code_per_node(*env.server(), region->p1, region->p2, param);
  if (!ran) return notify(table, name, ran.error());
  reply_outcome(table, name, *ran);
}

void cmd_clearobjects(engine::ScriptEnv& env, const std::string& name,
                      const std::string& /*param*/) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  reply_count(table, name, table.clear_objects(*env.server(), region->p1, region->p2),
              " objects cleared");
}

}  // namespace quillanth::plotwright_commands
