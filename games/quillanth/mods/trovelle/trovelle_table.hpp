// The inventory mod's public table `trovelle`, kept in the game environment's globals under
// "trovelle", its records, and the interfaces of the optional outside mods it looks up.
//
// init.cpp creates the table as the first step of the mod's loading; each module then fills
// its part (see init.cpp for the order). The table lives as long as the game environment and
// holds everything in memory: nothing of it is saved but the homes (registration module).
//
// Per-player fields are maps keyed by player name; the join set-up (callbacks.cpp) resets a
// player's entries and nothing removes them when the player leaves. The recipe index
// (`crafts_for`), the item list and the group index are built once, when every mod has
// loaded, and do not change afterwards. Craft records are shared: a record that makes one
// item and uses others stands once in `recipe` and once per ingredient item in `usage`.
//
// Operations are std::function members, looked up at every call, so a later mod may replace
// one. Functions that take a player take a pointer; a null player is the "no player" case
// that each operation answers as its comment says.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/items.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "engine/value.hpp"
#include "engine/vec.hpp"

namespace quillanth::trovelle {

// The name of the table in the environment's globals, and the mod's run-time name.
inline constexpr const char* table_name = "trovelle";

// The optional outside mods, by the globals they define.
inline constexpr const char* translation_global = "translation";
inline constexpr const char* creative_inventory_global = "creative_inventory";
inline constexpr const char* stashery_mod = "stashery";

// The game's translation mod: a getter that gives a mod's translator (a text in, its
// translation out). The inventory mod fills "%s" afterwards.
struct TranslationTable {
  std::function<std::function<std::string(const std::string&)>(const std::string& mod)> getter{};
};

// The game's creative-inventory mod; the inventory mod replaces its operation that sets a
// player's creative inventory form with one that does nothing.
struct CreativeInventoryTable {
  std::function<void(engine::Player&)> set_creative_form{};
};

// Item-definition fields (engine::ItemDef::extra) that the refill slot reads. A value of
// another type counts as absent; an absent `wear_represents` reads as "mechanical_wear".
inline constexpr const char* on_refill_field = "on_refill";
inline constexpr const char* wear_represents_field = "wear_represents";
using RefillFn = std::function<engine::ItemStack(const engine::ItemStack&)>;

// One recipe of the index.
struct CraftRecord {
  // The key into `registered_craft_types`: "normal", "cooking" or another kind's type text.
  std::string type{};
  // "name count", the name resolved through aliases.
  std::string output{};
  // The cells as one flat list: row y, column x (from 1) at (y - 1) * w + x of the shaped
  // width w; "" is an empty cell, "group:a[,b]" any item of the groups.
  std::vector<std::string> items{};
  // Columns of a shaped recipe; 0 for a shapeless one, 1 for cooking.
  int width = 0;
};
using CraftRecordPtr = std::shared_ptr<const CraftRecord>;
using CraftList = std::vector<CraftRecordPtr>;
// Item name -> records, in registration order. Read by name only; nothing walks it in order.
using CraftIndex = std::unordered_map<std::string, CraftList>;

// Hashes a name given as a string or a view, so a view needs no copy to look one up.
struct NameHash {
  using is_transparent = void;
  [[nodiscard]] std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};
// Group name -> its members. Read by name only; nothing walks it in order.
using GroupMembers =
    std::unordered_map<std::string, std::vector<std::string>, NameHash, std::equal_to<>>;

struct CraftsFor {
  CraftIndex recipe{};  // the records that make the item
  CraftIndex usage{};   // the records that use it, each once per item
};

struct DisplaySize {
  int width = 3;
  int height = 3;
};

// How the craft guide draws the records of one craft type.
struct CraftType {
  std::string description{};
  std::optional<std::string> icon{};
  int width = 3;
  int height = 3;
  // Used instead of width and height when set.
  std::function<DisplaySize(const CraftRecord&)> dynamic_display_size{};
  // The shaped width that indexes `items`; the display width when unset.
  std::function<int(const CraftRecord&)> get_shaped_craft_width{};
  // Made in the player's craft grid: the guide offers its move-to-grid buttons.
  bool uses_crafting_grid = false;
};

// What a caller of craft_type_defaults fixes; every field left unset takes its default.
struct CraftTypeOptions {
  std::optional<std::string> description{};
  std::optional<std::string> icon{};
  std::optional<int> width{};
  std::optional<int> height{};
  std::optional<bool> uses_crafting_grid{};
};

// A button of the row.
struct ButtonDef {
  std::string type = "image";  // only "image" buttons are drawn
  std::string image{};
  std::string tooltip{};  // already translated
  // Run when the button is pressed; register_button gives one that shows the page of the
  // button's name when it is unset.
  std::function<void(engine::Player&)> action{};
  std::string name{};  // set by register_button; the button's field name
};

// What a page's builder gives; a flag left unset counts as true.
struct PageResult {
  std::string formspec{};
  std::optional<bool> draw_inventory{};  // false hides the player's main list
  std::optional<bool> draw_item_list{};  // false hides the item list, paging and search
};

struct PageDef {
  std::function<PageResult(engine::Player&)> get_formspec{};
};

// An item that stands for a group.
struct GroupItem {
  std::optional<std::string> item{};  // the first member in registration order; none if empty
  bool sole = false;                  // the group has exactly one member
};

// The positions that differ between the normal and the lite layout.
struct Layout {
  int pagecols = 8;
  int pagerows = 10;
  double page_y = 0;
  double formspec_y = 1;
  double main_button_x = 0;
  double main_button_y = 9;
  double craft_result_x = 0.3;
  double craft_result_y = 0.5;
  double form_header_y = 0;
  int items_per_page = 80;
  double form_width = 14;
  double form_height = 10;
};

struct TrovelleTable {
  explicit TrovelleTable(engine::ScriptEnv& game_env) : env(game_env) {}

  // The game environment the mod was loaded into; it outlives the table.
  engine::ScriptEnv& env;
  [[nodiscard]] engine::Server& server() const;
  [[nodiscard]] const engine::Registry& registry() const;
  [[nodiscard]] engine::Log& log() const;

  // Per player, by name.
  std::map<std::string, std::string, std::less<>> activefilter{};  // as given, not lower-cased
  std::map<std::string, std::string, std::less<>> active_search_direction{};
  std::map<std::string, int, std::less<>> alternate{};  // from 1
  std::map<std::string, std::string, std::less<>> current_page{};
  std::map<std::string, std::string, std::less<>> current_searchbox{};
  std::map<std::string, int, std::less<>> current_index{};  // from 1
  std::map<std::string, std::optional<std::string>, std::less<>> current_item{};
  std::map<std::string, std::string, std::less<>> current_craft_direction{};
  std::map<std::string, std::vector<std::string>, std::less<>> filtered_items_list{};
  std::map<std::string, int, std::less<>> filtered_items_list_size{};
  // A table of the player's own, emptied at each join; nothing here reads it.
  std::map<std::string, std::map<std::string, engine::Value>, std::less<>> players{};

  // Shared.
  std::map<std::string, CraftType, std::less<>> registered_craft_types{};
  CraftsFor crafts_for{};
  std::vector<std::string> items_list{};
  int items_list_size = 0;
  std::map<std::string, PageDef, std::less<>> pages{};
  std::vector<ButtonDef> buttons{};  // the row follows this order
  std::map<std::string, engine::Vec3, std::less<>> home_pos{};
  // The world folder's "trovelle_home.home"; "" for a game without a world folder, whose
  // homes stay in memory.
  std::string home_filename{};
  std::string default_ = "craft";  // the page set at join
  std::function<std::string(const std::string&)> gettext{};
  bool lite_mode = false;
  Layout layout{};
  // The groups module's index: group name -> the items rated above 0 in it, in registration
  // order.
  GroupMembers group_members{};
  // The outside modules that loaded beyond the fixed ones ("bags", "item_names",
  // "waypoints"), in load order.
  std::vector<std::string> extra_modules{};

  // Name encoding for field names (form_builder.cpp).
  std::function<std::string(std::string_view text)> mangle_for_formspec{};
  std::function<std::string(std::string_view text)> demangle_for_formspec{};
  // The screen for a player and page name; "" without a player or for an unknown page.
  std::function<std::string(engine::Player* player, const std::string& page)> get_formspec{};
  // Sets the player's inventory form to get_formspec; does nothing without a player.
  std::function<void(engine::Player* player, const std::string& page)> set_inventory_formspec{};
  // Rebuilds the player's item list and redraws; false without a player.
  std::function<bool(engine::Player* player, const std::string& filter,
                     const std::string& direction)>
      apply_filter{};
  // Every item carrying one of the comma-separated groups with any rating, once per group.
  std::function<std::vector<std::string>(const std::string& groups)> items_in_group{};
  // Merges and sorts the "main" list; leaves it unchanged when the stacks would not fit.
  std::function<void(engine::Inventory& inventory)> sort_inventory{};

  // Registration module.
  std::function<void(const std::string& name, ButtonDef def)> register_button{};
  std::function<void(const std::string& name, PageDef def)> register_page{};
  std::function<bool(const std::string& player_name)> is_creative{};
  std::function<void(engine::Player& player, const engine::Vec3& pos)> set_home{};
  // Leaves the player where they stand when no home is stored.
  std::function<void(engine::Player& player)> go_home{};
  std::function<CraftType(const std::string& type, const CraftTypeOptions& options)>
      craft_type_defaults{};

  // Groups module: the record of a group name ("a" or "a,b": every group named).
  std::function<GroupItem(const std::string& group)> get_group_item{};

  // An item image button for a stack with a count label (craft_page.cpp).
  std::function<std::string(double x, double y, double w, double h, const std::string& prefix,
                            const engine::ItemStack& stack)>
      stack_image_button{};
};

// The table, or nullptr before the inventory mod has started loading.
[[nodiscard]] inline TrovelleTable* find_trovelle_table(const engine::ScriptEnv& env) {
  return env.globals().get<TrovelleTable>(table_name);
}

// The table for a caller that depends on the inventory mod: its absence is a broken contract.
[[nodiscard]] inline TrovelleTable& trovelle_table(const engine::ScriptEnv& env) {
  TrovelleTable* table = find_trovelle_table(env);
  ENGINE_ASSERT(table != nullptr);
  return *table;
}

}  // namespace quillanth::trovelle
