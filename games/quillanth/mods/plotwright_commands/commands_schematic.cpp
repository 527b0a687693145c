// The schematic commands: /cbschemcreate, /cbschemplace and /cbschemprob, and the
// submission of the probability form. They exist only when the server offers schematics.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/form.hpp"
#include "engine/player.hpp"
#include "engine/schematic.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright_commands/handlers.hpp"
#include "plotwright_commands/punch.hpp"
#include "plotwright_commands/schems.hpp"
#include "plotwright_commands/selection.hpp"

namespace quillanth::plotwright_commands {

namespace {

using plotwright::Box;
using ProbList = std::vector<engine::SchematicProbability>;

// Used by cmd_cbschemplace both when the file's info cannot be read and when the placement itself
// fails, so the player gets the same words in either case.
const char* const place_failed = "Failed to place Cobbleyn schematic";

// The share of 256 in per cent, rounded half up to two decimals: 128 gives "50", 255 "99.61".
std::string percentage(int prob) {
  // The 128 is half the divisor, which makes the integer division round to the nearest hundredth:
  // 10 gives (100000 + 128) / 256 = 391, shown as 3.91, where plain truncation would give 390.
  // Adding half this way rounds correctly for non-negative input, which take_probability ensures
  // for the entries it appends.
  const long long hundredths = (static_cast<long long>(prob) * 10000 + 128) / 256;
  return engine::num_to_string(static_cast<double>(hundredths) / 100);
}

// Appends an entry for a submitted probability: a whole number 0..255 in the field "text",
// from a player with a list and a probability position. Never marks the submission handled.
bool take_probability(PlotwrightTable& table, const engine::Player& player,
                      const std::string& formname, const engine::Fields& fields) {
  if (formname != prob_form_name) return false;
  const std::optional<std::string> text = fields.get("text");
  if (!text) return false;
  const std::optional<long long> prob = engine::to_integer(*text);
  // The range is checked on the 64-bit value, before the cast to int below. Input such as "-1",
  // "256" or plain words is dropped without a reply.
  if (!prob || *prob < 0 || *prob > 255) return false;
  const std::string& name = player.player_name();
  auto list = table.prob_list->find(name);
  auto pos = table.prob_pos->find(name);
  // Looking up with find rather than operator[] means that a submission from a player without a
  // list or a position adds no entry to either map.
  if (list == table.prob_list->end() || pos == table.prob_pos->end()) return false;
  // The position entry stays in place, so submitting the form twice for one node appends two
  // entries, in the order they arrived.
  list->second.push_back({pos->second, static_cast<int>(*prob)});
  return false;
}

}  // namespace

void load_probability_form(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  // take_probability reaches through both optionals without testing them, so they must hold their
  // maps before the handler is registered.
  ENGINE_ASSERT(table.prob_list.has_value() && table.prob_pos.has_value());
  // The callback keeps a reference to the table, not a copy. It therefore sees the lists as the
  // commands change them, and the table must outlive the registration.
  env.server()->on_form_input(
      [&table](engine::Player& player, const std::string& formname, const engine::Fields& fields) {
        return take_probability(table, player, formname, fields);
      });
}

void cmd_cbschemcreate(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<Region> region = region_of(table, name);
  if (!region) return notify(table, name, "No region selected");
  if (auto refusal = name_refusal(param, "No filename specified")) {
    return notify(table, name, *refusal);
  }
  engine::Server& server = *env.server();
  const Box box = plotwright::box_of(region->p1, region->p2);
  // The refusal check comes before the folder is made and the file written, so a refused region
  // leaves nothing on disk.
  if (auto refusal = plotwright::prepare(server, plotwright::volume_of(box), {box})) {
    return notify(table, name, *refusal);
  }
  std::error_code ignored;  // a folder that cannot be made shows as the failed write
  std::filesystem::create_directories(schems_folder(env), ignored);
  std::optional<ProbList> list;
  // A player who has no list passes nullopt, while one whose list is merely empty passes an empty
  // vector. The copy keeps the data independent of the map entry, which is reset after the write.
  if (auto it = table.prob_list->find(name); it != table.prob_list->end()) list = it->second;
  const std::optional<bool> made = engine::make_schematic(server.map(), region->p1, region->p2,
                                                          list, schems_path(env, param, ".cbs"));
  (*table.prob_list)[name] = {};
  // The probability list has been emptied by this point, whether or not the write succeeded, so
  // the next schematic starts with no entries from this one.
  notify(table, name,
         made ? "Saved Cobbleyn schematic to " + param : "Failed to create Cobbleyn schematic");
}

void cmd_cbschemplace(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  const PlotwrightTable& table = plotwright::plotwright_table(env);
  const std::optional<engine::NodePos> origin = position1(table, name);
  if (!origin) return notify(table, name, "No position selected");
  if (auto refusal = name_refusal(param, "No filename specified")) {
    return notify(table, name, *refusal);
  }
  const std::string path = schems_path(env, param, ".cbs");
  // The size must be known before anything is placed, because the box to be checked is built from
  // it and position 1.
  const std::optional<engine::SchematicInfo> info = engine::read_schematic_info(path);
  if (!info) return notify(table, name, place_failed);
  engine::Server& server = *env.server();
  const Box box = plotwright::box_at(plotwright::wide(*origin), plotwright::wide(info->size));
  if (auto refusal = plotwright::prepare(server, plotwright::volume_of(box), {box})) {
    return notify(table, name, *refusal);
  }
  // Both refusals return before place_schematic runs, so a refused placement never gets as far as
  // that call.
  if (auto refusal = plotwright::hook_refusal(
          server, plotwright::hooked_placement(server.map(), box, info->nodes))) {
    return notify(table, name, *refusal);
  }
  const std::optional<bool> placed =
      engine::place_schematic(server.map(), env.random(), *origin, path);
  notify(table, name,
         placed ? "Placed Cobbleyn schematic " + param + " at " + engine::pos_text(*origin)
                : place_failed);
}

void cmd_cbschemprob(engine::ScriptEnv& env, const std::string& name, const std::string& param) {
  PlotwrightTable& table = plotwright::plotwright_table(env);
  if (param == "start") {
    // A player has one punch mode at a time, so this replaces a position selection begun with /p.
    // The list is emptied too, discarding entries from an earlier round.
    table.set_pos[name] = plotwright::PunchMode::prob;
    (*table.prob_list)[name] = {};
    notify(table, name, "select Cobbleyn schematic probability values by punching nodes");
  } else if (param == "finish") {
    // Only the punch mode ends here. The list stays, so "get" can still show it and
    // cmd_cbschemcreate can still use it.
    table.set_pos.erase(name);
    notify(table, name, "finished Cobbleyn schematic probability selection");
  } else if (param == "get") {
    auto list = table.prob_list->find(name);
    // Without a list there is no reply at all; an empty list still gets the heading, followed by
    // an empty line.
    if (list == table.prob_list->end()) return;
    std::string line;
    for (const engine::SchematicProbability& entry : list->second) {
      // Every entry ends with the separator, the last one included: a value of 128 adds the
      // position, then ": 50% | ".
      line += engine::pos_text(entry.pos) + ": " + percentage(entry.prob) + "% | ";
    }
    notify(table, name, "Currently set node probabilities:");
    notify(table, name, line);
  } else {
    notify(table, name, "unknown subcommand: " + param);
  }
}

}  // namespace quillanth::plotwright_commands
