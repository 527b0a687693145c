// The crafting stations' reactions, each against a baseline measured in the same run.
//
// Put: one item put into a crafting table's store through Server::inventory_move with the
// table's form open, the whole reaction (product list, output list resized and filled, form
// rebuilt, metadata written, open form refreshed), over the shipped game's recipes and over
// the shipped ones plus 1,000 synthetic "table" records. The baseline is get_craftable_items
// alone for the same store. Counter "x_plain": how many times one put costs one product list.
//
// Catch-up: one furnace timer reaction whose elapsed time covers 99 batches, against 99
// reactions of one batch each on the same furnace. Counter "x_plain": the cost per batch of
// the one reaction over that of the 99.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/shipped_game.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "tinkerloom2/crafting_mod.hpp"
#include "tinkerloom2/util.hpp"

namespace {

using bench::best_ns_per_call;
using bench::ShippedGame;
using engine::ItemStack;
using engine::NodePos;
using quillanth::crafting::CountMap;
using quillanth::crafting::Recipe;

constexpr NodePos station{0, 1, 0};

// A game with a table (or furnace) at `station` and a player beside it with its form open.
struct StationGame {
  ShippedGame game;
  engine::Player* player = nullptr;

  explicit StationGame(const char* node) {
    engine::Server& server = game.server();
    server.map().load_area(station - NodePos{2, 2, 2}, station + NodePos{2, 2, 2});
    ENGINE_ASSERT(server.map().set_node(station, engine::Node{node}));
    auto joined = server.join("bench");
    ENGINE_ASSERT(joined.ok());
    player = *joined;
    player->set_pos({0, 1, 2});
    ENGINE_ASSERT(server.open_node_form(*player, station));
  }
  engine::Inventory& node_inv() { return *game.server().map().meta(station).inventory(); }
};

// n records of two store items each, giving outputs of their own.
void add_synthetic_records(quillanth::crafting::CraftingMod& mod, int n) {
  const std::vector<std::string> keys{
      "default:tree",     "wood", "stick", "default:cobble", "default:steel_ingot",
      "default:coal_lump"};
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<std::size_t>(i) % keys.size();
    const auto b = (a + 1 + static_cast<std::size_t>(i / 6) % (keys.size() - 1)) % keys.size();
    quillanth::crafting::register_recipe(
        mod, "table",
        Recipe{.input = {{keys[a], 1 + i % 3}, {keys[b], 1 + i % 2}},
               .output = CountMap{{"bench:made_" + std::to_string(i), 1 + i % 4}}});
  }
}

void put_benchmark(benchmark::State& state, int synthetic) {
  StationGame table("crafting:table");
  quillanth::crafting::CraftingMod& mod = table.game.crafting();
  add_synthetic_records(mod, synthetic);
  engine::Server& server = table.game.server();
  table.node_inv().set_list("store", bench::sample_store());
  engine::Inventory& own = table.player->inventory();
  const engine::InventorySlot from{"current_player", "main", 0};
  // Onto the steel, which has room.
  const engine::InventorySlot into{"current_name", "store", 8};
  // Putting the item back costs a plain slot write, no reaction.
  auto put_once = [&] {
    own.set_stack("main", 0, ItemStack("default:steel_ingot", 1));
    const int moved = server.inventory_move(*table.player, from, into, 1).moved;
    table.node_inv().set_stack("store", 8, ItemStack("default:steel_ingot", 9));
    return moved;
  };
  for (auto _ : state) benchmark::DoNotOptimize(put_once());
  // Both sides best of a few runs, so load on a shared machine weighs on neither.
  const double per_put = best_ns_per_call(put_once, 200);
  const std::vector<ItemStack> after = table.node_inv().list("store");
  const double per_list = best_ns_per_call(
      [&] { return quillanth::crafting::get_craftable_items(mod, "table", after, false, false); },
      200);
  state.counters["products"] = static_cast<double>(
      quillanth::crafting::get_craftable_items(mod, "table", after, false, false).size());
  state.counters["ns_per_put"] = per_put;
  state.counters["plain_ns_per_list"] = per_list;
  state.counters["x_plain"] = per_put / per_list;
}

void BM_TablePutShipped(benchmark::State& state) {
  put_benchmark(state, 0);
}
BENCHMARK(BM_TablePutShipped)->Unit(benchmark::kMicrosecond);

void BM_TablePutSynthetic(benchmark::State& state) {
  put_benchmark(state, 1000);
}
BENCHMARK(BM_TablePutSynthetic)->Unit(benchmark::kMicrosecond);

constexpr int batches = 99;
constexpr double cook_time = 3;  // cobble to stone

// A burning furnace with 99 cobble and a fuel that outlasts them, its timer just started.
void load_furnace(StationGame& furnace) {
  engine::Map& map = furnace.game.server().map();
  engine::Inventory& inv = furnace.node_inv();
  inv.set_list("input", {ItemStack("default:cobble", batches), ItemStack("default:coalblock", 1)});
  inv.set_list("output", std::vector<ItemStack>(4));
  map.swap_node(station, engine::Node{"crafting:furnace_active"});
  engine::MetaHandle meta = map.meta(station);
  meta.set_number("burntime", 370);
  meta.set_number("itemtime", cook_time);
  meta.set_text("fuel", "default:coalblock");
  meta.set_text("item", "default:cobble");
  map.timer(station).start(cook_time);
}

void BM_FurnaceCatchUp(benchmark::State& state) {
  StationGame furnace("crafting:furnace");
  engine::Server& server = furnace.game.server();
  const engine::TimerHook react =
      server.registry().find_node("crafting:furnace_active")->timer_action;
  double one_ns = 0;
  double many_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    load_furnace(furnace);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    react(station, batches * cook_time + 0.5);
    one_ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    ENGINE_ASSERT(furnace.node_inv().stack("output", 0).count() == batches);
    state.PauseTiming();
    load_furnace(furnace);
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < batches; ++i) react(station, cook_time);
    many_ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    ENGINE_ASSERT(furnace.node_inv().stack("output", 0).count() == batches);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ns_per_batch_catch_up"] = one_ns / n / batches;
  state.counters["ns_per_batch_stepped"] = many_ns / n / batches;
  state.counters["x_plain"] = one_ns / many_ns;
}
BENCHMARK(BM_FurnaceCatchUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
