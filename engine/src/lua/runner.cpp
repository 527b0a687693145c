/*
 * Runs Lua text inside a script environment, using one Lua state per environment that is made on
 * first use and kept in its globals, so what a script stores in Lua globals is there for the next
 * run. The free functions go through run_in to Runner::run, which executes run_body under
 * lua_pcall and hands any Lua error back as text. Meanwhile allocate holds the state to its memory
 * limit and count_hook charges instructions to a budget that starts afresh with each run. The hook
 * and the bindings find their Runner through a pointer in the state's extra space, so it must be
 * stored before any code runs.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "engine/lua.hpp"
#include "lua/runner_local.hpp"

namespace engine::lua {

namespace {

// How often, in instructions, the count hook checks the budget.
constexpr int hook_interval = 1000;

// Only borrows the code and the chunk name, so it must not outlive the Runner::run call that fills
// it. The corners are read only when per_node is set.
struct RunRequest {
  const char* code = nullptr;
  std::size_t size = 0;
  const char* chunk_name = nullptr;
  bool per_node = false;
  NodePos lo;
  NodePos hi;
};

struct SetupRequest {
  bool with_file_exists = false;
};

// Refuses growth past the limit; shrinking and freeing always succeed, as Lua expects.
void* allocate(void* ud, void* block, std::size_t old_size, std::size_t new_size) {
  auto* memory = static_cast<Runner::Memory*>(ud);
  // For a new block Lua passes a type tag in old_size, not a size, so it must not be counted.
  const std::size_t held = block != nullptr ? old_size : 0;
  if (new_size == 0) {
    std::free(block);
    memory->used -= held;
    return nullptr;
  }
  // With 900 used, a limit of 1000 and a block growing from 100 to 300, the total would be 900 -
  // 100 + 300 = 1100, so growth is refused. The old block and the count stay as they were, as they
  // do when realloc fails.
  if (new_size > held && memory->used - held + new_size > memory->limit) return nullptr;
  void* moved = std::realloc(block, new_size);
  if (moved == nullptr) return nullptr;
  memory->used = memory->used - held + new_size;
  return moved;
}

// Every Lua call is protected, so reaching the panic handler is a bug of ours.
int panic(lua_State* state) {
  const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "?";
  contract_failed(message, __FILE__, __LINE__);
}

void count_hook(lua_State* state, lua_Debug* /*unused*/) {
  if (Runner::of(state).charge(hook_interval)) {
    // From now on every instruction of this thread fails, so a pcall in the script that
    // catches the error cannot keep the loop around it going.
    lua_sethook(state, count_hook, LUA_MASKCOUNT, 1);
    luaL_error(state, "script ran too long");
  }
}

void push_pos(lua_State* state, long long x, long long y, long long z) {
  lua_createtable(state, 0, 3);
  lua_pushinteger(state, x);
  lua_setfield(state, -2, "x");
  lua_pushinteger(state, y);
  lua_setfield(state, -2, "y");
  lua_pushinteger(state, z);
  lua_setfield(state, -2, "z");
}

int run_body(lua_State* state) {
  const auto* request = static_cast<const RunRequest*>(lua_touserdata(state, 1));
  if (luaL_loadbufferx(state, request->code, request->size, request->chunk_name, "t") != LUA_OK) {
    return lua_error(state);
  }
  if (!request->per_node) {
    lua_call(state, 0, 0);
    return 0;
  }
  // The chunk is compiled once and stays at this index; each turn calls a copy, because lua_call
  // consumes the function.
  const int chunk = lua_gettop(state);
  // Order is x fastest, then y, then z. An error ends the remaining nodes, but what the earlier
  // ones did stays. The budget covers the whole box, not each node.
  for (long long z = request->lo.z; z <= request->hi.z; ++z) {
    for (long long y = request->lo.y; y <= request->hi.y; ++y) {
      for (long long x = request->lo.x; x <= request->hi.x; ++x) {
        // A new table for each node, so a script that changes or keeps pos does not affect the
        // next turn.
        push_pos(state, x, y, z);
        lua_setglobal(state, "pos");
        lua_pushvalue(state, chunk);
        lua_call(state, 0, 0);
      }
    }
  }
  return 0;
}

int setup_body(lua_State* state) {
  const auto* request = static_cast<const SetupRequest*>(lua_touserdata(state, 1));
  install_library(state, request->with_file_exists);
  return 0;
}

// The text of the error object on top of the stack. Reads only; never raises.
std::string error_text(lua_State* state) {
  switch (lua_type(state, -1)) {
    case LUA_TSTRING: {
      std::size_t size = 0;
      const char* text = lua_tolstring(state, -1, &size);
      return {text, size};
    }
    // lua_tolstring would convert the number in place, which allocates and could raise outside any
    // lua_pcall.
    case LUA_TNUMBER:
      return num_to_string(lua_tonumber(state, -1));
    default:
      return std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
  }
}

Runner* runner_for(ScriptEnv& env, std::string& error) {
  if (Runner* runner = env.globals().get<Runner>(runner_global)) return runner;
  auto made = std::make_shared<Runner>(env);
  // A runner that failed to start is not stored, so the next call tries again.
  if (!made->ok()) {
    error = made->open_error();
    return nullptr;
  }
  Runner* runner = made.get();
  env.globals().define<Runner>(runner_global, std::move(made));
  return runner;
}

std::optional<std::string> run_in(ScriptEnv& env, std::string_view code,
                                  const std::string& chunk_name, const NodePos* lo,
                                  const NodePos* hi) {
  std::string error;
  Runner* runner = runner_for(env, error);
  if (runner == nullptr) return error;
  return runner->run(code, chunk_name, lo, hi);
}

}  // namespace

Runner::Runner(ScriptEnv& env) : env_(&env) {
  state_ = lua_newstate(allocate, &memory_);
  if (state_ == nullptr) {
    open_error_ = "cannot start the Lua runner: not enough memory";
    return;
  }
  *static_cast<Runner**>(lua_getextraspace(state_)) = this;
  lua_atpanic(state_, panic);
  // Only an environment of type "mainmenu" gets the global file_exists.
  SetupRequest request{env.type() == "mainmenu"};
  lua_pushcfunction(state_, setup_body);
  lua_pushlightuserdata(state_, &request);
  if (lua_pcall(state_, 1, 0, 0) != LUA_OK) {
    // The message lives in the state, so it is copied out before closing. Clearing state_ then
    // makes ok() false and keeps the destructor from closing twice.
    open_error_ = "cannot start the Lua runner: " + error_text(state_);
    lua_close(state_);
    state_ = nullptr;
  }
}

Runner::~Runner() {
  if (state_ == nullptr) return;
  // Finalizers that scripts left run while the state closes: they find no environment, and
  // stop at their first instruction.
  env_ = nullptr;
  exceeded_ = true;
  lua_sethook(state_, count_hook, LUA_MASKCOUNT, 1);
  // Closing frees every block through allocate, which updates memory_, so it has to happen while
  // the members are still alive.
  lua_close(state_);
}

Runner& Runner::of(lua_State* state) {
  // Lua copies the main thread's extra space into each new coroutine, so this works for those
  // states too.
  Runner* runner = *static_cast<Runner**>(lua_getextraspace(state));
  ENGINE_ASSERT(runner != nullptr);
  return *runner;
}

bool Runner::charge(long long instructions) {
  used_ += instructions;
  // The hook charges in steps of 1000, so a budget of 2500 trips at the third charge: 1000, 2000,
  // 3000. A total equal to the budget still passes.
  if (used_ > budget_) exceeded_ = true;
  return exceeded_;
}

void Runner::set_instruction_budget(long long instructions) {
  ENGINE_ASSERT(instructions >= 1);
  budget_ = instructions;
}

std::optional<std::string> Runner::run(std::string_view code, const std::string& chunk_name,
                                       const NodePos* lo, const NodePos* hi) {
  ENGINE_ASSERT(ok());
  ENGINE_ASSERT((lo == nullptr) == (hi == nullptr));
  // A binding that reaches C++ which runs code again would resume the state from inside
  // itself.
  if (running_) return std::string("a script is already running in this environment");
  running_ = true;
  used_ = 0;
  exceeded_ = false;
  // Set again for each run, because a run that went over budget leaves the hook firing at every
  // instruction.
  lua_sethook(state_, count_hook, LUA_MASKCOUNT, hook_interval);

  RunRequest request{code.data(), code.size(), chunk_name.c_str(), lo != nullptr, {}, {}};
  if (lo != nullptr) {
    request.lo = *lo;
    request.hi = *hi;
  }
  lua_settop(state_, 0);
  lua_pushcfunction(state_, run_body);
  lua_pushlightuserdata(state_, &request);
  std::optional<std::string> error;
  // The text is copied before the stack is cleared, since the error object may be collected
  // afterwards.
  if (lua_pcall(state_, 1, 0, 0) != LUA_OK) error = error_text(state_);
  lua_settop(state_, 0);
  running_ = false;
  return error;
}

std::optional<std::string> run_code(ScriptEnv& env, std::string_view code) {
  // The leading "=" tells Lua to show the name as it stands, so messages begin like "code:3:".
  return run_in(env, code, "=code", nullptr, nullptr);
}

std::optional<std::string> run_per_node(ScriptEnv& env, std::string_view code, const NodePos& p1,
                                        const NodePos& p2) {
  // The corners may come in any order: (5,0,2) and (1,3,2) give lo (1,0,2) and hi (5,3,2). Equal
  // corners run the code once.
  const NodePos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const NodePos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  return run_in(env, code, "=code", &lo, &hi);
}

Status run_file(ScriptEnv& env, const std::filesystem::path& file) {
  if (file.extension() != ".lua") return Status::failure("not a Lua script: " + file.string());
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::failure("cannot read " + file.string());
  const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Status::failure("cannot read " + file.string());
  // The "@" marks the chunk as coming from a file; messages show the file's name without its
  // folder.
  std::optional<std::string> error =
      run_in(env, code, "@" + file.filename().string(), nullptr, nullptr);
  return error ? Status::failure(*error) : Status::success();
}

void set_instruction_budget(ScriptEnv& env, long long instructions) {
  std::string error;
  // Starts the runner if there is none yet, so a budget can be set before the first script runs.
  if (Runner* runner = runner_for(env, error)) runner->set_instruction_budget(instructions);
}

}  // namespace engine::lua
