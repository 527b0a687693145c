/*
 * Brings up a script environment in a fixed sequence and then hands it to the one loader whose
 * type matches. The shared steps run even for an unknown type, since the type is looked up last.
 * The loader table is the single place that ties a type name to its scripts.
 */
#include "builtin/init/init.hpp"

#include <array>
#include <string_view>

#include "builtin/common/file_exists.hpp"
#include "builtin/common/setting_shorthands.hpp"

namespace builtin::init {

namespace {

struct EnvScripts {
  std::string_view type;
  void (*load)(engine::ScriptEnv& env);
};

constexpr std::array env_scripts{
    EnvScripts{"game", &engine::startup::load_game_scripts},
    EnvScripts{"mainmenu", &engine::startup::load_menu_scripts},
    EnvScripts{"async", &engine::startup::load_worker_scripts},
    EnvScripts{"client", &engine::startup::load_client_scripts},
};

// The client-side environment runs code from servers; it gets no way to probe the
// player's file system.
void define_helpers_at_end(engine::ScriptEnv& env) {
  if (env.type() != "client") define_file_exists(env.globals());
}

}  // namespace

void run(engine::ScriptEnv& env) {
  install_setting_shorthands(env.engine(), env.settings());

  engine::startup::install_output(env);
  engine::startup::seed_random(env);
  engine::startup::expose_second_name(env);

  engine::startup::load_common_helpers(env, &define_helpers_at_end);

  for (const EnvScripts& row : env_scripts) {
    if (row.type == env.type()) {
      row.load(env);
      // Leaving here keeps the throw below for types that matched no row.
      return;
    }
  }
  // The comparison is exact, so "Game" ends up here too.
  throw engine::ScriptError("Unrecognized builtin initialization type " + env.type() + "!");
}

}  // namespace builtin::init
