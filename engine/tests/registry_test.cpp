/*
 * Exercises Registry and RecipeStore through their public calls, with a fresh store in each test
 * so that no state passes from one test to the next. The Registry tests register definitions, then
 * read them back by name, by listing and by content id, checking that aliases lead all these
 * lookups to the same object. Refused calls are checked twice over: the returned Status must fail,
 * and the earlier contents must still be there. The RecipeStore tests do the same with a Log,
 * since registering a recipe reports problems there and not through a result.
 */
#include "engine/registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reduces a listing to its names, so that one ElementsAre checks content and order together and a
// failure prints readable text. The pointers are dereferenced unchecked, so a listing must not
// hold null.
std::vector<std::string> names_of(const std::vector<const ItemDef*>& defs) {
  std::vector<std::string> names;
  for (const ItemDef* def : defs) names.push_back(def->name);
  return names;
}

// Same for node listings: a vector of NodeDef pointers does not convert to a vector of ItemDef
// pointers, so the overload is needed.
std::vector<std::string> names_of(const std::vector<const NodeDef*>& defs) {
  std::vector<std::string> names;
  for (const NodeDef* def : defs) names.push_back(def->name);
  return names;
}

// Adds nothing to EntityLogic; it gives the entity factory below a concrete type to create.
class Noop : public EntityLogic {};

TEST(Registry, BuiltinsAreRegisteredWithTheirProperties) {
  // Const and without a single register call, so whatever is found here was put in by the
  // constructor.
  const Registry registry;
  const NodeDef* air = registry.find_node("air");
  ASSERT_NE(air, nullptr);
  EXPECT_FALSE(air->solid);
  EXPECT_TRUE(air->replaceable);
  EXPECT_TRUE(air->sunlight_through);
  EXPECT_TRUE(air->lit);
  EXPECT_FALSE(air->pointable);
  EXPECT_FALSE(air->diggable);
  EXPECT_EQ(registry.group_rating("air", "not_in_creative_inventory"), 1);

  const NodeDef* ignore = registry.find_node("ignore");
  ASSERT_NE(ignore, nullptr);
  EXPECT_FALSE(ignore->solid);
  EXPECT_FALSE(ignore->pointable);
  EXPECT_FALSE(ignore->diggable);
  EXPECT_EQ(registry.group_rating("ignore", "not_in_creative_inventory"), 1);

  ASSERT_NE(registry.find_node("unknown"), nullptr);
  EXPECT_EQ(registry.find_item("unknown")->kind, ItemKind::node);

  // The hand is an item of kind none: find_item knows it but find_node does not. That is why
  // items() lists four builtins below and nodes() only three.
  const ItemDef* hand = registry.find_item("");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->kind, ItemKind::none);
  EXPECT_EQ(registry.find_node(""), nullptr);

  EXPECT_THAT(names_of(registry.items()), ElementsAre("air", "ignore", "unknown", ""));
  EXPECT_THAT(names_of(registry.nodes()), ElementsAre("air", "ignore", "unknown"));
}

TEST(Registry, UnsetNodePropertiesTakeTheDefaults) {
  Registry registry;
  // Only the description is set, so every other value checked below comes from the defaults of
  // NodeDef.
  ASSERT_TRUE(registry.register_node("default:stone", {.description = "Stone"}));
  const NodeDef& stone = *registry.find_node("default:stone");
  EXPECT_TRUE(stone.solid);
  EXPECT_TRUE(stone.pointable);
  EXPECT_TRUE(stone.diggable);
  EXPECT_FALSE(stone.replaceable);
  EXPECT_FALSE(stone.cave_proof);
  EXPECT_EQ(stone.light_source, 0);
  EXPECT_EQ(stone.drawtype, DrawType::cube);
  EXPECT_EQ(stone.drop.kind, DropSpec::Kind::itself);
  EXPECT_FALSE(stone.sounds.dig.has_value());
}

TEST(Registry, NodesAreItemsOfKindNode) {
  Registry registry;
  ASSERT_TRUE(registry.register_node(
      "default:torch",
      {.description = "Torch", .groups = {{"attached_node", 1}}, .stack_limit = 50}));
  // The node was registered once, yet it is found as an item too, with its description and stack
  // limit carried over. Item code can therefore handle nodes without a separate lookup.
  const ItemDef* item = registry.find_item("default:torch");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->kind, ItemKind::node);
  EXPECT_EQ(item->description, "Torch");
  EXPECT_EQ(item->stack_limit, 50);
  EXPECT_EQ(registry.group_rating("default:torch", "attached_node"), 1);
  // Sharing the item table does not make a node a craft item: the listings per kind stay separate.
  EXPECT_TRUE(registry.craft_items().empty());
}

TEST(Registry, DuplicateNamesAreRefusedAndTheFirstKept) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:dirt", {.description = "Dirt"}));

  // The second call must fail without touching the first definition. The description "Other"
  // differs from "Dirt" so that an overwrite would show up below.
  const Status again = registry.register_node("default:dirt", {.description = "Other"});
  EXPECT_FALSE(again.ok());
  EXPECT_THAT(again.error, HasSubstr("default:dirt"));
  // Names are shared by all item kinds: a node name cannot be reused for a craft item or a tool,
  // and the builtins count as taken as well.
  EXPECT_FALSE(registry.register_craft_item("default:dirt", {}).ok());
  EXPECT_FALSE(registry.register_tool("default:dirt", {}).ok());
  EXPECT_FALSE(registry.register_node("air", {}).ok());
  EXPECT_FALSE(registry.register_craft_item("unknown", {}).ok());

  EXPECT_EQ(registry.find_item("default:dirt")->description, "Dirt");
  EXPECT_EQ(registry.find_item("default:dirt")->kind, ItemKind::node);
  EXPECT_THAT(names_of(registry.nodes()), ElementsAre("air", "ignore", "unknown", "default:dirt"));
}

TEST(Registry, BadItemNamesAreRefused) {
  Registry registry;
  for (const std::string name : {"", "two words", "tab\there", "line\n"}) {
    EXPECT_FALSE(registry.register_craft_item(name, {}).ok()) << "name: " << name;
  }
  // A refused name must leave nothing behind, so the listing still holds just the four builtins.
  EXPECT_THAT(names_of(registry.items()), ElementsAre("air", "ignore", "unknown", ""));
}

TEST(Registry, ListingsKeepRegistrationOrderPerKind) {
  Registry registry;
  // The kinds are mixed on purpose: pick, stick, wood, coal. Each listing must keep this order
  // within its own kind, so craft_items() gives stick, coal although a node was registered between
  // them.
  ASSERT_TRUE(registry.register_tool("default:pick", {}));
  ASSERT_TRUE(registry.register_craft_item("default:stick", {}));
  ASSERT_TRUE(registry.register_node("default:wood", {}));
  ASSERT_TRUE(registry.register_craft_item("default:coal", {}));
  EXPECT_THAT(names_of(registry.craft_items()), ElementsAre("default:stick", "default:coal"));
  EXPECT_THAT(names_of(registry.tools()), ElementsAre("default:pick"));
  // The full listing runs over all kinds in call order, after the builtins, and is not grouped by
  // kind.
  EXPECT_THAT(names_of(registry.items()),
              ElementsAre("air", "ignore", "unknown", "", "default:pick", "default:stick",
                          "default:wood", "default:coal"));
}

TEST(Registry, ToolsAlwaysStackToOne) {
  Registry registry;
  ASSERT_TRUE(registry.register_tool("default:axe", {.stack_limit = 20}));
  // The requested limit of 20 is replaced by 1 without an error, so a caller cannot make a tool
  // stackable through its definition.
  EXPECT_EQ(registry.find_item("default:axe")->stack_limit, 1);
  EXPECT_EQ(registry.find_item("default:axe")->kind, ItemKind::tool);
}

TEST(Registry, DefinitionsKeepTheirAddressAcrossLaterRegistrations) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:stone", {}));
  // Callers may keep these raw pointers, so a definition must stay where it is while others are
  // added.
  const NodeDef* node = registry.find_node("default:stone");
  const ItemDef* item = registry.find_item("default:stone");
  // 500 more nodes give the storage ample occasion to grow. Storage that moved its elements when
  // growing would fail the pointer comparisons below.
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(registry.register_node("test:n" + std::to_string(i), {}));
  }
  EXPECT_EQ(registry.find_node("default:stone"), node);
  EXPECT_EQ(registry.find_item("default:stone"), item);
}

TEST(Registry, AliasFindsTheTargetsDefinition) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:snow", {.groups = {{"crumbly", 3}}}));
  ASSERT_TRUE(registry.register_alias("snow", "default:snow"));
  // Lookups must follow every step: old:snow leads to snow, which leads to default:snow.
  ASSERT_TRUE(registry.register_alias("old:snow", "snow"));  // a chain

  // Compares addresses, not contents: an alias gives the very same definition, not a copy of it.
  EXPECT_EQ(registry.find_node("snow"), registry.find_node("default:snow"));
  EXPECT_EQ(registry.find_item("old:snow"), registry.find_item("default:snow"));
  EXPECT_EQ(registry.resolve_alias("old:snow"), "default:snow");
  // A name that is no alias comes back unchanged, whether it is registered or not, so a caller can
  // resolve any name without asking is_alias first.
  EXPECT_EQ(registry.resolve_alias("default:snow"), "default:snow");
  EXPECT_EQ(registry.resolve_alias("nothing:here"), "nothing:here");
  // group_rating resolves aliases itself, so the rating 3 set on default:snow is found through the
  // short name.
  EXPECT_EQ(registry.group_rating("snow", "crumbly"), 3);
  EXPECT_TRUE(registry.is_alias("snow"));
  EXPECT_FALSE(registry.is_alias("default:snow"));
}

TEST(Registry, AliasOfARegisteredNameIsIgnored) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:mese_block", {.description = "Mese"}));
  ASSERT_TRUE(registry.register_node("default:gold_block", {.description = "Gold"}));

  // A plain alias must not hide a registered node. The call fails and the node keeps its own
  // definition; register_forced_alias is the call that does replace one.
  const Status status = registry.register_alias("default:mese_block", "default:gold_block");
  EXPECT_FALSE(status.ok());
  EXPECT_THAT(status.error, HasSubstr("registered"));
  EXPECT_EQ(registry.find_node("default:mese_block")->description, "Mese");
  EXPECT_EQ(registry.resolve_alias("default:mese_block"), "default:mese_block");
}

TEST(Registry, AnItemRegisteredUnderAnAliasNameIsItself) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:gold_block", {.description = "Gold"}));
  ASSERT_TRUE(registry.register_alias("default:mese_block", "default:gold_block"));
  // A plain alias does not reserve its name: a real registration under it succeeds and wins over
  // the alias from then on. After a forced alias the same registration is refused.
  ASSERT_TRUE(registry.register_node("default:mese_block", {.description = "Mese"}));
  EXPECT_EQ(registry.resolve_alias("default:mese_block"), "default:mese_block");
  EXPECT_EQ(registry.find_item("default:mese_block")->description, "Mese");
}

TEST(Registry, AliasCyclesResolveWithoutHanging) {
  Registry registry;
  // The target b does not exist yet and the alias is still accepted, since targets are not checked
  // at this point. This is also what lets the next line close the cycle.
  ASSERT_TRUE(registry.register_alias("a", "b"));
  ASSERT_TRUE(registry.register_alias("b", "a"));
  // a leads to b and b back to a, with no item on the way. The search has to stop by itself and
  // report nothing found.
  EXPECT_EQ(registry.find_item("a"), nullptr);
  // An alias to itself, the shortest cycle, is refused at once.
  EXPECT_FALSE(registry.register_alias("c", "c").ok());
}

TEST(Registry, ForcedAliasUnregistersTheItemEverywhere) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:furnace", {.description = "Old furnace"}));
  ASSERT_TRUE(registry.register_node("crafting:furnace", {.description = "Furnace"}));
  // Taken before the alias is forced, to show below that the removed definition outlives its place
  // in the registry.
  const NodeDef* old_def = registry.find_node("default:furnace");

  ASSERT_TRUE(registry.register_forced_alias("default:furnace", "crafting:furnace"));

  // Both names must now give one address, through the node lookup as well as the item lookup.
  EXPECT_EQ(registry.find_node("default:furnace"), registry.find_node("crafting:furnace"));
  EXPECT_EQ(registry.find_item("default:furnace")->name, "crafting:furnace");
  EXPECT_EQ(registry.resolve_alias("default:furnace"), "crafting:furnace");
  // The old name has to leave the listings too; otherwise code walking over nodes() would still
  // meet a node that lookups no longer give.
  EXPECT_THAT(names_of(registry.nodes()),
              ElementsAre("air", "ignore", "unknown", "crafting:furnace"));
  EXPECT_THAT(names_of(registry.items()),
              ElementsAre("air", "ignore", "unknown", "", "crafting:furnace"));
  // The old definition stays alive for anyone still holding it.
  EXPECT_EQ(old_def->description, "Old furnace");
  // The name stays taken by the alias.
  EXPECT_FALSE(registry.register_node("default:furnace", {}).ok());
}

TEST(Registry, ForcedAliasRemovesCraftItemsAndToolsFromTheirListings) {
  Registry registry;
  ASSERT_TRUE(registry.register_craft_item("old:stick", {}));
  ASSERT_TRUE(registry.register_tool("old:pick", {}));
  // Neither target was registered, yet the forced alias succeeds and still removes the old item.
  // Until something is registered under the target, the old name finds nothing.
  ASSERT_TRUE(registry.register_forced_alias("old:stick", "default:stick"));
  ASSERT_TRUE(registry.register_forced_alias("old:pick", "default:pick"));
  EXPECT_TRUE(registry.craft_items().empty());
  EXPECT_TRUE(registry.tools().empty());
  EXPECT_EQ(registry.find_item("old:stick"), nullptr);  // the target is not registered
}

TEST(Registry, GroupRatingOfAMissingGroupOrItemIsZero) {
  Registry registry;
  ASSERT_TRUE(registry.register_node("default:leaves", {.groups = {{"leafdecay", 3}}}));
  EXPECT_EQ(registry.group_rating("default:leaves", "leafdecay"), 3);
  // A missing group and a missing item both give 0, so a caller can test a rating without looking
  // up the item first, but cannot tell the two cases apart.
  EXPECT_EQ(registry.group_rating("default:leaves", "flammable"), 0);
  EXPECT_EQ(registry.group_rating("nothing:registered", "leafdecay"), 0);
}

TEST(Registry, HandTakesItsCapabilitiesLater) {
  Registry registry;
  // The hand exists from the start without capabilities; they are filled in later on the
  // registered item itself.
  EXPECT_FALSE(registry.find_item("")->tool_caps.has_value());
  registry.set_hand_tool_caps({.full_punch_interval = 0.9, .damage_groups = {{"fleshy", 1}}});
  ASSERT_TRUE(registry.find_item("")->tool_caps.has_value());
  EXPECT_EQ(registry.find_item("")->tool_caps->damage_groups.at("fleshy"), 1);
}

TEST(Registry, ExtraFieldsReadOnlyAsTheTypeTheyHold) {
  Registry registry;
  ItemDef sword{.tool_caps = ToolCaps{}};
  sword.extra["sounds"] = std::vector<std::string>{"swing1", "swing2", "swing3"};
  // The explicit std::string fixes the stored type, which has to match the type named in
  // extra_field when the value is read.
  sword.extra["wear_represents"] = std::string("charge");
  // The definition is moved in, so sword must not be read after this line; the checks use the
  // registered one.
  ASSERT_TRUE(registry.register_tool("test:sword", std::move(sword)));
  const ItemDef& def = *registry.find_item("test:sword");
  const auto* sounds = extra_field<std::vector<std::string>>(def, "sounds");
  ASSERT_NE(sounds, nullptr);
  EXPECT_THAT(*sounds, ElementsAre("swing1", "swing2", "swing3"));
  // Asking for the wrong type gives null, the same answer as for the absent key on_refill. Nothing
  // is converted, neither a list to text nor text to a list of one.
  EXPECT_EQ(extra_field<std::string>(def, "sounds"), nullptr);
  EXPECT_EQ(extra_field<std::vector<std::string>>(def, "wear_represents"), nullptr);
  EXPECT_EQ(extra_field<std::vector<std::string>>(def, "on_refill"), nullptr);
  EXPECT_EQ(*extra_field<std::string>(def, "wear_represents"), "charge");
}

TEST(Registry, ContentIdsAreStableAndFixedForAirAndIgnore) {
  Registry registry;
  EXPECT_EQ(registry.content_id("air"), content_air);
  EXPECT_EQ(registry.content_id("ignore"), content_ignore);

  // Asking for an id assigns one even though no such node is registered yet.
  const ContentId stone = registry.content_id("default:stone");
  const ContentId dirt = registry.content_id("default:dirt");
  EXPECT_NE(stone, dirt);
  EXPECT_GT(stone, content_ignore);
  ASSERT_TRUE(registry.register_node("default:stone", {}));
  // Registering the node must keep the id given out earlier, since a caller may already have
  // stored it.
  EXPECT_EQ(registry.content_id("default:stone"), stone);
  EXPECT_EQ(registry.content_name(stone), "default:stone");
  EXPECT_EQ(registry.find_content_id("default:dirt"), dirt);
  // find_content_id only looks: for a name without an id it returns nullopt and assigns none,
  // unlike content_id.
  EXPECT_EQ(registry.find_content_id("never:asked"), std::nullopt);
  // No name here was given this id, and the lookup falls back to a usable name.
  EXPECT_EQ(registry.content_name(60000), "unknown");
}

TEST(Registry, NodeByIdFollowsRegistrationsAndAliases) {
  Registry registry;
  // Both ids are taken before anything is registered under their names, so node_by_id has to pick
  // up later registrations and not remember the early null.
  const ContentId stone = registry.content_id("default:stone");
  const ContentId old = registry.content_id("old:stone");
  EXPECT_EQ(registry.node_by_id(stone), nullptr);
  EXPECT_EQ(registry.node_by_id(content_air), registry.find_node("air"));

  ASSERT_TRUE(registry.register_node("default:stone", {}));
  EXPECT_EQ(registry.node_by_id(stone), registry.find_node("default:stone"));
  // Registering the target alone does not affect the other id; it starts to work once the alias
  // joins the two names.
  EXPECT_EQ(registry.node_by_id(old), nullptr);
  ASSERT_TRUE(registry.register_alias("old:stone", "default:stone"));
  EXPECT_EQ(registry.node_by_id(old), registry.find_node("default:stone"));

  // The same again for an id first asked for after earlier lookups, so ids added late must also
  // follow registration.
  const ContentId later = registry.content_id("default:stone_brick");
  ASSERT_TRUE(registry.register_node("default:stone_brick", {}));
  EXPECT_EQ(registry.node_by_id(later), registry.find_node("default:stone_brick"));
}

TEST(Registry, EntityKindsAreASeparateRegistry) {
  Registry registry;
  // An item of the same name as the entity below: the two tables are separate, so neither blocks
  // the other.
  ASSERT_TRUE(registry.register_craft_item("mobs:rat", {}));
  const EntityDef def{.properties = {.physical = true, .visual = "mesh"},
                      .factory = [] { return std::make_unique<Noop>(); }};
  ASSERT_TRUE(registry.register_entity("mobs:rat", def));
  EXPECT_FALSE(registry.register_entity("mobs:rat", def).ok());
  // An empty EntityDef has no factory, so nothing could be created from it, and it is refused.
  EXPECT_FALSE(registry.register_entity("mobs:nothing", EntityDef{}).ok());

  const EntityDef* rat = registry.find_entity("mobs:rat");
  ASSERT_NE(rat, nullptr);
  EXPECT_EQ(rat->name, "mobs:rat");
  EXPECT_TRUE(rat->properties.physical);
  EXPECT_NE(rat->factory(), nullptr);
  EXPECT_EQ(registry.find_entity("mobs:nothing"), nullptr);
  // One entry: the duplicate and the definition without a factory left no trace.
  EXPECT_EQ(registry.entity_kinds().size(), 1U);
}

TEST(Registry, NodeActionsAreCheckedAndKeptInOrder) {
  Registry registry;
  // Does nothing, because registration only needs an action to be present; it is not run here.
  const auto action = [](const NodePos&, const Node&, int, int) {};
  ASSERT_TRUE(registry.register_node_action({.label = "grass",
                                             .nodes = {"default:dirt"},
                                             .interval = 2,
                                             .chance = 50,
                                             .action = action}));
  // Leaves interval and chance unset and is accepted. As zero is refused for both below, their
  // defaults must be nonzero.
  ASSERT_TRUE(registry.register_node_action(
      {.label = "decay", .nodes = {"group:leafdecay"}, .neighbours = {"air"}, .action = action}));

  // Each entry carries a label, printed when its check fails, and lacks or zeroes one required
  // value.
  const struct {
    const char* what;
    NodeActionDef def;
  } bad[] = {
      {"no nodes", {.action = action}},
      {"no action", {.nodes = {"x"}}},
      {"zero interval", {.nodes = {"x"}, .interval = 0, .action = action}},
      {"zero chance", {.nodes = {"x"}, .chance = 0, .action = action}},
  };
  for (const auto& [what, def] : bad) {
    EXPECT_FALSE(registry.register_node_action(def).ok()) << what;
  }
  // Still two: the refused definitions were not stored, and indexes 0 and 1 follow the order of
  // registration.
  ASSERT_EQ(registry.node_actions().size(), 2U);
  EXPECT_EQ(registry.node_actions()[0].label, "grass");
  EXPECT_EQ(registry.node_actions()[1].neighbours, std::vector<std::string>{"air"});
}

TEST(RecipeStore, MalformedRecordsAreLoggedAndIgnored) {
  RecipeStore store;
  Log log;
  // Every definition here breaks a rule for its kind, so a new rule in validate_recipe can be
  // covered by adding an entry.
  const struct {
    const char* what;
    CraftDef def;
  } bad[] = {
      {"shaped without rows", {.output = "default:stick 4"}},
      {"shaped without output", {.rows = {{"default:wood"}}}},
      {"shaped rows of differing width", {.output = "x", .rows = {{"a", "b"}, {"a"}}}},
      {"shaped with only empty cells", {.output = "x", .rows = {{"", ""}}}},
      {"bad output count", {.output = "x -2", .rows = {{"a"}}}},
      {"huge output count", {.output = "x 99999999", .rows = {{"a"}}}},
      {"shapeless without inputs", {.kind = CraftKind::shapeless, .output = "x"}},
      {"cooking without input", {.kind = CraftKind::cooking, .output = "x"}},
      {"fuel without burn time", {.kind = CraftKind::fuel, .input = "default:coal"}},
      {"other kind without type", {.kind = CraftKind::other}},
      {"half a replacement", {.output = "x", .rows = {{"a"}}, .replacements = {{"a", ""}}}},
  };
  for (const auto& [what, def] : bad) {
    // The check is called directly for its Status, then through register_recipe, which must drop
    // the record and log it.
    EXPECT_FALSE(validate_recipe(def).ok()) << what;
    store.register_recipe(def, log);
  }
  EXPECT_TRUE(store.records().empty());
  // One error per bad record, no more and no fewer: 11 entries give 11 lines.
  EXPECT_EQ(log.texts(LogLevel::error).size(), std::size(bad));
  EXPECT_THAT(log.texts(LogLevel::error)[0], HasSubstr("Invalid recipe"));
}

TEST(RecipeStore, KeepsRecordsInOrderAndListsThemByOutput) {
  RecipeStore store;
  Log log;
  store.register_recipe({.output = "default:stick 4", .rows = {{"group:wood"}}}, log);
  store.register_recipe({.kind = CraftKind::cooking, .output = "default:glass", .input = "sand"},
                        log);
  store.register_recipe({.kind = CraftKind::fuel, .input = "default:stick", .burntime = 1}, log);
  store.register_recipe(
      {.kind = CraftKind::shapeless, .output = "default:stick", .list = {"default:sapling"}}, log);
  store.register_recipe({.kind = CraftKind::toolrepair, .additional_wear = 0.02}, log);
  store.register_recipe({.kind = CraftKind::other, .type = "mill", .output = "x"}, log);
  // Valid records must log nothing at all, including the toolrepair one, which has no output.
  EXPECT_TRUE(log.lines().empty());
  ASSERT_EQ(store.records().size(), 6U);
  // The cooking record set neither cooktime nor type; both are filled in, with 3 and the text of
  // its kind.
  EXPECT_EQ(store.records()[1].cooktime, 3);
  EXPECT_EQ(store.records()[1].type, "cooking");
  EXPECT_EQ(store.records()[5].type, "mill");

  // Matches on the item name without the count, so "default:stick 4" and "default:stick" both
  // qualify. The fuel record uses the stick as input and is not listed.
  const auto sticks = store.recipes_for("default:stick");
  ASSERT_EQ(sticks.size(), 2U);
  EXPECT_EQ(sticks[0]->kind, CraftKind::shaped);
  EXPECT_EQ(sticks[1]->kind, CraftKind::shapeless);

  // Returns how many records were removed: 2 of 6, which leaves the 4 checked below.
  EXPECT_EQ(store.clear_output("default:stick"), 2U);
  EXPECT_TRUE(store.recipes_for("default:stick").empty());
  EXPECT_EQ(store.records().size(), 4U);  // the fuel record has no output and stays
  store.clear();
  EXPECT_TRUE(store.records().empty());
}

TEST(RecipeStore, KindTextsReadBack) {
  EXPECT_EQ(craft_kind_from_text(""), CraftKind::shaped);
  EXPECT_EQ(craft_kind_from_text("shapeless"), CraftKind::shapeless);
  EXPECT_EQ(craft_kind_from_text("cooking"), CraftKind::cooking);
  EXPECT_EQ(craft_kind_from_text("fuel"), CraftKind::fuel);
  EXPECT_EQ(craft_kind_from_text("toolrepair"), CraftKind::toolrepair);
  // A text that names no known kind gives other instead of an error.
  EXPECT_EQ(craft_kind_from_text("mill"), CraftKind::other);
  // Leading blanks and the count are both cut off.
  EXPECT_EQ(output_item_name("  default:stick 4"), "default:stick");
}

}  // namespace
}  // namespace engine
