// What the twin browser pages (the subgame browser and the online-map browser) share, and the
// settings access every menu page of this folder goes through.
//
// Settings are read and written through the engine table's settings shorthands, which the
// start-up installs before any menu module loads (a broken contract otherwise). An unset key
// reads as nothing; each caller supplies its own default.
//
// A browser lists records that pass its filter ("All", "Local" or "Online"); row numbers, the
// highlighted row and the table's events all count from 1 among the shown rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtin/mainmenu/form_writer.hpp"
#include "engine/env.hpp"
#include "engine/form.hpp"

namespace builtin::mainmenu {

// Settings through the shorthands.
[[nodiscard]] std::optional<std::string> read_setting(const engine::ScriptEnv& env,
                                                      const std::string& key);
void write_setting(const engine::ScriptEnv& env, const std::string& key, const std::string& value);
// The engine's boolean reading; unset reads as false.
[[nodiscard]] bool read_setting_flag(const engine::ScriptEnv& env, const std::string& key);

// The text with line breaks and every other control character removed.
[[nodiscard]] std::string without_control_characters(std::string_view text);

// The native layer through the bridge's forwarders on the engine table.
engine::Value call_native(const engine::ScriptEnv& env, const std::string& op,
                          const engine::ValueList& args = {});
// setpagetag with a number.
void send_page_tag(const engine::ScriptEnv& env, int tag);

// The browsers' filter values, and the one a filter starts at.
inline constexpr std::string_view filter_all = "All";
inline constexpr std::string_view filter_local = "Local";
inline constexpr std::string_view filter_online = "Online";

// Whether a record of `state` is shown under `filter`: "Local" keeps the installed and
// downloading ones, "Online" drops the installed ones; any other filter keeps everything.
[[nodiscard]] bool filter_passes(std::string_view filter, std::string_view state);
// "All" to "Local" to "Online" to "All"; any other value stays as it is.
[[nodiscard]] std::string next_filter(std::string_view filter);

// The records of a list that pass the filter, in list order.
template <class Record>
[[nodiscard]] std::vector<Record> shown_records(const std::vector<Record>& records,
                                                std::string_view filter) {
  std::vector<Record> shown;
  for (const Record& record : records) {
    if (filter_passes(filter, record.state)) shown.push_back(record);
  }
  return shown;
}

// The highlighted row for a stored row text: the stored row when it names one of the shown
// rows, else 1 (also for an unreadable or missing value). The stored value is left alone.
[[nodiscard]] std::size_t highlighted_row(const std::optional<std::string>& stored,
                                          std::size_t shown);

// One table row: an escaped name, then, when `escaped_tag` is set, a blank and the tag
// between escaped brackets.
[[nodiscard]] std::string table_row(std::string_view escaped_name,
                                    const std::optional<std::string>& escaped_tag);

// The record at a row counted from 1; nullptr outside the list.
template <class Record>
[[nodiscard]] const Record* record_at(const std::vector<Record>& shown, std::size_t row) {
  return row >= 1 && row <= shown.size() ? &shown[row - 1] : nullptr;
}

// The browsers' table field.
inline constexpr std::string_view browser_table = "online_maps";

// The table's change event: when the field holds a "CHG" event, stores its row under `key`
// if it names a shown row and reports true (the page redraws either way); false otherwise.
bool store_table_change(const engine::ScriptEnv& env, const engine::Fields& fields,
                        const std::string& key, std::size_t shown);

// The row the client reports as selected in the browsers' table; nothing without one.
[[nodiscard]] std::optional<std::size_t> selected_browser_row(const engine::ScriptEnv& env);

// The record the client reports as selected in the browsers' table, when it is installed or
// downloaded (state "1"): only such a record can be opened or played.
template <class Record>
[[nodiscard]] const Record* selected_playable(const engine::ScriptEnv& env,
                                              const std::vector<Record>& shown) {
  std::optional<std::size_t> row = selected_browser_row(env);
  if (!row) return nullptr;
  const Record* record = record_at(shown, *row);
  return record != nullptr && record->state == "1" ? record : nullptr;
}

// Form pieces both browsers write.
// A panel behind the elements that follow: the list side at x 0, the detail side at x 7.5.
[[nodiscard]] std::string browser_panel(double x, double width);
// The table's options and columns, then the table "online_maps" at x 0.18, 6.1 wide, with
// its escaped rows and the selected row.
[[nodiscard]] std::string browser_table_list(double y, double height,
                                             const std::vector<std::string>& rows,
                                             std::size_t selected);
// A default-look button of the browsers' size (2 by 0.8).
[[nodiscard]] std::string browser_button(double x, double y, std::string_view field,
                                         const FormText& caption);
// The description text, already escaped, at x 7.7, 4 by 2, font-size 16.
[[nodiscard]] std::string browser_description(double y, const std::string& escaped);

}  // namespace builtin::mainmenu
