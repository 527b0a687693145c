// Recipe records and the store that keeps them.
//
// A CraftDef is one registered recipe as written: shaped, shapeless, tool repair, cooking,
// fuel, or a kind of another type text kept as it is. The store keeps records in
// registration order; a malformed record is refused (and, through register_recipe, logged at
// "error") and never stored. Item names in records are kept as written; matching a grid
// against the store is a later layer's job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/value.hpp"

namespace engine {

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
  void clear() { records_.clear(); }

 private:
  std::vector<CraftDef> records_{};
};

}  // namespace engine
