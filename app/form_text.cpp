/*
 * Turns forms into printable lines: a title shared by the shown line and the heading, and an
 * outline built from the parsed elements.
 */
#include "app/form_text.hpp"

#include <algorithm>

#include "engine/chat.hpp"
#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/vec.hpp"

namespace cli {

namespace {

std::string form_title(const engine::ShownForm& form) {
  std::string title = "form \"" + engine::escape_control_chars(form.name) + "\"";
  if (form.node) title += " of the node at " + engine::pos_text(*form.node);
  return title;
}

}  // namespace

std::string shown_form_line(const engine::ShownForm& form) {
  return form_title(form) + " shown: " + engine::escape_control_chars(form.form);
}

std::string form_heading(const engine::ShownForm& form) {
  return form_title(form) + ":";
}

std::vector<std::string> form_outline(std::string_view form,
                                      const std::vector<std::string>& kinds) {
  const auto elements = engine::parse_form(form);
  // Text that does not parse still yields one line, so the caller has something to print; kinds is
  // not applied to it.
  if (!elements) return {"  " + engine::escape_control_chars(form)};
  std::vector<std::string> lines;
  lines.reserve(elements->size());
  for (const auto& element : *elements) {
    // An empty kinds list means no filter. Names must match exactly.
    if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), element.name) == kinds.end()) {
      continue;
    }
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < element.fields.size(); ++i) fields.push_back(element.field(i));
    // Escaping comes after joining, so a line break inside a field cannot split the element's
    // line. Fields "a" and "b" of an element x give "  x: a | b".
    lines.push_back("  " + engine::escape_control_chars(element.name) + ": " +
                    engine::escape_control_chars(engine::join(fields, " | ")));
  }
  return lines;
}

}  // namespace cli
