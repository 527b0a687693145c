// The marker module: the two operations that bring a player's position markers in line with
// the stored positions. Markers are records in the library's table (`markers`), not world
// objects: each operation removes the player's record for its position, then records a
// marker at the stored position when one is set.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright_commands {

// Sets the table's update_marker1 and update_marker2.
void load_marker(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright_commands
