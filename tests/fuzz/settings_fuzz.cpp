// Settings files (world.conf, game.conf, quillanth.conf): a file read and written back
// unchanged is written as it was read; a key set is read back with its value and every other
// key as it was, or refused as a whole.
//
// The input is the file's text; after a first NUL byte, a key, and after a second, its value.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/settings.hpp"
#include "fuzz_kit.hpp"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries sorted(Entries entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::text_of(data, size));
  const std::size_t key_at = input.find('\0');
  const std::string text = input.substr(0, key_at);
  engine::SettingsFile file = engine::SettingsFile::parse(text);

  const engine::Result<std::string> unchanged = file.to_text();
  fuzz::require(unchanged.ok(), "a file read is always written back");
  const bool line_end_added = !text.empty() && text.back() != '\n' && *unchanged == text + "\n";
  fuzz::require(*unchanged == text || line_end_added, "an unchanged file is written as read");

  if (key_at == std::string::npos) return 0;
  const std::size_t value_at = input.find('\0', key_at + 1);
  const std::string key = input.substr(key_at + 1, value_at - key_at - 1);
  const std::string value = value_at == std::string::npos ? "" : input.substr(value_at + 1);
  const Entries before = file.entries();
  file.set(key, value);
  const engine::Result<std::string> written = file.to_text();
  if (!written) return 0;  // refused: the key or value would not read back
  const engine::SettingsFile back = engine::SettingsFile::parse(*written);
  fuzz::require(back.get(key) == value, "the key set reads back with its value");
  Entries others = before;
  std::erase_if(others, [&](const auto& entry) { return entry.first == key; });
  Entries back_others = back.entries();
  std::erase_if(back_others, [&](const auto& entry) { return entry.first == key; });
  fuzz::require(sorted(others) == sorted(back_others), "every other key reads back as it was");
  const engine::Result<std::string> again = back.to_text();
  fuzz::require(again.ok() && *again == *written, "what was written is written again as it is");
  return 0;
}
