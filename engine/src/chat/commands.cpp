
/*
 * Stores chat commands by name and turns a typed line into a name and a parameter. Registration
 * refuses names that are empty or contain blanks, which matches the parser: it ends the name at
 * the first blank, so such a name could not be typed. Checking privileges and running the command
 * are left to the caller.
 */
#include "engine/chat.hpp"

namespace engine {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool valid_command_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (is_blank(c)) return false;
  }
  return true;
}

}  // namespace

Status CommandRegistry::register_command(const std::string& name, ChatCommand command) {
  if (!valid_command_name(name)) return Status::failure("Invalid command name \"" + name + "\".");
  if (!command.func) return Status::failure("Command \"" + name + "\" has no function.");
  if (commands_.count(name) != 0) {
    return Status::failure("Command \"" + name + "\" is already registered.");
  }
  commands_.emplace(name, std::move(command));
  return Status::success();
}

// Needs an existing entry, so the name is not validated again. On failure the old command stays as
// it was.
Status CommandRegistry::replace_command(const std::string& name, ChatCommand command) {
  auto it = commands_.find(name);
  if (it == commands_.end()) return Status::failure("No command named \"" + name + "\".");
  if (!command.func) return Status::failure("Command \"" + name + "\" has no function.");
  it->second = std::move(command);
  return Status::success();
}

const ChatCommand* CommandRegistry::find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

// Lets a caller edit a registered command in place; changes made this way skip the checks done at
// registration.
ChatCommand* CommandRegistry::find_mutable(const std::string& name) {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

// A line without a leading '/' is not a command. "/give  bob stone " gives name "give" and
// parameter "bob stone ". A lone "/" gives an empty name, which no registered command can have.
std::optional<CommandCall> parse_command_line(std::string_view line) {
  if (line.empty() || line.front() != '/') return std::nullopt;
  std::string_view rest = line.substr(1);
  std::size_t end = 0;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  CommandCall call{std::string(rest.substr(0, end)), {}};
  std::size_t start = end;
  while (start < rest.size() && is_blank(rest[start])) ++start;
  // Blanks right after the name separate it from the parameter; a parameter made only of
  // blanks is empty, and a real parameter keeps its trailing blanks.
  call.param = std::string(rest.substr(start));
  return call;
}

std::string command_help_line(const std::string& name, const ChatCommand& command) {
  std::string line = "/" + name;
  if (!command.params.empty()) line += " " + command.params;
  return line + ": " + command.description;
}

}  // namespace engine
