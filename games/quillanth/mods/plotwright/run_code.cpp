#include "plotwright/run_code.hpp"

#include "engine/lua.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

void load_run_code(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright_table(env);
  // The table lives in env's globals, so env outlives both functions.
  table.run_code = [&env](const std::string& code) -> CodeOutcome {
    return engine::lua::run_code(env, code);
  };
  table.run_code_per_node = [&env](Server& server, const Pos& p1, const Pos& p2,
                                   const std::string& code) -> engine::Result<CodeOutcome> {
    const Box box = box_of(p1, p2);
    // The node functions of the binding do nothing in blocks that are not loaded.
    if (auto refusal = prepare(server, volume_of(box), {box})) {
      return engine::Result<CodeOutcome>::failure(*refusal);
    }
    return CodeOutcome(engine::lua::run_per_node(env, code, p1, p2));
  };
}

}  // namespace quillanth::plotwright
