// The node catalogue against its tables, family by family, its two aliases, and the hooks
// that work without the engine's placing and digging.
#include <string>
#include <vector>

#include "default_game.hpp"
#include "engine/items.hpp"
#include "sound_text.hpp"

namespace default_tests {
namespace {

using engine::Groups;

// The switch has no default branch, so a compiler that warns about unhandled enumerators can point
// out a newly added draw type.
std::string draw_name(engine::DrawType type) {
  switch (type) {
    case engine::DrawType::cube:
      return "cube";
    case engine::DrawType::plant:
      return "plant";
    case engine::DrawType::leaves:
      return "leaves";
    case engine::DrawType::torch:
      return "torch";
    case engine::DrawType::flat:
      return "flat";
    case engine::DrawType::fence:
      return "fence";
    case engine::DrawType::glass:
      return "glass";
    case engine::DrawType::framed_glass:
      return "framed_glass";
    case engine::DrawType::rail:
      return "rail";
    case engine::DrawType::boxes:
      return "boxes";
    case engine::DrawType::liquid_source:
      return "liquid_source";
    case engine::DrawType::flowing_liquid:
      return "flowing_liquid";
    case engine::DrawType::flame:
      return "flame";
    case engine::DrawType::none:
      return "none";
  }
  // Reached only for a value without a case above. No expected flags contain a question mark, so
  // such a node fails its row.
  return "?";
}

// Every way a node departs from the engine's defaults for form, light and physics, as words
// in a fixed order.
std::string flags_of(const engine::NodeDef& def) {
  // The order of the checks below is the order of the words, and the tables spell their flags in
  // that same order. Moving a check breaks rows whose properties did not change. A node with the
  // engine's defaults gives no words: plain stone has none, while snow gives "draw=boxes lit
  // replaceable".
  std::vector<std::string> words;
  if (def.drawtype != engine::DrawType::cube) words.push_back("draw=" + draw_name(def.drawtype));
  if (def.scale != 1.0) words.push_back("scale=" + engine::num_to_string(def.scale));
  // Says only that the node sways; the kind or strength of the swaying is not compared.
  if (def.sways != 0) words.push_back("sways");
  if (def.lit) words.push_back("lit");
  if (def.sunlight_through) words.push_back("sunlight");
  // At most one of these three words can appear, since param2 has a single use. A use other than
  // these three adds no word and so goes unnoticed here.
  if (def.param2_use == engine::Param2Use::facing) words.push_back("facing");
  if (def.param2_use == engine::Param2Use::wall_mounted) words.push_back("wall_mounted");
  if (def.param2_use == engine::Param2Use::flow_level) words.push_back("flow_level");
  // Solid, pointable and diggable are the normal state, so the word appears when the property is
  // missing.
  if (!def.solid) words.push_back("not_solid");
  if (def.replaceable) words.push_back("replaceable");
  if (def.climbable) words.push_back("climbable");
  if (!def.pointable) words.push_back("not_pointable");
  if (!def.diggable) words.push_back("not_diggable");
  if (def.cave_proof) words.push_back("cave_proof");
  // These three carry their number, so a changed amount fails the row as well: lava ends in
  // "light=13 drowning=1 damage=8".
  if (def.light_source != 0) words.push_back("light=" + std::to_string(def.light_source));
  if (def.drowning != 0) words.push_back("drowning=" + std::to_string(def.drowning));
  if (def.damage_per_second != 0)
    words.push_back("damage=" + std::to_string(def.damage_per_second));
  return engine::join(words, " ");
}

// Turns a drop into one comparable line. A single item is given as its item string, count
// included, such as "default:clay_lump 4"; a table gives its item limit and then its entries in
// order.
std::string drop_text(const engine::DropSpec& drop) {
  switch (drop.kind) {
    case engine::DropSpec::Kind::itself:
      return "itself";
    case engine::DropSpec::Kind::nothing:
      return "nothing";
    case engine::DropSpec::Kind::item:
      return drop.item;
    case engine::DropSpec::Kind::table: {
      std::vector<std::string> entries;
      for (const engine::DropEntry& entry : drop.entries) {
        std::string text = engine::join(entry.items, "+");
        // A rarity of 1 is left out. Leaves therefore read "max 1: default:sapling/20,
        // default:leaves", where only the sapling entry has a rarity other than 1.
        if (entry.rarity != 1) text += "/" + std::to_string(entry.rarity);
        entries.push_back(text);
      }
      return "max " + std::to_string(drop.max_items) + ": " + engine::join(entries, ", ");
    }
  }
  return "?";
}

// These strings must stay above the family tables. Objects at namespace scope in one source file
// are initialised from top to bottom, and the rows copy the strings while the tables are built.
// They are written out instead of being taken from the builders, so a changed builder shows up as
// a mismatch.
const std::string plain = "footstep= 1;dug=default_dug_node 0.25;place=default_place_node_hard 1;";
const std::string stone =
    "footstep=default_hard_footstep 0.5;dug=default_hard_footstep 1;"
    "place=default_place_node_hard 1;";
const std::string dirt =
    "footstep=default_dirt_footstep 1;dug=default_dirt_footstep 1.5;place=default_place_node 1;";
const std::string sand =
    "footstep=default_sand_footstep 0.2;dug=default_sand_footstep 0.4;place=default_place_node 1;";
const std::string wood =
    "footstep=default_wood_footstep 0.5;dug=default_wood_footstep 1;"
    "place=default_place_node_hard 1;";
// The only sound text here with a dig entry, which stands between footstep and dug.
const std::string leaves =
    "footstep=default_grass_footstep 0.35;dig=default_dig_crumbly 0.4;"
    "dug=default_grass_footstep 0.7;place=default_place_node 1;";
const std::string glass =
    "footstep=default_glass_footstep 0.5;dug=default_break_glass 1;"
    "place=default_place_node_hard 1;";
// For nodes without any sound entry: the four liquids and the rail.
const std::string silent;
// What the dirt builder gives when the caller passes only a grass footstep at 0.25: dug and place
// are still dirt's own.
const std::string grassy =
    "footstep=default_grass_footstep 0.25;dug=default_dirt_footstep 1.5;"
    "place=default_place_node 1;";
// Snow underfoot, but it digs like dirt. The snow node and the snow block use the next text, where
// digging sounds like snow too.
const std::string snowy_dirt =
    "footstep=default_snow_footstep 0.25;dug=default_dirt_footstep 1.5;"
    "place=default_place_node 1;";
const std::string snowy =
    "footstep=default_snow_footstep 0.25;dug=default_snow_footstep 0.75;"
    "place=default_place_node 1;";
const std::string gravelly =
    "footstep=default_gravel_footstep 0.5;dug=default_gravel_footstep 1;"
    "place=default_place_node 1;";

// Rows fill these fields by position, so the field order is part of every table below: inserting
// or moving a field shifts the values in all of them.
struct Expect {
  std::string name;
  std::string description;
  // Compared as a whole, so an extra group on the node fails just like a missing one or a wrong
  // rating.
  Groups groups;
  // Has a default, but since sounds come after it, a row that gives sounds must still write
  // "itself".
  std::string drop = "itself";
  std::string sounds;
  // Last, so that a row can end after its sounds when the node keeps the engine's form, light and
  // physics.
  std::string flags{};
};

// Row order matters in all families, since it is also the expected order of registration. Natural
// stone and desert stone drop their cobble, and both cobbles rate 2 in the stone group where the
// other members rate 1. No row has flags, so each of these nodes must be an ordinary solid cube.
const std::vector<Expect> stone_family = {
    {"default:stone", "Stone", {{"cracky", 3}, {"stone", 1}}, "default:cobble", stone},
    {"default:cobble", "Cobblestone", {{"cracky", 3}, {"stone", 2}}, "itself", stone},
    {"default:stonebrick", "Stone Brick", {{"cracky", 2}, {"stone", 1}}, "itself", stone},
    {"default:mossycobble", "Mossy Cobblestone", {{"cracky", 3}, {"stone", 1}}, "itself", stone},
    {"default:desert_stone",
     "Desert Stone",
     {{"cracky", 3}, {"stone", 1}},
     "default:desert_cobble",
     stone},
    {"default:desert_cobble", "Desert Cobblestone", {{"cracky", 3}, {"stone", 2}}, "itself", stone},
    {"default:desert_stonebrick",
     "Desert Stone Brick",
     {{"cracky", 2}, {"stone", 1}},
     "itself",
     stone},
    {"default:sandstone", "Sandstone", {{"crumbly", 2}, {"cracky", 3}}, "itself", stone},
    {"default:sandstonebrick", "Sandstone Brick", {{"cracky", 2}}, "itself", stone},
    {"default:obsidian", "Obsidian", {{"cracky", 1}, {"level", 2}}, "itself", stone},
    {"default:obsidianbrick", "Obsidian Brick", {{"cracky", 1}, {"level", 2}}, "itself", stone},
};

// The three covered kinds of dirt drop plain dirt, and clay drops four lumps. The thin snow layer
// falls and can be replaced, whereas the snow block does neither. The footsteps variant is the
// only one here hidden from the creative inventory.
const std::vector<Expect> earth_family = {
    {"default:dirt", "Dirt", {{"crumbly", 3}, {"soil", 1}}, "itself", dirt},
    {"default:dirt_with_grass",
     "Dirt with Grass",
     {{"crumbly", 3}, {"soil", 1}},
     "default:dirt",
     grassy},
    {"default:dirt_with_grass_footsteps",
     "Dirt with Grass and Footsteps",
     {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}},
     "default:dirt",
     grassy},
    {"default:dirt_with_snow",
     "Dirt with Snow",
     {{"crumbly", 3}, {"soil", 1}},
     "default:dirt",
     snowy_dirt},
    {"default:sand", "Sand", {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, "itself", sand},
    {"default:desert_sand",
     "Desert Sand",
     {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}},
     "itself",
     sand},
    {"default:gravel", "Gravel", {{"crumbly", 2}, {"falling_node", 1}}, "itself", gravelly},
    {"default:clay", "Clay", {{"crumbly", 3}}, "default:clay_lump 4", dirt},
    {"default:snow",
     "Snow",
     {{"crumbly", 3}, {"falling_node", 1}},
     "itself",
     snowy,
     "draw=boxes lit replaceable"},
    {"default:snowblock", "Snow Block", {{"crumbly", 3}}, "itself", snowy},
    {"default:ice", "Ice", {{"cracky", 3}}, "itself", glass, "lit"},
};

// Shared by the trunks of all three tree kinds, as the next three group sets are by their planks,
// leaves and saplings. An edit here changes the expectation for three nodes at once.
const Groups trunk_groups = {
    {"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
const Groups planks_groups = {
    {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}};
const Groups leaves_groups = {{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}};
const Groups sapling_groups = {
    {"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}};
// This and the next two strings are written by hand in the word order of flags_of, for instance
// scale before sways before lit.
const std::string trunk_flags = "facing cave_proof";
const std::string leaves_flags = "draw=leaves scale=1.3 sways lit cave_proof";
const std::string sapling_flags = "draw=plant lit not_solid";

// Each kind of leaves names its own sapling at rarity 20 ahead of the leaves themselves, with at
// most one item dropped. The apple belongs here as it has the leafdecay group too, plus
// leafdecay_drop, which no other row has.
const std::vector<Expect> tree_family = {
    {"default:tree", "Tree", trunk_groups, "itself", wood, trunk_flags},
    {"default:wood", "Wooden Planks", planks_groups, "itself", wood},
    {"default:leaves", "Leaves", leaves_groups, "max 1: default:sapling/20, default:leaves", leaves,
     leaves_flags},
    {"default:sapling", "Sapling", sapling_groups, "itself", leaves, sapling_flags},
    {"default:jungletree", "Jungle Tree", trunk_groups, "itself", wood, trunk_flags},
    {"default:junglewood", "Junglewood Planks", planks_groups, "itself", wood},
    {"default:jungleleaves", "Jungle Leaves", leaves_groups,
     "max 1: default:junglesapling/20, default:jungleleaves", leaves, leaves_flags},
    {"default:junglesapling", "Jungle Sapling", sapling_groups, "itself", leaves, sapling_flags},
    {"default:pinetree", "Pine Tree", trunk_groups, "itself", wood, trunk_flags},
    {"default:pinewood", "Pinewood Planks", planks_groups, "itself", wood},
    {"default:pine_needles", "Pine Needles", leaves_groups,
     "max 1: default:pine_sapling/20, default:pine_needles", leaves, leaves_flags},
    {"default:pine_sapling", "Pine Sapling", sapling_groups, "itself", leaves, sapling_flags},
    {"default:apple",
     "Apple",
     {{"fleshy", 3},
      {"dig_immediate", 3},
      {"flammable", 2},
      {"leafdecay", 3},
      {"leafdecay_drop", 1}},
     "itself",
     leaves,
     "draw=plant lit sunlight not_solid"},
};

// The ore nodes drop their lump, crystal or diamond, while the storage blocks drop themselves.
// Ratings differ between blocks that look alike: coal and gold blocks have no level, the diamond
// block has level 3, and the others have level 2.
const std::vector<Expect> ore_family = {
    {"default:stone_with_coal", "Coal Ore", {{"cracky", 3}}, "default:coal_lump", stone},
    {"default:coalblock", "Coal Block", {{"cracky", 3}}, "itself", stone},
    {"default:stone_with_iron", "Iron Ore", {{"cracky", 2}}, "default:iron_lump", stone},
    {"default:steelblock", "Steel Block", {{"cracky", 1}, {"level", 2}}, "itself", stone},
    {"default:stone_with_copper", "Copper Ore", {{"cracky", 2}}, "default:copper_lump", stone},
    {"default:copperblock", "Copper Block", {{"cracky", 1}, {"level", 2}}, "itself", stone},
    {"default:bronzeblock", "Bronze Block", {{"cracky", 1}, {"level", 2}}, "itself", stone},
    {"default:stone_with_mese", "Mese Ore", {{"cracky", 1}}, "default:mese_crystal", stone},
    {"default:mese", "Mese Block", {{"cracky", 1}, {"level", 2}}, "itself", stone},
    {"default:stone_with_gold", "Gold Ore", {{"cracky", 2}}, "default:gold_lump", stone},
    {"default:goldblock", "Gold Block", {{"cracky", 1}}, "itself", stone},
    {"default:stone_with_diamond", "Diamond Ore", {{"cracky", 1}}, "default:diamond", stone},
    {"default:diamondblock", "Diamond Block", {{"cracky", 1}, {"level", 3}}, "itself", stone},
};

const Groups grass_groups = {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}};
// The same as grass_groups plus the creative inventory mark. It is used for grass_2 to grass_5,
// which also drop grass_1, so the player is offered and collects a single kind of grass item.
const Groups later_grass_groups = {{"snappy", 3},
                                   {"flammable", 3},
                                   {"flora", 1},
                                   {"attached_node", 1},
                                   {"not_in_creative_inventory", 1}};
// Shared by the dry shrub and the five grasses. Jungle grass spells out its own flags because its
// scale of 1.3 belongs between the draw type and sways.
const std::string low_plant_flags = "draw=plant sways lit not_solid replaceable";

// Cactus is the one full block among the plants: it has wood sounds and a facing, and no draw
// word. Papyrus neither sways nor can be built over, so it does not use the shared flags either.
const std::vector<Expect> plant_family = {
    {"default:cactus",
     "Cactus",
     {{"snappy", 1}, {"choppy", 3}, {"flammable", 2}},
     "itself",
     wood,
     "facing"},
    {"default:papyrus",
     "Papyrus",
     {{"snappy", 3}, {"flammable", 2}},
     "itself",
     leaves,
     "draw=plant lit not_solid"},
    {"default:dry_shrub",
     "Dry Shrub",
     {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}},
     "itself",
     leaves,
     low_plant_flags},
    {"default:junglegrass",
     "Jungle Grass",
     {{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}},
     "itself",
     leaves,
     "draw=plant scale=1.3 sways lit not_solid replaceable"},
    {"default:grass_1", "Grass", grass_groups, "itself", leaves, low_plant_flags},
    {"default:grass_2", "Grass", later_grass_groups, "default:grass_1", leaves, low_plant_flags},
    {"default:grass_3", "Grass", later_grass_groups, "default:grass_1", leaves, low_plant_flags},
    {"default:grass_4", "Grass", later_grass_groups, "default:grass_1", leaves, low_plant_flags},
    {"default:grass_5", "Grass", later_grass_groups, "default:grass_1", leaves, low_plant_flags},
};

// Fits the two source rows only. A flowing liquid has flow_level between lit and not_solid, so its
// rows must spell the whole text out.
const std::string liquid_flags = "lit not_solid replaceable not_pointable not_diggable";

// Drops nothing and makes no sound in any form. The flowing forms have the groups of their source
// plus the creative inventory mark, and the same drowning, light and damage.
const std::vector<Expect> liquid_family = {
    {"default:water_source",
     "Water Source",
     {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}},
     "nothing",
     silent,
     "draw=liquid_source " + liquid_flags + " drowning=1"},
    {"default:water_flowing",
     "Flowing Water",
     {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}, {"not_in_creative_inventory", 1}},
     "nothing",
     silent,
     "draw=flowing_liquid lit flow_level not_solid replaceable not_pointable not_diggable "
     "drowning=1"},
    {"default:lava_source",
     "Lava Source",
     {{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}},
     "nothing",
     silent,
     "draw=liquid_source " + liquid_flags + " light=13 drowning=1 damage=8"},
    {"default:lava_flowing",
     "Flowing Lava",
     {{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}, {"not_in_creative_inventory", 1}},
     "nothing",
     silent,
     "draw=flowing_liquid lit flow_level not_solid replaceable not_pointable not_diggable "
     "light=13 drowning=1 damage=8"},
};

// Light 13 is one below the table's LIGHT_MAX of 14, a link that
// LightSourcesShineOneBelowTheMaximum checks against the constant itself.
const std::vector<Expect> torch_family = {
    {"default:torch",
     "Torch",
     {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}},
     "itself",
     plain,
     "draw=torch lit sunlight wall_mounted not_solid cave_proof light=13"},
};

// Cave_proof appears in every row, even for the brick block, which otherwise keeps all defaults.
// Of the two glasses only the ordinary one is drawn framed.
const std::vector<Expect> built_family = {
    {"default:ladder",
     "Ladder",
     {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}},
     "itself",
     wood,
     "draw=flat lit wall_mounted not_solid climbable cave_proof"},
    {"default:fence_wood",
     "Wooden Fence",
     {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}},
     "itself",
     wood,
     "draw=fence lit cave_proof"},
    {"default:glass",
     "Glass",
     {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
     "itself",
     glass,
     "draw=framed_glass lit sunlight cave_proof"},
    {"default:obsidian_glass",
     "Obsidian Glass",
     {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
     "itself",
     glass,
     "draw=glass lit sunlight cave_proof"},
    {"default:rail",
     "Rail",
     {{"bendy", 2}, {"dig_immediate", 2}, {"attached_node", 1}},
     "itself",
     silent,
     "draw=rail lit not_solid cave_proof"},
    {"default:brick", "Brick Block", {{"cracky", 3}}, "itself", stone, "cave_proof"},
};

// The cloud has no digging group at all; its only group hides it from the creative inventory. The
// other two share groups, sounds and flags and differ in name, description and textures.
const std::vector<Expect> novelty_family = {
    {"default:cloud", "Cloud", {{"not_in_creative_inventory", 1}}, "itself", plain},
    {"default:nyancat", "Nyan Cat", {{"cracky", 2}}, "itself", plain, "facing cave_proof"},
    {"default:nyancat_rainbow",
     "Nyan Cat Rainbow",
     {{"cracky", 2}},
     "itself",
     plain,
     "facing cave_proof"},
};

// Ties a label for failure messages to a table. The pointer avoids a copy and stays valid because
// the tables live as long as the program.
struct Family {
  const char* name;
  const std::vector<Expect>* rows;
};

// In registration order.
const Family families[] = {
    {"stone", &stone_family}, {"earth", &earth_family},  {"trees", &tree_family},
    {"ores", &ore_family},    {"plants", &plant_family}, {"liquids", &liquid_family},
    {"torch", &torch_family}, {"built", &built_family},  {"novelty", &novelty_family},
};

using NodeCatalogue = DefaultGame;

TEST_F(NodeCatalogue, EveryFamilyMatchesItsTable) {
  for (const Family& family : families) {
    for (const Expect& expect : *family.rows) {
      // Adds family and node name to every failure until the end of this round, which is why the
      // checks below carry no message of their own.
      SCOPED_TRACE(std::string(family.name) + " " + expect.name);
      const engine::NodeDef* def = registry().find_node(expect.name);
      // The lines below dereference the definition. A failed assertion leaves the whole test, so
      // the rows after a missing node are not checked in that run.
      ASSERT_NE(def, nullptr);
      // Not redundant: find_node also accepts aliases and then returns the target, so this catches
      // a row name that has become a mere alias.
      EXPECT_EQ(def->name, expect.name);
      EXPECT_EQ(def->description, expect.description);
      EXPECT_EQ(def->groups, expect.groups);
      EXPECT_EQ(drop_text(def->drop), expect.drop);
      EXPECT_EQ(sounds_text(def->sounds), expect.sounds);
      EXPECT_EQ(flags_of(*def), expect.flags);
      // The node's item carries the same description and groups.
      const engine::ItemDef* item = registry().find_item(expect.name);
      // Every node also needs an item of the same name, of kind node; a group or description
      // changed on only one of the two fails here.
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->kind, engine::ItemKind::node);
      EXPECT_EQ(item->description, expect.description);
      EXPECT_EQ(item->groups, expect.groups);
    }
  }
}

// The expected order is the families in turn and their rows within each. Base nodes beyond these,
// such as the furnace, are allowed, but only after the last novelty row.
TEST_F(NodeCatalogue, RegistersTheFamiliesInTheirOrderBeforeAnyOtherBaseNode) {
  std::vector<std::string> expected;
  for (const Family& family : families) {
    for (const Expect& expect : *family.rows) expected.push_back(expect.name);
  }
  // 11 stone, 11 earth, 13 tree, 13 ore, 9 plant, 4 liquid, 1 torch, 6 built and 3 novelty rows
  // make 71. Adding or removing a row means changing this number too.
  ASSERT_EQ(expected.size(), 71u);
  std::vector<std::string> registered;
  for (const engine::NodeDef* def : registry().nodes()) {
    if (engine::starts_with(def->name, "default:")) registered.push_back(def->name);
  }
  // Must come before the resize, which would otherwise fill a short list up with empty names and
  // blur the report.
  ASSERT_GE(registered.size(), expected.size());
  // Cuts off the base nodes registered after the catalogue, so only the leading 71 are compared.
  registered.resize(expected.size());
  EXPECT_EQ(registered, expected);
  // Also requires that the game has logged no error up to this point.
  EXPECT_TRUE(game_.log_lines(engine::LogLevel::error).empty());
}

// Follows each alias through every route in: the lookup by name, an item string and a node set in
// the map. One of the two aliases has no mod prefix.
TEST_F(NodeCatalogue, AliasesFindTheirTargets) {
  const std::pair<const char*, const char*> aliases[] = {{"snow", "default:snow"},
                                                         {"default:mese_block", "default:mese"}};
  for (const auto& [alias, target] : aliases) {
    EXPECT_TRUE(registry().is_alias(alias)) << alias;
    EXPECT_EQ(registry().resolve_alias(alias), target);
    // Compares pointers, so the alias must lead to the very same definition and not to an equal
    // copy.
    EXPECT_EQ(registry().find_node(alias), registry().find_node(target)) << alias;
    const auto stack = engine::ItemStack::parse(registry(), std::string(alias) + " 3");
    // The stack may be read only after a successful parse, so a failure ends the test with the
    // parser's message.
    ASSERT_TRUE(stack.ok()) << stack.error();
    EXPECT_EQ(stack->name(), target);
    // Setting a node under the alias name sets the target.
    map().set_node(origin, {.name = alias});
    // The map gives back the target's name: setting "snow" reads as "default:snow".
    EXPECT_EQ(map().get_node(origin).name, target);
  }
}

// Ties the light level to the table's constant, where the family tables write 13 as a number.
// Changing LIGHT_MAX alone fails here.
TEST_F(NodeCatalogue, LightSourcesShineOneBelowTheMaximum) {
  for (const char* name : {"default:lava_source", "default:lava_flowing", "default:torch"}) {
    EXPECT_EQ(node_def(name).light_source, table().LIGHT_MAX - 1) << name;
  }
}

// Source and flowing node of one liquid must name the same pair, each naming itself as one half.
// Between the two forms of a liquid only the form and the animation period differ.
TEST_F(NodeCatalogue, LiquidsNameBothFormsAndCarryTheirProperties) {
  struct LiquidExpect {
    const char* name;
    engine::LiquidForm form;
    const char* source;
    const char* flowing;
    int viscosity;
    bool renewable;
    int opacity;
    const char* tint;
    // Loop length of the first special tile, which for water is 2.0 at rest and 0.8 when flowing.
    double period;
  };
  const LiquidExpect cases[] = {
      {"default:water_source", engine::LiquidForm::source, "default:water_source",
       "default:water_flowing", 1, true, 160, "#406464C8", 2.0},
      {"default:water_flowing", engine::LiquidForm::flowing, "default:water_source",
       "default:water_flowing", 1, true, 160, "#406464C8", 0.8},
      {"default:lava_source", engine::LiquidForm::source, "default:lava_source",
       "default:lava_flowing", 7, false, 255, "#C0FF4000", 3.0},
      {"default:lava_flowing", engine::LiquidForm::flowing, "default:lava_source",
       "default:lava_flowing", 7, false, 255, "#C0FF4000", 3.3},
  };
  for (const LiquidExpect& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::NodeDef& def = node_def(c.name);
    EXPECT_EQ(def.liquid.form, c.form);
    EXPECT_EQ(def.liquid.source, c.source);
    EXPECT_EQ(def.liquid.flowing, c.flowing);
    EXPECT_EQ(def.liquid.viscosity, c.viscosity);
    EXPECT_EQ(def.liquid.renewable, c.renewable);
    // Compared with a freshly made LiquidDef, so the liquids must leave the range at the engine's
    // default, whatever that is.
    EXPECT_EQ(def.liquid.range, engine::LiquidDef{}.range);
    EXPECT_EQ(def.opacity, c.opacity);
    // The tint is optional, so the expected text is wrapped to match; a liquid without a tint
    // fails instead of being dereferenced.
    EXPECT_EQ(def.view_tint, std::optional<std::string>(c.tint));
    // The checks after this index the first tile and then its animation, so both are asserted
    // first.
    ASSERT_FALSE(def.special_tiles.empty());
    ASSERT_TRUE(def.special_tiles[0].animation.has_value());
    EXPECT_EQ(def.special_tiles[0].animation->length, c.period);
    EXPECT_TRUE(def.special_tiles[0].both_sides);
    // A flowing liquid needs exactly two special tiles: the first drawn from both sides, the
    // second from one side only. The number for sources is not checked here but in
    // AnimatedTexturesLoopInTheirPeriods.
    if (c.form == engine::LiquidForm::flowing) {
      ASSERT_EQ(def.special_tiles.size(), 2u);
      EXPECT_FALSE(def.special_tiles[1].both_sides);
    }
  }
}

TEST_F(NodeCatalogue, PickBoxesFollowTheNodesShapes) {
  using Kind = engine::BoxShape::Kind;
  // Three sixteenths of a node high: -0.5 + 0.1875 = -0.3125. Shared by the low plants.
  const engine::Box low = {-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5};
  const std::pair<const char*, engine::Box> fixed[] = {
      {"default:snow", {-0.5, -0.5, -0.5, 0.5, -0.375, 0.5}},
      {"default:sapling", {-0.3, -0.5, -0.3, 0.3, 0.35, 0.3}},
      {"default:apple", {-0.2, -0.5, -0.2, 0.2, 0, 0.2}},
      {"default:papyrus", {-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}},
      {"default:dry_shrub", low},
      {"default:grass_5", low},
      {"default:fence_wood", {-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}},
      {"default:rail", {-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5}},
  };
  for (const auto& [name, box] : fixed) {
    const engine::NodeDef& def = node_def(name);
    EXPECT_EQ(def.pick_box.kind, Kind::fixed) << name;
    // Compared with a list of one, so a second box on the node fails too.
    EXPECT_EQ(def.pick_box.fixed, std::vector<engine::Box>{box}) << name;
  }
  // What is drawn and what can be pointed at must agree for the snow layer.
  EXPECT_EQ(node_def("default:snow").boxes.fixed, node_def("default:snow").pick_box.fixed);

  // One box per way of mounting, each touching the face it is fixed to: the ceiling box reaches up
  // to 0.5, the floor box down to -0.5, and the wall box starts at x = -0.5.
  const engine::BoxShape& torch = node_def("default:torch").pick_box;
  EXPECT_EQ(torch.kind, Kind::wall_mounted);
  EXPECT_EQ(torch.ceiling, (engine::Box{-0.1, -0.1, -0.1, 0.1, 0.5, 0.1}));
  EXPECT_EQ(torch.floor, (engine::Box{-0.1, -0.5, -0.1, 0.1, 0.1, 0.1}));
  EXPECT_EQ(torch.wall, (engine::Box{-0.5, -0.3, -0.1, -0.2, 0.3, 0.1}));
  const engine::BoxShape& ladder = node_def("default:ladder").pick_box;
  EXPECT_EQ(ladder.kind, Kind::wall_mounted);
  // The ladder sets no wall box of its own, although its kind is wall_mounted.
  EXPECT_FALSE(ladder.wall.has_value());
}

// Lists keep the length the node gives them: one name for the gold ore, three where the sides
// share a texture, six for the cat, whose last two are back and front. The torch's three stand for
// floor, ceiling and wall instead.
TEST_F(NodeCatalogue, TexturesFollowTheFaceOrder) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"default:dirt_with_grass",
       {"default_grass.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"}},
      {"default:pinetree",
       {"default_pinetree_top.png", "default_pinetree_top.png", "default_pinetree.png"}},
      {"default:nyancat",
       {"default_nc_side.png", "default_nc_side.png", "default_nc_side.png", "default_nc_side.png",
        "default_nc_back.png", "default_nc_front.png"}},
      {"default:nyancat_rainbow",
       {"default_nc_rb.png^[transformR90", "default_nc_rb.png^[transformR90", "default_nc_rb.png"}},
      {"default:torch",
       {"default_torch_on_floor_animated.png", "default_torch_on_ceiling_animated.png",
        "default_torch_animated.png"}},
      {"default:stone_with_gold", {"default_stone.png^default_mineral_gold.png"}},
  };
  for (const auto& [name, textures] : cases) {
    std::vector<std::string> names;
    for (const engine::Tile& tile : node_def(name).tiles) names.push_back(tile.name);
    EXPECT_EQ(names, textures) << name;
  }
  // Mostly the node's own picture, but grass_1 borrows the picture of grass_3, while grass_4 uses
  // its own.
  const std::pair<const char*, const char*> images[] = {
      {"default:snow", "default_snowball.png"},
      {"default:grass_1", "default_grass_3.png"},
      {"default:grass_4", "default_grass_4.png"},
      {"default:junglesapling", "default_junglesapling.png"},
      {"default:torch", "default_torch_on_floor.png"},
      {"default:fence_wood",
       "default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,"
       "126"},
  };
  for (const auto& [name, image] : images) {
    EXPECT_EQ(node_def(name).inventory_image, image) << name;
    // The same text is expected for the item in the hand, so the two images may not drift apart.
    EXPECT_EQ(node_def(name).wield_image, image) << name;
  }
}

// A tile as "name", "name@period" when animated in 16 by 16 frames, "+both" when drawn from
// both sides.
std::string tile_text(const engine::Tile& tile) {
  std::string text = tile.name;
  if (tile.animation) {
    // Any other frame size gives a text that no table contains, so it shows up in the failure
    // output rather than passing unseen.
    text += tile.animation->frame_width == 16 && tile.animation->frame_height == 16
                ? "@" + engine::num_to_string(tile.animation->length)
                : "@odd-frames";
  }
  if (tile.both_sides) text += "+both";
  return text;
}

// Builds the text of every tile and compares whole lists, so an extra tile fails as well as a
// wrong period. A whole number is written without a point: 2.0 reads "@2".
TEST_F(NodeCatalogue, AnimatedTexturesLoopInTheirPeriods) {
  struct Case {
    const char* name;
    std::vector<std::string> tiles;
    std::vector<std::string> special;
  };
  // The flowing liquids have a still ordinary tile and animate only the special ones, while the
  // sources animate both. The torch must have no special tiles.
  const Case cases[] = {
      {"default:water_source",
       {"default_water_source_animated.png@2"},
       {"default_water_source_animated.png@2+both"}},
      {"default:water_flowing",
       {"default_water.png"},
       {"default_water_flowing_animated.png@0.8+both", "default_water_flowing_animated.png@0.8"}},
      {"default:lava_source",
       {"default_lava_source_animated.png@3"},
       {"default_lava_source_animated.png@3+both"}},
      {"default:lava_flowing",
       {"default_lava.png"},
       {"default_lava_flowing_animated.png@3.3+both", "default_lava_flowing_animated.png@3.3"}},
      {"default:torch",
       {"default_torch_on_floor_animated.png@3", "default_torch_on_ceiling_animated.png@3",
        "default_torch_animated.png@3"},
       {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tiles;
    for (const engine::Tile& tile : node_def(c.name).tiles) tiles.push_back(tile_text(tile));
    std::vector<std::string> special;
    for (const engine::Tile& tile : node_def(c.name).special_tiles) {
      special.push_back(tile_text(tile));
    }
    EXPECT_EQ(tiles, c.tiles) << c.name;
    EXPECT_EQ(special, c.special) << c.name;
  }
}

// Goes through every registered node, not only the catalogue. Each flag must equal a name test, so
// it is required on the named nodes and forbidden on all others.
TEST_F(NodeCatalogue, OldMapFlagsMarkTheirNodes) {
  for (const engine::NodeDef* def : registry().nodes()) {
    const std::string& name = def->name;
    EXPECT_EQ(def->old_mineral_stone, name == "default:stone" || name == "default:desert_stone")
        << name;
    // The wall sign is left out of this flag's check only, and the two chests below out of theirs;
    // the other flags are still checked for them.
    if (name != "default:sign_wall") {
      EXPECT_EQ(def->old_wall_mounting, name == "default:torch" || name == "default:ladder")
          << name;
    }
    if (name != "default:chest" && name != "default:chest_locked") {
      EXPECT_EQ(def->old_simple_facing, name == "default:nyancat") << name;
    }
  }
}

// Shows only that a hook is attached or absent and runs none of them. Of the grasses, only grass_1
// has a placing action.
TEST_F(NodeCatalogue, PlacingAndUseHooksAreAttachedWhereTheCatalogueSaysSo) {
  for (const char* name : {"default:tree", "default:jungletree", "default:pinetree",
                           "default:cactus", "default:grass_1"}) {
    EXPECT_TRUE(static_cast<bool>(node_def(name).place_action)) << name;
  }
  // Everything else goes through the engine's default placing.
  for (const char* name : {"default:torch", "default:nyancat", "default:grass_2", "default:wood"}) {
    EXPECT_FALSE(static_cast<bool>(node_def(name).place_action)) << name;
  }
  EXPECT_TRUE(static_cast<bool>(node_def("default:apple").use_action));
  for (const char* name : {"default:cactus", "default:papyrus"}) {
    EXPECT_TRUE(static_cast<bool>(node_def(name).after_dug)) << name;
  }
}

using CatalogueHooks = DefaultGame;

// Dirt that is bare or has footsteps must stay as it is, and so must sand and air; only
// "default:dirt_with_grass" changes.
TEST_F(CatalogueHooks, SnowTurnsOnlyGrassyDirtBelowItToSnowyDirt) {
  const std::pair<const char*, const char*> cases[] = {
      {"default:dirt_with_grass", "default:dirt_with_snow"},
      {"default:dirt", "default:dirt"},
      {"default:sand", "default:sand"},
      {"default:dirt_with_grass_footsteps", "default:dirt_with_grass_footsteps"},
      {"air", "air"},
  };
  const engine::NodePos below = origin - engine::NodePos{0, 1, 0};
  for (const auto& [ground, after] : cases) {
    // Takes away the snow of the previous round before the ground is changed, so that each round
    // sets its snow anew over the ground it tests.
    map().set_node(origin, {});
    map().set_node(below, {.name = ground});
    map().set_node(origin, {.name = "default:snow"});
    EXPECT_EQ(map().get_node(below).name, after) << ground;
    EXPECT_EQ(map().get_node(origin).name, "default:snow") << ground;
  }
}

// The grass is set once and not renewed, so it must outlast all three covers in turn, sand and the
// snow block among them.
TEST_F(CatalogueHooks, OnlyTheSnowNodeTurnsGrassToSnowyDirt) {
  const engine::NodePos below = origin - engine::NodePos{0, 1, 0};
  map().set_node(below, {.name = "default:dirt_with_grass"});
  for (const char* cover : {"default:snowblock", "default:dirt_with_snow", "default:sand"}) {
    map().set_node(origin, {.name = cover});
    EXPECT_EQ(map().get_node(below).name, "default:dirt_with_grass") << cover;
  }
}

// Setting a node directly leaves param2 at 0; the hook that follows a placing writes 1. It is
// called here by hand with no player, which for leaves makes no difference, and returns false.
TEST_F(CatalogueHooks, LeavesPlacedThroughThePlacingAreMarkedAndSetOnesAreNot) {
  for (const char* name : {"default:leaves", "default:jungleleaves", "default:pine_needles"}) {
    map().set_node(origin, {.name = name});
    EXPECT_EQ(map().get_node(origin).param2, 0) << name;
    const engine::NodeDef& def = node_def(name);
    ASSERT_TRUE(static_cast<bool>(def.after_placed)) << name;
    EXPECT_FALSE(def.after_placed(origin, nullptr, engine::ItemStack(name, 1), {}));
    EXPECT_EQ(map().get_node(origin), (engine::Node{.name = name, .param2 = 1}));
  }
}

// Unlike leaves, an apple looks at who placed it: with a null player param2 stays 0, and with a
// real one it becomes 1. The same node serves for both calls, so the first must leave it unmarked.
TEST_F(CatalogueHooks, AppleIsMarkedOnlyWhenAPlayerPlacedIt) {
  const engine::NodeDef& apple = node_def("default:apple");
  ASSERT_TRUE(static_cast<bool>(apple.after_placed));
  map().set_node(origin, {.name = "default:apple"});
  EXPECT_FALSE(apple.after_placed(origin, nullptr, engine::ItemStack("default:apple", 1), {}));
  EXPECT_EQ(map().get_node(origin).param2, 0);

  auto anna = game_.join("anna");
  EXPECT_FALSE(
      apple.after_placed(origin, &anna.player(), engine::ItemStack("default:apple", 1), {}));
  EXPECT_EQ(map().get_node(origin), (engine::Node{.name = "default:apple", .param2 = 1}));
}

// The nodes call the table's hooks by name at every call, so a replaced hook is the one run.
TEST_F(CatalogueHooks, LeavesUseTheTablesCurrentHook) {
  int calls = 0;
  table().after_place_leaves = [&calls](const engine::NodePos&, engine::Player*,
                                        const engine::ItemStack&, const engine::PointedThing&) {
    ++calls;
    // The opposite of what the table's own hook returns, so the check below also shows that the
    // node passes the hook's result on.
    return true;
  };
  map().set_node(origin, {.name = "default:leaves"});
  EXPECT_TRUE(node_def("default:leaves").after_placed(origin, nullptr, {}, {}));
  // Exactly one call: setting the node in the map must not have run the hook.
  EXPECT_EQ(calls, 1);
  // Still unmarked, so the table's former hook did not run beside the new one.
  EXPECT_EQ(map().get_node(origin).param2, 0);
}

}  // namespace
}  // namespace default_tests
