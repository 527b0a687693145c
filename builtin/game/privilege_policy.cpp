#include "builtin/game/privilege_policy.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace builtin::game {

namespace {

[[nodiscard]] bool is_admin_privilege(const std::string& name) {
  return std::find(admin_privileges.begin(), admin_privileges.end(), name) !=
         admin_privileges.end();
}

// The fly setting's value when fly is held, or nothing when it is taken away. "none" means
// "only in creative mode"; any other text, even "false" or "", is the value of a held entry.
// Both comparisons are exact, not the engine's boolean reading.
[[nodiscard]] std::optional<engine::PrivValue> fly_entry(const engine::Settings& settings) {
  const std::optional<std::string> fly = settings.get("subgame.set.fly.priv");
  if (!fly) return std::nullopt;
  if (*fly == "none") {
    if (settings.get("creative_mode") == std::optional<std::string>("true")) {
      return engine::PrivValue(true);
    }
    return std::nullopt;
  }
  return engine::PrivValue(*fly);
}

}  // namespace

void apply_privilege_policy(const engine::PrivilegeRegistry& registered,
                            const engine::Settings& settings, engine::PrivSet& privileges) {
  for (const auto& [name, def] : registered.all()) {
    if (!is_admin_privilege(name)) privileges[name] = true;
  }
  if (std::optional<engine::PrivValue> fly = fly_entry(settings)) {
    privileges["fly"] = std::move(*fly);
  } else {
    privileges.erase("fly");
  }
}

engine::PrivilegePolicy make_privilege_policy(const engine::Settings& settings) {
  return [&settings](const std::string& /*name*/, const engine::PrivilegeRegistry& registered,
                     engine::PrivSet& privileges) {
    apply_privilege_policy(registered, settings, privileges);
  };
}

}  // namespace builtin::game
