/*
 * Builds the text of single form elements in the name[field;field] notation that parse_form reads.
 * Each function returns one complete element, so a form is made by joining the results. Texts from
 * the caller pass through form_escape, which keeps a bracket, comma or semicolon in them from
 * ending a field or the element. Callers should pass plain text, as text escaped beforehand would
 * be escaped twice.
 */
#include "engine/form_elements.hpp"

#include "engine/core.hpp"
#include "engine/form.hpp"

namespace engine::form {

namespace {

std::string pair(double a, double b) {
  return num_to_string(a) + "," + num_to_string(b);
}

// The commas and the semicolon are structure here, so this text must not go through form_escape.
std::string place(const Rect& at) {
  return pair(at.x, at.y) + ";" + pair(at.w, at.h);
}

// The element's texts after its place, each escaped and ended by ";" but the last.
template <class... Texts>
std::string placed(std::string_view element, const Rect& at, const Texts&... texts) {
  std::string out = std::string(element) + "[" + place(at);
  ((out += ";" + form_escape(texts)), ...);
  // The fold above keeps argument order: the texts "ok" and "a;b" append ;ok;a\;b before the
  // closing bracket.
  return out + "]";
}

}  // namespace

std::string size(double w, double h) {
  return "size[" + pair(w, h) + "]";
}

std::string list(std::string_view location, std::string_view list, const Rect& at, int start) {
  // A start of 0 is written as an empty last field. Its semicolon stays, so the number of fields
  // is the same for any start.
  return "list[" + form_escape(location) + ";" + form_escape(list) + ";" + place(at) + ";" +
         (start == 0 ? std::string() : std::to_string(start)) + "]";
}

std::string listring(std::string_view location, std::string_view list) {
  return "listring[" + form_escape(location) + ";" + form_escape(list) + "]";
}

std::string listcolors(std::string_view slot, std::string_view hovered) {
  return "listcolors[" + form_escape(slot) + ";" + form_escape(hovered) + "]";
}

std::string background(const Rect& at, std::string_view texture) {
  return placed("background", at, texture);
}

std::string image(const Rect& at, std::string_view texture) {
  return placed("image", at, texture);
}

std::string item_image(const Rect& at, std::string_view item) {
  return placed("item_image", at, item);
}

std::string image_button(const Rect& at, std::string_view texture, std::string_view name,
                         std::string_view label) {
  // The argument order is the field order in the text. All three are string views, so swapping two
  // would still compile.
  return placed("image_button", at, texture, name, label);
}

std::string item_image_button(const Rect& at, std::string_view item, std::string_view name,
                              std::string_view label) {
  return placed("item_image_button", at, item, name, label);
}

std::string button(const Rect& at, std::string_view name, std::string_view label) {
  return placed("button", at, name, label);
}

std::string field(const Rect& at, std::string_view name, std::string_view label,
                  std::string_view text) {
  return placed("field", at, name, label, text);
}

std::string textarea(const Rect& at, std::string_view name, std::string_view label,
                     std::string_view text) {
  return placed("textarea", at, name, label, text);
}

std::string label(double x, double y, std::string_view text) {
  // A label has a position but no width and height, so it cannot be built with placed.
  return "label[" + pair(x, y) + ";" + form_escape(text) + "]";
}

std::string tooltip(std::string_view name, std::string_view text) {
  return "tooltip[" + form_escape(name) + ";" + form_escape(text) + "]";
}

}  // namespace engine::form
