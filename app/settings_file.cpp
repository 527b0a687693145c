/*
 * Ties the settings store to a file in the data folder for the length of a command. Opening points
 * the store at the path, then reads what is there. The `writable` flag it returns decides whether
 * the closing call may write.
 */
#include "app/settings_file.hpp"

#include <ostream>
#include <system_error>

namespace cli {

namespace fs = std::filesystem;

SettingsFile open_settings_file(engine::Settings& settings, const fs::path& data, std::ostream& err,
                                std::string_view without) {
  SettingsFile file{.path = data / settings_file_name};
  settings.set_config_path(file.path);
  std::error_code ec;
  const fs::file_status status = fs::status(file.path, ec);
  // Tested before `ec`, because a missing file can set `ec` too. It is no failure here: `writable`
  // stays true, so a setting changed later can still be written to this path.
  if (status.type() == fs::file_type::not_found) {
    settings.mark_saved();
    return file;
  }
  std::string reason;
  if (ec) {
    reason = ec.message();
  } else if (status.type() != fs::file_type::regular) {
    reason = "it is not a file";
  } else if (!settings.read_file(file.path)) {
    reason = "it cannot be opened";
  }
  if (!reason.empty()) {
    file.writable = false;
    err << "quillanth: cannot read " << file.path.string() << " (" << reason << "); " << without
        << "\n";
  }
  settings.mark_saved();
  return file;
}

void close_settings_file(engine::Settings& settings, const SettingsFile& file, std::ostream& err) {
  if (!file.writable || !settings.changed()) return;
  std::error_code ec;
  if (!fs::is_directory(file.path.parent_path(), ec)) {
    fs::create_directories(file.path.parent_path(), ec);
  }
  if (const engine::Status written = settings.write(); !written) {
    err << "quillanth: the settings could not be written to " << file.path.string() << ": "
        << written.error << "\n";
  }
}

}  // namespace cli
