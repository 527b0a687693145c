// The writer of the menu's form elements: the app's own `zu_button`, `text`, `dialog` and
// `status_bar`, and the standard `size`, `field`, `table`, `tableoptions` and `tablecolumns`
// that the menu's pages use. Each function returns one element as text.
//
// Every text slot takes a FormText, which says where the text comes from: a text taken from
// data (a name, a description, a picture path, a settings value, an id) is form-escaped; a
// fixed caption of the menu's own is written as it stands; a text that is escaped already (a
// translated menu text, a table row list built from escaped cells) is written unchanged. So
// no page can put an unescaped data text into an element by forgetting to escape it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace builtin::mainmenu {

class FormText {
 public:
  // A text from data: a backslash goes before each "\", "[", "]", ";" and ",".
  [[nodiscard]] static FormText data(std::string_view text);
  // A fixed text of the menu's own, written as it stands. It may not hold "\", "[", "]" or
  // ";" (a broken contract): those would end the element.
  [[nodiscard]] static FormText fixed(std::string_view text);
  // A text that is form-escaped already.
  [[nodiscard]] static FormText escaped(std::string text);
  // Nothing: an empty slot.
  [[nodiscard]] static FormText none() { return FormText(std::string()); }

  [[nodiscard]] const std::string& written() const { return written_; }

 private:
  explicit FormText(std::string written) : written_(std::move(written)) {}
  std::string written_;
};

// One pair of a STYLE field, written "key=value"; the menu's own keys and values only.
struct StylePair {
  std::string_view key;
  std::string_view value;
};
// A STYLE field: its pairs joined by ",". An empty span is a STYLE field that is present but
// empty; an absent optional writes no STYLE field.
using Style = std::span<const StylePair>;

struct Place {
  double x = 0;
  double y = 0;
};
struct Extent {
  double w = 0;
  double h = 0;
};

// zu_button[X,Y;W,H;IMAGE;NAME;LABEL(;STYLE)]. An empty IMAGE gives the default button look;
// a 0 width or height takes that side from the picture's proportions.
struct ZuButton {
  Place at = {};
  Extent size = {};
  FormText image = FormText::none();
  FormText name = FormText::none();
  FormText label = FormText::none();
  std::optional<Style> style = std::nullopt;
};
[[nodiscard]] std::string zu_button(const ZuButton& button);

// text[X,Y;W,H;;TEXT(;STYLE)]: a static text; its NAME is always empty.
struct TextBox {
  Place at = {};
  Extent size = {};
  FormText text = FormText::none();
  std::optional<Style> style = std::nullopt;
};
[[nodiscard]] std::string text(const TextBox& box);

// dialog[X,Y;W,H;IMAGE;TITLE]: at 0,0 of size 0,0 with a title, the form's dialog frame; with
// a picture and an empty title, a panel behind the elements that follow.
struct DialogFrame {
  Place at = {};
  Extent size = {};
  FormText image = FormText::none();
  FormText title = FormText::none();
};
[[nodiscard]] std::string dialog(const DialogFrame& frame);

// status_bar[TITLE]: the client's top-bar title; an empty one shows none.
[[nodiscard]] std::string status_bar(const FormText& title);

// size[W,H]
[[nodiscard]] std::string size(Extent extent);

// field[X,Y;W,H;NAME;LABEL;DEFAULT]: a one-line text input.
struct TextField {
  Place at = {};
  Extent size = {};
  FormText name = FormText::none();
  FormText label = FormText::none();
  FormText default_text = FormText::none();
};
[[nodiscard]] std::string field(const TextField& input);

// table[X,Y;W,H;NAME;ROW,ROW,...;SELECTED]: each row is one cell's text (escaped by its
// FormText); the selected row counts from 1.
struct TableList {
  Place at = {};
  Extent size = {};
  FormText name = FormText::none();
  std::vector<FormText> rows = {};
  int selected = 0;
};
[[nodiscard]] std::string table(const TableList& list);

// tableoptions[key=value;...]
[[nodiscard]] std::string tableoptions(Style options);
// tablecolumns[kind,key=value,...;...]: one entry per column.
struct TableColumn {
  std::string_view kind;
  Style options = {};
};
[[nodiscard]] std::string tablecolumns(std::span<const TableColumn> columns);

}  // namespace builtin::mainmenu
