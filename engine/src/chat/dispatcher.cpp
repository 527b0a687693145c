// The chat dispatcher: commands, broadcast chat and the lines sent to players.
#include "engine/env.hpp"
#include "engine/server.hpp"

namespace engine {

// Handles one incoming line: a leading '/' makes it a command, otherwise it is chat for everyone.
void Server::receive_chat(const std::string& name, const std::string& line) {
  Player* player = player_by_name(name);
  if (player == nullptr) {
    log().info("Chat from " + escape_control_chars(name) + ", who is not connected, dropped.");
    return;
  }
  // The limit counts bytes, not characters, and applies to commands too because it comes before
  // parsing.
  if (line.size() > max_chat_line_bytes) {
    send_chat(name, "Your message exceeds the maximum chat message length of " +
                        std::to_string(max_chat_line_bytes) + " bytes.");
    return;
  }
  if (auto call = parse_command_line(line)) {
    // Commands return before the shout check, so a player without "shout" can still use them.
    dispatch_command(*player, *call);
    return;
  }
  if (!auth_.has_privs(name, {"shout"}).ok) {
    send_chat(name, "You don't have permission to shout.");
    return;
  }
  // Escaping keeps a line break in the message from forging extra lines in the log or chat.
  const std::string shown = "<" + name + "> " + escape_control_chars(line);
  log().action("CHAT: " + shown);
  send_chat_all(shown);
}

void Server::dispatch_command(Player& player, const CommandCall& call) {
  const std::string& name = player.player_name();
  const ChatCommand* command = commands_.find(call.name);
  if (command == nullptr) {
    send_chat(name, "Unknown command: " + escape_control_chars(call.name));
    return;
  }
  // An empty privilege list passes for every player. Only calls that pass are logged as run.
  PrivCheck check = auth_.has_privs(name, command->privs);
  if (!check.ok) {
    send_chat(name,
              "Missing privileges for " + call.name + ": " + engine::join(check.missing, ", "));
    return;
  }
  std::string logged = name + " runs command: /" + call.name;
  if (!call.param.empty()) logged += " " + escape_control_chars(call.param);
  log().action(logged);
  // Copy the function: the command may replace itself or others while it runs.
  CommandFunc func = command->func;
  CommandReply reply = func(name, call.param);
  // An empty reply means the command has nothing to say, so no line is sent.
  if (reply) send_chat(name, *reply);
}

void Server::send_chat(const std::string& name, const std::string& text) {
  // Lines are queued on the player; text for someone not connected is dropped silently.
  if (Player* player = player_by_name(name)) player->chat_lines_.push_back(text);
}

void Server::send_chat_all(const std::string& text) {
  for (const auto& player : players_) player->chat_lines_.push_back(text);
}

}  // namespace engine
