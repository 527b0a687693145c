// Helpers shared by the action files; not part of the engine's interface.
#pragma once

#include <optional>

#include "engine/registry.hpp"
#include "engine/vec.hpp"

namespace engine {

class Server;

namespace actions_detail {

// The node an attached node rests on: the one below, or for a wall-mounted node the one it
// hangs on.
[[nodiscard]] NodePos support_of(const NodeDef& def, const Node& node, const NodePos& pos);
// A registered solid node; "ignore" never is.
[[nodiscard]] bool is_solid_support(const Registry& registry, const Node& node);
// Plays a node's sound at its position; an absent sound plays nothing.
void play_node_sound(Server& server, const std::optional<SoundSpec>& sound, const NodePos& pos);

}  // namespace actions_detail
}  // namespace engine
