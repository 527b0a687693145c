#include "games/quillanth/catalogue.hpp"

#include "worldmods/deephold_extras/init.hpp"
#include "worldmods/setplayerposition/init.hpp"

namespace quillanth {

engine::ModCatalogue mods() {
  return {
      // World mods: their code lives under worldmods/, their data in each world's folder.
      {"deephold_extras", &deephold_extras::load},
      {"setplayerposition", &setplayerposition::load},
  };
}

}  // namespace quillanth
