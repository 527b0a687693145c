#include "tinkerloom2/gift.hpp"

#include <optional>

#include "engine/items.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"

namespace quillanth::crafting {

namespace {

constexpr const char* gift_setting = "newcomer_kit";

void give_table(engine::ScriptEnv& env, engine::Player& player) {
  if (!env.engine().setting_getbool(gift_setting, std::nullopt).value_or(false)) return;
  // What does not fit is left out.
  static_cast<void>(player.inventory().add("main", engine::ItemStack("crafting:table", 1)));
}

}  // namespace

void load_gift(CraftingMod& mod) {
  engine::ScriptEnv& env = mod.env;
  // Installed by the start-up before any mod loads.
  ENGINE_ASSERT(env.engine().setting_getbool != nullptr);
  mod.server().on_new_player([&env](engine::Player& player) { give_table(env, player); });
  mod.server().on_respawn([&env](engine::Player& player) {
    give_table(env, player);
    return false;
  });
}

}  // namespace quillanth::crafting
