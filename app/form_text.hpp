// How the play console prints forms: the line for a form shown to the player, and the outline
// of an open form, one line per element. Control characters (the line breaks of a button's
// label, say) are written as "\xNN", so each printed form, and each of its elements, stays on
// one line of the transcript.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/player.hpp"

namespace cli {

// "form "NAME" shown: FORM", with " of the node at (x,y,z)" after the name for a node's form.
[[nodiscard]] std::string shown_form_line(const engine::ShownForm& form);

// The heading of an open form's outline: "form "NAME":", the node's place as above.
[[nodiscard]] std::string form_heading(const engine::ShownForm& form);

// One line per element, "  ELEMENT: FIELD | FIELD", or with kinds given only for the elements
// of those kinds; the raw text on one line, indented, when the form does not parse.
[[nodiscard]] std::vector<std::string> form_outline(std::string_view form,
                                                    const std::vector<std::string>& kinds = {});

}  // namespace cli
