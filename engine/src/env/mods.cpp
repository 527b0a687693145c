/*
 * Finds mods on disk, puts them in dependency order and runs their compiled load functions. Each
 * folder's mod.conf becomes a ModInfo, find_mods collects those below one directory, and
 * order_mods arranges them so that a mod follows the ones it depends on. Both public loaders of
 * ModManager end in load_all, which passes on the names loaded so far; game mods therefore have to
 * be loaded before world mods that need them. Scanning and ordering report failure through Result,
 * which ModManager turns into a ScriptError.
 */
#include "engine/mods.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "engine/env.hpp"
#include "engine/settings.hpp"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Characters are tested by ASCII range, so the answer does not change with the locale.
bool valid_mod_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A comma-separated list: pieces trimmed, empty pieces and repeats dropped, order kept.
std::vector<std::string> name_list(const std::optional<std::string>& text) {
  std::vector<std::string> names;
  if (!text) return names;
  // For "b, a,,b" the pieces trim to b, a, an empty one and b again, which leaves b, a.
  for (const std::string& piece : split(*text, ',')) {
    std::string name = trim(piece);
    if (name.empty()) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::string folder_name(const fs::path& folder) {
  fs::path name = folder.filename();
  if (name.empty()) name = folder.parent_path().filename();  // a folder given with a slash
  return name.string();
}

std::string in_quotes(const std::string& name) {
  return "'" + name + "'";
}

// Names a cycle among the mods that Kahn's pass could not place: every one of them waits
// on at least one other, so walking the smallest waited-on name from the smallest mod must
// come back to a mod already seen.
std::string describe_cycle(const std::map<std::string, std::set<std::string>>& waits_on) {
  std::vector<std::string> walk;
  // The map must not be empty, and each set must be non-empty and name only keys of the map. That
  // holds once order_mods has run out of ready mods, since placed names are erased from both.
  std::string at = waits_on.begin()->first;
  while (std::find(walk.begin(), walk.end(), at) == walk.end()) {
    walk.push_back(at);
    at = *waits_on.at(at).begin();
  }
  // The walk may begin outside the cycle, so the names before the repeated one are dropped. A walk
  // of a, c, b that returns to c leaves c, b; rotated to its smallest name it is reported as 'b'
  // -> 'c' -> 'b'.
  std::vector<std::string> cycle(std::find(walk.begin(), walk.end(), at), walk.end());
  std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
  std::vector<std::string> names;
  for (const std::string& name : cycle) names.push_back(in_quotes(name));
  names.push_back(in_quotes(cycle.front()));
  return "mods depend on each other in a cycle: " + join(names, " -> ");
}

}  // namespace

Result<ModInfo> read_mod_conf(const fs::path& folder) {
  const fs::path conf = folder / "mod.conf";
  std::error_code ec;
  if (!fs::is_regular_file(conf, ec)) {
    return Result<ModInfo>::failure("no mod.conf in '" + folder.string() + "'");
  }
  // The settings are read below without a status check, so a file that cannot be opened is caught
  // here and gets its own message.
  if (!std::ifstream(conf).is_open()) {
    return Result<ModInfo>::failure("cannot read '" + conf.string() + "'");
  }
  const SettingsFile file = SettingsFile::read(conf);

  ModInfo info;
  std::optional<std::string> name = file.get("name");
  // Only an absent name falls back to the folder. A name that is present but blank trims to
  // nothing and is refused by the check below.
  info.name = name ? trim(*name) : folder_name(folder);
  if (!valid_mod_name(info.name)) {
    return Result<ModInfo>::failure("mod in '" + folder.string() + "' has the name " +
                                    in_quotes(info.name) +
                                    "; a mod name is letters, digits and '_' only");
  }
  info.path = folder;
  info.depends = name_list(file.get("depends"));
  info.optional_depends = name_list(file.get("optional_depends"));
  return info;
}

Result<std::vector<ModInfo>> find_mods(const fs::path& dir) {
  std::vector<ModInfo> mods;
  std::error_code ec;
  // A missing directory means no mods and is not an error.
  if (!fs::is_directory(dir, ec)) return mods;

  std::vector<fs::path> folders;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    return Result<std::vector<ModInfo>>::failure("cannot list mods in '" + dir.string() +
                                                 "': " + ec.message());
  }
  // A failed increment sets ec and turns the iterator into the end iterator, so the loop stops and
  // the check after it reports the failure. Errors on a single entry go to entry_ec and only skip
  // that entry.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    if (it->is_directory(entry_ec) && fs::is_regular_file(it->path() / "mod.conf", entry_ec)) {
      folders.push_back(it->path());
    }
  }
  if (ec) {
    return Result<std::vector<ModInfo>>::failure("cannot list mods in '" + dir.string() +
                                                 "': " + ec.message());
  }
  // Directory order is unspecified. Sorting by path first and then stably by name gives the same
  // result on each run, even for two mods with the same name.
  std::sort(folders.begin(), folders.end());

  for (const fs::path& folder : folders) {
    Result<ModInfo> info = read_mod_conf(folder);
    // One bad mod.conf fails the whole scan, whereas a folder without the file was passed over
    // above.
    if (!info) return Result<std::vector<ModInfo>>::failure(info.error());
    mods.push_back(std::move(info).value());
  }
  std::stable_sort(mods.begin(), mods.end(),
                   [](const ModInfo& a, const ModInfo& b) { return a.name < b.name; });
  return mods;
}

// Kahn's algorithm with a sorted ready set: among mods that wait on nothing, the smallest name
// goes next, so the result does not depend on the input order. If a needs c, and b and c need
// nothing, the order is b, c, a. Names in present satisfy a dependency but may not be used again
// by a new mod.
Result<std::vector<ModInfo>> order_mods(std::vector<ModInfo> mods,
                                        const std::vector<std::string>& present) {
  using Failure = Result<std::vector<ModInfo>>;
  const std::set<std::string> loaded(present.begin(), present.end());

  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < mods.size(); ++i) {
    const ModInfo& mod = mods[i];
    if (loaded.count(mod.name) != 0) {
      return Failure::failure("mod " + in_quotes(mod.name) + " in '" + mod.path.string() +
                              "' is already loaded");
    }
    auto [it, inserted] = index.emplace(mod.name, i);
    if (!inserted) {
      return Failure::failure("two mods are named " + in_quotes(mod.name) + ": '" +
                              mods[it->second].path.string() + "' and '" + mod.path.string() + "'");
    }
  }

  // Every missing hard dependency is named at once, in name order.
  std::vector<std::string> missing;
  for (const auto& [name, i] : index) {
    for (const std::string& dep : mods[i].depends) {
      if (index.count(dep) == 0 && loaded.count(dep) == 0) {
        missing.push_back("mod " + in_quotes(name) + " needs missing mod " + in_quotes(dep));
      }
    }
  }
  if (!missing.empty()) return Failure::failure(join(missing, "; "));

  // Only dependencies among these mods order them; loaded or absent optional ones do not.
  std::map<std::string, std::set<std::string>> waits_on;
  std::map<std::string, std::vector<std::string>> dependents;
  for (const auto& [mod_name, i] : index) {
    // A plain reference for the lambda: clang 14 cannot capture a structured binding.
    const std::string& name = mod_name;
    std::set<std::string>& waits = waits_on[name];
    auto add = [&](const std::string& dep) {
      // A mod listed as both a hard and an optional dependency is recorded once. One that lists
      // itself waits on itself, is never ready and is reported as a cycle of one.
      if (index.count(dep) != 0 && waits.insert(dep).second) dependents[dep].push_back(name);
    };
    for (const std::string& dep : mods[i].depends) add(dep);
    for (const std::string& dep : mods[i].optional_depends) add(dep);
  }

  std::set<std::string> ready;
  for (const auto& [name, waits] : waits_on) {
    if (waits.empty()) ready.insert(name);
  }
  std::vector<ModInfo> ordered;
  ordered.reserve(mods.size());
  while (!ready.empty()) {
    // Copied, because erasing the set element would leave a reference to it dangling.
    const std::string name = *ready.begin();
    ready.erase(ready.begin());
    waits_on.erase(name);
    // The index has its own copies of the names, so moving a ModInfo out does not disturb later
    // lookups.
    ordered.push_back(std::move(mods[index.at(name)]));
    for (const std::string& dependent : dependents[name]) {
      std::set<std::string>& waits = waits_on.at(dependent);
      waits.erase(name);
      if (waits.empty()) ready.insert(dependent);
    }
  }
  // Whatever still waits here is in a cycle or depends on a mod that is.
  if (!waits_on.empty()) return Failure::failure(describe_cycle(waits_on));
  return ordered;
}

// ModManager

void ModManager::load_game_mods(ScriptEnv& env, const fs::path& game_dir) {
  Result<std::vector<ModInfo>> found = find_mods(game_dir / "mods");
  if (!found) throw ScriptError(found.error());
  load_all(env, std::move(found).value());
}

void ModManager::load_world_mods(ScriptEnv& env, const fs::path& world_dir) {
  Result<std::vector<ModInfo>> found = find_mods(world_dir / "worldmods");
  if (!found) throw ScriptError(found.error());
  load_all(env, std::move(found).value());
}

std::optional<fs::path> ModManager::mod_path(const std::string& name) const {
  // The mod being loaded counts: it may look up its own folder by name.
  if (current_ && current_->name == name) return current_->path;
  for (const ModInfo& mod : loaded_) {
    if (mod.name == name) return mod.path;
  }
  return std::nullopt;
}

void ModManager::load_all(ScriptEnv& env, std::vector<ModInfo> mods) {
  std::vector<std::string> present;
  present.reserve(loaded_.size());
  for (const ModInfo& mod : loaded_) present.push_back(mod.name);

  Result<std::vector<ModInfo>> ordered = order_mods(std::move(mods), present);
  if (!ordered) throw ScriptError(ordered.error());

  // Every mod's code is checked before any mod runs, so a bad list loads nothing.
  std::vector<const ModEntry*> entries;
  for (const ModInfo& mod : *ordered) {
    const ModEntry* entry = env.app().find_mod(mod.name);
    if (entry == nullptr) throw ScriptError("mod " + in_quotes(mod.name) + " has no compiled code");
    entries.push_back(entry);
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ModInfo& mod = ordered->at(i);
    // current_ is set only while a mod's load function runs, so mod_path can answer for it, and is
    // cleared on both ways out. A mod enters loaded_ after its load has returned; if a later one
    // throws, the earlier ones stay listed.
    current_ = mod;
    try {
      entries[i]->load(env, *current_);
    } catch (...) {
      current_.reset();
      throw;
    }
    current_.reset();
    loaded_.push_back(mod);
  }
}

}  // namespace engine
