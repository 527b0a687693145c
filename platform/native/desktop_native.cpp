#include "platform/native/desktop_native.hpp"

#include <fstream>
#include <utility>

namespace platform {

namespace {

std::string first_text(const engine::ValueList& args) {
  return args.empty() || args.front().is_nil() ? std::string() : args.front().to_text();
}

// A game id read from a world's world.conf names a folder under <root>/games; it must not
// lead anywhere else.
bool is_plain_id(const std::string& id) {
  if (id.empty() || id.front() == '.') return false;
  for (char c : id) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

DesktopNative::DesktopNative(engine::App& app, WorldStarter starter)
    : app_(app), starter_(std::move(starter)) {}

std::vector<MapRecord> DesktopNative::read_map_list(const std::filesystem::path& file) {
  std::vector<MapRecord> maps;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = engine::trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::vector<std::string> parts = engine::split(trimmed, '|');
    parts.resize(5);
    MapRecord map;
    map.name = engine::trim(parts[0]);
    map.state = engine::trim(parts[1]);
    if (std::string mid = engine::trim(parts[2]); !mid.empty()) map.mid = mid;
    if (std::string shot = engine::trim(parts[3]); !shot.empty()) map.screenshot = shot;
    map.desc = engine::trim(parts[4]);
    if (!map.name.empty()) maps.push_back(std::move(map));
  }
  return maps;
}

engine::Value DesktopNative::call(const std::string& op, const engine::ValueList& args) {
  if (op == "gettext") return engine::Value(first_text(args));
  if (op == "setpagetag") {
    page_tag_ = args.empty() ? engine::Value() : args.front();
    return {};
  }
  if (op == "set_subgame") {
    selected_game_ = first_text(args);
    return {};
  }
  if (op == "playThisMap") {
    if (engine::Status status = play_world(first_text(args)); !status.ok()) say(status.error);
    return {};
  }
  if (op == "get_onlinemaps") {
    std::vector<MapRecord> maps = read_map_list(app_.config().data / "onlinemaps.txt");
    if (maps.empty()) return {};
    engine::Table list;
    for (const MapRecord& map : maps) list.push(map_record_value(map));
    return engine::Value(std::move(list));
  }
  if (op == "get_onlinemaps_next") {
    // The local list is one page.
    app_.settings().set_bool("app.onlinemaps.can.next.page", false);
    return {};
  }
  if (op == "download_subgame" || op == "download_map") {
    say("downloads are not available in this build");
    return {};
  }
  if (op == "showimg") {
    say("picture: " + first_text(args));
    return {};
  }
  if (op == "msgview_callback") {
    say("not available in this build: " + first_text(args));
    return {};
  }
  // setIsKVEP, debuglog, stat_event and the unused operations have no effect here.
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
  std::weak_ptr<NativeLayer> weak = weak_from_this();
  menu.set_world_starter([weak](const engine::WorldRecord& world) {
    auto self = std::static_pointer_cast<DesktopNative>(weak.lock());
    if (!self) return engine::Status::failure("the native layer is gone");
    return self->starter_ ? self->starter_(world) : self->start_in_process(world);
  });
}

engine::Status DesktopNative::play_world(const std::string& name) {
  for (const engine::WorldRecord& world :
       engine::list_worlds(app_.config().root, app_.config().data)) {
    if (world.name != name) continue;
    return starter_ ? starter_(world) : start_in_process(world);
  }
  return engine::Status::failure("there is no world named \"" + name + "\"");
}

engine::Status DesktopNative::start_in_process(const engine::WorldRecord& world) {
  // A shipped start point is never played in place: its folder must stay as shipped.
  if (world.shipped) {
    return engine::Status::failure("the world \"" + world.name +
                                   "\" has not been copied into the data folder");
  }
  if (!is_plain_id(world.game_id)) {
    return engine::Status::failure("the world \"" + world.name + "\" names no valid game");
  }
  engine::GameStart start;
  start.game_id = world.game_id;
  start.game_dir = app_.config().root / "games" / world.game_id;
  start.world_dir = world.path;
  auto game = app_.start_game(start);
  if (!game) return engine::Status::failure(game.error());
  game_ = std::move(*game);
  return engine::Status::success();
}

void DesktopNative::say(std::string message) {
  messages_.push_back(message);
  if (message_sink_) message_sink_(messages_.back());
}

}  // namespace platform
