// The hand and the 24 tools of the base mod: `default:<kind>_<material>` for the kinds pick,
// shovel, axe and sword and the materials wood, stone, steel, bronze, mese and diamond, in
// that order (kinds outer, materials inner).
//
// Their dig capabilities are what the engine's digging weighs against the node catalogue's
// dig groups and levels. The rule, kept in plain numbers in tools.cpp:
// - each kind digs one group (pick cracky, shovel crumbly, axe choppy, sword snappy) at every
//   rating 1 to 3, up to its material's level: wood 1, stone to mese 2, diamond 3;
// - better materials dig faster and last longer; every tool deals fleshy damage, swords most;
// - the hand digs crumbly, snappy and choppy nodes of the softest ratings up to level 1, and
//   every rating of oddly_breakable_by_hand and dig_immediate; it digs nothing cracky;
// - a node without a dig group (the cloud) is dug by nothing.
#pragma once

#include <string_view>

#include "engine/env.hpp"
#include "engine/mods.hpp"
#include "engine/registry.hpp"

namespace quillanth::default_ {

void load_tools(engine::ScriptEnv& env, const engine::ModInfo& mod);

// The hand's capabilities, as load_tools sets them.
[[nodiscard]] engine::ToolCaps hand_tool_caps();

}  // namespace quillanth::default_
