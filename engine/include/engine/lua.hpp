// The Lua code runner: Lua 5.4 chunks run in one Lua state per environment.
//
// Guarantees:
// - Each ScriptEnv gets its own Lua state on first use, kept (in the environment's globals)
//   until the environment goes, so a global set by one run is seen by every later run.
// - Scripts see the base library without dofile and loadfile, and with a load that accepts
//   text chunks only; coroutine, string, table, math (math.random draws from the
//   environment's generator; math.randomseed is absent) and utf8. There is no io, os,
//   package or debug: scripts reach files, processes and the host only through the engine
//   table below.
// - The engine table is one Lua table under both names, "engine" and "sandbox":
//     get_node(pos) -> node          set_node(pos, node) -> bool     remove_node(pos) -> bool
//     player_names() -> {name...}    get_player_pos(name) -> pos|nil
//     set_player_pos(name, pos) -> bool                chat_send(name, text)
//     chat_send_all(text)            setting_get(key) -> text|nil    setting_set(key, value)
//     setting_getbool(key[, fallback]) -> bool|nil     setting_setbool(key, bool)
//     setting_save() -> bool         log([level,] text)
//   Positions are tables {x=, y=, z=}, nodes {name=, param1=, param2=}. The node and player
//   functions need a game (a "game" environment with its server). `print` writes one console
//   line through the environment's print. A "mainmenu" state also has the global
//   `file_exists(path)`.
// - A bad argument raises a Lua error, which the run gives back as its error text; nothing
//   of the binding throws or crashes.
// - A run stops with the error "script ran too long" once it has executed its instruction
//   budget, and with "not enough memory" when the state would grow past its memory limit,
//   so a runaway script cannot hang or exhaust the process.
// - A run started while another run of the same environment is under way is refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core.hpp"
#include "engine/vec.hpp"

namespace engine {

class ScriptEnv;

namespace lua {

// Instructions one run may execute; the memory one state may hold.
inline constexpr long long default_instruction_budget = 100'000'000;
inline constexpr std::size_t default_memory_limit = std::size_t{512} << 20;

// Runs a chunk in env's state. Nothing on success; the error text of a compile or run error.
[[nodiscard]] std::optional<std::string> run_code(ScriptEnv& env, std::string_view code);

// Compiles the chunk once and runs it for each node of the box between p1 and p2 (corners in
// any order) with the global `pos` set to a fresh table of that node's position, in (z, y,
// x) order. Stops at the first error and gives its text; nothing when every run succeeded.
// The instruction budget covers the whole box.
[[nodiscard]] std::optional<std::string> run_per_node(ScriptEnv& env, std::string_view code,
                                                      const NodePos& p1, const NodePos& p2);

// The app's code runner (AppConfig::code_runner): runs a ".lua" file in env's state. A
// failure carries the error text; a file of another kind or one that cannot be read fails.
Status run_file(ScriptEnv& env, const std::filesystem::path& file);

// The instruction budget of env's later runs (creating its state when needed); >= 1.
void set_instruction_budget(ScriptEnv& env, long long instructions);

}  // namespace lua
}  // namespace engine
