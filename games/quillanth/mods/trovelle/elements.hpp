// Writers for the form elements the screen draws. Every text they insert (textures, field
// names, labels, list locations) is form-escaped, and numbers are written with
// engine::num_to_string.
#pragma once

#include <string>

namespace quillanth::trovelle::form {

// An element's position and size.
struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

[[nodiscard]] std::string size(double w, double h);
[[nodiscard]] std::string background(const Box& box, const std::string& texture);
[[nodiscard]] std::string image(const Box& box, const std::string& texture);
[[nodiscard]] std::string image_button(const Box& box, const std::string& texture,
                                       const std::string& name, const std::string& label = "");
[[nodiscard]] std::string item_image_button(const Box& box, const std::string& item,
                                            const std::string& name, const std::string& label = "");
[[nodiscard]] std::string button(const Box& box, const std::string& name, const std::string& label);
[[nodiscard]] std::string field(const Box& box, const std::string& name, const std::string& label,
                                const std::string& text);
[[nodiscard]] std::string textarea(const Box& box, const std::string& name,
                                   const std::string& label, const std::string& text);
[[nodiscard]] std::string label(double x, double y, const std::string& text);
[[nodiscard]] std::string tooltip(const std::string& name, const std::string& text);
// A list of w by h slots at (x, y), from its first slot.
[[nodiscard]] std::string list(const std::string& location, const std::string& list_name,
                               const Box& box);
// Slots and hovered slots fully transparent.
[[nodiscard]] std::string transparent_listcolors();

}  // namespace quillanth::trovelle::form
