/*
 * Gives new players a fixed set of items when a setting is turned on. load only registers a
 * callback with the server; the callback runs give_initial_stuff, which adds kit_items to the
 * player's main list. The setting is read for each new player, not at load time.
 */
#include "newcomer_kit/init.hpp"

#include <array>
#include <string_view>

#include "engine/items.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"

namespace quillanth::newcomer_kit {

namespace {

constexpr const char* kit_setting = "newcomer_kit";

// Given in this order.
constexpr std::array<std::string_view, 5> kit_items{
    "default:pick_wood",   "default:torch 5",   "default:axe_steel",
    "default:shovel_wood", "default:cobble 10",
};

void give_initial_stuff(engine::ScriptEnv& env, engine::Player& player) {
  // An unset setting counts as off, so nothing is given or logged.
  if (!env.engine().setting_getbool(kit_setting, std::nullopt).value_or(false)) return;
  env.log().action("Giving initial stuff to player " + player.player_name());
  const engine::Registry& registry = player.server().registry();
  for (std::string_view text : kit_items) {
    // Each text is an item name with an optional count, as in "default:torch 5".
    engine::Result<engine::ItemStack> stack = engine::ItemStack::parse(registry, text);
    ENGINE_ASSERT(stack.ok());
    // Whatever does not fit is left out.
    player.inventory().add("main", *stack);
  }
}

}  // namespace

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  // Installed by the start-up before any mod loads.
  ENGINE_ASSERT(env.engine().setting_getbool != nullptr);
  // The callback holds env by reference, so env has to live as long as the callback can run.
  server->on_new_player([&env](engine::Player& player) { give_initial_stuff(env, player); });
}

}  // namespace quillanth::newcomer_kit
