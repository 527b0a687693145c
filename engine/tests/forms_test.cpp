/*
 * Runs a whole test game and follows forms from being shown to the moment a submission reaches its
 * handler. A submission counts only while the player has that form open, except for the inventory
 * form with its empty name. It then goes to the on_form_input callbacks or, for a form opened from
 * a node's metadata, to that node's form_action. Such a node form is built from the metadata text
 * "formspec", where ${key} is replaced by the escaped text stored under that key, and later
 * metadata changes reach the players who still have it open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::Fields;
using engine::NodePos;
using testkit::TestGame;

// A game with one node whose metadata holds a form template and whose form_action writes what it
// receives into node_fields. The callback captures this, so the object has to stay where it was
// built: a copy would leave the callback writing into the old one.
struct FormGame {
  TestGame game;
  std::vector<std::string> calls;
  std::vector<std::string> node_fields;
  NodePos sign{2, 1, 0};

  // The steps build on each other: the node type is registered, the area around the position is
  // loaded, the node is placed, and then its metadata is filled.
  FormGame() {
    engine::Server& server = game.server();
    engine::NodeDef def;
    def.form_action = [this](const NodePos&, const std::string& formname, const Fields& fields,
                             engine::Player& sender) {
      // Gives entries such as "singleplayer :last quit": the sender, the form name before the
      // colon, the text field, and a mark if quit was sent. The name is empty for a form opened
      // from the metadata.
      node_fields.push_back(sender.player_name() + " " + formname + ":" + fields.text("text") +
                            (fields.has("quit") ? " quit" : ""));
    };
    EXPECT_TRUE(server.registry().register_node("test:sign", def).ok());
    server.map().load_area({-16, -16, -16}, {16, 16, 16});
    EXPECT_TRUE(server.map().set_node(sign, engine::Node{"test:sign"}));
    // No text is stored under "missing", so the label shows what becomes of an unknown key: it
    // turns into "label[]".
    server.map().meta(sign).set_text("formspec", "field[text;;${text}]label[${missing}]");
    server.map().meta(sign).set_text("text", "hello");
  }
};

TEST(FormInput, OfferedNewestFirstUntilHandled) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  std::vector<std::string> calls;
  engine::Server& server = game.server();
  // The three handlers are added from oldest to newest, the reverse of the order in which they are
  // expected to be called. Only the middle one ever returns true, and only for the form "mine".
  server.on_form_input([&](engine::Player&, const std::string&, const Fields&) {
    calls.push_back("oldest");
    return false;
  });
  server.on_form_input([&](engine::Player&, const std::string& name, const Fields&) {
    calls.push_back("middle");
    return name == "mine";
  });
  server.on_form_input([&](engine::Player&, const std::string&, const Fields&) {
    calls.push_back("newest");
    return false;
  });
  auto p = game.join();
  ASSERT_TRUE(server.show_form(p.name(), "mine", "size[1,1]"));
  EXPECT_TRUE(p.submit("mine", {{"ok", "1"}}));
  // The middle handler returned true, so the oldest was not asked.
  EXPECT_EQ(calls, (std::vector<std::string>{"newest", "middle"}));
  calls.clear();
  EXPECT_TRUE(p.submit("", {}));  // the inventory form is always accepted
  // For this name all three return false. The submission still counts as accepted, since that
  // depends on the form being open and not on a handler taking it.
  EXPECT_EQ(calls, (std::vector<std::string>{"newest", "middle", "oldest"}));
}

TEST(FormInput, OnlyTheOpenFormIsAccepted) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  int calls = 0;
  game.server().on_form_input([&](engine::Player&, const std::string&, const Fields&) {
    ++calls;
    return true;
  });
  auto p = game.join();
  EXPECT_FALSE(p.submit("never_shown", {{"x", "1"}}));
  ASSERT_TRUE(game.server().show_form(p.name(), "a", "size[1,1]"));
  ASSERT_TRUE(game.server().show_form(p.name(), "b", "size[2,2]"));
  EXPECT_FALSE(p.submit("a", {}));  // replaced by b
  EXPECT_TRUE(p.submit("b", {}));
  // Only one of the three submissions got through; a dropped one must not reach the callbacks.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(
      game.logged(engine::LogLevel::info, "Form \"never_shown\" from singleplayer dropped"));
}

TEST(FormInput, ClosingSubmitsQuitAndClosesTheForm) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  std::vector<std::string> seen;
  game.server().on_form_input([&](engine::Player&, const std::string& name, const Fields& fields) {
    seen.push_back(name + " " + fields.text("text") + " " + fields.text("quit"));
    return true;
  });
  auto p = game.join();
  ASSERT_TRUE(game.server().show_form(p.name(), "f", "field[text;;]"));
  // close() sends the typed fields together with quit set to "true" in a single submission. The
  // form is gone afterwards, so the same name is refused below.
  EXPECT_TRUE(p.close({{"text", "typed"}}));
  EXPECT_EQ(seen, std::vector<std::string>{"f typed true"});
  EXPECT_FALSE(p.shown_form().has_value());
  EXPECT_FALSE(p.submit("f", {}));
}

TEST(NodeForms, ShownWithFieldsSubstitutedAndRoutedToTheNode) {
  FormGame f;
  ASSERT_TRUE(f.game.ok());
  // Counts the general callbacks, to show at the end that a submission of this form goes to the
  // node and not to them.
  int callbacks = 0;
  f.game.server().on_form_input([&](engine::Player&, const std::string&, const Fields&) {
    ++callbacks;
    return false;
  });
  auto p = f.game.join();
  // Two nodes away from the sign, because submissions from too far off are dropped.
  p.player().set_pos({0, 1, 0});
  ASSERT_TRUE(f.game.server().open_node_form(p.player(), f.sign));
  ASSERT_TRUE(p.shown_form().has_value());
  EXPECT_EQ(p.shown_form()->form, "field[text;;hello]label[]");
  EXPECT_EQ(p.shown_form()->node, f.sign);
  // A plain submission leaves the form open, which is why the close after it is accepted too.
  EXPECT_TRUE(p.submit_node(f.sign, {{"text", "new"}}));
  EXPECT_TRUE(p.close({{"text", "last"}}));
  EXPECT_EQ(f.node_fields,
            (std::vector<std::string>{"singleplayer :new", "singleplayer :last quit"}));
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(f.game.server().open_node_form(p.player(), {0, 0, 0}));  // no formspec
}

TEST(NodeForms, ForgedOrFarSubmissionsAreDropped) {
  FormGame f;
  ASSERT_TRUE(f.game.ok());
  auto p = f.game.join();
  p.player().set_pos({0, 1, 0});
  EXPECT_FALSE(p.submit_node(f.sign, {{"text", "forged"}}));  // never opened
  ASSERT_TRUE(f.game.server().open_node_form(p.player(), f.sign));
  // The open form belongs to the sign, so naming the position next to it is not enough.
  EXPECT_FALSE(p.submit_node({3, 1, 0}, {{"text", "other node"}}));
  // At 12.5 from the sign the submission is dropped, at 10 it is accepted. A refusal does not
  // close the form, so moving nearer is enough and it need not be opened again.
  p.player().set_pos({2, 1, 12.5});
  EXPECT_FALSE(p.submit_node(f.sign, {{"text", "too far"}}));
  p.player().set_pos({2, 1, 10});
  EXPECT_TRUE(p.submit_node(f.sign, {{"text", "in reach"}}));
  EXPECT_EQ(f.node_fields, std::vector<std::string>{"singleplayer :in reach"});
  EXPECT_TRUE(f.game.logged(engine::LogLevel::info, "dropped: no form of that node is open"));
}

// How many times the player was shown this form text.
long times_shown(const testkit::PlayerDriver& p, const std::string& form) {
  // shown_forms() is the history of what was sent, not just the form now open, so a form sent
  // twice counts twice.
  const auto& shown = p.player().shown_forms();
  return std::count_if(shown.begin(), shown.end(),
                       [&](const engine::ShownForm& f) { return f.form == form; });
}

TEST(NodeForms, AnOpenNodeFormFollowsItsMetadata) {
  FormGame f;
  ASSERT_TRUE(f.game.ok());
  engine::Server& server = f.game.server();
  auto ann = f.game.join("ann");
  auto bob = f.game.join("bob");
  // Two viewers, so that one can close the form later while the other keeps following the changes.
  for (auto* p : {&ann, &bob}) {
    p->player().set_pos({0, 1, 0});
    ASSERT_TRUE(server.open_node_form(p->player(), f.sign));
  }
  // A node reaction rewrites its form: both see the new text once, with the fields filled.
  engine::MetaHandle meta = server.map().meta(f.sign);
  meta.set_text("formspec", "label[${text}]");
  meta.set_text("other", "no change to the form");
  for (auto* p : {&ann, &bob}) {
    EXPECT_EQ(p->shown_form()->form, "label[hello]");
    EXPECT_EQ(p->shown_form()->node, f.sign);
    EXPECT_EQ(times_shown(*p, "label[hello]"), 1);
    // One for the opening and one for the new template. Writing "other" sent nothing, because the
    // template does not use that key.
    EXPECT_EQ(p->player().shown_forms().size(), 2U);
  }
  // A field the form shows.
  meta.set_text("text", "a;b");
  EXPECT_EQ(ann.shown_form()->form, "label[a\\;b]");
  // A closed form is not brought back, and a form gone from the metadata is left as it was.
  EXPECT_TRUE(bob.close());
  meta.set_text("text", "again");
  EXPECT_FALSE(bob.shown_form().has_value());
  // The opening, the new template and the text "a;b" make three; the write after closing added
  // none.
  EXPECT_EQ(bob.player().shown_forms().size(), 3U);
  meta.set_text("formspec", "");
  EXPECT_EQ(ann.shown_form()->form, "label[again]");
}

TEST(NodeForms, ANamedNodeFormIsLeftAlone) {
  FormGame f;
  ASSERT_TRUE(f.game.ok());
  engine::Server& server = f.game.server();
  auto ann = f.game.join("ann");
  ann.player().set_pos({0, 1, 0});
  // Shown under a name and with a text of its own, so the form does not depend on the metadata
  // template. Neither write below sends it again, and the count stays at 1.
  ASSERT_TRUE(server.show_node_form(ann.player(), f.sign, "test:locked", "label[own]"));
  server.map().meta(f.sign).set_text("text", "changed");
  server.map().meta(f.sign).set_text("formspec", "label[${text}]");
  EXPECT_EQ(ann.shown_form()->form, "label[own]");
  EXPECT_EQ(ann.player().shown_forms().size(), 1U);
}

}  // namespace

TEST(NodeForms, SubstitutedTextsAreEscapedSoTheyCannotAddElements) {
  FormGame f;
  ASSERT_TRUE(f.game.ok());
  // Inserted as it is, this text would end the field at its first bracket and add a button of its
  // own to the form.
  f.game.server().map().meta(f.sign).set_text("text", "a]button[x;y];b,c\\");
  auto p = f.game.join();
  p.player().set_pos({0, 1, 0});
  ASSERT_TRUE(f.game.server().open_node_form(p.player(), f.sign));
  ASSERT_TRUE(p.shown_form().has_value());
  EXPECT_EQ(p.shown_form()->form, "field[text;;a\\]button\\[x\\;y\\]\\;b\\,c\\\\]label[]");
  // Parsing the shown text confirms it from the reader's side: there are still two elements, and
  // the field's value unescapes to exactly what was stored.
  const auto elements = engine::parse_form(p.shown_form()->form);
  ASSERT_TRUE(elements.has_value());
  ASSERT_EQ(elements->size(), 2U);
  EXPECT_EQ((*elements)[0].field(2), "a]button[x;y];b,c\\");
}
