/*
 * Pairs the run-time name of each compiled mod with the address of its load function; building the
 * list runs none of them.
 */
#include "games/quillanth/catalogue.hpp"

#include "default/init.hpp"
#include "doors/init.hpp"
#include "ember_stub/init.hpp"
#include "farming/init.hpp"
#include "fire/init.hpp"
#include "mobs/init.hpp"
#include "newcomer_kit/init.hpp"
#include "plotwright/init.hpp"
#include "plotwright_commands/init.hpp"
#include "tinkerloom2/init.hpp"
#include "trovelle/init.hpp"
#include "wool/init.hpp"
#include "worldmods/deephold_extras/init.hpp"
#include "worldmods/setplayerposition/init.hpp"

namespace quillanth {

// The compiler can't check a name against the function beside it, so keep the two in step when
// adding a mod. The namespace default_ has its underscore because default is a C++ keyword; the
// run-time name stays without it. The two world mods have namespaces outside quillanth.
engine::ModCatalogue mods() {
  return {
      // Game mods.
      {"crafting", &quillanth::crafting::load},
      {"default", &quillanth::default_::load},
      {"doors", &quillanth::doors::load},
      {"ember_stub", &quillanth::ember_stub::load},
      {"farming", &quillanth::farming::load},
      {"fire", &quillanth::fire::load},
      {"mobs", &quillanth::mobs::load},
      {"newcomer_kit", &quillanth::newcomer_kit::load},
      {"plotwright", &quillanth::plotwright::load},
      {"plotwright_commands", &quillanth::plotwright_commands::load},
      {"trovelle", &quillanth::trovelle::load},
      {"wool", &quillanth::wool::load},
      // World mods: their code lives under worldmods/, their data in each world's folder.
      {"deephold_extras", &deephold_extras::load},
      {"setplayerposition", &setplayerposition::load},
  };
}

}  // namespace quillanth
