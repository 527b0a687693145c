/*
 * Pairs three script paths with the run functions of their namespaces; building the catalogue only
 * takes addresses and runs no script.
 */
#include "builtin/scripts.hpp"

#include "builtin/game/init.hpp"
#include "builtin/init/init.hpp"
#include "builtin/mainmenu/init.hpp"

namespace builtin {

engine::ScriptCatalogue scripts() {
  return {
      {"builtin/init", &builtin::init::run},
      {"builtin/game/init", &builtin::game::run},
      {"builtin/mainmenu/init", &builtin::mainmenu::run},
  };
}

}  // namespace builtin
