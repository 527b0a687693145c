// The crafting mod's translation getter. No translations are shipped, so a text comes back as
// written with its placeholders filled; every player-facing text of the mod (descriptions,
// tooltips, labels, log lines) passes through it, so a translator can later be put in here.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillanth::crafting {

// Replaces "@1" ... "@9" by the matching argument in one left-to-right pass: an argument that
// itself holds "@1" is not filled again, and a placeholder without an argument stays.
[[nodiscard]] std::string translate(std::string_view text,
                                    std::initializer_list<std::string_view> args = {});

}  // namespace quillanth::crafting
