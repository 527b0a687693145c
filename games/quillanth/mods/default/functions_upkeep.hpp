// The rules that keep the base world alive: lava next to water hardens, cactus and papyrus
// grow in columns of up to 4, leaves without a trunk in reach decay and drop what they hold,
// bare dirt in light turns to grass (or snowy dirt) and grass under an opaque node or a liquid
// turns back to dirt.
//
// The rules are periodic node actions, registered in a fixed order, plus one per-step
// callback that sets the leaf-decay search budget before the node actions of the same step
// run. Their state (the trunk cache and the budget) lives in the table `default`, in memory
// only, empty and 0 at every start. The trunk cache is emptied whenever it passes
// trunk_cache_limit entries; a dropped entry costs one budgeted search, nothing more.
#pragma once

#include <cstddef>

#include "default/default_table.hpp"
#include "engine/env.hpp"

namespace quillanth::default_ {

// Trunk searches allowed per second of game time.
inline constexpr long long trunk_searches_per_second = 5000;
// The trunk cache is emptied when it grows past this many entries.
inline constexpr std::size_t trunk_cache_limit = 100000;

// Puts cool_lava_source and cool_lava_flowing into the table and registers the rules.
void load_upkeep(engine::ScriptEnv& env, DefaultTable& table);

}  // namespace quillanth::default_
