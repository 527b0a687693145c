// Writers for form elements, one per element. Every text and name is form-escaped here, so a
// caller passes plain texts ("Min\nOutput", "gui_furnace_arrow_bg.png^[transformR270"), and
// numbers are written with num_to_string.
//
//   size[W,H]
//   list[LOCATION;LIST;X,Y;W,H;START]         START empty for slot 0
//   listring[LOCATION;LIST]
//   listcolors[SLOT;HOVERED]
//   background[X,Y;W,H;TEXTURE]
//   image[X,Y;W,H;TEXTURE]
//   item_image[X,Y;W,H;ITEM]
//   image_button[X,Y;W,H;TEXTURE;NAME;LABEL]
//   item_image_button[X,Y;W,H;ITEM;NAME;LABEL]
//   button[X,Y;W,H;NAME;LABEL]
//   field[X,Y;W,H;NAME;LABEL;TEXT]
//   textarea[X,Y;W,H;NAME;LABEL;TEXT]
//   label[X,Y;TEXT]
//   tooltip[NAME;TEXT]                        for the element named NAME
#pragma once

#include <string>
#include <string_view>

namespace engine::form {

// A place on a form, in slot units from the top left; one slot unless given.
struct Rect {
  double x = 0;
  double y = 0;
  double w = 1;
  double h = 1;
};

[[nodiscard]] std::string size(double w, double h);
// A list of w by h slots from slot start (0-based).
[[nodiscard]] std::string list(std::string_view location, std::string_view list, const Rect& at,
                               int start = 0);
[[nodiscard]] std::string listring(std::string_view location, std::string_view list);
[[nodiscard]] std::string listcolors(std::string_view slot, std::string_view hovered);
[[nodiscard]] std::string background(const Rect& at, std::string_view texture);
[[nodiscard]] std::string image(const Rect& at, std::string_view texture);
[[nodiscard]] std::string item_image(const Rect& at, std::string_view item);
[[nodiscard]] std::string image_button(const Rect& at, std::string_view texture,
                                       std::string_view name, std::string_view label = "");
[[nodiscard]] std::string item_image_button(const Rect& at, std::string_view item,
                                            std::string_view name, std::string_view label = "");
[[nodiscard]] std::string button(const Rect& at, std::string_view name, std::string_view label);
[[nodiscard]] std::string field(const Rect& at, std::string_view name, std::string_view label,
                                std::string_view text);
[[nodiscard]] std::string textarea(const Rect& at, std::string_view name, std::string_view label,
                                   std::string_view text);
[[nodiscard]] std::string label(double x, double y, std::string_view text);
[[nodiscard]] std::string tooltip(std::string_view name, std::string_view text);

}  // namespace engine::form
