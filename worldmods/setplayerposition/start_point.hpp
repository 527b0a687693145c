// Reading a world's start point from the mod folder: start_point.conf with the keys x, y and
// z, each a finite number in node units, kept exactly as written.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/core.hpp"
#include "engine/vec.hpp"

namespace setplayerposition {

inline constexpr std::string_view start_point_file = "start_point.conf";

// The start point of the mod folder `mod_dir`, or a message saying what is wrong.
[[nodiscard]] engine::Result<engine::Vec3> read_start_point(const std::filesystem::path& mod_dir);

}  // namespace setplayerposition
