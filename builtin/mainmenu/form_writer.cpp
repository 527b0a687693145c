/*
 * Joins the slots of each form element into one "kind[...]" string. Escaping is settled when a
 * FormText is made, so the element writers only concatenate written() and must not escape again.
 * Numbers and style pairs reach the text through shared helpers, which add them with no escaping.
 */
#include "builtin/mainmenu/form_writer.hpp"

#include "engine/core.hpp"
#include "engine/form.hpp"

namespace builtin::mainmenu {

namespace {

std::string pair_text(double a, double b) {
  return engine::num_to_string(a) + "," + engine::num_to_string(b);
}

std::string box_fields(Place at, Extent size) {
  return pair_text(at.x, at.y) + ";" + pair_text(size.w, size.h);
}

std::string style_text(Style style, std::string_view separator) {
  std::string out;
  for (const StylePair& pair : style) {
    // Each pair adds at least "=", so the text is empty only before the first pair, and no
    // separator goes missing.
    if (!out.empty()) out += separator;
    out += std::string(pair.key) + "=" + std::string(pair.value);
  }
  return out;
}

// The leading ";" belongs to the optional slot. A button labelled "Play" ends in
// "Play;font-size=32]" with that one pair, in "Play;]" with an empty style and in "Play]" with
// none.
std::string optional_style(const std::optional<Style>& style) {
  return style ? ";" + style_text(*style, ",") : std::string();
}

// A comma passes, as it does not end an element. In a table's rows it is the separator, though, so
// a fixed row text holding one reads as two rows.
bool ends_element(char c) {
  return c == '\\' || c == '[' || c == ']' || c == ';';
}

}  // namespace

FormText FormText::data(std::string_view text) {
  return FormText(engine::form_escape(text));
}

FormText FormText::fixed(std::string_view text) {
  for (char c : text) ENGINE_ASSERT(!ends_element(c));
  return FormText(std::string(text));
}

// Nothing is checked here: the caller vouches for the escaping.
FormText FormText::escaped(std::string text) {
  return FormText(std::move(text));
}

std::string zu_button(const ZuButton& button) {
  return "zu_button[" + box_fields(button.at, button.size) + ";" + button.image.written() + ";" +
         button.name.written() + ";" + button.label.written() + optional_style(button.style) + "]";
}

std::string text(const TextBox& box) {
  return "text[" + box_fields(box.at, box.size) + ";;" + box.text.written() +
         optional_style(box.style) + "]";
}

std::string dialog(const DialogFrame& frame) {
  return "dialog[" + box_fields(frame.at, frame.size) + ";" + frame.image.written() + ";" +
         frame.title.written() + "]";
}

std::string status_bar(const FormText& title) {
  return "status_bar[" + title.written() + "]";
}

std::string size(Extent extent) {
  return "size[" + pair_text(extent.w, extent.h) + "]";
}

std::string field(const TextField& input) {
  return "field[" + box_fields(input.at, input.size) + ";" + input.name.written() + ";" +
         input.label.written() + ";" + input.default_text.written() + "]";
}

std::string table(const TableList& list) {
  std::string rows;
  for (const FormText& row : list.rows) {
    if (!rows.empty()) rows += ",";
    rows += row.written();
  }
  return "table[" + box_fields(list.at, list.size) + ";" + list.name.written() + ";" + rows + ";" +
         std::to_string(list.selected) + "]";
}

// Each option is a slot of its own, hence ";" where a STYLE field uses ",".
std::string tableoptions(Style options) {
  return "tableoptions[" + style_text(options, ";") + "]";
}

// Two levels of separators: "," inside a column, ";" between columns. A kind "text" with the
// option align=right, then a plain "text", gives "tablecolumns[text,align=right;text]".
std::string tablecolumns(std::span<const TableColumn> columns) {
  std::string out;
  for (const TableColumn& column : columns) {
    if (!out.empty()) out += ";";
    out += std::string(column.kind);
    if (!column.options.empty()) out += "," + style_text(column.options, ",");
  }
  return "tablecolumns[" + out + "]";
}

}  // namespace builtin::mainmenu
