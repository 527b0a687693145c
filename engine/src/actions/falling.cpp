// Falling and attached nodes.
#include <array>
#include <string>
#include <vector>

#include "actions/actions_local.hpp"
#include "engine/actions.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

// Above first: a column resting on the changed node is what most often comes down.
constexpr std::array<NodePos, 6> neighbours{
    NodePos{0, 1, 0},  NodePos{0, -1, 0}, NodePos{1, 0, 0},
    NodePos{-1, 0, 0}, NodePos{0, 0, 1},  NodePos{0, 0, -1},
};

// Hooks could keep setting nodes that fall again; the check stops after this many looks.
constexpr int max_checks = 1 << 16;

int group_of(const NodeDef& def, const std::string& group) {
  const auto it = def.groups.find(group);
  return it == def.groups.end() ? 0 : it->second;
}

// Whether the falling node at pos has nothing to rest on. A cell that is not loaded holds it.
bool lacks_ground(const Registry& registry, const Map& map, const NodePos& pos) {
  const Node below = map.get_node(pos + NodePos{0, -1, 0});
  if (below.name == "ignore") return false;
  const NodeDef* def = registry.find_node(below.name);
  return def == nullptr || !def->solid || def->replaceable;
}

bool lacks_support(const Registry& registry, const Map& map, const NodeDef& def, const Node& node,
                   const NodePos& pos) {
  const Node support = map.get_node(actions_detail::support_of(def, node, pos));
  if (support.name == "ignore") return false;
  return !actions_detail::is_solid_support(registry, support);
}

// Makes the node at pos fall or drop when it must; true when it did.
bool check_one(Server& server, const NodePos& pos) {
  Registry& registry = server.registry();
  Map& map = server.map();
  const Node node = map.get_node(pos);
  const NodeDef* def = registry.find_node(node.name);
  if (def == nullptr) return false;
  if (group_of(*def, "falling_node") > 0 && lacks_ground(registry, map, pos)) {
    // The object first, so the node never vanishes without something to carry it.
    if (!server.objects().spawn_falling_node(Vec3::of(pos), node)) return false;
    map.remove_node(pos);
    return true;
  }
  if (group_of(*def, "attached_node") > 0 && lacks_support(registry, map, *def, node, pos)) {
    const std::vector<std::string> drops = drops_of(server, node.name, "");
    map.remove_node(pos);
    for (const std::string& text : drops) {
      auto stack = ItemStack::parse(registry, text);
      if (stack) static_cast<void>(server.objects().drop_item(Vec3::of(pos), stack.value()));
    }
    return true;
  }
  return false;
}

}  // namespace

int check_falling(Server& server, const NodePos& pos) {
  std::vector<NodePos> pending{pos};
  for (const NodePos& d : neighbours) pending.push_back(pos + d);
  // Checked in the order given: pos, then its neighbours, then those of each change.
  std::size_t next = 0;
  int changed = 0;
  int checks = 0;
  while (next < pending.size()) {
    if (++checks > max_checks) {
      server.log().write(LogLevel::warning, "Falling-node check near " + pos_text(pos) +
                                                " stopped after " + std::to_string(max_checks) +
                                                " nodes");
      break;
    }
    const NodePos at = pending[next++];
    if (!check_one(server, at)) continue;
    ++changed;
    for (const NodePos& d : neighbours) pending.push_back(at + d);
  }
  return changed;
}

}  // namespace engine
