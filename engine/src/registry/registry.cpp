/*
 * Holds the definitions of nodes, items, entities and node actions, and maps content names to
 * numeric ids. Each definition goes into a store, while the name maps and lists keep pointers into
 * that store. Lookups by name try the exact name before following aliases. Lookups by id go
 * through a cache of node pointers, which changes to items and aliases mark dirty and the next
 * lookup rebuilds.
 */
#include "engine/registry.hpp"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// Alias chains longer than this are treated as broken (a cycle) and resolve to where they
// stopped.
constexpr int max_alias_depth = 16;

// Doubles as the name of the registered placeholder node and as the text returned for ids that
// have no name.
const std::string unknown_name = "unknown";

bool has_whitespace(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// Removes the pointer from a list and keeps the order of the rest; a pointer that is not in the
// list changes nothing.
template <class T>
void erase_from(std::vector<const T*>& list, const T* def) {
  list.erase(std::remove(list.begin(), list.end(), def), list.end());
}

NodeDef air_def() {
  return NodeDef{
      .description = "Air",
      .groups = {{"not_in_creative_inventory", 1}},
      .drawtype = DrawType::none,
      .lit = true,
      .sunlight_through = true,
      .solid = false,
      .replaceable = true,
      .pointable = false,
      .diggable = false,
      .drop = DropSpec::nothing(),
  };
}

// Not solid here, yet objects still collide with it: cell_blocks tests for content_ignore before
// it looks at a definition.
NodeDef ignore_def() {
  return NodeDef{
      .description = "Ignore",
      .groups = {{"not_in_creative_inventory", 1}},
      .drawtype = DrawType::none,
      .solid = false,
      .pointable = false,
      .diggable = false,
      .drop = DropSpec::nothing(),
  };
}

NodeDef unknown_def() {
  return NodeDef{
      .description = "Unknown Item",
      .inventory_image = "unknown_item.png",
      .groups = {{"not_in_creative_inventory", 1}},
      .tiles = {"unknown_node.png"},
  };
}

// Builds the item that stands for a node in inventories. The fields are copied, groups included,
// which is how group_rating can answer for nodes by looking only at items.
ItemDef item_of_node(const NodeDef& node) {
  return ItemDef{
      .kind = ItemKind::node,
      .name = node.name,
      .description = node.description,
      .inventory_image = node.inventory_image,
      .wield_image = node.wield_image,
      .groups = node.groups,
      .stack_limit = node.stack_limit,
      .place_action = node.place_action,
      .use_action = node.use_action,
      .extra = node.extra,
  };
}

}  // namespace

DropSpec DropSpec::text(std::string item_text) {
  // Blank text means no drop. The trimmed form serves only this test; the text is stored as given,
  // surrounding spaces included.
  if (trim(item_text).empty()) return nothing();
  return {.kind = Kind::item, .item = std::move(item_text)};
}

DropSpec DropSpec::table(int max_items, std::vector<DropEntry> entries) {
  return {.kind = Kind::table, .max_items = max_items, .entries = std::move(entries)};
}

Registry::Registry() {
  // Fixed ids first, so the map can rely on them before anything else is named.
  content_id("air");
  // Ids are handed out in order of first request, so moving these two calls or putting another
  // before them would change the fixed ids.
  content_id("ignore");

  Status status = register_node("air", air_def());
  ENGINE_ASSERT(status.ok());
  status = register_node("ignore", ignore_def());
  ENGINE_ASSERT(status.ok());
  status = register_node(unknown_name, unknown_def());
  ENGINE_ASSERT(status.ok());

  // The hand: the item with the empty name, so the name check is bypassed.
  add_item(ItemDef{.kind = ItemKind::none, .groups = {{"not_in_creative_inventory", 1}}});
}

// Refuses names that are empty, contain whitespace, are taken or are forced aliases. An ordinary
// alias does not block registration: the new item then hides it, because lookups prefer a real
// item.
Status Registry::check_new_item_name(const std::string& name) const {
  if (name.empty()) return Status::failure("Item name must not be empty");
  if (has_whitespace(name)) {
    return Status::failure("Item name \"" + name + "\" must not contain whitespace");
  }
  if (items_.contains(name)) {
    return Status::failure("Item \"" + name + "\" is already registered");
  }
  if (forced_.contains(name)) {
    // The find cannot miss, since register_forced_alias puts every forced name into aliases_ too
    // and nothing here removes aliases.
    return Status::failure("Item \"" + name + "\" is a forced alias of \"" +
                           aliases_.find(name)->second + "\" and cannot be registered");
  }
  return Status::success();
}

// Stores the definition and indexes it without checking the name, so callers check first. The
// pointers kept here require that the store does not move its elements as it grows.
const ItemDef* Registry::add_item(ItemDef def) {
  ItemDef& stored = item_store_.emplace_back(std::move(def));
  items_[stored.name] = &stored;
  item_list_.push_back(&stored);
  if (stored.kind == ItemKind::craft) craft_list_.push_back(&stored);
  if (stored.kind == ItemKind::tool) tool_list_.push_back(&stored);
  // A name may have received an id before its node was registered, leaving a null entry in the
  // cache.
  id_defs_dirty_ = true;
  ++revision_;
  return &stored;
}

// Adds the node and its matching item under one name. The check comes before any change, so a
// refused name leaves the registry as it was.
Status Registry::register_node(std::string name, NodeDef def) {
  if (Status status = check_new_item_name(name); !status) return status;
  def.name = name;
  // A limit of zero or less becomes 1.
  def.stack_limit = std::max(1, def.stack_limit);
  const NodeDef& stored = node_store_.emplace_back(std::move(def));
  nodes_[name] = &stored;
  node_list_.push_back(&stored);
  add_item(item_of_node(stored));
  return Status::success();
}

Status Registry::register_craft_item(std::string name, ItemDef def) {
  if (Status status = check_new_item_name(name); !status) return status;
  def.kind = ItemKind::craft;
  def.name = std::move(name);
  def.stack_limit = std::max(1, def.stack_limit);
  add_item(std::move(def));
  return Status::success();
}

Status Registry::register_tool(std::string name, ItemDef def) {
  if (Status status = check_new_item_name(name); !status) return status;
  def.kind = ItemKind::tool;
  def.name = std::move(name);
  def.stack_limit = 1;
  add_item(std::move(def));
  return Status::success();
}

void Registry::set_hand_tool_caps(ToolCaps caps) {
  auto hand = items_.find(std::string_view{});
  ENGINE_ASSERT(hand != items_.end());
  hand->second->tool_caps = std::move(caps);
}

// The target need not exist yet, since aliases are resolved at lookup. Registering the same
// ordinary alias again replaces its target.
Status Registry::register_alias(std::string alias, std::string target) {
  if (alias.empty() || alias == target) {
    return Status::failure("Alias \"" + alias + "\" ignored: it must name something else");
  }
  if (items_.contains(alias)) {
    return Status::failure("Alias \"" + alias + "\" ignored: an item of that name is registered");
  }
  if (forced_.contains(alias)) {
    return Status::failure("Alias \"" + alias + "\" ignored: it is a forced alias");
  }
  aliases_[std::move(alias)] = std::move(target);
  id_defs_dirty_ = true;
  ++revision_;
  return Status::success();
}

Status Registry::register_forced_alias(std::string alias, std::string target) {
  if (alias.empty() || alias == target) {
    return Status::failure("Forced alias \"" + alias + "\" ignored: it must name something else");
  }
  // A registered item takes precedence over an alias, so one left in place would keep the forced
  // alias from taking effect.
  unregister(alias);
  forced_.insert(alias);
  aliases_[std::move(alias)] = std::move(target);
  id_defs_dirty_ = true;
  ++revision_;
  return Status::success();
}

// Takes the name out of the maps and lists but leaves the definition in its store, so pointers
// handed out earlier still refer to an existing object. Ids given to the name stay assigned, and
// an unknown name is harmless.
void Registry::unregister(const std::string& name) {
  if (auto node = nodes_.find(name); node != nodes_.end()) {
    erase_from(node_list_, node->second);
    nodes_.erase(node);
  }
  if (auto item = items_.find(name); item != items_.end()) {
    const ItemDef* def = item->second;
    erase_from(item_list_, def);
    erase_from(craft_list_, def);
    erase_from(tool_list_, def);
    items_.erase(item);
  }
  id_defs_dirty_ = true;
  ++revision_;
}

// Follows aliases until it reaches a registered item or a name with no alias. With a -> b -> c and
// b registered, a resolves to b. The result need not be registered, so callers look it up again.
std::string Registry::resolve_alias(std::string_view name) const {
  std::string current(name);
  for (int depth = 0; depth < max_alias_depth; ++depth) {
    // The few aliases first: most names are none, and then the many items need no lookup.
    auto alias = aliases_.find(current);
    if (alias == aliases_.end() || items_.contains(current)) break;
    current = alias->second;
  }
  return current;
}

bool Registry::is_alias(std::string_view name) const {
  return !items_.contains(name) && aliases_.contains(name);
}

const NodeDef* Registry::find_node(std::string_view name) const {
  if (auto node = nodes_.find(name); node != nodes_.end()) return node->second;
  if (items_.contains(name)) return nullptr;  // a craft item or tool of that name
  auto node = nodes_.find(resolve_alias(name));
  return node == nodes_.end() ? nullptr : node->second;
}

const ItemDef* Registry::find_item(std::string_view name) const {
  if (auto item = items_.find(name); item != items_.end()) return item->second;
  auto item = items_.find(resolve_alias(name));
  return item == items_.end() ? nullptr : item->second;
}

// Gives 0 both for an unknown item and for an item outside the group, so the two cannot be told
// apart.
int Registry::group_rating(std::string_view name, std::string_view group) const {
  const ItemDef* def = find_item(name);
  if (def == nullptr) return 0;
  auto rating = def->groups.find(std::string(group));
  return rating == def->groups.end() ? 0 : rating->second;
}

Status Registry::register_entity(std::string name, EntityDef def) {
  if (name.empty()) return Status::failure("Entity name must not be empty");
  if (entities_.contains(name)) {
    return Status::failure("Entity \"" + name + "\" is already registered");
  }
  if (!def.factory) return Status::failure("Entity \"" + name + "\" has no logic factory");
  def.name = name;
  const EntityDef& stored = entity_store_.emplace_back(std::move(def));
  entities_[std::move(name)] = &stored;
  entity_list_.push_back(&stored);
  return Status::success();
}

const EntityDef* Registry::find_entity(std::string_view name) const {
  auto entity = entities_.find(name);
  return entity == entities_.end() ? nullptr : entity->second;
}

Status Registry::register_node_action(NodeActionDef def) {
  const std::string what = def.label.empty() ? "Node action" : "Node action \"" + def.label + "\"";
  if (def.nodes.empty()) return Status::failure(what + " names no nodes");
  if (!def.action) return Status::failure(what + " has no action");
  // Written this way round, the test would also refuse a NaN, which "interval <= 0" would let
  // through.
  if (!(def.interval > 0)) return Status::failure(what + " needs an interval above 0");
  if (def.chance < 1) return Status::failure(what + " needs a chance of at least 1");
  node_actions_.push_back(std::move(def));
  return Status::success();
}

// Returns the id of a name, assigning the next free one on first use. Aliases are not resolved
// here: an alias and its target get separate ids, whose cached definitions lead to the same node.
ContentId Registry::content_id(std::string_view name) {
  if (auto id = ids_.find(name); id != ids_.end()) return id->second;
  constexpr std::size_t id_count = std::size_t{1} << 16;
  // Ids run from 0 to 65535. Once they are used up, new names share the id of the unknown node, or
  // that of ignore if the unknown node was given none.
  if (id_names_.size() >= id_count) {
    auto unknown = ids_.find(unknown_name);
    return unknown == ids_.end() ? content_ignore : unknown->second;
  }
  const auto id = static_cast<ContentId>(id_names_.size());
  id_names_.emplace_back(name);
  ids_.emplace(std::string(name), id);
  // Keeps a valid cache the same length as id_names_. A dirty cache is left alone, as the rebuild
  // covers the new name.
  if (!id_defs_dirty_) id_defs_.push_back(find_node(name));
  return id;
}

// Unlike content_id, this does not assign an id to a new name.
std::optional<ContentId> Registry::find_content_id(std::string_view name) const {
  auto id = ids_.find(name);
  if (id == ids_.end()) return std::nullopt;
  return id->second;
}

const std::string& Registry::content_name(ContentId id) const {
  return id < id_names_.size() ? id_names_[id] : unknown_name;
}

// Rebuilds the cache with one entry per id, null where the name leads to no node. Being lazy, it
// runs once after a batch of registrations instead of once for each.
void Registry::refresh_id_defs() const {
  id_defs_.clear();
  id_defs_.reserve(id_names_.size());
  for (const std::string& name : id_names_) id_defs_.push_back(find_node(name));
  id_defs_dirty_ = false;
}

// Null means either an id not yet assigned or a name without a node, and callers must handle it.
// Though const, the call may rewrite the cache.
const NodeDef* Registry::node_by_id(ContentId id) const {
  if (id_defs_dirty_) refresh_id_defs();
  return id < id_defs_.size() ? id_defs_[id] : nullptr;
}

}  // namespace engine
