// The takeover of recipe registration: what a mod loaded after the crafting mod registers
// goes to the registry (and, with clearing off, also to the engine), what the registry does
// not take goes to the engine, and the legacy-type hook decides the craft type.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/craft.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "tinkerloom2/util.hpp"

namespace crafting_tests {
namespace {

namespace crafting = quillanth::crafting;
using crafting::CountMap;
using crafting::Recipe;
using engine::CraftDef;
using engine::CraftKind;

const std::vector<std::string> wood_row(3, "group:wood");

// What the later mod registers, in order.
std::vector<CraftDef> late_recipes() {
  return {
      {.output = "doors:trapdoor 2", .rows = {wood_row, wood_row, {"", "", ""}}},
      {.kind = CraftKind::toolrepair, .additional_wear = 0.1},
      // Without a cook time the record's own default (3 s) stands.
      {.kind = CraftKind::cooking, .output = "default:sand", .input = "default:gravel"},
      {.kind = CraftKind::cooking,
       .output = "default:desert_stonebrick",
       .input = "default:desert_sand",
       .cooktime = 5},
      {.kind = CraftKind::cooking, .output = "default:clay_lump 2", .input = "default:dirt"},
      {.kind = CraftKind::fuel, .input = "group:late_tree", .burntime = 12},
      {.output = "late:pail",
       .rows = {{"late:bucket_water", "late:bucket_water", "late:bucket_water"}},
       .replacements = {{"late:bucket_water", "late:bucket_empty"}}},
      // Malformed: a fuel without a burn time, an output count of 0.
      {.kind = CraftKind::fuel, .input = "late:log_a"},
      {.output = "late:pail 0", .rows = {{"late:log_a"}}},
  };
}

void load_late_recipes(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Registry& registry = env.server()->registry();
  for (const char* name : {"late:log_a", "late:log_b"}) {
    ENGINE_ASSERT(registry.register_craft_item(name, {.groups = {{"late_tree", 1}}}).ok());
  }
  for (const char* name : {"late:bucket_water", "late:bucket_empty", "late:pail"}) {
    ENGINE_ASSERT(registry.register_craft_item(name, {}).ok());
  }
  for (const CraftDef& def : late_recipes()) env.server()->register_recipe(def);
}

// Sends grid recipes to a type of its own, and leaves the rest to the mapping it replaced.
void load_own_types(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  crafting::CraftingMod& mod = crafting::crafting_mod(env);
  mod.get_legacy_type = [before = mod.get_legacy_type](
                            std::string_view kind, Recipe& record) -> std::optional<std::string> {
    if (kind == "normal") {
      record.extra = engine::Value("from own_types");
      return "own";
    }
    return before(kind, record);
  };
  env.server()->register_recipe({.output = "default:stick 2", .rows = {{"default:dry_shrub"}}});
  env.server()->register_recipe(
      {.kind = CraftKind::cooking, .output = "default:ice", .input = "default:gravel"});
}

const engine::ModCatalogue late_mod{{"late_recipes", &load_late_recipes}};

class Takeover : public ::testing::Test {
 protected:
  explicit Takeover(const char* clear = "true")
      : game_(small_game({{switch_key("clear_default_crafting"), clear}}, late_mod)) {
    EXPECT_TRUE(game_.ok()) << game_.error();
  }
  // The one "table" or "furnace" record whose only output is the item.
  const Recipe& only(const std::string& craft_type, const std::string& item) {
    std::vector<const Recipe*> found;
    for (const auto& r : records(game_, craft_type)) {
      if (r->output && r->output->contains(item)) found.push_back(r.get());
    }
    EXPECT_EQ(found.size(), 1U) << item;
    static const Recipe none{};
    return found.empty() ? none : *found.front();
  }
  testkit::TestGame game_;
};

TEST_F(Takeover, LaterRecipesGoToTheRegistryOnly) {
  const Recipe& trapdoor = only("table", "doors:trapdoor");
  EXPECT_EQ(trapdoor.input, (CountMap{{"wood", 3}}));
  EXPECT_EQ(*trapdoor.output, (CountMap{{"doors:trapdoor", 1}}));
  EXPECT_EQ(native_giving(game_, "doors:trapdoor"), 0);

  EXPECT_EQ(only("furnace", "default:sand").cooktime, 3.0);
  EXPECT_EQ(only("furnace", "default:desert_stonebrick").cooktime, 5.0);
  EXPECT_EQ(only("furnace", "default:clay_lump").output, (CountMap{{"default:clay_lump", 2}}));
  EXPECT_EQ(only("furnace", "default:sand").fuel_grade, crafting::FuelGrade{});

  // The group fuel keeps its group key, so every member burns by it.
  for (const char* member : {"late:log_a", "late:log_b"}) {
    const Recipe* fuel = crafting::is_fuel(crafting_of(game_), "fuel", member);
    ASSERT_NE(fuel, nullptr) << member;
    EXPECT_EQ(fuel->input, (CountMap{{"late_tree", 1}}));
    EXPECT_EQ(fuel->burntime, 12.0);
    EXPECT_EQ(fuel->grade, 1.0);
  }
  // Three cells of the replaced item give three back.
  EXPECT_EQ(only("table", "late:pail").returns, (CountMap{{"late:bucket_empty", 3}}));
}

TEST_F(Takeover, WhatTheRegistryDoesNotTakeReachesTheEngine) {
  int repairs = 0;
  for (const CraftDef& def : game_.server().recipes().records()) {
    repairs += def.kind == CraftKind::toolrepair ? 1 : 0;
  }
  EXPECT_EQ(repairs, 2);  // the base mod's and the later one
  // Malformed records: the engine's refusal, and nothing in the registry or the store.
  EXPECT_EQ(lines_with(game_, engine::LogLevel::error, "Invalid recipe"),
            (std::vector<std::string>{
                "Invalid recipe: a fuel recipe needs a burning time above 0",
                "Invalid recipe for \"late:pail 0\": bad count \"0\" in output \"late:pail 0\""}));
  EXPECT_EQ(game_.log_lines(engine::LogLevel::error).size(), 2U);
  EXPECT_EQ(crafting::is_fuel(crafting_of(game_), "fuel", "late:log_a")->input,
            (CountMap{{"late_tree", 1}}));
  EXPECT_EQ(native_giving(game_, "late:pail"), 0);
  // Skipped records would have an info line; these never reached the registry.
  EXPECT_TRUE(lines_with(game_, engine::LogLevel::info, "skipped").empty());
}

class TakeoverWithoutClearing : public Takeover {
 protected:
  TakeoverWithoutClearing() : Takeover("false") {}
};

TEST_F(TakeoverWithoutClearing, LaterRecipesLandInBoth) {
  EXPECT_EQ(only("table", "doors:trapdoor").input, (CountMap{{"wood", 3}}));
  EXPECT_EQ(native_giving(game_, "doors:trapdoor"), 1);
  EXPECT_EQ(only("furnace", "default:desert_stonebrick").cooktime, 5.0);
  const auto& native = game_.server().recipes().records();
  EXPECT_EQ(std::count_if(native.begin(), native.end(),
                          [](const CraftDef& def) {
                            return def.kind == CraftKind::cooking &&
                                   def.output == "default:desert_stonebrick";
                          }),
            1);
}

TEST(LegacyType, ReplacedByAnotherModItSendsRecipesToItsOwnType) {
  testkit::TestGame game(small_game({}, {{"own_types", &load_own_types}}));
  ASSERT_TRUE(game.ok()) << game.error();
  const auto own = records(game, "own");
  ASSERT_EQ(own.size(), 1U);
  EXPECT_EQ(*own[0]->output, (CountMap{{"default:stick", 2}}));
  // Fields the hook adds stay in the record.
  EXPECT_EQ(own[0]->extra, engine::Value("from own_types"));
  EXPECT_EQ(giving(game, "furnace", "default:ice"), 1);
  EXPECT_EQ(native_giving(game, "default:stick"), 0);
}

TEST(LegacyType, AnUnknownKindGivesAnErrorLineAndNoType) {
  testkit::TestGame game(small_game());
  ASSERT_TRUE(game.ok()) << game.error();
  Recipe record{.input = {{"default:stick", 1}}};
  EXPECT_EQ(crafting_of(game).get_legacy_type("grinding", record), std::nullopt);
  EXPECT_EQ(
      game.log_lines(engine::LogLevel::error),
      std::vector<std::string>{"get_legacy_type encountered unknown legacy method: grinding"});
  EXPECT_EQ(record, (Recipe{.input = {{"default:stick", 1}}}));
}

}  // namespace
}  // namespace crafting_tests
