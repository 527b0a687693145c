// The crafting mod's settings: a table of rows {name, kind, default}, read once while the
// mod loads into the table's `config`. The key of a row is the mod's name, "_" and the row's
// name ("crafting_show_guides"). A changed setting takes effect at the next start.
//
// Readings: a boolean through the start-up's setting_getbool (the engine's boolean reading:
// "true", "yes", "on" or a number other than 0 read true, any other text false); a text as
// stored; a whole or decimal number as the text reads as a number. Only a key that is not set
// (or, for numbers, whose text is no number) gives the row's default, so a default-on switch
// set to "false" is off.
#pragma once

#include <span>
#include <string_view>

#include "engine/env.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting {

enum class SettingKind { boolean, text, whole, decimal };

struct SettingRow {
  std::string_view name;
  SettingKind kind;
  SettingValue fallback;  // of the row's kind
};

// The crafting mod's own rows.
[[nodiscard]] std::span<const SettingRow> config_rows();

// One row's value under the key mod_name + "_" + row.name.
[[nodiscard]] SettingValue read_setting(const engine::ScriptEnv& env, std::string_view mod_name,
                                        const SettingRow& row);
// Every row's value, by the row's bare name.
[[nodiscard]] Config read_config(const engine::ScriptEnv& env, std::string_view mod_name,
                                 std::span<const SettingRow> rows);

// Reads the mod's rows into the table.
void load_config(CraftingMod& mod);

}  // namespace quillanth::crafting
