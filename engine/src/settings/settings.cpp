#include "engine/settings.hpp"

#include <algorithm>
#include <map>
#include <variant>

#include "engine/core.hpp"
#include "engine/files.hpp"

namespace engine {

namespace {

constexpr std::string_view long_mark = R"(""")";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Whether the reader gives the key back from a `key = value` line.
bool writable_key(const std::string& key) {
  return !key.empty() && trim(key) == key && key.find('=') == std::string::npos &&
         key.find('\n') == std::string::npos && key.front() != '#';
}

// The line(s) of one setting, or why the reader would not give it back. A value that a
// one-line `key = value` would change (a line end, surrounding blanks that the reader trims,
// or the long mark alone) goes between long marks, whose lines the reader keeps as they are,
// but for a line end before a line end, which it drops, and a line that is the long mark.
Result<std::string> entry_text(const std::string& key, const std::string& value) {
  using R = Result<std::string>;
  if (!writable_key(key)) {
    return R::failure("the key \"" + escape_control_chars(key) + "\" cannot be written");
  }
  if (value.find('\n') == std::string::npos && trim(value) == value && value != long_mark) {
    return R(key + (value.empty() ? " =" : " = ") + value);
  }
  for (const std::string& line : split(value, '\n')) {
    if (ends_with(line, "\r") || trim(line) == long_mark) {
      return R::failure("the value of \"" + key + "\" cannot be written so that it reads back");
    }
  }
  return R(key + " = " + std::string(long_mark) + "\n" + value + "\n" + std::string(long_mark));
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
  if (const auto it = values_.find(key); it != values_.end()) return it->second;
  if (const auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return std::nullopt;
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

void Settings::set_default(const std::string& key, std::string value) {
  defaults_[key] = std::move(value);
}

std::optional<bool> Settings::get_bool(const std::string& key) const {
  const std::optional<std::string> text = get(key);
  if (!text) return std::nullopt;
  return text_is_true(*text);
}

bool Settings::get_bool_or(const std::string& key, bool fallback) const {
  return get_bool(key).value_or(fallback);
}

void Settings::set_bool(const std::string& key, bool value) {
  set(key, value ? "true" : "false");
}

Status Settings::write() {
  if (!config_path_) return Status::failure("there is no settings file to write");
  const std::filesystem::path& path = *config_path_;
  // The file as it stands gives the comments and lines to keep; one that is there but cannot
  // be read is not replaced by a file without them.
  SettingsFile file;
  auto read = read_file_bounded(path, max_settings_file);
  if (auto* text = std::get_if<std::string>(&read)) {
    file = SettingsFile::parse(*text);
  } else {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
      return Status::failure("cannot read " + path.string() + "; it is left as it is");
    }
  }
  std::vector<std::string> gone;
  for (const auto& entry : file.entries()) {
    if (values_.count(entry.first) == 0) gone.push_back(entry.first);
  }
  for (const std::string& key : gone) file.remove(key);
  for (const auto& [key, value] : values_) file.set(key, value);
  Status written = file.write(path);
  if (written) changed_ = false;
  return written;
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
  if (body.starts_with(byte_order_mark)) {
    body.remove_prefix(byte_order_mark.size());
    file.byte_order_mark_ = true;
  }
  std::vector<std::string> raw = split(body, '\n');
  if (!raw.empty() && raw.back().empty()) raw.pop_back();  // the line end of the last line
  std::vector<std::string> lines = raw;
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  const auto keep = [&](std::size_t first, std::size_t last, std::optional<std::string> key,
                        std::string value) {
    std::vector<std::string> kept(raw.begin() + static_cast<std::ptrdiff_t>(first),
                                  raw.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    file.lines_.push_back(Line{join(kept, "\n"), std::move(key), std::move(value)});
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string stripped = trim(lines[i]);
    const std::size_t eq = stripped.find('=');
    if (stripped.empty() || stripped.front() == '#' || eq == std::string::npos) {
      keep(i, i, std::nullopt, {});  // a comment, a blank or no setting
      continue;
    }
    std::string key = trim(std::string_view(stripped).substr(0, eq));
    std::string value = trim(std::string_view(stripped).substr(eq + 1));
    if (key.empty()) {
      keep(i, i, std::nullopt, {});
      continue;
    }
    std::size_t last = i;
    if (value == long_mark) {
      std::size_t end = i + 1;
      while (end < lines.size() && trim(lines[end]) != long_mark) ++end;
      if (end >= lines.size()) {
        // An unfinished value takes the rest of the file; none of it reads.
        std::vector<std::string> rest(raw.begin() + static_cast<std::ptrdiff_t>(i), raw.end());
        file.unfinished_ = join(rest, "\n");
        break;
      }
      std::vector<std::string> value_lines(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                           lines.begin() + static_cast<std::ptrdiff_t>(end));
      value = join(value_lines, "\n");
      last = end;
    }
    keep(i, last, key, value);
    file.set_entry(key, std::move(value));
    i = last;
  }
  return file;
}

std::optional<std::string> SettingsFile::get(const std::string& key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

void SettingsFile::set_entry(const std::string& key, std::string value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

void SettingsFile::set(const std::string& key, std::string value) {
  set_entry(key, std::move(value));
}

void SettingsFile::remove(const std::string& key) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
}

Result<std::string> SettingsFile::to_text() const {
  using R = Result<std::string>;
  std::string text(byte_order_mark_ ? byte_order_mark : "");
  // Which line of each key the reader takes: its last one.
  std::map<std::string, std::size_t> last_line;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].key) last_line[*lines_[i].key] = i;
  }
  const auto append = [&](const Result<std::string>& lines) {
    text += *lines;
    text += '\n';
  };
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    std::optional<std::string> value;
    if (line.key) value = get(*line.key);
    if (line.key && !value) continue;  // removed: every line of the key goes
    if (!line.key || last_line[*line.key] != i || *value == line.value) {
      text += line.text;
      text += '\n';
      continue;
    }
    Result<std::string> changed = entry_text(*line.key, *value);
    if (!changed) return R::failure(changed.error());
    append(changed);
  }
  for (const auto& [key, value] : entries_) {
    if (last_line.count(key) != 0) continue;
    Result<std::string> added = entry_text(key, value);
    if (!added) return R::failure(added.error());
    append(added);
  }
  if (!unfinished_.empty()) {
    text += unfinished_;
    text += '\n';
  }
  // What is kept as it was may still read differently in its new company (a key moved to the
  // head of a file behind a byte-order mark, say): the text must give back every entry.
  auto sorted = [](std::vector<std::pair<std::string, std::string>> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  if (sorted(parse(text).entries_) != sorted(entries_)) {
    return R::failure("the settings cannot be written so that they read back as they are");
  }
  return R(std::move(text));
}

Status SettingsFile::write(const std::filesystem::path& path) const {
  Result<std::string> text = to_text();
  if (!text) return Status::failure("cannot write " + path.string() + ": " + text.error());
  return write_file_atomic(path, *text);
}

}  // namespace engine
