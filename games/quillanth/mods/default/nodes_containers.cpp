/*
 * Gives the chest, locked chest, bookshelf and sign their behaviour. register_containers passes
 * their rows to register_row, which calls the row's install function, and that fills the NodeDef
 * with hooks. When a node is built, its construct hook writes the metadata and, for the
 * containers, sizes the inventory; later hooks look that state up again by position. The allow and
 * can_dig hooks decide what may happen, and the after_move, after_put and after_take hooks only
 * log it. The hooks hold references to the server or the script environment, so both must outlive
 * the registered nodes.
 */
#include "default/nodes_containers.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "default/nodes_local.hpp"
#include "engine/chat.hpp"
#include "engine/form.hpp"
#include "engine/items.hpp"
#include "engine/log.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

using engine::NodePos;
using engine::Player;
using engine::Server;

// Must equal the grid the forms draw: 8 by 4 is 32 here, and 8 by 2 is 16 for the bookshelf. A
// size changed on one side only leaves slots without a place in the form, or places without a
// slot.
constexpr int chest_slots = 32;
constexpr int bookshelf_slots = 16;

// Size, prefixes, the node's list, the player's hotbar row and three main rows below it, and
// the hotbar backgrounds under the hotbar row.
std::string container_form(const DefaultTable& table, const std::string& size,
                           const std::string& own_list, double hotbar_y, double main_y) {
  // The hotbar is slots 0 to 7 of the player's main list; the second list starts at index 8 and
  // shows 8 by 3 more, up to slot 31.
  return "size[" + size + "]" + table.gui_bg + table.gui_bg_img + table.gui_slots + own_list +
         "list[current_player;main;0," + engine::num_to_string(hotbar_y) + ";8,1;]" +
         "list[current_player;main;0," + engine::num_to_string(main_y) + ";8,3;8]" +
         table.get_hotbar_bg(0, hotbar_y);
}

void log_action(Server& server, const Player& player, const std::string& what, const NodePos& pos) {
  server.log().action(player.player_name() + what + engine::pos_text(pos));
}

[[nodiscard]] bool list_empty(Server& server, const NodePos& pos, const std::string& list) {
  const engine::Inventory* inv = server.map().meta(pos).inventory();
  // No inventory counts as empty, so it does not stop a node from being dug; shelf_slot_empty
  // answers the other way round and lets nothing in.
  return inv == nullptr || inv->is_empty(list);
}

// Chest.

void construct_chest(Server& server, const std::string& form, const NodePos& pos) {
  engine::MetaHandle meta = server.map().meta(pos);
  // The form is stored with the node when it is built, so a later change of layout does not by
  // itself reach chests already standing.
  meta.set_text("formspec", form);
  meta.set_text("infotext", "Chest");
  if (engine::Inventory* inv = meta.inventory()) inv->set_size("main", chest_slots);
}

void install_chest(engine::ScriptEnv& env, engine::NodeDef& def) {
  Server& server = *env.server();
  // The form is built once at load and held by value in the closure. One text can serve all chests
  // because it names no position.
  def.constructed = [&server, form = chest_formspec(default_table(env))](const NodePos& pos) {
    construct_chest(server, form, pos);
  };
  // Digging waits until the chest is empty, so its contents are not lost with the node.
  def.can_dig = [&server](const NodePos& pos, Player*) { return list_empty(server, pos, "main"); };
  def.after_move = [&server](const NodePos& pos, const std::string&, int, const std::string&, int,
                             int, Player& player) {
    log_action(server, player, " moves stuff in chest at ", pos);
  };
  def.after_put = [&server](const NodePos& pos, const std::string&, int, const engine::ItemStack&,
                            Player& player) {
    log_action(server, player, " moves stuff to chest at ", pos);
  };
  def.after_take = [&server](const NodePos& pos, const std::string&, int, const engine::ItemStack&,
                             Player& player) {
    log_action(server, player, " takes stuff from chest at ", pos);
  };
}

// Locked chest.

void construct_locked_chest(Server& server, const NodePos& pos) {
  // No formspec is set here; the form comes from show_locked_chest. The empty owner matches no
  // named player, so the chest stays shut until set_locked_chest_owner has run.
  engine::MetaHandle meta = server.map().meta(pos);
  meta.set_text("infotext", "Locked Chest");
  meta.set_text("owner", "");
  if (engine::Inventory* inv = meta.inventory()) inv->set_size("main", chest_slots);
}

// Has to run after construct_locked_chest, which would wipe the owner again. A null placer leaves
// the owner blank and the text as Locked Chest (owned by ).
bool set_locked_chest_owner(Server& server, const NodePos& pos, const Player* placer) {
  engine::MetaHandle meta = server.map().meta(pos);
  meta.set_text("owner", placer != nullptr ? placer->player_name() : "");
  meta.set_text("infotext", "Locked Chest (owned by " + meta.text("owner") + ")");
  return false;
}

// Only the owner sees the form; anyone else's click is taken all the same, so a block in a
// stranger's hand is not placed against the chest.
void show_locked_chest(engine::ScriptEnv& env, const NodePos& pos, Player* clicker) {
  Server& server = *env.server();
  if (clicker == nullptr || !has_locked_chest_privilege(server.map().meta(pos), clicker)) return;
  server.show_node_form(*clicker, pos, locked_chest_form_name,
                        get_locked_chest_formspec(default_table(env), pos));
}

void install_locked_chest(engine::ScriptEnv& env, engine::NodeDef& def) {
  Server& server = *env.server();
  // Captured by copy in the hooks below, since this local is gone when the function returns. The
  // copy holds only the server reference, and the owner is read afresh on each call.
  auto owns = [&server](const NodePos& pos, const Player* player) {
    return has_locked_chest_privilege(server.map().meta(pos), player);
  };
  def.constructed = [&server](const NodePos& pos) { construct_locked_chest(server, pos); };
  def.after_placed = [&server](const NodePos& pos, Player* placer, const engine::ItemStack&,
                               const engine::PointedThing&) {
    return set_locked_chest_owner(server, pos, placer);
  };
  def.on_rightclick = [&env](const NodePos& pos, const engine::Node&, Player* clicker,
                             const engine::ItemStack&,
                             const engine::PointedThing&) -> std::optional<engine::ItemStack> {
    show_locked_chest(env, pos, clicker);
    return std::nullopt;
  };
  def.can_dig = [&server, owns](const NodePos& pos, Player* player) {
    // The owner too must empty the chest first, and an empty chest still resists everyone else.
    return list_empty(server, pos, "main") && owns(pos, player);
  };
  // This hook and allow_stack answer with how many items may go: for 12 items the owner gets 12,
  // anyone else 0. They test the owner themselves and do not rely on the form having been shown
  // only to the owner.
  def.allow_move = [owns](const NodePos& pos, const std::string&, int, const std::string&, int,
                          int count, Player& player) { return owns(pos, &player) ? count : 0; };
  const auto allow_stack = [owns](const NodePos& pos, const std::string&, int,
                                  const engine::ItemStack& stack, Player& player) {
    return owns(pos, &player) ? stack.count() : 0;
  };
  def.allow_put = allow_stack;
  def.allow_take = allow_stack;
  def.after_put = [&server](const NodePos& pos, const std::string&, int, const engine::ItemStack&,
                            Player& player) {
    log_action(server, player, " moves stuff to locked chest at ", pos);
  };
  def.after_take = [&server](const NodePos& pos, const std::string&, int, const engine::ItemStack&,
                             Player& player) {
    log_action(server, player, " takes stuff from locked chest at ", pos);
  };
}

// Bookshelf.

void construct_bookshelf(Server& server, const std::string& form, const NodePos& pos) {
  engine::MetaHandle meta = server.map().meta(pos);
  meta.set_text("formspec", form);
  if (engine::Inventory* inv = meta.inventory()) inv->set_size("books", bookshelf_slots);
}

[[nodiscard]] bool shelf_slot_empty(Server& server, const NodePos& pos, const std::string& list,
                                    int index) {
  const engine::Inventory* inv = server.map().meta(pos).inventory();
  // The index is checked before the stack is read: with 16 slots, 0 to 15 pass and -1 or 16 is
  // refused.
  return inv != nullptr && index >= 0 && index < inv->size(list) && inv->stack(list, index).empty();
}

// One book into an empty slot, any item of group book.
int allow_bookshelf_put(Server& server, const NodePos& pos, const std::string& list, int index,
                        const engine::ItemStack& stack) {
  if (list != "books" || server.registry().group_rating(stack.name(), "book") == 0) return 0;
  // The answer is 1 whatever the size of the stack: five books offered to empty slot 3 put in one,
  // and a second try at slot 3 gets 0.
  return shelf_slot_empty(server, pos, list, index) ? 1 : 0;
}

// Inside the shelf only the base book moves, one to an empty slot.
int allow_bookshelf_move(Server& server, const NodePos& pos, const std::string& from_list,
                         int from_index, const std::string& to_list, int to_index) {
  if (to_list != "books") return 0;
  const engine::Inventory* inv = server.map().meta(pos).inventory();
  // Stricter than the put: another item of group book may be put in but then not moved about. A
  // book dropped on its own slot is refused too, as that slot is not empty.
  if (inv == nullptr || inv->stack(from_list, from_index).name() != "default:book") return 0;
  return shelf_slot_empty(server, pos, to_list, to_index) ? 1 : 0;
}

void install_bookshelf(engine::ScriptEnv& env, engine::NodeDef& def) {
  Server& server = *env.server();
  def.constructed = [&server, form = bookshelf_formspec(default_table(env))](const NodePos& pos) {
    construct_bookshelf(server, form, pos);
  };
  def.can_dig = [&server](const NodePos& pos, Player*) { return list_empty(server, pos, "books"); };
  def.allow_put = [&server](const NodePos& pos, const std::string& list, int index,
                            const engine::ItemStack& stack, Player&) {
    return allow_bookshelf_put(server, pos, list, index, stack);
  };
  def.allow_move = [&server](const NodePos& pos, const std::string& from_list, int from_index,
                             const std::string& to_list, int to_index, int, Player&) {
    return allow_bookshelf_move(server, pos, from_list, from_index, to_list, to_index);
  };
  def.after_move = [&server](const NodePos& pos, const std::string&, int, const std::string&, int,
                             int, Player& player) {
    log_action(server, player, " moves stuff in bookshelf at ", pos);
  };
  def.after_put = [&server](const NodePos& pos, const std::string&, int, const engine::ItemStack&,
                            Player& player) {
    log_action(server, player, " moves stuff to bookshelf at ", pos);
  };
  def.after_take = [&server](const NodePos& pos, const std::string&, int, const engine::ItemStack&,
                             Player& player) {
    log_action(server, player, " takes stuff from bookshelf at ", pos);
  };
}

// Sign.

// The engine fills ${text} from the metadata when it shows the form.
constexpr const char* sign_form = "field[text;;${text}]";

void construct_sign(Server& server, const NodePos& pos) {
  engine::MetaHandle meta = server.map().meta(pos);
  meta.set_text("formspec", sign_form);
  // The same text write_sign makes of an empty string, so a new sign and a blanked one look alike.
  meta.set_text("infotext", "\"\"");
}

// The text is stored and shown as sent; only the log line escapes control characters, so a
// line break in it cannot forge a second log line.
void write_sign(Server& server, const NodePos& pos, const engine::Fields& fields,
                const Player& sender) {
  const std::string& name = sender.player_name();
  // Comes before anything is logged or stored, so a refused writer leaves the sign untouched and
  // only the violation is reported.
  if (server.map().is_protected(pos, name)) {
    server.map().report_violation(pos, name);
    return;
  }
  const std::optional<std::string> text = fields.get("text");
  // A form sent without the field changes nothing, whereas a field sent empty blanks the sign.
  if (!text) return;
  server.log().action(name + " wrote \"" + engine::escape_control_chars(*text) + "\" to sign at " +
                      engine::pos_text(pos));
  engine::MetaHandle meta = server.map().meta(pos);
  meta.set_text("text", *text);
  meta.set_text("infotext", "\"" + *text + "\"");
}

void install_sign(engine::ScriptEnv& env, engine::NodeDef& def) {
  Server& server = *env.server();
  def.constructed = [&server](const NodePos& pos) { construct_sign(server, pos); };
  def.form_action = [&server](const NodePos& pos, const std::string&, const engine::Fields& fields,
                              Player& sender) { write_sign(server, pos, fields, sender); };
}

std::vector<engine::Tile> chest_tiles(const char* front) {
  // The sixth tile is the front, the only one that differs between the two chests.
  return {"default_chest_top.png",  "default_chest_top.png",  "default_chest_side.png",
          "default_chest_side.png", "default_chest_side.png", front};
}

// The sign is a thin board, one box per mounting; the wall box is for the wall on the
// negative x side, and the engine turns it for the others.
const engine::BoxShape sign_boxes{
    .kind = engine::BoxShape::Kind::wall_mounted,
    .ceiling = engine::Box{-0.4375, 0.4375, -0.3125, 0.4375, 0.5, 0.3125},
    .floor = engine::Box{-0.4375, -0.5, -0.3125, 0.4375, -0.4375, 0.3125},
    .wall = engine::Box{-0.5, -0.3125, -0.4375, -0.4375, 0.3125, 0.4375},
};

// The rows: what a container looks like, and the function that gives it its behaviour.
std::vector<NodeRow> container_rows() {
  // The sign uses sign_boxes both to draw and to pick, so what is seen is what is hit: 7/8 by 5/8
  // and 1/16 thick. A row's hooks come from its install pointer; without it the node would
  // register with its looks but none of the behaviour above.
  return {
      {.name = "default:chest",
       .description = "Chest",
       .tiles = chest_tiles("default_chest_front.png"),
       .param2 = engine::Param2Use::facing,
       .cave_proof = true,
       .groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}},
       .sounds = Sounds::wood,
       .old_simple_facing = true,
       .install = &install_chest},
      {.name = "default:chest_locked",
       .description = "Locked Chest",
       .tiles = chest_tiles("default_chest_lock.png"),
       .param2 = engine::Param2Use::facing,
       .cave_proof = true,
       .groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}},
       .sounds = Sounds::wood,
       .old_simple_facing = true,
       .install = &install_locked_chest},
      {.name = "default:bookshelf",
       .description = "Bookshelf",
       .tiles = {"default_wood.png", "default_wood.png", "default_bookshelf.png"},
       .cave_proof = true,
       .groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}},
       .sounds = Sounds::wood,
       .install = &install_bookshelf},
      {.name = "default:sign_wall",
       .description = "Sign",
       .tiles = {"default_sign.png"},
       .inventory_image = "default_sign_wall.png",
       .drawtype = engine::DrawType::boxes,
       .boxes = sign_boxes,
       .lit = true,
       .sunlight_through = true,
       .param2 = engine::Param2Use::wall_mounted,
       .solid = false,
       .cave_proof = true,
       .pick_box = sign_boxes,
       .groups = {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}},
       .sounds = Sounds::plain,
       .old_wall_mounting = true,
       .install = &install_sign},
  };
}

}  // namespace

std::string chest_formspec(const DefaultTable& table) {
  // The grid of four rows starts at 0.3 and ends above the hotbar at 4.85. The bookshelf has two
  // rows fewer, so its height and both offsets are 2 less: 7, 2.85 and 4.08.
  return container_form(table, "8,9", "list[current_name;main;0,0.3;8,4;]", 4.85, 6.08);
}

std::string get_locked_chest_formspec(const DefaultTable& table, const NodePos& pos) {
  // Names the node by position, so this text is made afresh for each node: 3, -1, 20 gives
  // nodemeta:3,-1,20.
  const std::string location = "nodemeta:" + std::to_string(pos.x) + "," + std::to_string(pos.y) +
                               "," + std::to_string(pos.z);
  return container_form(table, "8,9", "list[" + location + ";main;0,0.3;8,4;]", 4.85, 6.08);
}

std::string bookshelf_formspec(const DefaultTable& table) {
  return container_form(table, "8,7", "list[context;books;0,0.3;8,2;]", 2.85, 4.08);
}

bool has_locked_chest_privilege(const engine::MetaHandle& meta, const Player* player) {
  // A null player never has the privilege, so the can_dig hook can pass its player on unchecked.
  return player != nullptr && player->player_name() == meta.text("owner");
}

void register_containers(engine::ScriptEnv& env) {
  ENGINE_ASSERT(env.server() != nullptr);
  // The loop keeps the returned vector alive until it ends; the hooks made from it do not refer
  // back to the rows.
  for (const NodeRow& row : container_rows()) register_row(env, row);
}

}  // namespace quillanth::default_
