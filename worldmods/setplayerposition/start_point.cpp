/*
 * Turns the settings file in a mod folder into a position. The coordinates are read in the order
 * x, y, z and the first one that fails ends the work, so the caller gets either three finite
 * numbers or a single message that names the file.
 */
#include "worldmods/setplayerposition/start_point.hpp"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include "engine/settings.hpp"

namespace setplayerposition {

namespace {

// One coordinate, or the reason it cannot be used.
engine::Result<double> read_coordinate(const engine::SettingsFile& file, const std::string& key,
                                       const std::string& where) {
  const std::optional<std::string> text = file.get(key);
  if (!text) return engine::Result<double>::failure(where + " has no '" + key + "'");
  const std::optional<double> value = engine::to_number(*text);
  // Finiteness is tested separately, so an infinity or NaN is refused even where the text converts
  // to a number.
  if (!value || !std::isfinite(*value)) {
    return engine::Result<double>::failure(where + ": '" + key + "' is not a number: \"" + *text +
                                           "\"");
  }
  return *value;
}

}  // namespace

engine::Result<engine::Vec3> read_start_point(const std::filesystem::path& mod_dir) {
  const std::filesystem::path file_path = mod_dir / start_point_file;
  const std::string where = "'" + file_path.string() + "'";
  // Opened only to test that it can be read, so a missing file is reported as such before a key is
  // looked up.
  if (!std::ifstream(file_path).is_open()) {
    return engine::Result<engine::Vec3>::failure("cannot read " + where);
  }
  const engine::SettingsFile file = engine::SettingsFile::read(file_path);
  engine::Result<double> x = read_coordinate(file, "x", where);
  if (!x) return engine::Result<engine::Vec3>::failure(x.error());
  engine::Result<double> y = read_coordinate(file, "y", where);
  if (!y) return engine::Result<engine::Vec3>::failure(y.error());
  engine::Result<double> z = read_coordinate(file, "z", where);
  if (!z) return engine::Result<engine::Vec3>::failure(z.error());
  return engine::Vec3{*x, *y, *z};
}

}  // namespace setplayerposition
