// The game's registries: nodes, craft items, tools, aliases, entity kinds, periodic node
// actions, the recipe store, and the table of content ids the map stores.
//
// Guarantees:
// - Every listing (nodes(), items(), craft_items(), tools(), entity_kinds(), node_actions())
//   is in registration order, built-ins first: "air", "ignore", "unknown", then the hand.
// - A registered definition never moves: its address stays valid for the registry's life,
//   also after a forced alias unregisters it (it is then no longer found or listed).
// - Registering a name twice is refused with a Status the caller logs; nothing is
//   overwritten.
// - Lookups by name go through aliases: a registered name finds itself, an alias finds its
//   target's definition, anything else finds nothing.
// - Content ids are stable for the registry's life: "air" is 0, "ignore" is 1, every other
//   name gets the next free id the first time it is asked for.
//
// A node definition is also an item: register_node stores the NodeDef and, from its item
// fields (description, images, groups, stack limit, place and use actions, extra), an ItemDef
// of kind node under the same name, so find_item and items() see nodes too.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/craft.hpp"
#include "engine/entity.hpp"
#include "engine/form.hpp"
#include "engine/items.hpp"
#include "engine/vec.hpp"

namespace engine {

class Player;
class ObjectHandle;
class NodeMeta;

// One cell of the map.
struct Node {
  std::string name = "air";
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
  friend bool operator==(const Node&, const Node&) = default;
};

// What a player points at.
struct PointedThing {
  enum class Type { none, node, object };
  Type type = Type::none;
  NodePos under{};                 // the pointed node
  NodePos above{};                 // the free node on the pointed face
  ObjectHandle* object = nullptr;  // for Type::object
};

// Group name -> whole-number rating; a missing group counts as 0.
using Groups = std::map<std::string, int>;

struct SoundSpec {
  std::string name{};
  double gain = 1.0;
  friend bool operator==(const SoundSpec&, const SoundSpec&) = default;
};

// The node_sounds record; an absent sound is silent.
struct NodeSounds {
  std::optional<SoundSpec> footstep{};
  std::optional<SoundSpec> dig{};
  std::optional<SoundSpec> dug{};
  std::optional<SoundSpec> place{};
};

// Digging ability of a tool for one group.
struct DigGroupCaps {
  std::map<int, double> times{};  // group rating -> seconds
  int uses = 0;                   // 0 = wears nothing
  int max_level = 0;
};

struct ToolCaps {
  double full_punch_interval = 1.0;
  int max_drop_level = 0;
  std::map<std::string, DigGroupCaps> dig_groups{};
  std::map<std::string, int> damage_groups{};
};

enum class ItemKind { none, node, craft, tool };

// Replaces the default placing; returns what is left of the stack.
using PlaceAction =
    std::function<ItemStack(const ItemStack& stack, Player* placer, const PointedThing& pointed)>;
// Using the wielded item; nothing = leave the wielded stack as it is.
using UseAction = std::function<std::optional<ItemStack>(const ItemStack& stack, Player* user,
                                                         const PointedThing& pointed)>;

// A registered item: a node's item, a craft item, a tool, or the hand (kind none).
struct ItemDef {
  ItemKind kind = ItemKind::none;  // set by the registry
  std::string name{};              // set by the registry
  std::string description{};
  std::string inventory_image{};
  std::string wield_image{};
  Groups groups{};
  int stack_limit = ItemStack::default_stack_limit;  // tools: always 1
  std::optional<ToolCaps> tool_caps{};
  PlaceAction place_action{};
  UseAction use_action{};
  // Fields other mods read by name ("sounds", "on_refill", "wear_represents", ...); read them
  // with extra_field. "sounds" holds a std::vector<std::string> of sound names: the swings of
  // the item as a weapon, one drawn per swing.
  std::map<std::string, std::any> extra{};
};

// The extra field of a definition under key when it holds a T; nullptr when the field is
// absent or holds another type.
template <class T>
[[nodiscard]] const T* extra_field(const ItemDef& def, std::string_view key) {
  const auto it = def.extra.find(std::string(key));
  return it != def.extra.end() ? std::any_cast<T>(&it->second) : nullptr;
}

// A tile animation: vertical frames of frame_width x frame_height, looping over length s.
struct TileAnimation {
  int frame_width = 16;
  int frame_height = 16;
  double length = 1.0;
};

struct Tile {
  std::string name{};
  std::optional<TileAnimation> animation{};
  bool both_sides = false;  // drawn from both sides
  Tile() = default;
  Tile(std::string texture) : name(std::move(texture)) {}  // NOLINT(google-explicit-constructor)
  Tile(const char* texture) : name(texture) {}             // NOLINT(google-explicit-constructor)
  Tile(std::string texture, std::optional<TileAnimation> anim, bool both)
      : name(std::move(texture)), animation(anim), both_sides(both) {}
};

enum class DrawType {
  cube,
  plant,
  leaves,
  torch,
  flat,
  fence,
  glass,
  framed_glass,
  rail,
  boxes,
  liquid_source,
  flowing_liquid,
  flame,
  none,  // not drawn (air, ignore)
};

// How the second parameter is used.
enum class Param2Use { none, facing, wall_mounted, flow_level };

// min x, y, z, then max x, y, z, in node units around the node's centre.
using Box = std::array<double, 6>;

// A node's shape for drawing or picking: the full cube, fixed boxes, or boxes that depend on
// wall mounting (ceiling, floor, wall).
struct BoxShape {
  enum class Kind { regular, fixed, wall_mounted };
  Kind kind = Kind::regular;
  std::vector<Box> fixed{};
  std::optional<Box> ceiling{};
  std::optional<Box> floor{};
  std::optional<Box> wall{};
};

enum class LiquidForm { none, source, flowing };

struct LiquidDef {
  LiquidForm form = LiquidForm::none;
  std::string source{};   // name of the source node
  std::string flowing{};  // name of the flowing node
  int viscosity = 0;
  bool renewable = true;
  int range = 8;
};

// One entry of a drop table: these items, dropped with probability 1 in rarity.
struct DropEntry {
  std::vector<std::string> items{};
  int rarity = 1;
};

// What digging a node gives.
struct DropSpec {
  enum class Kind { itself, nothing, item, table };
  Kind kind = Kind::itself;
  std::string item{};                // Kind::item: item text with count
  int max_items = 0;                 // Kind::table: at most this many entries (0 = no limit)
  std::vector<DropEntry> entries{};  // Kind::table

  static DropSpec itself() { return {}; }
  static DropSpec nothing() { return {.kind = Kind::nothing}; }
  // An item text; "" means nothing.
  static DropSpec text(std::string item_text);
  static DropSpec table(int max_items, std::vector<DropEntry> entries);
};

// Node hooks. Inventory slot indices are 0-based. Player pointers are null when the action
// does not come from a player.
using PosHook = std::function<void(const NodePos& pos)>;
// true = do not take the item from the placer.
using AfterPlacedHook = std::function<bool(const NodePos& pos, Player* placer,
                                           const ItemStack& stack, const PointedThing& pointed)>;
using AfterDugHook = std::function<void(const NodePos& pos, const Node& old_node,
                                        const NodeMeta& old_meta, Player* digger)>;
using CanDigHook = std::function<bool(const NodePos& pos, Player* player)>;
// Returns the clicker's new wielded stack; nothing = leave it.
using RightclickHook =
    std::function<std::optional<ItemStack>(const NodePos& pos, const Node& node, Player* clicker,
                                           const ItemStack& stack, const PointedThing& pointed)>;
using PunchHook = std::function<void(const NodePos& pos, const Node& node, Player* puncher,
                                     const PointedThing& pointed)>;
using FormActionHook = std::function<void(const NodePos& pos, const std::string& formname,
                                          const Fields& fields, Player& sender)>;
// Returns how many items may move (0 refuses).
using AllowMoveHook =
    std::function<int(const NodePos& pos, const std::string& from_list, int from_index,
                      const std::string& to_list, int to_index, int count, Player& player)>;
using AllowStackHook = std::function<int(const NodePos& pos, const std::string& list, int index,
                                         const ItemStack& stack, Player& player)>;
using AfterMoveHook =
    std::function<void(const NodePos& pos, const std::string& from_list, int from_index,
                       const std::string& to_list, int to_index, int count, Player& player)>;
using AfterStackHook = std::function<void(const NodePos& pos, const std::string& list, int index,
                                          const ItemStack& stack, Player& player)>;
// true = run the timer again with the same timeout.
using TimerHook = std::function<bool(const NodePos& pos, double elapsed)>;

struct NodeDef {
  std::string name{};  // set by the registry

  // Item side (copied into the node's ItemDef).
  std::string description{};
  std::string inventory_image{};
  std::string wield_image{};
  Groups groups{};
  int stack_limit = ItemStack::default_stack_limit;
  PlaceAction place_action{};
  UseAction use_action{};
  std::map<std::string, std::any> extra{};

  // Look: stored, no behaviour.
  // Faces top, bottom, right, left, back, front; a shorter list repeats its last.
  std::vector<Tile> tiles{};
  std::vector<Tile> special_tiles{};
  DrawType drawtype = DrawType::cube;
  int sways = 0;  // 0 still; otherwise the kind of swaying
  double scale = 1.0;
  int opacity = 255;
  std::optional<std::string> view_tint{};  // colour seen from inside
  BoxShape boxes{};
  bool old_mineral_stone = false;
  bool old_wall_mounting = false;
  bool old_simple_facing = false;

  // Behaviour.
  bool lit = false;  // lets light in and passes it on
  Param2Use param2_use = Param2Use::none;
  bool sunlight_through = false;
  int light_source = 0;  // 0..14
  bool solid = true;
  bool replaceable = false;
  bool climbable = false;
  bool pointable = true;
  bool diggable = true;
  bool cave_proof = false;
  BoxShape pick_box{};
  LiquidDef liquid{};
  int drowning = 0;  // breath lost inside; 0 = none
  int damage_per_second = 0;
  DropSpec drop{};
  NodeSounds sounds{};

  // Hooks; an empty function means the engine's default.
  PosHook constructed{};
  PosHook destructed{};
  AfterPlacedHook after_placed{};
  AfterDugHook after_dug{};
  CanDigHook can_dig{};
  RightclickHook on_rightclick{};
  PunchHook on_punch{};
  FormActionHook form_action{};
  AllowMoveHook allow_move{};
  AllowStackHook allow_put{};
  AllowStackHook allow_take{};
  AfterMoveHook after_move{};
  AfterStackHook after_put{};
  AfterStackHook after_take{};
  TimerHook timer_action{};
};

// A periodic node action: every interval seconds, each loaded node matching `nodes` with a
// neighbour matching `neighbours` (any when empty) runs the action with probability 1 in
// chance. Entries are node names or "group:<name>".
struct NodeActionDef {
  std::string label{};  // for log lines; may be empty
  std::vector<std::string> nodes{};
  std::vector<std::string> neighbours{};
  double interval = 1.0;
  int chance = 1;
  std::function<void(const NodePos& pos, const Node& node, int objects_in_block,
                     int objects_in_wider_area)>
      action{};
};

// A 16-bit content id as the map stores it.
using ContentId = std::uint16_t;
inline constexpr ContentId content_air = 0;
inline constexpr ContentId content_ignore = 1;

class Registry {
 public:
  // Registers the built-ins: "air", "ignore", "unknown" and the hand.
  Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Refused for an empty name, a name with whitespace, a registered item name, or a forced
  // alias.
  Status register_node(std::string name, NodeDef def);
  Status register_craft_item(std::string name, ItemDef def);
  // Tools have stack limit 1 whatever the definition says.
  Status register_tool(std::string name, ItemDef def);
  // The hand's capabilities (the hand is registered with none).
  void set_hand_tool_caps(ToolCaps caps);

  // Ignored (with the reason as a failure) when alias names a registered item.
  Status register_alias(std::string alias, std::string target);
  // Unregisters any item or node of that name from every listing, then sets the alias.
  // Refused only for an empty alias or one naming itself.
  Status register_forced_alias(std::string alias, std::string target);
  // The target of an alias (following chains); the name itself when it is no alias.
  [[nodiscard]] std::string resolve_alias(std::string_view name) const;
  [[nodiscard]] bool is_alias(std::string_view name) const;

  // Through aliases; nullptr when none.
  [[nodiscard]] const NodeDef* find_node(std::string_view name) const;
  [[nodiscard]] const ItemDef* find_item(std::string_view name) const;
  // The item's group rating; 0 for a missing group or an unknown item.
  [[nodiscard]] int group_rating(std::string_view name, std::string_view group) const;

  // Refused for an empty name or a registered kind, or a definition without a factory.
  Status register_entity(std::string name, EntityDef def);
  [[nodiscard]] const EntityDef* find_entity(std::string_view name) const;

  // Refused without nodes, without an action, with interval <= 0 or chance < 1.
  Status register_node_action(NodeActionDef def);
  [[nodiscard]] const std::deque<NodeActionDef>& node_actions() const { return node_actions_; }

  // Read-only listings in registration order.
  [[nodiscard]] const std::vector<const NodeDef*>& nodes() const { return node_list_; }
  [[nodiscard]] const std::vector<const ItemDef*>& items() const { return item_list_; }
  [[nodiscard]] const std::vector<const ItemDef*>& craft_items() const { return craft_list_; }
  [[nodiscard]] const std::vector<const ItemDef*>& tools() const { return tool_list_; }
  [[nodiscard]] const std::vector<const EntityDef*>& entity_kinds() const { return entity_list_; }

  // The content id of a name as given (no alias resolution; callers resolve first),
  // assigned on first use. When all 65536 ids are taken, further names get the id of
  // "unknown".
  ContentId content_id(std::string_view name);
  // The id of a name that already has one.
  [[nodiscard]] std::optional<ContentId> find_content_id(std::string_view name) const;
  // The name of an assigned id; "unknown" for an id never assigned.
  [[nodiscard]] const std::string& content_name(ContentId id) const;
  // The node definition for an id (through aliases); nullptr when the name is no node.
  [[nodiscard]] const NodeDef* node_by_id(ContentId id) const;
  // Grows whenever a registration or an alias may change what a name resolves to, so a
  // caller may keep a resolved name while it stays the same.
  [[nodiscard]] std::uint64_t revision() const { return revision_; }

  // The native recipe store.
  [[nodiscard]] RecipeStore& recipes() { return recipes_; }
  [[nodiscard]] const RecipeStore& recipes() const { return recipes_; }

 private:
  [[nodiscard]] Status check_new_item_name(const std::string& name) const;
  const ItemDef* add_item(ItemDef def);
  void unregister(const std::string& name);
  void refresh_id_defs() const;

  // Owners; definitions never move.
  std::deque<NodeDef> node_store_{};
  std::deque<ItemDef> item_store_{};
  std::deque<EntityDef> entity_store_{};
  std::deque<NodeActionDef> node_actions_{};

  std::map<std::string, const NodeDef*, std::less<>> nodes_{};
  std::map<std::string, ItemDef*, std::less<>> items_{};
  std::map<std::string, const EntityDef*, std::less<>> entities_{};
  std::map<std::string, std::string, std::less<>> aliases_{};
  std::set<std::string, std::less<>> forced_{};  // alias names that are forced

  std::vector<const NodeDef*> node_list_{};
  std::vector<const ItemDef*> item_list_{};
  std::vector<const ItemDef*> craft_list_{};
  std::vector<const ItemDef*> tool_list_{};
  std::vector<const EntityDef*> entity_list_{};

  std::deque<std::string> id_names_{};  // a deque: content_name's references stay valid
  std::map<std::string, ContentId, std::less<>> ids_{};
  // node_by_id's cache, rebuilt after registrations and aliases change what names find.
  mutable std::vector<const NodeDef*> id_defs_{};
  mutable bool id_defs_dirty_ = true;
  std::uint64_t revision_ = 1;

  RecipeStore recipes_{};
};

}  // namespace engine
