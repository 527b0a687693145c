// Form strings: escaped text always comes back whole from an element, a form the parser
// accepts is written again from its fields and reads back the same, and a table event reads
// back from its own text.
#include <cstdint>
#include <string>

#include "engine/core.hpp"
#include "engine/form.hpp"
#include "fuzz_kit.hpp"

namespace {

// A form written from the parsed elements' unescaped fields.
std::string form_of(const std::vector<engine::FormElement>& elements) {
  std::string form;
  for (const engine::FormElement& element : elements) {
    std::vector<std::string> fields;
    for (const std::vector<std::string>& pieces : element.fields) {
      std::vector<std::string> escaped;
      for (const std::string& piece : pieces) escaped.push_back(engine::form_escape(piece));
      fields.push_back(engine::join(escaped, ","));
    }
    form += element.name + "[" + engine::join(fields, ";") + "]";
  }
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);

  const std::string escaped = engine::form_escape(text);
  fuzz::require(engine::form_unescape(escaped) == text, "unescape undoes escape");
  const auto label = engine::parse_form("label[0,0;" + escaped + "]");
  fuzz::require(
      label && label->size() == 1 && (*label)[0].name == "label" && (*label)[0].field(1) == text,
      "an escaped text stays one field of its element");

  if (const auto elements = engine::parse_form(text)) {
    const auto again = engine::parse_form(form_of(*elements));
    fuzz::require(again.has_value(), "a form written from parsed fields parses");
    fuzz::require(again->size() == elements->size(), "it has as many elements");
    for (std::size_t i = 0; i < elements->size(); ++i) {
      fuzz::require(
          (*again)[i].name == (*elements)[i].name && (*again)[i].fields == (*elements)[i].fields,
          "each element reads back with its name and fields");
    }
  }

  const engine::TableEvent event = engine::parse_table_event(text);
  fuzz::require(event.row >= 0 && event.column >= 0, "table rows and columns are never negative");
  const engine::TableEvent back = engine::parse_table_event(
      event.type + ":" + std::to_string(event.row) + ":" + std::to_string(event.column));
  fuzz::require(back.type == event.type && back.row == event.row && back.column == event.column,
                "a table event reads back from its own text");
  return 0;
}
