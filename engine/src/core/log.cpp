#include "engine/log.hpp"

namespace engine {

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::none:
      return "";
    case LogLevel::error:
      return "error";
    case LogLevel::warning:
      return "warning";
    case LogLevel::action:
      return "action";
    case LogLevel::info:
      return "info";
    case LogLevel::verbose:
      return "verbose";
  }
  return "";
}

void Log::write(LogLevel level, std::string text) {
  lines_.push_back({level, std::move(text)});
  // A copy, so a sink that writes to this log again cannot see its line move under it.
  if (sink_) sink_(LogLine(lines_.back()));
}

std::vector<std::string> Log::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& line : lines_) {
    if (line.level == level) out.push_back(line.text);
  }
  return out;
}

void Console::write(std::string line) {
  lines_.push_back(std::move(line));
  if (sink_) sink_(std::string(lines_.back()));
}

}  // namespace engine
