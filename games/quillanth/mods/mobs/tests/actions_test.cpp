// The catalogue's own actions: picking up and placing the rat, taming, feeding and shearing
// the sheep, the explorer's story and raw meat through the two optional components, eating,
// and the dungeon master's fireball.
#include "engine/actions.hpp"

#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "mobs/arrow.hpp"
#include "mobs/components.hpp"
#include "mobs/mob.hpp"
#include "mobs_game.hpp"
#include "testkit/test_game.hpp"

namespace mobs_tests {
namespace {

using quillanth::mobs::AffectsTable;
using quillanth::mobs::QuestsTable;

// Drives the actions as a player would: alice clicks, places or uses something, or a fireball is
// put in the world and the game stepped, and the outcome is read from her inventory, the object
// list and the node names. The Sheep and Fireball fixtures build on this one, adding a sheep ready
// beside her and a count of the nodes around a blast. A handle turns invalid once its object is
// removed, so the tests read a position before the step or click that may remove the object.
class Actions : public MobsGame {
 protected:
  Actions() { alice.player().set_pos({0, -0.5, 0}); }

  // Adds up the stacks of the main list, so an item split over several slots counts in full, while
  // one lying on the ground does not count.
  [[nodiscard]] int held(const std::string& item) {
    int n = 0;
    for (const engine::ItemStack& s : alice.player().inventory().list("main"))
      if (s.name() == item) n += s.count();
    return n;
  }
  [[nodiscard]] std::vector<engine::ObjectHandle> of_kind(const std::string& kind) {
    std::vector<engine::ObjectHandle> found;
    for (const engine::ObjectHandle& o : objects().all_objects())
      if (o.kind() == kind) found.push_back(o);
    return found;
  }
  // Overwrites every main slot, whatever the test gathered there before included. Full stacks of
  // another item leave neither an empty slot nor a stack that a rat or wool could join.
  void fill_main() {
    engine::Inventory& inv = alice.player().inventory();
    for (int i = 0; i < inv.size("main"); ++i)
      inv.set_stack("main", i, engine::ItemStack("default:dirt", 99));
  }

  testkit::PlayerDriver alice = game_.join("alice");
};

TEST_F(Actions, ARightClickedRatGoesIntoMainOrIsDroppedWhereItWasWhenItDoesNotFit) {
  engine::ObjectHandle rat = spawn("mobs:rat", {2, -0.49, 0});
  ASSERT_TRUE(alice.rightclick_object(rat));
  EXPECT_FALSE(rat.is_valid());
  EXPECT_EQ(held("mobs:rat"), 1);

  fill_main();
  engine::ObjectHandle other = spawn("mobs:rat", {2, -0.49, 1});
  // Taken before the click, because the rat's handle gives no position once the rat is gone.
  const engine::Vec3 where = *other.pos();
  ASSERT_TRUE(alice.rightclick_object(other));
  EXPECT_FALSE(other.is_valid());
  const auto dropped = of_kind(std::string(engine::dropped_item_kind));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(*dropped[0].pos(), where);
  EXPECT_EQ(dynamic_cast<engine::DroppedItem*>(dropped[0].logic())->stack().to_string(),
            "mobs:rat");
}

// Two rats are held in each pass, so one must be left after placing. Creative mode makes no
// exception here, unlike the wheat given to a sheep.
TEST_F(Actions, TheRatItemAddsARatInFrontOfAFaceAndIsUsedUpInCreativeModeToo) {
  for (const char* creative : {"false", "true"}) {
    game_.settings().set("creative_mode", creative);
    alice.hold(engine::ItemStack("mobs:rat", 2));
    ASSERT_TRUE(alice.place({1, floor_y, 1}));
    EXPECT_EQ(alice.player().wielded().to_string(), "mobs:rat") << creative;
    const auto rats = of_kind("mobs:rat");
    ASSERT_EQ(rats.size(), 1u) << creative;
    EXPECT_EQ(rats[0].pos()->x, 1);
    EXPECT_EQ(rats[0].pos()->z, 1);
    // Without this the second pass would find two rats and fail its count of one.
    engine::ObjectHandle(rats[0]).remove();
  }
  // A walkable front cell, or pointing at nothing, adds no rat and takes nothing.
  set({1, 0, 1}, "default:stone");
  alice.hold(engine::ItemStack("mobs:rat", 2));
  // The outcome of the call is left open, since what matters is that no rat appears and the stack
  // stays at two.
  static_cast<void>(alice.place({1, floor_y, 1}));
  const engine::ItemDef& item = *registry().find_item("mobs:rat");
  // Calls the item's action directly with a default PointedThing, which points at nothing. The
  // stack it returns is the one the player would be left with, so an unchanged "mobs:rat 2" means
  // nothing was used.
  const engine::ItemStack kept =
      item.place_action(engine::ItemStack("mobs:rat", 2), &alice.player(), engine::PointedThing{});
  EXPECT_EQ(kept.to_string(), "mobs:rat 2");
  // This is the stack from the blocked placement above; the direct call worked on a stack of its
  // own.
  EXPECT_EQ(alice.player().wielded().to_string(), "mobs:rat 2");
  EXPECT_TRUE(of_kind("mobs:rat").empty());
}

class Sheep : public Actions {
 protected:
  Sheep() { sheep = spawn("mobs:sheep", {1.5, -0.49, 0}); }
  [[nodiscard]] quillanth::mobs::Mob& state() { return mob(sheep); }
  [[nodiscard]] std::string look() {
    const engine::ObjectProperties p = *sheep.properties();
    return p.mesh + " " + p.textures.at(0);
  }
  // Replaces what alice wields before the click. A failed ASSERT in here ends only this helper and
  // not the calling test, though the test is still marked as failed.
  void click_with(const engine::ItemStack& stack) {
    alice.hold(stack);
    ASSERT_TRUE(alice.rightclick_object(sheep));
  }
  engine::ObjectHandle sheep;
};

// Taming takes one wheat of three. The second click leaves the two others alone, because a tamed
// sheep eats only while shorn, and in creative mode a new sheep is tamed with the count still at
// two.
TEST_F(Sheep, WheatTamesOnceAndIsKeptInCreativeMode) {
  click_with(engine::ItemStack("farming:wheat", 3));
  EXPECT_TRUE(state().tamed);
  EXPECT_EQ(alice.player().wielded().count(), 2);
  // A tamed sheep with its wool takes nothing.
  ASSERT_TRUE(alice.rightclick_object(sheep));
  EXPECT_EQ(alice.player().wielded().count(), 2);

  engine::ObjectHandle other = spawn("mobs:sheep", {-1.5, -0.49, 0});
  game_.settings().set("creative_mode", "true");
  ASSERT_TRUE(alice.rightclick_object(other));
  EXPECT_TRUE(mob(other).tamed);
  EXPECT_EQ(alice.player().wielded().count(), 2);
}

TEST_F(Sheep, ShearingGivesOneToThreeWoolAndTheShornLookTamedOrNot) {
  EXPECT_EQ(look(), "mobs_sheep.x mobs_sheep.png");
  // An empty hand shears, so no tool is needed, and shearing does not tame.
  click_with(engine::ItemStack());
  EXPECT_TRUE(state().shorn);
  EXPECT_FALSE(state().tamed);
  // The yield is random, so the test checks its bounds and keeps the number to show that a second
  // click adds none.
  const int wool = held("wool:white");
  EXPECT_GE(wool, 1);
  EXPECT_LE(wool, 3);
  EXPECT_EQ(look(), "mobs_sheep_shaved.x mobs_sheep_shaved.png");
  EXPECT_NE(state().describe().find(", shorn"), std::string::npos);
  // A shorn sheep gives nothing more.
  ASSERT_TRUE(alice.rightclick_object(sheep));
  EXPECT_EQ(held("wool:white"), wool);
  // Wool that does not fit lies at the sheep; any item but wheat shears.
  engine::ObjectHandle other = spawn("mobs:sheep", {-1.5, -0.49, 0});
  fill_main();
  ASSERT_TRUE(alice.rightclick_object(other));
  const auto dropped = of_kind(std::string(engine::dropped_item_kind));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(*dropped[0].pos(), *other.pos());
}

// Traces 20 wheat: taming takes one and leaves 19, seven meals leave 12, and the eighth leaves 11.
// The meal counter runs from 1 to 7 and goes back to 0 with the meal that brings the wool back.
TEST_F(Sheep, EightMealsRegrowTheWoolOfATamedShornSheep) {
  click_with(engine::ItemStack());
  click_with(engine::ItemStack("farming:wheat", 20));  // tames, no meal
  EXPECT_EQ(alice.player().wielded().count(), 19);
  for (int meal = 1; meal <= 7; ++meal) {
    ASSERT_TRUE(alice.rightclick_object(sheep));
    EXPECT_EQ(state().food, meal);
    EXPECT_TRUE(state().shorn);
  }
  // The eighth meal clears the shorn flag and the counter together and must also restore the
  // unshorn mesh and texture.
  ASSERT_TRUE(alice.rightclick_object(sheep));
  EXPECT_EQ(state().food, 0);
  EXPECT_FALSE(state().shorn);
  EXPECT_EQ(look(), "mobs_sheep.x mobs_sheep.png");
  EXPECT_EQ(alice.player().wielded().count(), 11);
}

TEST_F(Sheep, StorageGivesTheWoolBackAndKeepsTheTameness) {
  click_with(engine::ItemStack());
  click_with(engine::ItemStack("farming:wheat", 2));
  click_with(engine::ItemStack("farming:wheat", 2));  // one meal
  // Sets the stage with all three values away from their defaults, so the checks after loading can
  // tell a value that was kept from one that was reset.
  ASSERT_TRUE(state().tamed && state().shorn && state().food == 1);
  alice.player().set_pos({20, -0.5, 20});
  // A result above zero proves that something was really unloaded; otherwise the sheep would
  // simply have stayed in memory and the test would say nothing about storage.
  ASSERT_GT(map().unload_area({0, -1, 0}, {2, 1, 2}), 0);
  map().load_area({0, -1, 0}, {2, 1, 2});
  // Searches by kind, since the sheep that comes back from storage is reached through a new
  // handle.
  const auto sheep_now = of_kind("mobs:sheep");
  ASSERT_EQ(sheep_now.size(), 1u);
  const quillanth::mobs::Mob& back = mob(sheep_now[0]);
  EXPECT_TRUE(back.tamed);
  EXPECT_FALSE(back.shorn);
  EXPECT_EQ(back.food, 0);
}

// Starts a game of its own with only default, fire and mobs, because the shared fixture's game has
// the wool item. The sheep must still end up shorn, with every main slot left empty.
TEST(SheepWithoutWool, IsShornAndGivesNothingWithoutTheWoolItem) {
  testkit::TestGameOptions options = quillanth::game_kit::game_options(
      {{"default", {}, {}}, {"fire", {}, {}}, {"mobs", {"default", "fire"}, {}}});
  testkit::TestGame game(options);
  ASSERT_TRUE(game.ok()) << game.error();
  game.server().map().load_area({-16, -16, -16}, {15, 15, 15});
  testkit::PlayerDriver alice = game.join("alice");
  alice.player().set_pos({0, 0, 0});
  auto sheep = game.server().objects().spawn_entity({1, 0, 0}, "mobs:sheep");
  ASSERT_TRUE(sheep);
  ASSERT_TRUE(alice.rightclick_object(*sheep));
  EXPECT_TRUE(mob(*sheep).shorn);
  for (const engine::ItemStack& s : alice.player().inventory().list("main")) EXPECT_TRUE(s.empty());
}

TEST_F(Actions, TheExplorerAndRawMeatCallTheirComponentsOnlyWhereLoaded) {
  engine::ObjectHandle explorer = spawn("mobs:explorer", {2, 0.5, 0});
  ASSERT_TRUE(alice.rightclick_object(explorer));  // nothing without the quest component
  alice.hold(engine::ItemStack("mobs:meat_raw", 3));
  // Raw meat is eaten without the affects component too: the stack goes from 3 to 2 and no error
  // is raised.
  ASSERT_TRUE(alice.use());
  EXPECT_EQ(alice.player().wielded().count(), 2);

  std::vector<std::string> calls;
  QuestsTable quests;
  quests.treasure.tell_story = [&](const engine::Vec3& pos) {
    calls.push_back("story at " + engine::pos_text(pos));
  };
  // Both globals are defined long after the mobs were loaded, so the calls below pass only if the
  // component is looked up when it is needed and not once at load.
  game_.env().globals().define_value<QuestsTable>("quests", quests);
  game_.env().globals().define_value<AffectsTable>(
      "affects", AffectsTable{.affectPlayer = [&](const std::string& name, const std::string& e) {
        calls.push_back(e + " for " + name);
      }});
  // Leaves room below full health, so any healing by the meat would show.
  alice.player().set_hp(10);
  ASSERT_TRUE(alice.rightclick_object(explorer));
  ASSERT_TRUE(alice.use());
  EXPECT_EQ(calls, (std::vector<std::string>{"story at " + engine::pos_text(*explorer.pos()),
                                             "food_poisoning for alice"}));
  EXPECT_EQ(alice.player().wielded().count(), 1);
  EXPECT_EQ(alice.player().hp(), 10);  // raw meat heals nothing
}

TEST_F(Actions, CookedRatAndMeatHealThreeAndEight) {
  for (const auto& [item, healed] : {std::pair{"mobs:rat_cooked", 3}, std::pair{"mobs:meat", 8}}) {
    // Starting at 5 keeps both results below full health, where a cap could hide part of the
    // healing: 5 + 3 = 8 and 5 + 8 = 13.
    alice.player().set_hp(5);
    alice.hold(engine::ItemStack(item, 2));
    ASSERT_TRUE(alice.use());
    EXPECT_EQ(alice.player().hp(), 5 + healed) << item;
    EXPECT_EQ(alice.player().wielded().count(), 1) << item;
  }
}

class Fireball : public Actions {
 protected:
  // Without damage switched on, the hit on alice could not show in her health.
  Fireball() { game_.settings().set("enable_damage", "true"); }
  engine::ObjectHandle fireball_at(const engine::Vec3& pos) { return spawn("mobs:fireball", pos); }
  // Counts of each node name in the cells at x and z -1..1 and y from low to high around c.
  std::map<std::string, int> names_around(const engine::NodePos& c, int low, int high) {
    std::map<std::string, int> names;
    // Each layer has 3 x 3 = 9 cells, so y from -2 to 1 covers 36 cells and y from -1 to 1 covers
    // 27.
    for (int x = -1; x <= 1; ++x)
      for (int y = low; y <= high; ++y)
        for (int z = -1; z <= 1; ++z) ++names[name_at(c + engine::NodePos{x, y, z})];
    return names;
  }
};

TEST_F(Fireball, ANodeHitSetsThirtySixCellsAblazeOrToAir) {
  const engine::NodePos c{5, 2, 5};
  // Wood in the middle layer, stone below, air above.
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z) {
      set(c + engine::NodePos{x, 0, z}, "default:wood");
      set(c + engine::NodePos{x, -1, z}, "default:stone");
      set(c + engine::NodePos{x, -2, z}, "default:stone");
    }
  set(c + engine::NodePos{2, 0, 0}, "default:wood");  // outside the blast
  // The fireball starts inside the middle wood node, so a single short step is enough for it to
  // hit.
  fireball_at(engine::Vec3::of(c));
  game_.step(0.05);
  // The 9 wood cells catch fire; the 27 others burn with chance 30 in 100 or become air.
  const auto names = names_around(c, -2, 1);
  EXPECT_EQ(names.size(), 2u);
  // Of the 27 cells left to chance about 8 burn on average (27 x 0.3 = 8.1). The bounds allow 3 to
  // 16 of them, on top of the 9 wood cells that must burn.
  EXPECT_GE(names.at("fire:basic_flame"), 9 + 3);
  EXPECT_LE(names.at("fire:basic_flame"), 9 + 16);
  EXPECT_EQ(names.at("fire:basic_flame") + names.at("air"), 36);
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z)
      EXPECT_EQ(name_at(c + engine::NodePos{x, 0, z}), "fire:basic_flame");
  EXPECT_EQ(name_at(c + engine::NodePos{2, 0, 0}), "default:wood");
  EXPECT_EQ(name_at(c + engine::NodePos{0, -3, 0}), "default:stone");  // the floor
  EXPECT_TRUE(of_kind("mobs:fireball").empty());
}

TEST_F(Fireball, AnObjectHitPunchesFleshyFourAndBlastsTwentySevenCells) {
  alice.player().set_pos({0, -0.5, 0});
  engine::ObjectHandle ball = fireball_at({0, 0.2, 0.3});
  const engine::Vec3 ball_at = *ball.pos();
  game_.step(0.05);
  // Full health of 20 less the 4 points of the punch.
  EXPECT_EQ(alice.player().hp(), 16);
  EXPECT_FALSE(ball.is_valid());
  // The floor below the fireball's cell is inside the 3 x 3 x 3 blast, the cells two below
  // are not.
  const auto names = names_around(ball_at.node(), -1, 1);
  EXPECT_EQ(names.count("default:stone"), 0u);
  EXPECT_EQ(names.at("fire:basic_flame") + names.at("air"), 27);
}

// Only the protection rule spares a cell. The spawner's own can_dig, which refuses anyone without
// "immortal", and the items in a chest do not stop the blast.
TEST_F(Fireball, AProtectedCellIsSparedContainersAndTheSpawnerAreNot) {
  const engine::NodePos c{5, 1, 5};
  const engine::NodePos guarded = c + engine::NodePos{1, 0, 0};
  const engine::NodePos full_chest = c + engine::NodePos{-1, 0, 0};
  const engine::NodePos empty_chest = c + engine::NodePos{0, 0, 1};
  const engine::NodePos spawner = c + engine::NodePos{0, 0, -1};
  set(guarded, "default:stone");
  set(full_chest, "default:chest");
  set(empty_chest, "default:chest");
  set(spawner, "mobs:spawner");
  engine::Inventory* inv = map().meta(full_chest).inventory();
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(inv->set_stack("main", 0, engine::ItemStack("default:dirt", 5)));
  map().set_protection_rule(
      [&](const engine::NodePos& pos, const std::string& /*name*/) { return pos == guarded; });
  set(c, "default:stone");
  // The centre is solid, so this is a node hit, and the four cells beside it all lie within the
  // blast.
  fireball_at(engine::Vec3::of(c));
  game_.step(0.05);
  EXPECT_EQ(name_at(guarded), "default:stone");
  // Which of the two a cell becomes is left to chance, so either name is accepted.
  for (const engine::NodePos& lost : {full_chest, empty_chest, spawner}) {
    EXPECT_TRUE(name_at(lost) == "air" || name_at(lost) == "fire:basic_flame")
        << engine::pos_text(lost);
  }
}

TEST_F(Fireball, ItNeverHitsTheDungeonMasterThatShotIt) {
  engine::ObjectHandle master = spawn("mobs:dungeon_master", {-6, -0.49, -6});
  const int hp = *master.hp();
  engine::ObjectHandle ball = fireball_at(*master.pos() + engine::Vec3{0, 1, 0});
  // Names the master as the shooter before the first step, as the fireball hangs close enough to
  // hit it at once.
  dynamic_cast<quillanth::mobs::Arrow*>(ball.logic())->set_shooter(master);
  // Standing still, the fireball stays beside the master for all five steps instead of flying out
  // of reach.
  ball.set_velocity({0, 0, 0});
  game_.step(0.05, 5);
  EXPECT_TRUE(ball.is_valid());
  EXPECT_EQ(*master.hp(), hp);
}

}  // namespace
}  // namespace mobs_tests
