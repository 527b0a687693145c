#include "tinkerloom2/legacy.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/craft.hpp"
#include "engine/server.hpp"
#include "tinkerloom2/translate.hpp"
#include "tinkerloom2/util.hpp"

namespace quillanth::crafting {

namespace {

using Replacements = std::vector<std::pair<std::string, std::string>>;

// A cooking recipe converted with no positive time from the engine cooks in this many
// seconds, so the furnace's timer never starts with 0.
constexpr double default_cook_time = 3;

// The item name and count of an output text; a count that is no whole number reads 0, which
// registration then skips.
std::pair<std::string, long long> parse_output(std::string_view text) {
  const std::vector<std::string> words =
      engine::split_nonempty(engine::replace_all(engine::trim(text), "\t", " "), ' ');
  if (words.empty()) return {"", 0};
  if (words.size() < 2) return {words[0], 1};
  return {words[0], engine::to_integer(words[1]).value_or(0)};
}

// For each pair, the item left behind counts the cells holding exactly the replaced text; a
// later pair for the same item replaces the earlier count, and a pair whose text is in no
// cell gives nothing.
CountMap returns_of(const std::vector<std::string>& cells, const Replacements& replacements) {
  CountMap returns;
  for (const auto& [from, to] : replacements) {
    const std::string replaced = engine::trim(from);
    const auto held = std::count_if(cells.begin(), cells.end(), [&](const std::string& cell) {
      return engine::trim(cell) == replaced;
    });
    if (held > 0) returns[engine::output_item_name(to)] = held;
  }
  return returns;
}

// Registers the record under the type the hook gives for the kind; false when it gives none.
bool take(CraftingMod& mod, std::string_view kind, Recipe record) {
  const std::optional<std::string> craft_type = mod.get_legacy_type(kind, record);
  if (!craft_type) return false;
  register_recipe(mod, *craft_type, std::move(record));
  return true;
}

bool take_grid(CraftingMod& mod, const std::vector<std::string>& cells, std::string_view output,
               const Replacements& replacements) {
  std::optional<Recipe> record = create_recipe(cells, output, returns_of(cells, replacements));
  return record && take(mod, "normal", std::move(*record));
}

bool take_cooking(CraftingMod& mod, const std::string& input, std::string_view output,
                  double cooktime) {
  auto [name, count] = parse_output(output);
  Recipe record{.input = {{engine::trim(input), 1}},
                .output = CountMap{{std::move(name), count}},
                .cooktime = cooktime};
  return take(mod, "cooking", std::move(record));
}

engine::CraftQueryResult query(const CraftingMod& mod, engine::CraftMethod method,
                               std::vector<engine::ItemStack> items) {
  const engine::CraftQuery grid{.method = method, .width = 1, .items = std::move(items)};
  return mod.server().recipes().craft_query(grid, mod.registry());
}

// What the engine's cooking query gives for a one-cell input of the text ("group:sand"
// matches the recipe written with it).
double converted_cook_time(const CraftingMod& mod, const std::string& text) {
  const auto items = engine::craft_items_from_texts(mod.registry(), {text});
  const double time = items ? query(mod, engine::CraftMethod::cooking, *items).result.time : 0;
  return time > 0 ? time : default_cook_time;  // NaN too
}

bool convert_listing(CraftingMod& mod, const engine::CraftListing& listing) {
  if (listing.method == "normal") {
    return take_grid(mod, listing.items, listing.output, listing.replacements);
  }
  if (listing.method == "cooking" && !listing.items.empty()) {
    const std::string& input = listing.items.front();
    return take_cooking(mod, input, listing.output, converted_cook_time(mod, input));
  }
  return false;
}

engine::CraftQueryResult burn_one(const CraftingMod& mod, const std::string& item) {
  return query(mod, engine::CraftMethod::fuel, {engine::ItemStack(item, 1)});
}

void convert_fuel(CraftingMod& mod, const std::string& item) {
  const engine::CraftQueryResult burnt = burn_one(mod, item);
  if (burnt.result.time == 0) return;
  CountMap returns;
  for (const engine::ItemStack& left : burnt.remaining) {
    if (!left.empty()) returns[left.name()] += left.count();
  }
  static_cast<void>(take(
      mod, "fuel",
      Recipe{.input = {{item, 1}}, .returns = std::move(returns), .burntime = burnt.result.time}));
}

// Clears every fuel the engine burns the item by. The query also finds a group fuel
// ("group:tree") through the item, and clearing by the matched record's input removes that
// one too, so ask until nothing matches.
void clear_fuels(CraftingMod& mod, const std::string& item) {
  engine::RecipeStore& store = mod.server().recipes();
  for (engine::CraftQueryResult burnt = burn_one(mod, item); burnt.result.time != 0;
       burnt = burn_one(mod, item)) {
    ENGINE_ASSERT(burnt.result.recipe != nullptr);
    // Every turn removes the record that matched, so the loop ends.
    const std::size_t cleared =
        store.clear_fuel_for_item(engine::output_item_name(burnt.result.recipe->input));
    ENGINE_ASSERT(cleared > 0);
  }
}

bool take_engine_record(CraftingMod& mod, const engine::CraftDef& def) {
  switch (def.kind) {
    case engine::CraftKind::shaped: {
      std::vector<std::string> cells;
      for (const auto& row : def.rows) cells.insert(cells.end(), row.begin(), row.end());
      return take_grid(mod, cells, def.output, def.replacements);
    }
    case engine::CraftKind::shapeless:
      return take_grid(mod, def.list, def.output, def.replacements);
    case engine::CraftKind::cooking:
      return take_cooking(mod, def.input, def.output, def.cooktime);
    case engine::CraftKind::fuel: {
      CountMap returns;
      for (const auto& pair : def.replacements) returns[engine::output_item_name(pair.second)] = 1;
      return take(mod, "fuel",
                  Recipe{.input = {{engine::trim(def.input), 1}},
                         .returns = std::move(returns),
                         .burntime = def.burntime});
    }
    case engine::CraftKind::toolrepair:
    case engine::CraftKind::other:
      break;
  }
  return false;
}

// The server's recipe registration after the takeover.
void register_replacing(CraftingMod& mod, bool clear, const engine::CraftDef& def) {
  // A malformed record is left to the engine, which refuses it with its error line.
  const bool taken = engine::validate_recipe(def).ok() && take_engine_record(mod, def);
  if (!clear || !taken) mod.cobbleyn_register_craft(def);
}

void import_legacy_recipes(CraftingMod& mod, bool clear) {
  engine::Server& server = mod.server();
  std::vector<std::string> visited;
  for (const engine::ItemDef* def : server.registry().items()) {
    if (!def->name.empty()) visited.push_back(def->name);  // not the hand
  }
  std::vector<std::string> converted;
  for (const std::string& item : visited) {
    bool any = false;
    for (const engine::CraftListing& listing :
         server.recipes().recipes_for_output(item, server.registry())) {
      any = convert_listing(mod, listing) || any;
    }
    if (any) converted.push_back(item);
    convert_fuel(mod, item);
  }
  if (clear) {
    for (const std::string& item : converted) {
      static_cast<void>(server.recipes().clear_recipes_for_output(item, server.registry()));
    }
    for (const std::string& item : visited) clear_fuels(mod, item);
  }
  engine::ScriptEnv& env = mod.env;
  server.recipe_registration = [&env, clear](const engine::CraftDef& def) {
    register_replacing(crafting_mod(env), clear, def);
  };
}

}  // namespace

void load_legacy(CraftingMod& mod) {
  engine::Server& server = mod.server();
  if (server.recipe_registration) {
    mod.cobbleyn_register_craft = server.recipe_registration;
  } else {
    // An empty slot registers the engine's way.
    mod.cobbleyn_register_craft = [&server](const engine::CraftDef& def) {
      server.engine_register_recipe(def);
    };
  }
  mod.get_legacy_type = [](std::string_view kind, Recipe& /*record*/) {
    return std::optional<std::string>(kind);
  };
  engine::ScriptEnv& env = mod.env;
  mod.import_legacy_recipes = [&env](bool clear) {
    import_legacy_recipes(crafting_mod(env), clear);
  };
}

void use_default_legacy_types(CraftingMod& mod) {
  engine::ScriptEnv& env = mod.env;
  mod.get_legacy_type = [&env](std::string_view kind,
                               Recipe& record) -> std::optional<std::string> {
    if (kind == "normal") return "table";
    if (kind == "cooking") {
      record.fuel_grade = FuelGrade{.min = 0, .max = std::numeric_limits<double>::infinity()};
      return "furnace";
    }
    if (kind == "fuel") {
      record.grade = 1;
      return "fuel";
    }
    env.log().error(translate("get_legacy_type encountered unknown legacy method: @1", {kind}));
    return std::nullopt;
  };
}

std::optional<Recipe> create_recipe(const std::vector<std::string>& cells, std::string_view output,
                                    CountMap returns) {
  Recipe record;
  for (const std::string& cell : cells) {
    std::string text = engine::trim(cell);
    if (!text.empty()) ++record.input[std::move(text)];
  }
  auto [name, count] = parse_output(output);
  if (record.input.empty() || name.empty()) return std::nullopt;
  record.output = CountMap{{std::move(name), count}};
  record.returns = std::move(returns);
  return record;
}

}  // namespace quillanth::crafting
