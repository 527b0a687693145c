// The craft guide's two requests: moving the shown record into the craft grid, and giving
// the shown item.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/craft.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "trovelle/craft_guide.hpp"
#include "trovelle/groups.hpp"
#include "trovelle/table.hpp"

namespace quillanth::trovelle {

namespace {

constexpr int max_passes = 99;
constexpr int grid_width = engine::craft_list_width;
constexpr std::string_view group_prefix = "group:";

// What one cell of a record needs.
struct Need {
  std::string item;    // a name; for a group, the member already in the slot, if any
  std::string groups;  // "a" or "a,b" for a group cell; "" otherwise
};

Need need_of(const engine::Registry& registry, const std::string& entry) {
  const std::string name = engine::output_item_name(entry);
  if (engine::starts_with(name, group_prefix)) return {"", name.substr(group_prefix.size())};
  return {registry.resolve_alias(name), ""};
}

// A non-zero rating in every group named, as the engine's matcher reads a group cell.
bool rated_in_every_group(const engine::ItemDef* def, std::string_view groups) {
  if (def == nullptr) return false;
  const std::vector<std::string> names = engine::split_nonempty(groups, ',');
  if (names.empty()) return false;
  return std::all_of(names.begin(), names.end(), [def](const std::string& group) {
    const auto it = def->groups.find(group);
    return it != def->groups.end() && it->second != 0;
  });
}

// Whether a stack of the main list can serve the need.
bool item_fits(const engine::Registry& registry, const engine::ItemStack& stack, const Need& need) {
  if (stack.empty()) return false;
  if (!need.item.empty()) return stack.name() == need.item;
  const engine::ItemDef* def = registry.find_item(stack.name());
  return def != nullptr && in_every_group(*def, need.groups);
}

// Moves one item from the main list onto a grid slot for a cell's entry; nothing when the
// slot holds something else or is full, when no stack serves, or when it would not join.
void move_item(const engine::Registry& registry, engine::Inventory& inventory,
               engine::ItemStack& slot, const std::string& entry) {
  Need need = need_of(registry, entry);
  if (!slot.empty()) {
    if (need.groups.empty() ? slot.name() != need.item
                            : !rated_in_every_group(registry.find_item(slot.name()), need.groups)) {
      return;
    }
    if (slot.count() >= slot.stack_limit(registry)) return;
    need.item = slot.name();
  }
  const int size = inventory.size("main");
  for (int i = 0; i < size; ++i) {
    engine::ItemStack source = inventory.stack("main", i);
    if (!item_fits(registry, source, need)) continue;
    const engine::ItemStack one = source.peek(1);
    if (!slot.empty() && !slot.joins(one)) return;
    source.take(1);
    inventory.set_stack("main", i, source);
    if (slot.empty()) {
      slot = one;
    } else {
      static_cast<void>(slot.add(one, registry));
    }
    return;
  }
}

}  // namespace

int craft_passes(const std::string& text) {
  if (text == "max") return max_passes;
  const std::optional<double> number = engine::to_number(text);
  if (!number || !std::isfinite(*number)) return max_passes;
  const double whole = std::trunc(*number);
  if (whole < 1) return 0;
  return static_cast<int>(std::min<double>(whole, max_passes));
}

void craftguide_craft(TrovelleTable& table, engine::Player& player, const std::string& passes) {
  const int runs = craft_passes(passes);
  if (runs < 1) return;
  const std::string& name = player.player_name();
  const std::optional<std::string> item =
      value_of(table.current_item, name, std::optional<std::string>());
  if (!item || item->empty()) return;
  const CraftList* records =
      records_for(table, value_of(table.current_craft_direction, name, std::string()), *item);
  const int alternate = value_of(table.alternate, name, 1);
  if (records == nullptr || alternate < 1 || alternate > static_cast<int>(records->size())) return;
  const CraftRecord& record = *(*records)[static_cast<std::size_t>(alternate - 1)];
  if (record.width < 0 || record.width > grid_width) return;

  const auto width = static_cast<std::size_t>(record.width == 0 ? grid_width : record.width);
  constexpr auto columns = static_cast<std::size_t>(grid_width);
  const engine::Registry& registry = table.registry();
  engine::Inventory& inventory = player.inventory();
  std::vector<engine::ItemStack> grid = inventory.list("craft");
  grid.resize(static_cast<std::size_t>(engine::craft_list_size));
  for (int pass = 0; pass < runs; ++pass) {
    std::size_t at = 0;  // the running index into the record's cells
    for (std::size_t row = 0; row < columns; ++row) {
      for (std::size_t col = 0; col < width; ++col, ++at) {
        if (at >= record.items.size() || record.items[at].empty()) continue;
        move_item(registry, inventory, grid[row * columns + col], record.items[at]);
      }
    }
  }
  inventory.set_list("craft", std::move(grid));
  table.set_inventory_formspec(&player, "craft");
}

void craftguide_giveme(TrovelleTable& table, engine::Player& player, const std::string& amount) {
  const std::string& name = player.player_name();
  if (!table.server().has_privs(name, {"give"}).ok) return;
  const std::optional<std::string> item =
      value_of(table.current_item, name, std::optional<std::string>());
  if (!item || item->empty()) return;
  const engine::ItemDef* def = table.registry().find_item(*item);
  if (def == nullptr || def->name.empty()) return;
  engine::Inventory& inventory = player.inventory();
  const int limit = engine::ItemStack(def->name, 1).stack_limit(table.registry());
  const long long most = static_cast<long long>(limit) * inventory.size("main");
  const std::optional<long long> wanted = engine::to_integer(amount);
  if (!wanted || *wanted < 1 || *wanted > most) return;
  for (long long left = *wanted; left > 0;) {
    const int chunk = static_cast<int>(std::min<long long>(left, limit));
    const engine::ItemStack rest = inventory.add("main", engine::ItemStack(def->name, chunk));
    left -= chunk - rest.count();
    if (!rest.empty()) break;
  }
}

}  // namespace quillanth::trovelle
