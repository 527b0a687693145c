// Recipe records and the store that keeps them.
//
// A CraftDef is one registered recipe as written: shaped, shapeless, tool repair, cooking,
// fuel, or a kind of another type text kept as it is. The store keeps records in
// registration order; a malformed record is refused (and, through register_recipe, logged at
// "error") and never stored. Item names in records are kept as written and resolved through
// the registry's aliases only when a grid is matched, so an alias set later still counts.
//
// Matching a grid (craft_query):
// - a cell text matches a stack whose name equals the text (so a query for the text
//   "group:sand" finds the recipe written with it), an item the text names through an alias,
//   or, for "group:a,b", an item with a non-zero rating in every group named;
// - shaped: the grid's occupied cells and the pattern's filled cells, both shifted to the top
//   left, must cover the same cells and match one by one; a pattern is never mirrored;
// - shapeless: the occupied cells must match the inputs one to one, in any arrangement;
// - a recipe that matches every cell by name wins over one that needs a group; among equals
//   the first registered wins; tool repair is tried last;
// - one item is used per occupied cell; a cell emptied that way takes the recipe's
//   replacement for its item, and a replacement with no room there is handed back in the
//   result's replacements.
// Tool repair joins exactly two stacks of one tool: the result's remaining durability
// (65535 - wear) is the sum of the two remaining durabilities minus
// additional_wear x 65535 (rounded), capped at a new tool's; a negative additional wear is a
// bonus (-0.02 adds 2 %). A repair that would leave nothing of the tool is not offered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core.hpp"
#include "engine/items.hpp"
#include "engine/log.hpp"
#include "engine/value.hpp"

namespace engine {

class Player;
class Registry;

enum class CraftKind { shaped, shapeless, toolrepair, cooking, fuel, other };

// "shaped", "shapeless", "toolrepair", "cooking", "fuel"; "other" for the rest.
[[nodiscard]] std::string_view craft_kind_text(CraftKind kind);
// The kind a type text names: "" and "shaped" are shaped; unknown texts are other.
[[nodiscard]] CraftKind craft_kind_from_text(std::string_view type);

struct CraftDef {
  CraftKind kind = CraftKind::shaped;
  // The type text as registered; for kind other it is what the record is known by.
  std::string type{};
  // Item text "name [count]" (shaped, shapeless, cooking).
  std::string output{};
  // Shaped: rows of cell texts ("" empty, "group:x" any item of a group).
  std::vector<std::vector<std::string>> rows{};
  // Shapeless: the input texts.
  std::vector<std::string> list{};
  // Cooking and fuel: the one input text.
  std::string input{};
  // Pairs {input item, what stays in the grid in its place}.
  std::vector<std::pair<std::string, std::string>> replacements{};
  double cooktime = 3;
  double burntime = 0;
  double additional_wear = 0;  // toolrepair
  // Further fields of an other-kind record, kept as they were given (a table or nil).
  Value extra{};
};

// Success, or why the record is malformed.
[[nodiscard]] Status validate_recipe(const CraftDef& def);
// The item name of an output text (its first word); "" when there is none.
[[nodiscard]] std::string output_item_name(std::string_view output);

// One recipe as the listing by output shows it.
struct CraftListing {
  // "normal" (shaped, shapeless), "cooking", or the type text of another kind.
  std::string method{};
  // Shaped: the pattern's width as written; cooking: 1; otherwise 0.
  int width = 0;
  // Cell texts by cell position ("" for an empty cell); shapeless: the inputs; cooking: one.
  std::vector<std::string> items{};
  // "name count", the name resolved through aliases, the count always written.
  std::string output{};
  std::vector<std::pair<std::string, std::string>> replacements{};
};

enum class CraftMethod { normal, cooking, fuel };

// "normal", "cooking", "fuel"; nothing for any other text.
[[nodiscard]] std::optional<CraftMethod> craft_method_from_text(std::string_view text);

// A grid to match: items row by row, width cells to a row (a width below 1 matches nothing).
// Cooking and fuel look at a one-cell input: exactly one occupied cell.
struct CraftQuery {
  CraftMethod method = CraftMethod::normal;
  int width = 1;
  std::vector<ItemStack> items{};
};

// Item texts as a query's items: "" is an empty cell, anything else an item string ("name
// [count [wear]]", aliases resolved; "group:sand" stays a stack of that name). A text that is
// no item string gives a failure naming it.
[[nodiscard]] Result<std::vector<ItemStack>> craft_items_from_texts(
    const Registry& registry, const std::vector<std::string>& texts);

struct CraftResult {
  // What the recipe makes; empty for fuel and when nothing matches.
  ItemStack item{};
  // Cooking: the cooking time; fuel: the burning time; 0 otherwise and when nothing matches.
  double time = 0;
  // Replacements that had no room in their cell (that cell still holds items).
  std::vector<ItemStack> replacements{};
  // The matched record; null when nothing matches. Valid until the store next changes.
  const CraftDef* recipe = nullptr;
};

struct CraftQueryResult {
  CraftResult result{};
  // The grid after one craft or burn; the input grid unchanged when nothing matches.
  std::vector<ItemStack> remaining{};
};

class RecipeStore {
 public:
  // Stores a well-formed record; refuses a malformed one with the reason.
  Status add(CraftDef def);
  // The registration the engine table offers: like add, but a refusal becomes an "error"
  // log line "Invalid recipe for \"<output>\": <reason>" and nothing is returned.
  void register_recipe(CraftDef def, Log& log);

  // Every record in registration order.
  [[nodiscard]] const std::vector<CraftDef>& records() const { return records_; }
  // Records whose output item name is item_name, in registration order.
  [[nodiscard]] std::vector<const CraftDef*> recipes_for(std::string_view item_name) const;
  // Removes every record whose output item name is item_name; returns how many.
  std::size_t clear_output(std::string_view item_name);
  void clear() {
    records_.clear();
    compiled_.clear();
  }

  // Every record whose output name as written is item, or what item resolves to, in
  // registration order. A record written with an alias as its output is listed under the
  // alias, not under its target (a recipe for an alias that replaced an item stays the
  // alias'). Fuel and tool repair records have no output and are never listed.
  [[nodiscard]] std::vector<CraftListing> recipes_for_output(std::string_view item,
                                                             const Registry& registry) const;
  // Every record that has an output, in registration order, each as recipes_for_output
  // lists it (the output resolved through aliases). Fuel and tool repair records are left out.
  // Unlike recipes_for_output, a record written with an alias is found: its listing names what
  // the alias resolves to now.
  [[nodiscard]] std::vector<CraftListing> listings(const Registry& registry) const;
  // Matches the query against the store.
  [[nodiscard]] CraftQueryResult craft_query(const CraftQuery& query,
                                             const Registry& registry) const;
  // Removes exactly the records recipes_for_output lists for item; returns how many.
  std::size_t clear_recipes_for_output(std::string_view item, const Registry& registry);
  // Removes the fuel records whose input is exactly the name item; group fuels stay, so each
  // member of the group keeps burning. Returns how many.
  std::size_t clear_fuel_for_item(std::string_view item);

 private:
  // A cell text read once at registration: its item name or its groups.
  struct Cell {
    std::string name{};                 // the text's first word; "" for an empty cell
    std::vector<std::string> groups{};  // "group:a,b" -> {"a", "b"}
    bool is_group = false;
  };
  // What matching needs of a record, kept beside it.
  struct Compiled {
    int width = 0;  // shaped: the pattern cut to its filled cells
    int height = 0;
    int filled = 0;
    std::vector<Cell> cells{};  // shaped: width x height, row by row; otherwise the inputs
    std::vector<std::pair<Cell, std::string>> replacements{};
  };
  struct GridView;
  enum class Match { none, by_group, by_name };

  [[nodiscard]] static Compiled compile(const CraftDef& def);
  [[nodiscard]] static Match match_cell(const Cell& cell, const ItemStack& stack,
                                        const std::string& resolved, const ItemDef* def,
                                        const Registry& registry);
  [[nodiscard]] Match match_grid(std::size_t record, const GridView& grid,
                                 const Registry& registry) const;
  [[nodiscard]] CraftQueryResult use_record(std::size_t record, const GridView& grid,
                                            const Registry& registry) const;
  [[nodiscard]] CraftQueryResult tool_repair(const GridView& grid) const;
  template <class Pred>
  std::size_t erase_records(Pred pred);

  std::vector<CraftDef> records_{};
  std::vector<Compiled> compiled_{};  // one per record, same order
};

// The player's craft grid. The preview ("craftpreview" slot 0) shows what the "craft" list
// makes; refresh_craft_preview sets it, and the player's inventory calls it after every
// change of "craft".
void refresh_craft_preview(Player& player);
// What one craft from the player's grid makes now; empty when nothing matches.
[[nodiscard]] ItemStack craft_grid_output(const Player& player);
// Crafts once from the player's grid into slot index of list in target (the player's own
// inventory or another one): the output goes into that slot, the grid loses one item per
// occupied cell, replacements stay in their cells, and those with no room there go to "main",
// then to "craftresult" (the player is told). All or nothing: a failure (nothing to craft,
// the output does not fit the slot, no room for a replacement) changes nothing and says why.
Result<ItemStack> craft_into(Player& player, Inventory& target, const std::string& list, int index);

}  // namespace engine
