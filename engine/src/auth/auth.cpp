/*
 * Works out which privileges a player holds and keeps the stored records behind that answer. The
 * stored set is the base: each lookup copies it, adds the grants that the registry marks for the
 * single player or the admin, and then passes the copy to the policy hook if one is set.
 * Permission checks use this computed view, while the setters and the raw record access work on
 * stored data, so computed grants stay out of storage unless a caller writes them back.
 */
#include "engine/auth.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/settings.hpp"

namespace engine {

namespace {

struct StandardPrivilege {
  std::string_view name;
  std::string_view description;
};

// Names here must be unique and non-empty, because register_standard_privileges asserts that each
// row registers.
constexpr std::array standard_privileges{
    StandardPrivilege{"interact", "Can interact with things and modify the world"},
    StandardPrivilege{"shout", "Can speak in chat"},
    StandardPrivilege{"teleport", "Can teleport self"},
    StandardPrivilege{"bring", "Can teleport other players"},
    StandardPrivilege{"settime", "Can set the time of day using /time"},
    StandardPrivilege{"give", "Can use /give and /giveme"},
    StandardPrivilege{"fly", "Can use fly mode"},
    StandardPrivilege{"fast", "Can use fast mode"},
    StandardPrivilege{"noclip", "Can fly through solid nodes"},
    StandardPrivilege{"privs", "Can modify privileges"},
    StandardPrivilege{"basic_privs", "Can modify basic privileges"},
    StandardPrivilege{"server", "Can do server maintenance stuff"},
};

// The member pointer picks which bool of PrivilegeDef to test, so one loop serves both the
// single-player and the admin marks. A mark overwrites a stored false, and nothing is ever
// removed.
void add_marked(const PrivilegeRegistry& registered, bool PrivilegeDef::*mark, PrivSet& privs) {
  for (const auto& [name, def] : registered.all()) {
    if (def.*mark) privs[name] = true;
  }
}

}  // namespace

bool priv_held(const PrivSet& privs, const std::string& name) {
  auto it = privs.find(name);
  if (it == privs.end()) return false;
  // An entry counts as held unless it holds a bool that is false; a value of another type has no
  // flag to read and counts as held.
  const bool* flag = std::get_if<bool>(&it->second);
  return flag == nullptr || *flag;
}

std::vector<std::string> held_privs(const PrivSet& privs) {
  std::vector<std::string> names;
  for (const auto& [name, value] : privs) {
    if (priv_held(privs, name)) names.push_back(name);
  }
  return names;
}

PrivSet make_privset(const std::vector<std::string>& names) {
  PrivSet privs;
  for (const auto& name : names) privs[name] = true;
  return privs;
}

// Empty pieces are dropped and duplicates kept: "interact, shout,," gives "interact" and "shout".
std::vector<std::string> parse_priv_list(const std::string& text) {
  std::vector<std::string> names;
  for (const auto& piece : split(text, ',')) {
    std::string name = trim(piece);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

Status PrivilegeRegistry::register_privilege(const std::string& name, PrivilegeDef def) {
  if (name.empty()) return Status::failure("A privilege needs a name.");
  if (privileges_.count(name) != 0) {
    return Status::failure("Privilege \"" + name + "\" is already registered.");
  }
  privileges_.emplace(name, std::move(def));
  return Status::success();
}

const PrivilegeDef* PrivilegeRegistry::find(const std::string& name) const {
  auto it = privileges_.find(name);
  return it == privileges_.end() ? nullptr : &it->second;
}

// Call once per registry: a second call finds the names taken and trips the assertion.
void register_standard_privileges(PrivilegeRegistry& registry) {
  for (const auto& row : standard_privileges) {
    Status status = registry.register_privilege(
        std::string(row.name), PrivilegeDef{.description = std::string(row.description)});
    ENGINE_ASSERT(status.ok());
  }
}

AuthHandler::AuthHandler(const PrivilegeRegistry& registered, const Settings& settings,
                         std::optional<std::string> single_player)
    : registered_(registered), settings_(settings), single_player_(std::move(single_player)) {}

std::optional<AuthEntry> AuthHandler::lookup(const std::string& name) const {
  const AuthRecord* stored = record(name);
  if (stored == nullptr) return std::nullopt;
  // Work on a copy, so the grants below are recomputed on each lookup and do not end up in the
  // record.
  PrivSet privs = stored->privileges;
  if (single_player_) {
    // Players who join the game's own player get no grant of their own.
    if (*single_player_ == name) add_marked(registered_, &PrivilegeDef::for_single_player, privs);
  } else if (settings_.get("name") == name) {
    // An unset "name" setting matches no player, and in single-player mode the setting is not
    // consulted at all.
    add_marked(registered_, &PrivilegeDef::for_admin, privs);
  }
  // Runs last, so the policy receives the set with the marks already merged.
  if (privilege_policy) privilege_policy(name, registered_, privs);
  return AuthEntry{stored->password_hash, std::move(privs), stored->last_login};
}

Status AuthHandler::create(const std::string& name, std::string password_hash, PrivSet privileges) {
  if (exists(name)) return Status::failure("Player \"" + name + "\" already has a record.");
  records_.emplace(name, AuthRecord{std::move(password_hash), std::move(privileges), {}});
  return Status::success();
}

Status AuthHandler::set_password(const std::string& name, std::string password_hash) {
  auto it = records_.find(name);
  if (it == records_.end()) return Status::failure("No player named " + name + ".");
  it->second.password_hash = std::move(password_hash);
  return Status::success();
}

// Replaces the whole set instead of merging, so a caller changing one privilege must start from
// the stored set, as change_privs does.
Status AuthHandler::set_privileges(const std::string& name, PrivSet privileges) {
  auto it = records_.find(name);
  if (it == records_.end()) return Status::failure("No player named " + name + ".");
  it->second.privileges = std::move(privileges);
  return Status::success();
}

Status AuthHandler::record_login(const std::string& name, std::int64_t when) {
  auto it = records_.find(name);
  if (it == records_.end()) return Status::failure("No player named " + name + ".");
  it->second.last_login = when;
  return Status::success();
}

// Points at the live record without the computed grants; null when the player has none.
const AuthRecord* AuthHandler::record(const std::string& name) const {
  auto it = records_.find(name);
  return it == records_.end() ? nullptr : &it->second;
}

PrivSet AuthHandler::privs_of(const std::string& name) const {
  auto entry = lookup(name);
  return entry ? std::move(entry->privileges) : PrivSet{};
}

PrivCheck AuthHandler::has_privs(const std::string& name,
                                 const std::vector<std::string>& privs) const {
  // One lookup serves the whole list. An unknown player yields an empty set, so an empty list of
  // required privileges still passes.
  const PrivSet held = privs_of(name);
  PrivCheck check;
  for (const auto& priv : privs) {
    if (!priv_held(held, priv)) check.missing.push_back(priv);
  }
  check.ok = check.missing.empty();
  return check;
}

}  // namespace engine
