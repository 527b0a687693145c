// The file-existence test that scripts find as the global `file_exists`.
#pragma once

#include <functional>
#include <string>

#include "engine/env.hpp"

namespace builtin {

// The type under which `file_exists` is kept in an environment's globals.
using FileExistsFn = std::function<bool(const std::string& path)>;

// Whether the file at `path` can be opened for reading. The file is closed again at once.
// Any failure (missing, unreadable, empty path) gives false; it never throws.
[[nodiscard]] bool file_exists(const std::string& path) noexcept;

// Defines the global `file_exists` in `globals`.
void define_file_exists(engine::Globals& globals);

}  // namespace builtin
