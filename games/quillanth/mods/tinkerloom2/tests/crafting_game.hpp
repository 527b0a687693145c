// Games for the crafting mod's tests: the shipped game folder, and small games of the base
// mod, the crafting mod and test mods loaded after it; readers for what the registry and the
// engine's native store hold.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/craft.hpp"
#include "engine/items.hpp"
#include "engine/mods.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace crafting_tests {

using Settings = std::map<std::string, std::string>;

// The settings key of one of the mod's switches.
inline std::string switch_key(const std::string& name) {
  return "crafting_" + name;
}

// The shipped game: every mod of games/quillanth in its real load order.
inline testkit::TestGameOptions shipped_game(Settings settings = {}) {
  testkit::TestGameOptions options = quillanth::game_kit::game_options({});
  options.game_dir = std::filesystem::path(QUILLANTH_ROOT) / "games" / "quillanth";
  options.settings = std::move(settings);
  return options;
}

// The base mod and the crafting mod, then the given mods (each depending on "crafting"),
// whose code comes from `extra` added to the game's catalogue.
inline testkit::TestGameOptions small_game(Settings settings = {},
                                           const engine::ModCatalogue& extra = {}) {
  std::vector<testkit::TestMod> mods{{"default", {}, {}}, {"crafting", {"default"}, {}}};
  for (const engine::ModEntry& entry : extra)
    mods.push_back({std::string(entry.name), {"crafting"}, {}});
  testkit::TestGameOptions options = quillanth::game_kit::game_options(std::move(mods));
  options.mods.insert(options.mods.end(), extra.begin(), extra.end());
  options.settings = std::move(settings);
  return options;
}

inline quillanth::crafting::CraftingMod& crafting_of(testkit::TestGame& game) {
  return quillanth::crafting::crafting_mod(game.env());
}

// The records of a craft type; none when the type does not exist.
inline std::vector<quillanth::crafting::RecipePtr> records(testkit::TestGame& game,
                                                           const std::string& craft_type) {
  const auto& types = crafting_of(game).type;
  auto info = types.find(craft_type);
  return info == types.end() ? std::vector<quillanth::crafting::RecipePtr>{} : info->second.recipes;
}

// How many records of the type give the item.
inline int giving(testkit::TestGame& game, const std::string& craft_type, const std::string& item) {
  int n = 0;
  for (const auto& record : records(game, craft_type)) {
    n += record->output && record->output->contains(item) ? 1 : 0;
  }
  return n;
}

// The native store's records whose output item name is the item.
inline int native_giving(testkit::TestGame& game, const std::string& item) {
  int n = 0;
  for (const engine::CraftDef& def : game.server().recipes().records()) {
    n += engine::output_item_name(def.output) == item ? 1 : 0;
  }
  return n;
}

// Log lines at a level that contain the text.
inline std::vector<std::string> lines_with(const testkit::TestGame& game, engine::LogLevel level,
                                           const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : game.log_lines(level)) {
    if (engine::contains_text(line, text)) found.push_back(line);
  }
  return found;
}

using quillanth::game_kit::stacks_of;

}  // namespace crafting_tests
