/*
 * Builds the craft page and the two detached one-slot inventories it shows, and writes item stacks
 * as form buttons. load_craft_page makes the trash and installs the page and the button writer in
 * the table, while create_refill_slot makes a slot for one player. The page reaches both slots by
 * inventory name alone, so the names used when creating them and in craft_page must agree. Each
 * slot does its work after a put, when its callback looks the inventory up again and overwrites
 * the slot. The callbacks hold a reference to the table, which must outlive them.
 */
#include "trovelle/craft_page.hpp"

#include <any>
#include <cstdio>

#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/form_elements.hpp"
#include "engine/server.hpp"
#include "trovelle/form_builder.hpp"
#include "trovelle/table.hpp"

namespace form = engine::form;

namespace quillanth::trovelle {

namespace {

constexpr const char* trash_name = "trash";

// A field of an item's `extra` of the expected type; nullptr when absent or of another type.
template <class T>
const T* extra_field(const engine::ItemDef* def, const char* field) {
  if (def == nullptr) return nullptr;
  const auto it = def->extra.find(field);
  // The pointer form of any_cast gives nullptr on a type mismatch, where the reference form would
  // throw.
  return it == def->extra.end() ? nullptr : std::any_cast<T>(&it->second);
}

void create_trash(TrovelleTable& table) {
  engine::DetachedCallbacks callbacks;
  // The stack already lies in the slot when this runs, so writing an empty stack over the same
  // list and index is what deletes it.
  callbacks.after_put = [&table](const std::string& list, int index,
                                 const engine::ItemStack& /*stack*/, engine::Player& player) {
    engine::Inventory* trash = table.server().detached_inventory(trash_name);
    if (trash != nullptr) trash->set_stack(list, index, engine::ItemStack());
    play_to(table, player, "trash");
  };
  table.server().create_detached_inventory(trash_name, std::move(callbacks)).set_size("main", 1);
}

// Everything but the heading shifts with formspec_y. The main list is not drawn here: get_formspec
// adds it at y + 3.5, on top of the background placed for it below.
std::string craft_page(const TrovelleTable& table, const engine::Player& player) {
  const double y = table.layout.formspec_y;
  std::string out = form::background({2, y, 6, 3}, "ui_crafting_form.png");
  out += form::background({0, y + 3.5, 8, 4}, "ui_main_inventory.png");
  out += form::label(0, table.layout.form_header_y, "Crafting");
  out += form::listcolors("#00000000", "#00000000");
  out += form::list("current_player", "craftpreview", {6, y, 1, 1});
  out += form::list("current_player", "craft", {2, y, 3, 3});
  out += form::label(7, y + 1.5, translated(table, "Trash:"));
  out += form::list(std::string("detached:") + trash_name, "main", {7, y + 2, 1, 1});
  // The same creative test guards allow_put of the refill slot. get_formspec draws the frame
  // behind this slot, at 0 and y + 2, so the two positions must change together.
  if (table.is_creative(player.player_name())) {
    out += form::label(0, y + 1.5, translated(table, "Refill:"));
    out += form::list("detached:" + player.player_name() + "refill", "main", {0, y + 2, 1, 1});
  }
  return out;
}

std::string six_decimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  return buffer;
}

std::string stack_image_button(const TrovelleTable& table, double x, double y, double w, double h,
                               const std::string& prefix, const engine::ItemStack& stack) {
  const std::string& name = stack.name();
  const int count = stack.count();
  std::string shown = name;
  std::string selected = name;
  bool group_flag = false;
  if (engine::starts_with(name, "group:")) {
    const GroupItem group = table.get_group_item(name.substr(6));
    // A sole group stands for one item, so the button then names that item. Otherwise the field
    // name keeps the group text, and the picture is a member of the group or "unknown".
    group_flag = !group.sole;
    shown = group.item.value_or("unknown");
    if (group.sole) selected = *group.item;
  }
  std::string label;
  // A plain single item gets no label. Numbers are padded on the left to seven characters, so 12
  // becomes five spaces and "12"; a group cell with a count of 1 shows "G" above a padded dot. The
  // label holds only digits, spaces, line breaks, "G" and ".", so it needs no escaping.
  if (group_flag || count != 1) {
    std::string number = count == 1 ? std::string(".") : std::to_string(count);
    if (number.size() < 7) number.insert(0, 7 - number.size(), ' ');
    label = std::string("\n\n  ") + (group_flag ? "G\n" : "") + number;
  }
  return "item_image_button[" + six_decimals(x) + "," + six_decimals(y) + ";" + six_decimals(w) +
         "," + six_decimals(h) + ";" + engine::form_escape(shown) + ";" +
         engine::form_escape(prefix + mangle_for_formspec(selected)) + ";" + label + "]";
}

}  // namespace

engine::ItemStack default_refill(const engine::Registry& registry, const engine::ItemStack& stack) {
  engine::ItemStack refilled = stack;
  refilled.set_count(stack.stack_limit(registry));
  const engine::ItemDef* def = registry.find_item(stack.name());
  const auto* wear = extra_field<std::string>(def, wear_represents_field);
  // An item without the field counts as mechanical. Wear with another meaning is kept, as is the
  // wear of an unregistered item, whose def is null.
  const bool mechanical = wear == nullptr || *wear == "mechanical_wear";
  if (def != nullptr && mechanical && refilled.wear() != 0) refilled.set_wear(0);
  return refilled;
}

void create_refill_slot(TrovelleTable& table, const engine::Player& player) {
  const std::string name = player.player_name() + "refill";
  engine::DetachedCallbacks callbacks;
  callbacks.allow_put = [&table](const std::string& /*list*/, int /*index*/,
                                 const engine::ItemStack& stack, engine::Player& putter) {
    return table.is_creative(putter.player_name()) ? stack.count() : 0;
  };
  // The name is captured by value because the local string is gone by the time the engine calls
  // this.
  callbacks.after_put = [&table, name](const std::string& list, int index,
                                       const engine::ItemStack& stack, engine::Player& putter) {
    const engine::ItemDef* def = table.registry().find_item(stack.name());
    const RefillFn* own = extra_field<RefillFn>(def, on_refill_field);
    // An empty on_refill function counts as none, since calling it would throw.
    const engine::ItemStack refilled =
        own != nullptr && *own ? (*own)(stack) : default_refill(table.registry(), stack);
    engine::Inventory* slot = table.server().detached_inventory(name);
    if (slot != nullptr) slot->set_stack(list, index, refilled);
    play_to(table, putter, "electricity");
  };
  table.server()
      .create_detached_inventory(name, std::move(callbacks), player.player_name())
      .set_size("main", 1);
}

void load_craft_page(TrovelleTable& table) {
  create_trash(table);
  table.register_page("craft", PageDef{.get_formspec = [&table](engine::Player& player) {
                        return PageResult{.formspec = craft_page(table, player)};
                      }});
  table.stack_image_button = [&table](double x, double y, double w, double h,
                                      const std::string& prefix, const engine::ItemStack& stack) {
    return stack_image_button(table, x, y, w, h, prefix, stack);
  };
}

}  // namespace quillanth::trovelle
