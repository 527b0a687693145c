// The two optional components the creature catalogue calls where they are loaded: a
// player-effects component, kept in the globals under "affects", and a quest component, under
// "quests". Nothing in the game defines either; the catalogue looks each up at every use and
// does without it when it is missing or lacks the operation.
#pragma once

#include <functional>
#include <string>

#include "engine/vec.hpp"

namespace quillanth::mobs {

inline constexpr const char* affects_name = "affects";
inline constexpr const char* quests_name = "quests";

// The player-effects component.
struct AffectsTable {
  // Puts the named effect ("food_poisoning") on the named player.
  std::function<void(const std::string& name, const std::string& effect)> affectPlayer{};
};

// The quest component.
struct QuestsTable {
  struct Treasure {
    // Tells the story of a treasure to the players near the position.
    std::function<void(const engine::Vec3& pos)> tell_story{};
  };
  Treasure treasure{};
};

}  // namespace quillanth::mobs
