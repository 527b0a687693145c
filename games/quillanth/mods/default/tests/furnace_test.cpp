// The base furnace nodes: facing stone nodes whose burning state digs back into the furnace.
#include "default_game.hpp"

namespace default_tests {
namespace {

using Furnace = DefaultGame;

// Digging a burning furnace gives the unlit one, so both states name "default:furnace" as an
// explicit item drop. The unlit node must do so too: a drop of kind "itself" would fail the kind
// check.
TEST_F(Furnace, BothStatesAreFacingStoneNodesThatDropTheFurnace) {
  for (const char* name : {"default:furnace", "default:furnace_active"}) {
    const engine::NodeDef& def = node_def(name);
    EXPECT_EQ(def.param2_use, engine::Param2Use::facing) << name;
    EXPECT_EQ(def.groups.at("cracky"), 2) << name;
    EXPECT_EQ(def.drop.kind, engine::DropSpec::Kind::item) << name;
    EXPECT_EQ(def.drop.item, "default:furnace") << name;
    ASSERT_TRUE(def.sounds.footstep.has_value()) << name;
    EXPECT_EQ(def.sounds.footstep->name, "default_hard_footstep") << name;
  }
  EXPECT_EQ(node_def("default:furnace").description, "Furnace");
  EXPECT_EQ(node_def("default:furnace").light_source, 0);
  // The exact light level is left open; only the burning state has to shine.
  EXPECT_GT(node_def("default:furnace_active").light_source, 0);
  // Only the burning state is kept out of the creative inventory.
  EXPECT_EQ(registry().group_rating("default:furnace_active", "not_in_creative_inventory"), 1);
  EXPECT_EQ(registry().group_rating("default:furnace", "not_in_creative_inventory"), 0);
}

}  // namespace
}  // namespace default_tests
