#include "tinkerloom2/config.hpp"

#include <array>
#include <optional>
#include <string>

#include "engine/core.hpp"

namespace quillanth::crafting {

namespace {

const std::array<SettingRow, 4> rows{{
    // Convert the engine's recipes and take over its recipe registration.
    {.name = "import_default_recipes", .kind = SettingKind::boolean, .fallback = true},
    // Clear what was converted from the engine, keep later registrations from it, and put
    // the mod's furnace in the base furnace's place.
    {.name = "clear_default_crafting", .kind = SettingKind::boolean, .fallback = true},
    // Sort the crafting table's products and the guide's product list by description.
    {.name = "sort_alphabetically", .kind = SettingKind::boolean, .fallback = false},
    // The guide items, their recipes, the guide buttons and the guide form.
    {.name = "show_guides", .kind = SettingKind::boolean, .fallback = true},
}};

// The kind of a value, to check a row's default against its kind.
SettingKind kind_of(const SettingValue& value) {
  switch (value.index()) {
    case 0:
      return SettingKind::boolean;
    case 1:
      return SettingKind::text;
    case 2:
      return SettingKind::whole;
    default:
      return SettingKind::decimal;
  }
}

}  // namespace

bool Config::flag(std::string_view name) const {
  auto it = values.find(name);
  ENGINE_ASSERT(it != values.end() && std::holds_alternative<bool>(it->second));
  return std::get<bool>(it->second);
}

std::span<const SettingRow> config_rows() {
  return rows;
}

SettingValue read_setting(const engine::ScriptEnv& env, std::string_view mod_name,
                          const SettingRow& row) {
  ENGINE_ASSERT(kind_of(row.fallback) == row.kind);
  const std::string key = std::string(mod_name) + "_" + std::string(row.name);
  const engine::EngineTable& table = env.engine();
  // Installed by the start-up before any mod loads.
  ENGINE_ASSERT(table.setting_get != nullptr && table.setting_getbool != nullptr);
  if (row.kind == SettingKind::boolean) {
    const std::optional<bool> value = table.setting_getbool(key, std::nullopt);
    return value ? SettingValue(*value) : row.fallback;
  }
  const std::optional<std::string> text = table.setting_get(key);
  if (!text) return row.fallback;
  switch (row.kind) {
    case SettingKind::text:
      return *text;
    case SettingKind::whole:
      if (const std::optional<long long> whole = engine::to_integer(*text)) return *whole;
      return row.fallback;
    case SettingKind::decimal:
      if (const std::optional<double> number = engine::to_number(*text)) return *number;
      return row.fallback;
    case SettingKind::boolean:
      break;
  }
  return row.fallback;
}

Config read_config(const engine::ScriptEnv& env, std::string_view mod_name,
                   std::span<const SettingRow> setting_rows) {
  Config config;
  for (const SettingRow& row : setting_rows) {
    config.values.insert_or_assign(std::string(row.name), read_setting(env, mod_name, row));
  }
  return config;
}

void load_config(CraftingMod& mod) {
  mod.config = read_config(mod.env, table_name, config_rows());
}

}  // namespace quillanth::crafting
