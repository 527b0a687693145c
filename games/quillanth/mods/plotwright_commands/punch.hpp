// The two node punch handlers: inspection, then selection by punch mode.
//
// - Inspection: with the puncher's inspection on, one reply: "inspector: " + node name + " at "
//   + position + " (param1=" + param1 + ", param2=" + param2 + ")" for a holder of
//   "plotwright", else "inspector: plotwright privileges required".
// - Selection: mode pos1 stores position 1 and moves on to pos2; pos1only stores position 1
//   and pos2 stores position 2, both ending the mode; prob stores the probability position
//   and shows the form "prob_val_enter", keeping the mode. A position beyond the world limit
//   is not stored: the reply says so and the mode stays.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright_commands {

// The probability entry form, shown on every punch in mode prob.
inline constexpr const char* prob_form_name = "prob_val_enter";
inline constexpr const char* prob_form = "field[text;;]";

// Registers the two handlers, inspection first.
void load_punch(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright_commands
