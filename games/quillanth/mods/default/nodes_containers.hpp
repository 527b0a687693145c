// The base mod's four holding nodes: the chest (32 slots anyone may use), the locked chest (32
// slots for the player who placed it), the bookshelf (16 slots, one book each) and the wall
// sign (one line of text). Registered by the nodes module after its catalogue.
//
// Each node's state is its metadata and inventory lists, made when the node is constructed
// and saved with the map. Every carried-out inventory action writes its "action" log line
// (moves inside a locked chest excepted), always after the engine has done it, so a refused
// action logs nothing. A container can be dug only while empty, a locked chest only by its
// owner.
#pragma once

#include <string>

#include "default/default_table.hpp"
#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/vec.hpp"

namespace quillanth::default_ {

// The chest form, the same for every chest; its list is the node's own ("current_name").
[[nodiscard]] std::string chest_formspec(const DefaultTable& table);
// The locked chest form for the chest at pos, whose list is addressed as "nodemeta:x,y,z".
[[nodiscard]] std::string get_locked_chest_formspec(const DefaultTable& table,
                                                    const engine::NodePos& pos);
// The bookshelf form; its list is the node's own ("context").
[[nodiscard]] std::string bookshelf_formspec(const DefaultTable& table);

// The owner test: the player's name equals the metadata's "owner". No player is never the
// owner, and a chest that no player placed (owner "") has none.
[[nodiscard]] bool has_locked_chest_privilege(const engine::MetaHandle& meta,
                                              const engine::Player* player);

// The form name the locked chest's form is shown under.
inline constexpr const char* locked_chest_form_name = "default:chest_locked";

// Registers the chest, the locked chest, the bookshelf and the sign, in that order.
void register_containers(engine::ScriptEnv& env);

}  // namespace quillanth::default_
