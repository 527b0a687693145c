// The region file commands: /save, /allocate and /load.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "engine/files.hpp"
#include "engine/server.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/schems.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::invalid_region_file;
using plotwright::max_region_file_bytes;

// A region file's text, or why it is not there.
using RegionFile = std::variant<std::string, engine::ReadFailure>;

// The size limit is the one /save relies on when it declines to write a text, so saving and
// loading must keep sharing it.
RegionFile read_region_file(const std::string& path) {
  return engine::read_file_bounded(path, max_region_file_bytes);
}

// True only for the one failure that means no file could be opened. It is false for a text that
// was read and also for other read failures, which the callers report as an invalid region file
// instead.
bool cannot_open(const RegionFile& file) {
  const auto* failure = std::get_if<engine::ReadFailure>(&file);
  return failure != nullptr && *failure == engine::ReadFailure::cannot_open;
}

}  // namespace

// Nothing reaches the disk until the region, the file name and the serialization have all passed,
// so an early refusal leaves an existing file as it was.
void cmd_save(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "no region selected");
  // Comes before schems_path because the parameter becomes part of a path there.
  if (auto refusal = name_refusal(param, "invalid usage: ")) return notify(table, name, *refusal);
  const plotwright::SerializedResult saved = table.serialize(*env.server(), region->p1, region->p2);
  if (!saved) return notify(table, name, saved.error());
  const std::string path = schems_path(env, param, ".pw");
  // A text over the limit would never load again, so it is not written.
  bool written = saved->text.has_value();
  // Without a text, neither the folder nor the file is touched, and the player gets the same
  // message as for a failed write.
  if (written) {
    std::error_code ignored;  // a folder that cannot be made shows as the failed write
    std::filesystem::create_directories(schems_folder(env), ignored);
    written = engine::write_file_atomic(path, *saved->text).ok();
  }
  if (!written) return notify(table, name, "could not save file to " + quoted(path));
  notify(table, name, std::to_string(saved->count) + " nodes saved");
}

// Needs only position 1, which serves as the origin. The table is taken non-const because success
// replaces both of the player's positions.
void cmd_allocate(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<engine::NodePos> origin = position1(table, name);
  if (!origin) return notify(table, name, "no region selected");
  if (auto refusal = name_refusal(param, "invalid usage: ")) return notify(table, name, *refusal);
  const std::string path = schems_path(env, param, ".pw");
  const RegionFile file = read_region_file(path);
  if (cannot_open(file)) {
    return notify(table, name, "could not open file " + quoted(path));
  }
  const std::string* text = std::get_if<std::string>(&file);
  // The null test must come first: text is null when the file opened but could not be read, and
  // the version call dereferences it. Version 0 marks a text that is not a usable region file.
  if (text == nullptr || table.version(*env.server(), *text) == 0) {
    return notify(table, name, invalid_region_file);
  }
  // The positions are assigned only after this succeeds, so a failure leaves the player's
  // selection unchanged.
  const plotwright::MovedResult allocated = table.allocate(*env.server(), *origin, *text);
  if (!allocated) return notify(table, name, allocated.error());
  // Each position is stored before its marker is updated, since the update is given only the
  // player's name and not the new position.
  table.pos1[name] = allocated->pos1;
  table.update_marker1(name);
  table.pos2[name] = allocated->pos2;
  table.update_marker2(name);
  notify(table, name, std::to_string(allocated->count) + " nodes allocated");
}

// Places nodes relative to position 1 but, unlike /allocate, sets neither position, so the
// player's selection stays as it was.
void cmd_load(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<engine::NodePos> origin = position1(table, name);
  if (!origin) return notify(table, name, "no region selected");
  if (auto refusal = name_refusal(param, "invalid usage: ")) return notify(table, name, *refusal);
  // The first of the three paths that opens is the file; a folder or a FIFO does not open.
  RegionFile file = engine::ReadFailure::cannot_open;
  // The empty extension comes first, so a name typed in full also works: "house.pw" can open at
  // once, while "house" tries house, house.pw and house.pwm in turn. Only cannot_open moves on to
  // the next path. A file that opens but fails to read ends the search, even if a later extension
  // would have loaded.
  for (const char* extension : {"", ".pw", ".pwm"}) {
    file = read_region_file(schems_path(env, param, extension));
    if (!cannot_open(file)) break;
  }
  if (cannot_open(file)) {
    // Quotes the name as typed, since three paths were tried and no single one is at fault.
    return notify(table, name, "could not open file " + quoted(param));
  }
  const std::string* text = std::get_if<std::string>(&file);
  if (text == nullptr || table.version(*env.server(), *text) == 0) {
    return notify(table, name, invalid_region_file);
  }
  reply_count(table, name, table.deserialize(*env.server(), *origin, *text), " nodes loaded");
}

}  // namespace quillanth::plotwright_commands
