// The native client stand-in: it receives every form the menu sends, keeps the last one
// parsed into elements, tracks each table's selected row (which answers the menu's
// selected-row query) and each text field's text, and sends fields back as the app's client
// does:
// - a pressed button: its NAME (with its caption as value) and the text of every text field;
// - a table row picked: "CHG:row:column" under the table's name, only when the selection
//   changes, and nothing else;
// - Enter: "key_enter" and the text of every text field;
// - back: the event "MenuQuit", then (unless the menu closed) the field "MenuQuit". The
//   event goes first so that leaving a page reaches the page, not the view it goes back to.
// A new form resets the texts to its defaults and the rows to its selected rows. In the
// asset views, the last `text` element's "__asset_status__" shows the given status.
//
// The client connects itself to a MenuApi and must not be used after that MenuApi is gone;
// the MenuApi's hooks stop reaching the client once it is destroyed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/form.hpp"
#include "engine/menu.hpp"

namespace platform {

inline constexpr std::string_view asset_status_marker = "__asset_status__";

class MenuClient {
 public:
  using FormListener = std::function<void(const MenuClient& client)>;

  explicit MenuClient(engine::MenuApi& menu);
  MenuClient(const MenuClient&) = delete;
  MenuClient& operator=(const MenuClient&) = delete;

  // Called after every form received (the console prints it).
  void set_form_listener(FormListener listener) { state_->listener = std::move(listener); }

  [[nodiscard]] bool has_form() const { return state_->forms_received > 0; }
  [[nodiscard]] std::size_t forms_received() const { return state_->forms_received; }
  // The last form string as sent.
  [[nodiscard]] const std::string& form() const { return state_->form; }
  // Its elements, unescaped; empty when the form did not parse.
  [[nodiscard]] const std::vector<engine::FormElement>& elements() const {
    return state_->elements;
  }
  [[nodiscard]] bool form_parsed() const { return state_->parsed; }
  // The row (from 1) selected in a table of the current form.
  [[nodiscard]] std::optional<int> selected_row(const std::string& table) const;
  // The current text of a text field of the current form.
  [[nodiscard]] std::optional<std::string> field_text(const std::string& field) const;
  // The rows of a table of the current form (its cells by its column count).
  [[nodiscard]] std::optional<std::vector<std::string>> table_rows(const std::string& table) const;

  // The user's actions. Each refuses what the current form does not offer.
  engine::Status press(const std::string& button);
  // True when the selection changed and the field was sent; false when the row was
  // already selected.
  engine::Result<bool> select(const std::string& table, int row, int column = 1);
  engine::Status type(const std::string& field, std::string text);
  void enter();
  void back();
  // Sends the fields as they are, whether or not the form offers them (a forged
  // submission, as a modified client could send).
  void submit(engine::Fields fields) { send(std::move(fields)); }

  // The download status shown in the asset views.
  void set_asset_status(std::string status);
  [[nodiscard]] const std::optional<std::string>& asset_status() const {
    return state_->asset_status;
  }

  // The fields of the last submission, as sent.
  [[nodiscard]] const engine::Fields& last_sent() const { return state_->last_sent; }
  // Every event sent, in order.
  [[nodiscard]] const std::vector<std::string>& events_sent() const { return state_->events; }

 private:
  struct State {
    std::string form;
    std::vector<engine::FormElement> elements;
    bool parsed = false;
    std::size_t forms_received = 0;
    std::map<std::string, int> rows;
    std::map<std::string, std::string> texts;
    std::optional<std::string> asset_status;
    std::optional<std::size_t> status_element;  // the text element showing the status
    engine::Fields last_sent;
    std::vector<std::string> events;
    FormListener listener;
  };
  void receive(const std::string& form);
  void apply_asset_status();
  void send(engine::Fields fields);
  void add_text_fields(engine::Fields& fields) const;

  engine::MenuApi& menu_;
  std::shared_ptr<State> state_;
};

// What the client knows of an element: its role and where its parts are.
struct ElementView {
  std::string kind;
  std::optional<std::string> position;  // "x,y"
  std::optional<std::string> name;      // the field it sends or holds
  std::optional<std::string> text;      // caption, label, title or text
  std::optional<std::string> image;
  bool is_button = false;
  bool is_text_field = false;
  bool is_table = false;
};
[[nodiscard]] ElementView view_element(const engine::FormElement& element);

// One line describing an element: kind, field name, caption or text, position; a field with
// its current text, a table with its rows and selected row.
[[nodiscard]] std::string outline_line(const MenuClient& client,
                                       const engine::FormElement& element);
// Every element of the client's current form, one line each.
[[nodiscard]] std::vector<std::string> outline(const MenuClient& client);

}  // namespace platform
