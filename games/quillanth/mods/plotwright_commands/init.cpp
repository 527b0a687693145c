#include "plotwright_commands/init.hpp"

#include "engine/auth.hpp"
#include "engine/server.hpp"
#include "plotwright_commands/commands.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/marker.hpp"
#include "plotwright_commands/punch.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  const engine::Status status = env.server()->register_privilege(
      "plotwright", {.description = "Can use Plotwright commands"});
  if (!status) env.log().error("plotwright_commands: " + status.error);
  // The maps before the marker module, which reads the positions from them.
  load_selection(env);
  load_marker(env);
  load_shared_functions(env);
  register_commands(env);
  if (env.server()->offers_schematics) load_probability_form(env);
  // Inspection first, so its line comes before a selection's.
  load_punch(env);
}

}  // namespace quillanth::plotwright_commands
