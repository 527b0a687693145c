// The engine's built-in chat commands, one row each.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

using Handler = CommandReply (*)(Server& server, const std::string& name, const std::string& param);

// The dispatcher checks privs before the handler runs. A row with an empty list is open to every
// caller, and its handler must do whatever checking it needs.
struct BuiltinRow {
  std::string_view name;
  std::string_view params;
  std::string_view description;
  std::vector<std::string> privs;
  Handler handler;
};

// Splits on spaces and drops empty pieces, so "  a   b " gives "a" and "b". A tab between words
// does not separate them.
std::vector<std::string> words(const std::string& text) {
  return split_nonempty(trim(text), ' ');
}

std::string privs_text(const PrivSet& privs) {
  const auto names = held_privs(privs);
  return names.empty() ? std::string("(none)") : join(names, ", ");
}

CommandReply cmd_help(Server& server, const std::string& name, const std::string& param) {
  const std::string wanted = trim(param);
  if (wanted.empty()) {
    std::vector<std::string> names;
    for (const auto& [cmd, command] : server.commands().all()) {
      // The listing leaves out commands the caller lacks privileges for; asking for a command by
      // name below describes it whatever the caller holds.
      if (server.has_privs(name, command.privs).ok) names.push_back(cmd);
    }
    return "Available commands: " + join(names, " ") +
           "\nUse '/help <command>' to get more information.";
  }
  const ChatCommand* command = server.commands().find(wanted);
  if (command == nullptr) return "Command not available: " + escape_control_chars(wanted);
  return command_help_line(wanted, *command);
}

CommandReply cmd_privs(Server& server, const std::string& name, const std::string& param) {
  std::string who = trim(param);
  if (who.empty()) who = name;
  // lookup gives the computed set, so marked grants and the policy's effect show up here as well
  // as stored privileges.
  auto entry = server.auth().lookup(who);
  if (!entry) return "No player named " + escape_control_chars(who) + ".";
  return "Privileges of " + who + ": " + privs_text(entry->privileges);
}

// Once parse_priv_change succeeds, the target has a record, the list is not empty and each name in
// it is registered.
struct PrivChange {
  std::string target;
  std::vector<std::string> privs;
};

// "<name> <priv>[, <priv>...]" or "<name> all"; the refusal text on bad input.
Result<PrivChange> parse_priv_change(const Server& server, const std::string& verb,
                                     const std::string& param) {
  const std::string text = trim(param);
  const auto space = text.find(' ');
  if (text.empty() || space == std::string::npos) {
    return Result<PrivChange>::failure("Usage: /" + verb +
                                       " <name> <privilege>[, <privilege>...] | all");
  }
  // Only the first space divides name from list, so spaces after the commas are harmless: "bob
  // fly, fast" gives "bob" and {"fly", "fast"}.
  PrivChange change{text.substr(0, space), parse_priv_list(text.substr(space + 1))};
  // "all" is special only as the sole entry; in "fly, all" it is looked up like an ordinary
  // privilege name. The expansion uses the registry as it stands now, so the caller needs the
  // right to change each registered privilege.
  if (change.privs.size() == 1 && change.privs.front() == "all") {
    change.privs.clear();
    for (const auto& [priv, def] : server.privileges().all()) change.privs.push_back(priv);
  }
  if (change.privs.empty()) return Result<PrivChange>::failure("No privileges given.");
  for (const auto& priv : change.privs) {
    if (!server.privileges().is_registered(priv)) {
      return Result<PrivChange>::failure("Unknown privilege: " + escape_control_chars(priv));
    }
  }
  // change_privs dereferences the target's record without a null check and relies on this test.
  if (!server.auth().exists(change.target)) {
    return Result<PrivChange>::failure("No player named " + escape_control_chars(change.target) +
                                       ".");
  }
  return change;
}

// Holding "privs" allows any change; "basic_privs" allows changes within the setting
// "basic_privs".
bool may_change_privs(const Server& server, const std::string& caller,
                      const std::vector<std::string>& privs) {
  if (server.has_privs(caller, {"privs"}).ok) return true;
  if (!server.has_privs(caller, {"basic_privs"}).ok) return false;
  // The setting is read on each call, with "interact, shout" standing in when it is unset.
  const auto basic =
      parse_priv_list(server.settings().get("basic_privs").value_or("interact, shout"));
  // One name outside the basic list refuses the whole change; nothing is applied in part.
  return std::all_of(privs.begin(), privs.end(), [&](const std::string& p) {
    return std::find(basic.begin(), basic.end(), p) != basic.end();
  });
}

// Shared body of grant and revoke. Parsing comes before the permission check because that check
// needs the expanded privilege list, so a malformed request gets its own message even when the
// caller could not have made the change.
CommandReply change_privs(Server& server, const std::string& name, const std::string& param,
                          bool grant) {
  const std::string verb = grant ? "grant" : "revoke";
  auto change = parse_priv_change(server, verb, param);
  if (!change) return change.error();
  if (!may_change_privs(server, name, change->privs)) return "Your privileges are insufficient.";
  // Start from the stored record and not from privs_of, or the marks and policy results would be
  // written back as permanent grants.
  PrivSet stored = server.auth().record(change->target)->privileges;
  for (const auto& priv : change->privs) {
    if (grant) {
      stored[priv] = true;
    } else {
      // Revoking erases the entry rather than storing false; erasing one that is absent does
      // nothing.
      stored.erase(priv);
    }
  }
  Status written = server.auth().set_privileges(change->target, std::move(stored));
  ENGINE_ASSERT(written.ok());
  const std::string list = join(change->privs, ", ");
  server.log().action(name + (grant ? " granted (" : " revoked (") + list +
                      (grant ? ") privileges to " : ") privileges from ") + change->target);
  // Callers changing their own privileges learn the outcome from the reply, so the extra chat line
  // goes only to someone else.
  if (change->target != name) {
    server.send_chat(
        change->target,
        name + (grant ? " granted you privileges: " : " revoked privileges from you: ") + list);
  }
  // Looked up afresh after the write. It shows the computed set, so a privilege that comes from a
  // mark can still be listed right after it was revoked.
  return "Privileges of " + change->target + ": " + privs_text(server.privs_of(change->target));
}

CommandReply cmd_grant(Server& server, const std::string& name, const std::string& param) {
  return change_privs(server, name, param, true);
}

CommandReply cmd_revoke(Server& server, const std::string& name, const std::string& param) {
  return change_privs(server, name, param, false);
}

CommandReply cmd_teleport(Server& server, const std::string& name, const std::string& param) {
  return builtin_teleport(server, name, param);
}

// Shared by /give and /giveme. The target must be connected, and both the item text and the item
// name are checked before the inventory is touched.
CommandReply give_to(Server& server, const std::string& giver, const std::string& target,
                     const std::string& item_text) {
  Player* player = server.player_by_name(target);
  if (player == nullptr) return "Player " + escape_control_chars(target) + " is not connected.";
  auto stack = ItemStack::parse(server.registry(), trim(item_text));
  if (!stack) return "Cannot give: " + stack.error();
  if (server.registry().find_item(stack->name()) == nullptr) {
    return "Cannot give an unknown item: " + escape_control_chars(stack->name());
  }
  const ItemStack left = player->inventory().add("main", *stack);
  // add returns what did not fit: with 99 asked for and 59 left over, 40 were given. The log line
  // records this number, even when it is 0.
  const int given = stack->count() - left.count();
  server.log().action(giver + " gives " + stack->name() + " " + std::to_string(given) + " to " +
                      target);
  if (given == 0) return target + "'s inventory is full.";
  std::string reply = "Gave " + std::to_string(given) + " " + stack->name() + " to " + target + ".";
  if (!left.empty()) reply += " " + std::to_string(left.count()) + " did not fit.";
  return reply;
}

CommandReply cmd_give(Server& server, const std::string& name, const std::string& param) {
  const std::string text = trim(param);
  const auto space = text.find(' ');
  if (space == std::string::npos) return std::string("Usage: /give <name> <item string>");
  // The first space ends the player name and the rest goes on whole, so "bob stone 5" gives target
  // "bob" and item text "stone 5".
  return give_to(server, name, text.substr(0, space), text.substr(space + 1));
}

CommandReply cmd_giveme(Server& server, const std::string& name, const std::string& param) {
  if (trim(param).empty()) return std::string("Usage: /giveme <item string>");
  return give_to(server, name, name, param);
}

std::string clock_text(double time_of_day) {
  // A day has 1440 minutes: 0.75 becomes 1080, shown as 18:00. The remainder turns a full 1.0 into
  // 0:00 instead of 24:00.
  const int minutes = static_cast<int>(std::floor(time_of_day * 24 * 60)) % (24 * 60);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d:%02d", minutes / 60, minutes % 60);
  return buffer;
}

// "H:MM" (0..23, 0..59) or a whole number 0..24000; the time of day in [0, 1).
std::optional<double> parse_time(const std::string& text) {
  // A colon selects the clock form. An empty side fails to_integer, so ":30" and "7:" are refused,
  // and so is a second colon. Minutes need not have two digits: "7:5" means 7:05.
  if (auto colon = text.find(':'); colon != std::string::npos) {
    auto hours = to_integer(text.substr(0, colon));
    auto minutes = to_integer(text.substr(colon + 1));
    if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) {
      return std::nullopt;
    }
    // "6:00" is 360 of 1440 minutes, which gives 0.25.
    return double(*hours * 60 + *minutes) / (24 * 60);
  }
  auto ticks = to_integer(text);
  if (!ticks || *ticks < 0 || *ticks > 24000) return std::nullopt;
  // 24000 is accepted but wraps to 0, keeping the result below 1; 18000 gives 0.75.
  return double(*ticks % 24000) / 24000.0;
}

// Without a parameter it only reports the time, yet the row's settime privilege applies to both
// uses.
CommandReply cmd_time(Server& server, const std::string& name, const std::string& param) {
  const std::string text = trim(param);
  if (text.empty()) return "Current time is " + clock_text(server.time_of_day()) + ".";
  auto value = parse_time(text);
  if (!value) return std::string("Invalid time (use H:MM or 0..24000).");
  server.set_time_of_day(*value);
  server.log().action(name + " sets time to " + clock_text(*value));
  return "Time of day changed to " + clock_text(*value) + ".";
}

// Grant and revoke list no privileges because the right depends on which ones are being changed;
// change_privs decides that after parsing.
std::vector<BuiltinRow> builtin_rows() {
  return {
      {"help", "[<command>]", "Get help for commands", {}, cmd_help},
      {"privs", "[<name>]", "Show privileges of yourself or another player", {}, cmd_privs},
      {"grant",
       "<name> (<privilege> [, <privilege> ...] | all)",
       "Give privileges to a player",
       {},
       cmd_grant},
      {"revoke",
       "<name> (<privilege> [, <privilege> ...] | all)",
       "Remove privileges from a player",
       {},
       cmd_revoke},
      {"teleport",
       "<X>,<Y>,<Z> | <to_name> | <name> <X>,<Y>,<Z> | <name> <to_name>",
       "Teleport to a position or a player",
       {"teleport"},
       cmd_teleport},
      {"give", "<name> <item string>", "Give an item to a player", {"give"}, cmd_give},
      {"giveme", "<item string>", "Give an item to yourself", {"give"}, cmd_giveme},
      {"time",
       "[<0..23>:<0..59> | <0..24000>]",
       "Show or set the time of day",
       {"settime"},
       cmd_time},
  };
}

std::string teleport_reply(const std::string& who, const Vec3& to) {
  return "Teleported " + who + " to " + pos_text(to) + ".";
}

// The final step of each teleport form. It checks "bring" only when moving someone else; the
// "teleport" privilege is left to the command row, so a caller that bypasses the dispatcher must
// check it. The limit test comes before the move, so a refused target leaves the player where they
// were.
CommandReply teleport_player(Server& server, const std::string& caller, const std::string& who,
                             const Vec3& to) {
  if (who != caller && !server.has_privs(caller, {"bring"}).ok) {
    return std::string("Moving another player needs the privilege bring.");
  }
  if (!point_within_world_limit(to)) {
    return "Cannot teleport: " + beyond_world_limit_text(to) + ".";
  }
  Player* player = server.player_by_name(who);
  if (player == nullptr) return "Player " + escape_control_chars(who) + " is not connected.";
  player->set_pos(to);
  server.log().action(caller + " teleports " + who + " to " + pos_text(to));
  return teleport_reply(who, to);
}

// The position of a connected player, or the reply saying why there is none.
Result<Vec3> player_position(const Server& server, const std::string& who) {
  const Player* player = server.player_by_name(who);
  if (player == nullptr) {
    return Result<Vec3>::failure("Player " + escape_control_chars(who) + " is not connected.");
  }
  return player->pos();
}

}  // namespace

// The number of words picks the form: 1 moves the caller to coordinates or a player, 2 puts a
// player name in front, 3 is the caller with spaced coordinates, 4 is a player name with spaced
// coordinates. No words, or more than 4, gets the usage text.
CommandReply builtin_teleport(Server& server, const std::string& name, const std::string& param) {
  const auto parts = words(param);
  const std::string usage = "Invalid parameters (see /help teleport).";
  switch (parts.size()) {
    case 1: {
      // Coordinates are tried first, so a word that parses as coordinates is not looked up as a
      // player name.
      if (auto to = parse_coords(parts[0])) return teleport_player(server, name, name, *to);
      auto to = player_position(server, parts[0]);
      if (!to) return to.error();
      return teleport_player(server, name, name, *to);
    }
    case 2: {
      if (auto to = parse_coords(parts[1])) return teleport_player(server, name, parts[0], *to);
      auto to = player_position(server, parts[1]);
      if (!to) return to.error();
      return teleport_player(server, name, parts[0], *to);
    }
    case 3:
      if (auto to = coords_from_words(parts)) return teleport_player(server, name, name, *to);
      return usage;
    case 4:
      // The first word names the player to move; the other three are X, Y and Z.
      if (auto to = coords_from_words({parts[1], parts[2], parts[3]})) {
        return teleport_player(server, name, parts[0], *to);
      }
      return usage;
    default:
      return usage;
  }
}

// Call once per Server: a second call finds the names taken and trips the assertion. The stored
// functions capture this, so the Server must stay at the same address while they are registered.
void Server::register_builtin_commands() {
  for (const BuiltinRow& row : builtin_rows()) {
    // The rows are a temporary that ends with the loop, so the lambda captures the function
    // pointer by value and not the row.
    Handler handler = row.handler;
    Status status = commands_.register_command(
        std::string(row.name),
        ChatCommand{std::string(row.params), std::string(row.description), row.privs,
                    [this, handler](const std::string& name, const std::string& param) {
                      return handler(*this, name, param);
                    }});
    ENGINE_ASSERT(status.ok());
  }
}

}  // namespace engine
