// The table `default` as the mod's loading leaves it: its values, the hotbar backgrounds and
// the survival inventory form.
#include <string>
#include <vector>

#include "default_game.hpp"
#include "engine/form.hpp"

namespace default_tests {
namespace {

using DefaultTable = DefaultGame;

// The three prefixes are compared character by character; the survival form test below finds the
// same values again as parsed elements.
TEST_F(DefaultTable, HoldsTheLightConstantAndTheThreeFormPrefixes) {
  EXPECT_EQ(table().LIGHT_MAX, 14);
  EXPECT_EQ(table().gui_bg, "bgcolor[#080808BB;true]");
  EXPECT_EQ(table().gui_bg_img, "background[5,5;1,1;gui_formbg.png;true]");
  EXPECT_EQ(table().gui_slots, "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]");
}

// Compares addresses, not contents: the global and the fixture's table must be one object, so a
// hook replaced through one is seen through the other.
TEST_F(DefaultTable, IsKeptInTheGlobalsUnderItsName) {
  EXPECT_EQ(game_.env().globals().get<quillanth::default_::DefaultTable>("default"), &table());
}

struct HotbarCase {
  double x;
  double y;
  std::string expected;
};

// Image i stands at x + i in the same row, so x = -1.125 gives -1.125, -0.125, 0.875 and so on up
// to 5.875. In binary floating point 0.1 + 0.2 is slightly more than 0.3, yet it must print as
// 0.3.
TEST_F(DefaultTable, HotbarBackgroundIsEightImagesInRisingColumns) {
  const HotbarCase cases[] = {
      {0, 4.25,
       "image[0,4.25;1,1;gui_hb_bg.png]image[1,4.25;1,1;gui_hb_bg.png]"
       "image[2,4.25;1,1;gui_hb_bg.png]image[3,4.25;1,1;gui_hb_bg.png]"
       "image[4,4.25;1,1;gui_hb_bg.png]image[5,4.25;1,1;gui_hb_bg.png]"
       "image[6,4.25;1,1;gui_hb_bg.png]image[7,4.25;1,1;gui_hb_bg.png]"},
      {0.5, 1,
       "image[0.5,1;1,1;gui_hb_bg.png]image[1.5,1;1,1;gui_hb_bg.png]"
       "image[2.5,1;1,1;gui_hb_bg.png]image[3.5,1;1,1;gui_hb_bg.png]"
       "image[4.5,1;1,1;gui_hb_bg.png]image[5.5,1;1,1;gui_hb_bg.png]"
       "image[6.5,1;1,1;gui_hb_bg.png]image[7.5,1;1,1;gui_hb_bg.png]"},
      // Shortest decimal form: no trailing zeros, whole numbers without a point.
      {-1.125, 0.1 + 0.2,
       "image[-1.125,0.3;1,1;gui_hb_bg.png]image[-0.125,0.3;1,1;gui_hb_bg.png]"
       "image[0.875,0.3;1,1;gui_hb_bg.png]image[1.875,0.3;1,1;gui_hb_bg.png]"
       "image[2.875,0.3;1,1;gui_hb_bg.png]image[3.875,0.3;1,1;gui_hb_bg.png]"
       "image[4.875,0.3;1,1;gui_hb_bg.png]image[5.875,0.3;1,1;gui_hb_bg.png]"},
  };
  for (const HotbarCase& c : cases) {
    EXPECT_EQ(table().get_hotbar_bg(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

// Each parsed element is flattened to its name and raw fields joined by bars, so order, count and
// every field are compared at once. The main list is shown in two parts: the first eight slots at
// height 4.25 and three rows of eight starting from index 8.
TEST_F(DefaultTable, SurvivalFormHasItsElementsInOrder) {
  const auto elements = engine::parse_form(table().gui_survival_form);
  ASSERT_TRUE(elements.has_value()) << table().gui_survival_form;
  std::vector<std::string> seen;
  for (const engine::FormElement& element : *elements) {
    std::string text = element.name;
    for (const std::string& field : element.raw_fields) text += "|" + field;
    seen.push_back(text);
  }
  std::vector<std::string> expected = {
      "size|8,8.5",
      "bgcolor|#080808BB|true",
      "background|5,5|1,1|gui_formbg.png|true",
      "listcolors|#00000069|#5A5A5A|#141318|#30434C|#FFF",
      "list|current_player|main|0,4.25|8,1|",
      "list|current_player|main|0,5.5|8,3|8",
      "list|current_player|craft|1.75,0.5|3,3|",
      "list|current_player|craftpreview|5.75,1.5|1,1|",
      "image|4.75,1.5|1,1|gui_furnace_arrow_bg.png^\\[transformR270",
  };
  // The hotbar images share height 4.25 with the first row of the main list, one behind each of
  // its eight slots.
  for (int i = 0; i < 8; ++i) {
    expected.push_back("image|" + std::to_string(i) + ",4.25|1,1|gui_hb_bg.png");
  }
  EXPECT_EQ(seen, expected);
  // Element 8 is the arrow image, after four settings and four lists. Raw fields keep the
  // backslash before the bracket, while field() returns the text without it.
  EXPECT_EQ((*elements)[8].field(2), "gui_furnace_arrow_bg.png^[transformR270");
}

}  // namespace
}  // namespace default_tests
