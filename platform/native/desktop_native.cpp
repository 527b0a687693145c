/*
 * Answers the menu's named operations by looking the name up in a table of member functions, and
 * starts worlds on its behalf. The dispatcher stores the operation's name before it runs the
 * handler, because the reports are built from that stored name. Online maps are read from the list
 * file again on each request, and a page counter decides how many of them are listed. Starts from
 * playThisMap, from play_world and from the connected menu meet in start_world, which picks the
 * given starter or the in-process one.
 */
#include "platform/native/desktop_native.hpp"

#include <fstream>
#include <utility>

namespace platform {

namespace {

constexpr std::string_view next_page_key = "app.onlinemaps.can.next.page";
constexpr std::string_view page_break = "---";
constexpr std::string_view no_downloads = "downloads are not available in this build";

std::string first_text(const engine::ValueList& args) {
  return args.empty() || args.front().is_nil() ? std::string() : args.front().to_text();
}

// A game id read from a world's world.conf names a folder under <root>/games; it must not
// lead anywhere else.
bool is_plain_id(const std::string& id) {
  if (id.empty() || id.front() == '.') return false;
  for (char c : id) {
    // Both separators are refused on every platform. Without the cast, bytes from 0x80 up could be
    // negative where char is signed, and UTF-8 names would be refused as control characters.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// "name|state|mid|screenshot|description": the first four parts end at a "|", the
// description is what remains.
MapRecord parse_map_line(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Stopping at four parts keeps later bars in the description: "Isle|1|42|a.png|big|wide" ends
  // with "big|wide".
  while (parts.size() < 4) {
    const std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) break;
    parts.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  parts.push_back(line.substr(start));
  // A short line is padded, so the indexes below exist: "Isle|1" gives two parts and three empty
  // ones.
  parts.resize(5);
  MapRecord map;
  map.name = engine::trim(parts[0]);
  map.state = engine::trim(parts[1]);
  if (std::string mid = engine::trim(parts[2]); !mid.empty()) map.mid = mid;
  if (std::string shot = engine::trim(parts[3]); !shot.empty()) map.screenshot = shot;
  map.desc = engine::trim(parts[4]);
  return map;
}

}  // namespace

DesktopNative::DesktopNative(engine::App& app, WorldStarter starter)
    : app_(app), starter_(std::move(starter)) {}

std::vector<std::vector<MapRecord>> DesktopNative::read_map_pages(
    const std::filesystem::path& file) {
  // Starting with one empty page keeps pages.back() valid before any line is read.
  std::vector<std::vector<MapRecord>> pages(1);
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = engine::trim(line);
    if (trimmed == page_break) {
      // A break opens a page only after a page that has maps, so leading or repeated breaks add no
      // empty pages.
      if (!pages.back().empty()) pages.emplace_back();
      continue;
    }
    if (trimmed.empty() || trimmed.front() == '#') continue;
    MapRecord map = parse_map_line(trimmed);
    if (!map.name.empty()) pages.back().push_back(std::move(map));
  }
  // Drops the page left empty by a trailing break. For a missing or empty file it drops the
  // initial page, so the result is an empty list.
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

// Built once, on first use. Several names share op_report or op_download, which tell them apart
// only through current_op_.
const std::vector<DesktopNative::OpRow>& DesktopNative::op_table() {
  static const std::vector<OpRow> table = {
      {"gettext", &DesktopNative::op_gettext},
      {"setpagetag", &DesktopNative::op_setpagetag},
      {"setIsKVEP", &DesktopNative::op_report},
      {"debuglog", &DesktopNative::op_report},
      {"stat_event", &DesktopNative::op_report},
      {"showimg", &DesktopNative::op_report},
      {"set_subgame", &DesktopNative::op_set_subgame},
      {"playThisMap", &DesktopNative::op_play_this_map},
      {"get_onlinemaps", &DesktopNative::op_get_onlinemaps},
      {"get_onlinemaps_next", &DesktopNative::op_get_onlinemaps_next},
      {"download_subgame", &DesktopNative::op_download},
      {"download_map", &DesktopNative::op_download},
      {"msgview_callback", &DesktopNative::op_msgview_callback},
  };
  return table;
}

engine::Value DesktopNative::call(const std::string& op, const engine::ValueList& args) {
  for (const OpRow& row : op_table()) {
    if (row.name != op) continue;
    current_op_ = op;
    return (this->*row.run)(args);
  }
  // The operations the menu registers but never calls have no effect here.
  return {};
}

engine::Value DesktopNative::op_gettext(const engine::ValueList& args) {
  return engine::Value(first_text(args));
}

engine::Value DesktopNative::op_setpagetag(const engine::ValueList& args) {
  // Without arguments the tag still becomes set, to a default Value, so page_tag() differs from
  // that of a layer that never got the call.
  page_tag_ = args.empty() ? engine::Value() : args.front();
  report(args);
  return {};
}

engine::Value DesktopNative::op_report(const engine::ValueList& args) {
  report(args);
  return {};
}

engine::Value DesktopNative::op_set_subgame(const engine::ValueList& args) {
  selected_game_ = first_text(args);
  report(args);
  return {};
}

engine::Value DesktopNative::op_play_this_map(const engine::ValueList& args) {
  const std::string name = first_text(args);
  std::optional<engine::WorldRecord> world = find_world(name);
  if (!world) {
    report(args, "there is no world named \"" + name + "\"");
    return {};
  }
  // Reported before the world starts, so the report comes before the game's own lines.
  report(args);
  // The operation returns nothing to the menu, so a failed start is told as a second message after
  // the report.
  if (engine::Status status = start_world(*world); !status.ok()) say(status.error);
  return {};
}

engine::Value DesktopNative::op_get_onlinemaps(const engine::ValueList& /*args*/) {
  const std::vector<std::vector<MapRecord>> pages =
      read_map_pages(app_.config().data / "onlinemaps.txt");
  // Set before the early return, so the flag is also right for an empty list: one page fetched of
  // none gives false, one of three gives true.
  app_.settings().set_bool(std::string(next_page_key), map_pages_fetched_ < pages.size());
  if (pages.empty()) return {};
  engine::Table list;
  // The counter can exceed the page count, since it starts at 1 and the file may have become
  // shorter since it was raised.
  for (std::size_t page = 0; page < map_pages_fetched_ && page < pages.size(); ++page) {
    for (const MapRecord& map : pages[page]) list.push(map_record_value(map));
  }
  return engine::Value(std::move(list));
}

// Only moves the counter; the maps themselves come with the next get_onlinemaps. With two pages
// the first call reports "page 2 of 2" and clears the flag, and a second call reports "no more
// pages".
engine::Value DesktopNative::op_get_onlinemaps_next(const engine::ValueList& args) {
  const std::size_t pages = read_map_pages(app_.config().data / "onlinemaps.txt").size();
  if (map_pages_fetched_ < pages) {
    ++map_pages_fetched_;
    report(args, "page " + std::to_string(map_pages_fetched_) + " of " + std::to_string(pages));
  } else {
    report(args, "no more pages");
  }
  app_.settings().set_bool(std::string(next_page_key), map_pages_fetched_ < pages);
  return {};
}

engine::Value DesktopNative::op_download(const engine::ValueList& args) {
  report(args, no_downloads);
  return {};
}

engine::Value DesktopNative::op_msgview_callback(const engine::ValueList& args) {
  report(args, "not available in this build");
  return {};
}

void DesktopNative::extend_game_list(std::vector<engine::GameRecord>& games) {
  // Every installed game comes with the app.
  for (engine::GameRecord& game : games) {
    game.state = "1";
    game.coin = -88;
  }
}

void DesktopNative::connect(engine::MenuApi& menu) {
  // The starter holds a weak pointer, so the menu neither keeps this layer alive nor calls into a
  // destroyed one. The layer must already be owned by a shared_ptr here, or the pointer is empty
  // and each start fails.
  std::weak_ptr<NativeLayer> weak = weak_from_this();
  menu.set_world_starter([weak](const engine::WorldRecord& world) {
    auto self = std::static_pointer_cast<DesktopNative>(weak.lock());
    if (!self) return engine::Status::failure("the native layer is gone");
    return self->start_world(world);
  });
}

std::optional<engine::WorldRecord> DesktopNative::find_world(const std::string& name) const {
  for (engine::WorldRecord& world : engine::list_worlds(app_.config().root, app_.config().data)) {
    if (world.name == name) return std::move(world);
  }
  return std::nullopt;
}

engine::Status DesktopNative::start_world(const engine::WorldRecord& world) {
  return starter_ ? starter_(world) : start_in_process(world);
}

// Hands failures back to the caller, while op_play_this_map turns them into messages.
engine::Status DesktopNative::play_world(const std::string& name) {
  std::optional<engine::WorldRecord> world = find_world(name);
  if (!world) {
    return engine::Status::failure("there is no world named \"" +
                                   engine::escape_control_chars(name) + "\"");
  }
  return start_world(*world);
}

engine::Status DesktopNative::start_in_process(const engine::WorldRecord& world) {
  // A shipped start point is never played in place: its folder must stay as shipped.
  if (world.shipped) {
    return engine::Status::failure("the world \"" + engine::escape_control_chars(world.name) +
                                   "\" has not been copied into the data folder");
  }
  // Must come before the path is built: joining an absolute path with "/" would discard the root
  // in front of it.
  if (!is_plain_id(world.game_id)) {
    return engine::Status::failure("the world \"" + engine::escape_control_chars(world.name) +
                                   "\" names no valid game");
  }
  engine::GameStart start;
  start.game_id = world.game_id;
  start.game_dir = app_.config().root / "games" / world.game_id;
  start.world_dir = world.path;
  auto game = app_.start_game(start);
  if (!game) return engine::Status::failure(game.error());
  // Replaced only once the new game exists, so a failed start keeps the previous one. A successful
  // start destroys the previous game, and pointers taken earlier from started_game() end with it.
  game_ = std::move(*game);
  return engine::Status::success();
}

void DesktopNative::report(const engine::ValueList& args, std::string_view outcome) {
  // Takes the name from the call in progress, so it is meant for handlers run by call(). Example:
  // download_map with "42" gives "download_map 42: downloads are not available in this build".
  std::string message = current_op_;
  // The forwarders send an absent first argument as "".
  if (std::string first = first_text(args); !first.empty()) message += " " + first;
  if (!outcome.empty()) message += ": " + std::string(outcome);
  say(std::move(message));
}

void DesktopNative::say(std::string message) {
  // Kept even without a sink, so messages() also holds what was said before one was set.
  messages_.push_back(message);
  if (message_sink_) message_sink_(messages_.back());
}

}  // namespace platform
