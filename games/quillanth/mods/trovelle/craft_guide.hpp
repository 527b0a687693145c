// The craft guide: the page "craftguide", which shows one record that makes the player's
// current item ("recipe") or uses it ("usage") as a grid of item buttons by craft type, and
// the field handler that moves the shown record's ingredients from the main list into the
// craft grid ("craftguide_craft_<n>") or gives the shown item ("craftguide_giveme_<n>"). The
// handler reacts to the fields of any form and never reports a submission handled.
//
// A move runs n passes (1 to 99; "max", or a text that is not a finite number, means 99);
// each pass puts at most one item on each cell the record uses, a group cell keeping to the
// member that lies in it once the first item has arrived. A give needs the privilege `give`,
// a registered current item and a whole amount from 1 to its stack maximum times the size of
// the main list, and gives what fits.
#pragma once

#include <optional>
#include <string>

#include "engine/form.hpp"
#include "engine/player.hpp"
#include "trovelle/trovelle_table.hpp"

namespace quillanth::trovelle {

// The number of passes a "craftguide_craft_" text asks for; 0 runs none.
[[nodiscard]] int craft_passes(const std::string& text);

// Registers the page and, after the inventory form handler, the field handler.
void load_craft_guide(TrovelleTable& table);
// The field handler's requests (craft_guide_requests.cpp).
void craftguide_craft(TrovelleTable& table, engine::Player& player, const std::string& passes);
void craftguide_giveme(TrovelleTable& table, engine::Player& player, const std::string& amount);

}  // namespace quillanth::trovelle
