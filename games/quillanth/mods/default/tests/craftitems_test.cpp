// The base mod's craft items: the 17 names the base recipes and the ores use, and the two
// groups other mods read.
#include <string>
#include <vector>

#include "default_game.hpp"

namespace default_tests {
namespace {

using CraftItems = DefaultGame;

// Base items are picked out of the registry by name prefix and compared as one ordered list, so a
// missing, extra or moved item fails; craft items of other mods are skipped.
TEST_F(CraftItems, SeventeenAreRegisteredInOrderWithDescriptionAndImage) {
  const std::vector<std::string> expected{
      "default:stick",
      "default:paper",
      "default:book",
      "default:coal_lump",
      "default:iron_lump",
      "default:copper_lump",
      "default:gold_lump",
      "default:steel_ingot",
      "default:copper_ingot",
      "default:bronze_ingot",
      "default:gold_ingot",
      "default:mese_crystal",
      "default:mese_crystal_fragment",
      "default:diamond",
      "default:clay_lump",
      "default:clay_brick",
      "default:obsidian_shard",
  };
  std::vector<std::string> registered;
  for (const engine::ItemDef* def : registry().craft_items()) {
    if (!engine::starts_with(def->name, "default:")) continue;
    registered.push_back(def->name);
    EXPECT_EQ(def->kind, engine::ItemKind::craft) << def->name;
    EXPECT_FALSE(def->description.empty()) << def->name;
    // Index 7 is the colon, which becomes an underscore: "default:stick" splits into "default" and
    // "stick" and needs the image "default_stick.png". The prefix check above guarantees that the
    // name is long enough for both cuts.
    EXPECT_EQ(def->inventory_image, def->name.substr(0, 7) + "_" + def->name.substr(8) + ".png");
  }
  EXPECT_EQ(registered, expected);
}

TEST_F(CraftItems, StickAndBookCarryTheGroupsOtherModsAskFor) {
  EXPECT_EQ(registry().group_rating("default:stick", "stick"), 1);
  EXPECT_EQ(registry().group_rating("default:book", "book"), 1);
  // A group the item is not in rates 0; the next check shows that paper has no groups at all.
  EXPECT_EQ(registry().group_rating("default:paper", "book"), 0);
  EXPECT_TRUE(registry().find_item("default:paper")->groups.empty());
}

}  // namespace
}  // namespace default_tests
