/*
 * Fills the button row from a fixed table of rows, each pairing a name, image and tooltip with an
 * optional handler. load_buttons turns the rows into ButtonDefs and wraps each handler in a
 * closure over the table, so the table must outlive the registered buttons. A handler that needs a
 * right checks it at the moment of the press and returns early with a chat message, before
 * anything has changed.
 */
#include "trovelle/buttons.hpp"

#include <vector>

#include "engine/items.hpp"
#include "engine/server.hpp"
#include "engine/vec.hpp"
#include "trovelle/table.hpp"

namespace quillanth::trovelle {

namespace {

using Action = void (*)(TrovelleTable& table, engine::Player& player);

// Asks the server on each press and keeps no copy, so a privilege granted or revoked while the
// form is open counts at once.
bool holds(const TrovelleTable& table, const engine::Player& player, const char* privilege) {
  return table.server().has_privs(player.player_name(), {privilege}).ok;
}

void tell(const TrovelleTable& table, const engine::Player& player, const std::string& text) {
  table.server().send_chat(player.player_name(), text);
}

const char* const no_home_privilege = "You don't have the \"home\" privilege!";
const char* const no_settime_privilege = "You don't have the settime privilege!";

// The position told to the player is read back from home_pos rather than taken from player.pos().
// If no home is on record after set_home, the press ends without sound or message.
void set_home_pressed(TrovelleTable& table, engine::Player& player) {
  if (!holds(table, player, "home"))
    return tell(table, player, translated(table, no_home_privilege));
  table.set_home(player, player.pos());
  const auto home = table.home_pos.find(player.player_name());
  if (home == table.home_pos.end()) return;
  play_to(table, player, "dingdong");
  tell(table, player,
       translated(table, "Home position set to: %s", {engine::pos_text(home->second)}));
}

void go_home_pressed(TrovelleTable& table, engine::Player& player) {
  if (!holds(table, player, "home"))
    return tell(table, player, translated(table, no_home_privilege));
  play_to(table, player, "teleport");
  table.go_home(player);
}

// Shared by the day and night buttons. The time is a fraction of the day counted from midnight:
// 0.25 * 24 gives 6:00 and 0.875 * 24 gives 21:00. A refused press returns before the sound and
// the change of time.
void set_time(TrovelleTable& table, engine::Player& player, const char* sound, double time,
              const char* message) {
  if (!holds(table, player, "settime")) {
    return tell(table, player, translated(table, no_settime_privilege));
  }
  play_to(table, player, sound);
  table.server().set_time_of_day(time);
  tell(table, player, translated(table, message));
}

void set_day_pressed(TrovelleTable& table, engine::Player& player) {
  set_time(table, player, "birds", 0.25, "Time of day set to 6am");
}

void set_night_pressed(TrovelleTable& table, engine::Player& player) {
  set_time(table, player, "owl", 0.875, "Time of day set to 9pm");
}

// Depends on creative mode, not on a privilege. The refusal is two texts translated separately and
// joined by a line break, so each is looked up as its own key.
void clear_inv_pressed(TrovelleTable& table, engine::Player& player) {
  if (!table.is_creative(player.player_name())) {
    return tell(table, player,
                translated(table,
                           "This button has been disabled outside of creative mode to prevent "
                           "accidental inventory trashing.") +
                    "\n" + translated(table, "Use the trash slot instead."));
  }
  // Writes as many empty stacks as "main" has slots, which empties the list and keeps its size.
  // Other lists of the player are left alone.
  engine::Inventory& inventory = player.inventory();
  inventory.set_list(
      "main", std::vector<engine::ItemStack>(static_cast<std::size_t>(inventory.size("main"))));
  tell(table, player, "Inventory Cleared!");
  play_to(table, player, "trash_all");
}

struct ButtonRow {
  const char* name;
  const char* image;
  const char* tooltip;
  Action action;  // nullptr: shows the page of the button's name
  bool in_lite;
};

constexpr ButtonRow rows[] = {
    {"craft", "ui_craft_icon.png", "Crafting Grid", nullptr, true},
    {"craftguide", "ui_craftguide_icon.png", "Crafting Guide", nullptr, true},
    {"home_gui_set", "ui_sethome_icon.png", "Set home position", set_home_pressed, false},
    {"home_gui_go", "ui_gohome_icon.png", "Go home", go_home_pressed, false},
    {"misc_set_day", "ui_sun_icon.png", "Set time to day", set_day_pressed, false},
    {"misc_set_night", "ui_moon_icon.png", "Set time to night", set_night_pressed, false},
    {"clear_inv", "ui_trash_icon.png", "Clear inventory", clear_inv_pressed, true},
};

}  // namespace

void load_buttons(TrovelleTable& table) {
  for (const ButtonRow& row : rows) {
    if (table.lite_mode && !row.in_lite) continue;
    ButtonDef def{.type = "image", .image = row.image, .tooltip = translated(table, row.tooltip)};
    // A row without a handler leaves def.action empty; press_button in callbacks.cpp tests for
    // that before calling it and still plays the click.
    if (row.action != nullptr) {
      def.action = [&table, action = row.action](engine::Player& player) { action(table, player); };
    }
    table.register_button(row.name, std::move(def));
  }
}

}  // namespace quillanth::trovelle
