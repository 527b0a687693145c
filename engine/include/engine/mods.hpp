// Mods: mod.conf, the catalogue of compiled mods by run-time name, and the mod manager that
// loads a game's mods in dependency order (ties by name) and then a world's mods, handing
// every mod its own folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"

namespace engine {

class ScriptEnv;

struct ModInfo {
  std::string name;            // the run-time name (mod.conf "name", else the folder name)
  std::filesystem::path path;  // the mod's folder
  std::vector<std::string> depends;
  std::vector<std::string> optional_depends;
};

// A compiled mod's entry point; it gets its environment and its own description.
using ModLoader = void (*)(ScriptEnv& env, const ModInfo& mod);
struct ModEntry {
  std::string_view name;
  ModLoader load;
};
using ModCatalogue = std::vector<ModEntry>;

// Reads <folder>/mod.conf; a missing or unreadable file is a failure.
[[nodiscard]] Result<ModInfo> read_mod_conf(const std::filesystem::path& folder);
// Every folder under `dir` with a mod.conf, by name; a missing dir gives none.
[[nodiscard]] Result<std::vector<ModInfo>> find_mods(const std::filesystem::path& dir);
// Dependency order, ties broken by name. `present` names mods already loaded, which
// satisfy dependencies. A missing hard dependency or a cycle is a failure naming them.
[[nodiscard]] Result<std::vector<ModInfo>> order_mods(std::vector<ModInfo> mods,
                                                      const std::vector<std::string>& present = {});

class ModManager {
 public:
  // Loads every mod under <game_dir>/mods in dependency order. Throws ScriptError on a
  // missing dependency, a cycle, a duplicate name or a mod without compiled code.
  void load_game_mods(ScriptEnv& env, const std::filesystem::path& game_dir);
  // Loads every mod under <world_dir>/worldmods, after the game's.
  void load_world_mods(ScriptEnv& env, const std::filesystem::path& world_dir);
  void mark_loading_complete() { complete_ = true; }
  [[nodiscard]] bool loading_complete() const { return complete_; }

  // The folder of a loaded mod; nothing when no such mod is loaded.
  [[nodiscard]] std::optional<std::filesystem::path> mod_path(const std::string& name) const;
  // The mod being loaded; nothing outside loading.
  [[nodiscard]] const ModInfo* current_mod() const { return current_ ? &*current_ : nullptr; }
  [[nodiscard]] const std::vector<ModInfo>& loaded() const { return loaded_; }

 private:
  void load_all(ScriptEnv& env, std::vector<ModInfo> mods);
  std::vector<ModInfo> loaded_;
  std::optional<ModInfo> current_;  // a copy: loaded_ may grow while a loader runs
  bool complete_ = false;
};

}  // namespace engine
