// The full dig: dig groups against the wielded tool or the hand, wear, drops and hooks.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actions_local.hpp"
#include "engine/actions.hpp"
#include "engine/env.hpp"
#include "engine/log.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

// The group of a node's groups that some capabilities dig best (the shortest time), with the
// node's level; nothing when none of them digs it.
struct DigMatch {
  const DigGroupCaps* caps = nullptr;
  int level = 0;
};

std::optional<DigMatch> best_dig_group(const ToolCaps& caps, const Groups& groups) {
  const auto level_it = groups.find("level");
  const int level = level_it == groups.end() ? 0 : level_it->second;
  std::optional<DigMatch> best;
  double best_time = 0;
  for (const auto& [group, rating] : groups) {
    if (group == "level" || rating <= 0) continue;
    const auto caps_it = caps.dig_groups.find(group);
    if (caps_it == caps.dig_groups.end() || level > caps_it->second.max_level) continue;
    const auto time_it = caps_it->second.times.find(rating);
    if (time_it == caps_it->second.times.end()) continue;
    if (!best || time_it->second < best_time) {
      best = DigMatch{&caps_it->second, level};
      best_time = time_it->second;
    }
  }
  return best;
}

// Wear per dig: `uses` digs wear a tool out at the node's level, and each level of the tool's
// maximum above the node's makes it last three times as long.
int wear_of(const DigMatch& match) {
  if (match.caps->uses <= 0) return 0;
  constexpr int max_level_bonus = 10;  // 3^10 uses already outlast any count of digs
  const int levels_above = std::clamp(match.caps->max_level - match.level, 0, max_level_bonus);
  const double uses = match.caps->uses * std::pow(3.0, levels_above);
  return static_cast<int>(std::ceil((ItemStack::max_wear + 1) / uses));
}

// Puts the drops into the digger's "main" list; what does not fit (or every drop, without a
// digger) becomes dropped items at the node.
void hand_out_drops(Server& server, const std::vector<std::string>& drops, Player* digger,
                    const NodePos& pos) {
  for (const std::string& text : drops) {
    auto parsed = ItemStack::parse(server.registry(), text);
    if (!parsed) {
      server.log().write(LogLevel::warning, "Drop \"" + text + "\" of the node at " +
                                                pos_text(pos) + " ignored: " + parsed.error());
      continue;
    }
    ItemStack left = std::move(parsed).value();
    if (digger != nullptr) left = digger->inventory().add("main", left);
    if (left.empty()) continue;
    if (!server.objects().drop_item(Vec3::of(pos), left)) {
      server.log().write(LogLevel::warning, "Drop \"" + left.to_string() + "\" at " +
                                                pos_text(pos) +
                                                " could not be placed in the world");
    }
  }
}

}  // namespace

bool full_dig(Server& server, const NodePos& pos, const Node& node, Player* digger) {
  Registry& registry = server.registry();
  Map& map = server.map();
  if (digger != nullptr && !digger->is_valid()) return false;
  const Node current = map.get_node(pos);
  if (current.name != registry.resolve_alias(node.name)) return false;
  const NodeDef* def = registry.find_node(current.name);
  if (def == nullptr || !def->diggable || current.name == "air" || current.name == "ignore") {
    return false;
  }

  const std::string digger_name = digger != nullptr ? digger->player_name() : "";
  if (digger != nullptr && map.is_protected(pos, digger_name)) {
    map.report_violation(pos, digger_name);
    return false;
  }

  // The wielded tool first; the hand digs what the tool does not.
  ItemStack wielded = digger != nullptr ? digger->wielded() : ItemStack();
  const ToolCaps* tool_caps = wielded.empty() ? nullptr : wielded.tool_caps(registry);
  std::optional<DigMatch> by_tool;
  if (tool_caps != nullptr) by_tool = best_dig_group(*tool_caps, def->groups);
  if (!by_tool) {
    const ItemDef* hand = registry.find_item("");
    const bool hand_digs = hand != nullptr && hand->tool_caps &&
                           best_dig_group(*hand->tool_caps, def->groups).has_value();
    if (!hand_digs) return false;
  }

  if (def->can_dig) {
    const CanDigHook can_dig = def->can_dig;
    if (!can_dig(pos, digger)) return false;
  }

  const std::string tool_name = wielded.name();
  if (by_tool && digger != nullptr) {
    const ItemDef* item = wielded.definition(registry);
    if (item != nullptr && item->kind == ItemKind::tool) {
      const int wear = wear_of(*by_tool);
      if (wear > 0 && wielded.add_wear(wear, registry)) digger->set_wielded(wielded);
    }
  }

  hand_out_drops(server, drops_of(server, current.name, tool_name), digger, pos);

  const NodeMeta old_meta = map.meta(pos).snapshot();
  map.remove_node(pos);
  actions_detail::play_node_sound(server, def->sounds.dug, pos);
  if (def->after_dug) {
    const AfterDugHook hook = def->after_dug;
    hook(pos, current, old_meta, digger);
  }
  static_cast<void>(check_falling(server, pos));
  return true;
}

std::vector<std::string> drops_of(Server& server, std::string_view name,
                                  std::string_view /*tool_name*/) {
  const NodeDef* def = server.registry().find_node(name);
  if (def == nullptr) return {};
  const DropSpec& drop = def->drop;
  switch (drop.kind) {
    case DropSpec::Kind::itself:
      return {def->name};
    case DropSpec::Kind::nothing:
      return {};
    case DropSpec::Kind::item:
      return {drop.item};
    case DropSpec::Kind::table:
      break;
  }
  std::vector<std::string> items;
  Random& random = server.env().random();
  int paid = 0;
  for (const DropEntry& entry : drop.entries) {
    if (drop.max_items > 0 && paid >= drop.max_items) break;
    if (entry.rarity > 1 && !random.one_in(entry.rarity)) continue;
    items.insert(items.end(), entry.items.begin(), entry.items.end());
    ++paid;
  }
  return items;
}

}  // namespace engine
