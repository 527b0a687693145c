// The base recipe set: how wood, tools, storage, light, blocks and ingots are made, what the
// furnace cooks and what burns as fuel. 107 registrations, each made once while the base mod
// loads, after its nodes, tools and craft items, in a fixed order: shaped and shapeless
// recipes, then tool repair, cooking and fuels. Every one goes through the server's recipe
// registration slot, so a mod that replaces the slot before the base mod loads would see them;
// the crafting mod loads later and takes them from the engine's store instead.
#pragma once

#include <vector>

#include "engine/craft.hpp"
#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

// The base recipes, in registration order.
[[nodiscard]] std::vector<engine::CraftDef> base_recipes();

void load_crafting(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
