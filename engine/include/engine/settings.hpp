// The process's one settings store, and the reader of settings files (game.conf, mod.conf,
// world.conf). The store never writes a log line, however often it is used.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Whether a text reads as true under the engine's boolean reading: "true", "yes", "on"
// (any letter case) or a number other than 0. Everything else reads as false.
[[nodiscard]] bool text_is_true(const std::string& text);

class Settings {
 public:
  // A key that is not set gives nothing (never "" and never a default).
  [[nodiscard]] std::optional<std::string> get(const std::string& key) const;
  // Takes effect at once for every later reader; does not write the file.
  void set(const std::string& key, std::string value);
  void remove(const std::string& key);
  // The engine's boolean reading: nothing when unset.
  [[nodiscard]] std::optional<bool> get_bool(const std::string& key) const;
  [[nodiscard]] bool get_bool_or(const std::string& key, bool fallback) const;
  // Writes "true" or "false".
  void set_bool(const std::string& key, bool value);

  // The configuration file that write() writes; none until set.
  void set_config_path(std::filesystem::path path) { config_path_ = std::move(path); }
  [[nodiscard]] const std::optional<std::filesystem::path>& config_path() const {
    return config_path_;
  }
  // Writes every key as `key = value` lines, atomically (an interrupted write leaves the old
  // file whole); false when there is no path or it fails. A write that succeeds counts as
  // saving every change.
  bool write();
  // Whether a value was set to something new or removed since the store was made, last
  // written, or marked saved.
  [[nodiscard]] bool changed() const { return changed_; }
  void mark_saved() { changed_ = false; }
  // Reads `key = value` lines of a file into the store; false when the file cannot be read.
  bool read_file(const std::filesystem::path& path);

  [[nodiscard]] const std::map<std::string, std::string>& all() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  std::optional<std::filesystem::path> config_path_;
  bool changed_ = false;
};

// A settings file read once: `key = value` lines, "#" comments, blank lines ignored. A value
// may span lines between `"""` marks. A missing or unreadable file reads as empty.
class SettingsFile {
 public:
  [[nodiscard]] static SettingsFile read(const std::filesystem::path& path);
  [[nodiscard]] static SettingsFile parse(const std::string& text);
  [[nodiscard]] std::optional<std::string> get(const std::string& key) const;
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& entries() const {
    return entries_;
  }
  void set(const std::string& key, std::string value);
  // The file's text, in entry order.
  [[nodiscard]] std::string to_text() const;
  bool write(const std::filesystem::path& path) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace engine
