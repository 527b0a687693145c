// The table and its layout: the first module of the inventory mod. It creates `trovelle`
// with the layout the setting "trovelle_lite" chooses (read once, here), the translator and
// the home file's path, and turns the creative-inventory mod's form setter into one that does
// nothing. Also the text helpers every module uses to translate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"
#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

// The normal layout, and the lite one that the app's phone form needs.
[[nodiscard]] Layout normal_layout();
[[nodiscard]] Layout lite_layout();

// Creates the table in the environment's globals; it must not exist yet.
TrovelleTable& create_trovelle_table(engine::ScriptEnv& env);

// When the creative-inventory mod is loaded, its form setter does nothing from now on.
void neuter_creative_inventory(engine::ScriptEnv& env);

// Replaces each "%s", from the left, by the next argument; a "%s" without one stays.
[[nodiscard]] std::string fill_placeholders(std::string_view text,
                                            const std::vector<std::string>& args);

// A text through the table's translator, then its "%s" filled.
[[nodiscard]] std::string translated(const TrovelleTable& table, const std::string& text,
                                     const std::vector<std::string>& args = {});

// A player's entry of a per-player field, or the fallback when there is none.
template <class Map, class T>
[[nodiscard]] T value_of(const Map& map, const std::string& player_name, T fallback) {
  const auto it = map.find(player_name);
  return it == map.end() ? fallback : it->second;
}

// Plays a sound to that player alone.
void play_to(const TrovelleTable& table, const engine::Player& player, const std::string& sound,
             double gain = 1.0);

// The page last built for the player; "" before the first.
[[nodiscard]] std::string page_of(const TrovelleTable& table, const std::string& player_name);
// Draws the player's screen again with that page.
void redraw(TrovelleTable& table, engine::Player& player);

// The records of an item in a direction ("recipe" or "usage"); nullptr when there are none
// or the direction is neither.
[[nodiscard]] const CraftList* records_for(const TrovelleTable& table, const std::string& direction,
                                           const std::string& item);

}  // namespace quillanth::trovelle
