/*
 * Assembles the whole inventory form around a page and encodes item names so that they can serve
 * as field names. load_form_builder installs the operations in the table, and
 * set_inventory_formspec then builds a form through the table and hands it to the player.
 * get_formspec joins the frame, the page's own part, the button row, the main list and the item
 * list with its paging and search controls. It reads per-player state kept in the table under the
 * player's name: the filtered list, the index of the first item shown, the search text and the
 * active filter.
 */
#include "trovelle/form_builder.hpp"

#include <array>
#include <cstdint>

#include "engine/core.hpp"
#include "engine/form_elements.hpp"
#include "trovelle/table.hpp"

namespace form = engine::form;

namespace quillanth::trovelle {

namespace {

using form::Rect;

// Tests ASCII ranges by hand because std::isalnum depends on the locale; bytes above 127 must
// always be encoded.
bool is_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The positions of one layout that the layout fields do not give.
struct Places {
  Rect background{};
  // The item grid's first cell and the step to the next one.
  double grid_x = 0;
  // Also the width and height of each cell, so neighbouring cells touch.
  double grid_pitch = 0;
  Rect searchbox{};
  Rect searchbutton{};
  // The paging buttons, in the order of paging_buttons.
  std::array<Rect, 4> paging{};
};

// The normal grid starts further left than the lite one, with smaller cells, so that it fits
// its 14 by 10 form.
const Places normal_places{
    .background = {-0.19, -0.25, 14.4, 10.75},
    .grid_x = 8.2,
    .grid_pitch = 0.7,
    .searchbox = {9.5, 8.5, 3, 1},
    .searchbutton = {9.35, 10.8, 0.8, 0.8},
    .paging = {Rect{9.2, 9, 0.8, 0.8}, Rect{10.1, 9, 0.8, 0.8}, Rect{11.3, 9, 0.8, 0.8},
               Rect{12.2, 9, 0.8, 0.8}},
};
const Places lite_places{
    .background = {-0.19, -0.2, 18.4, 12.4},
    .grid_x = 11,
    .grid_pitch = 1.6,
    .searchbox = {5.9, 11, 3.2, 1.5},
    .searchbutton = {9, 10.8, 1.6, 1.6},
    .paging = {Rect{11, 10.8, 1.6, 1.6}, Rect{12.65, 10.8, 1.6, 1.6}, Rect{14.3, 10.8, 1.6, 1.6},
               Rect{15.95, 10.8, 1.6, 1.6}},
};

struct PagingButton {
  const char* field;
  const char* texture;
  const char* tooltip;
};
// The order must match Places::paging, since get_formspec pairs the two arrays by index.
constexpr std::array<PagingButton, 4> paging_buttons{{
    {"start_list", "ui_skip_backward_icon.png", "First page"},
    {"rewind1", "ui_left_icon.png", "Back one page"},
    {"forward1", "ui_right_icon.png", "Forward one page"},
    {"end_list", "ui_skip_forward_icon.png", "Last page"},
}};

std::string button_row(const TrovelleTable& table) {
  std::string out;
  const Layout& layout = table.layout;
  for (std::size_t index = 0; index < table.buttons.size(); ++index) {
    const ButtonDef& def = table.buttons[index];
    if (def.type != "image") continue;
    // The position counts every button, so a skipped one that is not an image leaves a gap. In
    // lite mode the fifth button lands at 1.5 * 4 - 5.2 = 0.8 right of the row's start and 0.7
    // below it.
    const int i = static_cast<int>(index) + 1;
    // The lite row wraps after four buttons onto a second line.
    const int wrap = table.lite_mode && i > 4 ? 1 : 0;
    const Rect box{layout.main_button_x + 1.5 * (i - 1) - wrap * 5.2,
                   layout.main_button_y + wrap * 0.7, 1.6, 1.6};
    out += form::image_button(box, def.image, def.name);
    out += form::tooltip(def.name, def.tooltip);
  }
  return out;
}

std::string item_list(const TrovelleTable& table, const std::string& name, const Places& places) {
  const Layout& layout = table.layout;
  const auto found = table.filtered_items_list.find(name);
  // Static, so that the reference bound below stays valid when the player has no list yet.
  static const std::vector<std::string> none;
  const std::vector<std::string>& items =
      found == table.filtered_items_list.end() ? none : found->second;
  if (items.empty()) {
    return form::label(8.2, layout.form_header_y,
                       translated(table, table.lite_mode ? "No matches." : "No matching items"));
  }
  const int per_page = layout.items_per_page;
  const int index = value_of(table.current_index, name, 1);
  const int n = static_cast<int>(items.size());
  // The index counts from 1 and names the first item of the shown page. With 80 items per page,
  // index 81 gives page 2. For the last page, 1 is taken off first, so that 80 items give one page
  // and 81 give two.
  const int page = index / per_page + 1;
  const int last = (n - 1) / per_page + 1;
  const std::string direction =
      value_of(table.active_search_direction, name, std::string("nochange"));
  std::string out;
  // From here on the position counts from 0. Both loops also stop at n, so the last page may be
  // partly filled.
  int at = index - 1;
  for (int row = 0; row < layout.pagerows && at < n; ++row) {
    for (int col = 0; col < layout.pagecols && at < n; ++col, ++at) {
      const std::string& item = items[static_cast<std::size_t>(at)];
      const Rect box{places.grid_x + places.grid_pitch * col,
                     layout.formspec_y + layout.page_y + places.grid_pitch * row, places.grid_pitch,
                     places.grid_pitch};
      // The field name carries both the search direction and the encoded item, as in
      // "item_button_nochange_default_58_torch", so a press can be understood from the name alone.
      out += form::item_image_button(box, item,
                                     "item_button_" + direction + "_" + mangle_for_formspec(item));
    }
  }
  out +=
      form::label(11, layout.form_header_y,
                  translated(table, "Page") + ": " +
                      translated(table, "%s of %s", {std::to_string(page), std::to_string(last)}));
  return out;
}

std::string get_formspec(TrovelleTable& table, engine::Player* player, const std::string& page) {
  if (player == nullptr) return "";
  const auto def = table.pages.find(page);
  // An unknown page empties the form but is not remembered, so the next redraw shows the
  // page before it again.
  if (def == table.pages.end()) return "";
  const std::string& name = player->player_name();
  // Stored before the page's function runs, so that function already finds the new page as the
  // current one.
  table.current_page[name] = page;
  const Layout& layout = table.layout;
  const Places& places = table.lite_mode ? lite_places : normal_places;

  std::string out = form::size(layout.form_width, layout.form_height);
  out += form::background(places.background, "ui_form_bg.png");
  if (page == "craft" && table.is_creative(name)) {
    out += form::background({0, layout.formspec_y + 2, 1, 1}, "ui_single_slot.png");
  }
  const PageResult result = def->second.get_formspec(*player);
  out += result.formspec;
  out += button_row(table);
  if (result.draw_inventory.value_or(true)) {
    out += form::listcolors("#00000000", "#00000000");
    out += form::list("current_player", "main", {0, layout.formspec_y + 3.5, 8, 4});
  }
  // A page that turns the item list off also loses the paging buttons, the search box and the
  // filter line.
  if (!result.draw_item_list.value_or(true)) return out;

  for (std::size_t i = 0; i < paging_buttons.size(); ++i) {
    const PagingButton& button = paging_buttons[i];
    out += form::image_button(places.paging[i], button.texture, button.field);
    out += form::tooltip(button.field, translated(table, button.tooltip));
  }
  // Refilled with the stored text; otherwise each redraw would empty the box.
  out += form::field(places.searchbox, "searchbox", "",
                     value_of(table.current_searchbox, name, std::string()));
  out += form::image_button(places.searchbutton, "ui_search_icon.png", "searchbutton");
  out += form::tooltip("searchbutton", translated(table, "Search"));
  out += item_list(table, name, places);
  const std::string filter = value_of(table.activefilter, name, std::string());
  if (!filter.empty()) {
    out += form::label(8.2, layout.form_header_y + 0.4, translated(table, "Filter") + ":");
    out += form::label(9.1, layout.form_header_y + 0.4, filter);
  }
  return out;
}

}  // namespace

// The underscore is encoded too, as "_95_", so a "_" in the result always belongs to a code. This
// is what lets demangle_for_formspec restore any text exactly.
std::string mangle_for_formspec(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_alnum(byte)) {
      out += c;
    } else {
      out += '_';
      out += std::to_string(static_cast<int>(byte));
      out += '_';
    }
  }
  return out;
}

std::string demangle_for_formspec(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '_') {
      std::size_t end = at + 1;
      while (end < text.size() && is_digit(text[end])) ++end;
      const std::size_t digits = end - at - 1;
      // At most three digits also keeps the value below 1000, so the sum cannot overflow.
      if (digits >= 1 && digits <= 3 && end < text.size() && text[end] == '_') {
        int value = 0;
        for (std::size_t i = at + 1; i < end; ++i) value = value * 10 + (text[i] - '0');
        if (value <= 255) {
          out += static_cast<char>(static_cast<unsigned char>(value));
          at = end + 1;
          continue;
        }
      }
    }
    // When no code starts here, only this one character is copied and the scan resumes at the
    // next. A code that follows is therefore still found: "_300_58_" becomes "_300:", as 300 is
    // above 255.
    out += text[at];
    ++at;
  }
  return out;
}

void load_form_builder(TrovelleTable& table) {
  table.mangle_for_formspec = mangle_for_formspec;
  table.demangle_for_formspec = demangle_for_formspec;
  table.get_formspec = [&table](engine::Player* player, const std::string& page) {
    return get_formspec(table, player, page);
  };
  // Goes through the table's get_formspec and not the function above, so a replacement put in the
  // table takes effect here as well.
  table.set_inventory_formspec = [&table](engine::Player* player, const std::string& page) {
    if (player == nullptr) return;
    player->set_inventory_form(table.get_formspec(player, page));
  };
  load_filter(table);
}

}  // namespace quillanth::trovelle
