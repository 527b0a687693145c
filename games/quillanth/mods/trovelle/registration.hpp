// The registration module (outside the screen itself): button and page registration, the
// creative rights, the privileges `creative` and `home`, the homes and their file, the craft
// types, and the recipe index and item list, both built once every mod has loaded.
//
// Homes: the file named by `home_filename` is read once at load and written whole, atomically,
// at every set_home; each line is "name x y z", the numbers written so that they read back
// exactly. A line that does not read is skipped with a "warning" line; a write that fails logs
// an "error" naming the file and keeps the old file, while the home stays set in memory.
//
// Index: `recipe` lists, per item, every native record whose output resolves to it; `usage`
// lists, per item, every record with a cell naming it (through aliases) or naming groups it is
// rated above 0 in, each record once however many cells name the item.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/craft.hpp"
#include "engine/registry.hpp"
#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

// The recipe index of a store, from one listing of its records.
[[nodiscard]] CraftsFor build_crafts_for(const engine::RecipeStore& store,
                                         const engine::Registry& registry,
                                         const GroupMembers& groups);

// The homes as the file holds them, and the file's text for a set of homes.
struct HomeFile {
  std::map<std::string, engine::Vec3, std::less<>> homes{};
  std::vector<std::string> skipped{};  // why each unreadable line was skipped
};
[[nodiscard]] HomeFile parse_home_file(const std::string& text);
[[nodiscard]] std::string home_file_text(
    const std::map<std::string, engine::Vec3, std::less<>>& homes);

void load_registration(TrovelleTable& table);
// The homes part of the module (registration_homes.cpp).
void load_homes(TrovelleTable& table);

}  // namespace quillanth::trovelle
