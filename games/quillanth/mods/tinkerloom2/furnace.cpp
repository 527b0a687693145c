#include "tinkerloom2/furnace.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "default/default_table.hpp"
#include "engine/form_elements.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "tinkerloom2/guide.hpp"
#include "tinkerloom2/recipes.hpp"
#include "tinkerloom2/translate.hpp"
#include "tinkerloom2/transport.hpp"
#include "tinkerloom2/util.hpp"

namespace form = engine::form;

namespace quillanth::crafting {

namespace {

using engine::ItemStack;
using engine::NodePos;
using engine::Player;

constexpr const char* idle_node = "crafting:furnace";
constexpr const char* burning_node = "crafting:furnace_active";
constexpr int input_slots = 2;  // the item to cook, then the fuel
constexpr int output_slots = 4;
constexpr double least_cook_time = 3;
constexpr double no_cook = std::numeric_limits<double>::infinity();

struct FurnaceRow {
  const char* name = nullptr;
  const char* base_name = nullptr;  // the base furnace node the name replaces
  engine::Tile front{};
  bool burning = false;
};

const std::array<FurnaceRow, 2> furnace_rows{{
    {.name = idle_node,
     .base_name = "default:furnace",
     .front = engine::Tile("default_furnace_front.png"),
     .burning = false},
    {.name = burning_node,
     .base_name = "default:furnace_active",
     .front =
         engine::Tile("default_furnace_front_active.png", engine::TileAnimation{16, 16, 1.5}, true),
     .burning = true},
}};

// The form's places: the item above the fuel, the output to their right, the player's lists
// below, and the guide button at the right edge between them.
constexpr form::Rect item_at{2.75, 0.5, 1, 1};
constexpr form::Rect fuel_at{2.75, 2.5, 1, 1};
constexpr form::Rect output_at{4.75, 0.96, 2, 2};
constexpr form::Rect hotbar_at{0, 4.25, 8, 1};
constexpr form::Rect main_at{0, 5.5, 8, 3};
constexpr form::Rect guide_button{6.9, 3.1, 1.1, 0.9};

engine::NodeDef furnace_def(const FurnaceRow& row, const default_::DefaultTable& base) {
  engine::NodeDef def;
  def.description = translate("Furnace");
  // Top, bottom, +x, -x, +z, then the front toward -z.
  def.tiles = {"default_furnace_top.png",  "default_furnace_bottom.png", "default_furnace_side.png",
               "default_furnace_side.png", "default_furnace_side.png",   row.front};
  def.param2_use = engine::Param2Use::facing;
  def.cave_proof = true;
  def.groups = {{"oddly_breakable_by_hand", 1}, {"cracky", 3}};
  if (row.burning) {
    def.groups["not_in_creative_inventory"] = 1;
    def.drop = engine::DropSpec::text(idle_node);
  }
  def.sounds = base.node_sound_stone_defaults({});
  return def;
}

// What one reaction works on, read once and written back whole.
struct FurnaceState {
  double burntime = 0;  // seconds left of the burning fuel
  double itemtime = 0;  // seconds left of the cook; no_cook when none
  ItemStack item_stack{};
  ItemStack fuel_stack{};
  std::string fuel{};  // the burning fuel's name
  std::string item{};  // the cooked item's name
  std::string infotext{};
};

// Times as stored, bounded so that every timer made from them can be stored too.
FurnaceState read_state(const engine::MetaHandle& meta, const engine::Inventory& inv) {
  FurnaceState s;
  s.burntime = meta.number("burntime");
  if (!std::isfinite(s.burntime) || s.burntime < 0) s.burntime = 0;
  s.itemtime = meta.number("itemtime");
  if (std::isnan(s.itemtime) || s.itemtime < 0) s.itemtime = 0;
  s.item_stack = inv.stack("input", 0);
  s.fuel_stack = inv.stack("input", 1);
  s.fuel = meta.text("fuel");
  s.item = meta.text("item");
  s.infotext = meta.text("infotext");
  return s;
}

void write_state(engine::MetaHandle& meta, engine::Inventory& inv, const FurnaceState& s) {
  inv.set_stack("input", 0, s.item_stack);
  inv.set_stack("input", 1, s.fuel_stack);
  meta.set_number("burntime", s.burntime);
  meta.set_number("itemtime", s.itemtime);
  meta.set_text("fuel", s.fuel);
  meta.set_text("item", s.item);
  meta.set_text("infotext", s.infotext);
}

std::string infotext_of(const FurnaceState& s) {
  return translate("Fuel time: @1 | Item time: @2",
                   {engine::num_to_string(s.burntime), engine::num_to_string(s.itemtime)});
}

double cook_time(const Recipe& recipe) {
  const double t = recipe.cooktime.value_or(0);
  return t > 0 ? t : least_cook_time;
}

// The outputs and returns of one batch, together.
CountMap batch_of(const Recipe& recipe) {
  CountMap all = recipe.output.value_or(CountMap{});
  for (const auto& [item, count] : recipe.returns) all[item] += count;
  return all;
}

// The recipe for an item slot and a fuel: `found` when the item has ingredient recipes and the
// fuel a record; `recipe` the first of them that accepts the fuel's grade.
struct Choice {
  bool found = false;
  std::optional<ResolvedRecipe> recipe{};
  const Recipe* fuel = nullptr;
};

// The reactions of the furnaces of one game.
class FurnaceRules {
 public:
  explicit FurnaceRules(CraftingMod& mod) : mod_(mod), guides_(mod.config.flag("show_guides")) {}

  void construct(const NodePos& pos) {
    engine::MetaHandle meta = map().meta(pos);
    engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return;
    inv->set_size("input", input_slots);
    inv->set_size("output", output_slots);
    meta.set_text("formspec", furnace_formspec(mod_));
  }

  // Makes what a furnace read from elsewhere lacks: its lists and form; a burning node whose
  // timer does not run turns idle (not from its own timer reaction, which runs stopped).
  void repair(const NodePos& pos, bool in_timer_reaction = false) {
    engine::MetaHandle meta = map().meta(pos);
    engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return;
    if (!inv->has_list("input")) inv->set_size("input", input_slots);
    if (!inv->has_list("output")) inv->set_size("output", output_slots);
    if (meta.text("formspec").empty()) meta.set_text("formspec", furnace_formspec(mod_));
    if (!in_timer_reaction && map().get_node(pos).name == burning_node &&
        !map().timer(pos).is_started()) {
      swap_to(pos, idle_node);
    }
  }

  void rightclick(const NodePos& pos, Player* clicker) {
    repair(pos);
    if (clicker != nullptr) mod_.server().open_node_form(*clicker, pos);
  }

  // After a put, take or move; `into_input` when items came into "input".
  void after_change(const NodePos& pos, bool into_input, bool put) {
    repair(pos);
    engine::MetaHandle meta = map().meta(pos);
    engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return;
    const bool idle = map().get_node(pos).name != burning_node;
    // So a changed guide setting reaches a furnace built before.
    if (idle && put) meta.set_text("formspec", furnace_formspec(mod_));
    FurnaceState s = read_state(meta, *inv);
    bool changed = into_input && !inv->is_empty("input") && sort_slots(s);
    changed = (idle ? start(pos, *inv, s) : change_while_burning(pos, *inv, s)) || changed;
    if (changed) write_state(meta, *inv, s);
  }

  bool timer_reaction(const NodePos& pos, double elapsed) {
    repair(pos, true);
    engine::MetaHandle meta = map().meta(pos);
    engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return false;
    FurnaceState s = read_state(meta, *inv);
    if (!burn_on(pos, *inv, s, elapsed)) swap_to(pos, idle_node);
    s.infotext = infotext_of(s);
    write_state(meta, *inv, s);
    return false;
  }

  void form_action(const NodePos& pos, const engine::Fields& fields, Player& player) {
    repair(pos);
    if (guides_ && fields.has("show_guide")) mod_.show_crafting_guide("furnace", player);
  }

  [[nodiscard]] bool can_dig(const NodePos& pos) {
    repair(pos);
    const engine::Inventory* inv = map().meta(pos).inventory();
    if (inv == nullptr) return true;
    const auto lists = inv->list_names();
    return std::all_of(lists.begin(), lists.end(),
                       [&](const std::string& list) { return inv->is_empty(list); });
  }

 private:
  [[nodiscard]] engine::Map& map() const { return mod_.server().map(); }

  void swap_to(const NodePos& pos, const char* name) {
    const engine::Node node = map().get_node(pos);
    map().swap_node(pos, engine::Node{name, node.param1, node.param2});
  }

  // Recipe choice.

  [[nodiscard]] std::vector<ResolvedRecipe> ingredient_recipes(const std::string& item) const {
    if (item.empty()) return {};
    return get_craftable_recipes(mod_, "furnace", {ItemStack(item, 1)});
  }

  [[nodiscard]] const Recipe* fuel_record(const std::string& item) const {
    return item.empty() ? nullptr : is_fuel(mod_, "fuel", item);
  }

  [[nodiscard]] static std::optional<ResolvedRecipe> graded(
      const std::vector<ResolvedRecipe>& recipes, const Recipe* fuel) {
    if (fuel == nullptr) return std::nullopt;
    const double grade = fuel->grade.value_or(0);
    for (const ResolvedRecipe& recipe : recipes) {
      const FuelGrade range = recipe.fuel_grade.value_or(FuelGrade{});
      if (range.min <= grade && grade <= range.max) return recipe;
    }
    return std::nullopt;
  }

  [[nodiscard]] Choice choose(const std::string& item, const std::string& fuel) const {
    const std::vector<ResolvedRecipe> recipes = ingredient_recipes(item);
    const Recipe* record = fuel_record(fuel);
    if (recipes.empty() || record == nullptr) return {};
    return {.found = true, .recipe = graded(recipes, record), .fuel = record};
  }

  [[nodiscard]] static bool same_recipe(const std::optional<ResolvedRecipe>& a,
                                        const std::optional<ResolvedRecipe>& b) {
    return a && b && a->source == b->source;
  }

  [[nodiscard]] static bool enough(const ItemStack& stack, const Recipe& recipe) {
    if (stack.empty()) return false;
    const auto need = recipe.input.find(stack.name());
    return need != recipe.input.end() && stack.count() >= need->second;
  }

  [[nodiscard]] static bool room(engine::Inventory& inv, const Recipe& recipe) {
    return room_for_items(inv, "output", batch_of(recipe));
  }

  // Slot sorting: the first rule that applies keeps the slots or swaps them.
  bool sort_slots(FurnaceState& s) const {
    const auto item_recipes = ingredient_recipes(s.item_stack.name());
    const auto fuel_recipes = ingredient_recipes(s.fuel_stack.name());
    const Recipe* item_fuel = fuel_record(s.item_stack.name());
    const Recipe* fuel_fuel = fuel_record(s.fuel_stack.name());
    const bool swap = [&] {
      if (!item_recipes.empty() && fuel_fuel != nullptr && graded(item_recipes, fuel_fuel)) {
        return false;
      }
      if (!fuel_recipes.empty() && item_fuel != nullptr && graded(fuel_recipes, item_fuel)) {
        return true;
      }
      if (fuel_fuel != nullptr) return false;
      if (item_fuel != nullptr) return true;
      if (!item_recipes.empty()) return false;
      return !fuel_recipes.empty();
    }();
    if (swap) std::swap(s.item_stack, s.fuel_stack);
    return swap;
  }

  // Burns one fuel from the fuel slot; false, with the output as it was, when there is no
  // fuel or its returns do not fit.
  bool burn_fuel(engine::Inventory& inv, FurnaceState& s) const {
    const Recipe* record = fuel_record(s.fuel_stack.name());
    if (record == nullptr || !add_items_if_room(inv, "output", record->returns)) return false;
    s.fuel = s.fuel_stack.name();
    s.burntime = record->burntime.value_or(0);
    s.fuel_stack.take(1);
    return true;
  }

  static void start_cook(FurnaceState& s, const std::string& item, const Recipe& recipe) {
    s.item = item;
    s.itemtime = cook_time(recipe);
  }

  static void end_cook(FurnaceState& s) {
    s.item.clear();
    s.itemtime = no_cook;
  }

  // An idle furnace with an item, a fuel and room starts burning.
  bool start(const NodePos& pos, engine::Inventory& inv, FurnaceState& s) {
    const Choice choice = choose(s.item_stack.name(), s.fuel_stack.name());
    if (!choice.recipe || !enough(s.item_stack, *choice.recipe) || !room(inv, *choice.recipe)) {
      return false;
    }
    FurnaceState next = s;
    start_cook(next, s.item_stack.name(), *choice.recipe);
    if (!burn_fuel(inv, next)) return false;
    map().timer(pos).start(std::min(next.itemtime, next.burntime));
    swap_to(pos, burning_node);
    next.infotext = infotext_of(next);
    s = std::move(next);
    return true;
  }

  // A new item or fuel in a burning furnace; what was left of a replaced fuel and its cook is
  // lost.
  bool change_while_burning(const NodePos& pos, engine::Inventory& inv, FurnaceState& s) {
    const std::string& item = s.item_stack.name();
    const Choice choice = choose(item, s.fuel_stack.name());
    if (!choice.recipe) return false;
    const auto with_burning = graded(ingredient_recipes(item), fuel_record(s.fuel));
    const bool new_item = item != s.item;
    if (!new_item && (s.fuel_stack.name() == s.fuel || same_recipe(with_burning, choice.recipe))) {
      return false;
    }
    FurnaceState next = s;
    engine::TimerHandle timer = map().timer(pos);
    if (new_item && same_recipe(with_burning, choice.recipe)) {
      next.burntime = std::max(0.0, next.burntime - timer.elapsed());
    } else if (!burn_fuel(inv, next)) {
      return false;
    }
    start_cook(next, item, *choice.recipe);
    timer.start(std::min(next.burntime, next.itemtime));
    next.infotext = infotext_of(next);
    s = std::move(next);
    return true;
  }

  // A cook is finished: the batch is given when the item, the fuel's grade and the room
  // allow it, then the next cook starts or the cook ends.
  void finish_cook(engine::Inventory& inv, FurnaceState& s) const {
    const std::string& item = s.item_stack.name();
    const Choice choice = choose(item, s.fuel);
    if (item != s.item) {
      if (choice.recipe) {
        start_cook(s, item, *choice.recipe);
      } else {
        end_cook(s);
      }
      return;
    }
    if (!choice.recipe || !room(inv, *choice.recipe) || !enough(s.item_stack, *choice.recipe)) {
      return end_cook(s);
    }
    add_items(inv, "output", batch_of(*choice.recipe));
    s.item_stack.take(static_cast<int>(choice.recipe->input.at(item)));
    if (!room(inv, *choice.recipe) || !enough(s.item_stack, *choice.recipe)) return end_cook(s);
    start_cook(s, item, *choice.recipe);
  }

  // The fuel burnt out: true when a next fuel burns.
  bool burnout(engine::Inventory& inv, FurnaceState& s) const {
    const Choice choice = choose(s.item_stack.name(), s.fuel_stack.name());
    if (!choice.recipe || !room(inv, *choice.recipe) || !enough(s.item_stack, *choice.recipe)) {
      end_cook(s);
      s.burntime = 0;
      return false;
    }
    return burn_fuel(inv, s);
  }

  // Works through an elapsed time, every cook and burnout it covers; true while the furnace
  // goes on, with the timer set for the next of them.
  bool burn_on(const NodePos& pos, engine::Inventory& inv, FurnaceState& s, double elapsed) {
    double e = elapsed;
    while (true) {
      const double t = std::min(s.burntime, s.itemtime);
      double rest = e;
      if (e >= t) {
        rest = e - t;
        s.itemtime -= t;
        s.burntime -= t;
        bool goes_on = s.burntime > 0;
        if (s.itemtime <= 0) finish_cook(inv, s);
        if (s.burntime <= 0) goes_on = burnout(inv, s);
        if (!goes_on) return false;
      }
      const double t2 = std::min(s.burntime, s.itemtime);
      if (rest > t2) {
        e = rest;
        continue;
      }
      map().timer(pos).set(t2, rest);
      return true;
    }
  }

  CraftingMod& mod_;
  bool guides_;
};

void install_furnace(engine::NodeDef& def, bool burning,
                     const std::shared_ptr<FurnaceRules>& rules) {
  if (!burning) def.constructed = [rules](const NodePos& pos) { rules->construct(pos); };
  if (burning) {
    def.timer_action = [rules](const NodePos& pos, double elapsed) {
      return rules->timer_reaction(pos, elapsed);
    };
  }
  def.on_rightclick = [rules](const NodePos& pos, const engine::Node&, Player* clicker,
                              const ItemStack&,
                              const engine::PointedThing&) -> std::optional<ItemStack> {
    rules->rightclick(pos, clicker);
    return std::nullopt;
  };
  def.after_put = [rules](const NodePos& pos, const std::string& list, int, const ItemStack&,
                          Player&) { rules->after_change(pos, list == "input", true); };
  def.after_take = [rules](const NodePos& pos, const std::string&, int, const ItemStack&, Player&) {
    rules->after_change(pos, false, false);
  };
  def.after_move = [rules](const NodePos& pos, const std::string&, int, const std::string& to_list,
                           int, int,
                           Player&) { rules->after_change(pos, to_list == "input", false); };
  def.form_action = [rules](const NodePos& pos, const std::string&, const engine::Fields& fields,
                            Player& player) { rules->form_action(pos, fields, player); };
  def.can_dig = [rules](const NodePos& pos, Player*) { return rules->can_dig(pos); };
}

}  // namespace

std::string furnace_formspec(const CraftingMod& mod) {
  const default_::DefaultTable& base = default_::default_table(mod.env);
  std::string out =
      form::size(8, 9) + base.gui_bg + base.gui_bg_img + base.gui_slots +
      form::list("current_name", "input", item_at) +
      form::list("current_name", "input", fuel_at, 1) +
      form::list("current_name", "output", output_at) +
      form::list("current_player", "main", hotbar_at) +
      form::list("current_player", "main", main_at, 8) + form::listring("current_name", "output") +
      form::listring("current_player", "main") + form::listring("current_name", "input") +
      form::listring("current_player", "main");
  if (mod.config.flag("show_guides")) {
    out += form::button(guide_button, "show_guide", translate("Show\nGuide"));
  }
  return out;
}

void load_furnace(CraftingMod& mod) {
  engine::Registry& registry = mod.server().registry();
  const default_::DefaultTable& base = default_::default_table(mod.env);
  const auto rules = std::make_shared<FurnaceRules>(mod);
  for (const FurnaceRow& row : furnace_rows) {
    engine::NodeDef def = furnace_def(row, base);
    install_furnace(def, row.burning, rules);
    report_refusal(mod, registry.register_node(row.name, std::move(def)));
  }
  // Only once both nodes exist, so no base name ever resolves to nothing.
  if (mod.config.flag("clear_default_crafting")) {
    for (const FurnaceRow& row : furnace_rows) {
      report_refusal(mod, registry.register_forced_alias(row.base_name, row.name));
    }
  }
  if (mod.config.flag("show_guides")) register_guide_item(mod, "furnace");
  register_own_recipes(mod, RecipeOwner::furnace);
  for (const FurnaceRow& row : furnace_rows) {
    register_transport_container(mod, row.name,
                                 {.top = "output", .bottom = "input", .side = "input"});
  }
}

}  // namespace quillanth::crafting
