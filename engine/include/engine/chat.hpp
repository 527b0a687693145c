// Chat commands and the parsing of chat lines.
//
// A command is a row: parameter text, description, privileges and a handler that gets the
// caller's name and the parameter and returns a reply or nothing (no reply). Commands are
// kept by name in name order; a name may itself begin with "/" ("//set" calls "/set").
// Registering a taken name is refused; replacing or wrapping a command is done on purpose
// through replace_command() or find_mutable().
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"

namespace engine {

// A command's reply to its caller; nothing sends nothing.
using CommandReply = std::optional<std::string>;
using CommandFunc = std::function<CommandReply(const std::string& name, const std::string& param)>;

struct ChatCommand {
  std::string params;
  std::string description;
  std::vector<std::string> privs;
  CommandFunc func;
};

class CommandRegistry {
 public:
  // Refuses an empty name, a name with whitespace, a taken name or a command without func.
  Status register_command(const std::string& name, ChatCommand command);
  // Puts a command in the place of a registered one; refuses an unknown name.
  Status replace_command(const std::string& name, ChatCommand command);
  [[nodiscard]] const ChatCommand* find(const std::string& name) const;
  // For wrapping a command's func; nullptr for an unknown name.
  [[nodiscard]] ChatCommand* find_mutable(const std::string& name);
  [[nodiscard]] const std::map<std::string, ChatCommand>& all() const { return commands_; }

 private:
  std::map<std::string, ChatCommand> commands_;
};

// A chat line that is a command: the name after the leading "/" up to the first whitespace,
// and the parameter after the whitespace that follows, trailing whitespace kept.
struct CommandCall {
  std::string name;
  std::string param;
};

// Nothing when the line does not begin with "/".
[[nodiscard]] std::optional<CommandCall> parse_command_line(std::string_view line);

// The longest chat line the dispatcher takes, in bytes.
inline constexpr std::size_t max_chat_line_bytes = 500;

// The help line of a command: "/<name> <params>: <description>" (no params: "/<name>: ...").
[[nodiscard]] std::string command_help_line(const std::string& name, const ChatCommand& command);

}  // namespace engine
