/*
 * Builds the text of form elements, one function for each kind of element, and returns it as a
 * string for the caller to append to a larger form. Numbers go through num, positions and areas
 * through pair and place, so a position is written as x,y and an area as x,y;w,h. Text from the
 * caller passes through engine::form_escape before it is joined with the separators, so callers
 * hand it over unescaped.
 */
#include "tinkerloom2/form_parts.hpp"

#include "engine/core.hpp"
#include "engine/form.hpp"

namespace quillanth::crafting::form {

namespace {

std::string num(double value) {
  return engine::num_to_string(value);
}

std::string pair(double a, double b) {
  return num(a) + "," + num(b);
}

std::string place(const Rect& at) {
  return pair(at.x, at.y) + ";" + pair(at.w, at.h);
}

}  // namespace

std::string size(double w, double h) {
  return "size[" + pair(w, h) + "]";
}

// A start of 0 leaves the last field empty but keeps its semicolon, so the element ends in ";]"; a
// start of 8 ends it in ";8]".
std::string list(std::string_view location, std::string_view list, const Rect& at, int start) {
  return "list[" + engine::form_escape(location) + ";" + engine::form_escape(list) + ";" +
         place(at) + ";" + (start == 0 ? std::string() : std::to_string(start)) + "]";
}

std::string listring(std::string_view location, std::string_view list) {
  return "listring[" + engine::form_escape(location) + ";" + engine::form_escape(list) + "]";
}

std::string button(const Rect& at, std::string_view name, std::string_view label) {
  return "button[" + place(at) + ";" + engine::form_escape(name) + ";" +
         engine::form_escape(label) + "]";
}

std::string label(double x, double y, std::string_view text) {
  return "label[" + pair(x, y) + ";" + engine::form_escape(text) + "]";
}

std::string tooltip(std::string_view name, std::string_view text) {
  return "tooltip[" + engine::form_escape(name) + ";" + engine::form_escape(text) + "]";
}

std::string image(const Rect& at, std::string_view texture) {
  return "image[" + place(at) + ";" + engine::form_escape(texture) + "]";
}

std::string item_image(const Rect& at, std::string_view item) {
  return "item_image[" + place(at) + ";" + engine::form_escape(item) + "]";
}

std::string item_image_button(const Rect& at, std::string_view item, std::string_view name,
                              std::string_view label) {
  return "item_image_button[" + place(at) + ";" + engine::form_escape(item) + ";" +
         engine::form_escape(name) + ";" + engine::form_escape(label) + "]";
}

}  // namespace quillanth::crafting::form
