// The game's privilege policy, run by the authentication handler at every lookup after the
// stored record and the engine's single-player or admin grants have been applied:
//   - every registered privilege is granted, except the administrative ones (`server`,
//     `privs`, `basic_privs`), which stay exactly as the record and the engine's grants left
//     them;
//   - `fly` then follows "subgame.set.fly.priv" (and "creative_mode"), compared as exact
//     text, whatever came before.
// Nothing is kept between lookups: registry and settings are read anew each time.
#pragma once

#include <array>
#include <string_view>

#include "engine/auth.hpp"
#include "engine/settings.hpp"

namespace builtin::game {

// Privileges the blanket grant leaves alone. `basic_privs` lets its holder grant whatever the
// setting "basic_privs" lists, so granting it to all would hand every player that power.
inline constexpr std::array<std::string_view, 3> admin_privileges{"server", "privs", "basic_privs"};

// Applies the policy to `privileges`, reading "subgame.set.fly.priv" and "creative_mode" from
// `settings` as plain text.
void apply_privilege_policy(const engine::PrivilegeRegistry& registered,
                            const engine::Settings& settings, engine::PrivSet& privileges);

// The policy as the handler's hook, over a settings store that outlives the handler.
[[nodiscard]] engine::PrivilegePolicy make_privilege_policy(const engine::Settings& settings);

}  // namespace builtin::game
