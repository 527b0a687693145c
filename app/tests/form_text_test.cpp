/*
 * Pins the text the consoles print for a form, as a single line, a heading or an outline. Control
 * characters inside a form must come out escaped, so that they cannot break a line.
 */
#include "app/form_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

TEST(FormText, ShownFormStaysOnOneLine) {
  // The empty last member means no node, so the line names none.
  const engine::ShownForm named{"crafting:craftguide_table", "label[0,0;Product\npage 1]", {}};
  EXPECT_EQ(shown_form_line(named),
            "form \"crafting:craftguide_table\" shown: label[0,0;Product\\x0apage 1]");
  const engine::ShownForm node{"", "button[0,0;1,1;max_mode;Min\nOutput]",
                               engine::NodePos{1, -2, 3}};
  EXPECT_EQ(shown_form_line(node),
            "form \"\" of the node at (1,-2,3) shown: button[0,0;1,1;max_mode;Min\\x0aOutput]");
  EXPECT_EQ(form_heading(node), "form \"\" of the node at (1,-2,3):");
}

TEST(FormText, OutlineEscapesEachElementAndKeepsAnUnreadableFormWhole) {
  EXPECT_EQ(form_outline("size[8,9]button[1,2;1,1;show_guide;Show\nGuide]"),
            (std::vector<std::string>{"  size: 8,9",
                                      "  button: 1,2 | 1,1 | show_guide | Show\\x0aGuide"}));
  // Without a closing bracket there is no element to split, so the text comes back as one indented
  // line, its tab still escaped.
  EXPECT_EQ(form_outline("size[8,\t9"), (std::vector<std::string>{"  size[8,\\x099"}));
}

}  // namespace
}  // namespace cli
