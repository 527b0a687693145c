/*
 * Acts as the client side of a MenuApi: it takes in each form the menu sends, and turns presses,
 * row choices and typed text into the fields the menu expects back. A table of shapes says where
 * each kind of element keeps its name, text and other parts, and parsing, actions and the text
 * outline all read elements through it. Elements, selected rows and field texts live in one shared
 * state that each new form replaces. Sending fields can make the menu deliver the next form before
 * the send returns, so an action finishes its own changes to the state first.
 */
#include "platform/native/menu_client.hpp"

#include <array>
#include <utility>

namespace platform {

namespace {

// Decides what receive() remembers for an element, whether press() can find it and how
// outline_line() prints it.
enum class Role { none, button, text_field, table };

// Where an element keeps its parts; -1 for a part it does not have.
struct Shape {
  // The numbers are indexes into the element's fields, counted from 0.
  std::string_view kind;
  int position;
  int name;
  int text;
  int image;
  int default_text;  // text fields: the default; tables: the selected row
  Role role;
};

// In field[1,1;3,1;user;Name;bob] the row for "field" finds the name "user" at 2, the label at 3
// and the default "bob" at 4. The array size must equal the number of rows: with fewer rows the
// rest would be blank shapes that match an element with an empty name.
constexpr std::array<Shape, 19> shapes = {{
    {"zu_button", 0, 3, 4, 2, -1, Role::button},
    {"button", 0, 2, 3, -1, -1, Role::button},
    {"button_exit", 0, 2, 3, -1, -1, Role::button},
    {"image_button", 0, 3, 4, 2, -1, Role::button},
    {"image_button_exit", 0, 3, 4, 2, -1, Role::button},
    {"item_image_button", 0, 3, 4, 2, -1, Role::button},
    {"field", 0, 2, 3, -1, 4, Role::text_field},
    {"pwdfield", 0, 2, 3, -1, -1, Role::text_field},
    {"textarea", 0, 2, 3, -1, 4, Role::text_field},
    {"table", 0, 2, -1, -1, 4, Role::table},
    {"textlist", 0, 2, -1, -1, 4, Role::table},
    {"text", 0, -1, 3, -1, -1, Role::none},
    {"label", 0, -1, 1, -1, -1, Role::none},
    {"dialog", 0, -1, 3, 2, -1, Role::none},
    {"status_bar", -1, -1, 0, -1, -1, Role::none},
    {"image", 0, -1, -1, 2, -1, Role::none},
    {"background", 0, -1, -1, 2, -1, Role::none},
    {"tooltip", -1, 0, 1, -1, -1, Role::none},
    {"vertlabel", 0, -1, 1, -1, -1, Role::none},
}};

// The short form of a text field, without place and size: field[name;label;default].
constexpr Shape short_field = {"field", -1, 0, 1, -1, 2, Role::text_field};

const Shape* find_shape(const engine::FormElement& element) {
  // Tested before the table, whose "field" row would otherwise match and look for the name in the
  // wrong place. The returned pointers refer to constants, so they stay valid.
  if (element.name == "field" && element.fields.size() == 3) return &short_field;
  for (const Shape& shape : shapes) {
    if (shape.kind == element.name) return &shape;
  }
  return nullptr;
}

// Gives nullopt both for a part the kind lacks and for one the form left out; a part written as
// empty gives an empty string.
std::optional<std::string> part(const engine::FormElement& element, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= element.fields.size()) return std::nullopt;
  return element.field(static_cast<std::size_t>(index));
}

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Written as two characters, so a text of several lines stays on one outline line.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The column count of the table that follows a tablecolumns element (1 without one).
std::size_t columns_before(const std::vector<engine::FormElement>& elements, std::size_t index) {
  // Walks back from the element before index down to 0; testing before the decrement keeps the
  // unsigned counter from wrapping inside the loop.
  for (std::size_t i = index; i-- > 0;) {
    // An earlier table has used up the columns before it: after one tablecolumns with three
    // columns, the first table has three and the second has one.
    if (elements[i].name == "table") return 1;
    if (elements[i].name == "tablecolumns") {
      // Never 0, because rows_of steps by this number and would not get past its first cell.
      return elements[i].fields.empty() ? 1 : elements[i].fields.size();
    }
  }
  return 1;
}

std::vector<std::string> rows_of(const std::vector<engine::FormElement>& elements,
                                 std::size_t index) {
  const engine::FormElement& element = elements[index];
  std::vector<std::string> rows;
  if (element.fields.size() < 4) return rows;
  const std::vector<std::string>& cells = element.fields[3];
  // A single empty cell stands for a table without rows, not for one blank row.
  if (cells.size() == 1 && cells.front().empty()) return rows;
  const std::size_t columns = element.name == "table" ? columns_before(elements, index) : 1;
  // The last row may be short: seven cells in three columns give rows of three, three and one.
  for (std::size_t i = 0; i < cells.size(); i += columns) {
    std::vector<std::string> row;
    for (std::size_t c = i; c < i + columns && c < cells.size(); ++c) row.push_back(cells[c]);
    rows.push_back(engine::join(row, " "));
  }
  return rows;
}

}  // namespace

// An unknown kind yields a view with the kind alone, which callers tell apart with find_shape.
ElementView view_element(const engine::FormElement& element) {
  ElementView view;
  view.kind = element.name;
  const Shape* shape = find_shape(element);
  if (shape == nullptr) return view;
  view.position = part(element, shape->position);
  view.name = part(element, shape->name);
  view.text = part(element, shape->text);
  view.image = part(element, shape->image);
  view.is_button = shape->role == Role::button;
  view.is_text_field = shape->role == Role::text_field;
  view.is_table = shape->role == Role::table;
  return view;
}

MenuClient::MenuClient(engine::MenuApi& menu) : menu_(menu), state_(std::make_shared<State>()) {
  // The state's lifetime tells the hooks whether this client still exists.
  std::weak_ptr<State> weak = state_;
  // The sink uses this, so it first checks that the state, which the client owns, is still alive.
  menu_.set_form_sink([this, weak](const std::string& form) {
    if (weak.lock()) receive(form);
  });
  // Lets the menu ask for the current row of a table; nullopt means no selection, no such table or
  // no client.
  menu_.set_row_source([weak](const std::string& table) -> std::optional<int> {
    auto state = weak.lock();
    if (!state) return std::nullopt;
    auto it = state->rows.find(table);
    if (it == state->rows.end()) return std::nullopt;
    return it->second;
  });
}

// Replaces what the previous form left behind, including typed text and chosen rows, which restart
// from the new form's defaults. A form that cannot be parsed leaves no elements, but its text is
// kept for outline().
void MenuClient::receive(const std::string& form) {
  State& state = *state_;
  state.form = form;
  ++state.forms_received;
  std::optional<std::vector<engine::FormElement>> parsed = engine::parse_form(form);
  state.parsed = parsed.has_value();
  state.elements = parsed ? std::move(*parsed) : std::vector<engine::FormElement>{};
  state.rows.clear();
  state.texts.clear();
  // The index belongs to the old elements; keeping it would let a status overwrite a text in the
  // new form that carries no marker.
  state.status_element.reset();
  for (const engine::FormElement& element : state.elements) {
    const Shape* shape = find_shape(element);
    if (shape == nullptr) continue;
    std::optional<std::string> name = part(element, shape->name);
    if (!name || name->empty()) continue;
    if (shape->role == Role::text_field) {
      // Where two text fields share a name, the later default wins.
      state.texts[*name] = part(element, shape->default_text).value_or("");
    } else if (shape->role == Role::table) {
      std::optional<long long> row =
          engine::to_integer(part(element, shape->default_text).value_or(""));
      // Rows count from 1, so a default of 0, a negative one or one that is no number leaves the
      // table without a selection.
      if (row && *row > 0) state.rows[*name] = static_cast<int>(*row);
    }
  }
  // Runs before the listener, so the listener already sees the status in place of the marker.
  apply_asset_status();
  if (state.listener) {
    // Copied: the listener may act on the menu, which sends the next form.
    FormListener listener = state.listener;
    listener(*this);
  }
}

void MenuClient::apply_asset_status() {
  State& state = *state_;
  if (!state.asset_status) return;
  // Searches from the end and stops at the first text element it meets, whether or not that one is
  // changed.
  for (std::size_t i = state.elements.size(); i-- > 0;) {
    engine::FormElement& element = state.elements[i];
    if (element.name != "text") continue;
    // Only the last text element carries the status, and only when the form wrote the marker
    // there; once replaced, later statuses replace the status before.
    if (!state.status_element) {
      if (element.field(3) != asset_status_marker) return;
      state.status_element = i;
    }
    // Both forms of the field are kept in step: the plain one as the text itself, the raw one
    // escaped as it would stand in a form.
    if (element.fields.size() > 3) element.fields[3] = {*state.asset_status};
    if (element.raw_fields.size() > 3)
      element.raw_fields[3] = engine::form_escape(*state.asset_status);
    return;
  }
}

void MenuClient::set_asset_status(std::string status) {
  // Kept beyond the current form, so a status set before a form arrives is put in when receive()
  // takes that form.
  state_->asset_status = std::move(status);
  apply_asset_status();
}

std::optional<int> MenuClient::selected_row(const std::string& table) const {
  auto it = state_->rows.find(table);
  if (it == state_->rows.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> MenuClient::field_text(const std::string& field) const {
  auto it = state_->texts.find(field);
  if (it == state_->texts.end()) return std::nullopt;
  return it->second;
}

// An absent table gives nullopt, a table without rows an empty list; select() words its failure
// differently for each.
std::optional<std::vector<std::string>> MenuClient::table_rows(const std::string& table) const {
  const auto& elements = state_->elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Shape* shape = find_shape(elements[i]);
    if (shape == nullptr || shape->role != Role::table) continue;
    if (part(elements[i], shape->name) == table) return rows_of(elements, i);
  }
  return std::nullopt;
}

engine::Status MenuClient::press(const std::string& button) {
  std::optional<std::string> caption;
  for (const engine::FormElement& element : state_->elements) {
    ElementView view = view_element(element);
    if (!view.is_button || view.name != button) continue;
    // A card is two buttons of one name; the one with a caption gives the value.
    if (!caption || caption->empty()) caption = view.text.value_or("");
  }
  if (!caption)
    return engine::Status::failure("there is no button \"" + button + "\" in this form");
  engine::Fields fields;
  // Set before the text fields, so a text field of the same name cannot replace the button's
  // value.
  fields.set(button, *caption);
  add_text_fields(fields);
  send(std::move(fields));
  return engine::Status::success();
}

engine::Result<bool> MenuClient::select(const std::string& table, int row, int column) {
  std::optional<std::vector<std::string>> rows = table_rows(table);
  if (!rows)
    return engine::Result<bool>::failure("there is no table \"" + table + "\" in this form");
  if (row < 1 || static_cast<std::size_t>(row) > rows->size()) {
    return engine::Result<bool>::failure("the table \"" + table + "\" has " +
                                         std::to_string(rows->size()) + " rows");
  }
  // Choosing the row that is already selected is no change, so nothing is sent and the result is
  // false.
  if (selected_row(table) == row) return false;
  // Stored before sending, because the menu may ask for the row while it handles the event. Stored
  // afterwards, it would also overwrite the selection of a form that arrived meanwhile.
  state_->rows[table] = row;
  engine::Fields fields;
  // Row 3, column 1 is sent as "CHG:3:1". The row was checked above, while the column goes out as
  // given.
  fields.set(table, "CHG:" + std::to_string(row) + ":" + std::to_string(column));
  send(std::move(fields));
  return true;
}

// Changes only the client's copy; the menu learns of it with the next press() or enter(). A form
// that arrives before that discards it.
engine::Status MenuClient::type(const std::string& field, std::string text) {
  auto it = state_->texts.find(field);
  if (it == state_->texts.end()) {
    return engine::Status::failure("there is no text field \"" + field + "\" in this form");
  }
  it->second = std::move(text);
  return engine::Status::success();
}

void MenuClient::enter() {
  engine::Fields fields;
  fields.set("key_enter", "true");
  add_text_fields(fields);
  send(std::move(fields));
}

void MenuClient::back() {
  state_->events.push_back("MenuQuit");
  menu_.handle_event("MenuQuit");
  // The event alone may close the menu, and then there is no page left to take the field.
  if (menu_.closed()) return;
  engine::Fields fields;
  fields.set("MenuQuit", "true");
  send(std::move(fields));
}

void MenuClient::add_text_fields(engine::Fields& fields) const {
  // In form order, as the client reads them off the page.
  for (const engine::FormElement& element : state_->elements) {
    ElementView view = view_element(element);
    // Skips names already present, so fields that share a name are sent once, with the value held
    // in texts.
    if (!view.is_text_field || !view.name || view.name->empty() || fields.has(*view.name)) continue;
    fields.set(*view.name, field_text(*view.name).value_or(""));
  }
}

void MenuClient::send(engine::Fields fields) {
  // Recorded before the menu runs: if handling leads to another send, the later fields are the
  // ones that remain.
  state_->last_sent = fields;
  menu_.handle_buttons(fields);
}

// Prints name, content, image and place in that order, leaving out what is absent. A table reads
// like: table sp_worlds rows "A" | "B" selected 2.
std::string outline_line(const MenuClient& client, const engine::FormElement& element) {
  ElementView view = view_element(element);
  std::string line = view.kind;
  if (find_shape(element) == nullptr) {
    // An element the client does not know: its fields as written.
    return line + " " + engine::join(element.raw_fields, ";");
  }
  if (view.name && !view.name->empty()) line += " " + *view.name;
  if (view.is_table) {
    std::vector<std::string> rows =
        client.table_rows(view.name.value_or("")).value_or(std::vector<std::string>{});
    std::vector<std::string> shown;
    for (const std::string& row : rows) shown.push_back(quote_text(row));
    line += " rows " + (shown.empty() ? std::string("(none)") : engine::join(shown, " | "));
    if (std::optional<int> selected = client.selected_row(view.name.value_or(""))) {
      line += " selected " + std::to_string(*selected);
    }
  } else if (view.is_text_field) {
    // The label comes first and the current text after "=", so typed text shows up here without a
    // new form.
    if (view.text && !view.text->empty()) line += " " + quote_text(*view.text);
    // An empty value is still printed as "", unlike an empty label.
    line += " = " + quote_text(client.field_text(view.name.value_or("")).value_or(""));
  } else if (view.text && (!view.text->empty() || !view.is_button)) {
    // An empty caption is left out for buttons, but shown as "" for other elements.
    line += " " + quote_text(*view.text);
  }
  if (view.image && !view.image->empty()) line += " [" + *view.image + "]";
  if (view.position) line += " at " + *view.position;
  return line;
}

std::vector<std::string> outline(const MenuClient& client) {
  std::vector<std::string> lines;
  // An unreadable form gives one line that quotes it, whereas a readable form without elements
  // gives no lines.
  if (!client.form_parsed()) {
    lines.push_back("(the form could not be read: " + quote_text(client.form()) + ")");
    return lines;
  }
  for (const engine::FormElement& element : client.elements()) {
    lines.push_back(outline_line(client, element));
  }
  return lines;
}

}  // namespace platform
