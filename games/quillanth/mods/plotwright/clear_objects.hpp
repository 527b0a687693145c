// Clearing the objects of a region: every entity whose position lies in the region's cells
// (each cell reaching half a node past its centre on every axis) is removed, in id order.
// Players are never removed or counted. Loading the region first activates the entities
// stored in its blocks, so those are cleared too.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright {

// Sets the table's clear_objects.
void load_clear_objects(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
