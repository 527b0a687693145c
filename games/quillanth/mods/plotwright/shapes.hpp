// Shapes added at a position: spheres, domes, cylinders, pyramids and spirals, solid or
// hollow. Each is written as a buffer over its bounding box whose other cells are "ignore",
// so the nodes around the shape stay as they are.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright {

// Sets the table's eight shape operations.
void load_shapes(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
