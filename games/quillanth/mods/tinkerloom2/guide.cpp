/*
 * Draws the crafting guide as a form and answers its buttons. load_guide creates the shared
 * GuideState and hooks up the reactions; a guide item then goes through mod.show_crafting_guide to
 * guide_form, which joins the product grid, the selected product and its recipes. A pressed button
 * comes back to on_guide_fields, which changes the player's GuidePage and draws the form again.
 * Product lists, group examples and pages are kept in GuideState, so load_guide must have run with
 * guides on before anything reads them.
 */
#include "tinkerloom2/guide.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "default/default_table.hpp"
#include "engine/form.hpp"
#include "engine/form_elements.hpp"
#include "engine/mods.hpp"
#include "engine/registry.hpp"
#include "tinkerloom2/translate.hpp"

namespace form = engine::form;

namespace quillanth::crafting {

namespace {

// One guide item for each craft type. register_guide_item finds its row by craft_type and asserts
// that there is one, so a new craft type with a guide needs a row here first.
struct GuideItemRow {
  std::string_view craft_type;
  std::string_view name;
  std::string_view description;  // translated when registered
  std::string_view image;        // inventory and wield image
};

constexpr std::array<GuideItemRow, 2> guide_items{{
    {.craft_type = "table",
     .name = "crafting:table_guide",
     .description = "Crafting Guide (Table)",
     .image = "crafting_guide_cover.png^[colorize:#0088ff88^crafting_guide_contents.png"},
    {.craft_type = "furnace",
     .name = "crafting:furnace_guide",
     .description = "Crafting Guide (Furnace)",
     .image = "crafting_guide_cover.png^[colorize:#88000088^crafting_guide_contents.png"},
}};

// Examples set when the mod loads, for groups of a mod that is present.
struct PresetRow {
  std::string_view mod;
  std::string_view group;
  std::string_view item;
};

constexpr std::array<PresetRow, 6> preset_examples{{
    {.mod = "default", .group = "wood", .item = "default:wood"},
    {.mod = "default", .group = "stick", .item = "default:stick"},
    {.mod = "default", .group = "tree", .item = "default:tree"},
    {.mod = "default", .group = "stone", .item = "default:stone"},
    {.mod = "default", .group = "sand", .item = "default:sand"},
    {.mod = "wool", .group = "wool", .item = "wool:white"},
}};

// The form's places: the 8 by 4 product grid from the top left, row 4 for the selection and
// the paging controls, rows 5 to 8 for the recipes.
constexpr double form_width = 8;
constexpr double form_height = 9.2;
constexpr int grid_columns = 8;
// Equals grid_columns times the 4 rows above controls_row. Drawing and paging both use it, so a
// change here must keep the grid clear of the controls.
constexpr int products_per_page = 32;
// One recipe takes one row, so 4 rows from first_recipe_row end at 9, just inside form_height.
constexpr int recipes_per_page = 4;
constexpr double controls_row = 4;
constexpr double first_recipe_row = 5;
constexpr form::Rect selection_cell{3.5, controls_row, 1, 1};
constexpr form::Rect previous_output_button{0, controls_row, 1, 1};
constexpr form::Rect next_output_button{1, controls_row, 1, 1};
constexpr double output_page_label_x = 2;
constexpr double input_page_label_x = 5;
constexpr form::Rect previous_input_button{6, controls_row, 1, 1};
constexpr form::Rect next_input_button{7, controls_row, 1, 1};
constexpr const char* arrow_image = "gui_furnace_arrow_bg.png^[transformR270";

engine::ItemDef guide_item_def(engine::ScriptEnv& env, const GuideItemRow& row) {
  engine::ItemDef def;
  def.description = translate(row.description);
  def.inventory_image = std::string(row.image);
  def.wield_image = std::string(row.image);
  // A bookshelf takes it.
  def.groups = {{"book", 1}};
  def.stack_limit = 1;
  // The craft type is copied into the action as a string of its own, and the mod is looked up
  // through env at each use, so the action holds no reference to the row.
  def.use_action =
      [&env, craft_type = std::string(row.craft_type)](
          const engine::ItemStack& /*stack*/, engine::Player* user,
          const engine::PointedThing& /*pointed*/) -> std::optional<engine::ItemStack> {
    if (user != nullptr) crafting_mod(env).show_crafting_guide(craft_type, *user);
    return std::nullopt;
  };
  return def;
}

// Asserts that load_guide ran with "show_guides" on; with it off, load_guide creates no state, so
// callers must check the flag or go through mod.show_crafting_guide.
GuideState& state_of(CraftingMod& mod) {
  ENGINE_ASSERT(mod.guide.has_value());
  return *mod.guide;
}

// Creates a default page at the first access and keeps one for each craft type and player, so a
// guide opened again shows the page and selection it was left with.
GuidePage& page_of(CraftingMod& mod, std::string_view craft_type, const std::string& player) {
  auto& by_player = state_of(mod).playerdata[std::string(craft_type)];
  return by_player[player];
}

// Fills every group still without an example with the first registered item in it.
void fill_group_examples(CraftingMod& mod) {
  auto& groups = state_of(mod).groups;
  for (const engine::ItemDef* item : mod.registry().items()) {
    // try_emplace leaves existing entries alone, so the preset examples, set earlier in
    // load_guide, win over the first registered item.
    for (const auto& entry : item->groups) groups.try_emplace(entry.first, item->name);
  }
}

// The example of a multi-group key: the first registered item with every group it names,
// whatever the ratings; searched once and kept, "" when there is none.
const std::string& multi_group_example(CraftingMod& mod, const std::string& key) {
  // Shares the map with the single groups; the whole key, such as "a,b", is the entry's name. An
  // empty result is stored too, so a key without a match is not searched again.
  auto& groups = state_of(mod).groups;
  if (auto found = groups.find(key); found != groups.end()) return found->second;
  const std::vector<std::string> names = engine::split(key, ',');
  std::string example;
  for (const engine::ItemDef* item : mod.registry().items()) {
    const bool has_all = std::all_of(names.begin(), names.end(), [&](const std::string& group) {
      return item->groups.contains(group);
    });
    if (has_all) {
      example = item->name;
      break;
    }
  }
  return groups.emplace(key, std::move(example)).first->second;
}

// Falls back to the item name when the item is not registered, so a recipe naming such an item
// still gets a readable tooltip.
std::string description_of(const CraftingMod& mod, const std::string& item) {
  const engine::ItemDef* def = mod.registry().find_item(item);
  return def != nullptr ? def->description : item;
}

const CraftingInfo* info_of(const CraftingMod& mod, std::string_view craft_type) {
  auto found = mod.type.find(craft_type);
  return found != mod.type.end() ? &found->second : nullptr;
}

// The line breaks and spaces move the count down and to the right on the button; the group prefix
// also shows a G, which marks the picture as a mere example of the group.
const std::string item_label_prefix = "\n\n    ";
const std::string group_label_prefix = "\n  G\n      ";

form::Rect cell(int column, double y) {
  return {static_cast<double>(column), y, 1, 1};
}

// One button of a recipe row with its tooltip.
std::string recipe_button(int column, double y, const std::string& item, const std::string& label,
                          const std::string& tooltip, int& counter) {
  // The tooltip finds its button by name, so names must not repeat within a form; the caller
  // passes one counter through all rows. apply_fields knows no such name, so pressing one of these
  // buttons changes nothing.
  const std::string name = "recipe_button_" + std::to_string(counter++);
  return form::item_image_button(cell(column, y), item, name, label) + form::tooltip(name, tooltip);
}

std::string product_grid(const std::vector<std::string>& products, const GuidePage& page) {
  std::string out;
  for (int i = 1; i <= products_per_page; ++i) {
    const int column = (i - 1) % grid_columns;
    const int row = (i - 1) / grid_columns;
    const form::Rect at{static_cast<double>(column), static_cast<double>(row), 1, 1};
    // Product numbers count from 1 across all pages: on output page 1 the first cell is 1 + 32 * 1
    // = 33, the 33rd product. The button name carries this number back to apply_fields.
    const long long number = i + products_per_page * page.output_page;
    if (number >= 1 && number <= static_cast<long long>(products.size())) {
      out += form::item_image_button(at, products[static_cast<std::size_t>(number - 1)],
                                     "product_" + std::to_string(number), "");
    } else {
      // Cells past the last product get a button without item or name, so the grid keeps its full
      // shape.
      out += form::item_image_button(at, "", "", "");
    }
  }
  return out;
}

// The recipes of the selected product, with recipe paging; clamps the page it draws.
std::string recipe_rows(CraftingMod& mod, const std::vector<RecipePtr>& recipes, GuidePage& page) {
  const auto n = static_cast<long long>(recipes.size());
  // With 9 recipes this is (9 - 1) / 4 = 2, and page 2 holds only the recipe at index 8.
  const long long last_page = n > 0 ? (n - 1) / recipes_per_page : 0;
  // Must come before the label and the rows are made, since both use the page. It also brings back
  // a page that "next_input" moved too far or that was left from a product with more recipes.
  page.input_page = std::clamp(page.input_page, 0LL, last_page);
  std::string out;
  if (n > recipes_per_page) {
    out += form::label(input_page_label_x, controls_row,
                       translate("Recipe\npage @1", {std::to_string(page.input_page + 1)}));
    out += form::button(previous_input_button, "previous_input", translate("Prev"));
    out += form::button(next_input_button, "next_input", translate("Next"));
  }
  const bool default_present = mod.env.mods().mod_path("default").has_value();
  int counter = 1;
  for (int row = 0; row < recipes_per_page; ++row) {
    const long long index = page.input_page * recipes_per_page + row;
    if (index >= n) break;
    out += guide_recipe_row(mod, *recipes[static_cast<std::size_t>(index)], first_recipe_row + row,
                            counter, default_present);
  }
  return out;
}

void show_guide(CraftingMod& mod, const std::string& craft_type, engine::Player& player) {
  mod.server().show_form(player.player_name(), std::string(guide_form_prefix) + craft_type,
                         guide_form(mod, craft_type, player.player_name()));
}

// The rest of a "product_" field as a product number of the list, if it is one.
std::optional<long long> product_number(std::string_view rest, std::size_t products) {
  // At most 9 digits are let through, so std::stoll below can neither overflow nor meet a sign or
  // a letter.
  if (rest.empty() || rest.size() > 9) return std::nullopt;
  if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const long long number = std::stoll(std::string(rest));
  if (number < 1 || number > static_cast<long long>(products)) return std::nullopt;
  return number;
}

// Applies the submitted paging and selection fields; true when one of them changed the page.
bool apply_fields(GuidePage& page, const engine::Fields& fields, std::size_t products) {
  bool changed = false;
  // Left as a fraction on purpose: 64 products give 2, so page 0 leads on and page 1, as 1 < 1
  // fails, is the last.
  const double output_pages = static_cast<double>(products) / products_per_page;
  for (const auto& [name, value] : fields.entries()) {
    if (name == "previous_output" && page.output_page > 0) {
      --page.output_page;
      changed = true;
    } else if (name == "next_output" && static_cast<double>(page.output_page) < output_pages - 1) {
      // In real numbers: with 33 products, page 0 < 0.03 still leads on to product 33.
      ++page.output_page;
      changed = true;
    } else if (name == "previous_input" && page.input_page > 0) {
      --page.input_page;
      changed = true;
    } else if (name == "next_input") {
      // Drawing clamps it to the selected product's last page.
      ++page.input_page;
      changed = true;
    } else if (engine::starts_with(name, "product_")) {
      const auto number = product_number(std::string_view(name).substr(8), products);
      // Selecting the product already shown counts as no change, so the form is not sent again.
      if (number && *number != page.selection) {
        page.selection = *number;
        changed = true;
      }
    }
  }
  return changed;
}

// The guide's form reaction: true (handled) only when it changed the player's page and drew
// the guide again, so everything else reaches the other reactions.
bool on_guide_fields(CraftingMod& mod, engine::Player& player, const std::string& formname,
                     const engine::Fields& fields) {
  if (!engine::starts_with(formname, guide_form_prefix)) return false;
  // The reverse of show_guide, which builds the form name from the prefix and the craft type.
  const std::string craft_type = formname.substr(guide_form_prefix.size());
  // The name comes from the submitted form, so an unknown craft type is turned away before
  // guide_products and page_of would store entries for it.
  if (info_of(mod, craft_type) == nullptr) return false;
  const std::size_t products = guide_products(mod, craft_type).size();
  GuidePage& page = page_of(mod, craft_type, player.player_name());
  if (!apply_fields(page, fields, products)) return false;
  show_guide(mod, craft_type, player);
  return true;
}

}  // namespace

void load_guide(CraftingMod& mod) {
  if (!mod.config.flag("show_guides")) {
    // An empty function rather than none, so callers can show the guide without checking the flag.
    mod.show_crafting_guide = [](const std::string& /*craft_type*/, engine::Player& /*player*/) {};
    return;
  }
  // Comes before the reactions below, which all reach this state through state_of.
  GuideState& state = mod.guide.emplace();
  for (const PresetRow& row : preset_examples) {
    if (mod.env.mods().mod_path(std::string(row.mod))) {
      state.groups[std::string(row.group)] = std::string(row.item);
    }
  }
  // The reactions capture env and look the mod up again when they run, instead of holding on to
  // the mod reference passed in here.
  engine::ScriptEnv& env = mod.env;
  // Once every mod has registered its items.
  mod.server().defer(0, [&env] { fill_group_examples(crafting_mod(env)); });
  mod.show_crafting_guide = [&env](const std::string& craft_type, engine::Player& player) {
    show_guide(crafting_mod(env), craft_type, player);
  };
  mod.server().on_form_input(
      [&env](engine::Player& player, const std::string& formname, const engine::Fields& fields) {
        return on_guide_fields(crafting_mod(env), player, formname, fields);
      });
}

void register_guide_item(CraftingMod& mod, std::string_view craft_type) {
  const auto row = std::find_if(guide_items.begin(), guide_items.end(),
                                [&](const GuideItemRow& r) { return r.craft_type == craft_type; });
  ENGINE_ASSERT(row != guide_items.end());
  report_refusal(mod, mod.server().registry().register_craft_item(std::string(row->name),
                                                                  guide_item_def(mod.env, *row)));
}

// Builds the list at the first call and returns the stored one afterwards, so products registered
// later do not appear in it. The fixed order matters: button names and GuidePage::selection are
// positions in this list.
const std::vector<std::string>& guide_products(CraftingMod& mod, std::string_view craft_type) {
  auto& outputs = state_of(mod).outputs;
  if (auto found = outputs.find(craft_type); found != outputs.end()) return found->second;
  std::vector<std::string> products;
  if (const CraftingInfo* info = info_of(mod, craft_type)) {
    for (const auto& entry : info->recipes_by_out) {
      if (mod.registry().group_rating(entry.first, "not_in_craft_guide") == 0) {
        products.push_back(entry.first);
      }
    }
  }
  // The index is in name order; a stable sort keeps it among equal descriptions.
  if (mod.config.flag("sort_alphabetically")) {
    std::stable_sort(products.begin(), products.end(),
                     [&](const std::string& a, const std::string& b) {
                       const engine::ItemDef* da = mod.registry().find_item(a);
                       const engine::ItemDef* db = mod.registry().find_item(b);
                       // A product that is not registered counts as having an empty description
                       // and so sorts to the front.
                       return (da != nullptr ? da->description : std::string()) <
                              (db != nullptr ? db->description : std::string());
                     });
  }
  return outputs.emplace(std::string(craft_type), std::move(products)).first->second;
}

std::string guide_form(CraftingMod& mod, std::string_view craft_type,
                       const std::string& player_name) {
  const std::vector<std::string>& products = guide_products(mod, craft_type);
  GuidePage& page = page_of(mod, craft_type, player_name);
  const default_::DefaultTable& base = default_::default_table(mod.env);
  std::string out = form::size(form_width, form_height) + base.gui_bg + base.gui_bg_img +
                    base.gui_slots + product_grid(products, page);
  // A selection outside the list leaves the selection cell empty, and the form then ends without
  // recipes.
  const bool selected =
      page.selection >= 1 && page.selection <= static_cast<long long>(products.size());
  const std::string selection =
      selected ? products[static_cast<std::size_t>(page.selection - 1)] : std::string();
  out += form::item_image(selection_cell, selection);
  if (products.size() > products_per_page) {
    out += form::button(previous_output_button, "previous_output", translate("Prev"));
    out += form::button(next_output_button, "next_output", translate("Next"));
    out += form::label(output_page_label_x, controls_row,
                       translate("Product\npage @1", {std::to_string(page.output_page + 1)}));
  }
  if (!selected) return out;
  // Needs no null check: a selected product means the list is not empty, and guide_products fills
  // it only from an existing CraftingInfo.
  const CraftingInfo* info = info_of(mod, craft_type);
  const auto recipes = info->recipes_by_out.find(selection);
  if (recipes == info->recipes_by_out.end()) return out;
  return out + recipe_rows(mod, recipes->second, page);
}

// Fills the row from both ends: inputs from column 0 rightward, outputs and then returns from
// column 7 leftward, and the arrow in the next free column on the right. With two inputs, one
// output and one return they take columns 0 and 1, 7, and 6, and the arrow goes to 5.
std::string guide_recipe_row(CraftingMod& mod, const Recipe& recipe, double y, int& counter,
                             bool default_present) {
  std::string out;
  int column = 0;
  for (const auto& [key, count] : recipe.input) {
    const std::string n = std::to_string(count);
    // The key's form decides its kind: a colon means an item name, otherwise a comma means several
    // groups, and anything else is a single group.
    if (key.find(':') != std::string::npos) {
      out += recipe_button(column, y, key, item_label_prefix + n,
                           translate("@1 @2", {n, description_of(mod, key)}), counter);
    } else if (key.find(',') != std::string::npos) {
      out += recipe_button(column, y, multi_group_example(mod, key), group_label_prefix + n,
                           translate("@1 Groups: @2", {n, key}), counter);
    } else {
      const auto& groups = state_of(mod).groups;
      // Only looked up, not added: a group without an example gets a button with an empty item,
      // while label and tooltip still give the count and the group.
      const auto example = groups.find(key);
      out += recipe_button(column, y, example != groups.end() ? example->second : std::string(),
                           group_label_prefix + n, translate("@1 Group: @2", {n, key}), counter);
    }
    ++column;
  }
  column = grid_columns - 1;
  auto right_side = [&](const CountMap& items) {
    for (const auto& [item, count] : items) {
      const std::string n = std::to_string(count);
      out += recipe_button(column, y, item, item_label_prefix + n,
                           translate("@1 @2", {n, description_of(mod, item)}), counter);
      // Runs on across both calls below, so the returns continue where the outputs stopped and the
      // arrow lands just left of the last item.
      --column;
    }
  };
  if (recipe.output) right_side(*recipe.output);
  right_side(recipe.returns);
  if (default_present) {
    out += form::image(cell(column, y), arrow_image);
  } else {
    out += form::label(column, y, "=>");
  }
  return out;
}

}  // namespace quillanth::crafting
