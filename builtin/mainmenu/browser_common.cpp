/*
 * Implements the settings access, filter and row arithmetic and form pieces that the browser pages
 * build on. Reads and writes go through the function slots of the engine table, so an environment
 * must have them installed first. A stored row is checked against the current number of shown rows
 * both when it is written and when it is read, because the list can change in between.
 */
#include "builtin/mainmenu/browser_common.hpp"

#include <algorithm>
#include <array>

#include "engine/core.hpp"
#include "engine/menu.hpp"
#include "engine/value.hpp"

namespace builtin::mainmenu {

namespace {

constexpr std::array<StylePair, 1> browser_font = {{{"font-size", "16"}}};
constexpr std::array<StylePair, 1> table_colour = {{{"color", "#614220"}}};
constexpr std::array<StylePair, 1> left_aligned = {{{"align", "left"}}};
constexpr std::array<TableColumn, 1> text_column = {{{"text", left_aligned}}};

// Takes an unsigned char so that bytes from 0x80 up, the parts of multi-byte UTF-8 characters, are
// kept. As signed values they would be negative and fall below 0x20.
bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

}  // namespace

std::optional<std::string> read_setting(const engine::ScriptEnv& env, const std::string& key) {
  const engine::EngineTable& table = env.engine();
  ENGINE_ASSERT(table.setting_get != nullptr);
  return table.setting_get(key);
}

void write_setting(const engine::ScriptEnv& env, const std::string& key, const std::string& value) {
  const engine::EngineTable& table = env.engine();
  ENGINE_ASSERT(table.setting_set != nullptr);
  table.setting_set(key, value);
}

bool read_setting_flag(const engine::ScriptEnv& env, const std::string& key) {
  const engine::EngineTable& table = env.engine();
  ENGINE_ASSERT(table.setting_getbool != nullptr);
  // No fallback is passed on, so an unset key comes back as nothing and turns into false only
  // here.
  return table.setting_getbool(key, std::nullopt).value_or(false);
}

std::string without_control_characters(std::string_view text) {
  std::string out(text);
  std::erase_if(out, [](char c) { return is_control(static_cast<unsigned char>(c)); });
  return out;
}

engine::Value call_native(const engine::ScriptEnv& env, const std::string& op,
                          const engine::ValueList& args) {
  return env.engine().call(op, args);
}

void send_page_tag(const engine::ScriptEnv& env, int tag) {
  // The native reply is dropped on purpose; the cast says so.
  static_cast<void>(call_native(env, "setpagetag", {engine::Value(tag)}));
}

bool filter_passes(std::string_view filter, std::string_view state) {
  // State "2" passes both filters, so a record being downloaded shows under "Local" and "Online"
  // alike.
  if (filter == filter_local) return state == "1" || state == "2";
  if (filter == filter_online) return state != "1";
  return true;
}

std::string next_filter(std::string_view filter) {
  if (filter == filter_all) return std::string(filter_local);
  if (filter == filter_local) return std::string(filter_online);
  if (filter == filter_online) return std::string(filter_all);
  return std::string(filter);
}

std::size_t highlighted_row(const std::optional<std::string>& stored, std::size_t shown) {
  if (!stored) return 1;
  std::optional<long long> row = engine::to_integer(*stored);
  // With 3 rows shown, a stored "3" gives 3, while "0", "4" and unreadable text give 1. An empty
  // list gives 1 as well, so the result does not prove that a row exists. The test for less than 1
  // comes before the unsigned cast, which would turn a negative number into a huge one.
  if (!row || *row < 1 || static_cast<unsigned long long>(*row) > shown) return 1;
  return static_cast<std::size_t>(*row);
}

std::string table_row(std::string_view escaped_name,
                      const std::optional<std::string>& escaped_tag) {
  std::string row(escaped_name);
  // Name "Sky" with tag "new" becomes Sky \[new\]; the backslashes keep the brackets from being
  // read as form syntax.
  if (escaped_tag) row += " \\[" + *escaped_tag + "\\]";
  return row;
}

std::optional<std::size_t> selected_browser_row(const engine::ScriptEnv& env) {
  const engine::MenuApi* menu = engine::menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  std::optional<int> row = menu->selected_table_row(std::string(browser_table));
  // Row numbers start at 1, so a lower one means no selection; returning it would break the
  // unsigned conversion.
  if (!row || *row < 1) return std::nullopt;
  return static_cast<std::size_t>(*row);
}

bool store_table_change(const engine::ScriptEnv& env, const engine::Fields& fields,
                        const std::string& key, std::size_t shown) {
  std::optional<std::string> value = fields.get(std::string(browser_table));
  if (!value) return false;
  const engine::TableEvent event = engine::parse_table_event(*value);
  // Other table events are left for the caller, which sees false and can handle them itself.
  if (event.type != "CHG") return false;
  // With 3 rows shown, an event for row 4 stores nothing, so the earlier value stays, but the
  // function still returns true. The lower bound is tested first because the cast needs a
  // non-negative row.
  if (event.row >= 1 && static_cast<std::size_t>(event.row) <= shown) {
    write_setting(env, key, std::to_string(event.row));
  }
  return true;
}

std::string browser_panel(double x, double width) {
  return dialog({.at = {x, 0}, .size = {width, 7}, .image = FormText::fixed("bg_no_title.png")});
}

std::string browser_table_list(double y, double height, const std::vector<std::string>& rows,
                               std::size_t selected) {
  TableList list{.at = {0.18, y},
                 .size = {6.1, height},
                 .name = FormText::fixed(browser_table),
                 .rows = {},
                 .selected = static_cast<int>(selected)};
  // The rows arrive escaped, so they are marked as such; escaping them again would show the
  // backslashes.
  for (const std::string& row : rows) list.rows.push_back(FormText::escaped(row));
  // The options and columns come before the table because they set up the table element that
  // follows them.
  return tableoptions(table_colour) + tablecolumns(text_column) + table(list);
}

std::string browser_button(double x, double y, std::string_view field, const FormText& caption) {
  return zu_button(
      {.at = {x, y}, .size = {2, 0.8}, .name = FormText::fixed(field), .label = caption});
}

// The caller must escape the text beforehand, as it is written into the form unchanged.
std::string browser_description(double y, const std::string& escaped) {
  return text({.at = {7.7, y},
               .size = {4, 2},
               .text = FormText::escaped(escaped),
               .style = Style(browser_font)});
}

}  // namespace builtin::mainmenu
