// The functions scripts call. Each binding follows the rules of runner_local.hpp: argument
// checks (which raise) come first, in frames without C++ objects; the C++ work runs in
// `guarded`, which returns the number of results it pushed or `raise` with the error object
// on top; `finish` raises only after that work has returned.
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"
#include "lua/runner_local.hpp"

namespace engine::lua {

namespace {

// A count of pushed results is zero or more, so a negative value cannot be mistaken for one.
constexpr int raise = -1;

// Protected pushes: the body reads its data through the light userdata at index 1 and
// pushes one value. On failure (only "not enough memory") the error object is left on top.
bool protected_push(lua_State* state, lua_CFunction body, const void* data) {
  // A C function without upvalues and a light userdata are plain values that allocate nothing, so
  // neither push can raise before lua_pcall takes over.
  lua_pushcfunction(state, body);
  lua_pushlightuserdata(state, const_cast<void*>(data));
  return lua_pcall(state, 1, 1, 0) == LUA_OK;
}

int text_body(lua_State* state) {
  const auto* text = static_cast<const std::string_view*>(lua_touserdata(state, 1));
  lua_pushlstring(state, text->data(), text->size());
  return 1;
}

int node_body(lua_State* state) {
  const auto* node = static_cast<const Node*>(lua_touserdata(state, 1));
  lua_createtable(state, 0, 3);
  lua_pushlstring(state, node->name.data(), node->name.size());
  lua_setfield(state, -2, "name");
  lua_pushinteger(state, node->param1);
  lua_setfield(state, -2, "param1");
  lua_pushinteger(state, node->param2);
  lua_setfield(state, -2, "param2");
  return 1;
}

// The vector belongs to the caller's frame. This frame holds only pointers, a reference and
// iterators, so an error raised by a push skips no destructor.
int names_body(lua_State* state) {
  const auto* players = static_cast<const std::vector<Player*>*>(lua_touserdata(state, 1));
  lua_createtable(state, static_cast<int>(players->size()), 0);
  // Lua sequences start at 1: players "ann" and "bob" become {[1] = "ann", [2] = "bob"}.
  // lua_rawseti pops the name, so the table is back on top for the next turn.
  lua_Integer i = 1;
  for (const Player* player : *players) {
    const std::string& name = player->player_name();
    lua_pushlstring(state, name.data(), name.size());
    lua_rawseti(state, -2, i++);
  }
  return 1;
}

// The address of the by-value parameter is good enough, because the protected call ends before
// this function returns.
bool push_text(lua_State* state, std::string_view text) {
  return protected_push(state, text_body, &text);
}

// Pushes a message as the error object; gives `raise`.
int fail(lua_State* state, std::string_view message) {
  push_text(state, message);  // on failure the memory error is on top instead
  return raise;
}

// Runs C++ work; an exception becomes an error object rather than crossing Lua's frames.
template <class Work>
int guarded(lua_State* state, const Work& work) noexcept {
  // The work must not raise a Lua error itself: its frame holds strings and vectors whose
  // destructors a longjmp would skip. It may push plain values such as booleans and nil, which
  // allocate nothing, while texts and tables go through protected_push.
  try {
    return work();
  } catch (const std::exception& e) {
    return fail(state, e.what());
  } catch (...) {
    return fail(state, "unexpected failure");
  }
}

// Raises the error object on top (with the script position in front of a text), or gives
// the number of results.
int finish(lua_State* state, int results) {
  if (results != raise) return results;
  if (lua_type(state, -1) == LUA_TSTRING) {
    // Level 1 is the function that called the binding. The position is moved below the message and
    // joined to it, giving for example "code:3: unknown node: foo". When the caller is itself a C
    // function, such as pcall, the position is an empty text.
    luaL_where(state, 1);
    lua_insert(state, -2);
    lua_concat(state, 2);
  }
  return lua_error(state);
}

// Argument checks. Each raises a Lua error for a bad argument.

ScriptEnv& check_env(lua_State* state) {
  // Null while the state closes, when finalizers left by scripts can still call bindings.
  // luaL_error does not return, so the dereference below is reached only with an environment.
  ScriptEnv* env = Runner::of(state).env();
  if (env == nullptr) luaL_error(state, "the environment has closed");
  return *env;
}

Server& check_server(lua_State* state) {
  Server* server = check_env(state).server();
  if (server == nullptr) luaL_error(state, "no game is running in this environment");
  return *server;
}

// lua_getfield may run an __index metamethod and raise from there, so callers must hold no object
// with a destructor at this point. A missing field reads as nil and fails the number test.
double check_coordinate(lua_State* state, int arg, const char* field) {
  lua_getfield(state, arg, field);
  int is_number = 0;
  // Numeric text converts as well: x = "12" gives 12. Infinities and NaN convert too, which is why
  // the finite test follows.
  const lua_Number value = lua_tonumberx(state, -1, &is_number);
  lua_pop(state, 1);
  if (is_number == 0 || !std::isfinite(value)) {
    luaL_error(state, "bad argument #%d: position field '%s' is not a finite number", arg, field);
  }
  return value;
}

Vec3 check_vec(lua_State* state, int arg) {
  luaL_checktype(state, arg, LUA_TTABLE);
  // A braced list is evaluated from left to right, so when several fields are bad the error names
  // the first of x, y, z.
  return {check_coordinate(state, arg, "x"), check_coordinate(state, arg, "y"),
          check_coordinate(state, arg, "z")};
}

NodePos check_pos(lua_State* state, int arg) {
  const Vec3 v = check_vec(state, arg);
  for (double c : {v.x, v.y, v.z}) {
    // Halves round up: 2.5 gives 3 and -2.5 gives -2. The range is tested while the value is still
    // a double, so v.node() is not reached with a coordinate that rounds to beyond world_limit.
    const double rounded = std::floor(c + 0.5);
    if (rounded < -world_limit || rounded > world_limit) {
      luaL_error(state, "bad argument #%d: position outside the world", arg);
    }
  }
  return v.node();
}

std::uint8_t check_param(lua_State* state, int arg, const char* field) {
  lua_getfield(state, arg, field);
  lua_Integer value = 0;
  // An absent param counts as 0. Otherwise the value must convert to an integer without loss: 12.0
  // passes as 12, while 1.5 and 256 raise. The range test is what makes the narrowing cast at the
  // end exact.
  if (!lua_isnil(state, -1)) {
    int is_integer = 0;
    value = lua_tointegerx(state, -1, &is_integer);
    if (is_integer == 0 || value < 0 || value > 255) {
      luaL_error(state, "bad argument #%d: node field '%s' is not a whole number 0..255", arg,
                 field);
    }
  }
  lua_pop(state, 1);
  return static_cast<std::uint8_t>(value);
}

// Holds a borrowed pointer instead of a std::string, so it has no destructor to skip when a later
// check, such as check_server, raises. The text belongs to Lua and is copied only inside guarded
// work.
struct NodeArg {
  const char* name = nullptr;
  std::size_t size = 0;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
};

// Leaves the name on the stack, which keeps its text alive for the call.
NodeArg check_node(lua_State* state, int arg) {
  luaL_checktype(state, arg, LUA_TTABLE);
  NodeArg node;
  node.param1 = check_param(state, arg, "param1");
  node.param2 = check_param(state, arg, "param2");
  lua_getfield(state, arg, "name");
  // Tests the exact type: lua_tolstring would accept a number and convert it, but a numeric name
  // is refused here.
  if (lua_type(state, -1) != LUA_TSTRING) {
    luaL_error(state, "bad argument #%d: node field 'name' is not a text", arg);
  }
  node.name = lua_tolstring(state, -1, &node.size);
  return node;
}

// Like NodeArg, free of destructors so that it can live in a frame that raises. text() allocates
// and may throw, so call it only inside guarded work.
struct TextArg {
  const char* data = nullptr;
  std::size_t size = 0;
  [[nodiscard]] std::string text() const { return {data, size}; }
};

TextArg check_text(lua_State* state, int arg) {
  TextArg text;
  // Accepts a number too and turns the argument's stack slot into text, so 5 arrives as "5". The
  // pointer stays valid while the argument remains on the stack.
  text.data = luaL_checklstring(state, arg, &text.size);
  return text;
}

// Creating the table can raise for lack of memory, so call this only after guarded work has
// returned and from a frame of plain values.
void push_vec(lua_State* state, const Vec3& v) {
  lua_createtable(state, 0, 3);
  lua_pushnumber(state, v.x);
  lua_setfield(state, -2, "x");
  lua_pushnumber(state, v.y);
  lua_setfield(state, -2, "y");
  lua_pushnumber(state, v.z);
  lua_setfield(state, -2, "z");
}

// Nodes.

int get_node(lua_State* state) {
  // The argument is checked before the server, so a malformed position is reported as such even
  // when no game is running.
  const NodePos pos = check_pos(state, 1);
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    // The node owns its name, so it lives inside the lambda: it is destroyed when the work
    // returns, before finish can raise. node_body reads it through a pointer in the meantime.
    const Node node = server.map().get_node(pos);
    return protected_push(state, node_body, &node) ? 1 : raise;
  });
  return finish(state, results);
}

int set_node(lua_State* state) {
  const NodePos pos = check_pos(state, 1);
  const NodeArg arg = check_node(state, 2);
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    const std::string name(arg.name, arg.size);
    Map& map = server.map();
    const NodeDef* def = map.registry().find_node(name);
    // A name that is found but resolves to "ignore" gets the same error as one that is not found,
    // so scripts cannot place that node through an alias either.
    if (def == nullptr || map.registry().resolve_alias(name) == "ignore") {
      return fail(state, "unknown node: " + name);
    }
    // The map receives the name as the script wrote it, not the resolved one. Its verdict goes
    // back to the script as a boolean; only the name test above becomes an error.
    lua_pushboolean(state, map.set_node(pos, Node{name, arg.param1, arg.param2}) ? 1 : 0);
    return 1;
  });
  return finish(state, results);
}

int remove_node(lua_State* state) {
  const NodePos pos = check_pos(state, 1);
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    lua_pushboolean(state, server.map().remove_node(pos) ? 1 : 0);
    return 1;
  });
  return finish(state, results);
}

// Players and chat.

int player_names(lua_State* state) {
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    // The vector must outlive the protected push, which reads it by pointer, yet be gone before
    // finish raises. Keeping it local to the lambda gives both.
    const std::vector<Player*> players = server.connected_players();
    return protected_push(state, names_body, &players) ? 1 : raise;
  });
  return finish(state, results);
}

int get_player_pos(lua_State* state) {
  const TextArg name = check_text(state, 1);
  Server& server = check_server(state);
  // The result leaves the lambda in plain variables, because push_vec may raise and so has to run
  // outside the guarded work. An unknown player gives nil, not an error.
  Vec3 pos;
  bool found = false;
  const int results = guarded(state, [&] {
    if (const Player* player = server.player_by_name(name.text())) {
      pos = player->pos();
      found = true;
    }
    return 0;
  });
  if (results == raise) return finish(state, results);
  if (!found) {
    lua_pushnil(state);
  } else {
    push_vec(state, pos);
  }
  return 1;
}

int set_player_pos(lua_State* state) {
  const TextArg name = check_text(state, 1);
  // check_vec does not round, so a player's position keeps its fraction, unlike the node positions
  // that pass through check_pos.
  const Vec3 pos = check_vec(state, 2);
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    Player* player = server.player_by_name(name.text());
    if (player != nullptr) player->set_pos(pos);
    lua_pushboolean(state, player != nullptr ? 1 : 0);
    return 1;
  });
  return finish(state, results);
}

int chat_send(lua_State* state) {
  const TextArg name = check_text(state, 1);
  const TextArg text = check_text(state, 2);
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    // The copies of both texts are made here, inside the guarded work, so that running out of
    // memory while copying becomes a Lua error.
    server.send_chat(name.text(), text.text());
    return 0;
  });
  return finish(state, results);
}

int chat_send_all(lua_State* state) {
  const TextArg text = check_text(state, 1);
  Server& server = check_server(state);
  const int results = guarded(state, [&] {
    server.send_chat_all(text.text());
    return 0;
  });
  return finish(state, results);
}

// Settings: through the engine table's shorthands when the start-up filled them (they carry
// the system's rules), else the settings store itself.

int setting_get(lua_State* state) {
  const TextArg key = check_text(state, 1);
  ScriptEnv& env = check_env(state);
  const int results = guarded(state, [&] {
    const auto& slot = env.engine().setting_get;
    const std::optional<std::string> value =
        slot ? slot(key.text()) : env.settings().get(key.text());
    // Tests presence, not content: a setting stored as an empty text comes back as "", and only a
    // missing one gives nil.
    if (!value) {
      lua_pushnil(state);
      return 1;
    }
    return push_text(state, *value) ? 1 : raise;
  });
  return finish(state, results);
}

int setting_set(lua_State* state) {
  const TextArg key = check_text(state, 1);
  // Numbers are taken as text in Lua's own spelling, so 5 is stored as "5" and 5.0 as "5.0".
  const TextArg value = check_text(state, 2);
  ScriptEnv& env = check_env(state);
  const int results = guarded(state, [&] {
    const auto& slot = env.engine().setting_set;
    if (slot) {
      slot(key.text(), value.text());
    } else {
      env.settings().set(key.text(), value.text());
    }
    return 0;
  });
  return finish(state, results);
}

int setting_getbool(lua_State* state) {
  const TextArg key = check_text(state, 1);
  // std::optional<bool> has a trivial destructor, so the checks below may raise past it. An
  // omitted or nil second argument leaves it empty; anything else must be a real boolean, so 0 and
  // "true" raise.
  std::optional<bool> fallback;
  if (!lua_isnoneornil(state, 2)) {
    luaL_checktype(state, 2, LUA_TBOOLEAN);
    fallback = lua_toboolean(state, 2) != 0;
  }
  ScriptEnv& env = check_env(state);
  std::optional<bool> value;
  const int results = guarded(state, [&] {
    const auto& slot = env.engine().setting_getbool;
    if (slot) {
      value = slot(key.text(), fallback);
    } else {
      value = env.settings().get_bool(key.text());
      // The test asks whether a value exists, not whether it is true: a stored false wins over a
      // fallback of true. With neither value nor fallback the script gets nil.
      if (!value) value = fallback;
    }
    return 0;
  });
  if (results == raise) return finish(state, results);
  if (value) {
    lua_pushboolean(state, *value ? 1 : 0);
  } else {
    lua_pushnil(state);
  }
  return 1;
}

int setting_setbool(lua_State* state) {
  const TextArg key = check_text(state, 1);
  // Without this check lua_toboolean would read a missing argument as false and any text, even
  // "false", as true.
  luaL_checktype(state, 2, LUA_TBOOLEAN);
  const bool value = lua_toboolean(state, 2) != 0;
  ScriptEnv& env = check_env(state);
  const int results = guarded(state, [&] {
    const auto& slot = env.engine().setting_setbool;
    if (slot) {
      slot(key.text(), value);
    } else {
      env.settings().set_bool(key.text(), value);
    }
    return 0;
  });
  return finish(state, results);
}

int setting_save(lua_State* state) {
  ScriptEnv& env = check_env(state);
  const int results = guarded(state, [&] {
    const auto& slot = env.engine().setting_save;
    // A failed save that is reported by the return value reaches the script as false; only an
    // exception becomes a Lua error.
    lua_pushboolean(state, (slot ? slot() : env.settings().write().ok()) ? 1 : 0);
    return 1;
  });
  return finish(state, results);
}

// Output.

struct LevelName {
  const char* name;
  LogLevel level;
};
// Names match exactly and with case, so "Error" is unknown. Both "none" and the empty text select
// a line without a level.
constexpr LevelName level_names[] = {
    {"none", LogLevel::none},       {"", LogLevel::none},         {"error", LogLevel::error},
    {"warning", LogLevel::warning}, {"action", LogLevel::action}, {"info", LogLevel::info},
    {"verbose", LogLevel::verbose},
};

// log(text) writes a line without a level; log(level, text) one at that level.
int write_log(lua_State* state) {
  LogLevel level = LogLevel::none;
  int text_arg = 1;
  // The number of arguments decides, not their content: log("error") writes the word "error"
  // without a level, and log("error", nil) raises because its text is missing.
  if (lua_gettop(state) >= 2) {
    const char* name = luaL_checkstring(state, 1);
    bool known = false;
    for (const LevelName& row : level_names) {
      if (std::strcmp(row.name, name) == 0) {
        level = row.level;
        known = true;
      }
    }
    if (!known) luaL_argerror(state, 1, "unknown log level");
    text_arg = 2;
  }
  const TextArg text = check_text(state, text_arg);
  ScriptEnv& env = check_env(state);
  const int results = guarded(state, [&] {
    env.log().write(level, text.text());
    return 0;
  });
  return finish(state, results);
}

// print(...): the environment's print, so the texts are joined and numbers written as the
// rest of the engine writes them.
int print(lua_State* state) {
  ScriptEnv& env = check_env(state);
  // Taken before any push, so it counts just the script's arguments. The loop reads them in place
  // and leaves the stack as it was.
  const int count = lua_gettop(state);
  const int results = guarded(state, [&] {
    ValueList args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
      switch (lua_type(state, i)) {
        case LUA_TNIL:
          // A nil still takes its place in the list, so the arguments after it keep their
          // positions.
          args.emplace_back();
          break;
        case LUA_TBOOLEAN:
          args.emplace_back(lua_toboolean(state, i) != 0);
          break;
        case LUA_TNUMBER:
          // Integers and floats both become double, so 3 and 3.0 reach the environment's print as
          // the same value.
          args.emplace_back(static_cast<double>(lua_tonumber(state, i)));
          break;
        case LUA_TSTRING: {
          std::size_t size = 0;
          // The slot is known to hold a string, so nothing is converted or allocated and the call
          // cannot raise past the objects in this frame. The explicit size keeps embedded zero
          // bytes.
          const char* text = lua_tolstring(state, i, &size);
          args.emplace_back(std::string(text, size));
          break;
        }
        default:
          // Tables, functions and the like are written as their type name, such as "table". No
          // __tostring metamethod is called, since script code must not run inside guarded work.
          args.emplace_back(std::string(luaL_typename(state, i)));
          break;
      }
    }
    env.print(args);
    return 0;
  });
  return finish(state, results);
}

// file_exists(path): the environment's global test when one is defined, else whether the
// path is a file that opens for reading (a folder does not count).
int file_exists(lua_State* state) {
  const TextArg path = check_text(state, 1);
  ScriptEnv& env = check_env(state);
  bool exists = false;
  const int results = guarded(state, [&] {
    using Test = std::function<bool(const std::string&)>;
    // A test that is defined but holds no function is passed over, and the disk is asked instead.
    if (const Test* test = env.globals().get<Test>("file_exists"); test != nullptr && *test) {
      exists = (*test)(path.text());
    } else {
      std::error_code ec;
      const std::filesystem::path file(path.text());
      // The error_code form answers false for a path that cannot be examined instead of throwing.
      // Opening the file then shows that it can be read, not merely that it is there.
      exists = std::filesystem::is_regular_file(file, ec) && std::ifstream(file).good();
    }
    return 0;
  });
  if (results == raise) return finish(state, results);
  lua_pushboolean(state, exists ? 1 : 0);
  return 1;
}

// math.random over the environment's generator: () in [0, 1), (m) in [1, m], (m, n) in
// [m, n], (0) any whole number.
int math_random(lua_State* state) {
  const int count = lua_gettop(state);
  lua_Integer low = 1;
  lua_Integer high = 0;
  bool whole = true;
  if (count == 0) {
    whole = false;
  } else if (count == 1) {
    high = luaL_checkinteger(state, 1);
    // Zero asks for the full integer range. It has to be handled before the interval test, which
    // would otherwise refuse 1..0 as empty.
    if (high == 0) {
      low = LUA_MININTEGER;
      high = LUA_MAXINTEGER;
    }
  } else if (count == 2) {
    low = luaL_checkinteger(state, 1);
    high = luaL_checkinteger(state, 2);
  } else {
    luaL_error(state, "wrong number of arguments");
  }
  // The error names the last argument: random(5, 3) blames argument 2, and random(-1), which means
  // 1..-1, blames argument 1.
  if (whole) luaL_argcheck(state, low <= high, count, "interval is empty");
  ScriptEnv& env = check_env(state);
  double fraction = 0;
  lua_Integer drawn = 0;
  const int results = guarded(state, [&] {
    if (whole) {
      drawn = static_cast<lua_Integer>(env.random().range(low, high));
    } else {
      fraction = env.random().uniform();
    }
    return 0;
  });
  if (results == raise) return finish(state, results);
  if (whole) {
    lua_pushinteger(state, drawn);
  } else {
    lua_pushnumber(state, fraction);
  }
  return 1;
}

// load with the mode forced to text, so no script can load precompiled chunks.
int load_text_only(lua_State* state) {
  // Pads only up to the mode slot. Lua's load tells an absent fourth argument from a nil one:
  // absent means the normal globals, while nil would give the chunk no environment, so slot 4 must
  // not be filled in.
  if (lua_gettop(state) < 3) lua_settop(state, 3);
  lua_pushliteral(state, "t");
  // Overwrites whatever mode the script passed: load(s, "name", "b") becomes load(s, "name", "t").
  lua_replace(state, 3);
  // The upvalue is Lua's own load, moved below the arguments to form a call. With three arguments
  // the stack then holds four values, hence the count of top - 1.
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
  // The call consumed the function and its arguments, so what remains is just its results,
  // including nil and a message when the text does not compile.
  return lua_gettop(state);
}

// luaL_newlib sizes the table from the array type, so this must stay an array, and the row of
// nulls marks its end.
constexpr luaL_Reg engine_functions[] = {
    {"get_node", get_node},
    {"set_node", set_node},
    {"remove_node", remove_node},
    {"player_names", player_names},
    {"get_player_pos", get_player_pos},
    {"set_player_pos", set_player_pos},
    {"chat_send", chat_send},
    {"chat_send_all", chat_send_all},
    {"setting_get", setting_get},
    {"setting_set", setting_set},
    {"setting_getbool", setting_getbool},
    {"setting_setbool", setting_setbool},
    {"setting_save", setting_save},
    {"log", write_log},
    {nullptr, nullptr},
};

// The io, os, package and debug libraries are not opened here. Without debug.sethook, scripts have
// no call that would replace the hook counting their instructions.
constexpr luaL_Reg libraries[] = {
    {LUA_GNAME, luaopen_base},        {LUA_COLIBNAME, luaopen_coroutine},
    {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_MATHLIBNAME, luaopen_math},  {LUA_UTF8LIBNAME, luaopen_utf8},
};

}  // namespace

void install_library(lua_State* state, bool with_file_exists) {
  for (const luaL_Reg& library : libraries) {
    // The last argument stores the library as a global. The call also leaves a copy on the stack,
    // which is popped to keep the stack level.
    luaL_requiref(state, library.name, library.func, 1);
    lua_pop(state, 1);
  }

  // luaopen_base has just defined these two, which read files from disk, so they can be removed
  // only after the loop above.
  lua_pushnil(state);
  lua_setglobal(state, "dofile");
  lua_pushnil(state);
  lua_setglobal(state, "loadfile");
  // Captures the original load as the wrapper's upvalue before the global is replaced, so the
  // wrapper does not end up calling itself.
  lua_getglobal(state, "load");
  lua_pushcclosure(state, load_text_only, 1);
  lua_setglobal(state, "load");
  lua_pushcfunction(state, print);
  lua_setglobal(state, "print");

  lua_getglobal(state, LUA_MATHLIBNAME);
  lua_pushcfunction(state, math_random);
  lua_setfield(state, -2, "random");
  // Draws come from the environment's generator, which Lua's own randomseed would not touch.
  lua_pushnil(state);
  lua_setfield(state, -2, "randomseed");
  lua_pop(state, 1);

  luaL_newlib(state, engine_functions);
  // Each lua_setglobal pops one value, so the table is pushed twice. Both names share one table: a
  // field changed through one is seen through the other.
  lua_pushvalue(state, -1);
  lua_setglobal(state, engine_table_name.data());
  lua_setglobal(state, engine_table_second_name.data());

  if (with_file_exists) {
    lua_pushcfunction(state, file_exists);
    lua_setglobal(state, "file_exists");
  }
}

}  // namespace engine::lua
