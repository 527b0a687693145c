/*
 * Registers the base mod's plain craft items from one constant table. load_craftitems() walks the
 * rows in order, builds a definition from each and passes it to the server's registry. A refused
 * item is logged and the loop goes on, so one bad row doesn't keep the later ones out.
 */
#include "default/craftitems.hpp"

#include <array>
#include <string>

#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

// The pointers refer to string literals, which last as long as the program, so a row owns nothing
// and the table can be constexpr.
struct CraftItemRow {
  const char* name = nullptr;
  const char* description = nullptr;
  const char* image = nullptr;
  const char* group = nullptr;  // nullptr: none
};

// Keep the 17 in step with the rows: one too many fails to compile, but one too few leaves a last
// row of null pointers that the loop would still read.
constexpr std::array<CraftItemRow, 17> craft_item_rows{{
    {.name = "default:stick",
     .description = "Stick",
     .image = "default_stick.png",
     .group = "stick"},
    {.name = "default:paper", .description = "Paper", .image = "default_paper.png"},
    {.name = "default:book", .description = "Book", .image = "default_book.png", .group = "book"},
    {.name = "default:coal_lump", .description = "Coal Lump", .image = "default_coal_lump.png"},
    {.name = "default:iron_lump", .description = "Iron Lump", .image = "default_iron_lump.png"},
    {.name = "default:copper_lump",
     .description = "Copper Lump",
     .image = "default_copper_lump.png"},
    {.name = "default:gold_lump", .description = "Gold Lump", .image = "default_gold_lump.png"},
    {.name = "default:steel_ingot",
     .description = "Steel Ingot",
     .image = "default_steel_ingot.png"},
    {.name = "default:copper_ingot",
     .description = "Copper Ingot",
     .image = "default_copper_ingot.png"},
    {.name = "default:bronze_ingot",
     .description = "Bronze Ingot",
     .image = "default_bronze_ingot.png"},
    {.name = "default:gold_ingot", .description = "Gold Ingot", .image = "default_gold_ingot.png"},
    {.name = "default:mese_crystal",
     .description = "Mese Crystal",
     .image = "default_mese_crystal.png"},
    {.name = "default:mese_crystal_fragment",
     .description = "Mese Crystal Fragment",
     .image = "default_mese_crystal_fragment.png"},
    {.name = "default:diamond", .description = "Diamond", .image = "default_diamond.png"},
    {.name = "default:clay_lump", .description = "Clay Lump", .image = "default_clay_lump.png"},
    {.name = "default:clay_brick", .description = "Clay Brick", .image = "default_clay_brick.png"},
    {.name = "default:obsidian_shard",
     .description = "Obsidian Shard",
     .image = "default_obsidian_shard.png"},
}};

}  // namespace

void load_craftitems(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  for (const CraftItemRow& row : craft_item_rows) {
    engine::ItemDef def;
    def.description = row.description;
    def.inventory_image = row.image;
    // For default:stick this sets groups["stick"] to 1, the membership that "group:stick" in the
    // recipes asks for. The test comes first because a null pointer can't serve as a key.
    if (row.group != nullptr) def.groups[row.group] = 1;
    // The definition is moved away here, which is why each pass builds a new one.
    engine::Status status = server->registry().register_craft_item(row.name, std::move(def));
    if (!status) env.log().error("default: " + status.error);
  }
}

}  // namespace quillanth::default_
