// A short session with a player, a chest and moves between them, interrupted at every write
// its saves make: the process killed right there, or that write and every later one failing
// as on a full disk. After each, the reopened world must be the one the save before left or
// the one the save itself was writing, item counts included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/storage.hpp"
#include "testkit/storage_kit.hpp"

namespace {

using engine::ItemStack;
using engine::NodePos;
using testkit::StoredGame;
using testkit::WorldFolder;

constexpr NodePos chest_pos{2, 0, 2};
constexpr const char* chest_location = "nodemeta:2,0,2";

void load_nodes(engine::ScriptEnv& env, const engine::ModInfo&) {
  engine::Registry& registry = env.server()->registry();
  ENGINE_ASSERT(registry.register_node("test:chest", {}).ok());
  ENGINE_ASSERT(registry.register_craft_item("test:coin", {}).ok());
}

testkit::TestGameOptions options() {
  testkit::TestGameOptions o;
  o.game_mods = {{.name = "nodes", .depends = {}, .optional_depends = {}}};
  o.mods = {{"nodes", load_nodes}};
  return o;
}

// The session: three saves, each reported by `saved` with its number once it returned.
// 1: a chest of 10 coins is placed. 2: the player takes them and quits. 3: the player comes
// back, puts 4 back and quits.
void play_session(StoredGame& game, const std::function<void(int)>& saved) {
  engine::Server& server = game.server();
  testkit::PlayerDriver ann = game.join("ann");
  ann.player().set_pos({2, 1, 3});
  ENGINE_ASSERT(server.map().set_node(chest_pos, {"test:chest", 0, 0}));
  engine::MetaHandle meta = server.map().meta(chest_pos);
  meta.set_text("formspec", "size[8,9]list[context;main;0,0;8,4;]");
  meta.inventory()->set_size("main", 8);
  ENGINE_ASSERT(meta.inventory()->set_stack("main", 0, ItemStack("test:coin", 10)));
  (void)server.save();
  saved(1);

  ENGINE_ASSERT(server.open_node_form(ann.player(), chest_pos));
  ENGINE_ASSERT(ann.move({chest_location, "main", 0}, {"current_player", "main", 0}, 10) == 10);
  server.step(1);
  (void)ann.leave();
  saved(2);

  testkit::PlayerDriver again = game.join("ann");
  ENGINE_ASSERT(server.open_node_form(again.player(), chest_pos));
  ENGINE_ASSERT(again.move({"current_player", "main", 0}, {chest_location, "main", 1}, 4) == 4);
  server.step(1);
  (void)again.leave();
  saved(3);
}

int coins(const engine::Inventory& inventory) {
  int n = 0;
  for (const std::string& list : inventory.list_names()) {
    for (const ItemStack& stack : inventory.list(list)) {
      if (stack.name() == "test:coin") n += stack.count();
    }
  }
  return n;
}

// The coins in the chest and in the player's lists; nothing before the chest was saved.
std::optional<int> coins_in_world(engine::Server& server) {
  server.map().load_area(chest_pos, chest_pos);
  if (server.map().get_node(chest_pos).name != "test:chest") return std::nullopt;
  const int in_chest = coins(*server.map().meta(chest_pos).inventory());
  engine::Player* ann = server.player_by_name("ann");
  if (ann == nullptr) ann = *server.join("ann");
  return in_chest + coins(ann->inventory());
}

enum class Fault { kill, disk_full };

// A clean run of the session: how many writes each save ends at, and a copy of the world
// after each save (the first one before any).
struct CleanRun {
  std::vector<std::unique_ptr<WorldFolder>> snapshots;
  std::vector<int> writes_after_save = {0};
  [[nodiscard]] int total() const { return writes_after_save.back(); }
};

CleanRun run_clean() {
  CleanRun clean;
  clean.snapshots.push_back(std::make_unique<WorldFolder>(options()));
  WorldFolder folder(options());
  auto game = folder.start();
  if (game == nullptr) return clean;
  int writes = 0;
  game->server().storage()->set_write_fault_hook([&](const std::string&) {
    ++writes;
    return false;
  });
  play_session(*game, [&](int) {
    clean.writes_after_save.push_back(writes);
    clean.snapshots.push_back(std::make_unique<WorldFolder>(options()));
    clean.snapshots.back()->copy_world_files_from(folder);
  });
  return clean;
}

// Runs the session once per write, interrupted there, and checks the world it leaves.
void check_every_write(Fault fault) {
  const CleanRun clean = run_clean();
  ASSERT_EQ(clean.writes_after_save.size(), 4u);
  ASSERT_GT(clean.total(), 10);
  ::testing::Test::RecordProperty("write_points", clean.total());
  for (int n = 1; n <= clean.total(); ++n) {
    std::size_t save = 1;  // the save that write n belongs to
    while (clean.writes_after_save[save] < n) ++save;
    const std::string trial_name = std::string(fault == Fault::kill ? "killed" : "failing") +
                                   " from write " + std::to_string(n) + " of " +
                                   std::to_string(clean.total()) + " (save " +
                                   std::to_string(save) + ")";
    WorldFolder trial(options());
    const auto run = [&] {
      auto game = trial.start();
      if (game == nullptr) return;
      int writes = 0;
      game->server().storage()->set_write_fault_hook([&](const std::string&) {
        ++writes;
        if (fault == Fault::kill && writes == n) kill(getpid(), SIGKILL);
        return fault == Fault::disk_full && writes >= n;
      });
      play_session(*game, [](int) {});
    };
    if (fault == Fault::kill) {
      ASSERT_EQ(testkit::run_child(run), testkit::ChildEnd::killed) << trial_name;
    } else {
      run();
    }

    // Comparing joins the player into both games, so each comparison reopens them.
    std::vector<std::string> differences;
    bool matches = false;
    for (const std::size_t candidate : {save - 1, save}) {
      auto reopened = trial.start();
      auto expected = clean.snapshots[candidate]->start();
      ASSERT_TRUE(reopened != nullptr && expected != nullptr) << trial_name;
      differences = testkit::world_differences(reopened->server(), expected->server(), {"ann"});
      if (differences.empty()) {
        matches = true;
        break;
      }
    }
    EXPECT_TRUE(matches) << trial_name << ": " << ::testing::PrintToString(differences);
    auto reopened = trial.start();
    ASSERT_NE(reopened, nullptr) << trial_name;
    const std::optional<int> count = coins_in_world(reopened->server());
    if (save > 1 || count) {
      EXPECT_EQ(count, 10) << trial_name;
    }
  }
}

TEST(SaveFaults, KilledAtAnyWriteLeavesTheSaveBeforeOrTheSaveAfter) {
  check_every_write(Fault::kill);
}

TEST(SaveFaults, WritesFailingFromAnyPointLeaveTheSaveBeforeOrTheSaveAfter) {
  check_every_write(Fault::disk_full);
}

}  // namespace
