// The hand and the 24 tools: their registration, and their dig capabilities against the dig
// groups and levels of the registered node catalogue, read the way the engine's digging
// reads them (a node group whose rating the wielded tool times, at a node level within the
// tool's maximum, else the same test with the hand).
#include <string>
#include <vector>

#include "default_game.hpp"
#include "engine/items.hpp"

namespace default_tests {
namespace {

using Tools = DefaultGame;

// Whether caps dig a node of these groups.
bool caps_dig(const engine::ToolCaps& caps, const engine::Groups& groups) {
  // A node without a level group counts as level 0, which is within the maximum of every tool and
  // of the hand, so the rating alone decides.
  const auto level_it = groups.find("level");
  const int level = level_it == groups.end() ? 0 : level_it->second;
  for (const auto& [group, rating] : groups) {
    // The level sits in the same map as the dig groups but is a limit on all of them, so it must
    // not be looked up as a group of its own.
    if (group == "level") continue;
    const auto caps_it = caps.dig_groups.find(group);
    if (caps_it == caps.dig_groups.end()) continue;
    // One group has to pass both checks. A tool with max_level 1 and times for ratings 1 to 3
    // fails on a level 2 node whatever its rating, and the loop then tries the node's next group.
    // The times themselves are not compared, only whether the rating has one.
    if (caps_it->second.times.count(rating) != 0 && level <= caps_it->second.max_level) {
      return true;
    }
  }
  return false;
}

// The order of both lists matters: the registration test pairs them by index with its nouns and
// adjectives, and expects the registry to list the tools kind by kind in this order.
const std::vector<std::string> kinds{"pick", "shovel", "axe", "sword"};
const std::vector<std::string> materials{"wood", "stone", "steel", "bronze", "mese", "diamond"};

// Adds the dig decision to the game fixture: digs() tries the wielded tool first and then the
// hand, both through caps_dig on the registered definitions, so the tests cover the data as the
// mod loaded it.
class ToolsDigging : public DefaultGame {
 protected:
  // The hand is the item registered under the empty name. The checks are EXPECT, since a fatal
  // ASSERT cannot be used in a function that returns a value, so a missing hand is reported and
  // the code still has to return something.
  [[nodiscard]] const engine::ToolCaps& hand_caps() {
    const engine::ItemDef* hand = registry().find_item("");
    EXPECT_NE(hand, nullptr);
    EXPECT_TRUE(hand != nullptr && hand->tool_caps.has_value());
    // Static because the function returns a reference, which must outlive the call. With no dig
    // groups in it, a missing hand digs nothing.
    static const engine::ToolCaps none{};
    return hand != nullptr && hand->tool_caps ? *hand->tool_caps : none;
  }

  // The wielded tool ("" for the bare hand) digs the node, with the hand as the fallback.
  [[nodiscard]] bool digs(const std::string& tool, const std::string& node) {
    const engine::NodeDef& def = node_def(node);
    // Comes before both the tool and the hand, so a node that is not diggable stays so whatever
    // its groups are.
    if (!def.diggable) return false;
    if (!tool.empty()) {
      const engine::ItemDef* item = registry().find_item(tool);
      EXPECT_NE(item, nullptr) << tool;
      // A tool that cannot dig the node does not end the question: control falls through to the
      // hand. Holding a tool therefore never takes away what the bare hand can dig.
      if (item != nullptr && item->tool_caps && caps_dig(*item->tool_caps, def.groups)) {
        return true;
      }
    }
    return caps_dig(hand_caps(), def.groups);
  }
};

// Builds the expected names in nested order while checking each definition, then compares the
// whole list, which also catches a missing, extra or reordered tool.
TEST_F(Tools, AllTwentyFourAreRegisteredAsToolsByKindThenMaterial) {
  const std::vector<std::string> nouns{"Pickaxe", "Shovel", "Axe", "Sword"};
  const std::vector<std::string> adjectives{"Wooden", "Stone", "Steel",
                                            "Bronze", "Mese",  "Diamond"};
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    for (std::size_t m = 0; m < materials.size(); ++m) {
      const std::string name = "default:" + kinds[k] + "_" + materials[m];
      expected.push_back(name);
      const engine::ItemDef* def = registry().find_item(name);
      // Fatal, as the lines below dereference the definition.
      ASSERT_NE(def, nullptr) << name;
      EXPECT_EQ(def->kind, engine::ItemKind::tool) << name;
      EXPECT_EQ(def->description, adjectives[m] + " " + nouns[k]) << name;
      // The image puts the material first and joins the two without an underscore:
      // default:pick_wood shows default_tool_woodpick.png.
      EXPECT_EQ(def->inventory_image, "default_tool_" + materials[m] + kinds[k] + ".png");
      EXPECT_EQ(engine::ItemStack(name, 1).stack_limit(registry()), 1) << name;
      ASSERT_TRUE(def->tool_caps.has_value()) << name;
      EXPECT_EQ(def->tool_caps->dig_groups.size(), 1U) << name;
    }
  }
  std::vector<std::string> registered;
  for (const engine::ItemDef* def : registry().tools()) {
    // Tools registered under another prefix are left out, so they cannot upset the comparison.
    if (engine::starts_with(def->name, "default:")) registered.push_back(def->name);
  }
  EXPECT_EQ(registered, expected);
}

struct DigCase {
  std::string tool;  // "" = the bare hand
  std::string node;
  bool digs;
};

// A row with a tool tests tool and hand together, so a false there means that neither digs the
// node, while a true may come from the hand alone.
TEST_F(ToolsDigging, ToolsAndTheHandDigWhatTheirGroupsAndLevelsAllow) {
  const DigCase cases[] = {
      // The hand: soft earth, plants, wood by hand, things that break at a touch; no stone.
      {"", "default:dirt", true},
      {"", "default:dirt_with_grass", true},
      {"", "default:sand", true},
      {"", "default:gravel", true},
      {"", "default:leaves", true},
      {"", "default:junglegrass", true},
      {"", "default:cactus", true},
      {"", "default:papyrus", true},
      {"", "default:tree", true},
      {"", "default:wood", true},
      {"", "default:glass", true},
      {"", "default:ladder", true},
      {"", "default:torch", true},
      {"", "default:rail", true},
      {"", "default:apple", true},
      {"", "default:sapling", true},
      {"", "default:stone", false},
      {"", "default:ice", false},
      {"", "default:furnace", false},
      {"", "default:goldblock", false},
      {"", "default:steelblock", false},
      // Picks: every rating of cracky, levels up to their material's.
      {"default:pick_wood", "default:stone", true},
      {"default:pick_wood", "default:stone_with_diamond", true},
      {"default:pick_wood", "default:goldblock", true},
      {"default:pick_wood", "default:steelblock", false},
      {"default:pick_wood", "default:obsidian", false},
      {"default:pick_stone", "default:steelblock", true},
      {"default:pick_stone", "default:obsidian", true},
      {"default:pick_stone", "default:diamondblock", false},
      {"default:pick_mese", "default:diamondblock", false},
      {"default:pick_diamond", "default:diamondblock", true},
      {"default:pick_wood", "default:furnace", true},
      // Each kind digs its own group; the hand still digs what it digs.
      {"default:shovel_diamond", "default:stone", false},
      {"default:shovel_wood", "default:sandstone", true},
      {"default:axe_wood", "default:tree", true},
      {"default:sword_wood", "default:cactus", true},
      {"default:axe_steel", "default:dirt", true},
      // Liquids are not diggable at all.
      {"default:shovel_diamond", "default:water_source", false},
  };
  for (const DigCase& c : cases) {
    // The tool and node are printed on failure, as all rows share this one check.
    EXPECT_EQ(digs(c.tool, c.node), c.digs)
        << (c.tool.empty() ? "hand" : c.tool) << " on " << c.node;
  }
}

TEST_F(ToolsDigging, NothingDigsTheCloud) {
  EXPECT_FALSE(digs("", "default:cloud"));
  // Runs over every registered tool, not just the mod's own. The hand has its own check above,
  // which names it when the fallback is at fault.
  for (const engine::ItemDef* tool : registry().tools()) {
    EXPECT_FALSE(digs(tool->name, "default:cloud")) << tool->name;
  }
}

TEST_F(ToolsDigging, OnlyTheDiamondPickDigsLevelThree) {
  for (const engine::ItemDef* tool : registry().tools()) {
    // Comparing the two booleans checks both directions: the diamond pick must dig the block, and
    // each other tool, with the hand behind it, must not.
    EXPECT_EQ(digs(tool->name, "default:diamondblock"), tool->name == "default:pick_diamond")
        << tool->name;
  }
}

TEST_F(ToolsDigging, EveryNodeWithADigGroupIsDugBySomeTool) {
  const std::vector<std::string> dig_groups{
      "cracky",       "crumbly", "choppy", "snappy", "fleshy", "bendy", "oddly_breakable_by_hand",
      "dig_immediate"};
  for (const engine::NodeDef* node : registry().nodes()) {
    bool has_dig_group = false;
    // Only the presence of a group counts here, not its rating. A node whose rating no tool times
    // is thus still tested, and fails below.
    for (const std::string& group : dig_groups) has_dig_group |= node->groups.count(group) != 0;
    // Nodes marked as not diggable are skipped even with a dig group, because digs() is false for
    // them with any tool.
    if (!has_dig_group || !node->diggable) continue;
    bool dug = digs("", node->name);
    for (const engine::ItemDef* tool : registry().tools())
      dug = dug || digs(tool->name, node->name);
    EXPECT_TRUE(dug) << node->name;
  }
}

TEST_F(Tools, SwordsHitHardestAndBetterMaterialsNeverHitLess) {
  // Gives 0 for a missing tool or a missing fleshy entry, so the comparisons below fail instead of
  // the lookup crashing.
  auto fleshy = [&](const std::string& name) {
    const engine::ItemDef* def = registry().find_item(name);
    EXPECT_TRUE(def != nullptr && def->tool_caps.has_value()) << name;
    if (def == nullptr || !def->tool_caps) return 0;
    const auto it = def->tool_caps->damage_groups.find("fleshy");
    return it == def->tool_caps->damage_groups.end() ? 0 : it->second;
  };
  int previous_sword = 0;
  for (const std::string& material : materials) {
    const int sword = fleshy("default:sword_" + material);
    // Equal damage is allowed because steel and bronze swords both do 6.
    EXPECT_GE(sword, previous_sword) << material;
    previous_sword = sword;
    for (const char* kind : {"pick", "shovel", "axe"}) {
      const int other = fleshy("default:" + std::string(kind) + "_" + material);
      EXPECT_GE(other, 1) << kind << "_" << material;
      // The tightest case is wood: the sword does 2, and the other three kinds do 1 each.
      EXPECT_LT(other, sword) << kind << "_" << material;
    }
  }
  const engine::ItemDef* hand = registry().find_item("");
  // Must be fatal: the next line dereferences the hand's capabilities.
  ASSERT_TRUE(hand != nullptr && hand->tool_caps.has_value());
  EXPECT_EQ(hand->tool_caps->damage_groups.at("fleshy"), 1);
}

}  // namespace
}  // namespace default_tests
