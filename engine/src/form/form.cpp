/*
 * Parses form text into elements and holds submitted values by name. parse_form finds where each
 * name[...] element starts and ends, and make_element splits the body at ";" into fields and each
 * field at "," into parts. Unescaping comes after the last split, because an escaped separator
 * must still be recognisable at each one. Fields is a plain list of pairs with unique names, kept
 * in the order they were first set.
 */
#include "engine/form.hpp"

#include "engine/core.hpp"

namespace engine {

namespace {

bool needs_escape(char c) {
  return c == '\\' || c == '[' || c == ']' || c == ';' || c == ',';
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Splits at every unescaped separator; escapes stay in the pieces.
std::vector<std::string> split_unescaped(std::string_view text, char separator) {
  // Starting with one piece means that empty text gives one empty piece, and n separators give n +
  // 1 pieces.
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The backslash and the character after it are copied together, so an escaped separator never
    // splits: a\;b;c gives a\;b and c.
    if (c == '\\' && i + 1 < text.size()) {
      pieces.back() += c;
      pieces.back() += text[++i];
    } else if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

FormElement make_element(std::string name, std::string_view body) {
  FormElement element;
  element.name = std::move(name);
  element.raw_fields = split_unescaped(body, ';');
  for (const auto& raw : element.raw_fields) {
    std::vector<std::string> parts;
    for (const auto& part : split_unescaped(raw, ',')) parts.push_back(form_unescape(part));
    element.fields.push_back(std::move(parts));
  }
  return element;
}

// A part that is missing, not a number, negative or above 0x7fffffff reads as 0, which keeps the
// cast to int in range.
int table_number(const std::vector<std::string>& parts, std::size_t i) {
  if (i >= parts.size()) return 0;
  const auto number = to_integer(parts[i]);
  if (!number || *number < 0 || *number > 0x7fffffff) return 0;
  return static_cast<int>(*number);
}

}  // namespace

std::string form_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (needs_escape(c)) out += '\\';
    out += c;
  }
  return out;
}

std::string form_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash takes the next character as it is; a lone one at the end stays.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string FormElement::field(std::size_t i) const {
  return i < raw_fields.size() ? form_unescape(raw_fields[i]) : std::string();
}

// No value means malformed text: an element left open or an unescaped "[" inside one. Text without
// elements gives an empty list.
std::optional<std::vector<FormElement>> parse_form(std::string_view form) {
  std::vector<FormElement> elements;
  std::size_t i = 0;
  while (i < form.size()) {
    // Between elements: find the next unescaped "[", the element's name is the run of name
    // characters just before it.
    std::size_t name_start = i;
    while (i < form.size() && form[i] != '[') {
      if (form[i] == '\\') {
        // Steps over the escaped character as well and restarts the name after it, so an escaped
        // "[" opens nothing.
        i += 2;
        name_start = i;
        continue;
      }
      // Any other character breaks the run: in "x y[1]" the space moves name_start to the y, and
      // the name is y.
      if (!is_name_char(form[i])) name_start = i + 1;
      ++i;
    }
    if (i >= form.size()) break;
    std::string name(form.substr(name_start, i - name_start));
    const std::size_t body_start = ++i;
    bool closed = false;
    while (i < form.size()) {
      const char c = form[i];
      if (c == '\\') {
        // An escaped bracket does not end the element. If the backslash is the last character, i
        // passes the end and the element counts as unclosed.
        i += 2;
        continue;
      }
      if (c == '[') return std::nullopt;  // a "[" inside an element must be escaped
      if (c == ']') {
        closed = true;
        break;
      }
      ++i;
    }
    if (!closed) return std::nullopt;
    elements.push_back(make_element(std::move(name), form.substr(body_start, i - body_start)));
    ++i;
  }
  return elements;
}

Fields::Fields(std::initializer_list<std::pair<std::string, std::string>> init) {
  for (const auto& [name, value] : init) set(name, value);
}

void Fields::set(const std::string& name, std::string value) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      // Replacing in place keeps the entry's position and the names unique.
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(name, std::move(value));
}

bool Fields::has(const std::string& name) const {
  return get(name).has_value();
}

std::optional<std::string> Fields::get(const std::string& name) const {
  for (const auto& entry : entries_) {
    if (entry.first == name) return entry.second;
  }
  return std::nullopt;
}

std::string Fields::text(const std::string& name) const {
  return get(name).value_or("");
}

TableEvent parse_table_event(std::string_view value) {
  const auto parts = split(value, ':');
  // "A:3:2" gives A, 3 and 2, while "A" alone gives A, 0 and 0.
  return {parts[0], table_number(parts, 1), table_number(parts, 2)};
}

}  // namespace engine
