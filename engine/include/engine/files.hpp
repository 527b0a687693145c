// Whole files for the engine and its mods: a write that either replaces its target completely
// or leaves it as it was, and a read that takes only a regular file of a bounded size.
//
// Guarantees:
// - write_file_atomic never leaves a part-written target: the bytes go to `<target>.tmp`
//   beside it, are flushed to disk, and only then replace the target by a rename; the folder
//   is synced after the rename, so the new file survives a power loss once it returns
//   success. On failure its temporary file is gone and the target is untouched.
// - read_file_bounded opens nothing but a regular file (a folder, a FIFO or a device is
//   cannot_open, and opening never waits on a FIFO) and never holds more than max_bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core.hpp"

namespace engine {

// Replaces target with bytes as described above; the message of a failure names the file
// and the system's reason.
[[nodiscard]] Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

enum class ReadFailure {
  cannot_open,  // missing, not a regular file, or unreadable
  too_large,    // more than max_bytes
};

// The whole content of a regular file of at most max_bytes bytes.
[[nodiscard]] std::variant<std::string, ReadFailure> read_file_bounded(
    const std::filesystem::path& path, std::uintmax_t max_bytes);

}  // namespace engine
