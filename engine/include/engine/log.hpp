// The log (lines with a level) and the console (what print writes). Each keeps every line
// it was given, so tests can read them, and forwards each to an optional sink, so the
// quillanth command can show them as they happen. Console lines are never log lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { none, error, warning, action, info, verbose };

// "" for none (the debug output), then "error", "warning", "action", "info", "verbose".
[[nodiscard]] std::string_view level_name(LogLevel level);

struct LogLine {
  LogLevel level = LogLevel::none;
  std::string text;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;
  void write(LogLevel level, std::string text);
  void error(std::string text) { write(LogLevel::error, std::move(text)); }
  void action(std::string text) { write(LogLevel::action, std::move(text)); }
  void info(std::string text) { write(LogLevel::info, std::move(text)); }
  [[nodiscard]] const std::vector<LogLine>& lines() const { return lines_; }
  // The texts of the lines at one level, in order.
  [[nodiscard]] std::vector<std::string> texts(LogLevel level) const;
  void clear() { lines_.clear(); }
  void set_sink(Sink sink) { sink_ = std::move(sink); }

 private:
  std::vector<LogLine> lines_;
  Sink sink_;
};

class Console {
 public:
  using Sink = std::function<void(const std::string&)>;
  void write(std::string line);
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  void set_sink(Sink sink) { sink_ = std::move(sink); }

 private:
  std::vector<std::string> lines_;
  Sink sink_;
};

}  // namespace engine
