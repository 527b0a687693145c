/*
 * Supplies console lines from a stream or from a terminal edited through libedit. The terminal
 * reader registers itself with the editor as client data, and the static callbacks for prompt,
 * input and completion find their way back to it through self. read_line waits in el_gets, which
 * calls those callbacks, then strips the line end and records the line in the history. Completion
 * asks the console's completer for words and leaves the matching to complete_word.
 */
#include "app/line_reader.hpp"

#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <istream>
#include <system_error>

namespace cli {

// A last line without a line break is still returned; the end shows on the next call. A '\r'
// before the break stays in the line.
std::optional<std::string> StreamLineReader::read_line() {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  return line;
}

Completion complete_word(std::string_view typed, const std::vector<std::string>& words) {
  Completion result;
  for (const std::string& word : words) {
    if (word.starts_with(typed)) result.candidates.push_back(word);
  }
  if (result.candidates.empty()) {
    result.common = std::string(typed);
    return result;
  }
  // Starts from the first candidate and shortens it against each one. For "select" and "set" the
  // common text shrinks from "select" to "se".
  result.common = result.candidates.front();
  for (const std::string& candidate : result.candidates) {
    std::size_t same = 0;
    while (same < result.common.size() && same < candidate.size() &&
           result.common[same] == candidate[same]) {
      ++same;
    }
    result.common.resize(same);
  }
  return result;
}

namespace {

// The editor holds a pointer to this object, so it must stay at one address; that is why copying
// is deleted.
class TerminalLineReader : public LineReader {
 public:
  explicit TerminalLineReader(TerminalSetup setup) : setup_(std::move(setup)) {
    // Multibyte input (UTF-8 names and chat) needs the user's character type.
    std::setlocale(LC_CTYPE, "");
    history_ = history_init();
    HistEvent event{};
    // Keeps at most 1000 entries and drops a line equal to the one before it. Both are set ahead
    // of loading so that they hold for the loaded lines too.
    history(history_, &event, H_SETSIZE, 1000);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!setup_.history_file.empty()) {
      history(history_, &event, H_LOAD, setup_.history_file.c_str());
    }
    editor_ = el_init("quillanth", stdin, stdout, stderr);
    // Must precede any callback, since self reads this pointer without checking it for null.
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_PROMPT, &TerminalLineReader::prompt);
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_GETCFN, &TerminalLineReader::read_char);
    // The editor gives the terminal back before a signal's action and takes it again when
    // the process goes on.
    el_set(editor_, EL_SIGNAL, 1);
    el_set(editor_, EL_ADDFN, "quillanth-complete", "complete the word",
           &TerminalLineReader::complete);
    // Binds Tab to the function by name, so the name has to be added first.
    el_set(editor_, EL_BIND, "^I", "quillanth-complete", nullptr);
  }
  ~TerminalLineReader() override {
    // The editor was given the history, so it ends before the history does.
    el_end(editor_);
    history_end(history_);
  }
  TerminalLineReader(const TerminalLineReader&) = delete;
  TerminalLineReader& operator=(const TerminalLineReader&) = delete;

  std::optional<std::string> read_line() override {
    // Output still buffered has to appear before the prompt and the wait.
    std::fflush(stdout);
    int count = 0;
    const char* got = el_gets(editor_, &count);
    if (got == nullptr || count <= 0) {
      // At the end of the input the terminal stands after the prompt; end its line.
      std::fputc('\n', stdout);
      std::fflush(stdout);
      return std::nullopt;
    }
    // Copied because the buffer belongs to the editor and is reused by a later el_gets.
    std::string line(got, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    remember(line);
    return line;
  }
  [[nodiscard]] bool interactive() const override { return true; }
  void set_completer(const Completer& completer) override { completer_ = completer; }
  void set_stop_check(const std::function<bool()>& stopped) override { stopped_ = stopped; }

 private:
  static TerminalLineReader& self(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return *static_cast<TerminalLineReader*>(data);
  }

  static char* prompt(EditLine* editor) { return self(editor).setup_.prompt.data(); }

  // One character from standard input. A read cut short by a signal that asked for a stop
  // ends the input, where the editor's own reader would wait on; other signals (a resize, a
  // resume) let it wait on.
  static int read_char(EditLine* editor, wchar_t* out) {
    // Follows the editor's contract for a reader: 1 for a character, 0 for the end of input, -1
    // for an error.
    TerminalLineReader& reader = self(editor);
    for (;;) {
      char byte = 0;
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got == 0) return 0;
      if (got < 0) {
        if (errno == EINTR && !(reader.stopped_ && reader.stopped_())) continue;
        return -1;
      }
      wchar_t wide = 0;
      // Fed one byte at a time, with decoding_ holding the unfinished part. In a UTF-8 locale "é"
      // is C3 A9: the first byte asks for more, the second completes the character.
      const std::size_t used = std::mbrtowc(&wide, &byte, 1, &reader.decoding_);
      if (used == static_cast<std::size_t>(-2)) continue;  // more bytes of one character
      if (used == static_cast<std::size_t>(-1)) {
        // After a bad sequence the state is unspecified and must be cleared before the next byte.
        // The byte itself is passed on as its own value, so FF becomes 255.
        reader.decoding_ = std::mbstate_t{};
        wide = static_cast<unsigned char>(byte);
      }
      *out = wide;
      return 1;
    }
  }

  static unsigned char complete(EditLine* editor, int /*key*/) {
    TerminalLineReader& reader = self(editor);
    if (!reader.completer_) return CC_REFRESH_BEEP;
    const LineInfo* info = el_line(editor);
    // The editor's buffer has no terminating null, so the length comes from the cursor; text after
    // the cursor plays no part.
    const std::string before(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
    const std::size_t blank = before.find_last_of(' ');
    const std::string typed = blank == std::string::npos ? before : before.substr(blank + 1);
    const Completion found = complete_word(typed, reader.completer_(before));
    if (found.candidates.empty()) return CC_REFRESH_BEEP;
    if (found.candidates.size() == 1) {
      // A single match is finished and followed by a blank: "pre" with "press" inserts "ss ".
      const std::string rest = found.common.substr(typed.size()) + " ";
      el_insertstr(editor, rest.c_str());
      return CC_REFRESH;
    }
    // Several matches: insert what they share beyond the typed text, and list them when there is
    // nothing to add.
    if (found.common.size() > typed.size()) {
      el_insertstr(editor, found.common.substr(typed.size()).c_str());
      return CC_REFRESH;
    }
    std::string list = "\n";
    for (const std::string& candidate : found.candidates) list += candidate + "  ";
    list += "\n";
    std::fputs(list.c_str(), stdout);
    return CC_REDISPLAY;
  }

  void remember(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    HistEvent event{};
    history(history_, &event, H_ENTER, line.c_str());
    if (setup_.history_file.empty()) return;
    // Failing to make the folder is ignored, since a lost history must not stop the console.
    std::error_code ignored;
    std::filesystem::create_directories(setup_.history_file.parent_path(), ignored);
    // Writes the whole history after each line, so earlier lines survive even if the process ends
    // abruptly.
    history(history_, &event, H_SAVE, setup_.history_file.c_str());
  }

  TerminalSetup setup_;
  Completer completer_;
  std::function<bool()> stopped_;
  EditLine* editor_ = nullptr;
  History* history_ = nullptr;
  std::mbstate_t decoding_{};
};

}  // namespace

std::unique_ptr<LineReader> make_terminal_reader(TerminalSetup setup) {
  return std::make_unique<TerminalLineReader>(std::move(setup));
}

}  // namespace cli
