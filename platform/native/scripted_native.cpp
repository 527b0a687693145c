/*
 * Answers the menu's native operations from data a test configures: call() logs the operation,
 * then runs the handler that op_table() pairs with its name. A download request moves a matching
 * entry to state "2", and advance_downloads() later moves it to "1", so the test decides when a
 * download ends. Online maps are revealed page by page through pages_fetched_, and each change to
 * it is followed by a rewrite of the settings flag. Worlds started by the menu bypass call() and
 * arrive through the starter set in connect(), yet they use the same play hook as playThisMap.
 */
#include "platform/native/scripted_native.hpp"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Returns a reference, so a missing argument needs an object that outlives the call; the static
// nil is that object.
const engine::Value& first(const engine::ValueList& args) {
  static const engine::Value nil;
  return args.empty() ? nil : args.front();
}

std::string first_text(const engine::ValueList& args) {
  const engine::Value& value = first(args);
  return value.is_nil() ? std::string() : value.to_text();
}

// Download ids come as numbers or texts; 7 and "7" name the same download.
bool same_mid(const engine::Value& a, const engine::Value& b) {
  // Two nils do not match; otherwise a download request with no id would start every entry that
  // has none.
  return !a.is_nil() && !b.is_nil() && a.to_text() == b.to_text();
}

}  // namespace

engine::Value map_record_value(const MapRecord& map) {
  engine::Table record;
  record.set("name", map.name);
  record.set("desc", map.desc);
  record.set("state", map.state);
  if (map.screenshot) record.set("screenshot", *map.screenshot);
  record.set("mid", map.mid);
  return engine::Value(std::move(record));
}

const std::vector<ScriptedNative::OpRow>& ScriptedNative::op_table() {
  static const std::vector<OpRow> table = {
      {"setpagetag", &ScriptedNative::op_setpagetag},
      {"setIsKVEP", &ScriptedNative::op_set_is_kvep},
      {"debuglog", &ScriptedNative::op_debuglog},
      {"stat_event", &ScriptedNative::op_stat_event},
      {"gettext", &ScriptedNative::op_gettext},
      {"set_subgame", &ScriptedNative::op_set_subgame},
      {"playThisMap", &ScriptedNative::op_play_this_map},
      {"get_onlinemaps", &ScriptedNative::op_get_onlinemaps},
      {"get_onlinemaps_next", &ScriptedNative::op_get_onlinemaps_next},
      {"download_subgame", &ScriptedNative::op_download_subgame},
      {"download_map", &ScriptedNative::op_download_map},
      {"showimg", &ScriptedNative::op_showimg},
      {"msgview_callback", &ScriptedNative::op_msgview_callback},
  };
  return table;
}

void ScriptedNative::set_game_fields(const std::string& game_id, GameFields fields) {
  game_fields_[game_id] = std::move(fields);
}

void ScriptedNative::set_map_pages(std::vector<std::vector<MapRecord>> pages) {
  map_pages_ = std::move(pages);
  // The first page counts as fetched at once: three pages give 1 and a true flag, one page gives 1
  // and false, none gives 0 and false.
  pages_fetched_ = map_pages_.empty() ? 0 : 1;
  write_next_page_flag();
}

void ScriptedNative::advance_downloads() {
  for (engine::GameRecord& game : extra_games_) {
    if (game.state == "2") game.state = "1";
  }
  for (auto& [id, fields] : game_fields_) {
    if (fields.state == "2") fields.state = "1";
  }
  for (auto& page : map_pages_) {
    for (MapRecord& map : page) {
      if (map.state == "2") map.state = "1";
    }
  }
}

engine::Value ScriptedNative::call(const std::string& op, const engine::ValueList& args) {
  // Logged before the lookup, so names with no handler are recorded too.
  calls_.push_back(NativeCall{op, args});
  for (const OpRow& row : op_table()) {
    if (row.name == op) return (this->*row.run)(args);
  }
  // The registered-but-unused operations and unknown names answer nothing alike; the call
  // log tells them apart for a test that cares.
  return {};
}

bool ScriptedNative::serves(std::string_view op) {
  const std::vector<OpRow>& table = op_table();
  return std::any_of(table.begin(), table.end(), [op](const OpRow& row) { return row.name == op; });
}

std::vector<std::string> ScriptedNative::call_names() const {
  std::vector<std::string> names;
  names.reserve(calls_.size());
  for (const NativeCall& c : calls_) names.push_back(c.op);
  return names;
}

void ScriptedNative::extend_game_list(std::vector<engine::GameRecord>& games) {
  for (engine::GameRecord& game : games) {
    auto it = game_fields_.find(game.id);
    // A game without an entry keeps the values it came with.
    if (it == game_fields_.end()) continue;
    game.state = it->second.state;
    game.coin = it->second.coin;
    game.mid = it->second.mid;
  }
  // Copies go out, so a later download shows up only when the list is built again.
  for (const engine::GameRecord& extra : extra_games_) games.push_back(extra);
}

void ScriptedNative::connect(engine::MenuApi& menu) {
  // Empty unless a shared_ptr already owns the layer, and then each start would fail. Being weak,
  // it does not keep the layer alive through the menu's hook.
  std::weak_ptr<NativeLayer> weak = weak_from_this();
  menu.set_world_starter([weak](const engine::WorldRecord& world) {
    auto self = std::static_pointer_cast<ScriptedNative>(weak.lock());
    if (!self) return engine::Status::failure("the native layer is gone");
    // Recorded before the hook runs, so a refused start is listed too.
    self->started_worlds_.push_back(world);
    return self->play_hook_ ? self->play_hook_(world.name) : engine::Status::success();
  });
}

engine::Value ScriptedNative::op_setpagetag(const engine::ValueList& args) {
  // Holds a value even after a nil tag, which tells that case apart from no call at all.
  page_tag_ = first(args);
  page_tags_.push_back(first(args));
  return {};
}

engine::Value ScriptedNative::op_set_is_kvep(const engine::ValueList& args) {
  kvep_ = first(args);
  return {};
}

engine::Value ScriptedNative::op_debuglog(const engine::ValueList& args) {
  log_lines_.push_back(first_text(args));
  return {};
}

engine::Value ScriptedNative::op_stat_event(const engine::ValueList& args) {
  stat_events_.push_back(first_text(args));
  return {};
}

engine::Value ScriptedNative::op_gettext(const engine::ValueList& args) {
  const std::string text = first_text(args);
  auto it = translations_.find(text);
  return engine::Value(it == translations_.end() ? text : it->second);
}

engine::Value ScriptedNative::op_set_subgame(const engine::ValueList& args) {
  selected_game_ = first_text(args);
  return {};
}

engine::Value ScriptedNative::op_play_this_map(const engine::ValueList& args) {
  const std::string world = first_text(args);
  play_requests_.push_back(world);
  // The hook's status is dropped, so a failed start gives the menu the same nil as a good one.
  if (play_hook_) static_cast<void>(play_hook_(world));
  return {};
}

engine::Value ScriptedNative::op_get_onlinemaps(const engine::ValueList& /*args*/) {
  // Nil means no pages are configured; pages that hold no maps give an empty table. Fetched pages
  // of two and three maps come out as one flat list of five.
  if (map_pages_.empty()) return {};
  engine::Table list;
  for (std::size_t page = 0; page < pages_fetched_ && page < map_pages_.size(); ++page) {
    for (const MapRecord& map : map_pages_[page]) list.push(map_record_value(map));
  }
  return engine::Value(std::move(list));
}

engine::Value ScriptedNative::op_get_onlinemaps_next(const engine::ValueList& /*args*/) {
  // Stops at the page count, so asking past the last page changes nothing.
  if (pages_fetched_ < map_pages_.size()) ++pages_fetched_;
  write_next_page_flag();
  return {};
}

engine::Value ScriptedNative::op_download_subgame(const engine::ValueList& args) {
  const engine::Value& mid = first(args);
  downloads_.push_back("subgame " + first_text(args));
  for (engine::GameRecord& game : extra_games_) {
    // An entry in state "1" stays as it is; a match in another state goes to "2". The request is
    // logged above even when nothing matches.
    if (same_mid(game.mid, mid) && game.state != "1") game.state = "2";
  }
  for (auto& [id, fields] : game_fields_) {
    if (same_mid(fields.mid, mid) && fields.state != "1") fields.state = "2";
  }
  return {};
}

engine::Value ScriptedNative::op_download_map(const engine::ValueList& args) {
  const engine::Value& mid = first(args);
  downloads_.push_back("map " + first_text(args));
  for (auto& page : map_pages_) {
    for (MapRecord& map : page) {
      if (same_mid(map.mid, mid) && map.state != "1") map.state = "2";
    }
  }
  return {};
}

engine::Value ScriptedNative::op_showimg(const engine::ValueList& args) {
  shown_images_.push_back(first_text(args));
  return {};
}

engine::Value ScriptedNative::op_msgview_callback(const engine::ValueList& args) {
  msgview_calls_.push_back(first_text(args));
  return {};
}

void ScriptedNative::write_next_page_flag() {
  settings_.set_bool("app.onlinemaps.can.next.page", pages_fetched_ < map_pages_.size());
}

}  // namespace platform
