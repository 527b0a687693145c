// Private to the Lua runner: the per-environment state and the binding's installer.
//
// Two rules keep Lua errors (a longjmp in the C build of Lua) from crossing C++ frames:
// - every entry into Lua from C++ is a lua_pcall of a C function of ours that holds no C++
//   object with a destructor;
// - every binding function raises only from frames that hold no such object: C++ work runs
//   in a helper that returns before any raise, and values are pushed either after the work
//   (plain values) or by a protected push (texts, tables built from C++ data).
#pragma once

#include <cstddef>
#include <lua.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/env.hpp"
#include "engine/lua.hpp"
#include "engine/vec.hpp"

namespace engine::lua {

// The name under which an environment's runner is kept in its globals. Not a Lua name, so no
// script global can collide with it.
inline constexpr const char* runner_global = "(lua runner)";

class Runner {
 public:
  explicit Runner(ScriptEnv& env);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // False when the Lua state could not be made; open_error() then says why.
  [[nodiscard]] bool ok() const { return state_ != nullptr; }
  [[nodiscard]] const std::string& open_error() const { return open_error_; }

  // Runs the chunk once, or once per node of the box (lo <= hi on every axis) when given.
  // Nothing on success; the error text otherwise.
  [[nodiscard]] std::optional<std::string> run(std::string_view code, const std::string& chunk_name,
                                               const NodePos* lo, const NodePos* hi);
  void set_instruction_budget(long long instructions);

  // The environment; nullptr while the state is being closed.
  [[nodiscard]] ScriptEnv* env() const { return env_; }
  // Adds executed instructions to the current run; true once the budget is spent (and from
  // then on until the next run).
  bool charge(long long instructions);

  // The runner that owns a Lua state (any of its threads).
  [[nodiscard]] static Runner& of(lua_State* state);

  struct Memory {
    std::size_t used = 0;
    std::size_t limit = default_memory_limit;
  };

 private:
  ScriptEnv* env_;
  lua_State* state_ = nullptr;
  std::string open_error_;
  Memory memory_;
  long long budget_ = default_instruction_budget;
  long long used_ = 0;
  bool exceeded_ = false;
  bool running_ = false;
};

// Opens the libraries scripts may use and installs the engine table, print, the text-only
// load and the generator-backed math.random into the state's globals; with_file_exists adds
// the global file_exists. Raises Lua errors: call it under lua_pcall.
void install_library(lua_State* state, bool with_file_exists);

}  // namespace engine::lua
