// The settings file of the data folder, quillanth.conf: read into the process's settings
// store when a command starts, and written back when it ends if a setting changed, so that
// what the menu or a game sets lasts. The write goes through the store's atomic write. A
// path that holds something the command cannot read (a folder, an unreadable file) is
// reported at start and never written over.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "engine/settings.hpp"

namespace cli {

inline constexpr std::string_view settings_file_name = "quillanth.conf";

struct SettingsFile {
  std::filesystem::path path;
  bool writable = true;  // false when what stands there could not be read
};

// Reads <data>/quillanth.conf into the store when it exists and makes it the store's
// configuration file; a file that cannot be read is reported on `err` as
// "quillanth: cannot read PATH (REASON); WITHOUT", leaving the store as it was.
[[nodiscard]] SettingsFile open_settings_file(engine::Settings& settings,
                                              const std::filesystem::path& data, std::ostream& err,
                                              std::string_view without);

// Writes the store back when it changed since it was read; a failure is reported on `err`.
void close_settings_file(engine::Settings& settings, const SettingsFile& file, std::ostream& err);

}  // namespace cli
