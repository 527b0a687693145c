// Matching a grid against the recipe store, and what one craft, cooking or burn leaves.
#include <algorithm>
#include <cmath>

#include "engine/chat.hpp"
#include "engine/craft.hpp"
#include "engine/registry.hpp"

namespace engine {

// The occupied part of a query's grid, with each stack's name resolved and its definition
// looked up once, so a record costs only its own comparisons.
struct RecipeStore::GridView {
  // Points into the query, so the query has to outlive the view.
  const std::vector<ItemStack>* items = nullptr;
  int width = 0;
  // The top row and left column of the smallest rectangle that holds the occupied cells.
  int top = 0;
  int left = 0;
  int rows = 0;  // of the occupied part
  int cols = 0;
  std::vector<int> occupied{};  // item indices, in grid order
  // This and defs are indexed by item index, like items, with blank entries for empty cells;
  // occupied is the compact list that leads into them.
  std::vector<std::string> resolved{};
  std::vector<const ItemDef*> defs{};

  GridView(const CraftQuery& query, const Registry& registry)
      : items(&query.items), width(query.width) {
    // Returning here avoids a division by zero below and leaves occupied empty, which match_grid
    // and craft_query take as no match.
    if (width < 1) return;
    int bottom = -1;
    int right = -1;
    top = -1;
    left = -1;
    resolved.resize(query.items.size());
    defs.resize(query.items.size(), nullptr);
    for (std::size_t i = 0; i < query.items.size(); ++i) {
      const ItemStack& stack = query.items[i];
      if (stack.empty()) continue;
      const int row = static_cast<int>(i) / width;
      const int col = static_cast<int>(i) % width;
      // Indices rise row by row, so the first stack fixes the top and the last one the bottom,
      // while columns need a minimum and maximum. With width 3 and stacks at 4 and 7, the rows are
      // 1 and 2 and the column is 1 for both, giving rows = 2 and cols = 1.
      top = top < 0 ? row : top;
      bottom = row;
      left = left < 0 ? col : std::min(left, col);
      right = std::max(right, col);
      occupied.push_back(static_cast<int>(i));
      resolved[i] = registry.resolve_alias(stack.name());
      defs[i] = registry.find_item(stack.name());
    }
    // With no stack found both sizes come to 1, so whether the grid is empty must be read from
    // occupied.
    rows = bottom - top + 1;
    cols = right - left + 1;
  }

  [[nodiscard]] const ItemStack& at(int index) const {
    return (*items)[static_cast<std::size_t>(index)];
  }
};

namespace {

// One step of a bipartite matching (Kuhn): finds a free partner for input i, moving earlier
// inputs to other partners where that helps.
bool augment(std::size_t i, const std::vector<std::vector<char>>& edges, std::vector<char>& seen,
             std::vector<int>& partner_of) {
  for (std::size_t j = 0; j < edges[i].size(); ++j) {
    // A partner is tried once per search, which keeps the recursion from going round in circles.
    if (edges[i][j] == 0 || seen[j] != 0) continue;
    seen[j] = 1;
    // If input 0 holds partner 0 and input 1 fits nothing else, the recursive call looks for
    // another partner for input 0; when it finds one, partner 0 passes to input 1.
    if (partner_of[j] < 0 ||
        augment(static_cast<std::size_t>(partner_of[j]), edges, seen, partner_of)) {
      partner_of[j] = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// Expects a square table and tells whether the inputs can be paired one to one with the stacks. An
// input that cannot be placed now could not be placed after later ones either, so the first
// failure settles it.
bool perfect_matching(const std::vector<std::vector<char>>& edges) {
  const std::size_t n = edges.size();
  std::vector<int> partner_of(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<char> seen(n, 0);
    if (!augment(i, edges, seen, partner_of)) return false;
  }
  return true;
}

}  // namespace

std::optional<CraftMethod> craft_method_from_text(std::string_view text) {
  if (text == "normal") return CraftMethod::normal;
  if (text == "cooking") return CraftMethod::cooking;
  if (text == "fuel") return CraftMethod::fuel;
  return std::nullopt;
}

// A blank text becomes an empty stack rather than being dropped, so each stack keeps its grid
// position. One bad text fails the whole list.
Result<std::vector<ItemStack>> craft_items_from_texts(const Registry& registry,
                                                      const std::vector<std::string>& texts) {
  std::vector<ItemStack> items;
  items.reserve(texts.size());
  for (const std::string& text : texts) {
    if (trim(text).empty()) {
      items.emplace_back();
      continue;
    }
    Result<ItemStack> stack = ItemStack::parse(registry, text);
    if (!stack) {
      return Result<std::vector<ItemStack>>::failure("Bad item \"" + escape_control_chars(text) +
                                                     "\" in the craft grid: " + stack.error());
    }
    items.push_back(std::move(stack).value());
  }
  return items;
}

// Reports how a single cell accepts a stack, ignoring the stack's count. The plain name comparison
// comes first because it is the cheapest, and alias lookups come last.
RecipeStore::Match RecipeStore::match_cell(const Cell& cell, const ItemStack& stack,
                                           const std::string& resolved, const ItemDef* def,
                                           const Registry& registry) {
  if (cell.name == stack.name()) return Match::by_name;
  if (cell.is_group) {
    // An item without a definition has no groups to compare, and a group cell that names no group
    // matches nothing.
    if (def == nullptr || cell.groups.empty()) return Match::none;
    for (const std::string& group : cell.groups) {
      auto rating = def->groups.find(group);
      // The item must be in all the listed groups, and a rating of 0 counts as not being in the
      // group.
      if (rating == def->groups.end() || rating->second == 0) return Match::none;
    }
    return Match::by_group;
  }
  if (cell.name == resolved) return Match::by_name;
  // Only an alias in the recipe can still name the stack's item.
  if (registry.is_alias(cell.name) && registry.resolve_alias(cell.name) == resolved) {
    return Match::by_name;
  }
  return Match::none;
}

RecipeStore::Match RecipeStore::match_grid(std::size_t record, const GridView& grid,
                                           const Registry& registry) const {
  const Compiled& compiled = compiled_[record];
  const int occupied = static_cast<int>(grid.occupied.size());
  // Comparing the counts first rejects most unsuitable records cheaply, and it also guarantees an
  // occupied cell for the front() call further down.
  if (occupied == 0 || compiled.filled != occupied) return Match::none;
  switch (records_[record].kind) {
    case CraftKind::shaped: {
      // Both the pattern and the grid are cut to their filled rectangles, so equal sizes are
      // enough to line them up.
      if (compiled.width != grid.cols || compiled.height != grid.rows) return Match::none;
      Match worst = Match::by_name;
      for (int r = 0; r < compiled.height; ++r) {
        for (int c = 0; c < compiled.width; ++c) {
          const Cell& cell = compiled.cells[static_cast<std::size_t>(r * compiled.width + c)];
          // Moves from pattern coordinates to the item index: with width 3, top 1 and left 1,
          // pattern cell r = 1, c = 0 is (1 + 1) * 3 + 1 + 0 = 7.
          const int index = (grid.top + r) * grid.width + grid.left + c;
          // The item list may end partway through its last row, and a position past the end counts
          // as an empty cell.
          const bool in_grid = index < static_cast<int>(grid.items->size());
          const bool occupied_cell = in_grid && !grid.at(index).empty();
          // A hole in the pattern needs a hole in the grid, and a filled cell needs a stack.
          if (cell.name.empty() != !occupied_cell) return Match::none;
          if (cell.name.empty()) continue;
          const auto i = static_cast<std::size_t>(index);
          const Match m =
              match_cell(cell, grid.at(index), grid.resolved[i], grid.defs[i], registry);
          if (m == Match::none) return Match::none;
          // One group match lowers the whole recipe to by_group. This relies on by_group being
          // ordered below by_name in the enum.
          worst = std::min(worst, m);
        }
      }
      return worst;
    }
    case CraftKind::shapeless: {
      // A shapeless recipe has as many cells as its filled count, which equals the occupied count
      // here, so both tables are square.
      const std::size_t n = compiled.cells.size();
      // Two tables are kept so that by_name is reported only when a full pairing exists by names
      // alone; any also admits group matches.
      std::vector<std::vector<char>> by_name(n, std::vector<char>(n, 0));
      std::vector<std::vector<char>> any(n, std::vector<char>(n, 0));
      bool every_input_matches = true;
      for (std::size_t i = 0; i < n; ++i) {
        bool some = false;
        for (std::size_t j = 0; j < n; ++j) {
          const auto index = static_cast<std::size_t>(grid.occupied[j]);
          const Match m = match_cell(compiled.cells[i], (*grid.items)[index], grid.resolved[index],
                                     grid.defs[index], registry);
          by_name[i][j] = m == Match::by_name ? 1 : 0;
          any[i][j] = m != Match::none ? 1 : 0;
          some = some || m != Match::none;
        }
        every_input_matches = every_input_matches && some;
      }
      // An input that no stack satisfies rules the recipe out without running a matching.
      if (!every_input_matches) return Match::none;
      // Taking the first fitting stack would not do: with inputs "group:wood" and "a", and "a"
      // also in group wood, the group input could use up the only stack the other one accepts.
      if (perfect_matching(by_name)) return Match::by_name;
      return perfect_matching(any) ? Match::by_group : Match::none;
    }
    case CraftKind::cooking:
    case CraftKind::fuel: {
      const auto index = static_cast<std::size_t>(grid.occupied.front());
      return match_cell(compiled.cells.front(), (*grid.items)[index], grid.resolved[index],
                        grid.defs[index], registry);
    }
    case CraftKind::toolrepair:
    case CraftKind::other:
      break;
  }
  return Match::none;
}

// Works out one use of a record that has already matched: its item or time, and the grid
// afterwards. The query's own items stay unchanged, as the work is done on a copy.
CraftQueryResult RecipeStore::use_record(std::size_t record, const GridView& grid,
                                         const Registry& registry) const {
  const CraftDef& def = records_[record];
  const Compiled& compiled = compiled_[record];
  CraftQueryResult out;
  out.remaining = *grid.items;
  if (def.kind == CraftKind::fuel) {
    out.result.time = def.burntime;
  } else {
    Result<ItemStack> made = ItemStack::parse(registry, def.output);
    // A stored record's output was checked when it was added.
    ENGINE_ASSERT(made.ok());
    out.result.item = std::move(made).value();
    if (def.kind == CraftKind::cooking) out.result.time = def.cooktime;
  }
  // Points into records_, so it can dangle once the store is added to or erased from.
  out.result.recipe = &def;
  for (const int index : grid.occupied) {
    const auto i = static_cast<std::size_t>(index);
    // Copied before the take, because the replacement lookup needs the stack's name even when its
    // last item is used up.
    const ItemStack used = out.remaining[i];
    static_cast<void>(out.remaining[i].take(1));
    // The first fitting pair is used for each cell and is not used up by it, so two cells holding
    // the same item both get the replacement.
    auto replacement = std::find_if(
        compiled.replacements.begin(), compiled.replacements.end(), [&](const auto& pair) {
          return match_cell(pair.first, used, grid.resolved[i], grid.defs[i], registry) !=
                 Match::none;
        });
    if (replacement == compiled.replacements.end()) continue;
    Result<ItemStack> left = ItemStack::parse(registry, replacement->second);
    if (!left || left->empty()) continue;
    // An emptied cell takes the replacement directly. If the stack had more than one item, the
    // cell is still in use and the replacement is handed to the caller to place.
    if (out.remaining[i].empty()) {
      out.remaining[i] = std::move(left).value();
    } else {
      out.result.replacements.push_back(std::move(left).value());
    }
  }
  return out;
}

// Joins two worn tools of the same item into one, and gives back the items unchanged with an empty
// result when that is not possible.
CraftQueryResult RecipeStore::tool_repair(const GridView& grid) const {
  CraftQueryResult none{.result = {}, .remaining = *grid.items};
  if (grid.occupied.size() != 2) return none;
  const auto a = static_cast<std::size_t>(grid.occupied[0]);
  const auto b = static_cast<std::size_t>(grid.occupied[1]);
  // Resolved names are compared, so a tool stored under an alias still pairs with one stored under
  // its real name.
  if (grid.resolved[a] != grid.resolved[b] || grid.defs[a] == nullptr ||
      grid.defs[a]->kind != ItemKind::tool) {
    return none;
  }
  auto repair = std::find_if(records_.begin(), records_.end(),
                             [](const CraftDef& def) { return def.kind == CraftKind::toolrepair; });
  if (repair == records_.end()) return none;
  const int new_tool = ItemStack::max_wear;
  const auto extra = static_cast<long long>(std::llround(repair->additional_wear * new_tool));
  // Adds the unworn parts of both tools and subtracts the extra wear. With both tools 60% worn and
  // additional_wear -0.02, left is 40% + 40% + 2% = 82% of max_wear, so the new tool is 18% worn.
  const long long left = static_cast<long long>(new_tool - (*grid.items)[a].wear()) +
                         (new_tool - (*grid.items)[b].wear()) - extra;
  if (left <= 0) return none;
  ItemStack tool(grid.resolved[a], 1);
  // Capping left at max_wear keeps the new wear from going below 0 when two nearly new tools are
  // joined.
  tool.set_wear(new_tool - static_cast<int>(std::min<long long>(left, new_tool)));
  CraftQueryResult out{.result = {.item = tool, .time = 0, .replacements = {}, .recipe = &*repair},
                       .remaining = *grid.items};
  out.remaining[a].clear();
  out.remaining[b].clear();
  return out;
}

// The first record matched by name wins at once, even over an earlier group match; otherwise the
// first group match is used. Tool repair is tried last and only for the normal method, so an
// ordinary recipe for the same two tools takes precedence.
CraftQueryResult RecipeStore::craft_query(const CraftQuery& query, const Registry& registry) const {
  const GridView grid(query, registry);
  const bool one_cell = grid.occupied.size() == 1;
  auto wanted = [&](CraftKind kind) {
    switch (query.method) {
      case CraftMethod::normal:
        return kind == CraftKind::shaped || kind == CraftKind::shapeless;
      case CraftMethod::cooking:
        return one_cell && kind == CraftKind::cooking;
      case CraftMethod::fuel:
        return one_cell && kind == CraftKind::fuel;
    }
    return false;
  };
  std::optional<std::size_t> by_group;
  if (!grid.occupied.empty()) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (!wanted(records_[i].kind)) continue;
      const Match m = match_grid(i, grid, registry);
      if (m == Match::by_name) return use_record(i, grid, registry);
      if (m == Match::by_group && !by_group) by_group = i;
    }
  }
  if (by_group) return use_record(*by_group, grid, registry);
  if (query.method == CraftMethod::normal) return tool_repair(grid);
  return CraftQueryResult{.result = {}, .remaining = query.items};
}

}  // namespace engine
