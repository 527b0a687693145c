// The menu's element writer: exact element texts, and every data text coming back whole from
// every slot of every element, whatever characters it holds.
#include "builtin/mainmenu/form_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/form.hpp"

namespace {

using builtin::mainmenu::FormText;
using builtin::mainmenu::StylePair;
namespace mm = builtin::mainmenu;

constexpr std::array<StylePair, 2> caption_style = {{{"font-size", "32"}, {"color", "#485b13"}}};
constexpr std::array<StylePair, 0> empty_style = {};

TEST(FormWriter, WritesTheAppElementsFieldByField) {
  EXPECT_EQ(mm::zu_button({.at = {3.38, 0.5},
                           .size = {0, 6},
                           .image = FormText::fixed("start_page_play.png"),
                           .name = FormText::fixed("event_games"),
                           .label = FormText::none()}),
            "zu_button[3.38,0.5;0,6;start_page_play.png;event_games;]");
  EXPECT_EQ(mm::zu_button({.at = {8.8, 2.39},
                           .size = {4.55, 0.78},
                           .image = FormText::fixed("transparent.png"),
                           .name = FormText::fixed("content_online"),
                           .label = FormText::fixed("Content"),
                           .style = caption_style}),
            "zu_button[8.8,2.39;4.55,0.78;transparent.png;content_online;Content;"
            "font-size=32,color=#485b13]");
  // A present but empty STYLE field ends in ";]".
  EXPECT_EQ(mm::zu_button({.at = {0.5, 5.4},
                           .size = {2.2, 1},
                           .name = FormText::fixed("event_skin"),
                           .label = FormText::fixed("Ky Skin"),
                           .style = empty_style}),
            "zu_button[0.5,5.4;2.2,1;;event_skin;Ky Skin;]");
  EXPECT_EQ(mm::text({.at = {0, 1}, .size = {10, 3}, .text = FormText::fixed("Note")}),
            "text[0,1;10,3;;Note]");
  EXPECT_EQ(
      mm::dialog({.at = {0, 0}, .size = {6.5, 7}, .image = FormText::fixed("bg_no_title.png")}),
      "dialog[0,0;6.5,7;bg_no_title.png;]");
  EXPECT_EQ(mm::status_bar(FormText::none()), "status_bar[]");
  EXPECT_EQ(mm::size({12, 7}), "size[12,7]");
}

TEST(FormWriter, WritesTheStandardTableElements) {
  constexpr std::array<StylePair, 1> colour = {{{"color", "#614220"}}};
  constexpr std::array<StylePair, 1> left = {{{"align", "left"}}};
  const std::array<mm::TableColumn, 1> columns = {{{"text", left}}};
  EXPECT_EQ(mm::tableoptions(colour), "tableoptions[color=#614220]");
  EXPECT_EQ(mm::tablecolumns(columns), "tablecolumns[text,align=left]");
  EXPECT_EQ(mm::table({.at = {0.18, 0.6},
                       .size = {6.1, 6.2},
                       .name = FormText::fixed("online_maps"),
                       .rows = {FormText::data("a,b"), FormText::escaped("c \\[Free\\]")},
                       .selected = 2}),
            "table[0.18,0.6;6.1,6.2;online_maps;a\\,b,c \\[Free\\];2]");
}

TEST(FormWriter, FixedAndEscapedTextsAreWrittenAsTheyStand) {
  EXPECT_EQ(FormText::fixed("Please update, now :)").written(), "Please update, now :)");
  EXPECT_EQ(FormText::escaped("a\\;b").written(), "a\\;b");
  EXPECT_EQ(FormText::data("a\\;b").written(), "a\\\\\\;b");
}

// Every slot that can hold a data text, written with a hostile text: the form parses into
// exactly one element whose slot reads back the original text.
TEST(FormWriter, DataTextsComeBackWholeFromEverySlot) {
  const std::string hostile = "x]y;z,w\\v[u";
  const FormText data = FormText::data(hostile);
  struct Slot {
    const char* what;
    std::string element;
    std::size_t field;
  };
  const std::vector<Slot> slots = {
      {"button picture", mm::zu_button({.image = data}), 2},
      {"button name", mm::zu_button({.name = data}), 3},
      {"button caption", mm::zu_button({.label = data, .style = empty_style}), 4},
      {"text", mm::text({.text = data}), 3},
      {"styled text", mm::text({.text = data, .style = caption_style}), 3},
      {"panel picture", mm::dialog({.image = data}), 2},
      {"dialog title", mm::dialog({.title = data}), 3},
      {"top bar", mm::status_bar(data), 0},
      {"field name", mm::field({.name = data}), 2},
      {"field label", mm::field({.label = data}), 3},
      {"field default", mm::field({.default_text = data}), 4},
      {"table row", mm::table({.rows = {data}}), 3},
  };
  for (const Slot& slot : slots) {
    auto parsed = engine::parse_form(slot.element + "size[1,1]");
    ASSERT_TRUE(parsed.has_value()) << slot.what;
    ASSERT_EQ(parsed->size(), 2U) << slot.what << ": " << slot.element;
    EXPECT_EQ(parsed->front().field(slot.field), hostile) << slot.what;
  }
}

}  // namespace
