// Moving the nodes of a region: copy, move, stack, scale, transpose, flip, rotate, and
// orient (turning facing and wall-mounted nodes in place).
//
// Each reads its source whole, with metadata, inventories and timers, before it writes, so a
// target that overlaps the source gets exactly what the source held, and a moved chest keeps
// its items. Cells of the old region that the new one no longer covers become air (move,
// transpose, rotate). Turns change param2 of facing nodes (0..3: +z, +x, -z, -x) and of
// wall-mounted nodes (2 +x, 3 -x, 4 +z, 5 -z, 0 ceiling, 1 floor) with the node.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright {

// Sets the table's copy, move, stack, scale, transpose, flip, rotate and orient.
void load_transform(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
