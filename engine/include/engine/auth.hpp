// Privileges and the built-in authentication handler.
//
// The privilege registry holds the privilege names the engine and the mods registered, in
// name order. The authentication handler keeps one stored record per player name and answers
// every privilege question through lookup(), which builds the privilege set anew each time
// from the stored record, the registered privileges and the settings in force:
//   1. no stored record: nothing;
//   2. the record's privileges, plus every registered privilege marked for a single player
//      when the name is a single-player game's own player or, in a game with several players,
//      marked for the admin when the name equals the setting "name"; other players of a
//      single-player game get neither;
//   3. the installed privilege policy, which sees the registered privileges and the set so
//      far and may add or remove entries;
//   4. the record's password hash, the set and the last login are returned.
// Nothing but set_privileges() writes a record's privileges; the policy never does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core.hpp"

namespace engine {

class Settings;

// A privilege entry's value: held unless it is false.
using PrivValue = std::variant<bool, std::string>;
// Privilege name -> value, in name order.
using PrivSet = std::map<std::string, PrivValue>;

// Whether the set holds a privilege: an entry present with any value but false.
[[nodiscard]] bool priv_held(const PrivSet& privs, const std::string& name);
// The held privileges' names, sorted.
[[nodiscard]] std::vector<std::string> held_privs(const PrivSet& privs);
// A set of plain "true" entries.
[[nodiscard]] PrivSet make_privset(const std::vector<std::string>& names);
// Parses a comma-separated privilege list ("interact, shout"); blanks are trimmed and empty
// pieces dropped.
[[nodiscard]] std::vector<std::string> parse_priv_list(const std::string& text);

struct PrivilegeDef {
  std::string description;
  bool for_single_player = true;  // given to the player of a single-player game
  bool for_admin = true;          // given to the player named by the setting "name"
};

class PrivilegeRegistry {
 public:
  // Refuses a duplicate or an empty name.
  Status register_privilege(const std::string& name, PrivilegeDef def);
  [[nodiscard]] const PrivilegeDef* find(const std::string& name) const;
  [[nodiscard]] bool is_registered(const std::string& name) const { return find(name) != nullptr; }
  [[nodiscard]] const std::map<std::string, PrivilegeDef>& all() const { return privileges_; }

 private:
  std::map<std::string, PrivilegeDef> privileges_;
};

// The engine's standard privileges: interact, shout, teleport, bring, settime, give, fly,
// fast, noclip, privs, basic_privs, server.
void register_standard_privileges(PrivilegeRegistry& registry);

// What is stored for one player name.
struct AuthRecord {
  std::string password_hash;
  PrivSet privileges;
  std::optional<std::int64_t> last_login;  // game time in whole seconds; nothing before one
};

// The result of a lookup: the stored hash and last login, the privileges as the rules build.
struct AuthEntry {
  std::string password_hash;
  PrivSet privileges;
  std::optional<std::int64_t> last_login;
};

// The result of a privilege test.
struct PrivCheck {
  bool ok = false;
  std::vector<std::string> missing;  // in the order asked
};

// Step 3 of the lookup: sees the player name, the registered privileges and the set built so
// far, which it may change.
using PrivilegePolicy = std::function<void(
    const std::string& name, const PrivilegeRegistry& registered, PrivSet& privileges)>;

class AuthHandler {
 public:
  // The registry and settings are read anew at every lookup; both outlive the handler.
  // single_player names a single-player game's own player; nothing for a game with several.
  AuthHandler(const PrivilegeRegistry& registered, const Settings& settings,
              std::optional<std::string> single_player);

  // The system's policy; empty until installed.
  PrivilegePolicy privilege_policy;

  [[nodiscard]] std::optional<AuthEntry> lookup(const std::string& name) const;
  [[nodiscard]] bool exists(const std::string& name) const { return records_.count(name) != 0; }
  // Creates a record; refuses an existing name.
  Status create(const std::string& name, std::string password_hash, PrivSet privileges);
  Status set_password(const std::string& name, std::string password_hash);
  // Writes the stored record's privileges only.
  Status set_privileges(const std::string& name, PrivSet privileges);
  Status record_login(const std::string& name, std::int64_t when);
  // The stored record itself (not the lookup); nullptr when none.
  [[nodiscard]] const AuthRecord* record(const std::string& name) const;
  [[nodiscard]] const std::map<std::string, AuthRecord>& records() const { return records_; }

  [[nodiscard]] bool single_player() const { return single_player_.has_value(); }
  // The own player of a single-player game; nothing for a game with several players.
  [[nodiscard]] const std::optional<std::string>& single_player_name() const {
    return single_player_;
  }

  // The privileges of the lookup; empty for a name without a record.
  [[nodiscard]] PrivSet privs_of(const std::string& name) const;
  [[nodiscard]] PrivCheck has_privs(const std::string& name,
                                    const std::vector<std::string>& privs) const;

 private:
  const PrivilegeRegistry& registered_;
  const Settings& settings_;
  std::optional<std::string> single_player_;
  std::map<std::string, AuthRecord> records_;
};

}  // namespace engine
