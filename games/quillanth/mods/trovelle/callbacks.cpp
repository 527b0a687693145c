/*
 * Sets up each joining player's state and turns submissions of the inventory form into changes of
 * that state. The state lives in maps of the table keyed by player name: the filtered list and its
 * index, the search text, and the item, direction and recipe number for the guide. Each step of
 * the form handler reads the fields it knows, updates the maps and then redraws or switches the
 * page. The steps run in a fixed order, because the search button uses text stored by the first
 * step, and a pressed row button or group button ends the handling early.
 */
#include "trovelle/callbacks.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/server.hpp"
#include "trovelle/craft_page.hpp"
#include "trovelle/form_builder.hpp"
#include "trovelle/table.hpp"

namespace quillanth::trovelle {

namespace {

constexpr std::string_view item_button_prefix = "item_button_";
constexpr double click_gain = 0.1;

// Overwrites whatever an earlier visit left under the same name. The index and the lists are in
// place before apply_filter runs, since that call already redraws. The default page is set near
// the end, so it replaces the page that redraw showed.
void join_setup(TrovelleTable& table, engine::Player& player) {
  const std::string& name = player.player_name();
  table.players[name] = {};
  table.current_index[name] = 1;
  table.filtered_items_list[name] = table.items_list;
  table.filtered_items_list_size[name] = table.items_list_size;
  table.activefilter[name] = "";
  table.active_search_direction[name] = "nochange";
  // Redraws with the page of an earlier visit; on a first join there is none yet.
  table.apply_filter(&player, "", "nochange");
  table.current_searchbox[name] = "";
  table.alternate[name] = 1;
  table.current_item[name] = std::nullopt;
  table.current_craft_direction[name] = "recipe";
  table.set_inventory_formspec(&player, table.default_);
  create_refill_slot(table, player);
}

// Only stores the text; the list is not filtered until press_search runs. A submission without the
// field, or with the text already stored, causes no redraw.
void take_search_text(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  const std::optional<std::string> text = fields.get("searchbox");
  const std::string& name = player.player_name();
  if (!text || *text == value_of(table.current_searchbox, name, std::string())) return;
  table.current_searchbox[name] = *text;
  redraw(table, player);
}

// True when a button of the row was pressed; that ends the handling.
bool press_button(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  for (const ButtonDef& def : table.buttons) {
    if (!fields.has(def.name)) continue;
    // Copying the action keeps it alive if registering a button makes the vector move its
    // elements. For the same reason def is not touched after the call, and the loop ends here.
    const auto action = def.action;  // the action may register buttons
    if (action) action(player);
    play_to(table, player, "click", click_gain);
    return true;
  }
  return false;
}

// current_index holds the position, from 1, of the first item on the page, not a page number. With
// 10 items a page and 25 in the list, index 11 is page 2 and the last page is (25 - 1) / 10 + 1 =
// 3. forward3 asks for page 5, the clamp makes it 3, and the index becomes 21.
void turn_page(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  const std::string& name = player.player_name();
  const int per_page = table.layout.items_per_page;
  const auto list = table.filtered_items_list.find(name);
  const int n = list == table.filtered_items_list.end() ? 0 : static_cast<int>(list->second.size());
  const int shown = value_of(table.current_index, name, 1) / per_page + 1;
  // Subtracting 1 keeps a full last page from counting as one more: 20 items at 10 a page give 2,
  // not 3. An empty list counts as one page, so the clamp below has a valid range.
  const int last = n == 0 ? 1 : (n - 1) / per_page + 1;
  int to = shown;
  if (fields.has("start_list")) to = 1;
  if (fields.has("rewind1")) to -= 1;
  if (fields.has("forward1")) to += 1;
  if (fields.has("rewind3")) to -= 3;
  if (fields.has("forward3")) to += 3;
  if (fields.has("end_list")) to = last;
  to = std::clamp(to, 1, last);
  // Pressing forward on the last page or back on the first ends here, with no sound and no redraw.
  if (to == shown) return;
  play_to(table, player, "paperflip1");
  table.current_index[name] = (to - 1) * per_page + 1;
  redraw(table, player);
}

// An item button's field name read back: "item_button_<direction>_<encoded name>".
struct ItemButton {
  std::string direction;
  std::string item;  // decoded, not empty
};

// The caller must have checked the prefix, as it is cut off unseen. The direction is the run of
// letters a to z up to the first underscore, so later underscores stay in the item: "recipe_a_b"
// splits into "recipe" and "a_b" before decoding. A missing direction, separator or item gives
// nullopt.
std::optional<ItemButton> read_item_button(std::string_view field) {
  field.remove_prefix(item_button_prefix.size());
  std::size_t letters = 0;
  while (letters < field.size() && field[letters] >= 'a' && field[letters] <= 'z') ++letters;
  if (letters == 0 || letters >= field.size() || field[letters] != '_') return std::nullopt;
  std::string item = demangle_for_formspec(field.substr(letters + 1));
  if (item.empty()) return std::nullopt;
  return ItemButton{std::string(field.substr(0, letters)), std::move(item)};
}

// True when a group button was clicked; that ends the handling.
bool click_item(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  // Only the first field with the prefix is looked at, so one submission acts on at most one item
  // button.
  const auto& entries = fields.entries();
  const auto found = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
    return engine::starts_with(entry.first, item_button_prefix);
  });
  if (found == entries.end()) return false;
  const std::optional<ItemButton> button = read_item_button(found->first);
  if (!button) return false;
  // Groups are handled before the registry lookup; the button's direction goes to apply_filter as
  // the search direction.
  if (engine::starts_with(button->item, "group:")) {
    play_to(table, player, "click", click_gain);
    table.apply_filter(&player, button->item, button->direction);
    return true;
  }
  const engine::ItemDef* def = table.registry().find_item(button->item);
  if (def == nullptr || def->name.empty()) return false;
  const std::string& name = player.player_name();
  // On the guide page a click browses to the item even in creative mode; on the other pages a
  // creative player gets a stack instead.
  const bool give = table.is_creative(name) && page_of(table, name) != "craftguide";
  if (give && !listable(*def)) return false;

  if (button->direction == "recipe" || button->direction == "usage") {
    table.current_craft_direction[name] = button->direction;
  }
  play_to(table, player, "click", click_gain);
  if (!give) {
    // Stores the definition's name rather than the submitted one, so an alias is kept as its
    // target. The recipe number returns to 1 because the old one belonged to another item's
    // records.
    table.current_item[name] = def->name;
    table.alternate[name] = 1;
    table.set_inventory_formspec(&player, "craftguide");
    return false;
  }
  // The stack starts at 1 because its limit is asked of the stack itself, then it is raised to
  // that limit. It is added only if all of it fits, so nothing is left over to handle.
  engine::ItemStack stack(def->name, 1);
  stack.set_count(stack.stack_limit(table.registry()));
  engine::Inventory& inventory = player.inventory();
  if (inventory.room_for("main", stack)) static_cast<void>(inventory.add("main", stack));
  return false;
}

// Filters by the stored text, which take_search_text has already updated from this same
// submission. The text is cleared only after the filter has used it, and the redraw follows so
// that the form reflects the cleared state.
void press_search(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  if (!fields.has("searchbutton")) return;
  const std::string& name = player.player_name();
  table.apply_filter(&player, value_of(table.current_searchbox, name, std::string()), "nochange");
  table.current_searchbox[name] = "";
  redraw(table, player);
  play_to(table, player, "paperflip2");
}

void cycle_recipes(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  if (!fields.has("alternate")) return;
  play_to(table, player, "click", click_gain);
  const std::string& name = player.player_name();
  const std::optional<std::string> item =
      value_of(table.current_item, name, std::optional<std::string>());
  if (!item) return;
  const CraftList* records =
      records_for(table, value_of(table.current_craft_direction, name, std::string()), *item);
  if (records == nullptr || records->size() <= 1) return;
  const int shown = value_of(table.alternate, name, 1);
  // With three records the number runs 1, 2, 3 and back to 1. The >= also brings a number beyond
  // the end back to 1.
  table.alternate[name] = shown >= static_cast<int>(records->size()) ? 1 : shown + 1;
  redraw(table, player);
}

bool on_inventory_form(TrovelleTable& table, engine::Player& player, const std::string& formname,
                       const engine::Fields& fields) {
  if (!formname.empty()) return false;
  take_search_text(table, player, fields);
  // A row button ends the handling, so paging, item and search fields sent along with it are
  // ignored.
  if (press_button(table, player, fields)) return false;
  turn_page(table, player, fields);
  if (click_item(table, player, fields)) return false;
  press_search(table, player, fields);
  cycle_recipes(table, player, fields);
  return false;
}

}  // namespace

void load_callbacks(TrovelleTable& table) {
  table.server().on_join([&table](engine::Player& player) { join_setup(table, player); });
  table.server().on_form_input(
      [&table](engine::Player& player, const std::string& formname, const engine::Fields& fields) {
        return on_inventory_form(table, player, formname, fields);
      });
}

}  // namespace quillanth::trovelle
