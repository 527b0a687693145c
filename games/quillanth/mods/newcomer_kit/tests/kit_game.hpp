// A game of quillanth with the base mod and the starter kit, the kit's switch set to the
// given text or left unset, for the starter kit's tests.
#pragma once

#include <optional>
#include <string>

#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"

namespace newcomer_kit_tests {

inline testkit::TestGameOptions kit_game(const std::optional<std::string>& setting) {
  testkit::TestGameOptions options =
      quillanth::game_kit::game_options({{"default", {}, {}}, {"newcomer_kit", {"default"}, {}}});
  if (setting) options.settings = {{"newcomer_kit", *setting}};
  return options;
}

}  // namespace newcomer_kit_tests
