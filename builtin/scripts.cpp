#include "builtin/scripts.hpp"

namespace builtin {

engine::ScriptCatalogue scripts() {
  return {
      {"builtin/init", &engine::startup::default_startup},
  };
}

}  // namespace builtin
