/*
 * Builds the region-editing table and lets each module add its operations to it. The modules find
 * the table through the environment rather than being handed it, so it has to be defined before
 * the first load call.
 */
#include "plotwright/init.hpp"

#include <memory>

#include "plotwright/clear_objects.hpp"
#include "plotwright/fill.hpp"
#include "plotwright/hidden.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"
#include "plotwright/region_file.hpp"
#include "plotwright/run_code.hpp"
#include "plotwright/shapes.hpp"
#include "plotwright/transform.hpp"

namespace quillanth::plotwright {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The table first: every module puts its operations there.
  env.globals().define(table_name, std::make_shared<PlotwrightTable>());
  load_limits(env);
  load_fill(env);
  load_shapes(env);
  load_transform(env);
  load_hidden(env);
  load_region_file(env);
  load_run_code(env);
  load_clear_objects(env);
}

}  // namespace quillanth::plotwright
