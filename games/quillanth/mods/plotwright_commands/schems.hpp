// The folder "schems" of the running world, where the five file commands keep their files,
// and the file-name test they all apply right after their position test.
//
// A name is used as typed inside the folder; the test keeps it there: it refuses "/", "\",
// "..", and every control byte (0x00..0x1F, 0x7F), so a name can neither leave the folder nor
// hide in a log line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/env.hpp"

namespace quillanth::plotwright_commands {

// <world>/schems for the game env runs.
[[nodiscard]] std::filesystem::path schems_folder(const engine::ScriptEnv& env);
// The full path of a file in it: <world>/schems/<name><extension>.
[[nodiscard]] std::string schems_path(const engine::ScriptEnv& env, const std::string& name,
                                      const std::string& extension);
// A path as the replies and descriptions quote it: in double quotes.
[[nodiscard]] std::string quoted(const std::string& path);
// Nothing for a usable name; else the refusal: empty_reply for an empty name, "invalid
// usage: " + name for one the test refuses.
[[nodiscard]] std::optional<std::string> name_refusal(const std::string& name,
                                                      const std::string& empty_reply);

}  // namespace quillanth::plotwright_commands
