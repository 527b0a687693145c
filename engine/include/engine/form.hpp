// Form strings: the escaping every inserted text goes through, an escape-aware parser that
// reads a form back into elements (tests and the consoles use it), submitted fields, and the
// table-event text a client sends when a table row is picked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A backslash before each "\", "[", "]", ";" and ",".
[[nodiscard]] std::string form_escape(std::string_view text);
// Removes the escapes form_escape put in.
[[nodiscard]] std::string form_unescape(std::string_view text);

// One element of a form: `name[field;field;...]`. Each field is split at unescaped ","
// into pieces; texts are unescaped.
struct FormElement {
  std::string name;
  std::vector<std::vector<std::string>> fields;
  // The raw text of field i, escapes kept; "" when absent.
  std::vector<std::string> raw_fields;
  // Field i joined back with "," and unescaped; "" when absent.
  [[nodiscard]] std::string field(std::size_t i) const;
};

// Reads a form string into its elements, in order. Text between elements is ignored.
// A form that ends inside an element gives nothing.
[[nodiscard]] std::optional<std::vector<FormElement>> parse_form(std::string_view form);

// Submitted fields: names and texts in submission order. A missing field reads as "".
class Fields {
 public:
  Fields() = default;
  Fields(std::initializer_list<std::pair<std::string, std::string>> init);
  void set(const std::string& name, std::string value);
  [[nodiscard]] bool has(const std::string& name) const;
  // The text of a field; nothing when absent.
  [[nodiscard]] std::optional<std::string> get(const std::string& name) const;
  // The text of a field; "" when absent.
  [[nodiscard]] std::string text(const std::string& name) const;
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& entries() const {
    return entries_;
  }
  [[nodiscard]] bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// A table field's value, "CHG:row:column" (or another type such as "DCL"); row and column
// count from 1, 0 when absent or unreadable.
struct TableEvent {
  std::string type;
  int row = 0;
  int column = 0;
};
[[nodiscard]] TableEvent parse_table_event(std::string_view value);

}  // namespace engine
