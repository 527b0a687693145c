#include "trovelle/registration.hpp"

#include <algorithm>
#include <utility>

#include "engine/auth.hpp"
#include "engine/log.hpp"
#include "engine/server.hpp"

namespace quillanth::trovelle {

namespace {

struct PrivilegeRow {
  const char* name;
  const char* description;
  bool for_single_player;
};

// `creative` stands for the screen's creative rights; the privilege policy gives it to every
// player all the same.
constexpr PrivilegeRow privileges[] = {
    {"creative", "Can use the creative inventory", false},
    {"home", "Can use the home buttons", true},
};

void register_privileges(const TrovelleTable& table) {
  for (const PrivilegeRow& row : privileges) {
    const engine::Status status = table.server().register_privilege(
        row.name, {.description = row.description, .for_single_player = row.for_single_player});
    if (!status) table.log().write(engine::LogLevel::warning, "trovelle: " + status.error);
  }
}

// The cells' rows of a record whose cells are read w to a row.
int row_count(const CraftRecord& record, int shaped_width) {
  const int cells = static_cast<int>(record.items.size());
  return shaped_width > 0 ? (cells + shaped_width - 1) / shaped_width : 0;
}

int normal_shaped_width(const CraftRecord& record) {
  return record.width == 0 ? 3 : record.width;
}

// 3 by 3, or the record's own size when it is wider or taller, so no ingredient is hidden.
DisplaySize normal_display_size(const CraftRecord& record) {
  const int width = normal_shaped_width(record);
  const int rows = row_count(record, width);
  if (width > 3 || rows > 3) return {width, rows};
  return {3, 3};
}

void register_craft_types(TrovelleTable& table) {
  table.registered_craft_types["normal"] = CraftType{
      .description = "Crafting",
      .width = 3,
      .height = 3,
      .dynamic_display_size = normal_display_size,
      .get_shaped_craft_width = normal_shaped_width,
      .uses_crafting_grid = true,
  };
  table.registered_craft_types["cooking"] =
      CraftType{.description = "Cooking", .width = 1, .height = 1, .uses_crafting_grid = false};
}

CraftType craft_type_defaults(const std::string& type, const CraftTypeOptions& options) {
  return CraftType{
      .description = options.description.value_or(type),
      .icon = options.icon,
      .width = options.width.value_or(3),
      .height = options.height.value_or(3),
      .uses_crafting_grid = options.uses_crafting_grid.value_or(false),
  };
}

// Every registered name but the hand's, in registration order.
std::vector<std::string> build_items_list(const engine::Registry& registry) {
  std::vector<std::string> names;
  names.reserve(registry.items().size());
  for (const engine::ItemDef* def : registry.items()) {
    if (!def->name.empty()) names.push_back(def->name);
  }
  return names;
}

void build_index(TrovelleTable& table) {
  table.crafts_for =
      build_crafts_for(table.server().recipes(), table.registry(), table.group_members);
  table.items_list = build_items_list(table.registry());
  table.items_list_size = static_cast<int>(table.items_list.size());
}

}  // namespace

void load_registration(TrovelleTable& table) {
  table.register_button = [&table](const std::string& name, ButtonDef def) {
    def.name = name;
    if (!def.action) {
      def.action = [&table, name](engine::Player& player) {
        table.set_inventory_formspec(&player, name);
      };
    }
    table.buttons.push_back(std::move(def));
  };
  table.register_page = [&table](const std::string& name, PageDef def) {
    table.pages[name] = std::move(def);
  };
  table.is_creative = [&table](const std::string& player_name) {
    return table.server().has_privs(player_name, {"creative"}).ok;
  };
  register_privileges(table);
  load_homes(table);
  register_craft_types(table);
  table.craft_type_defaults = craft_type_defaults;
  // Once every mod has loaded: the crafting mod, which loads later, takes most recipes from
  // the engine, and world mods may register more.
  table.server().on_mods_loaded([&table] { build_index(table); });
}

}  // namespace quillanth::trovelle
