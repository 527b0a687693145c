// Node sound records as one readable line, so a test compares a whole record at once.
#pragma once

#include <optional>
#include <string>

#include "engine/core.hpp"
#include "engine/registry.hpp"

namespace default_tests {

inline std::string entry_text(const char* name, const std::optional<engine::SoundSpec>& entry) {
  if (!entry) return "";
  return std::string(name) + "=" + entry->name + " " + engine::num_to_string(entry->gain) + ";";
}

// "footstep=<name> <gain>;dig=...;dug=...;place=...;", absent entries left out.
inline std::string sounds_text(const engine::NodeSounds& sounds) {
  return entry_text("footstep", sounds.footstep) + entry_text("dig", sounds.dig) +
         entry_text("dug", sounds.dug) + entry_text("place", sounds.place);
}

}  // namespace default_tests
