// The process's one settings store, and the reader of settings files (game.conf, mod.conf,
// world.conf). The store never writes a log line, however often it is used.
//
// The store has two layers: the values that were set (the user's file, the running changes)
// and the defaults a game ships. A read answers the value that was set, else the default; only
// set values are listed by all() and written by write(), so a default never reaches the
// user's file.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.hpp"

namespace engine {

// Whether a text reads as true under the engine's boolean reading: "true", "yes", "on"
// (any letter case) or a number other than 0. Everything else reads as false.
[[nodiscard]] bool text_is_true(const std::string& text);

class Settings {
 public:
  // The value that was set, else the key's default; nothing when it has neither (never "").
  [[nodiscard]] std::optional<std::string> get(const std::string& key) const;
  // Takes effect at once for every later reader; does not write the file.
  void set(const std::string& key, std::string value);
  // Removes the set value; the key's default, if any, answers again.
  void remove(const std::string& key);
  // The value a key reads as while nothing is set for it.
  void set_default(const std::string& key, std::string value);
  // The engine's boolean reading of get(): nothing when the key has no value and no default.
  [[nodiscard]] std::optional<bool> get_bool(const std::string& key) const;
  [[nodiscard]] bool get_bool_or(const std::string& key, bool fallback) const;
  // Writes "true" or "false".
  void set_bool(const std::string& key, bool value);

  // The configuration file that write() writes; none until set.
  void set_config_path(std::filesystem::path path) { config_path_ = std::move(path); }
  [[nodiscard]] const std::optional<std::filesystem::path>& config_path() const {
    return config_path_;
  }
  // Writes every key into the configuration file: its comments and the lines it cannot read
  // stay in their place, a key that is no longer set loses its line, a changed key's line is
  // rewritten and new keys follow in key order. Refused (nothing written) when there is no
  // path, the file there cannot be read, or a key or value would not read back as it is. A
  // write that succeeds counts as saving every change.
  Status write();
  // Whether a value was set to something new or removed since the store was made, last
  // written, or marked saved.
  [[nodiscard]] bool changed() const { return changed_; }
  void mark_saved() { changed_ = false; }
  // Reads `key = value` lines of a file into the store; false when the file cannot be read.
  bool read_file(const std::filesystem::path& path);

  // The values that were set; defaults are not among them.
  [[nodiscard]] const std::map<std::string, std::string>& all() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, std::string> defaults_;
  std::optional<std::filesystem::path> config_path_;
  bool changed_ = false;
};

// A settings file read once: `key = value` lines, "#" comments, blank lines ignored. A value
// may span lines between `"""` marks; one whose closing mark is missing, and every line after
// it, reads as nothing. A missing or unreadable file reads as empty. A key given twice reads
// as its last value.
//
// Written back, the file keeps every line as it was read (comments, blank lines and lines
// that do not read included) except the lines of keys that were changed or removed; new keys
// follow the last readable line. A key or value that would not read back as it is (a key
// with "=" or a line end, a value line that is the long mark itself, and the like) is
// refused: the text is an error and nothing is written.
class SettingsFile {
 public:
  [[nodiscard]] static SettingsFile read(const std::filesystem::path& path);
  [[nodiscard]] static SettingsFile parse(const std::string& text);
  [[nodiscard]] std::optional<std::string> get(const std::string& key) const;
  // Every key once, in the order of first appearance, with the value it reads as.
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& entries() const {
    return entries_;
  }
  void set(const std::string& key, std::string value);
  void remove(const std::string& key);
  // The file's text, or why it cannot be written.
  [[nodiscard]] Result<std::string> to_text() const;
  // Writes to_text() with write_file_atomic.
  Status write(const std::filesystem::path& path) const;

 private:
  void set_entry(const std::string& key, std::string value);

  // A line as read (a long value's lines together), without its final line end.
  struct Line {
    std::string text;
    std::optional<std::string> key;  // nothing for a comment, a blank or an unreadable line
    std::string value;               // what a key's line reads as
  };

  std::vector<Line> lines_;
  // The text from an unfinished long value to the end, kept after every line and new key.
  std::string unfinished_;
  bool byte_order_mark_ = false;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace engine
