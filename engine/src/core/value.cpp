#include "engine/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "engine/core.hpp"

namespace engine {

namespace {

// Deeper nesting than this is refused by the reader and cut off (as nil) by the writers, so
// neither can run out of stack on hostile or cyclic data.
constexpr std::size_t max_depth = 200;

const Value& nil_value() {
  static const Value nil;
  return nil;
}

bool valid_key(const Value& key) {
  if (key.is_text()) return true;
  const auto number = key.as_number();
  return number && !std::isnan(*number);
}

bool same_key(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_number()) return *a.as_number() == *b.as_number();
  if (a.is_text()) return *a.as_text() == *b.as_text();
  return false;
}

// Compares two tables' contents. Pairs already under comparison (a cycle) or found equal
// are taken as equal, so cyclic and widely shared tables compare in bounded time.
class Comparer {
 public:
  bool values(const Value& a, const Value& b, std::size_t depth) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
      case Value::Kind::nil:
        return true;
      case Value::Kind::boolean:
        return *a.as_bool() == *b.as_bool();
      case Value::Kind::number:
        return *a.as_number() == *b.as_number();
      case Value::Kind::text:
        return *a.as_text() == *b.as_text();
      case Value::Kind::table:
        return tables(*a.as_table(), *b.as_table(), depth);
      case Value::Kind::function:
        return false;
    }
    return false;
  }

  bool tables(const Table& a, const Table& b, std::size_t depth) {
    if (&a == &b) return true;
    if (depth > max_depth || a.size() != b.size()) return false;
    if (!assumed_.insert({&a, &b}).second) return true;
    for (const auto& [key, value] : a.entries()) {
      if (!b.has(key) || !values(value, b.get(key), depth + 1)) return false;
    }
    return true;
  }

 private:
  std::set<std::pair<const Table*, const Table*>> assumed_;
};

// ---- writing ----

std::string number_literal(double n) {
  if (std::isnan(n)) return "0/0";
  if (std::isinf(n)) return n > 0 ? "math.huge" : "-math.huge";
  char buffer[64];
  // The shortest text that reads back to exactly the same double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, result.ptr);
}

std::string quote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char code[8];
          std::snprintf(code, sizeof code, "\\%03u", static_cast<unsigned>(byte));
          out += code;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

bool is_keyword(std::string_view word) {
  static constexpr std::string_view keywords[] = {
      "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
      "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
      "repeat",   "return", "then", "true", "until",  "while"};
  // Every keyword is 2 to 8 lowercase letters; most names are ruled out by that alone.
  if (word.size() < 2 || word.size() > 8 || word[0] < 'a' || word[0] > 'w') return false;
  for (const auto keyword : keywords) {
    if (word == keyword) return true;
  }
  return false;
}

bool is_identifier(const std::string& text) {
  if (text.empty() || is_keyword(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string key_text(const Value& key) {
  if (key.is_text()) {
    if (is_identifier(*key.as_text())) return *key.as_text();
    return "[" + quote(*key.as_text()) + "]";
  }
  return "[" + number_literal(*key.as_number()) + "]";
}

// Tables on the way from the root to the one being written: a table met again is a cycle.
using Path = std::vector<const Table*>;

bool on_path(const Path& path, const Table* table) {
  for (const Table* t : path) {
    if (t == table) return true;
  }
  return false;
}

void write_value(std::string& out, const Value& value, Path& path) {
  switch (value.kind()) {
    case Value::Kind::nil:
    case Value::Kind::function:
      out += "nil";
      return;
    case Value::Kind::boolean:
      out += *value.as_bool() ? "true" : "false";
      return;
    case Value::Kind::number:
      out += number_literal(*value.as_number());
      return;
    case Value::Kind::text:
      out += quote(*value.as_text());
      return;
    case Value::Kind::table:
      break;
  }
  const Table* table = value.as_table();
  // A cycle cannot be written as text; its back reference reads back as nil.
  if (path.size() >= max_depth || on_path(path, table)) {
    out += "nil";
    return;
  }
  path.push_back(table);
  out += "{";
  // Entries 1, 2, 3... at the head of the table are written as a plain list; every other
  // entry carries its key, and once one has, so do all that follow.
  bool positional = true;
  double next_index = 1;
  bool first = true;
  for (const auto& [key, item] : table->entries()) {
    if (!first) out += ", ";
    first = false;
    if (positional && key.is_number() && *key.as_number() == next_index) {
      next_index += 1;
    } else {
      positional = false;
      out += key_text(key);
      out += " = ";
    }
    write_value(out, item, path);
  }
  out += "}";
  path.pop_back();
}

void dump_value(std::string& out, const Value& value, Path& path) {
  const auto indent = path.size();
  if (!value.is_table()) {
    if (value.is_text()) {
      out += quote(*value.as_text());
    } else if (value.is_function()) {
      out += "<function>";
    } else if (value.is_number()) {
      out += num_to_string(*value.as_number());
    } else {
      out += value.to_text();
    }
    return;
  }
  const Table& table = *value.as_table();
  if (table.empty()) {
    out += "{}";
    return;
  }
  if (on_path(path, &table)) {
    out += "<cycle>";
    return;
  }
  if (path.size() >= max_depth) {
    out += "{...}";
    return;
  }
  path.push_back(&table);
  out += "{\n";
  const std::string pad((indent + 1) * 2, ' ');
  for (std::size_t i = 0; i < table.entries().size(); ++i) {
    const auto& [key, item] = table.entries()[i];
    out += pad;
    if (key.is_number()) {
      out += "[" + num_to_string(*key.as_number()) + "]";
    } else {
      out += key_text(key);
    }
    out += " = ";
    dump_value(out, item, path);
    if (i + 1 < table.entries().size()) out += ",";
    out += "\n";
  }
  out += std::string(indent * 2, ' ');
  out += "}";
  path.pop_back();
}

// ---- reading ----

// A key as the builder's index sees it: numbers by value (0 and -0 alike), texts by content.
struct KeyRef {
  const std::string* text = nullptr;  // owned by the entry's key value
  double number = 0;
  friend bool operator==(const KeyRef& a, const KeyRef& b) {
    if ((a.text == nullptr) != (b.text == nullptr)) return false;
    return a.text != nullptr ? *a.text == *b.text : a.number == b.number;
  }
};

std::size_t hash_of(const KeyRef& key) {
  if (key.text != nullptr) return std::hash<std::string_view>()(*key.text);
  return std::hash<double>()(key.number == 0 ? 0.0 : key.number);  // 0 and -0 are one key
}

}  // namespace

// Builds a table the way Table::set does, entry by entry, in time linear in the entries:
// past a few entries an index finds a key already set, and removed entries are dropped once
// at the end. The entries grow on a stack that the reader shares between all the tables it
// reads, nested ones above their parent's, so each table allocates its entries once.
class TableBuilder {
 public:
  using Entries = std::vector<std::pair<Value, Value>>;

  explicit TableBuilder(Entries& stack) : stack_(stack), base_(stack.size()) {}
  TableBuilder(const TableBuilder&) = delete;
  TableBuilder& operator=(const TableBuilder&) = delete;
  // A table given up half read leaves the stack as it found it.
  ~TableBuilder() { stack_.resize(base_); }

  void set(Value key, Value value) {
    const KeyRef ref = key_ref(key);
    const std::size_t hash = indexed_ ? hash_of(ref) : 0;
    if (const std::optional<std::size_t> at = find(ref, hash)) {
      entry(*at).second = std::move(value);
      if (entry(*at).second.is_nil()) {
        // The entry stays as a hole that searches pass over; finish drops it.
        removed_ = true;
        if (list_) {
          list_ = false;
          index_if_large();
        }
      }
      return;
    }
    if (value.is_nil()) return;
    const bool extends_list =
        list_ && ref.text == nullptr && ref.number == static_cast<double>(size() + 1);
    stack_.emplace_back(std::move(key), std::move(value));
    if (extends_list) return;
    list_ = false;
    if (indexed_) {
      add_to_index(size() - 1, hash);
    } else {
      index_if_large();
    }
  }

  Table finish() {
    Table table;
    if (base_ == 0 && !removed_) {
      // The outermost table takes the stack over instead of a copy of it.
      table.entries_.swap(stack_);
      return table;
    }
    table.entries_.reserve(size());
    for (auto it = stack_.begin() + static_cast<std::ptrdiff_t>(base_); it != stack_.end(); ++it) {
      if (!removed_ || !it->second.is_nil()) table.entries_.push_back(std::move(*it));
    }
    stack_.resize(base_);
    return table;
  }

 private:
  // Up to this many entries a search is quicker than an index.
  static constexpr std::size_t linear_limit = 16;

  // One place of the index: open addressing, each place keeping its key's hash so that a
  // search compares keys only when the hashes agree.
  struct Slot {
    std::size_t hash = 0;
    std::size_t entry = 0;  // the entry's index + 1; 0 for a free place
  };

  static KeyRef key_ref(const Value& key) {
    if (const std::string* text = key.as_text()) return KeyRef{.text = text};
    return KeyRef{.number = *key.as_number()};
  }

  // Where a key is set now (a removed entry does not count). `hash` is the key's when the
  // index is in use.
  [[nodiscard]] std::optional<std::size_t> find(const KeyRef& ref, std::size_t hash) const {
    if (list_) {
      // Entry i holds key i + 1: only such a number can be set.
      const double n = ref.number;
      if (ref.text != nullptr || !(n >= 1 && n <= static_cast<double>(size())) ||
          n != std::floor(n)) {
        return std::nullopt;
      }
      return static_cast<std::size_t>(n) - 1;
    }
    if (indexed_) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = hash & mask; slots_[i].entry != 0; i = (i + 1) & mask) {
        if (slots_[i].hash != hash) continue;
        const std::size_t at = slots_[i].entry - 1;
        if (!entry(at).second.is_nil() && key_ref(entry(at).first) == ref) return at;
      }
      return std::nullopt;
    }
    for (std::size_t i = 0; i < size(); ++i) {
      if (!entry(i).second.is_nil() && key_ref(entry(i).first) == ref) return i;
    }
    return std::nullopt;
  }

  // Past the linear limit, indexes every entry that is set; from then on set keeps the index.
  void index_if_large() {
    if (size() <= linear_limit) return;
    indexed_ = true;
    for (std::size_t i = 0; i < size(); ++i) {
      if (!entry(i).second.is_nil()) add_to_index(i, hash_of(key_ref(entry(i).first)));
    }
  }

  // The key's text lives in a shared string, so a key stays where it is as the stack grows.
  void add_to_index(std::size_t at, std::size_t hash) {
    if ((used_ + 1) * 2 > slots_.size()) {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
      used_ = 0;
      for (const Slot& slot : old) {
        if (slot.entry != 0) place(slot);
      }
    }
    place(Slot{hash, at + 1});
  }

  void place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = slot;
    ++used_;
  }

  [[nodiscard]] std::size_t size() const { return stack_.size() - base_; }
  std::pair<Value, Value>& entry(std::size_t i) { return stack_[base_ + i]; }
  [[nodiscard]] const std::pair<Value, Value>& entry(std::size_t i) const {
    return stack_[base_ + i];
  }

  Entries& stack_;
  std::size_t base_;
  std::vector<Slot> slots_;  // a power of two long, at most half of it used
  std::size_t used_ = 0;
  bool list_ = true;      // entry i holds key i + 1, none removed: found without an index
  bool indexed_ = false;  // slots_ holds every entry that is set
  bool removed_ = false;  // some entries were set to nil and are dropped by finish
};

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> read_all() {
    skip_space();
    if (!take_word("return")) return std::nullopt;
    auto value = read_value(0);
    if (!value) return std::nullopt;
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  static bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  static bool ends_plain_run(char c) { return c == '"' || c == '\\' || c == '\n' || c == '\r'; }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool take(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool take_text(std::string_view literal) {
    if (text_.substr(pos_).starts_with(literal)) {
      pos_ += literal.size();
      return true;
    }
    return false;
  }

  // A whole word: the literal not followed by another word character.
  bool take_word(std::string_view word) {
    skip_space();
    const std::string_view rest = text_.substr(pos_);
    if (!rest.starts_with(word)) return false;
    if (rest.size() > word.size() && is_word_char(rest[word.size()])) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<std::string> read_identifier() {
    skip_space();
    const std::size_t start = pos_;
    if (pos_ >= text_.size() || !is_word_char(text_[pos_]) ||
        (text_[pos_] >= '0' && text_[pos_] <= '9')) {
      return std::nullopt;
    }
    while (pos_ < text_.size() && is_word_char(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<Value> read_value(std::size_t depth) {
    skip_space();
    if (pos_ >= text_.size()) return std::nullopt;
    const char c = text_[pos_];
    if (c == '{') return read_table(depth);
    if (c == '"') {
      auto text = read_string();
      if (!text) return std::nullopt;
      return Value(std::move(*text));
    }
    switch (c) {
      case 'n':
        if (take_word("nil")) return Value();
        return std::nullopt;
      case 't':
        if (take_word("true")) return Value(true);
        return std::nullopt;
      case 'f':
        if (take_word("false")) return Value(false);
        return std::nullopt;
      case 'm':
        if (take_text("math.huge")) return Value(HUGE_VAL);
        return std::nullopt;
      case '-':
        if (take_text("-math.huge")) return Value(-HUGE_VAL);
        break;
      case '0':
        if (take_text("0/0")) return Value(std::nan(""));
        break;
      default:
        break;
    }
    return read_number();
  }

  std::optional<Value> read_number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
        ++pos_;
      } else {
        break;
      }
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    if (token.empty()) return std::nullopt;
    // The writer's numbers are what from_chars reads: no "+", no leading point, no "inf".
    const char lead = token[0] == '-' && token.size() > 1 ? token[1] : token[0];
    if (lead < '0' || lead > '9') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return Value(value);
  }

  std::optional<std::string> read_string() {
    ++pos_;  // the opening quote
    std::string out;
    while (pos_ < text_.size()) {
      // Plain bytes up to the next quote, escape or line end go in at once.
      std::size_t end = pos_;
      while (end < text_.size() && !ends_plain_run(text_[end])) ++end;
      out.append(text_.substr(pos_, end - pos_));
      pos_ = end;
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c == '\n' || c == '\r') return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char e = text_[pos_++];
      switch (e) {
        case '\\':
        case '"':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        default: {
          if (e < '0' || e > '9' || pos_ + 2 > text_.size()) return std::nullopt;
          unsigned code = static_cast<unsigned>(e - '0');
          for (int i = 0; i < 2; ++i) {
            const char d = text_[pos_++];
            if (d < '0' || d > '9') return std::nullopt;
            code = code * 10 + static_cast<unsigned>(d - '0');
          }
          if (code > 255) return std::nullopt;
          out += static_cast<char>(code);
        }
      }
    }
    return std::nullopt;
  }

  std::optional<Value> read_table(std::size_t depth) {
    if (depth >= max_depth) return std::nullopt;
    ++pos_;  // the opening brace
    TableBuilder table(entries_);
    double next_index = 1;
    while (true) {
      if (take('}')) return Value(table.finish());
      std::optional<Value> key;
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == '[') {
        ++pos_;
        key = read_value(depth + 1);
        if (!key || !valid_key(*key) || !take(']') || !take('=')) return std::nullopt;
      } else {
        const std::size_t mark = pos_;
        if (auto name = read_identifier(); name && !is_keyword(*name) && take('=')) {
          key = Value(std::move(*name));
        } else {
          pos_ = mark;
        }
      }
      auto item = read_value(depth + 1);
      if (!item) return std::nullopt;
      if (!key) {
        key = Value(next_index);
        next_index += 1;
      }
      table.set(std::move(*key), std::move(*item));
      if (!take(',')) {
        if (take('}')) return Value(table.finish());
        return std::nullopt;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  TableBuilder::Entries entries_;  // the tables being read, innermost on top
};

}  // namespace

// ---- Table ----

const Value& Table::get(const Value& key) const {
  for (const auto& [k, v] : entries_) {
    if (same_key(k, key)) return v;
  }
  return nil_value();
}

const Value& Table::get(const std::string& key) const {
  for (const auto& [k, v] : entries_) {
    if (k.is_text() && *k.as_text() == key) return v;
  }
  return nil_value();
}

bool Table::has(const Value& key) const {
  for (const auto& entry : entries_) {
    if (same_key(entry.first, key)) return true;
  }
  return false;
}

void Table::set(const Value& key, Value value) {
  ENGINE_ASSERT(valid_key(key));
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (same_key(it->first, key)) {
      if (value.is_nil()) {
        entries_.erase(it);
      } else {
        it->second = std::move(value);
      }
      return;
    }
  }
  if (!value.is_nil()) entries_.emplace_back(key, std::move(value));
}

void Table::push(Value value) {
  set(Value(static_cast<double>(length() + 1)), std::move(value));
}

std::size_t Table::length() const {
  // Marks which of 1..size are present, then counts the run from 1.
  std::vector<bool> present(entries_.size() + 1, false);
  for (const auto& entry : entries_) {
    const auto number = entry.first.as_number();
    if (!number || *number < 1 || *number > static_cast<double>(entries_.size())) continue;
    if (std::floor(*number) != *number) continue;
    present[static_cast<std::size_t>(*number)] = true;
  }
  std::size_t n = 0;
  while (n + 1 < present.size() && present[n + 1]) ++n;
  return n;
}

bool operator==(const Table& a, const Table& b) {
  return Comparer().tables(a, b, 0);
}

// ---- Value ----

Value::Value(std::string s)
    : kind_(Kind::text), object_(std::make_shared<std::string>(std::move(s))) {}

Value::Value(const char* s) : Value(std::string(s)) {}

Value::Value(Table t) : kind_(Kind::table), object_(std::make_shared<Table>(std::move(t))) {}

Value::Value(Function f) {
  // An empty function is no function at all: it reads as nil rather than failing when called.
  if (!f) return;
  kind_ = Kind::function;
  object_ = std::make_shared<Function>(std::move(f));
}

std::optional<bool> Value::as_bool() const {
  if (!is_bool()) return std::nullopt;
  return bool_;
}

std::optional<double> Value::as_number() const {
  if (!is_number()) return std::nullopt;
  return number_;
}

const std::string* Value::as_text() const {
  return is_text() ? static_cast<const std::string*>(object_.get()) : nullptr;
}

const Table* Value::as_table() const {
  return is_table() ? static_cast<const Table*>(object_.get()) : nullptr;
}

Table* Value::as_table() {
  return is_table() ? static_cast<Table*>(object_.get()) : nullptr;
}

const Function* Value::as_function() const {
  return is_function() ? static_cast<const Function*>(object_.get()) : nullptr;
}

std::string Value::to_text() const {
  switch (kind_) {
    case Kind::nil:
      return "nil";
    case Kind::boolean:
      return bool_ ? "true" : "false";
    case Kind::number:
      return num_to_string(number_);
    case Kind::text:
      return *as_text();
    case Kind::table:
      return "table";
    case Kind::function:
      return "function";
  }
  return "nil";
}

Value Value::call(const ValueList& args) const {
  if (!is_function()) return {};
  return (*as_function())(args);
}

const Value& Value::operator[](const std::string& key) const {
  if (!is_table()) return nil_value();
  return as_table()->get(key);
}

bool operator==(const Value& a, const Value& b) {
  return Comparer().values(a, b, 0);
}

// ---- serializer and dump ----

std::string serialize(const Value& value) {
  std::string out = "return ";
  Path path;
  write_value(out, value, path);
  return out;
}

std::optional<Value> deserialize(std::string_view text) {
  return Reader(text).read_all();
}

std::string dump(const Value& value) {
  std::string out;
  Path path;
  dump_value(out, value, path);
  return out;
}

}  // namespace engine
