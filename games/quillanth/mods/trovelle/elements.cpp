/*
 * Turns positions and texts into form element strings. Each writer joins its parts with ";" inside
 * "name[...]", leaving numbers to pair and place and inserted texts to the text helper. The
 * writers keep no state, so a form is built by joining their results in drawing order.
 */
#include "trovelle/elements.hpp"

#include "engine/core.hpp"
#include "engine/form.hpp"

namespace quillanth::trovelle::form {

namespace {

std::string pair(double a, double b) {
  return engine::num_to_string(a) + "," + engine::num_to_string(b);
}

// Gives "x,y;w,h", the order in which the elements below expect position and size.
std::string place(const Box& box) {
  return pair(box.x, box.y) + ";" + pair(box.w, box.h);
}

// Without escaping, a ";" or "]" inside a label or name would end the argument or the element
// early.
std::string text(const std::string& value) {
  return engine::form_escape(value);
}

}  // namespace

std::string size(double w, double h) {
  return "size[" + pair(w, h) + "]";
}

std::string background(const Box& box, const std::string& texture) {
  return "background[" + place(box) + ";" + text(texture) + "]";
}

std::string image(const Box& box, const std::string& texture) {
  return "image[" + place(box) + ";" + text(texture) + "]";
}

std::string image_button(const Box& box, const std::string& texture, const std::string& name,
                         const std::string& label) {
  return "image_button[" + place(box) + ";" + text(texture) + ";" + text(name) + ";" + text(label) +
         "]";
}

std::string item_image_button(const Box& box, const std::string& item, const std::string& name,
                              const std::string& label) {
  return "item_image_button[" + place(box) + ";" + text(item) + ";" + text(name) + ";" +
         text(label) + "]";
}

std::string button(const Box& box, const std::string& name, const std::string& label) {
  return "button[" + place(box) + ";" + text(name) + ";" + text(label) + "]";
}

std::string field(const Box& box, const std::string& name, const std::string& label,
                  const std::string& value) {
  return "field[" + place(box) + ";" + text(name) + ";" + text(label) + ";" + text(value) + "]";
}

std::string textarea(const Box& box, const std::string& name, const std::string& label,
                     const std::string& value) {
  return "textarea[" + place(box) + ";" + text(name) + ";" + text(label) + ";" + text(value) + "]";
}

std::string label(double x, double y, const std::string& value) {
  return "label[" + pair(x, y) + ";" + text(value) + "]";
}

// The name must be that of the element the tooltip belongs to, as both are escaped in the same
// way.
std::string tooltip(const std::string& name, const std::string& value) {
  return "tooltip[" + text(name) + ";" + text(value) + "]";
}

// The last argument, the index of the first slot shown, is left empty, hence the ";" before the
// closing bracket.
std::string list(const std::string& location, const std::string& list_name, const Box& box) {
  return "list[" + text(location) + ";" + text(list_name) + ";" + place(box) + ";]";
}

std::string transparent_listcolors() {
  return "listcolors[#00000000;#00000000]";
}

}  // namespace quillanth::trovelle::form
