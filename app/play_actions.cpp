/*
 * Runs the colon commands of the play console against a game server in the same process. A table
 * at the end ties a name to its handler; a caller looks one up with find_play_action and runs it
 * with the session and the rest of the line as text. Handlers that touch the game first make sure
 * of a server or a connected player, then parse the text, act through the engine and answer with
 * session.say, so bad input ends in a usage or error line. Actions on nodes set up a NodeWatch
 * before the engine call and report from it afterwards.
 */
#include "app/play_actions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/console_words.hpp"
#include "app/form_text.hpp"
#include "engine/actions.hpp"
#include "engine/auth.hpp"
#include "engine/chat.hpp"
#include "engine/form.hpp"
#include "engine/items.hpp"
#include "engine/light.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/server.hpp"
#include "engine/settings.hpp"

namespace cli {
namespace {

// Goes over the table twice: once to measure the widest left column, once to print. It reaches the
// table through play_actions() because the table is defined below the functions it points to.
void action_help(PlaySession& session, std::string_view /*args*/) {
  const auto actions = play_actions();
  auto left_column = [](const PlayAction& action) {
    std::string text = ":" + std::string(action.name);
    if (!action.params.empty()) text += " " + std::string(action.params);
    return text;
  };
  std::size_t width = 0;
  // Measured on the finished text, colon and parameters included. ":submit [NAME=VALUE ...]" has
  // 24 characters and sets the width, so the help texts start after 2 + 24 + 2 = 28 characters.
  for (const auto& action : actions) width = std::max(width, left_column(action).size());
  session.say("console actions:");
  for (const auto& action : actions) {
    std::string line = "  " + left_column(action);
    // The line holds two blanks and at most `width` characters here, so the resize can only pad,
    // never cut, and leaves at least two blanks before the help text.
    line.resize(2 + width + 2, ' ');
    line += action.help;
    session.say(line);
  }
}

// The player leaves before the session is told to stop, so the leave still happens in a running
// session.
void action_quit(PlaySession& session, std::string_view /*args*/) {
  session.leave_player();
  session.stop();
}

// Several players in one run: the session joins each on first use and keeps them all.
void action_as(PlaySession& session, std::string_view args) {
  // With a name this only switches who acts; when act_as fails nothing more is said here. Later
  // actions pick the change up because they ask the session for its player each time they run.
  if (!args.empty()) {
    if (session.act_as(std::string(args))) session.say("acting as " + session.acting_name());
    return;
  }
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  std::vector<std::string> names;
  // Lists the players the server has connected, which need not be the same as the one acting.
  for (const engine::Player* player : server->connected_players())
    names.push_back(player->player_name());
  session.say("acting as " + session.acting_name() + "; connected: " +
              (names.empty() ? std::string("nobody") : engine::join(names, ", ")));
}

// The length of each server step :step takes unless told otherwise.
constexpr double default_console_step = 0.1;
// One day of game time (24 * 60 * 60). The usage text of :step spells out this limit and the
// default step, so they have to be changed together.
constexpr double max_console_seconds = 86400;
// How much game time passes between two progress lines of a long :step at a terminal.
constexpr double step_progress_every = 300;

// Tabs count as blanks and empty parts are dropped, so " 1 \t 2 " gives the two words "1" and "2",
// and blank text gives no words at all.
std::vector<std::string> words_of(std::string_view args) {
  return engine::split_nonempty(engine::replace_all(args, "\t", " "), ' ');
}

// The connected player, or nullptr after saying why there is none.
engine::Player* need_player(PlaySession& session) {
  // Callers return at once on nullptr, since the reason has been told already. Many of them then
  // use session.server() without a check of their own, so a session that hands out a player must
  // also have a server.
  engine::Player* player = session.player();
  if (player == nullptr) session.say("no player in the game");
  return player;
}

// "X Y Z" or "X,Y,Z".
std::optional<engine::Vec3> parse_vec(std::string_view args) {
  auto parts = words_of(args);
  // The comma form is tried only for a single word: "1,2,3" becomes three parts, while "1 2 3" is
  // three words already and stays as it is. The number of parts and their values are judged by
  // coords_from_words.
  if (parts.size() == 1) parts = engine::split(parts[0], ',');
  return engine::coords_from_words(parts);
}

// The largest node coordinate the console takes, either way: the world limit.
constexpr double max_node_coordinate = engine::world_limit;

// A node position; the failure is `usage` for a text that is no three numbers, else it says
// which coordinate is not a whole number or out of range.
engine::Result<engine::NodePos> parse_node_pos(std::string_view args, std::string_view usage) {
  using Parsed = engine::Result<engine::NodePos>;
  // The axes are checked in the order x, y, z and the first bad one is reported, by name and
  // value: "1 2.5 3" fails with "y 2.5 is not a whole number".
  auto v = parse_vec(args);
  if (!v) return Parsed::failure(std::string(usage));
  const std::array<std::pair<char, double>, 3> coords{{{'x', v->x}, {'y', v->y}, {'z', v->z}}};
  for (const auto& [axis, value] : coords) {
    const std::string shown = std::string(1, axis) + " " + engine::num_to_string(value);
    // This has to come before the conversion to int below, which is undefined for a value an int
    // cannot hold. The finite test is separate because NaN compares false with everything and
    // would pass the range test.
    if (!std::isfinite(value) || std::abs(value) > max_node_coordinate) {
      return Parsed::failure(shown + " is out of range (" +
                             engine::num_to_string(-max_node_coordinate) + " to " +
                             engine::num_to_string(max_node_coordinate) + ")");
    }
    if (value != std::floor(value)) return Parsed::failure(shown + " is not a whole number");
  }
  // The loop has shown each value to be whole and within the limit, so the conversions lose
  // nothing.
  return engine::NodePos{int(v->x), int(v->y), int(v->z)};
}

// Whole steps of `step` seconds and, when they do not add up to the span, one last shorter
// step; counting steps (not subtracting) keeps "3" at exactly 3 s of game time.
void action_step(PlaySession& session, std::string_view args) {
  // Works out the number of steps up front and then runs them one by one in this call, so the
  // console answers again only once the whole span has passed.
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  const std::string usage =
      "usage: :step SECONDS [STEP] (SECONDS more than 0, at most 86400; STEP more than 0, at "
      "most SECONDS, default 0.1)";
  const auto words = words_of(args);
  if (words.size() > 2) return session.say(usage);
  double seconds = 1;
  if (!words.empty()) {
    auto n = engine::to_number(words[0]);
    // Not-a-number slips through both comparisons, so the finite test is what turns it away; an
    // endless span is refused as well.
    if (!n || !std::isfinite(*n) || *n <= 0 || *n > max_console_seconds) return session.say(usage);
    seconds = *n;
  }
  // A span shorter than the default step becomes a single step of its own length: ":step 0.05"
  // steps once by 0.05 s, not by 0.1 s.
  double step = std::min(default_console_step, seconds);
  if (words.size() == 2) {
    auto n = engine::to_number(words[1]);
    // The step is held against the span read just before, so the words must be parsed in this
    // order. As the step is at most the span, at least one whole step results.
    if (!n || !std::isfinite(*n) || *n <= 0 || *n > seconds) return session.say(usage);
    step = *n;
  }
  // The small allowance makes up for rounding in the division: 0.3 / 0.1 comes out just under 3,
  // and a bare floor would give 2 steps and a leftover of almost 0.1.
  const double whole = std::floor(seconds / step + 1e-9);
  const double rest = seconds - whole * step;
  // For 1 s in steps of 0.3, `whole` is 3 and `rest` about 0.1, which makes 4 steps. A remainder
  // that is only rounding noise, even a slightly negative one, adds no step.
  const double steps = whole + (rest > 1e-9 ? 1 : 0);
  // At a terminal a long step shows how far it has come.
  const bool progress = session.options().interactive && seconds >= 2 * step_progress_every;
  // The next mark in game seconds. It moves on by a fixed interval whatever the step length is.
  double next_report = step_progress_every;
  for (double i = 0; i < steps; ++i) {
    server->step(i < whole ? step : rest);
    // Multiplied out from the step number rather than summed, so rounding does not pile up over
    // thousands of steps; the short last step lands on `seconds` itself.
    const double done = i < whole ? (i + 1) * step : seconds;
    // The allowance lets a product that falls a hair short of the mark still count as having
    // reached it. The last step is left out because the closing line covers it: 900 s reports at
    // 300 and 600 only. One step prints at most one progress line.
    if (progress && done + 1e-9 >= next_report && i + 1 < steps) {
      session.say("  stepped " + engine::num_to_string(next_report) + " of " +
                  engine::num_to_string(seconds) + " s");
      next_report += step_progress_every;
    }
  }
  session.say("stepped " + engine::num_to_string(seconds) + " s; game time " +
              engine::num_to_string(server->game_time()) + " s");
}

// Only reads the timer, so asking does not disturb it. A timer that is not started is reported as
// none, without its stored values.
void action_timer(PlaySession& session, std::string_view args) {
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  auto pos = parse_node_pos(args, "usage: :timer X Y Z");
  if (!pos) return session.say(pos.error());
  const engine::TimerHandle timer = server->map().timer(*pos);
  if (!timer.is_started()) return session.say("no timer at " + engine::pos_text(*pos));
  session.say("timer at " + engine::pos_text(*pos) + ": timeout " +
              engine::num_to_string(timer.timeout()) + " elapsed " +
              engine::num_to_string(timer.elapsed()));
}

// Without arguments this only shows the position. After a change the answer is read back from the
// player, so it shows what the engine holds and not what was typed.
void action_pos(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  if (!args.empty()) {
    auto to = parse_vec(args);
    if (!to) return session.say("usage: :pos [X Y Z]");
    // Tested before set_pos, so a refused position leaves the player where they were. Unlike node
    // positions, fractions are fine here.
    if (!engine::point_within_world_limit(*to)) {
      return session.say("position not changed: " + engine::beyond_world_limit_text(*to));
    }
    player->set_pos(*to);
  }
  session.say("position " + engine::pos_text(player->pos()));
}

void action_look(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  if (!args.empty()) {
    auto parts = words_of(args);
    // Both angles stay empty unless there are exactly two words, so one test below catches a wrong
    // word count as well as a word that is no number.
    auto yaw = parts.size() == 2 ? engine::to_number(parts[0]) : std::nullopt;
    auto pitch = parts.size() == 2 ? engine::to_number(parts[1]) : std::nullopt;
    if (!yaw || !pitch) return session.say("usage: :look [YAW PITCH]");
    player->set_look(*yaw, *pitch);
  }
  // Read back after the change. The direction is the one the player derives from both angles,
  // rounded for display.
  session.say("look yaw " + engine::num_to_string(player->look_yaw()) + " pitch " +
              engine::num_to_string(player->look_pitch()) + " dir " +
              engine::pos_text(player->look_dir().rounded()));
}

// Sets a state that lasts between actions, like a key held down: with sneak on, a later :place or
// :rightclick is made sneaking.
void action_sneak(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  if (args == "on") {
    player->set_sneak(true);
  } else if (args == "off") {
    player->set_sneak(false);
  } else if (args.empty()) {
    // No argument flips the present state, so two bare :sneak in a row end where they began.
    player->set_sneak(!player->controls().sneak);
  } else {
    return session.say("usage: :sneak [on|off]");
  }
  session.say(std::string("sneak ") + (player->controls().sneak ? "on" : "off"));
}

// Prints the list size and then only the filled slots, each with its index from 0, which is the
// index :move takes. A list of 8 with stacks in slots 0 and 3 shows "(8):", then "0=..." and
// "3=...". The caller has to pass the name of a list that exists.
void say_list(PlaySession& session, const engine::Inventory& inv, const std::string& list) {
  std::string line = list + " (" + std::to_string(inv.size(list)) + "):";
  bool any = false;
  for (int i = 0; i < inv.size(list); ++i) {
    const engine::ItemStack stack = inv.stack(list, i);
    if (stack.empty()) continue;
    line += " " + std::to_string(i) + "=" + stack.to_string();
    any = true;
  }
  session.say(any ? line : line + " empty");
}

// "wielded N=stack", "nothing" for an empty hand.
std::string wielded_text(const engine::Player& player) {
  const engine::ItemStack stack = player.wielded();
  // An empty hand still shows its slot number, so the reply to :wield tells which slot is held
  // even when nothing is in it.
  return "wielded " + std::to_string(player.wield_index()) + "=" +
         (stack.empty() ? std::string("nothing") : stack.to_string());
}

void action_inv(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const engine::Inventory& inv = player->inventory();
  if (!args.empty()) {
    // The whole argument text is taken as one list name, not split into words, and is checked
    // first so that an unknown name is told apart from an empty list.
    if (!inv.has_list(std::string(args)))
      return session.say("no list \"" + std::string(args) + "\"");
    return say_list(session, inv, std::string(args));
  }
  for (const auto& list : inv.list_names()) say_list(session, inv, list);
  session.say(wielded_text(*player));
}

// The craft grid row by row ("-" for an empty cell) and what taking its preview would make.
void action_craft(PlaySession& session, std::string_view /*args*/) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const engine::Inventory& inv = player->inventory();
  const int size = inv.size("craft");
  // A list with no width set is shown as a single row of all its cells.
  const int width = inv.width("craft") > 0 ? inv.width("craft") : size;
  session.say("craft grid:");
  for (int row = 0; width > 0 && row * width < size; ++row) {
    std::vector<std::string> cells;
    // The min cuts a last row that is not full: 9 cells of width 3 give three rows of three, while
    // 4 cells of width 3 give one row of three and one of a single cell.
    for (int i = row * width; i < std::min(size, (row + 1) * width); ++i) {
      const engine::ItemStack stack = inv.stack("craft", i);
      cells.push_back(stack.empty() ? "-" : stack.to_string());
    }
    session.say("  " + engine::join(cells, " | "));
  }
  // Reads the result from its own list and takes nothing, so showing the grid uses up no
  // ingredients.
  const engine::ItemStack preview = inv.stack("craftpreview", 0);
  session.say("preview " + (preview.empty() ? std::string("nothing") : preview.to_string()));
}

void action_node(PlaySession& session, std::string_view args) {
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  auto pos = parse_node_pos(args, "usage: :node X Y Z");
  if (!pos) return session.say(pos.error());
  // The node is copied out of the map, so name and params in the reply belong to one moment.
  const engine::Node node = server->map().get_node(*pos);
  session.say("node " + engine::pos_text(*pos) + " " + node.name + " param1 " +
              std::to_string(node.param1) + " param2 " + std::to_string(node.param2));
}

void action_meta(PlaySession& session, std::string_view args) {
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  auto pos = parse_node_pos(args, "usage: :meta X Y Z");
  if (!pos) return session.say(pos.error());
  engine::MetaHandle meta = server->map().meta(*pos);
  const auto fields = meta.fields();
  engine::Inventory* inv = meta.inventory();
  // A node may have no inventory at all or one without lists. Both count as nothing to show, so
  // the "no metadata" reply comes only when the fields are empty too.
  const bool no_lists = inv == nullptr || inv->list_names().empty();
  if (fields.empty() && no_lists) return session.say("no metadata at " + engine::pos_text(*pos));
  // Field values can hold line breaks or other control characters; escaping them keeps each field
  // on one line of output.
  for (const auto& [key, value] : fields)
    session.say(key + " = " + engine::escape_control_chars(value));
  if (inv != nullptr) {
    for (const auto& list : inv->list_names()) say_list(session, *inv, list);
  }
}

// Shows the form the player has open at the moment, the one that :submit and :close act on. The
// player's inventory form is separate and is shown by :inv-form.
void action_form(PlaySession& session, std::string_view /*args*/) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const auto& open = player->open_form();
  if (!open) return session.say("no form open");
  session.say(form_heading(*open));
  for (const std::string& line : form_outline(open->form)) session.say(line);
}

void action_inv_form(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const std::string& form = player->inventory_form();
  if (form.empty()) return session.say("no inventory form");
  session.say("inventory form:");
  // The argument words go to the outline as the kinds of element to keep.
  for (const std::string& line : form_outline(form, words_of(args))) session.say(line);
}

void action_submit(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  // All fields are parsed before anything is sent, so one malformed word means that nothing is
  // submitted; the parser's own reason is put into the usage line.
  auto fields = parse_field_words(args);
  if (!fields) return session.say("usage: :submit NAME=VALUE ... (" + fields.error() + ")");
  const auto& open = player->open_form();
  bool taken = false;
  // A form opened at a node is submitted together with that node's position. Everything else goes
  // by form name, and so does a submission with no form open, which is why that case is not
  // refused here.
  if (open && open->node) {
    taken = session.server()->submit_node_form(*player, *open->node, *fields);
  } else {
    taken = session.server()->submit_form(*player, open ? open->name : "", *fields);
  }
  // Success is silent; only a submission the server did not take gets a reply.
  if (!taken) session.say("submission dropped");
}

void action_close(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  // The fields are checked before the open form, so malformed fields get the usage line even when
  // no form is open. Valid ones travel with the close, so the form's handler can receive them.
  auto fields = parse_field_words(args);
  if (!fields) return session.say("usage: :close [NAME=VALUE ...] (" + fields.error() + ")");
  if (!player->open_form()) return session.say("no form open");
  session.server()->close_form(*player, *fields);
}

// "[LOCATION/]LIST:INDEX"; the location defaults to the player's own inventory.
std::optional<engine::InventorySlot> parse_slot(const std::string& text) {
  engine::InventorySlot slot{"current_player", "", 0};
  std::string rest = text;
  // Split at the last slash, so a location may itself contain slashes and colons: "a/b:c/main:4"
  // gives the location "a/b:c", the list "main" and the index 4.
  if (const auto slash = rest.rfind('/'); slash != std::string::npos) {
    slot.location = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  const auto colon = rest.rfind(':');
  // A colon in first place would mean an empty list name, which is refused just like a missing
  // colon.
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  auto index = engine::to_integer(rest.substr(colon + 1));
  // The range is tested before the value is narrowed to int. Whether the list really has that slot
  // is not checked here.
  if (!index || *index < 0 || *index > 65535) return std::nullopt;
  slot.list = rest.substr(0, colon);
  slot.index = static_cast<int>(*index);
  return slot;
}

// Parses both slots, settles the count and leaves the move to the server, whose answer says how
// many items went over. The console does not change either inventory itself.
void action_move(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const auto parts = words_of(args);
  const std::string usage = "usage: :move [LOCATION/]LIST:INDEX [LOCATION/]LIST:INDEX [COUNT]";
  if (parts.size() != 2 && parts.size() != 3) return session.say(usage);
  auto from = parse_slot(parts[0]);
  auto to = parse_slot(parts[1]);
  if (!from || !to) return session.say(usage);
  int count = 0;
  if (parts.size() == 3) {
    auto n = engine::to_integer(parts[2]);
    // A count that was typed is passed on as it is, zero and negative values included; only a
    // missing count is filled in by the branch below.
    if (!n || *n < -65535 || *n > 65535) return session.say(usage);
    count = static_cast<int>(*n);
  } else {
    // The whole stack; where the console cannot see it (or sees nothing), as many as the
    // engine finds there.
    count = player->inventory().stack(from->list, from->index).count();
    // The count read above comes from the player's own inventory, so it means nothing for another
    // location and is replaced. A stack of 12 in the player's own list asks for 12, the same slot
    // in another location asks for max_count.
    if (from->location != "current_player" || count == 0) count = engine::ItemStack::max_count;
  }
  const engine::InventoryMove move = session.server()->inventory_move(*player, *from, *to, count);
  // The refusal is shown only when nothing moved. After a partial move the number alone tells that
  // some items stayed behind.
  session.say("moved " + std::to_string(move.moved) +
              (move.moved == 0 && !move.refusal.empty() ? ": " + move.refusal : ""));
}

void action_die(PlaySession& session, std::string_view /*args*/) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  // A missing setting counts as damage being off, so the action is refused unless damage has been
  // switched on.
  if (!session.server()->settings().get_bool_or("enable_damage", false)) {
    return session.say("damage is disabled (enable_damage)");
  }
  // Goes through the player's hit points like any other loss of them. The player then stays dead
  // until :respawn or something else in the game brings them back.
  player->set_hp(0);
}

void action_respawn(PlaySession& session, std::string_view /*args*/) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  // Keeps a living player from being sent through respawn and moved. The position in the reply is
  // read afterwards, so it is the new one.
  if (!player->is_dead()) return session.say("you are not dead");
  session.server()->respawn(*player);
  session.say("respawned at " + engine::pos_text(player->pos()));
}

// Objects.

constexpr double default_objects_radius = 10;
// The usage text of :objects repeats this limit and the default radius, so they change together.
constexpr double max_objects_radius = 1000;

// A position to two decimals, for listings.
std::string short_pos(const engine::Vec3& p) {
  // Scales, rounds and scales back: 1.23456 becomes 123.456, then 123, then 1.23.
  auto two = [](double v) { return std::round(v * 100) / 100; };
  return engine::pos_text(engine::Vec3{two(p.x), two(p.y), two(p.z)});
}

// Builds one line from the id, the kind, the place, the hit points and whatever the object's logic
// says of itself. The id comes first because it is what :punch-object and :rightclick-object take.
std::string describe_object(const engine::ObjectHandle& object) {
  std::string text = std::to_string(object.id()) + " ";
  if (object.is_player()) {
    text += "player " + object.player_name();
  } else {
    text += object.kind();
    // An object without logic passes through both casts without harm, as a dynamic_cast of a null
    // pointer gives null; then only the kind is shown.
    if (const auto* item = dynamic_cast<const engine::DroppedItem*>(object.logic())) {
      text += " \"" + engine::escape_control_chars(item->stack().to_string()) + "\"";
    } else if (const auto* falling = dynamic_cast<const engine::FallingNode*>(object.logic())) {
      text += " " + falling->node().name;
    }
  }
  text += " at " + short_pos(object.pos().value_or(engine::Vec3{})) + " hp " +
          std::to_string(object.hp().value_or(0));
  if (const engine::EntityLogic* logic = object.logic()) {
    const std::string state = logic->describe();
    if (!state.empty()) text += ", " + engine::escape_control_chars(state);
  }
  return text;
}

void action_objects(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  double radius = default_objects_radius;
  if (!args.empty()) {
    auto n = engine::to_number(args);
    // A radius of 0 is allowed. The finite test is needed for NaN, which would pass both
    // comparisons.
    if (!n || !std::isfinite(*n) || *n < 0 || *n > max_objects_radius) {
      return session.say("usage: :objects [RADIUS] (0 to 1000, default 10)");
    }
    radius = *n;
  }
  const auto found = session.server()->objects().objects_in_radius(player->pos(), radius);
  const std::string within = "within " + engine::num_to_string(radius) + " of you";
  if (found.empty()) return session.say("no objects " + within);
  session.say("objects " + within + ":");
  for (const auto& object : found) {
    // The player is an object too and can turn up in the own list; the ids are compared to mark
    // that entry.
    const bool you = object.id() == player->object_id();
    session.say("  " + describe_object(object) + (you ? " (you)" : ""));
  }
}

// The object an "ID" argument names, or nothing after saying why.
std::optional<engine::ObjectHandle> object_arg(PlaySession& session, std::string_view args,
                                               std::string_view usage) {
  // Needs a server, so callers run need_player first. Each way of failing has printed its reason
  // by the time the result is empty, and callers simply return.
  auto id = engine::to_integer(args);
  if (!id || *id <= 0) {
    session.say(usage);
    return std::nullopt;
  }
  auto object = session.server()->objects().find(static_cast<engine::ObjectId>(*id));
  if (!object) session.say("no object " + std::to_string(*id));
  return object;
}

void action_punch_object(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  auto target = object_arg(session, args, "usage: :punch-object ID");
  if (!target) return;
  // A refused punch carries the engine's own reason in the status, which is passed on unchanged.
  const engine::Status punched = session.server()->objects().punch_by_player(*player, *target);
  if (!punched) return session.say(punched.error);
  // The punch may have removed the object. The handle then still gives its id, but there is no
  // state left to describe, so the reply is kept to the id.
  if (!target->is_valid())
    return session.say("punched " + std::to_string(target->id()) + "; it is gone");
  session.say("punched " + describe_object(*target));
}

void action_rightclick_object(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  auto target = object_arg(session, args, "usage: :rightclick-object ID");
  if (!target) return;
  const engine::Status clicked =
      session.server()->objects().right_click_by_player(*player, *target);
  if (!clicked) return session.say(clicked.error);
  // As with a punch, the object's handler may have removed it, for instance when it is picked up,
  // so it is tested again before it is described.
  if (!target->is_valid()) {
    return session.say("right-clicked " + std::to_string(target->id()) + "; it is gone");
  }
  session.say("right-clicked " + describe_object(*target));
}

// Node actions: what the client sends when the player points at a node.

// "top", "bottom", "+x", "-x", "+z", "-z" (also "+y", "-y"): the face as a direction.
std::optional<engine::NodePos> parse_face(std::string_view word) {
  struct Face {
    std::string_view name;
    engine::NodePos dir;
  };
  // Two names may share a direction: "top" and "+y" both give {0, 1, 0}. The direction leads from
  // the pointed node to the neighbour that a placed node would fill.
  constexpr std::array faces{
      Face{"top", {0, 1, 0}}, Face{"+y", {0, 1, 0}},  Face{"bottom", {0, -1, 0}},
      Face{"-y", {0, -1, 0}}, Face{"+x", {1, 0, 0}},  Face{"-x", {-1, 0, 0}},
      Face{"+z", {0, 0, 1}},  Face{"-z", {0, 0, -1}},
  };
  for (const Face& face : faces) {
    // The match is exact, so "Top" or "x" finds nothing and the caller shows its usage line.
    if (face.name == word) return face.dir;
  }
  return std::nullopt;
}

// The nodes an action changes: every node whose content the map saw change while the watch
// stood, and the given cells (the pointed ones) also when only their params changed.
class NodeWatch {
 public:
  // Has to be built before the engine call it watches, since the old state is taken here. It keeps
  // references into the session's server and journal and so must not outlive them.
  NodeWatch(PlaySession& session, std::initializer_list<engine::NodePos> cells)
      : map_(session.server()->map()), journal_(session.node_journal()) {
    for (const engine::NodePos& pos : cells) cells_.emplace_back(pos, map_.get_node(pos));
    journal_.start();
  }
  // Stopping in the destructor ends the recording on every way out, including the early returns
  // after an error.
  ~NodeWatch() { journal_.stop(); }
  // A copy would stop the shared journal a second time, and too early for the watch that remains.
  NodeWatch(const NodeWatch&) = delete;
  NodeWatch& operator=(const NodeWatch&) = delete;

  // The changed positions, in the order they changed.
  [[nodiscard]] std::vector<engine::NodePos> changed() const {
    std::vector<engine::NodePos> found;
    for (const NodeJournal::Change& change : journal_.changes()) {
      // Compared with the content the map has now, so a node that changed and was changed back
      // during the action is not reported.
      if (map_.get_content(change.pos) != change.before) found.push_back(change.pos);
    }
    for (const auto& [pos, before] : cells_) {
      // Compares the whole node, so a node that was only turned shows up: same name, param2 from 0
      // to 1. The search keeps a cell that the journal has already brought in from being listed
      // twice.
      if (map_.get_node(pos) != before && std::find(found.begin(), found.end(), pos) == found.end())
        found.push_back(pos);
    }
    return found;
  }

  // One line per changed node but `named` (a node the reply names already); how many.
  std::size_t report(PlaySession& session, std::optional<engine::NodePos> named = {}) const {
    std::size_t said = 0;
    for (const engine::NodePos& pos : changed()) {
      // Without a `named` position the optional is empty and equals no position, so nothing is
      // skipped. The skipped node is not counted either.
      if (pos == named) continue;
      const engine::Node now = map_.get_node(pos);
      session.say("node " + engine::pos_text(pos) + " is now " + now.name + " param2 " +
                  std::to_string(now.param2));
      ++said;
    }
    return said;
  }

 private:
  const engine::Map& map_;
  NodeJournal& journal_;
  std::vector<std::pair<engine::NodePos, engine::Node>> cells_;
};

// Why a right-click that changed nothing placed nothing, when it was a place of a node item
// (no form of the node, no right-click action of its own in the way).
std::optional<std::string> why_nothing_placed(const engine::Server& server,
                                              const engine::Player& player,
                                              const engine::ItemStack& wielded,
                                              const engine::PointedThing& pointed) {
  // Expects the stack as it was before the click, and is meant for a click that changed no node.
  // An empty result means that placing was not what the click was about, so there is no reason to
  // give.
  const engine::ItemDef* item = wielded.definition(server.registry());
  if (item == nullptr || item->kind != engine::ItemKind::node) return std::nullopt;
  const engine::Map& map = server.map();
  const engine::NodeDef* under = server.registry().find_node(map.get_node(pointed.under).name);
  // Sneaking passes over the node's own right-click action, so a sneaking player was placing even
  // on a node that has one.
  const bool clicks_instead = under != nullptr && under->on_rightclick && !player.controls().sneak;
  if (clicks_instead || player.open_form()) return std::nullopt;
  // Asks the engine for the reason in words; nothing is placed by asking.
  return engine::place_refusal(server, wielded, &player, pointed);
}

// Right-clicks a face of a node and says what came of it.
void rightclick_face(PlaySession& session, engine::Player& player, const engine::NodePos& under,
                     const engine::NodePos& face) {
  // Shared by :place and :rightclick, which differ only in how the face is chosen. The reply lists
  // the changed nodes, or why there are none, and ends with what the hand holds now.
  engine::Server& server = *session.server();
  const engine::PointedThing pointed = engine::pointed_node_face(under, face);
  // Copied before the click, because placing may use up the stack and the explanation below needs
  // the one that was used.
  const engine::ItemStack wielded = player.wielded();
  // Watches both the node clicked on and the cell in front of its face, where a placed node would
  // go. It stands before the click so that it has the old state of both.
  const NodeWatch watch(session, {pointed.under, pointed.above});
  const engine::Status done = engine::rightclick_node(server, player, pointed);
  if (!done) return session.say(done.error);
  // Handlers run by the click may have made the player leave, and what follows reads the hand and
  // controls of that player.
  if (!player.is_valid()) return;
  if (watch.report(session) == 0) {
    const auto why = why_nothing_placed(server, player, wielded, pointed);
    session.say(why ? "no node changed: " + *why : std::string("no node changed"));
  }
  session.say(wielded_text(player));
}

void action_place(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const std::string usage = "usage: :place X Y Z FACE (FACE: top, bottom, +x, -x, +z, -z)";
  auto parts = words_of(args);
  // Two words are enough because the position may come as one: "1,2,3 top" is as good as "1 2 3
  // top".
  if (parts.size() < 2) return session.say(usage);
  const auto face = parse_face(parts.back());
  if (!face) return session.say(usage);
  // With the face taken off, the remaining words are joined again, so parse_node_pos sees either
  // form of position just as it was typed.
  parts.pop_back();
  const auto under = parse_node_pos(engine::join(parts, " "), usage);
  if (!under) return session.say(under.error());
  rightclick_face(session, *player, *under, *face);
}

void action_rightclick(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const auto pos = parse_node_pos(args, "usage: :rightclick X Y Z");
  if (!pos) return session.say(pos.error());
  // The face is fixed to the top, so a wielded node would go into the cell above.
  rightclick_face(session, *player, *pos, {0, 1, 0});
}

void action_dig(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const auto pos = parse_node_pos(args, "usage: :dig X Y Z");
  if (!pos) return session.say(pos.error());
  // Read before digging, as afterwards the map holds whatever took the node's place, and the reply
  // is to name what was dug.
  const engine::Node node = session.server()->map().get_node(*pos);
  const NodeWatch watch(session, {*pos});
  const engine::Status dug = engine::dig_node(*session.server(), *player, *pos);
  if (!dug) return session.say(dug.error);
  session.say("dug " + node.name + " at " + engine::pos_text(*pos));
  // The dug position is left out because the line above has named it. What remains are other nodes
  // that changed with it, such as one that lost its support.
  static_cast<void>(watch.report(session, *pos));
}

void action_punch(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const auto pos = parse_node_pos(args, "usage: :punch X Y Z");
  if (!pos) return session.say(pos.error());
  const engine::Node node = session.server()->map().get_node(*pos);
  const NodeWatch watch(session, {*pos});
  const engine::Status punched =
      engine::punch_node(*session.server(), *player, engine::pointed_node_face(*pos, {0, 1, 0}));
  if (!punched) return session.say(punched.error);
  session.say("punched " + node.name + " at " + engine::pos_text(*pos));
  // Here the punched node is not left out, since a punch may well change it and the line above
  // tells only its old name. The report is dropped if the punch made the player leave.
  if (player->is_valid()) static_cast<void>(watch.report(session));
}

void action_use(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  // Without a position this stays as constructed, pointing at no node; with one, the top face is
  // taken as pointed at.
  engine::PointedThing pointed;
  if (!args.empty()) {
    const auto pos = parse_node_pos(args, "usage: :use [X Y Z]");
    if (!pos) return session.say(pos.error());
    pointed = engine::pointed_node_face(*pos, {0, 1, 0});
  }
  // Kept as text before the use, which may consume or change the item; the reply then shows the
  // old item next to what the hand holds now.
  const std::string item = player->wielded().to_string();
  // No cells are given, so only nodes whose content changed are reported, not those where just a
  // param did.
  const NodeWatch watch(session, {});
  const engine::Status used = engine::use_item(*session.server(), *player, pointed);
  if (!used) return session.say(used.error);
  if (!player->is_valid()) return;
  session.say("used " + (item.empty() ? std::string("the hand") : item) + "; " +
              wielded_text(*player));
  static_cast<void>(watch.report(session));
}

void action_wield(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const auto index = engine::to_integer(args);
  // Slots count from 0, so the last valid one is hotbar_size - 1. The check comes before the
  // narrowing to int.
  if (!index || *index < 0 || *index >= engine::hotbar_size) {
    return session.say("usage: :wield N (hotbar slot 0 to " +
                       std::to_string(engine::hotbar_size - 1) + ")");
  }
  player->set_wield_index(static_cast<int>(*index));
  session.say(wielded_text(*player));
}

// Light, time of day and sounds.

void action_light(PlaySession& session, std::string_view args) {
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  auto pos = parse_node_pos(args, "usage: :light X Y Z");
  if (!pos) return session.say(pos.error());
  // The level in effect at this time of day and the stored pair for day and night come from two
  // calls. Either can be absent, and then the whole position is reported as not loaded.
  const auto level = server->light_at(*pos);
  const auto levels = server->light().levels_at(*pos);
  if (!level || !levels) return session.say("light at " + engine::pos_text(*pos) + ": not loaded");
  session.say("light at " + engine::pos_text(*pos) + ": " + std::to_string(*level) + " (day " +
              std::to_string(levels->day) + ", night " + std::to_string(levels->night) +
              ", time of day " + engine::num_to_string(server->time_of_day()) + ")");
}

void action_time(PlaySession& session, std::string_view args) {
  engine::Server* server = session.server();
  if (server == nullptr) return session.say("no game server");
  if (!args.empty()) {
    auto t = engine::to_number(args);
    // The day runs from 0 up to but not including 1, as 1 would be midnight again; 0.25 is six in
    // the morning. NaN is caught by the finite test alone.
    if (!t || !std::isfinite(*t) || *t < 0 || *t >= 1) {
      return session.say("usage: :time [T] (0 midnight, 0.5 noon; at least 0, below 1)");
    }
    server->set_time_of_day(*t);
  }
  // Read back from the server, so the same line serves for showing and for setting.
  session.say("time of day " + engine::num_to_string(server->time_of_day()));
}

// The handle number comes right after the action, so a stop can be matched to the play that began
// the sound: "play #3" and later "stop #3".
std::string describe_sound(const engine::SoundEvent& event) {
  const bool play = event.action == engine::SoundAction::play;
  std::string text = std::string(play ? "play" : "stop") + " #" + std::to_string(event.handle.id) +
                     " \"" + engine::escape_control_chars(event.name) + "\"";
  // A stop ends here: gain, place and loop describe how a sound is played.
  if (!play) return text;
  text += " gain " + engine::num_to_string(event.params.gain);
  if (event.at) text += " at " + engine::pos_text(*event.at);
  if (event.params.to_player) text += " to you";
  if (event.params.looped) text += " looped";
  return text;
}

void action_sounds(PlaySession& session, std::string_view /*args*/) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  const engine::SoundLog& log = session.server()->sounds();
  // Asks by player name, so after :as the list is that of the player now acting.
  const auto heard = log.heard_by(player->player_name());
  if (heard.empty()) return session.say("no sounds heard");
  session.say("sounds heard:");
  for (const auto& event : heard) session.say("  " + describe_sound(event));
  std::vector<std::string> playing;
  for (const auto& event : heard) {
    // Only play entries are looked at, so a handle with both a play and a stop entry is not
    // considered twice. The log decides whether the sound is still active.
    if (event.action == engine::SoundAction::play && log.is_active(event.handle)) {
      playing.push_back("#" + std::to_string(event.handle.id));
    }
  }
  session.say("looped now: " +
              (playing.empty() ? std::string("none") : engine::join(playing, " ")));
}

// The acting player's stored authentication record, as an operator editing it would see and
// change it: privileges are added whether or not anything registered them.

// Adds an entity of a registered kind, with the activation every added entity gets, where
// the player stands or at the position given.
void action_spawn(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  constexpr std::string_view usage = "usage: :spawn KIND [X Y Z]";
  const auto words = words_of(args);
  if (words.empty()) return session.say(std::string(usage));
  const std::string& kind = words[0];
  // The player's own position is the default and is replaced only by a valid one typed after the
  // kind.
  engine::Vec3 at = player->pos();
  if (words.size() > 1) {
    // Cuts the position out of the original text, so both "X Y Z" and "X,Y,Z" work. The kind is
    // the first word and only blanks can stand before it, so the first match is the right one: for
    // "cow 1,2,3" the rest starts at 3.
    const std::size_t rest = args.find(kind) + kind.size();
    const auto given = parse_vec(args.substr(rest));
    if (!given) return session.say(std::string(usage));
    if (!engine::point_within_world_limit(*given)) {
      return session.say("cannot spawn " + kind + ": " + engine::beyond_world_limit_text(*given));
    }
    at = *given;
  }
  engine::Server& server = *session.server();
  const std::string refused = "cannot spawn " + kind + " at " + engine::pos_text(at);
  // Both conditions are tested before anything is added: the kind must be registered and the block
  // at the position loaded. They share one refusal text with the failures below.
  if (server.registry().find_entity(kind) == nullptr || !server.map().is_loaded(at.node())) {
    return session.say(refused);
  }
  const auto added = server.objects().spawn_entity(at, kind);
  // An entity may remove itself while activating (a monster in peaceful mode).
  if (!added || !added->is_valid()) return session.say(refused);
  session.say("spawned " + describe_object(*added));
}

// Letters, digits and "_".
bool valid_priv_name(const std::string& name) {
  // The cast matters because isalnum is undefined for a negative char, which bytes beyond ASCII
  // are where char is signed. The empty name is refused on its own, as all_of is true for an empty
  // range.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

void action_stored_privs(PlaySession& session, std::string_view args) {
  engine::Player* player = need_player(session);
  if (player == nullptr) return;
  engine::AuthHandler& auth = session.server()->auth();
  const std::string& name = player->player_name();
  const engine::AuthRecord* record = auth.record(name);
  // Looked up before the arguments are read, so nothing is written for a player who has no record.
  if (record == nullptr) return session.say("no stored record for " + name);
  if (!args.empty()) {
    const auto added = words_of(engine::replace_all(args, ",", " "));
    // Text made of commas alone leaves no names, and all_of would accept that, so emptiness is
    // tested separately. One bad name refuses the whole list and nothing is written.
    const bool valid = !added.empty() && std::all_of(added.begin(), added.end(), valid_priv_name);
    if (!valid) return session.say("usage: :stored-privs [PRIV ...] (letters, digits and _)");
    // Works on a copy that starts from what is stored, so the new names are added and existing
    // ones stay; this action cannot take a privilege away. "fly,fast" and "fly fast" add the same
    // two.
    engine::PrivSet privs = record->privileges;
    for (const std::string& priv : added) privs[priv] = true;
    const engine::Status written = auth.set_privileges(name, std::move(privs));
    if (!written) return session.say(written.error);
    // Fetched again because the write may have replaced the record the old pointer referred to,
    // and so that the reply shows what is now stored.
    record = auth.record(name);
  }
  const auto held = engine::held_privs(record->privileges);
  session.say("stored privileges of " + name + ": " +
              (held.empty() ? std::string("none") : engine::join(held, ", ")));
}

// The order here is the order in the help list. Names carry no colon and must be unique, since a
// lookup returns the first match. The params and help texts are for display only; each handler
// parses its own arguments, so a change of syntax has to be made in both places.
constexpr std::array actions{
    PlayAction{
        .name = "help", .params = "", .help = "list the console actions", .run = action_help},
    PlayAction{.name = "step",
               .params = "[SECONDS [STEP]]",
               .help = "let game time pass (default 1 s) in server steps of STEP (default 0.1 s)",
               .run = action_step},
    PlayAction{
        .name = "pos", .params = "[X Y Z]", .help = "show or set your position", .run = action_pos},
    PlayAction{.name = "look",
               .params = "[YAW PITCH]",
               .help = "show or set where you look (degrees)",
               .run = action_look},
    PlayAction{.name = "sneak",
               .params = "[on|off]",
               .help = "hold or release sneak",
               .run = action_sneak},
    PlayAction{
        .name = "inv", .params = "[LIST]", .help = "show your inventory lists", .run = action_inv},
    PlayAction{.name = "craft",
               .params = "",
               .help = "show your craft grid and its preview",
               .run = action_craft},
    PlayAction{.name = "node",
               .params = "X Y Z",
               .help = "show the node at a position",
               .run = action_node},
    PlayAction{.name = "meta",
               .params = "X Y Z",
               .help = "show a node's metadata and lists",
               .run = action_meta},
    PlayAction{
        .name = "timer", .params = "X Y Z", .help = "show a node's timer", .run = action_timer},
    PlayAction{.name = "form", .params = "", .help = "show the open form", .run = action_form},
    PlayAction{.name = "inv-form",
               .params = "[KIND ...]",
               .help = "show your inventory form (only elements of the KINDs given)",
               .run = action_inv_form},
    PlayAction{.name = "submit",
               .params = "[NAME=VALUE ...]",
               .help = "submit fields of the open form (or the inventory form)",
               .run = action_submit},
    PlayAction{.name = "close",
               .params = "[NAME=VALUE ...]",
               .help = "close the open form",
               .run = action_close},
    PlayAction{.name = "move",
               .params = "FROM TO [COUNT]",
               .help = "move items: [LOCATION/]LIST:INDEX, index from 0",
               .run = action_move},
    PlayAction{.name = "die", .params = "", .help = "drop to 0 hit points", .run = action_die},
    PlayAction{
        .name = "respawn", .params = "", .help = "come back after dying", .run = action_respawn},
    PlayAction{.name = "objects",
               .params = "[RADIUS]",
               .help = "list the objects near you (default within 10)",
               .run = action_objects},
    PlayAction{.name = "punch-object",
               .params = "ID",
               .help = "punch an object with what you wield",
               .run = action_punch_object},
    PlayAction{.name = "rightclick-object",
               .params = "ID",
               .help = "right-click an object",
               .run = action_rightclick_object},
    PlayAction{.name = "spawn",
               .params = "KIND [X Y Z]",
               .help = "add an entity of a kind where you stand or at a position",
               .run = action_spawn},
    PlayAction{.name = "place",
               .params = "X Y Z FACE",
               .help = "right-click a face of a node to place what you wield (top, +x, ...)",
               .run = action_place},
    PlayAction{.name = "rightclick",
               .params = "X Y Z",
               .help = "right-click the top of a node (its form, or place what you wield)",
               .run = action_rightclick},
    PlayAction{.name = "dig", .params = "X Y Z", .help = "dig a node", .run = action_dig},
    PlayAction{.name = "punch", .params = "X Y Z", .help = "punch a node", .run = action_punch},
    PlayAction{.name = "use",
               .params = "[X Y Z]",
               .help = "use what you wield (else punch the node pointed at)",
               .run = action_use},
    PlayAction{.name = "wield",
               .params = "N",
               .help = "hold the hotbar slot N (from 0)",
               .run = action_wield},
    PlayAction{.name = "light",
               .params = "X Y Z",
               .help = "show the light level at a position now",
               .run = action_light},
    PlayAction{.name = "time",
               .params = "[T]",
               .help = "show or set the time of day (0 midnight, 0.5 noon)",
               .run = action_time},
    PlayAction{
        .name = "sounds", .params = "", .help = "list the sounds you heard", .run = action_sounds},
    PlayAction{.name = "stored-privs",
               .params = "[PRIV ...]",
               .help = "show your stored privileges, or add to them",
               .run = action_stored_privs},
    PlayAction{.name = "as",
               .params = "[NAME]",
               .help = "act as the player NAME (joining it); without NAME show who acts",
               .run = action_as},
    PlayAction{.name = "quit", .params = "", .help = "leave the game", .run = action_quit},
};

}  // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it
// and the pointers into it.
std::span<const PlayAction> play_actions() {
  return actions;
}

// Matches the whole name exactly, with no prefixes and no case folding. The colon has to be taken
// off by the caller, and nullptr means there is no such action.
const PlayAction* find_play_action(std::string_view name) {
  for (const auto& action : actions) {
    if (action.name == name) return &action;
  }
  return nullptr;
}

}  // namespace cli
