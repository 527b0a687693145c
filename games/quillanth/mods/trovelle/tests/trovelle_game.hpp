// Games for the inventory mod's tests: the inventory mod with a test mod of items and native
// recipes loaded after it (so the index sees them), the shipped game, and readers for the
// screen's forms.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/auth.hpp"
#include "engine/craft.hpp"
#include "engine/form.hpp"
#include "engine/items.hpp"
#include "engine/mods.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"
#include "trovelle/trovelle_table.hpp"

namespace trovelle_tests {

using Settings = std::map<std::string, std::string>;
namespace trovelle = quillanth::trovelle;

// One test item.
struct ItemRow {
  const char* name;
  const char* description;
  engine::Groups groups;
  bool tool = false;
};

// The test mod's items, registered after the inventory mod in this order.
inline const std::vector<ItemRow>& test_items() {
  static const std::vector<ItemRow> rows = {
      {"test:plank", "Wooden Plank", {{"wood", 1}}},
      {"test:stick", "Stick", {{"stick", 1}}},
      {"test:stickwood", "Stick of Wood", {{"stick", 1}, {"wood", 2}}},
      {"test:zero", "Zero Rated", {{"stick", 0}, {"wood", 0}}},
      {"test:negative", "Negative Rated", {{"stick", -1}, {"wood", 1}}},
      {"test:hidden", "Hidden Thing", {{"not_in_creative_inventory", 1}, {"wood", 1}}},
      {"test:nodesc", "", {{"wood", 1}}},
      {"test:dot.ted", "Dotted", {}},
      {"test:percent", "Fifty % Off", {}},
      {"test:torch", "Torch", {}},
      {"test:coal", "Coal Lump", {}},
      {"test:stone", "Stone", {{"stone", 1}}},
      {"test:cobble", "Cobble", {{"stone", 1}}},
      {"test:lone", "Lone One", {{"lonely", 1}}},
      {"test:pick", "Pick", {}, true},
      {"test:meter", "Meter", {}, true},
      {"test:charged", "Charged Cell", {}},
  };
  return rows;
}

// What `test:charged` comes back as from the refill slot.
inline engine::ItemStack charge(const engine::ItemStack& stack) {
  engine::ItemStack charged = stack;
  charged.set_metadata("charged");
  return charged;
}

inline void register_test_items(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server& server = *env.server();
  for (const ItemRow& row : test_items()) {
    engine::ItemDef def;
    def.description = row.description;
    def.groups = row.groups;
    if (std::string(row.name) == "test:meter") {
      def.extra[trovelle::wear_represents_field] = std::string("other");
    }
    if (std::string(row.name) == "test:charged") {
      def.extra[trovelle::on_refill_field] = trovelle::RefillFn(charge);
    }
    const engine::Status status = row.tool ? server.registry().register_tool(row.name, def)
                                           : server.registry().register_craft_item(row.name, def);
    ENGINE_ASSERT(status.ok());
  }
  ENGINE_ASSERT(server.registry().register_alias("test:old_torch", "test:torch").ok());
  // Three ways to make a torch, one way to make a furnace-like stone.
  server.register_recipe({.output = "test:torch 4", .rows = {{"test:coal"}, {"test:stick"}}});
  server.register_recipe({.kind = engine::CraftKind::shapeless,
                          .output = "test:torch",
                          .list = {"test:stick", "test:plank"}});
  server.register_recipe(
      {.kind = engine::CraftKind::cooking, .output = "test:old_torch 2", .input = "test:plank"});
  server.register_recipe(
      {.output = "test:stone",
       .rows = {{"group:stone", "group:stone"}, {"test:cobble", "test:cobble"}}});
}

// Fifty items "test:bulk_00" to "test:bulk_49" ("Bulk 00" ...), for paging.
inline void register_bulk_items(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  for (int i = 0; i < 50; ++i) {
    engine::ItemDef def;
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    def.description = "Bulk " + number;
    ENGINE_ASSERT(env.server()->registry().register_craft_item("test:bulk_" + number, def).ok());
  }
}

// The inventory mod, then the test items (and, with bulk, fifty more items).
inline testkit::TestGameOptions item_game(Settings settings = {}, bool bulk = false) {
  std::vector<testkit::TestMod> mods{{"trovelle", {}, {"translation", "creative_inventory"}},
                                     {"trovelle_test_items", {"trovelle"}, {}}};
  if (bulk) mods.push_back({"trovelle_bulk_items", {"trovelle"}, {}});
  testkit::TestGameOptions options = quillanth::game_kit::game_options(std::move(mods));
  options.mods.push_back({"trovelle_test_items", &register_test_items});
  options.mods.push_back({"trovelle_bulk_items", &register_bulk_items});
  options.settings = std::move(settings);
  return options;
}

inline Settings lite() {
  return {{"trovelle_lite", "true"}};
}

inline void clear_privilege_policy(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  env.server()->auth().privilege_policy = nullptr;
}

// A game where players hold only the privileges their stored record lists: no privilege
// policy (a mod clears it), no single-player grants, and new players start with `privs`.
inline testkit::TestGameOptions without_policy(testkit::TestGameOptions options,
                                               const std::string& privs = "interact") {
  options.game_mods.push_back({"trovelle_no_policy", {}, {}});
  options.mods.push_back({"trovelle_no_policy", &clear_privilege_policy});
  options.single_player = std::nullopt;
  options.settings["new_player_privs"] = privs;
  return options;
}

// The elements of a form of one kind, each as its fields joined by "|".
inline std::vector<std::string> elements_of(const std::string& form, const std::string& kind) {
  std::vector<std::string> found;
  const auto elements = engine::parse_form(form);
  EXPECT_TRUE(elements.has_value()) << form;
  if (!elements) return found;
  for (const engine::FormElement& element : *elements) {
    if (element.name != kind) continue;
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < element.fields.size(); ++i) fields.push_back(element.field(i));
    found.push_back(engine::join(fields, "|"));
  }
  return found;
}

// Whether a form has an element of that kind whose fields, joined by "|", contain the text.
inline bool has_element(const std::string& form, const std::string& kind, const std::string& text) {
  for (const std::string& element : elements_of(form, kind)) {
    if (engine::contains_text(element, text)) return true;
  }
  return false;
}

// The names of the sounds a player heard, in order.
inline std::vector<std::string> sounds_heard(const testkit::PlayerDriver& player) {
  std::vector<std::string> names;
  for (const engine::SoundEvent& event : player.heard()) names.push_back(event.name);
  return names;
}

using quillanth::game_kit::stacks_of;

// A game of the inventory mod with one player joined.
class TrovelleGame : public quillanth::game_kit::GameTest {
 protected:
  explicit TrovelleGame(testkit::TestGameOptions options = item_game())
      : GameTest(std::move(options)), me_(game_.join("me")) {}

  [[nodiscard]] trovelle::TrovelleTable& table() { return trovelle::trovelle_table(game_.env()); }
  [[nodiscard]] engine::Player& player() { return me_.player(); }
  [[nodiscard]] engine::Inventory& inv() { return me_.player().inventory(); }
  [[nodiscard]] std::string form() { return me_.inventory_form(); }
  // Submits fields of the inventory form.
  void submit(const engine::Fields& fields) { ASSERT_TRUE(me_.submit("", fields)); }
  // A stack from an item string.
  [[nodiscard]] engine::ItemStack stack(const std::string& text) {
    auto parsed = engine::ItemStack::parse(registry(), text);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? *parsed : engine::ItemStack();
  }
  // The guide showing an item in a direction.
  void show_guide(const std::string& item, const std::string& direction = "recipe") {
    submit({{"craftguide", ""}});
    submit({{"item_button_" + direction + "_" + table().mangle_for_formspec(item), ""}});
  }

  testkit::PlayerDriver me_;
};

}  // namespace trovelle_tests
