/*
 * Defines one node whose callbacks turn inventory actions into crafts. An allow_ callback first
 * answers how many items may go; once the action is done, an after_ callback pays from the "store"
 * list where a product was taken and rebuilds the "output" list. Payment has to precede the
 * rebuild, because the products are worked out from what is left in the store. One rules object
 * serves all tables, so what differs between them (lists, page row, mode and built form) lives in
 * the node's metadata and is read back when a callback runs.
 */
#include "tinkerloom2/table.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "default/default_table.hpp"
#include "engine/form_elements.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/sound.hpp"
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

constexpr const char* table_node = "crafting:table";
constexpr int store_slots = 10;
constexpr int output_columns = 8;
constexpr int rows_per_page = 6;
constexpr int page_slots = output_columns * rows_per_page;  // 48

// The form's places: the store at the left, the products to its right, the player's lists
// under them, and the button column at the right edge beside the player's lists.
constexpr double form_size = 10.2;
// Two columns of five cells show exactly the ten slots of store_slots, so the two have to change
// together.
constexpr form::Rect store_at{0, 0.2, 2, 5};
constexpr form::Rect output_at{2.2, 0.2, output_columns, rows_per_page};
constexpr form::Rect hotbar_at{0, 6.3, 8, 1};
// Continues the player's main list from slot 8, after the 8 slots drawn in hotbar_at.
constexpr form::Rect main_at{0, 7.4, 8, 3};
constexpr double page_label_x = 8.4;
constexpr double page_label_y = 6.3;
constexpr form::Rect upper_button{8.2, 6.8, 2, 0.8};
// Used by "prev" when "next" is shown too; otherwise "prev" moves up to upper_button.
constexpr form::Rect lower_button{8.2, 7.6, 2, 0.8};
constexpr form::Rect mode_button{8.2, 8.4, 2, 0.8};
constexpr form::Rect guide_button{8.2, 9.3, 2, 0.8};

engine::NodeDef table_def(const default_::DefaultTable& base) {
  engine::NodeDef def;
  def.description = translate("Crafting Table");
  // Top, bottom, +x, -x, +z, -z.
  def.tiles = {"crafting.table_top.png",   "default_chest_top.png",   "crafting.table_front.png",
               "crafting.table_front.png", "crafting.table_side.png", "crafting.table_side.png"};
  // Turned to face the player who places it.
  def.param2_use = engine::Param2Use::facing;
  // Not ground content.
  def.cave_proof = true;
  def.groups = {{"oddly_breakable_by_hand", 1}, {"choppy", 3}};
  def.sounds = base.node_sound_wood_defaults({});
  return def;
}

// The stored row as a page's first row: a text that is no whole number reads 0, anything
// else is rounded down to a multiple of 6.
long long stored_row(const engine::MetaHandle& meta) {
  const long long row = meta.integer("row");
  // Integer division truncates toward zero, so negative rows need their own formula to round down:
  // 13 gives 2 pages and row 12, while -1 gives -(6 / 6) = -1 page and row -6. make_table_formspec
  // later lifts a negative row to 0.
  const long long pages =
      row >= 0 ? row / rows_per_page : -((-row + rows_per_page - 1) / rows_per_page);
  return pages * rows_per_page;
}

// Only the exact text "True" means max mode; an empty text or any other one reads as min mode.
bool in_max_mode(const engine::MetaHandle& meta) {
  return meta.text("max_mode") == "True";
}

// The reactions of the tables of one game.
class TableRules {
 public:
  // Both switches are read once, here. The mod is kept by reference, so it has to outlive the node
  // callbacks that share this object.
  explicit TableRules(CraftingMod& mod)
      : mod_(mod),
        sort_(mod.config.flag("sort_alphabetically")),
        guides_(mod.config.flag("show_guides")) {}

  // The lists need their sizes before anything can be put in. An empty store has no products to
  // work out, so the form for row 0 in min mode is stored directly, with the 48 slots that
  // refresh_output would also give for zero products.
  void construct(const NodePos& pos) {
    engine::MetaHandle meta = map().meta(pos);
    engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return;
    inv->set_size("store", store_slots);
    inv->set_size("output", page_slots);
    store_form(meta, 0, page_slots, false);
  }

  [[nodiscard]] int allow_put(const std::string& list, const ItemStack& stack) const {
    return list == "output" ? 0 : stack.count();
  }

  // Returns how many items may move. Nothing enters "output", not even from "output" itself; a
  // move that does not go from "output" to "store" costs nothing and passes in full. What remains
  // is a craft into the store, which needs a fitting target slot and a store that can pay.
  [[nodiscard]] int allow_move(const NodePos& pos, const std::string& from_list, int from_index,
                               const std::string& to_list, int to_index, int count) {
    if (to_list == "output") return 0;
    if (from_list != "output" || to_list != "store") return count;
    const engine::Inventory* inv = map().meta(pos).inventory();
    if (inv == nullptr) return 0;
    const ItemStack product = inv->stack(from_list, from_index);
    const ItemStack target = inv->stack(to_list, to_index);
    // Onto an empty slot or onto the same item with room: never an exchange, which would put
    // a store item where the next refresh overwrites it.
    if (!target.empty() && (!target.joins(product) || target.free_space(mod_.registry()) < count)) {
      return 0;
    }
    // All or nothing: if 5 are asked for and the store pays for only 4, the answer is 0, not 4.
    return payable(*inv, product.name(), count) ? count : 0;
  }

  // Items outside "output" are real and leave freely. A product is only an offer until it is paid
  // for, so it goes in the full count asked for or not at all.
  [[nodiscard]] int allow_take(const NodePos& pos, const std::string& list,
                               const ItemStack& stack) {
    if (list != "output") return stack.count();
    const engine::Inventory* inv = map().meta(pos).inventory();
    return inv != nullptr && payable(*inv, stack.name(), stack.count()) ? stack.count() : 0;
  }

  // No payment here: allow_put refuses "output", so a put can only have changed what the store
  // offers.
  void after_put(const NodePos& pos) { refresh_inv(pos); }

  // The player already holds the stack at this point, so take_craft charges the store afterwards.
  // Taking an ingredient out of the store skips the payment but still needs the refresh, since
  // fewer products may now be payable.
  void after_take(const NodePos& pos, const std::string& list, const ItemStack& stack,
                  Player& player) {
    if (list == "output") {
      take_craft(pos, stack.name(), stack.count(), player.inventory(), "main", player);
    }
    refresh_inv(pos);
  }

  void after_move(const NodePos& pos, const std::string& from_list, const std::string& to_list,
                  int to_index, int count, Player& player) {
    engine::Inventory* inv = map().meta(pos).inventory();
    // The table's own inventory is the receiving side here, so surplus from the craft goes to the
    // store first. The moved items already lie in the store when take_craft looks up the recipe.
    if (inv != nullptr && from_list == "output" && to_list == "store") {
      // The moved items may have joined a stack: the count moved is what is paid for.
      take_craft(pos, inv->stack(to_list, to_index).name(), count, *inv, "store", player);
    }
    refresh_inv(pos);
  }

  // Handles one button per submission, in the order of the branches: "next" wins over "prev", and
  // both win over "max_mode". Fields that match no branch return before anything is written.
  void form_action(const NodePos& pos, const engine::Fields& fields, Player& player) {
    engine::MetaHandle meta = map().meta(pos);
    const engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return;
    const int size = inv->size("output");
    long long row = stored_row(meta);
    bool max_mode = in_max_mode(meta);
    if (fields.has("next") || fields.has("prev")) {
      engine::SoundParams params;
      params.to_player = player.player_name();
      params.gain = 1.0;
      mod_.server().play_sound("paperflip1", params);
      // The step is not checked here, because store_form clamps it: "prev" on row 0 gives -6 and
      // ends at 0 again.
      row += fields.has("next") ? rows_per_page : -rows_per_page;
    } else if (fields.has("max_mode")) {
      // Max mode is entered only from an empty text. If some unknown text is stored, the first
      // press clears it to "" and the second one switches to max.
      max_mode = !max_mode && meta.text("max_mode").empty();
      // The new mode is passed as an argument because the metadata still holds the old one until
      // the end of this method.
      refresh_output(pos, max_mode);
    } else if (fields.has("show_guide") && guides_) {
      mod_.show_crafting_guide("table", player);
    } else {
      return;
    }
    meta.set_text("max_mode", max_mode ? "True" : "");
    store_form(meta, row, size, max_mode);
  }

  // Only the store counts. What lies in "output" is unpaid and derived, so it must not block
  // digging, and a node without an inventory has nothing to lose.
  [[nodiscard]] bool can_dig(const NodePos& pos) {
    const engine::Inventory* inv = map().meta(pos).inventory();
    return inv == nullptr || inv->is_empty("store");
  }

 private:
  [[nodiscard]] engine::Map& map() const { return mod_.server().map(); }

  // Whether the store pays, at once and in full, for count of the product with the recipe the
  // registry chooses for that count.
  [[nodiscard]] bool payable(const engine::Inventory& inv, const std::string& product,
                             int count) const {
    // An empty output slot has an empty name, so moving from one is refused before any recipe is
    // looked up.
    if (product.empty() || count <= 0) return false;
    const auto result =
        get_crafting_result(mod_, "table", inv.list("store"), ItemStack(product, count));
    if (!result) return false;
    for (const auto& [item, need] : result->input) {
      // The bound is tested before the cast, so a need too large for one stack is refused instead
      // of being narrowed to a wrong int.
      if (need > ItemStack::max_count ||
          !inv.contains("store", ItemStack(item, static_cast<int>(need)))) {
        return false;
      }
    }
    return true;
  }

  // The mode comes from the caller and not from the metadata, which lets form_action rebuild the
  // list before it has stored a switched mode.
  void refresh_output(const NodePos& pos, bool max_mode) {
    engine::Inventory* inv = map().meta(pos).inventory();
    if (inv == nullptr) return;
    std::vector<ItemStack> products =
        get_craftable_items(mod_, "table", inv->list("store"), max_mode, sort_);
    const auto n = static_cast<int>(products.size());
    // Whole pages, and a further one when the products fill theirs exactly.
    const int size = n + (page_slots - n % page_slots);
    products.resize(static_cast<std::size_t>(size));
    // Replaces the whole list, including whatever a partial take left behind in a slot.
    inv->set_list("output", std::move(products));
  }

  void refresh_inv(const NodePos& pos) {
    engine::MetaHandle meta = map().meta(pos);
    const bool max_mode = in_max_mode(meta);
    refresh_output(pos, max_mode);
    const engine::Inventory* inv = meta.inventory();
    if (inv == nullptr) return;
    // The size is read after the rebuild, so the row is clamped to the new length. If the products
    // shrink from 50 to 40, the list goes from 96 to 48 slots and a stored row 6 falls back to 0.
    store_form(meta, stored_row(meta), inv->size("output"), max_mode);
  }

  // Stores the row that the form really shows, not the one asked for, so the next page step starts
  // from the visible page. The mode is not stored here; a caller that changes it writes it itself.
  void store_form(engine::MetaHandle& meta, long long row, int size, bool max_mode) const {
    const TableForm built = make_table_formspec(mod_, row, size, max_mode);
    meta.set_integer("row", built.row);
    meta.set_text("formspec", built.form);
  }

  // Pays for count of the product, which the player already holds in the receiving list.
  void take_craft(const NodePos& pos, const std::string& product, int count,
                  engine::Inventory& receiving, const std::string& list, Player& player) {
    engine::Inventory* inv = map().meta(pos).inventory();
    if (inv == nullptr) return;
    auto result = get_crafting_result(mod_, "table", inv->list("store"), ItemStack(product, count));
    // Without a recipe the removal is not tried. If either fails, the player holds unpaid items
    // and take_back has to collect them.
    if (!result || !remove_items(*inv, "store", result->input)) {
      take_back(pos, product, count, *inv, list == "store", player);
      return;
    }
    CountMap outputs = result->output.value_or(CountMap{});
    const long long made = outputs[product];
    mod_.log().action(
        translate("@1 crafts @2", {player.player_name(), product + " " + std::to_string(made)}));
    // The player already has count items, so only the surplus is handed out: if a craft makes 4
    // and 3 were taken, 1 is left. At zero or below the entry is erased, so nothing is given
    // twice.
    outputs[product] -= count;
    if (outputs[product] <= 0) outputs.erase(product);
    // By-products follow the taken item into the receiving list, while the recipe's returns go
    // back to the store even when the product went to the player.
    hand_out(outputs, receiving, list, player);
    hand_out(result->returns, *inv, "store", player);
  }

  // Into the list, then the player's "main", then dropped at the player.
  void hand_out(const CountMap& counts, engine::Inventory& inv, const std::string& list,
                Player& player) {
    // Each step passes on only what did not fit in the one before, so the drop is the last resort.
    if (counts.empty()) return;
    CountMap left = add_items(inv, list, counts);
    if (!left.empty()) left = add_items(player.inventory(), "main", left);
    if (!left.empty()) drop_items(mod_, player.pos(), left);
  }

  // The receiving side took fewer items than the table allowed and that count is not paid:
  // what can be found of it goes back, so nothing leaves the table unpaid.
  void take_back(const NodePos& pos, const std::string& product, int count,
                 engine::Inventory& table_inv, bool moved, Player& player) {
    // Counts what was really recovered. If 5 are wanted and "main" yields 3, only the missing 2
    // are sought in "craft". Items that are in neither list stay with the player, and the log line
    // shows the shortfall.
    int back = 0;
    const ItemStack wanted(product, count);
    if (moved) {
      back = table_inv.remove("store", wanted).count();
    } else {
      for (const char* list : {"main", "craft"}) {
        if (back < count) {
          back += player.inventory().remove(list, ItemStack(product, count - back)).count();
        }
      }
    }
    mod_.log().error(translate(
        "@1 took @2 from the crafting table at @3 unpaid; @4 taken back",
        {player.player_name(), wanted.to_string(), engine::pos_text(pos), std::to_string(back)}));
  }

  CraftingMod& mod_;
  bool sort_;
  bool guides_;
};

// Each callback holds its own shared_ptr copy, which keeps the rules alive as long as any callback
// exists. The lambdas drop the arguments that the rules do not use.
void install_table(engine::NodeDef& def, const std::shared_ptr<TableRules>& rules) {
  def.constructed = [rules](const NodePos& pos) { rules->construct(pos); };
  def.allow_put = [rules](const NodePos&, const std::string& list, int, const ItemStack& stack,
                          Player&) { return rules->allow_put(list, stack); };
  def.allow_move = [rules](const NodePos& pos, const std::string& from_list, int from_index,
                           const std::string& to_list, int to_index, int count, Player&) {
    return rules->allow_move(pos, from_list, from_index, to_list, to_index, count);
  };
  def.allow_take = [rules](const NodePos& pos, const std::string& list, int, const ItemStack& stack,
                           Player&) { return rules->allow_take(pos, list, stack); };
  def.after_put = [rules](const NodePos& pos, const std::string&, int, const ItemStack&, Player&) {
    rules->after_put(pos);
  };
  def.after_take = [rules](const NodePos& pos, const std::string& list, int, const ItemStack& stack,
                           Player& player) { rules->after_take(pos, list, stack, player); };
  def.after_move = [rules](const NodePos& pos, const std::string& from_list, int,
                           const std::string& to_list, int to_index, int count, Player& player) {
    rules->after_move(pos, from_list, to_list, to_index, count, player);
  };
  def.form_action = [rules](const NodePos& pos, const std::string&, const engine::Fields& fields,
                            Player& player) { rules->form_action(pos, fields, player); };
  def.can_dig = [rules](const NodePos& pos, Player*) { return rules->can_dig(pos); };
}

}  // namespace

// Clamps the row first, since the slot offset, page number and buttons all follow from it. With 96
// slots, row 12 would end at slot 144, so it becomes (96 - 48) / 8 = 6. A negative row passes both
// size tests and is caught by the last one.
TableForm make_table_formspec(const CraftingMod& mod, long long row, int output_size,
                              bool max_mode) {
  if (output_size < page_slots) {
    row = 0;
  } else if (row * output_columns + page_slots > output_size) {
    row = (output_size - page_slots) / output_columns;
  }
  if (row < 0) row = 0;
  const default_::DefaultTable& base = default_::default_table(mod.env);
  std::string out =
      form::size(form_size, form_size) + base.gui_bg + base.gui_bg_img + base.gui_slots +
      form::list("current_name", "store", store_at) +
      form::list("current_name", "output", output_at, static_cast<int>(row * output_columns)) +
      form::list("current_player", "main", hotbar_at) +
      form::list("current_player", "main", main_at, 8) + form::listring("current_name", "output") +
      form::listring("current_player", "main") + form::listring("current_name", "store") +
      form::listring("current_player", "main");
  const long long page = row / rows_per_page + 1;
  // With 96 slots, page 1 has a next page as 96 > 48, and page 2 has none as 96 > 96 fails.
  const bool next = output_size > page * page_slots;
  const bool prev = row >= rows_per_page;
  if (next) {
    out += form::button(upper_button, "next", translate("»")) +
           form::tooltip("next", translate("Next page of crafting products"));
  }
  if (prev) {
    out += form::button(next ? lower_button : upper_button, "prev", translate("«")) +
           form::tooltip("prev", translate("Previous page of crafting products"));
  }
  if (next || prev) {
    out += form::label(page_label_x, page_label_y, translate("Page @1", {std::to_string(page)}));
  }
  // The label names the mode in force, not the one a press would switch to.
  out += form::button(mode_button, "max_mode", translate(max_mode ? "Max\nOutput" : "Min\nOutput"));
  if (mod.config.flag("show_guides")) {
    out += form::button(guide_button, "show_guide", translate("Show\nGuide"));
  }
  return {std::move(out), row};
}

void load_table(CraftingMod& mod) {
  engine::NodeDef def = table_def(default_::default_table(mod.env));
  install_table(def, std::make_shared<TableRules>(mod));
  // The callbacks have to be installed before this line, because the definition is moved into the
  // registry.
  report_refusal(mod, mod.server().registry().register_node(table_node, std::move(def)));
  if (mod.config.flag("show_guides")) register_guide_item(mod, "table");
  register_own_recipes(mod, RecipeOwner::table);
  // Every side is mapped to "store", so "output", whose items are unpaid, is not offered for
  // transport.
  register_transport_container(mod, table_node,
                               {.top = "store", .bottom = "store", .side = "store"});
}

// The function pointer has to be set before this is called; the assertion stops a call that comes
// too early.
void register_table_recipe_natively(CraftingMod& mod) {
  ENGINE_ASSERT(mod.cobbleyn_register_craft != nullptr);
  mod.cobbleyn_register_craft(own_recipe(table_node));
}

}  // namespace quillanth::crafting
