// The world upkeep rules: lava cooling, cactus and papyrus growth, leaf decay with its trunk
// cache and per-step budget, and dirt turning to grass and back. Rules run either through the
// server's steps or, where a chance would hide the case, as one call of the registered action.
#include <string>
#include <vector>

#include "default/functions_upkeep.hpp"
#include "default_game.hpp"
#include "engine/object.hpp"
#include "engine/sound.hpp"

namespace default_tests {
namespace {

using engine::Node;
using engine::NodePos;

constexpr NodePos up{0, 1, 0};

class Upkeep : public DefaultGame {
 protected:
  // One whole block (96..111 on every axis), cleared to air; nothing above it is loaded.
  static constexpr NodePos block_low{96, 96, 96};
  static constexpr NodePos block_high{111, 111, 111};
  static constexpr NodePos c{104, 104, 104};

  Upkeep() { quillanth::game_kit::clear_box(map(), block_low, block_high); }

  void set(const NodePos& pos, const std::string& name, std::uint8_t param2 = 0) {
    map().set_node(pos, {.name = name, .param2 = param2});
  }

  void set_budget(long long searches) { table().leafdecay_trunk_find_allow_accumulator = searches; }

  // The dropped items in the world, as item strings.
  [[nodiscard]] std::vector<std::string> dropped() {
    std::vector<std::string> items;
    for (const engine::ObjectHandle& object : server().objects().all_objects()) {
      if (const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic())) {
        items.push_back(item->stack().to_string());
      }
    }
    return items;
  }

  [[nodiscard]] const NodePos* cached_trunk(const NodePos& leaf) {
    const auto& cache = table().leafdecay_trunk_cache;
    const auto it = cache.find(engine::pos_key(leaf));
    return it == cache.end() ? nullptr : &it->second;
  }
};

TEST_F(Upkeep, RulesAreRegisteredWithTheirNodesNeighboursIntervalsAndChances) {
  const std::vector<quillanth::game_kit::ActionRow> expected{
      {"default:cool_lava_flowing", {"default:lava_flowing"}, {"group:water"}, 1, 1},
      {"default:cool_lava_source", {"default:lava_source"}, {"group:water"}, 1, 1},
      {"default:grow_cactus", {"default:cactus"}, {"group:sand"}, 50, 20},
      {"default:grow_papyrus",
       {"default:papyrus"},
       {"default:dirt", "default:dirt_with_grass"},
       50,
       20},
      {"default:leafdecay", {"group:leafdecay"}, {"air", "group:liquid"}, 2, 5},
      {"default:dirt_to_grass", {"default:dirt"}, {}, 2, 200},
      {"default:grass_to_dirt", {"default:dirt_with_grass"}, {}, 2, 20},
  };
  std::vector<const engine::NodeActionDef*> ours;
  for (const engine::NodeActionDef& def : registry().node_actions()) {
    if (engine::starts_with(def.label, "default:")) ours.push_back(&def);
  }
  ASSERT_EQ(ours.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    quillanth::game_kit::expect_action(*ours[i], expected[i]);
  }
}

// Real flows meeting: water that reaches a lava source makes obsidian; water that reaches the
// flowing lava around another source makes stone. Both with the cooling sound.
TEST_F(Upkeep, LavaMeetingFlowingWaterCoolsWithTheSound) {
  quillanth::game_kit::fill_box(map(), block_low + NodePos{0, 7, 0},
                                NodePos{block_high.x, c.y - 1, block_high.z},
                                [](const NodePos&) { return Node{"default:stone"}; });
  const NodePos near = c + NodePos{-4, 0, -4};  // water arrives before this lava has flowed
  const NodePos far = c + NodePos{0, 0, 4};     // water arrives after
  set(far, "default:lava_source");
  game_.step(0.1, 40);  // lava moves a node every 7 updates: 3.5 s
  EXPECT_EQ(name_at(far + NodePos{1, 0, 0}), "default:lava_flowing");
  EXPECT_EQ(name_at(far + NodePos{2, 0, 0}), "air");
  const std::size_t before = server().sounds().events().size();

  set(near, "default:lava_source");
  set(near + NodePos{3, 0, 0}, "default:water_source");
  set(far + NodePos{3, 0, 0}, "default:water_source");
  // Water spreads a node every update: it touches both lavas at the second, 1 s later.
  game_.step(0.1, 10);
  EXPECT_EQ(name_at(near), "default:obsidian");
  EXPECT_EQ(name_at(far + NodePos{1, 0, 0}), "default:stone");
  EXPECT_EQ(name_at(far), "default:lava_source");  // water has not reached it
  std::vector<engine::Vec3> cooled_at;
  const auto& events = server().sounds().events();
  for (std::size_t i = before; i < events.size(); ++i) {
    if (events[i].name != "default_cool_lava") continue;
    EXPECT_EQ(events[i].params.gain, 0.25);
    cooled_at.push_back(events[i].at.value_or(engine::Vec3{}));
  }
  // The flowing rule is registered first, and both run in the same step.
  EXPECT_EQ(cooled_at, (std::vector<engine::Vec3>{engine::Vec3::of(far + NodePos{1, 0, 0}),
                                                  engine::Vec3::of(near)}));
}

// Water flowing past a chest and a sign leaves both with what they hold, and washes a flower
// (a replaceable plant) away.
TEST_F(Upkeep, FlowingWaterLeavesAChestAndASignAsTheyAre) {
  quillanth::game_kit::fill_box(map(), block_low + NodePos{0, 7, 0},
                                NodePos{block_high.x, c.y - 1, block_high.z},
                                [](const NodePos&) { return Node{"default:stone"}; });
  const NodePos chest = c + NodePos{1, 0, 0};
  const NodePos sign = c + NodePos{0, 0, 1};
  const NodePos grass = c + NodePos{-1, 0, 0};
  set(chest, "default:chest");
  engine::Inventory* inventory = map().meta(chest).inventory();
  ASSERT_NE(inventory, nullptr);
  ASSERT_TRUE(inventory->set_stack("main", 0, engine::ItemStack("default:dirt", 5)));
  set(sign, "default:sign_wall", 1);
  map().meta(sign).set_text("text", "keep out");
  set(grass, "default:grass_1");
  set(c, "default:water_source");
  game_.step(0.1, 30);
  EXPECT_EQ(name_at(chest), "default:chest");
  EXPECT_EQ(map().meta(chest).inventory()->stack("main", 0).to_string(), "default:dirt 5");
  EXPECT_EQ(name_at(sign), "default:sign_wall");
  EXPECT_EQ(map().meta(sign).text("text"), "keep out");
  EXPECT_EQ(name_at(grass), "default:water_flowing");
  EXPECT_EQ(name_at(c + NodePos{0, 0, -2}), "default:water_flowing");
}

TEST_F(Upkeep, CactusOnSandGrowsToFourAndNoFurther) {
  struct Case {
    const char* ground;
    int height;  // the column standing on the ground
    const char* cover;
    int after;
  };
  const Case cases[] = {
      {"default:sand", 3, "air", 4}, {"default:desert_sand", 1, "air", 2},
      {"default:sand", 4, "air", 4}, {"default:sand", 2, "default:stone", 2},
      {"default:dirt", 1, "air", 1},
  };
  for (const Case& k : cases) {
    for (int y = 0; y < 8; ++y) set(c + NodePos{0, y, 0}, "air");
    set(c - up, k.ground);
    for (int y = 0; y < k.height; ++y) set(c + NodePos{0, y, 0}, "default:cactus");
    set(c + NodePos{0, k.height, 0}, k.cover);
    run_action("default:grow_cactus", c);
    // Only the lowest node acts: the others do not stand on sand.
    run_action("default:grow_cactus", c + up);
    int height = 0;
    while (name_at(c + NodePos{0, height, 0}) == "default:cactus") ++height;
    EXPECT_EQ(height, k.after) << k.ground << " " << k.height << " " << k.cover;
  }
}

TEST_F(Upkeep, PapyrusGrowsWithWaterWithinThreeOfItsSoil) {
  struct Case {
    const char* soil;
    NodePos water;  // from the soil
    bool grows;
  };
  const Case cases[] = {
      {"default:dirt_with_grass", {3, 0, 0}, true},   {"default:dirt", {0, -3, 0}, true},
      {"default:dirt_with_grass", {-3, 3, -3}, true}, {"default:dirt_with_grass", {4, 0, 0}, false},
      {"default:dirt_with_grass", {0, 0, -4}, false}, {"default:sand", {1, 0, 0}, false},
  };
  const NodePos soil = c - up;
  for (const Case& k : cases) {
    for (int y = 0; y < 3; ++y) set(c + NodePos{0, y, 0}, "air");
    set(soil, k.soil);
    set(c, "default:papyrus");
    set(soil + k.water, "default:water_source");
    run_action("default:grow_papyrus", c);
    EXPECT_EQ(name_at(c + up) == "default:papyrus", k.grows)
        << k.soil << " water at " << engine::pos_text(k.water);
    set(soil + k.water, "air");
  }
}

TEST_F(Upkeep, LeavesAPlayerPlacedNeverDecay) {
  set_budget(100);
  set(c, "default:leaves", 1);
  set(c + NodePos{2, 0, 0}, "default:apple", 1);
  run_action("default:leafdecay", c);
  run_action("default:leafdecay", c + NodePos{2, 0, 0});
  EXPECT_EQ(name_at(c), "default:leaves");
  EXPECT_EQ(name_at(c + NodePos{2, 0, 0}), "default:apple");
  EXPECT_EQ(table().leafdecay_trunk_find_allow_accumulator, 100);  // no search was needed
}

TEST_F(Upkeep, DecayingLeavesNeverDropThemselvesButAnAppleDoes) {
  set_budget(1000);
  for (int i = 0; i < 40; ++i) {
    set(c, "default:leaves");
    run_action("default:leafdecay", c);
    ASSERT_EQ(name_at(c), "air");
  }
  for (const std::string& item : dropped()) EXPECT_EQ(item, "default:sapling");

  const std::size_t before = dropped().size();
  set(c, "default:apple");
  run_action("default:leafdecay", c);
  EXPECT_EQ(name_at(c), "air");
  const std::vector<std::string> after = dropped();
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back(), "default:apple");
}

TEST_F(Upkeep, AStaleCachedTrunkGivesWayToANewSearch) {
  set_budget(100);
  const NodePos first = c + NodePos{2, 0, 0};
  const NodePos second = c + NodePos{0, -3, 1};
  set(c, "default:leaves");
  set(first, "default:tree");
  run_action("default:leafdecay", c);
  ASSERT_NE(cached_trunk(c), nullptr);
  EXPECT_EQ(*cached_trunk(c), first);

  // The first trunk is chopped; another one in reach holds the leaf and is cached.
  set(first, "air");
  set(second, "default:jungletree");
  run_action("default:leafdecay", c);
  EXPECT_EQ(name_at(c), "default:leaves");
  ASSERT_NE(cached_trunk(c), nullptr);
  EXPECT_EQ(*cached_trunk(c), second);

  // A valid cached trunk answers without a search.
  set_budget(0);
  run_action("default:leafdecay", c);
  EXPECT_EQ(name_at(c), "default:leaves");

  set_budget(100);
  set(second, "default:wood");  // no trunk any more
  run_action("default:leafdecay", c);
  EXPECT_EQ(name_at(c), "air");
  EXPECT_EQ(cached_trunk(c), nullptr);
}

TEST_F(Upkeep, AnUnloadedNodeHoldsTheLeafLikeATrunk) {
  set_budget(100);
  // The top of the loaded block: the cells above read as "ignore".
  const NodePos leaf{104, 111, 104};
  set(leaf, "default:leaves");
  run_action("default:leafdecay", leaf);
  EXPECT_EQ(name_at(leaf), "default:leaves");
  ASSERT_NE(cached_trunk(leaf), nullptr);
  EXPECT_EQ(name_at(*cached_trunk(leaf)), "ignore");

  // Now the cached "trunk" is the unloaded node, and it holds the leaf without a search.
  set_budget(0);
  run_action("default:leafdecay", leaf);
  EXPECT_EQ(name_at(leaf), "default:leaves");
}

TEST_F(Upkeep, EachStepSetsTheSearchBudgetFromItsLength) {
  game_.step(0.01);
  EXPECT_EQ(table().leafdecay_trunk_find_allow_accumulator, 50);
  // Shorter than 1/5000 s: no search at all, and nothing left over from the step before.
  game_.step(1.0 / 10000);
  EXPECT_EQ(table().leafdecay_trunk_find_allow_accumulator, 0);

  const NodePos held = c + NodePos{0, 0, 6};
  set(held, "default:leaves");
  table().leafdecay_trunk_cache[engine::pos_key(held)] = held + NodePos{1, 0, 0};
  set(held + NodePos{1, 0, 0}, "default:tree");
  set(c, "default:leaves");
  run_action("default:leafdecay", c);
  run_action("default:leafdecay", held);
  EXPECT_EQ(name_at(c), "default:leaves");  // tried again later
  EXPECT_EQ(name_at(held), "default:leaves");

  game_.step(0.001);
  EXPECT_EQ(table().leafdecay_trunk_find_allow_accumulator, 5);
  run_action("default:leafdecay", c);
  EXPECT_EQ(name_at(c), "air");
  EXPECT_EQ(table().leafdecay_trunk_find_allow_accumulator, 4);
}

TEST_F(Upkeep, TheTrunkCacheIsEmptiedPastItsLimitAndCanBeSwitchedOff) {
  set_budget(100);
  auto& cache = table().leafdecay_trunk_cache;
  // Entries for leaves far away, each with its own key.
  const int limit = static_cast<int>(quillanth::default_::trunk_cache_limit);
  for (int i = 0; i < limit; ++i) {
    cache[engine::pos_key({i % 1000, -900000, i / 1000})] = NodePos{};
  }
  ASSERT_EQ(cache.size(), quillanth::default_::trunk_cache_limit);
  set(c, "default:leaves");
  set(c + NodePos{1, 1, 1}, "default:tree");
  run_action("default:leafdecay", c);
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(name_at(c), "default:leaves");
  run_action("default:leafdecay", c);  // a miss costs one search, and the trunk is cached again
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(table().leafdecay_trunk_find_allow_accumulator, 98);

  cache.clear();
  table().leafdecay_enable_cache = false;
  run_action("default:leafdecay", c);
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(name_at(c), "default:leaves");
}

TEST_F(Upkeep, DirtTurnsToGrassOrSnowyDirtInLightThirteen) {
  struct Case {
    const char* label;
    double time_of_day;
    const char* above;
    NodePos torch;  // from the node above the dirt; {0, 0, 0}: no torch
    int light;      // at the node above
    const char* after;
  };
  const Case cases[] = {
      {"snow in daylight", 0.5, "default:snow", {}, 14, "default:dirt_with_snow"},
      {"glass in daylight", 0.5, "default:glass", {}, 15, "default:dirt_with_grass"},
      {"a torch at night", 0.0, "default:torch", {}, 13, "default:dirt_with_grass"},
      {"next to a torch at night", 0.0, "air", {1, 0, 0}, 12, "default:dirt"},
      {"stone in daylight", 0.5, "default:stone", {}, 0, "default:dirt"},
      {"water in daylight", 0.5, "default:water_source", {}, -1, "default:dirt"},
  };
  const NodePos above = c + up;
  for (const Case& k : cases) {
    server().set_time_of_day(k.time_of_day);
    set(c, "default:dirt");
    set(above, k.above);
    if (k.torch != NodePos{}) set(above + k.torch, "default:torch");
    if (k.light >= 0) {
      EXPECT_EQ(server().light_at(above), k.light) << k.label;
    }
    run_action("default:dirt_to_grass", c);
    EXPECT_EQ(name_at(c), k.after) << k.label;
    if (k.torch != NodePos{}) set(above + k.torch, "air");
  }
}

TEST_F(Upkeep, GrassTurnsToDirtOnlyUnderAShadeOrALiquid) {
  struct Case {
    const char* above;
    const char* after;
  };
  const Case cases[] = {
      {"default:water_source", "default:dirt"},
      {"default:stone", "default:dirt"},
      {"default:glass", "default:dirt_with_grass"},
      {"air", "default:dirt_with_grass"},  // at midnight: darkness alone keeps it
      {"test:unregistered", "default:dirt_with_grass"},
  };
  server().set_time_of_day(0.0);
  for (const Case& k : cases) {
    set(c, "default:dirt_with_grass");
    set(c + up, k.above);
    run_action("default:grass_to_dirt", c);
    EXPECT_EQ(name_at(c), k.after) << k.above;
  }
  // Under an unloaded node.
  const NodePos top{104, 111, 104};
  set(top, "default:dirt_with_grass");
  ASSERT_EQ(name_at(top + up), "ignore");
  run_action("default:grass_to_dirt", top);
  EXPECT_EQ(name_at(top), "default:dirt_with_grass");
}

}  // namespace
}  // namespace default_tests
