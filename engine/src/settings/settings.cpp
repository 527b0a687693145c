#include "engine/settings.hpp"

#include <variant>

#include "engine/core.hpp"
#include "engine/files.hpp"

namespace engine {

namespace {

constexpr std::string_view long_mark = R"(""")";

// A value that would not read back from a one-line `key = value` (a newline, surrounding
// whitespace that the reader trims, or text starting with the long mark) is written between
// long marks. A value with a line that is the long mark itself cannot be written that way
// either; it is rare enough to accept that it reads back cut at that line.
bool needs_long_form(const std::string& value) {
  if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos) return true;
  if (!value.empty() && (trim(value).size() != value.size())) return true;
  return starts_with(value, long_mark);
}

// A key that the reader could not give back is left out of the file rather than written
// in a way that would read as something else.
bool writable_key(const std::string& key) {
  return !key.empty() && trim(key) == key && key.find('=') == std::string::npos &&
         key.find('\n') == std::string::npos && key.find('\r') == std::string::npos &&
         key.front() != '#';
}

void append_entry(std::string& out, const std::string& key, const std::string& value) {
  if (!writable_key(key)) return;
  out += key;
  if (needs_long_form(value)) {
    out += " = ";
    out += long_mark;
    out += '\n';
    out += value;
    out += '\n';
    out += long_mark;
    out += '\n';
  } else {
    out += value.empty() ? " =" : " = ";
    out += value;
    out += '\n';
  }
}

// Larger than any settings file a person or the app writes.
constexpr std::uintmax_t max_settings_file = 16u << 20;

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto read = read_file_bounded(path, max_settings_file);
  if (auto* text = std::get_if<std::string>(&read)) return std::move(*text);
  return std::nullopt;
}

}  // namespace

bool text_is_true(const std::string& text) {
  const std::string lower = to_lower(trim(text));
  if (lower == "true" || lower == "yes" || lower == "on") return true;
  const auto number = to_number(lower);
  return number && *number != 0;
}

std::optional<std::string> Settings::get(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void Settings::set(const std::string& key, std::string value) {
  auto [it, added] = values_.try_emplace(key, value);
  if (!added && it->second == value) return;
  it->second = std::move(value);
  changed_ = true;
}

void Settings::remove(const std::string& key) {
  if (values_.erase(key) != 0) changed_ = true;
}

std::optional<bool> Settings::get_bool(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return text_is_true(it->second);
}

bool Settings::get_bool_or(const std::string& key, bool fallback) const {
  return get_bool(key).value_or(fallback);
}

void Settings::set_bool(const std::string& key, bool value) {
  set(key, value ? "true" : "false");
}

bool Settings::write() {
  if (!config_path_) return false;
  std::string text;
  for (const auto& [key, value] : values_) append_entry(text, key, value);
  if (!write_file_atomic(*config_path_, text).ok()) return false;
  changed_ = false;
  return true;
}

bool Settings::read_file(const std::filesystem::path& path) {
  const auto text = read_text(path);
  if (!text) return false;
  const SettingsFile file = SettingsFile::parse(*text);
  for (const auto& [key, value] : file.entries()) set(key, value);
  return true;
}

SettingsFile SettingsFile::read(const std::filesystem::path& path) {
  const auto text = read_text(path);
  return text ? parse(*text) : SettingsFile();
}

SettingsFile SettingsFile::parse(const std::string& text) {
  SettingsFile file;
  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);  // a byte-order mark
  std::vector<std::string> lines = split(body, '\n');
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string stripped = trim(lines[i]);
    if (stripped.empty() || stripped.front() == '#') continue;
    const std::size_t eq = stripped.find('=');
    if (eq == std::string::npos) continue;  // not a setting; skipped
    std::string key = trim(std::string_view(stripped).substr(0, eq));
    std::string value = trim(std::string_view(stripped).substr(eq + 1));
    if (key.empty()) continue;
    if (value == long_mark) {
      std::vector<std::string> value_lines;
      std::size_t end = i + 1;
      while (end < lines.size() && trim(lines[end]) != long_mark) ++end;
      if (end >= lines.size()) break;  // an unterminated value takes the rest; it is refused
      for (std::size_t j = i + 1; j < end; ++j) value_lines.push_back(lines[j]);
      value = join(value_lines, "\n");
      i = end;
    }
    file.set(key, std::move(value));
  }
  return file;
}

std::optional<std::string> SettingsFile::get(const std::string& key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

void SettingsFile::set(const std::string& key, std::string value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

std::string SettingsFile::to_text() const {
  std::string text;
  for (const auto& [key, value] : entries_) append_entry(text, key, value);
  return text;
}

bool SettingsFile::write(const std::filesystem::path& path) const {
  return write_file_atomic(path, to_text()).ok();
}

}  // namespace engine
