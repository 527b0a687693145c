// The five settings shorthands of the engine table: setting_get, setting_set,
// setting_getbool, setting_setbool and setting_save. Each forwards its arguments unchanged to
// the settings store's operation of the same role and returns its result unchanged; none adds
// a default, converts anything or writes a log line. The store is captured once, when the
// shorthands are installed, and must outlive the table (it belongs to the App).
#pragma once

#include "engine/env.hpp"
#include "engine/settings.hpp"

namespace builtin {

// Fills the table's five shorthand slots with new function objects over `store`, replacing
// what stood there. Every call makes distinct function values.
void install_setting_shorthands(engine::EngineTable& table, engine::Settings& store);

}  // namespace builtin
