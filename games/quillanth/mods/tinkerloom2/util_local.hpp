// What the parts of util (registry, inventory helpers, purge) share and nobody else uses.
#pragma once

#include <string>
#include <string_view>

#include "engine/value.hpp"
#include "tinkerloom2/crafting_mod.hpp"

namespace quillanth::crafting::detail {

// The record as a table of every field and count, for the readable dumps of log lines.
[[nodiscard]] engine::Value recipe_value(const Recipe& record);

// A log line's text: the translated heading, a line break and the record's dump.
[[nodiscard]] std::string recipe_log_text(std::string_view heading, const Recipe& record);

}  // namespace quillanth::crafting::detail
