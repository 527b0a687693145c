// The chest, locked chest, bookshelf and sign: their forms and metadata, who may do what with
// them, when they can be dug, and the action log lines they write.
#include <string>
#include <vector>

#include "default/nodes_containers.hpp"
#include "default_game.hpp"
#include "engine/actions.hpp"
#include "engine/chat.hpp"
#include "engine/items.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "sound_text.hpp"

namespace default_tests {
namespace {

using engine::InventorySlot;
using engine::ItemStack;
using engine::NodePos;
using quillanth::default_::bookshelf_formspec;
using quillanth::default_::chest_formspec;
using quillanth::default_::get_locked_chest_formspec;
using quillanth::default_::has_locked_chest_privilege;

// Serves both as an offset between neighbouring nodes and as the face pointed at: at - up is the
// node below the container, and the face up of that node is the one the container stands on.
constexpr NodePos up{0, 1, 0};

// Shared fixture for one container at a fixed position with stone beneath it. Several suites are
// aliases of this class, which gives them their own suite names while they keep the same helpers.
// The helpers look up the node, its metadata and its inventory at the moment of the call, so a
// test may replace the node between calls.
class Containers : public DefaultGame {
 protected:
  // The locked chest tests spell this position out as nodemeta:101,101,101, so origin has to stay
  // at those coordinates for their moves to reach the chest.
  static constexpr NodePos at = origin;

  // The stone is what place() points at, so it has to be there before a container is placed.
  Containers() { map().set_node(at - up, {.name = "default:stone"}); }

  // A player standing next to the container with a stack in the first slot.
  testkit::PlayerDriver join_near(const std::string& name, const std::string& item = "") {
    testkit::PlayerDriver driver = game_.join(name);
    driver.player().set_pos(engine::Vec3::of(at + NodePos{1, 0, 0}));
    // Slot 0 is also the wielded slot: the locked chest test reads bert's stack back through
    // wielded(). An empty item string leaves the inventory as joining made it.
    if (!item.empty()) driver.player().inventory().set_stack("main", 0, parse(item));
    return driver;
  }

  // The result is unwrapped without a branch for failure, so callers pass item strings that are
  // known to parse.
  [[nodiscard]] ItemStack parse(const std::string& text) {
    return ItemStack::parse(registry(), text).value();
  }

  // The placing a player's client asks for: on top of the stone below.
  engine::PlaceResult place(const std::string& item, engine::Player* placer) {
    // Pointing at the top face of the stone gives (at - up) + up = at as the target. This runs the
    // engine's placing with a placer, whereas set_node has no player to pass on; the owner of a
    // locked chest depends on that difference.
    return engine::place_node_item(server(), ItemStack(item, 1), placer,
                                   engine::pointed_node_face(at - up, up));
  }

  engine::Status rightclick(testkit::PlayerDriver& driver) {
    // The click goes to the container's top face, so a block placed by it would end up at at + up.
    // The locked chest test checks that this position stays air.
    return engine::rightclick_node(server(), driver.player(), engine::pointed_node_face(at, up));
  }

  // This yields the text alone. Where a test cares whether the key exists at all, it asks fields()
  // instead.
  [[nodiscard]] std::string meta_text(const std::string& key) { return map().meta(at).text(key); }

  // Expects a node with metadata inventory at the position. A sign qualifies too: its inventory
  // exists but has no lists. The check is an EXPECT because a fatal gtest assertion cannot be used
  // in a function that returns a value.
  [[nodiscard]] engine::Inventory& node_inventory() {
    engine::Inventory* inv = map().meta(at).inventory();
    EXPECT_NE(inv, nullptr);
    return *inv;
  }

  // The log lines the containers write, leaving out joins and the like.
  [[nodiscard]] std::vector<std::string> container_log() const {
    std::vector<std::string> lines;
    for (const std::string& line : game_.log_lines(engine::LogLevel::action)) {
      // Inventory lines say "moves stuff" or "takes stuff" and sign lines say "wrote", so these
      // two words select them. A container message worded without either would be dropped here,
      // and the tests that expect an empty log would not notice it. The order of the log is kept,
      // so comparisons check the sequence as well.
      if (engine::contains_text(line, " stuff ") || engine::contains_text(line, " wrote ")) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  [[nodiscard]] static std::string where() { return engine::pos_text(at); }

  // The location current_player means whoever makes the move, so own(0) is anna's first slot in
  // anna.move and bert's in bert.move. Indices start at 0.
  static InventorySlot own(int index) { return {"current_player", "main", index}; }
};

using ContainerForms = Containers;

TEST_F(ContainerForms, FollowTheirElementTables) {
  // These pieces are read from the mod's table, so the test pins their place and order in the
  // form, not their content.
  const std::string prefixes = table().gui_bg + table().gui_bg_img + table().gui_slots;
  // The grid of 8 by 4 shows the chest's 32 slots. The player's list is drawn in two parts: 8
  // slots in the first row, then 8 by 3 starting at index 8, which covers slots 8 to 31.
  EXPECT_EQ(chest_formspec(table()),
            "size[8,9]" + prefixes +
                "list[current_name;main;0,0.3;8,4;]list[current_player;main;0,4.85;8,1;]"
                "list[current_player;main;0,6.08;8,3;8]" +
                table().get_hotbar_bg(0, 4.85));
  // This form names the chest by its coordinates rather than by current_name. The negative y
  // checks that the sign is written into the location.
  EXPECT_EQ(get_locked_chest_formspec(table(), {10, -3, 42}),
            "size[8,9]" + prefixes +
                "list[nodemeta:10,-3,42;main;0,0.3;8,4;]list[current_player;main;0,4.85;8,1;]"
                "list[current_player;main;0,6.08;8,3;8]" +
                table().get_hotbar_bg(0, 4.85));
  // With 8 by 2 slots the shelf needs two rows fewer than the chest, so the form height drops from
  // 9 to 7 and the player's rows move up by 2: 4.85 becomes 2.85 and 6.08 becomes 4.08.
  EXPECT_EQ(bookshelf_formspec(table()),
            "size[8,7]" + prefixes +
                "list[context;books;0,0.3;8,2;]list[current_player;main;0,2.85;8,1;]"
                "list[current_player;main;0,4.08;8,3;8]" +
                table().get_hotbar_bg(0, 2.85));
}

// The nodes are set without a placer, so this covers what construction alone writes, before any
// owner or text is known.
TEST_F(ContainerForms, ConstructionWritesMetadataAndLists) {
  struct Case {
    const char* node;
    std::string formspec;
    std::string infotext;
    const char* list;  // nullptr: none
    int slots;
  };
  // The locked chest has an empty formspec because its form is sent on a right-click by the owner.
  // In the sign's form, ${text} is stored literally and replaced by the node's text when the form
  // is shown. Its infotext is a pair of quotes around an empty text.
  const Case cases[] = {
      {"default:chest", chest_formspec(table()), "Chest", "main", 32},
      {"default:chest_locked", "", "Locked Chest", "main", 32},
      {"default:bookshelf", bookshelf_formspec(table()), "", "books", 16},
      {"default:sign_wall", "field[text;;${text}]", "\"\"", nullptr, 0},
  };
  for (const Case& c : cases) {
    // The cases share one position, so metadata left over from the previous node would fail the
    // next case, for example a main list still present on the bookshelf.
    map().set_node(at, {.name = c.node});
    EXPECT_EQ(meta_text("formspec"), c.formspec) << c.node;
    EXPECT_EQ(meta_text("infotext"), c.infotext) << c.node;
    EXPECT_EQ(meta_text("owner"), "") << c.node;
    const std::vector<std::string> lists = node_inventory().list_names();
    if (c.list == nullptr) {
      EXPECT_TRUE(lists.empty()) << c.node;
      continue;
    }
    // Comparing the whole vector also rejects extra lists, not just a missing one.
    EXPECT_EQ(lists, std::vector<std::string>{c.list}) << c.node;
    EXPECT_EQ(node_inventory().size(c.list), c.slots) << c.node;
    EXPECT_TRUE(node_inventory().is_empty(c.list)) << c.node;
  }
}

using ContainerNodes = DefaultGame;

// The suite uses DefaultGame directly because it reads registered definitions and needs no node in
// the world.
TEST_F(ContainerNodes, FollowTheirPropertyTable) {
  using engine::Param2Use;
  const std::string wood_sounds =
      "footstep=default_wood_footstep 0.5;dug=default_wood_footstep 1;"
      "place=default_place_node_hard 1;";
  // The footstep entry has an empty sound name and carries just its gain of 1.
  const std::string plain_sounds =
      "footstep= 1;dug=default_dug_node 0.25;place=default_place_node_hard 1;";
  struct Case {
    const char* name;
    const char* description;
    std::vector<std::string> textures;
    const char* image;  // inventory and wield image
    engine::Groups groups;
    std::string sounds;
    engine::DrawType drawtype;
    Param2Use param2;
    bool lit;
    bool sunlight_through;
    bool solid;
    // In this table the two old flags go with the param2 use: wall mounting is set for the
    // wall_mounted sign, simple facing for the two chests that use facing, and neither for the
    // bookshelf.
    bool old_wall_mounting;
    bool old_simple_facing;
  };
  // The two chests differ in description and in the last of their six tiles, front against lock.
  // The bookshelf lists three tiles and the sign one, and the comparison expects exactly as many
  // as are listed.
  const Case cases[] = {
      {"default:chest",
       "Chest",
       {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png",
        "default_chest_side.png", "default_chest_side.png", "default_chest_front.png"},
       "",
       {{"choppy", 2}, {"oddly_breakable_by_hand", 2}},
       wood_sounds,
       engine::DrawType::cube,
       Param2Use::facing,
       false,
       false,
       true,
       false,
       true},
      {"default:chest_locked",
       "Locked Chest",
       {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png",
        "default_chest_side.png", "default_chest_side.png", "default_chest_lock.png"},
       "",
       {{"choppy", 2}, {"oddly_breakable_by_hand", 2}},
       wood_sounds,
       engine::DrawType::cube,
       Param2Use::facing,
       false,
       false,
       true,
       false,
       true},
      {"default:bookshelf",
       "Bookshelf",
       {"default_wood.png", "default_wood.png", "default_bookshelf.png"},
       "",
       {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}},
       wood_sounds,
       engine::DrawType::cube,
       Param2Use::none,
       false,
       false,
       true,
       false,
       false},
      {"default:sign_wall",
       "Sign",
       {"default_sign.png"},
       "default_sign_wall.png",
       {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}},
       plain_sounds,
       engine::DrawType::boxes,
       Param2Use::wall_mounted,
       true,
       true,
       false,
       true,
       false},
  };
  for (const Case& c : cases) {
    // Adds the node's name to the failures of this round, so the checks below need not stream it
    // themselves.
    SCOPED_TRACE(c.name);
    const engine::NodeDef& def = node_def(c.name);
    EXPECT_EQ(def.description, c.description);
    std::vector<std::string> textures;
    // Tiles are reduced to their names, so other tile settings are not compared.
    for (const engine::Tile& tile : def.tiles) textures.push_back(tile.name);
    EXPECT_EQ(textures, c.textures);
    EXPECT_EQ(def.inventory_image, c.image);
    EXPECT_EQ(def.wield_image, c.image);
    EXPECT_EQ(def.groups, c.groups);
    EXPECT_EQ(def.drop.kind, engine::DropSpec::Kind::itself);
    EXPECT_EQ(sounds_text(def.sounds), c.sounds);
    EXPECT_EQ(def.drawtype, c.drawtype);
    EXPECT_EQ(def.param2_use, c.param2);
    EXPECT_EQ(def.lit, c.lit);
    EXPECT_EQ(def.sunlight_through, c.sunlight_through);
    EXPECT_EQ(def.solid, c.solid);
    // This value and the next are the same for the four nodes and therefore have no column in the
    // table.
    EXPECT_TRUE(def.cave_proof);
    EXPECT_FALSE(def.old_mineral_stone);
    EXPECT_EQ(def.old_wall_mounting, c.old_wall_mounting);
    EXPECT_EQ(def.old_simple_facing, c.old_simple_facing);
    // No placing hook of their own: the engine's default placing faces a chest's front.
    EXPECT_FALSE(static_cast<bool>(def.place_action));
  }
}

// The board is 0.5 - 0.4375 = 0.0625 thick, one sixteenth of a node, and lies flush with the side
// it is mounted on: y = 0.5 for the ceiling, y = -0.5 for the floor, x = -0.5 for the wall. Its
// other sides measure 0.875 and 0.625. These sixteenths are exact in binary floating point, so
// comparing for equality works.
TEST_F(ContainerNodes, TheSignIsOneThinBoardPerMountingAndPickedByIt) {
  const engine::NodeDef& sign = node_def("default:sign_wall");
  EXPECT_EQ(sign.boxes.kind, engine::BoxShape::Kind::wall_mounted);
  EXPECT_EQ(sign.boxes.ceiling, (engine::Box{-0.4375, 0.4375, -0.3125, 0.4375, 0.5, 0.3125}));
  EXPECT_EQ(sign.boxes.floor, (engine::Box{-0.4375, -0.5, -0.3125, 0.4375, -0.4375, 0.3125}));
  EXPECT_EQ(sign.boxes.wall, (engine::Box{-0.5, -0.3125, -0.4375, -0.4375, 0.3125, 0.4375}));
  // The pick box has to match the drawn box in kind and in the three mountings, so that a player
  // points at exactly what is visible.
  EXPECT_EQ(sign.pick_box.kind, sign.boxes.kind);
  EXPECT_EQ(sign.pick_box.ceiling, sign.boxes.ceiling);
  EXPECT_EQ(sign.pick_box.floor, sign.boxes.floor);
  EXPECT_EQ(sign.pick_box.wall, sign.boxes.wall);
}

using Chest = Containers;

TEST_F(Chest, CanBeDugOnlyWhileEmpty) {
  auto anna = join_near("anna");
  map().set_node(at, {.name = "default:chest"});
  // Slot 31 is the last of the 32, so a check that looked at the first slots alone would wrongly
  // allow the digging.
  node_inventory().set_stack("main", 31, parse("default:dirt 3"));
  EXPECT_FALSE(engine::dig_node(server(), anna.player(), at));
  EXPECT_EQ(map().get_node(at).name, "default:chest");
  EXPECT_EQ(node_inventory().stack("main", 31), parse("default:dirt 3"));

  // An empty stack clears the slot, and the same player can then dig the same chest, which shows
  // that the content was the reason for the refusal.
  node_inventory().set_stack("main", 31, {});
  EXPECT_TRUE(engine::dig_node(server(), anna.player(), at));
  EXPECT_EQ(map().get_node(at).name, "air");
  // The dug chest ends up in the digger's inventory.
  EXPECT_TRUE(anna.player().inventory().contains("main", parse("default:chest")));
}

TEST_F(Chest, LogsEveryCarriedOutActionAndNoRefusedOne) {
  auto anna = join_near("anna", "default:dirt 10");
  map().set_node(at, {.name = "default:chest"});
  ASSERT_TRUE(rightclick(anna));
  ASSERT_TRUE(anna.shown_form().has_value());
  EXPECT_EQ(anna.shown_form()->node, at);

  // current_name and context both reach the chest whose form is open. Of 10 dirt, 4 go into slot
  // 0, 1 of these moves on to slot 5, and that one is taken back out, leaving 4 - 1 = 3 in slot 0.
  EXPECT_EQ(anna.move(own(0), {"current_name", "main", 0}, 4), 4);
  EXPECT_EQ(anna.move({"context", "main", 0}, {"context", "main", 5}, 1), 1);
  EXPECT_EQ(anna.move({"current_name", "main", 5}, own(1), 1), 1);
  // Nothing in that slot: the engine refuses, and nothing is logged.
  EXPECT_EQ(anna.move({"current_name", "main", 7}, own(2), 1), 0);

  // Three lines for four attempted moves, with a different wording for putting in, moving inside
  // and taking out.
  EXPECT_EQ(container_log(), (std::vector<std::string>{
                                 "anna moves stuff to chest at " + where(),
                                 "anna moves stuff in chest at " + where(),
                                 "anna takes stuff from chest at " + where(),
                             }));
  EXPECT_EQ(node_inventory().stack("main", 0), parse("default:dirt 3"));
}

using LockedChest = Containers;

TEST_F(LockedChest, PlacerBecomesOwner) {
  auto anna = join_near("anna");
  // Placing, unlike set_node, passes the player on, and the owner and the longer infotext come
  // from that step.
  ASSERT_TRUE(place("default:chest_locked", &anna.player()).placed);
  EXPECT_EQ(meta_text("owner"), "anna");
  EXPECT_EQ(meta_text("infotext"), "Locked Chest (owned by anna)");
  EXPECT_EQ(meta_text("formspec"), "");
}

TEST_F(LockedChest, OnlyTheOwnerOpensFillsEmptiesAndDigsIt) {
  auto anna = join_near("anna", "default:dirt 10");
  auto bert = join_near("bert", "default:dirt 5");
  ASSERT_TRUE(place("default:chest_locked", &anna.player()).placed);

  // bert's click is taken by the chest: no form, and his block is not placed against it.
  ASSERT_TRUE(rightclick(bert));
  EXPECT_FALSE(bert.shown_form().has_value());
  EXPECT_EQ(bert.player().wielded(), parse("default:dirt 5"));
  EXPECT_EQ(map().get_node(at + up).name, "air");

  ASSERT_TRUE(rightclick(anna));
  ASSERT_TRUE(anna.shown_form().has_value());
  // The forced opening for bert further down uses the same form name, so his attempts go through
  // the form that the owner gets.
  EXPECT_EQ(anna.shown_form()->name, "default:chest_locked");
  EXPECT_EQ(anna.shown_form()->node, at);
  EXPECT_EQ(anna.shown_form()->form, get_locked_chest_formspec(table(), at));

  // An absolute location, as in the locked chest's own form, in contrast to the relative names
  // used for the plain chest.
  const InventorySlot chest0{"nodemeta:101,101,101", "main", 0};
  const InventorySlot chest1{"nodemeta:101,101,101", "main", 1};
  // Slot 0 ends with 6 - 2 = 4 and slot 1 with 2 - 1 = 1. The checks after bert's attempts expect
  // these same counts.
  EXPECT_EQ(anna.move(own(0), chest0, 6), 6);
  EXPECT_EQ(anna.move(chest0, chest1, 2), 2);
  EXPECT_EQ(anna.move(chest1, own(3), 1), 1);

  // Even with the chest's form forced open, bert's puts, takes and moves move nothing.
  ASSERT_TRUE(server().show_node_form(bert.player(), at, "default:chest_locked",
                                      get_locked_chest_formspec(table(), at)));
  // Ownership must be checked for every kind of move, not just when the form opens. The source
  // slots hold enough items and the targets are empty or hold the same dirt, so the refusals come
  // from the chest.
  EXPECT_EQ(bert.move(own(0), chest0, 5), 0);
  EXPECT_EQ(bert.move(chest0, own(1), 1), 0);
  EXPECT_EQ(bert.move(chest0, chest1, 1), 0);
  EXPECT_EQ(node_inventory().stack("main", 0), parse("default:dirt 4"));
  EXPECT_EQ(node_inventory().stack("main", 1), parse("default:dirt 1"));
  EXPECT_EQ(bert.player().inventory().stack("main", 0), parse("default:dirt 5"));

  // Moves inside a locked chest write no line.
  EXPECT_EQ(container_log(), (std::vector<std::string>{
                                 "anna moves stuff to locked chest at " + where(),
                                 "anna takes stuff from locked chest at " + where(),
                             }));

  EXPECT_FALSE(engine::dig_node(server(), anna.player(), at));  // not empty
  // Thirty-two default stacks empty the list and keep its size. With the content gone, bert's
  // refusal below can only come from ownership.
  node_inventory().set_list("main", std::vector<ItemStack>(32));
  EXPECT_FALSE(engine::dig_node(server(), bert.player(), at));  // not his
  EXPECT_EQ(map().get_node(at).name, "default:chest_locked");
  EXPECT_TRUE(engine::dig_node(server(), anna.player(), at));
  EXPECT_EQ(map().get_node(at).name, "air");
}

TEST_F(LockedChest, WithoutAPlacingPlayerNobodyOwnsIt) {
  auto anna = join_near("anna", "default:dirt 5");
  map().set_node(at, {.name = "default:chest_locked"});
  EXPECT_EQ(meta_text("owner"), "");
  EXPECT_EQ(meta_text("infotext"), "Locked Chest");
  // An empty owner must match no player, and a missing player must not count as equal to the empty
  // owner either.
  EXPECT_FALSE(has_locked_chest_privilege(map().meta(at), &anna.player()));
  EXPECT_FALSE(has_locked_chest_privilege(map().meta(at), nullptr));

  ASSERT_TRUE(rightclick(anna));
  EXPECT_FALSE(anna.shown_form().has_value());
  // Since the click shows no form, it is forced open here so that the refused move tests the
  // chest's own check.
  ASSERT_TRUE(server().show_node_form(anna.player(), at, "default:chest_locked",
                                      get_locked_chest_formspec(table(), at)));
  EXPECT_EQ(anna.move(own(0), {"nodemeta:101,101,101", "main", 0}, 5), 0);
  // The chest is empty at this point, so it is the lack of an owner that keeps it from being dug.
  EXPECT_FALSE(engine::dig_node(server(), anna.player(), at));
  EXPECT_EQ(map().get_node(at).name, "default:chest_locked");
  EXPECT_TRUE(container_log().empty());
}

// Puts a bookshelf at the shared position and adds a second item of group book, so tests can tell
// rules for the group from rules for default:book itself.
class Bookshelf : public Containers {
 protected:
  Bookshelf() {
    // A book of another kind: in group book, but not the base book.
    engine::ItemDef notebook;
    notebook.description = "Notebook";
    notebook.groups = {{"book", 1}};
    // Registration has to come before join_at_shelf parses test:notebook. The check is an EXPECT
    // because fatal gtest assertions cannot be used in a constructor.
    EXPECT_TRUE(server().registry().register_craft_item("test:notebook", notebook));
    map().set_node(at, {.name = "default:bookshelf"});
  }

  // Fills slot 0 with the base book, slot 1 with the notebook and slot 2 with paper, which is in
  // neither role, and opens the shelf's form, so that context in shelf() refers to this bookshelf.
  testkit::PlayerDriver join_at_shelf(const std::string& name) {
    testkit::PlayerDriver driver = join_near(name);
    engine::Inventory& inv = driver.player().inventory();
    inv.set_stack("main", 0, parse("default:book 5"));
    inv.set_stack("main", 1, parse("test:notebook 2"));
    inv.set_stack("main", 2, parse("default:paper 3"));
    EXPECT_TRUE(rightclick(driver));
    return driver;
  }

  static InventorySlot shelf(int index) { return {"context", "books", index}; }
};

TEST_F(Bookshelf, TakesOneBookIntoAnEmptySlotOnly) {
  auto anna = join_at_shelf("anna");
  // Five books are asked for and one is moved: a shelf slot accepts a single book, and the other
  // four stay with the player.
  EXPECT_EQ(anna.move(own(0), shelf(0), 5), 1);
  EXPECT_EQ(anna.player().inventory().stack("main", 0), parse("default:book 4"));
  EXPECT_EQ(anna.move(own(0), shelf(0), 1), 0);  // the slot holds a book
  EXPECT_EQ(anna.move(own(2), shelf(1), 3), 0);  // paper is no book
  EXPECT_EQ(anna.move(own(1), shelf(2), 2), 1);  // any item of group book
  EXPECT_EQ(node_inventory().stack("books", 2), parse("test:notebook"));
}

TEST_F(Bookshelf, MovesOnlyTheBaseBookInsideTheShelf) {
  auto anna = join_at_shelf("anna");
  // One base book in slot 0 and one notebook in slot 1 are the starting point for the moves inside
  // the shelf.
  ASSERT_EQ(anna.move(own(0), shelf(0), 1), 1);
  ASSERT_EQ(anna.move(own(1), shelf(1), 1), 1);

  EXPECT_EQ(anna.move(shelf(0), shelf(5), 1), 1);
  EXPECT_EQ(anna.move(shelf(5), shelf(1), 1), 0);  // onto another book
  // Slot 6 is empty, so this refusal is due to the item, while the one before it is due to the
  // occupied target.
  EXPECT_EQ(anna.move(shelf(1), shelf(6), 1), 0);  // not the base book
  EXPECT_EQ(anna.move(shelf(1), own(7), 1), 1);    // but it can be taken out

  // Four lines for six moves: two puts, one move inside and one take. The two refused moves leave
  // no trace.
  EXPECT_EQ(container_log(), (std::vector<std::string>{
                                 "anna moves stuff to bookshelf at " + where(),
                                 "anna moves stuff to bookshelf at " + where(),
                                 "anna moves stuff in bookshelf at " + where(),
                                 "anna takes stuff from bookshelf at " + where(),
                             }));
}

TEST_F(Bookshelf, CanBeDugOnlyWhileEmpty) {
  auto anna = join_at_shelf("anna");
  // Slot 15 is the last of the shelf's 16, so the check before digging has to cover the whole
  // list.
  ASSERT_EQ(anna.move(own(0), shelf(15), 1), 1);
  EXPECT_FALSE(engine::dig_node(server(), anna.player(), at));
  EXPECT_EQ(map().get_node(at).name, "default:bookshelf");
  ASSERT_EQ(anna.move(shelf(15), own(5), 1), 1);
  EXPECT_TRUE(engine::dig_node(server(), anna.player(), at));
}

// The sign is set directly, without a placer or a chosen face, which is enough for tests of its
// text. Mounting is covered by the SignMounting suite.
class Sign : public Containers {
 protected:
  Sign() { map().set_node(at, {.name = "default:sign_wall"}); }
};

TEST_F(Sign, StoresTheTextAndShowsItQuoted) {
  auto anna = join_near("anna");
  ASSERT_TRUE(rightclick(anna));
  ASSERT_TRUE(anna.shown_form().has_value());
  // No text is stored yet, so the ${text} in the stored form turns into nothing.
  EXPECT_EQ(anna.shown_form()->form, "field[text;;]");

  EXPECT_TRUE(anna.submit_node(at, {{"text", "Hello"}}));
  EXPECT_EQ(meta_text("text"), "Hello");
  EXPECT_EQ(meta_text("infotext"), "\"Hello\"");
  EXPECT_EQ(container_log(),
            std::vector<std::string>{"anna wrote \"Hello\" to sign at " + where()});

  ASSERT_TRUE(rightclick(anna));
  // The form picks up the stored text when it is opened again, although the formspec in the
  // metadata still holds the placeholder.
  EXPECT_EQ(anna.shown_form()->form, "field[text;;Hello]");
}

// A line break must not forge a second log line; what is stored and shown stays as sent.
TEST_F(Sign, EscapesControlCharactersInTheLogLineOnly) {
  auto anna = join_near("anna");
  ASSERT_TRUE(rightclick(anna));
  // The part after the line break imitates a complete log entry. It contains " wrote " itself, so
  // a separate line made from it would pass the filter in container_log() and raise the count
  // above 1.
  const std::string text = "Hi\n[action] bert wrote \"x\" to sign at (0,0,0)";
  EXPECT_TRUE(anna.submit_node(at, {{"text", text}}));
  EXPECT_EQ(meta_text("text"), text);
  EXPECT_EQ(meta_text("infotext"), "\"" + text + "\"");
  const std::vector<std::string> lines = container_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "anna wrote \"" + engine::escape_control_chars(text) + "\" to sign at " + where());
  // Checked apart from the comparison above, which builds its expected text with the same escaping
  // function and would not notice if that function left the line break in.
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
}

TEST_F(Sign, RefusedSubmissionsChangeNothing) {
  auto anna = join_near("anna");
  ASSERT_TRUE(rightclick(anna));
  // The result is true although nothing is stored, so it does not tell whether the sign accepted
  // the text. The metadata has to be checked for that.
  EXPECT_TRUE(anna.submit_node(at, {{"other", "x"}}));  // no field "text"
  EXPECT_FALSE(map().meta(at).fields().count("text"));
  EXPECT_EQ(meta_text("infotext"), "\"\"");

  // The rule returns true where a name is barred, here anna at the sign's position.
  map().set_protection_rule(
      [](const NodePos& pos, const std::string& name) { return pos == at && name == "anna"; });
  EXPECT_TRUE(anna.submit_node(at, {{"text", "Mine"}}));
  EXPECT_EQ(meta_text("infotext"), "\"\"");
  // The refused text must be recorded as exactly one violation; the earlier submission without a
  // text field happened before the rule was set and adds none.
  const std::vector<engine::ProtectionViolation> violation{{.pos = at, .name = "anna"}};
  EXPECT_EQ(map().violations(), violation);
  EXPECT_TRUE(container_log().empty());
}

using SignMounting = Containers;

// The dropped items within half a node of pos, as item strings; they are removed as well.
std::vector<std::string> take_dropped(engine::Server& server, const NodePos& pos) {
  std::vector<std::string> stacks;
  for (engine::ObjectHandle& object :
       server.objects().objects_in_radius(engine::Vec3::of(pos), 0.5)) {
    // Other objects may be within the radius. For them the pointer cast gives null and they are
    // left in place.
    const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic());
    if (item == nullptr) continue;
    // The stack is read before the object is removed, because the item belongs to that object.
    stacks.push_back(item->stack().to_string());
    object.remove();
  }
  return stacks;
}

TEST_F(SignMounting, HangsOnTheFaceItWasPlacedAgainstAndDropsWhenThatNodeGoes) {
  auto anna = join_near("anna");
  // The faces cover a floor sign, a ceiling sign and two walls. The +x side, where anna stands, is
  // not among them.
  const NodePos faces[] = {up, NodePos{0, -1, 0}, NodePos{-1, 0, 0}, NodePos{0, 0, 1}};
  for (const NodePos& face : faces) {
    const NodePos sign = at + face;
    SCOPED_TRACE(engine::pos_text(face));
    // Digging at the end of a round removes this node, so it is set again for the next face.
    map().set_node(at, {.name = "default:dirt"});
    // Clears the target. For the downward face this matters at once, because the fixture's stone
    // lies exactly there.
    map().set_node(sign, {});
    const engine::PlaceResult placed =
        engine::place_node_item(server(), ItemStack("default:sign_wall", 2), &anna.player(),
                                engine::pointed_node_face(at, face));
    ASSERT_TRUE(placed.placed);
    // One of the two signs is used up and the other is returned in the result.
    EXPECT_EQ(placed.stack.count(), 1);
    ASSERT_EQ(map().get_node(sign).name, "default:sign_wall");
    // The mounting points from the sign to its support, the reverse of the face: a sign on the top
    // face (0, 1, 0) gives (0, -1, 0).
    EXPECT_EQ(engine::dir_from_mounting(map().get_node(sign).param2), NodePos{} - face);

    // Only the supporting node is dug. The sign must then go by itself and leave one dropped sign
    // at its own position.
    ASSERT_TRUE(engine::dig_node(server(), anna.player(), at));
    EXPECT_EQ(map().get_node(sign).name, "air");
    EXPECT_EQ(take_dropped(server(), sign), std::vector<std::string>{"default:sign_wall"});
  }
}

TEST_F(SignMounting, IsNotPlacedAgainstANodeThatIsNotSolid) {
  auto anna = join_near("anna");
  map().set_node(at, {.name = "default:sapling"});
  const engine::PlaceResult placed =
      engine::place_node_item(server(), ItemStack("default:sign_wall", 2), &anna.player(),
                              engine::pointed_node_face(at, {-1, 0, 0}));
  EXPECT_FALSE(placed.placed);
  // A refused placing must hand back the full stack, so the player loses no sign, and the target
  // stays air.
  EXPECT_EQ(placed.stack.count(), 2);
  EXPECT_EQ(map().get_node(at + NodePos{-1, 0, 0}).name, "air");
}

}  // namespace
}  // namespace default_tests
