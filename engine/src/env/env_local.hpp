// The env area's own pieces, shared by the environment and the engine's start-up steps.
#pragma once

#include <string>

#include "engine/value.hpp"

namespace engine {

// Each argument as text, joined by tabs: one line of print or of the debug output.
[[nodiscard]] std::string args_text(const ValueList& args);

}  // namespace engine
