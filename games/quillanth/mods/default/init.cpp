#include "default/init.hpp"

#include <memory>
#include <string>

#include "default/aliases.hpp"
#include "default/crafting.hpp"
#include "default/craftitems.hpp"
#include "default/default_table.hpp"
#include "default/functions.hpp"
#include "default/furnace.hpp"
#include "default/legacy.hpp"
#include "default/mapgen.hpp"
#include "default/nodes.hpp"
#include "default/player.hpp"
#include "default/tools.hpp"
#include "default/trees.hpp"
#include "engine/core.hpp"
#include "engine/form.hpp"

namespace quillanth::default_ {

namespace {

std::string hotbar_bg(double x, double y) {
  std::string form;
  for (int i = 0; i < 8; ++i) {
    form += "image[" + engine::num_to_string(x + i) + "," + engine::num_to_string(y) +
            ";1,1;gui_hb_bg.png]";
  }
  return form;
}

std::string survival_form(const DefaultTable& table) {
  // The arrow's texture modifier holds a "[", which must be escaped inside an element.
  const std::string arrow = engine::form_escape("gui_furnace_arrow_bg.png^[transformR270");
  return "size[8,8.5]" + table.gui_bg + table.gui_bg_img + table.gui_slots +
         "list[current_player;main;0,4.25;8,1;]"
         "list[current_player;main;0,5.5;8,3;8]"
         "list[current_player;craft;1.75,0.5;3,3;]"
         "list[current_player;craftpreview;5.75,1.5;1,1;]"
         "image[4.75,1.5;1,1;" +
         arrow + "]" + table.get_hotbar_bg(0, 4.25);
}

void create_table(engine::ScriptEnv& env) {
  auto table = std::make_shared<DefaultTable>();
  table->LIGHT_MAX = 14;
  table->gui_bg = "bgcolor[#080808BB;true]";
  table->gui_bg_img = "background[5,5;1,1;gui_formbg.png;true]";
  table->gui_slots = "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]";
  table->get_hotbar_bg = &hotbar_bg;
  table->gui_survival_form = survival_form(*table);
  env.globals().define<DefaultTable>(table_name, std::move(table));
}

}  // namespace

void load(engine::ScriptEnv& env, const engine::ModInfo& mod) {
  create_table(env);
  // functions first: the node catalogue takes its sounds from the builders and its hooks
  // from the table. The catalogue and its containers exist before the base recipes name
  // them, and before map generation places them.
  load_functions(env, mod);
  load_nodes(env, mod);
  load_furnace(env, mod);
  load_tools(env, mod);
  load_craftitems(env, mod);
  load_crafting(env, mod);
  load_mapgen(env, mod);
  load_player(env, mod);
  load_trees(env, mod);
  load_aliases(env, mod);
  load_legacy(env, mod);
}

}  // namespace quillanth::default_
