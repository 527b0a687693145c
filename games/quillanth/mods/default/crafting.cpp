/*
 * Expands compact tables of recipe rows into one ordered list of CraftDef and registers it with
 * the server. The tables hold only what varies between recipes; small helpers append the finished
 * definitions to a shared output vector, so the order of the calls in base_recipes() is the
 * registration order. load_crafting() then hands the list over one recipe at a time. The tables
 * are built during program start-up, so base_recipes() must not be called from another source
 * file's static initialisers.
 */
#include "default/crafting.hpp"

#include <string>
#include <utility>
#include <vector>

#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

using engine::CraftDef;
using engine::CraftKind;
using Pattern = std::vector<std::vector<std::string>>;

// These strings must stay above the tables that copy them, because objects at namespace scope in
// one file are initialised in the order of their definition. The "group:" prefix asks for a member
// of a group instead of one particular item.
const std::string wood = "group:wood";
const std::string stone = "group:stone";
const std::string sand = "group:sand";
const std::string stick = "group:stick";
const std::string steel = "default:steel_ingot";
const std::string none;  // an empty cell

// One shaped recipe. The outer vector holds the grid's rows and the inner ones the cells of a row,
// so {{"default:coal_lump"}, {stick}} is two rows of one cell each.
struct ShapedRow {
  std::string output{};  // item name, optionally a blank and a count
  Pattern pattern{};
};

// n by n cells of one item.
Pattern square(const std::string& item, int n) {
  // n must not be negative, since the cast to std::size_t would turn it into an enormous row
  // count. With n = 3 the result has nine cells.
  return Pattern(static_cast<std::size_t>(n), std::vector<std::string>(n, item));
}

// Planks, sticks, fence, sign, torch.
const std::vector<ShapedRow> wood_rows{
    {.output = "default:wood 4", .pattern = {{"default:tree"}}},
    {.output = "default:junglewood 4", .pattern = {{"default:jungletree"}}},
    {.output = "default:pinewood 4", .pattern = {{"default:pinetree"}}},
    {.output = "default:stick 4", .pattern = {{wood}}},
    {.output = "default:fence_wood 2", .pattern = {{stick, stick, stick}, {stick, stick, stick}}},
    {.output = "default:sign_wall",
     .pattern = {{wood, wood, wood}, {wood, wood, wood}, {none, stick, none}}},
    {.output = "default:torch 4", .pattern = {{"default:coal_lump"}, {stick}}},
};

// Tools: every kind in every material, kind by kind. A pattern's cells are the material, the
// stick or nothing.
enum class ToolCell { empty, material, handle };
using ToolPattern = std::vector<std::vector<ToolCell>>;

// The pattern leaves the material open, so one layout serves all the materials. The kind becomes
// the middle part of the output's item name.
struct ToolKind {
  std::string kind{};
  ToolPattern pattern{};
};

// The material is the ending of the tool's name and the cell is what goes into the grid. The two
// can differ: the tool ending in "mese" is made from default:mese_crystal, and the wooden one from
// any member of group:wood.
struct ToolMaterial {
  std::string material{};
  std::string cell{};
};

// One-letter forms let each layout below read as a drawing of the grid.
constexpr ToolCell M = ToolCell::material;
constexpr ToolCell S = ToolCell::handle;
constexpr ToolCell O = ToolCell::empty;

// The axe is registered twice, once with each layout, so both hands' arrangements make it.
const std::vector<ToolKind> tool_kinds{
    {.kind = "pick", .pattern = {{M, M, M}, {O, S, O}, {O, S, O}}},
    {.kind = "shovel", .pattern = {{M}, {S}, {S}}},
    {.kind = "axe", .pattern = {{M, M}, {M, S}, {O, S}}},
    {.kind = "axe", .pattern = {{M, M}, {S, M}, {S, O}}},
    {.kind = "sword", .pattern = {{M}, {M}, {S}}},
};

const std::vector<ToolMaterial> tool_materials{
    {.material = "wood", .cell = wood},
    {.material = "stone", .cell = stone},
    {.material = "steel", .cell = steel},
    {.material = "bronze", .cell = "default:bronze_ingot"},
    {.material = "mese", .cell = "default:mese_crystal"},
    {.material = "diamond", .cell = "default:diamond"},
};

// Rail, containers, furnace.
const std::vector<ShapedRow> container_rows{
    {.output = "default:rail 15",
     .pattern = {{steel, none, steel}, {steel, stick, steel}, {steel, none, steel}}},
    {.output = "default:chest",
     .pattern = {{wood, wood, wood}, {wood, none, wood}, {wood, wood, wood}}},
    {.output = "default:chest_locked",
     .pattern = {{wood, wood, wood}, {wood, steel, wood}, {wood, wood, wood}}},
    {.output = "default:furnace",
     .pattern = {{stone, stone, stone}, {stone, none, stone}, {stone, stone, stone}}},
};

// Nine of the item make the block, and the block gives the nine back.
struct StoragePair {
  std::string block{};
  std::string item{};
};

// A pair yields both directions, always at nine to one. Mese, obsidian and snow make the same
// round trip, but their rows are written out in block_rows and so are registered later.
const std::vector<StoragePair> storage_pairs{
    {.block = "default:coalblock", .item = "default:coal_lump"},
    {.block = "default:steelblock", .item = "default:steel_ingot"},
    {.block = "default:copperblock", .item = "default:copper_ingot"},
    {.block = "default:bronzeblock", .item = "default:bronze_ingot"},
    {.block = "default:goldblock", .item = "default:gold_ingot"},
    {.block = "default:diamondblock", .item = "default:diamond"},
};

// Stone, clay, paper, books, ladder, mese, obsidian, snow.
const std::vector<ShapedRow> block_rows{
    {.output = "default:sandstone", .pattern = square(sand, 2)},
    {.output = "default:sand 4", .pattern = {{"default:sandstone"}}},
    {.output = "default:sandstonebrick 4", .pattern = square("default:sandstone", 2)},
    {.output = "default:clay", .pattern = square("default:clay_lump", 2)},
    {.output = "default:brick", .pattern = square("default:clay_brick", 2)},
    {.output = "default:clay_brick 4", .pattern = {{"default:brick"}}},
    {.output = "default:paper",
     .pattern = {{"default:papyrus", "default:papyrus", "default:papyrus"}}},
    {.output = "default:book",
     .pattern = {{"default:paper"}, {"default:paper"}, {"default:paper"}}},
    {.output = "default:bookshelf",
     .pattern = {{wood, wood, wood},
                 {"default:book", "default:book", "default:book"},
                 {wood, wood, wood}}},
    {.output = "default:ladder",
     .pattern = {{stick, none, stick}, {stick, stick, stick}, {stick, none, stick}}},
    {.output = "default:mese", .pattern = square("default:mese_crystal", 3)},
    {.output = "default:mese_crystal 9", .pattern = {{"default:mese"}}},
    {.output = "default:mese_crystal_fragment 9", .pattern = {{"default:mese_crystal"}}},
    {.output = "default:obsidian_shard 9", .pattern = {{"default:obsidian"}}},
    {.output = "default:obsidian", .pattern = square("default:obsidian_shard", 3)},
    {.output = "default:obsidianbrick 4", .pattern = square("default:obsidian", 2)},
    {.output = "default:stonebrick 4", .pattern = square("default:stone", 2)},
    {.output = "default:desert_stonebrick 4", .pattern = square("default:desert_stone", 2)},
    {.output = "default:snowblock", .pattern = square("default:snow", 3)},
    {.output = "default:snow 9", .pattern = {{"default:snowblock"}}},
};

// Joins two worn tools of one kind; a negative wear is a bonus of 2 %.
constexpr double tool_repair_wear = -0.02;

// The input may be a group, as with sand. A row has no cooking time, so the recipes made from it
// keep the default of CraftDef.
struct CookingRow {
  std::string input{};
  std::string output{};
};

const std::vector<CookingRow> cooking_rows{
    {.input = sand, .output = "default:glass"},
    {.input = "default:obsidian_shard", .output = "default:obsidian_glass"},
    {.input = "default:cobble", .output = "default:stone"},
    {.input = "default:mossycobble", .output = "default:stone"},
    {.input = "default:desert_cobble", .output = "default:desert_stone"},
    {.input = "default:iron_lump", .output = "default:steel_ingot"},
    {.input = "default:copper_lump", .output = "default:copper_ingot"},
    {.input = "default:gold_lump", .output = "default:gold_ingot"},
    {.input = "default:clay_lump", .output = "default:clay_brick"},
};

struct FuelRow {
  std::string input{};
  double burntime = 0;  // whole seconds
};

const std::vector<FuelRow> fuel_rows{
    {.input = "group:tree", .burntime = 30},
    {.input = "default:junglegrass", .burntime = 2},
    {.input = "group:leaves", .burntime = 1},
    {.input = "default:cactus", .burntime = 15},
    {.input = "default:papyrus", .burntime = 1},
    {.input = "default:bookshelf", .burntime = 30},
    {.input = "default:fence_wood", .burntime = 15},
    {.input = "default:ladder", .burntime = 5},
    {.input = wood, .burntime = 7},
    {.input = "default:lava_source", .burntime = 60},
    {.input = "default:torch", .burntime = 4},
    {.input = "default:sign_wall", .burntime = 10},
    {.input = "default:chest", .burntime = 30},
    {.input = "default:chest_locked", .burntime = 30},
    {.input = "default:nyancat", .burntime = 1},
    {.input = "default:nyancat_rainbow", .burntime = 1},
    {.input = "default:sapling", .burntime = 10},
    {.input = "default:apple", .burntime = 3},
    {.input = "default:coal_lump", .burntime = 40},
    // Ten seconds more than its nine lumps would give.
    {.input = "default:coalblock", .burntime = 370},
    {.input = "default:junglesapling", .burntime = 10},
    {.input = "default:grass_1", .burntime = 2},
    {.input = "default:pine_sapling", .burntime = 10},
};

// Takes both arguments by value and moves them into the definition: a table row is copied once at
// the call, and a temporary isn't copied at all.
CraftDef shaped(std::string output, Pattern pattern) {
  return {.kind = CraftKind::shaped, .output = std::move(output), .rows = std::move(pattern)};
}

void add_shaped(std::vector<CraftDef>& out, const std::vector<ShapedRow>& rows) {
  for (const ShapedRow& row : rows) out.push_back(shaped(row.output, row.pattern));
}

// Puts real item names in place of the symbolic cells. The sword layout {{M}, {M}, {S}} with stone
// becomes {{"group:stone"}, {"group:stone"}, {"group:stick"}}. Empty cells are pushed too, so each
// row keeps its width and the columns stay aligned.
Pattern tool_pattern(const ToolPattern& shape, const ToolMaterial& material) {
  Pattern pattern;
  for (const auto& shape_row : shape) {
    // The reference stays valid because pattern doesn't grow again until this row is filled.
    std::vector<std::string>& row = pattern.emplace_back();
    for (const ToolCell cell : shape_row) {
      row.push_back(cell == M ? material.cell : cell == S ? stick : none);
    }
  }
  return pattern;
}

// Crosses the 5 layouts with the 6 materials, giving 30 recipes for 24 different tools, as the axe
// has two layouts. A new material therefore adds five recipes.
void add_tools(std::vector<CraftDef>& out) {
  for (const ToolKind& kind : tool_kinds) {
    for (const ToolMaterial& material : tool_materials) {
      // Kind "axe" and material "steel" give "default:axe_steel"; the name built here has to match
      // that of the registered tool.
      out.push_back(shaped("default:" + kind.kind + "_" + material.material,
                           tool_pattern(kind.pattern, material)));
    }
  }
}

void add_storage(std::vector<CraftDef>& out) {
  for (const StoragePair& pair : storage_pairs) {
    // For coal: nine lumps in a 3 by 3 square make one default:coalblock, and the next line turns
    // one block into "default:coal_lump 9".
    out.push_back(shaped(pair.block, square(pair.item, 3)));
    out.push_back(shaped(pair.item + " 9", {{pair.block}}));
  }
}

}  // namespace

// The parts add up in call order: 7 wood rows, 30 tools, 4 containers, 1 bronze, 12 storage, 20
// blocks, 1 repair, 9 cooking and 23 fuels make 107. The header states that total, so change it
// along with the tables.
std::vector<CraftDef> base_recipes() {
  std::vector<CraftDef> out;
  add_shaped(out, wood_rows);
  add_tools(out);
  add_shaped(out, container_rows);
  // A shapeless recipe fills list instead of rows, because the place of the ingredients in the
  // grid doesn't matter.
  out.push_back({.kind = CraftKind::shapeless,
                 .output = "default:bronze_ingot",
                 .list = {steel, "default:copper_ingot"}});
  add_storage(out);
  add_shaped(out, block_rows);
  // Repair names neither input nor output; the wear adjustment is all it carries.
  out.push_back({.kind = CraftKind::toolrepair, .additional_wear = tool_repair_wear});
  for (const CookingRow& row : cooking_rows) {
    out.push_back({.kind = CraftKind::cooking, .output = row.output, .input = row.input});
  }
  for (const FuelRow& row : fuel_rows) {
    // Fuel produces nothing, so output stays at its default.
    out.push_back({.kind = CraftKind::fuel, .input = row.input, .burntime = row.burntime});
  }
  return out;
}

// Needs an environment that already has a server. The temporary list lives until the loop ends, so
// the references into it stay valid.
void load_crafting(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  ENGINE_ASSERT(env.server() != nullptr);
  for (const CraftDef& def : base_recipes()) env.server()->register_recipe(def);
}

}  // namespace quillanth::default_
