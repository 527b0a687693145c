/*
 * Checks the text language of forms in both directions, from escaping and writing elements to
 * parsing them back into names, fields and parts. Inside the brackets semicolons separate fields
 * and commas separate the parts of a field, so many cases put these characters into texts and
 * require them to come back whole. What a player sends is covered too: Fields keeps its entries in
 * order, and table events are read from text split at colons.
 */
#include "engine/form.hpp"

#include <gtest/gtest.h>

#include "engine/form_elements.hpp"

namespace engine {
namespace {

using Pieces = std::vector<std::string>;

TEST(FormEscape, EscapesTheFiveSpecialCharactersAndRoundTrips) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"\\", "\\\\"},
      {"[", "\\["},
      {"]", "\\]"},
      {";", "\\;"},
      {",", "\\,"},
      {"a[1];b,c]\\d", "a\\[1\\]\\;b\\,c\\]\\\\d"},
      {"\\\\[", "\\\\\\\\\\["},
  };
  // Both directions run for each row, so the escaped column must be the exact output and not
  // merely something that unescapes to the text.
  for (const auto& c : cases) {
    EXPECT_EQ(form_escape(c.text), c.escaped) << c.text;
    EXPECT_EQ(form_unescape(c.escaped), c.text) << c.text;
  }
  EXPECT_EQ(form_unescape("end\\"), "end\\");  // a lone trailing backslash stays
}

TEST(ParseForm, ReadsElementsFieldsAndParts) {
  const auto form = parse_form("size[8,9]\nlabel[0.5,1;Hello]  button[1,2;3,1;go;Go!]");
  ASSERT_TRUE(form.has_value());
  ASSERT_EQ(form->size(), 3u);
  EXPECT_EQ((*form)[0].name, "size");
  // Two levels: "8,9" has no semicolon, so it is one field, and its comma makes two parts of it.
  EXPECT_EQ((*form)[0].fields, (std::vector<Pieces>{{"8", "9"}}));
  EXPECT_EQ((*form)[1].name, "label");
  EXPECT_EQ((*form)[1].field(1), "Hello");
  EXPECT_EQ((*form)[2].name, "button");
  EXPECT_EQ((*form)[2].fields.size(), 4u);
  EXPECT_EQ((*form)[2].field(2), "go");
  EXPECT_EQ((*form)[2].field(3), "Go!");
  // The button has fields 0 to 3; an index past the end reads as empty text.
  EXPECT_EQ((*form)[2].field(9), "");
}

TEST(ParseForm, EscapedTextReadsBackWhole) {
  const std::string nasty = "a;b,c[d]\\e";
  const auto form =
      parse_form("label[1,2;" + form_escape(nasty) + "]field[f;" + form_escape("x,y") + ",z]");
  ASSERT_TRUE(form.has_value());
  ASSERT_EQ(form->size(), 2u);
  EXPECT_EQ((*form)[0].field(1), nasty);
  EXPECT_EQ((*form)[0].fields[1], Pieces{nasty});
  // raw_fields keeps the text as written, escapes included, while fields and field() give it
  // unescaped.
  EXPECT_EQ((*form)[0].raw_fields[1], form_escape(nasty));
  EXPECT_EQ((*form)[1].fields[1], (Pieces{"x,y", "z"}));
  // field() joins the parts with commas again, so the escaped comma and the separating one look
  // alike here. Code that must tell them apart has to read fields.
  EXPECT_EQ((*form)[1].field(1), "x,y,z");
}

TEST(ParseForm, EmptyFormAndEmptyBrackets) {
  EXPECT_EQ(parse_form("")->size(), 0u);
  // Text without any bracket is not an error; it just yields no elements.
  EXPECT_EQ(parse_form("no elements here")->size(), 0u);
  const auto form = parse_form("real_coordinates[]");
  ASSERT_EQ(form->size(), 1u);
  EXPECT_EQ((*form)[0].name, "real_coordinates");
  // Empty brackets still count as one field, and its text is empty.
  EXPECT_EQ((*form)[0].raw_fields, Pieces{""});
}

TEST(ParseForm, RefusesUnterminatedAndUnescapedBrackets) {
  // In the second row the backslash turns the only closing bracket into text, so the element never
  // ends. In the last one nothing follows the backslash.
  for (const char* form : {"size[8,9", "label[1,1;text\\]", "label[a[b]]", "x[1]y[", "z[\\"}) {
    EXPECT_FALSE(parse_form(form).has_value()) << form;
  }
}

TEST(Fields, MissingFieldReadsAsEmptyAndOrderIsKept) {
  Fields fields{{"b", "2"}, {"a", "1"}};
  // Setting a key that exists changes it in place: b stays first, and with c there are three
  // entries.
  fields.set("b", "3");
  fields.set("c", "");
  EXPECT_EQ(fields.text("b"), "3");
  EXPECT_EQ(fields.text("missing"), "");
  EXPECT_FALSE(fields.get("missing").has_value());
  // An entry set to empty text is present, while a missing one is not. text() returns "" for both,
  // so only has() or get() can tell them apart.
  EXPECT_TRUE(fields.has("c"));
  EXPECT_EQ(fields.get("c"), "");
  ASSERT_EQ(fields.entries().size(), 3u);
  EXPECT_EQ(fields.entries()[0].first, "b");
  EXPECT_TRUE(Fields().empty());
}

TEST(TableEvent, ReadsTypeRowAndColumn) {
  const struct {
    const char* text;
    const char* type;
    int row;
    int column;
  } cases[] = {
      {"CHG:3:1", "CHG", 3, 1},
      {"DCL:2:1", "DCL", 2, 1},
      {"CHG:12", "CHG", 12, 0},
      {"INV", "INV", 0, 0},
      {"", "", 0, 0},
      {"CHG:x:y", "CHG", 0, 0},
      {"CHG:-4:2", "CHG", 0, 2},
      {"garbage text", "garbage text", 0, 0},
      {"CHG:99999999999:1", "CHG", 0, 1},
  };
  // A number that cannot be used reads as 0 without spoiling the rest: "CHG:-4:2" gives row 0 but
  // still column 2, and 99999999999 is too large for an int and gives 0 as well. Text without a
  // colon is taken whole as the type.
  for (const auto& c : cases) {
    const auto event = parse_table_event(c.text);
    EXPECT_EQ(event.type, c.type) << c.text;
    EXPECT_EQ(event.row, c.row) << c.text;
    EXPECT_EQ(event.column, c.column) << c.text;
  }
}

TEST(FormElements, EscapeEveryTextAndWriteNumbersShortest) {
  // Arguments left out show in the output: a list given only a position gets the size 1,1, and
  // without a start index its last field is empty. The commas of nodemeta:1,2,3 are escaped
  // because they would otherwise split the location into three parts.
  const struct {
    std::string written;
    const char* expected;
  } cases[] = {
      {form::size(10.5, 9), "size[10.5,9]"},
      {form::list("nodemeta:1,2,3", "src", {2.75, 0.5}),
       "list[nodemeta:1\\,2\\,3;src;2.75,0.5;1,1;]"},
      {form::list("current_player", "main", {0, 4.5, 8, 4}, 8),
       "list[current_player;main;0,4.5;8,4;8]"},
      {form::image({1, 2, 3, 4}, "a.png^[transformR270"), "image[1,2;3,4;a.png^\\[transformR270]"},
      {form::item_image_button({0, 0}, "test:x", "n;1"),
       "item_image_button[0,0;1,1;test:x;n\\;1;]"},
      {form::field({0, 0, 2, 1}, "f", "", "a]b"), "field[0,0;2,1;f;;a\\]b]"},
      {form::label(0.1, 1e-3, "Min\nOutput"), "label[0.1,0.001;Min\nOutput]"},
      {form::listcolors("#00000000", "#00000000"), "listcolors[#00000000;#00000000]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

}  // namespace
}  // namespace engine
