#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/craft.hpp"

namespace engine {

namespace {

bool is_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// An output text is "name [count]" (further words such as wear are allowed); the count, when
// given, is a whole number 1..65535.
Status check_output(std::string_view output) {
  const std::vector<std::string> words = split_nonempty(replace_all(trim(output), "\t", " "), ' ');
  if (words.empty()) return Status::failure("the output is empty");
  if (words.size() >= 2) {
    const std::string& count = words[1];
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
  const std::size_t width = def.rows.front().size();
  if (width == 0) return Status::failure("a shaped recipe's rows must not be empty");
  bool any_cell = false;
  for (const auto& row : def.rows) {
    if (row.size() != width) return Status::failure("a shaped recipe's rows differ in width");
    for (const std::string& cell : row) any_cell = any_cell || !trim(cell).empty();
  }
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

CraftKind craft_kind_from_text(std::string_view type) {
  for (CraftKind kind : {CraftKind::shaped, CraftKind::shapeless, CraftKind::toolrepair,
                         CraftKind::cooking, CraftKind::fuel}) {
    if (type == craft_kind_text(kind)) return kind;
  }
  return type.empty() ? CraftKind::shaped : CraftKind::other;
}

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

std::string output_item_name(std::string_view output) {
  std::size_t begin = 0;
  while (begin < output.size() && is_space(output[begin])) ++begin;
  std::size_t end = begin;
  while (end < output.size() && !is_space(output[end])) ++end;
  return std::string(output.substr(begin, end - begin));
}

Status RecipeStore::add(CraftDef def) {
  if (Status status = validate_recipe(def); !status) return status;
  if (def.type.empty() && def.kind != CraftKind::other) def.type = craft_kind_text(def.kind);
  records_.push_back(std::move(def));
  return Status::success();
}

void RecipeStore::register_recipe(CraftDef def, Log& log) {
  const std::string output = def.output;
  if (Status status = add(std::move(def)); !status) {
    log.error("Invalid recipe" + (output.empty() ? std::string() : " for \"" + output + "\"") +
              ": " + status.error);
  }
}

std::vector<const CraftDef*> RecipeStore::recipes_for(std::string_view item_name) const {
  std::vector<const CraftDef*> found;
  for (const CraftDef& def : records_) {
    if (!def.output.empty() && output_item_name(def.output) == item_name) found.push_back(&def);
  }
  return found;
}

std::size_t RecipeStore::clear_output(std::string_view item_name) {
  const std::size_t before = records_.size();
  std::erase_if(records_, [&](const CraftDef& def) {
    return !def.output.empty() && output_item_name(def.output) == item_name;
  });
  return before - records_.size();
}

}  // namespace engine
