/*
 * Prepares an environment and then runs the builtin scripts for its type. default_startup fixes
 * the order: output, random numbers, the second table name, the common helpers and finally the
 * scripts, which can therefore use everything set up before them. The steps keep no state of their
 * own and work on the ScriptEnv they are given.
 */
#include <utility>

#include "engine/env.hpp"
#include "env/env_local.hpp"

namespace engine::startup {

namespace {

Value first_arg(const ValueList& args) {
  return args.empty() ? Value() : args.front();
}

// Only the catalogue is asked, so a script that exists merely as a file on disk is skipped without
// an error.
void load_if_registered(ScriptEnv& env, const std::string& path) {
  if (env.app().find_script(path) != nullptr) env.load_script(path);
}

}  // namespace

// The installed functions hold env by reference and must not be called once it is destroyed.
void install_output(ScriptEnv& env) {
  // Both write directly rather than through env.print/env.debug: print looks up the global
  // "print", which is this very function.
  env.engine().set_fn("debug", [&env](const ValueList& args) {
    env.log().write(LogLevel::none, args_text(args));
    return Value();
  });
  env.globals().define_value<Function>("print", [&env](const ValueList& args) {
    env.console().write(args_text(args));
    return Value();
  });
}

void seed_random(ScriptEnv& env) {
  const auto& seed = env.app().config().seed;
  // The constructor falls back to seed 0; without a configured seed the clock replaces it here,
  // while a configured one keeps runs repeatable.
  env.random().reseed(seed ? *seed : clock_seed());
}

void expose_second_name(ScriptEnv& env) {
  auto table = env.globals().get_shared<EngineTable>(std::string(engine_table_name));
  // Both names must lead to the environment's own table, so that a function set through one is
  // found through the other.
  ENGINE_ASSERT(table != nullptr && table.get() == &env.engine());
  env.globals().define<EngineTable>(std::string(engine_table_second_name), std::move(table));
}

void load_common_helpers(ScriptEnv& env, const std::function<void(ScriptEnv&)>& at_end) {
  EngineTable& table = env.engine();
  table.set_fn("serialize",
               [](const ValueList& args) { return Value(serialize(first_arg(args))); });
  // Text that serialize did not write reads as nil, as does a call without a text.
  table.set_fn("deserialize", [](const ValueList& args) {
    const std::string* text = first_arg(args).as_text();
    if (text == nullptr) return Value();
    std::optional<Value> value = deserialize(*text);
    return value ? *value : Value();
  });
  table.set_fn("dump", [](const ValueList& args) { return Value(dump(first_arg(args))); });
  // Runs last, so the hook can use or replace the helpers registered above.
  if (at_end) at_end(env);
}

void load_game_scripts(ScriptEnv& env) {
  load_if_registered(env, "builtin/game/init");
}

void load_worker_scripts(ScriptEnv& env) {
  load_if_registered(env, "builtin/async/init");
}

void load_client_scripts(ScriptEnv& env) {
  load_if_registered(env, "builtin/client/init");
}

void load_menu_scripts(ScriptEnv& env) {
  std::optional<std::string> script = env.settings().get("main_menu_script");
  // An unset or empty setting selects the builtin menu. Either way load_script is called directly,
  // so a menu script that is not found throws, unlike the scripts of the other types.
  if (script && !script->empty()) {
    env.load_script(*script);
  } else {
    env.load_script("builtin/mainmenu/init");
  }
}

void default_startup(ScriptEnv& env) {
  install_output(env);
  seed_random(env);
  expose_second_name(env);
  load_common_helpers(env, {});

  const std::string& type = env.type();
  if (type == "game") {
    load_game_scripts(env);
  } else if (type == "mainmenu") {
    load_menu_scripts(env);
  } else if (type == "async") {
    load_worker_scripts(env);
  } else if (type == "client") {
    load_client_scripts(env);
  } else {
    throw ScriptError("Unrecognized builtin initialization type " + type + "!");
  }
}

}  // namespace engine::startup
