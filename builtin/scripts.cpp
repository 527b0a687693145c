#include "builtin/scripts.hpp"

#include "builtin/game/init.hpp"
#include "builtin/init/init.hpp"

namespace builtin {

engine::ScriptCatalogue scripts() {
  return {
      {"builtin/init", &builtin::init::run},
      {"builtin/game/init", &builtin::game::run},
  };
}

}  // namespace builtin
