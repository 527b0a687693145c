// A crafting station in a running game for the table, furnace and guide tests: the node set
// at a loaded position, a player standing beside it with its form open, and shorthands for
// its lists and for moves between them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crafting_game.hpp"
#include "engine/form.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {

inline engine::InventorySlot node_slot(const std::string& list, int index) {
  return {"current_name", list, index};
}
inline engine::InventorySlot own_slot(const std::string& list, int index) {
  return {"current_player", list, index};
}

// Items "test:n01" .. "test:n99" whose descriptions run the other way ("Item 99" ..
// "Item 01"), so name order and description order differ.
inline std::string numbered_item(int i) {
  return "test:n" + std::string(i < 10 ? "0" : "") + std::to_string(i);
}
inline void load_numbered_items(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  for (int i = 1; i <= 99; ++i) {
    const int back = 100 - i;
    ENGINE_ASSERT(
        env.server()
            ->registry()
            .register_craft_item(
                numbered_item(i),
                {.description = "Item " + std::string(back < 10 ? "0" : "") + std::to_string(back)})
            .ok());
  }
}
inline const engine::ModCatalogue numbered_items_mod{{"numbered_items", &load_numbered_items}};

class Station {
 public:
  Station(testkit::TestGameOptions options, const std::string& node)
      : game_(std::move(options)), player_(join(game_)) {
    engine::Map& map = game_.server().map();
    quillanth::game_kit::clear_box(map, {-8, -2, -8}, {8, 6, 8});
    EXPECT_TRUE(map.set_node(pos, engine::Node{node}));
    player_.player().set_pos({0, 1, 2});
    // "air": the test sets the node itself, without its hooks.
    if (node != "air") open();
  }

  testkit::TestGame& game() { return game_; }
  engine::Server& server() { return game_.server(); }
  engine::Map& map() { return game_.server().map(); }
  testkit::PlayerDriver& player() { return player_; }
  quillanth::crafting::CraftingMod& mod() { return crafting_of(game_); }
  engine::MetaHandle meta() { return map().meta(pos); }
  engine::Inventory& node_inv() { return *map().meta(pos).inventory(); }
  engine::Inventory& own_inv() { return player_.player().inventory(); }

  // Opens the node's form for the player (the engine's right-click).
  void open() { EXPECT_TRUE(player_.rightclick(pos).ok()); }

  // Puts a stack into the player's main slot and moves count of it into the node's list.
  int put(const engine::ItemStack& stack, const std::string& list, int index, int count = -1,
          int main_index = 31) {
    own_inv().set_stack("main", main_index, stack);
    return player_.move(own_slot("main", main_index), node_slot(list, index),
                        count < 0 ? stack.count() : count);
  }
  int take(const std::string& list, int index, int count, int main_index) {
    return player_.move(node_slot(list, index), own_slot("main", main_index), count);
  }

  // The node's form as the player has it open, parsed.
  std::vector<engine::FormElement> form() {
    const auto shown = player_.shown_form();
    EXPECT_TRUE(shown.has_value());
    if (!shown) return {};
    return engine::parse_form(shown->form).value_or(std::vector<engine::FormElement>{});
  }

  const engine::NodePos pos{0, 1, 0};

 private:
  static testkit::PlayerDriver join(testkit::TestGame& game) {
    EXPECT_TRUE(game.ok()) << game.error();
    game.step(0.1);  // the first-step purge and group examples
    return game.join("ann");
  }

  testkit::TestGame game_;
  testkit::PlayerDriver player_;
};

// Registers a "table" recipe.
inline void add_table_recipe(quillanth::crafting::CraftingMod& mod,
                             quillanth::crafting::CountMap input,
                             quillanth::crafting::CountMap output,
                             quillanth::crafting::CountMap returns = {}) {
  quillanth::crafting::register_recipe(
      mod, "table",
      quillanth::crafting::Recipe{
          .input = std::move(input), .output = std::move(output), .returns = std::move(returns)});
}
// n "table" products, numbered items 2 .. n + 1, each made from one item 1.
inline void add_numbered_products(quillanth::crafting::CraftingMod& mod, int n) {
  for (int i = 2; i <= n + 1; ++i) {
    add_table_recipe(mod, {{numbered_item(1), 1}}, {{numbered_item(i), 1}});
  }
}

// The elements of a parsed form with the name, in order.
inline std::vector<engine::FormElement> elements_named(const std::vector<engine::FormElement>& form,
                                                       const std::string& name) {
  std::vector<engine::FormElement> found;
  for (const auto& element : form) {
    if (element.name == name) found.push_back(element);
  }
  return found;
}

// The buttons' names and labels, "name=label".
inline std::vector<std::string> buttons_of(const std::vector<engine::FormElement>& form) {
  std::vector<std::string> found;
  for (const auto& element : elements_named(form, "button")) {
    found.push_back(element.field(2) + "=" + element.field(3));
  }
  return found;
}

// The lists and list rings, "list LOCATION LIST START" and "listring LOCATION LIST".
inline std::vector<std::string> lists_of(const std::vector<engine::FormElement>& form) {
  std::vector<std::string> found;
  for (const auto& e : form) {
    if (e.name == "list")
      found.push_back("list " + e.field(0) + " " + e.field(1) + " " + e.field(4));
    if (e.name == "listring") found.push_back("listring " + e.field(0) + " " + e.field(1));
  }
  return found;
}

// The labels' texts.
inline std::vector<std::string> labels_of(const std::vector<engine::FormElement>& form) {
  std::vector<std::string> found;
  for (const auto& element : elements_named(form, "label")) found.push_back(element.field(1));
  return found;
}

}  // namespace crafting_tests
