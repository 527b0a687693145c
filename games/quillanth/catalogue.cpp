#include "games/quillanth/catalogue.hpp"

namespace quillanth {

engine::ModCatalogue mods() {
  return {};
}

}  // namespace quillanth
