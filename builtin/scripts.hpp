// The system's compiled scripts, by the path the engine loads them under.
#pragma once

#include "engine/env.hpp"

namespace builtin {

[[nodiscard]] engine::ScriptCatalogue scripts();

}  // namespace builtin
