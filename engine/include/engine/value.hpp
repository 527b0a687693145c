// The dynamic value used where data has no fixed shape: the menu's native bridge, the
// serializer and readable dump, and record lists. Nil is a kind of its own, apart from false.
// Tables keep their keys in insertion order; keys are texts or numbers. Copies of a table
// value refer to the same table, as script tables do.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Value;
class TableBuilder;
using ValueList = std::vector<Value>;
// A callable value: takes its arguments as a list, returns one value (nil for none).
using Function = std::function<Value(const ValueList&)>;

class Table {
 public:
  // The value under a key; nil when absent.
  [[nodiscard]] const Value& get(const Value& key) const;
  [[nodiscard]] const Value& get(const std::string& key) const;
  // A text key written as a literal; without it get("x") could mean either overload above.
  [[nodiscard]] const Value& get(const char* key) const { return get(std::string(key)); }
  [[nodiscard]] bool has(const Value& key) const;
  // Setting nil removes the key. The key is a text or a number other than NaN.
  void set(const Value& key, Value value);
  // Appends at index length() + 1.
  void push(Value value);
  // The number of entries 1..n that are present without a gap.
  [[nodiscard]] std::size_t length() const;
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] bool empty() const;
  // Entries in insertion order.
  [[nodiscard]] const std::vector<std::pair<Value, Value>>& entries() const { return entries_; }

  friend bool operator==(const Table& a, const Table& b);

 private:
  friend class TableBuilder;  // the serializer's reader fills entries_ directly
  std::vector<std::pair<Value, Value>> entries_;
};

class Value {
 public:
  enum class Kind { nil, boolean, number, text, table, function };

  Value() = default;
  Value(std::nullptr_t) {}                              // NOLINT(google-explicit-constructor)
  Value(bool b) : kind_(Kind::boolean), bool_(b) {}     // NOLINT(google-explicit-constructor)
  Value(double n) : kind_(Kind::number), number_(n) {}  // NOLINT(google-explicit-constructor)
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I n)
      : kind_(Kind::number), number_(static_cast<double>(n)) {}  // NOLINT
  Value(std::string s);  // NOLINT(google-explicit-constructor)
  Value(const char* s);  // NOLINT(google-explicit-constructor)
  Value(Table t);        // NOLINT(google-explicit-constructor)
  Value(Function f);     // NOLINT(google-explicit-constructor)

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool is_nil() const { return kind_ == Kind::nil; }
  [[nodiscard]] bool is_bool() const { return kind_ == Kind::boolean; }
  [[nodiscard]] bool is_number() const { return kind_ == Kind::number; }
  [[nodiscard]] bool is_text() const { return kind_ == Kind::text; }
  [[nodiscard]] bool is_table() const { return kind_ == Kind::table; }
  [[nodiscard]] bool is_function() const { return kind_ == Kind::function; }
  // Nil and false are falsy; everything else is truthy.
  [[nodiscard]] bool truthy() const { return !(is_nil() || (is_bool() && !bool_)); }

  // Typed reads: nothing when the value is of another kind.
  [[nodiscard]] std::optional<bool> as_bool() const;
  [[nodiscard]] std::optional<double> as_number() const;
  [[nodiscard]] const std::string* as_text() const;
  [[nodiscard]] const Table* as_table() const;
  [[nodiscard]] Table* as_table();
  [[nodiscard]] const Function* as_function() const;

  // The text of a value as print writes it: numbers by num_to_string, nil "nil",
  // booleans "true"/"false", tables and functions as "table"/"function".
  [[nodiscard]] std::string to_text() const;
  // Calls a function value; nil when the value is not a function.
  Value call(const ValueList& args) const;

  // Shorthand for tables: the field under a text key (nil when not a table or absent).
  [[nodiscard]] const Value& operator[](const std::string& key) const;

  // Tables compare by content, functions never equal (but for two nils of function kind).
  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::nil;
  bool bool_ = false;
  double number_ = 0;
  // The std::string, Table or Function of those kinds, shared by every copy of the value;
  // one pointer for all three keeps a value small.
  std::shared_ptr<void> object_;
};

// Defined once Value is complete: the entries' pairs need it.
inline std::size_t Table::size() const {
  return entries_.size();
}
inline bool Table::empty() const {
  return entries_.empty();
}

// Serializer: a text that deserialize reads back to an equal value (numbers including the
// infinities, booleans, texts with any bytes, nested tables). Functions are not serializable
// and are written as nil.
[[nodiscard]] std::string serialize(const Value& value);
// Nothing when the text is not something serialize wrote.
[[nodiscard]] std::optional<Value> deserialize(std::string_view text);

// A readable multi-line dump of every field, for log lines.
[[nodiscard]] std::string dump(const Value& value);

}  // namespace engine
