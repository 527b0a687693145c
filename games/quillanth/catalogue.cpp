#include "games/quillanth/catalogue.hpp"

#include "default/init.hpp"
#include "farming/init.hpp"
#include "newcomer_kit/init.hpp"
#include "wool/init.hpp"
#include "worldmods/deephold_extras/init.hpp"
#include "worldmods/setplayerposition/init.hpp"

namespace quillanth {

engine::ModCatalogue mods() {
  return {
      // Game mods.
      {"default", &quillanth::default_::load},
      {"farming", &quillanth::farming::load},
      {"newcomer_kit", &quillanth::newcomer_kit::load},
      {"wool", &quillanth::wool::load},
      // World mods: their code lives under worldmods/, their data in each world's folder.
      {"deephold_extras", &deephold_extras::load},
      {"setplayerposition", &setplayerposition::load},
  };
}

}  // namespace quillanth
