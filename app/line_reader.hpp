// Where a console's input lines come from: a stream (a script, or input that is not a
// terminal), read as it is, or a person at a terminal, read through line editing with a
// prompt, a history kept in a file and completion of the line's words.
//
// The terminal reader owns the terminal while it waits for a line and gives it back between
// lines, also when a signal arrives (a stopped and resumed or resized terminal is drawn
// again). A wait that a signal cuts short ends the input when the console's stop check says
// a stop was asked for, so the console loop can end cleanly; without a check, the signal's
// own action applies. Only one terminal reader should wait at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The words that may stand where the last word of `line` (the text before the cursor) is
// typed; the reader keeps those that begin with what is typed.
using Completer = std::function<std::vector<std::string>(std::string_view line)>;

class LineReader {
 public:
  virtual ~LineReader() = default;
  // The next line, without its line end; nothing at the end of the input.
  [[nodiscard]] virtual std::optional<std::string> read_line() = 0;
  // Whether a person types the lines at a terminal (and sees them as typed).
  [[nodiscard]] virtual bool interactive() const = 0;
  // What completion offers from now on; a stream reader has no use for it.
  virtual void set_completer(const Completer& completer) { static_cast<void>(completer); }
  // Whether a signal asked the console to stop; a stream reader has no use for it.
  virtual void set_stop_check(const std::function<bool()>& stopped) { static_cast<void>(stopped); }
};

// Lines of a stream, as they are.
class StreamLineReader : public LineReader {
 public:
  explicit StreamLineReader(std::istream& in) : in_(in) {}
  [[nodiscard]] std::optional<std::string> read_line() override;
  [[nodiscard]] bool interactive() const override { return false; }

 private:
  std::istream& in_;
};

// The history files of the two consoles, in the data folder.
inline constexpr std::string_view play_history_file = "play_history";
inline constexpr std::string_view menu_history_file = "menu_history";

struct TerminalSetup {
  std::string prompt;
  std::filesystem::path history_file;  // read at start, written after every line
};

// The terminal reader on standard input and output. Use it only when both are terminals.
[[nodiscard]] std::unique_ptr<LineReader> make_terminal_reader(TerminalSetup setup);

// The candidates of `words` that begin with `typed`, in their order, and the longest text
// that all of them begin with (`typed` itself when they share no more).
struct Completion {
  std::vector<std::string> candidates;
  std::string common;
};
[[nodiscard]] Completion complete_word(std::string_view typed,
                                       const std::vector<std::string>& words);

}  // namespace cli
