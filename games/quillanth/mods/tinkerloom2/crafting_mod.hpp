// The crafting mod's public table `crafting`, kept in the game environment's globals under
// "crafting", and the records of its recipe registry.
//
// init.cpp creates the table as the first step of the mod's loading, with an empty registry;
// each module then fills its part: `config` the settings, `util` the registry's operations
// (util.hpp), `guide` the guide's entry point, `legacy` the saved engine registration and
// the hooks of the import. The table lives as long as the game environment and is the only
// owner of the registry, which is held in memory and rebuilt at every start.
//
// Registry records are shared: a type's `recipes` and its two indexes hold the same records
// (std::shared_ptr<const Recipe>), never copies, and a registered record never changes. A
// reader that keeps a record (a ResolvedRecipe's source) keeps it alive after a purge.
//
// Counts are 64-bit whole numbers: a count times a multiple can pass 2^31. Every map is
// ordered, so every order the registry leaves open (payers among equals, products when not
// sorted) is the key order.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/env.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/value.hpp"

namespace quillanth::crafting {

// The name of the table in the environment's globals, and the mod's run-time name.
inline constexpr const char* table_name = "crafting";

// Item name (or input key) -> count.
using CountMap = std::map<std::string, long long, std::less<>>;

// The fuel grades a furnace recipe accepts, both ends included.
struct FuelGrade {
  double min = 0;
  double max = std::numeric_limits<double>::infinity();
  friend bool operator==(const FuelGrade&, const FuelGrade&) = default;
};

// One record of the registry: a recipe, or (without `output`) a fuel.
//
// Input keys are an item name (with a colon), a bare group name ("wood"), or a multi-group
// key ("a,b": one item in every group named). Registration strips a leading "group:".
struct Recipe {
  CountMap input{};
  // What one craft gives; absent only in fuel records.
  std::optional<CountMap> output{};
  // What one craft (or one burnt fuel) gives back besides the output.
  CountMap returns{};
  std::optional<double> cooktime{};  // furnace recipes, seconds per batch
  std::optional<FuelGrade> fuel_grade{};
  std::optional<double> burntime{};  // fuels, seconds per item
  std::optional<double> grade{};     // fuels
  // Further fields a registration or the legacy-type hook adds; nil when none.
  engine::Value extra{};
  // Deep over every field, `extra` included.
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

using RecipePtr = std::shared_ptr<const Recipe>;
using RecipeIndex = std::map<std::string, std::vector<RecipePtr>, std::less<>>;

// The recipes of one craft type.
struct CraftingInfo {
  // In registration order.
  std::vector<RecipePtr> recipes{};
  // Output item name -> the recipes giving it, in registration order.
  RecipeIndex recipes_by_out{};
  // Input key -> the recipes taking it, in registration order.
  RecipeIndex recipes_by_in{};
};

// What an item list holds: each item name's total count over its stacks, and for each group
// (every group key of a present item's definition, whatever the rating) the present items in
// it. An item without a definition counts but is in no group.
struct CountList {
  CountMap items{};
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> groups{};
};

// A copy of a registered recipe whose input names only items: each group or multi-group key
// replaced by the item that pays for it (counts of keys paid by one item added together).
struct ResolvedRecipe : Recipe {
  // The registered record it was resolved from; two copies of one record share it.
  RecipePtr source{};
};

// A setting's value as its row's kind reads it (config.hpp).
using SettingValue = std::variant<bool, std::string, long long, double>;

// The mod's settings by bare name, read once while the mod loads.
struct Config {
  std::map<std::string, SettingValue, std::less<>> values{};
  // A boolean setting; a name no boolean row declared is a broken contract.
  [[nodiscard]] bool flag(std::string_view name) const;
};

// One player's place in the guide of one craft type.
struct GuidePage {
  long long output_page = 0;  // product page, from 0
  long long input_page = 0;   // recipe page, from 0
  long long selection = 0;    // the selected product's number, from 1; 0 for none
};

// The recipe guide's state, in memory only, kept for the whole run.
struct GuideState {
  // Craft type -> its products; built at the type's first drawing (or first submission) and
  // never rebuilt.
  std::map<std::string, std::vector<std::string>, std::less<>> outputs{};
  // Craft type -> player name -> page; made at 0 when first drawn or answered, kept after
  // the form closes.
  std::map<std::string, std::map<std::string, GuidePage, std::less<>>, std::less<>> playerdata{};
  // Group name or multi-group key -> the item drawn for it ("" when no item has every group
  // of a multi-group key).
  std::map<std::string, std::string, std::less<>> groups{};
};

// Maps an engine recipe kind ("normal", "cooking", "fuel") to the craft type a record is
// registered under, or nothing to leave it out; it may add fields to the record.
using LegacyTypeHook =
    std::function<std::optional<std::string>(std::string_view kind, Recipe& record)>;

struct CraftingMod {
  explicit CraftingMod(engine::ScriptEnv& game_env) : env(game_env) {}

  // The game environment the mod was loaded into; it outlives the table.
  engine::ScriptEnv& env;
  [[nodiscard]] engine::Server& server() const;
  [[nodiscard]] const engine::Registry& registry() const;
  [[nodiscard]] engine::Log& log() const;

  // Craft type -> its recipes; an entry is made by get_crafting_info and never removed.
  std::map<std::string, CraftingInfo, std::less<>> type{};
  Config config{};

  // Shows the recipe guide of a craft type to a player; does nothing with guides off.
  std::function<void(const std::string& craft_type, engine::Player& player)> show_crafting_guide{};
  // With guides on only (guide.hpp).
  std::optional<GuideState> guide{};
  // The engine's own registration into its native store, saved before the import replaces
  // the server's registration; other mods may register the native way through it.
  engine::Server::RecipeRegistration cobbleyn_register_craft{};
  LegacyTypeHook get_legacy_type{};
  // Converts the engine's recipes and fuels into the registry, clears them from the engine
  // when `clear` is on, and takes over the server's recipe registration.
  std::function<void(bool clear)> import_legacy_recipes{};
};

// Writes the reason of a registration the engine refused at "error"; nothing for a success.
void report_refusal(const CraftingMod& mod, const engine::Status& status);

// Creates the table in the environment's globals; it must not exist yet.
CraftingMod& create_crafting_mod(engine::ScriptEnv& env);

// The table, or nullptr before the crafting mod has started loading.
[[nodiscard]] inline CraftingMod* find_crafting_mod(const engine::ScriptEnv& env) {
  return env.globals().get<CraftingMod>(table_name);
}

// The table for a caller that depends on the crafting mod: its absence is a broken contract.
[[nodiscard]] inline CraftingMod& crafting_mod(const engine::ScriptEnv& env) {
  CraftingMod* mod = find_crafting_mod(env);
  ENGINE_ASSERT(mod != nullptr);
  return *mod;
}

}  // namespace quillanth::crafting
