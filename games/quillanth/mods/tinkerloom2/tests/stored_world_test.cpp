// A world saved while the base furnace was a node of its own loads through the forced
// aliases: its furnace nodes and stacks come back as the crafting mod's furnace.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crafting_game.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "games/quillanth/catalogue.hpp"
#include "testkit/storage_kit.hpp"

namespace crafting_tests {
namespace {

void load_nothing(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

// The game's catalogue with the crafting mod's code left out: the world before the mod.
engine::ModCatalogue without_crafting() {
  engine::ModCatalogue mods = quillanth::mods();
  for (engine::ModEntry& entry : mods) {
    if (entry.name == "crafting") entry.load = &load_nothing;
  }
  return mods;
}

TEST(StoredWorld, BaseFurnacesLoadAsCraftingFurnaces) {
  const testkit::WorldFolder folder(small_game());
  const engine::NodePos pos{3, 2, 1};
  {
    std::unique_ptr<testkit::StoredGame> before = folder.start(without_crafting());
    ASSERT_NE(before, nullptr);
    engine::Map& map = before->server().map();
    map.load_area(pos, pos);
    ASSERT_TRUE(map.set_node(pos, engine::Node{"default:furnace", 0, 2}));
    auto ann = before->join("ann");
    ASSERT_TRUE(
        ann.player().inventory().set_stack("main", 0, engine::ItemStack("default:furnace", 3)));
    ASSERT_TRUE(before->server().save().ok());
  }
  std::unique_ptr<testkit::StoredGame> after = folder.start();
  ASSERT_NE(after, nullptr);
  engine::Map& map = after->server().map();
  map.load_area(pos, pos);
  EXPECT_EQ(map.get_node(pos), (engine::Node{"crafting:furnace", 0, 2}));
  auto ann = after->join("ann");
  EXPECT_EQ(ann.player().inventory().stack("main", 0).to_string(), "crafting:furnace 3");
}

}  // namespace
}  // namespace crafting_tests
