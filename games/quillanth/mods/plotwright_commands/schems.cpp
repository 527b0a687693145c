/*
 * Builds paths inside the world's schematic folder and tests the file names typed by players; the
 * path builder does no testing of its own, so a typed name has to pass the refusal test first.
 */
#include "plotwright_commands/schems.hpp"

#include <algorithm>

#include "engine/core.hpp"

namespace quillanth::plotwright_commands {

std::filesystem::path schems_folder(const engine::ScriptEnv& env) {
  ENGINE_ASSERT(env.game().has_value());
  return env.game()->world_dir / "schems";
}

std::string schems_path(const engine::ScriptEnv& env, const std::string& name,
                        const std::string& extension) {
  return (schems_folder(env) / (name + extension)).string();
}

std::string quoted(const std::string& path) {
  return "\"" + path + "\"";
}

std::optional<std::string> name_refusal(const std::string& name, const std::string& empty_reply) {
  if (name.empty()) return empty_reply;
  const bool control = std::any_of(name.begin(), name.end(), [](char ch) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as below 0x20,
    // refusing names with UTF-8 letters.
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7f;
  });
  if (control || engine::contains_text(name, "/") || engine::contains_text(name, "\\") ||
      engine::contains_text(name, "..")) {
    return "invalid usage: " + name;
  }
  return std::nullopt;
}

}  // namespace quillanth::plotwright_commands
