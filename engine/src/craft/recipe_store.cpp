/*
 * Checks recipes, compiles them for matching, stores them in the order they were added, and finds
 * or removes them by output or fuel input. A definition passes validate_recipe, then compile, and
 * is then stored in records_ with its compiled form at the same index of compiled_. Grid matching
 * reads the two by that shared index, so additions and removals must change both together.
 * Compiling does no checks of its own and relies on validation having run first. Lookups by output
 * read the definitions as stored, not the compiled form.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/craft.hpp"
#include "engine/registry.hpp"

namespace engine {

namespace {

bool is_space(char c) {
  // std::isspace is undefined for negative values, which a plain char can hold for bytes above
  // 127, hence the cast.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// An output text is "name [count]" (further words such as wear are allowed); the count, when
// given, is a whole number 1..65535.
Status check_output(std::string_view output) {
  const std::vector<std::string> words = split_nonempty(replace_all(trim(output), "\t", " "), ' ');
  if (words.empty()) return Status::failure("the output is empty");
  if (words.size() >= 2) {
    const std::string& count = words[1];
    // The limit of five characters keeps std::stoi within range, and the digit test runs first, so
    // stoi never sees text it would throw on. "99999" gets past this test and is then refused by
    // the upper bound.
    const bool digits =
        !count.empty() && count.size() <= 5 &&
        std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(count) < 1 || std::stoi(count) > 65535) {
      return Status::failure("bad count \"" + count + "\" in output \"" + std::string(output) +
                             "\"");
    }
  }
  return Status::success();
}

Status check_replacements(const CraftDef& def) {
  for (const auto& [from, to] : def.replacements) {
    if (trim(from).empty() || trim(to).empty()) {
      return Status::failure("a replacement needs an input and a replacement item");
    }
  }
  return Status::success();
}

Status check_shaped(const CraftDef& def) {
  if (Status status = check_output(def.output); !status) return status;
  if (def.rows.empty()) return Status::failure("a shaped recipe needs rows");
  // Taken only after the check for no rows, since front() needs one. The other rows must equal
  // this width, because compile reads the same column range from each row.
  const std::size_t width = def.rows.front().size();
  if (width == 0) return Status::failure("a shaped recipe's rows must not be empty");
  bool any_cell = false;
  for (const auto& row : def.rows) {
    if (row.size() != width) return Status::failure("a shaped recipe's rows differ in width");
    for (const std::string& cell : row) any_cell = any_cell || !trim(cell).empty();
  }
  // Without a filled cell compile would have no rectangle to cut the pattern to.
  if (!any_cell) return Status::failure("a shaped recipe needs at least one filled cell");
  return check_replacements(def);
}

Status check_shapeless(const CraftDef& def) {
  if (Status status = check_output(def.output); !status) return status;
  if (def.list.empty()) return Status::failure("a shapeless recipe needs inputs");
  for (const std::string& input : def.list) {
    if (trim(input).empty()) return Status::failure("a shapeless recipe has an empty input");
  }
  return check_replacements(def);
}

Status check_cooking(const CraftDef& def) {
  if (Status status = check_output(def.output); !status) return status;
  if (trim(def.input).empty()) return Status::failure("a cooking recipe needs an input");
  // A time of 0 is accepted here, whereas a fuel's burning time must be above 0. The isfinite test
  // is needed as well, because NaN would pass the comparison.
  if (!std::isfinite(def.cooktime) || def.cooktime < 0) {
    return Status::failure("a cooking recipe needs a cooking time of 0 or more");
  }
  return check_replacements(def);
}

Status check_fuel(const CraftDef& def) {
  if (trim(def.input).empty()) return Status::failure("a fuel recipe needs an input");
  if (!std::isfinite(def.burntime) || def.burntime <= 0) {
    return Status::failure("a fuel recipe needs a burning time above 0");
  }
  return check_replacements(def);
}

// The count word of an output text; "1" when it has none.
std::string output_count_text(std::string_view output) {
  const std::vector<std::string> words = split_nonempty(replace_all(trim(output), "\t", " "), ' ');
  return words.size() >= 2 ? words[1] : "1";
}

// Accepts either the name as asked for or its resolved form, so a recipe written with the same
// alias is found as well as one written with the real name. Records without an output never match.
bool output_is(const CraftDef& def, std::string_view item, std::string_view resolved) {
  if (def.output.empty()) return false;
  const std::string name = output_item_name(def.output);
  return name == item || name == resolved;
}

// Turns a stored record into the plain form given to callers. Both callers pass only records that
// have an output, and shaped ones have at least one row through validation.
CraftListing listing_of(const CraftDef& def, const Registry& registry) {
  CraftListing listing;
  switch (def.kind) {
    case CraftKind::shaped:
      listing.method = "normal";
      listing.width = static_cast<int>(def.rows.front().size());
      for (const auto& row : def.rows) {
        // Holes stay in the list as empty texts, so that the width still splits it into the right
        // rows.
        for (const std::string& cell : row) listing.items.push_back(trim(cell));
      }
      break;
    case CraftKind::shapeless:
      listing.method = "normal";
      // The width is left at its default, as the order of these inputs carries no position.
      for (const std::string& input : def.list) listing.items.push_back(trim(input));
      break;
    case CraftKind::cooking:
      listing.method = "cooking";
      listing.width = 1;
      listing.items.push_back(trim(def.input));
      break;
    case CraftKind::toolrepair:
    case CraftKind::fuel:
    case CraftKind::other:
      listing.method = def.type;
      break;
  }
  // The count is always written out: "a:b" is listed as "a:b 1" if a:b is not an alias. Further
  // words, such as wear, are dropped.
  listing.output =
      registry.resolve_alias(output_item_name(def.output)) + " " + output_count_text(def.output);
  listing.replacements = def.replacements;
  return listing;
}

}  // namespace

std::string_view craft_kind_text(CraftKind kind) {
  switch (kind) {
    case CraftKind::shaped:
      return "shaped";
    case CraftKind::shapeless:
      return "shapeless";
    case CraftKind::toolrepair:
      return "toolrepair";
    case CraftKind::cooking:
      return "cooking";
    case CraftKind::fuel:
      return "fuel";
    case CraftKind::other:
      break;
  }
  return "other";
}

// Compares against craft_kind_text, so the two directions cannot drift apart. An empty type means
// shaped, and an unknown one becomes other instead of an error.
CraftKind craft_kind_from_text(std::string_view type) {
  for (CraftKind kind : {CraftKind::shaped, CraftKind::shapeless, CraftKind::toolrepair,
                         CraftKind::cooking, CraftKind::fuel}) {
    if (type == craft_kind_text(kind)) return kind;
  }
  return type.empty() ? CraftKind::shaped : CraftKind::other;
}

// Gatekeeper for add: compile and use_record depend on what is checked here. Tool repair and other
// kinds have neither their output nor their replacements checked.
Status validate_recipe(const CraftDef& def) {
  switch (def.kind) {
    case CraftKind::shaped:
      return check_shaped(def);
    case CraftKind::shapeless:
      return check_shapeless(def);
    case CraftKind::toolrepair:
      if (!std::isfinite(def.additional_wear)) {
        return Status::failure("a tool repair recipe needs a finite additional wear");
      }
      return Status::success();
    case CraftKind::cooking:
      return check_cooking(def);
    case CraftKind::fuel:
      return check_fuel(def);
    case CraftKind::other:
      if (trim(def.type).empty()) return Status::failure("a recipe of another kind needs a type");
      return Status::success();
  }
  return Status::failure("unknown recipe kind");
}

// Returns the first word of the text, so "  a:b 4" gives "a:b" and a blank text gives an empty
// string.
std::string output_item_name(std::string_view output) {
  std::size_t begin = 0;
  while (begin < output.size() && is_space(output[begin])) ++begin;
  std::size_t end = begin;
  while (end < output.size() && !is_space(output[end])) ++end;
  return std::string(output.substr(begin, end - begin));
}

// Nothing is stored when validation fails, so the two vectors stay the same length.
Status RecipeStore::add(CraftDef def) {
  if (Status status = validate_recipe(def); !status) return status;
  if (def.type.empty() && def.kind != CraftKind::other) def.type = craft_kind_text(def.kind);
  // Has to come before the next line, which moves def away.
  compiled_.push_back(compile(def));
  records_.push_back(std::move(def));
  return Status::success();
}

void RecipeStore::register_recipe(CraftDef def, Log& log) {
  // Copied first, because def has been moved from by the time the message is built.
  const std::string output = def.output;
  if (Status status = add(std::move(def)); !status) {
    log.error("Invalid recipe" + (output.empty() ? std::string() : " for \"" + output + "\"") +
              ": " + status.error);
  }
}

// Compares names exactly, without resolving aliases. The returned pointers lead into records_ and
// can dangle after a later add or clear.
std::vector<const CraftDef*> RecipeStore::recipes_for(std::string_view item_name) const {
  std::vector<const CraftDef*> found;
  for (const CraftDef& def : records_) {
    if (!def.output.empty() && output_item_name(def.output) == item_name) found.push_back(&def);
  }
  return found;
}

std::size_t RecipeStore::clear_output(std::string_view item_name) {
  return erase_records([&](const CraftDef& def, const Compiled&) {
    return !def.output.empty() && output_item_name(def.output) == item_name;
  });
}

std::vector<CraftListing> RecipeStore::recipes_for_output(std::string_view item,
                                                          const Registry& registry) const {
  const std::string resolved = registry.resolve_alias(item);
  std::vector<CraftListing> found;
  for (const CraftDef& def : records_) {
    if (output_is(def, item, resolved)) found.push_back(listing_of(def, registry));
  }
  return found;
}

// Leaves out records that have no output, along with all fuel and tool repair records.
std::vector<CraftListing> RecipeStore::listings(const Registry& registry) const {
  std::vector<CraftListing> found;
  found.reserve(records_.size());
  for (const CraftDef& def : records_) {
    if (def.output.empty() || def.kind == CraftKind::fuel || def.kind == CraftKind::toolrepair) {
      continue;
    }
    found.push_back(listing_of(def, registry));
  }
  return found;
}

std::size_t RecipeStore::clear_recipes_for_output(std::string_view item, const Registry& registry) {
  const std::string resolved = registry.resolve_alias(item);
  return erase_records(
      [&](const CraftDef& def, const Compiled&) { return output_is(def, item, resolved); });
}

// The comparison is with the input's name as written in the recipe, so neither aliases nor group
// membership are considered. A fuel record has one compiled cell, which makes front() valid.
std::size_t RecipeStore::clear_fuel_for_item(std::string_view item) {
  return erase_records([&](const CraftDef& def, const Compiled& compiled) {
    return def.kind == CraftKind::fuel && compiled.cells.front().name == item;
  });
}

template <class Pred>
std::size_t RecipeStore::erase_records(Pred pred) {
  // Packs the kept records towards the front in their original order, which matters because the
  // earlier of two equal matches wins in craft_query. With the second of four erased, the third
  // moves to index 1, the fourth to index 2, and kept ends at 3.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (pred(records_[i], compiled_[i])) continue;
    // Avoids moving a record onto itself while nothing has been erased yet.
    if (kept != i) {
      records_[kept] = std::move(records_[i]);
      compiled_[kept] = std::move(compiled_[i]);
    }
    ++kept;
  }
  const std::size_t removed = records_.size() - kept;
  records_.resize(kept);
  compiled_.resize(kept);
  return removed;
}

RecipeStore::Compiled RecipeStore::compile(const CraftDef& def) {
  // Only the first word is kept, so a count in an input is ignored. "group:wood,tree" becomes a
  // group cell with the groups "wood" and "tree".
  auto cell_of = [](std::string_view text) {
    Cell cell;
    cell.name = output_item_name(text);
    if (starts_with(cell.name, "group:")) {
      cell.is_group = true;
      cell.groups = split_nonempty(std::string_view(cell.name).substr(6), ',');
    }
    return cell;
  };
  Compiled compiled;
  switch (def.kind) {
    case CraftKind::shaped: {
      // The pattern is kept cut to its filled cells, so a grid matches wherever it sits.
      int top = -1;
      int bottom = -1;
      int left = -1;
      int right = -1;
      for (std::size_t r = 0; r < def.rows.size(); ++r) {
        for (std::size_t c = 0; c < def.rows[r].size(); ++c) {
          if (output_item_name(def.rows[r][c]).empty()) continue;
          const int row = static_cast<int>(r);
          const int col = static_cast<int>(c);
          top = top < 0 ? row : std::min(top, row);
          bottom = std::max(bottom, row);
          left = left < 0 ? col : std::min(left, col);
          right = std::max(right, col);
        }
      }
      // With 3 by 3 rows filled only in the middle column of the last two rows, top is 1, bottom 2
      // and left and right are 1, giving width 1 and height 2.
      compiled.width = right - left + 1;
      compiled.height = bottom - top + 1;
      for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
          Cell cell = cell_of(def.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
          // Holes inside the rectangle stay in cells but are not counted, because match_grid
          // compares filled with the number of occupied grid cells.
          if (!cell.name.empty()) ++compiled.filled;
          compiled.cells.push_back(std::move(cell));
        }
      }
      break;
    }
    case CraftKind::shapeless:
      for (const std::string& input : def.list) compiled.cells.push_back(cell_of(input));
      compiled.filled = static_cast<int>(compiled.cells.size());
      break;
    case CraftKind::cooking:
    case CraftKind::fuel:
      compiled.cells.push_back(cell_of(def.input));
      compiled.filled = 1;
      break;
    // These kinds get no cells and a filled count of 0, so match_grid never matches them;
    // tool_repair looks for its record by kind instead.
    case CraftKind::toolrepair:
    case CraftKind::other:
      break;
  }
  for (const auto& [from, to] : def.replacements) {
    // The input side becomes a cell, so a replacement can also be given for a group. The other
    // side stays text and is parsed when the recipe is used.
    compiled.replacements.emplace_back(cell_of(from), trim(to));
  }
  return compiled;
}

}  // namespace engine
