#include "trovelle/init.hpp"

#include "trovelle/bags.hpp"
#include "trovelle/buttons.hpp"
#include "trovelle/callbacks.hpp"
#include "trovelle/craft_guide.hpp"
#include "trovelle/craft_page.hpp"
#include "trovelle/form_builder.hpp"
#include "trovelle/groups.hpp"
#include "trovelle/item_names.hpp"
#include "trovelle/registration.hpp"
#include "trovelle/table.hpp"
#include "trovelle/waypoints.hpp"

namespace quillanth::trovelle {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The table with its layout and translator; the translation and creative-inventory mods,
  // where present, have loaded before this one.
  TrovelleTable& table = create_trovelle_table(env);
  neuter_creative_inventory(env);
  // The groups index is built before the recipe index that reads it: both when every mod has
  // loaded, in this order.
  load_groups(table);
  load_registration(table);
  load_form_builder(table);
  // The inventory form handler before the guide's field handler, which thus sees each
  // submission first.
  load_callbacks(table);
  load_buttons(table);
  load_craft_page(table);
  load_craft_guide(table);
  if (!table.lite_mode) load_bags(table);
  load_item_names(table);
  if (env.mods().mod_path(stashery_mod) && !table.lite_mode) load_waypoints(table);
}

}  // namespace quillanth::trovelle
