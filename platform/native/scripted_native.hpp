// A native layer for tests: it serves the menu's live operations from what the test
// configures (translations, game-list extensions, pages of online maps, downloads that the
// test advances) and records every call in order, together with what each call left in
// force (the last page tag, the selected game, play requests, pictures shown, forwarded
// message-view buttons, native log lines). The operations the menu registers but never
// calls answer nil. It writes "app.onlinemaps.can.next.page" into the settings store as its
// map pages are configured and fetched, as the real layer does from outside.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/menu.hpp"
#include "engine/settings.hpp"
#include "engine/value.hpp"
#include "platform/native/native_layer.hpp"

namespace platform {

struct NativeCall {
  std::string op;
  engine::ValueList args;
};

// One online map as the native side reports it.
struct MapRecord {
  std::string name;
  std::string desc;
  std::string state = "0";
  std::optional<std::string> screenshot;
  engine::Value mid;
};

// The native fields of one installed game.
struct GameFields {
  std::string state = "1";
  engine::Value coin;
  engine::Value mid;
};

class ScriptedNative : public NativeLayer {
 public:
  explicit ScriptedNative(engine::Settings& settings) : settings_(settings) {}

  // Configuration.
  // gettext answers the table's text for a listed text and the text itself otherwise.
  void set_translations(std::map<std::string, std::string> table) {
    translations_ = std::move(table);
  }
  // Native fields for an installed game, by id (without an entry: state "1", no coin, no mid).
  void set_game_fields(const std::string& game_id, GameFields fields);
  // An entry of the game list beyond the installed games.
  void add_game(engine::GameRecord game) { extra_games_.push_back(std::move(game)); }
  // The pages of online maps; get_onlinemaps answers the pages fetched so far (the first at
  // start). With no pages configured it answers nil.
  void set_map_pages(std::vector<std::vector<MapRecord>> pages);
  // Every download in progress completes: state "2" becomes "1".
  void advance_downloads();
  // Asked for every playThisMap and every world the menu starts; may start a game.
  void set_play_hook(std::function<engine::Status(const std::string& world)> hook) {
    play_hook_ = std::move(hook);
  }

  engine::Value call(const std::string& op, const engine::ValueList& args) override;
  void extend_game_list(std::vector<engine::GameRecord>& games) override;
  void connect(engine::MenuApi& menu) override;

  // What the calls left.
  [[nodiscard]] const std::vector<NativeCall>& calls() const { return calls_; }
  // The names of the calls, in order.
  [[nodiscard]] std::vector<std::string> call_names() const;
  [[nodiscard]] const std::optional<engine::Value>& page_tag() const { return page_tag_; }
  [[nodiscard]] const std::vector<engine::Value>& page_tags() const { return page_tags_; }
  [[nodiscard]] const std::optional<engine::Value>& kvep() const { return kvep_; }
  [[nodiscard]] const std::vector<std::string>& log_lines() const { return log_lines_; }
  [[nodiscard]] const std::vector<std::string>& stat_events() const { return stat_events_; }
  [[nodiscard]] const std::optional<std::string>& selected_game() const { return selected_game_; }
  [[nodiscard]] const std::vector<std::string>& play_requests() const { return play_requests_; }
  [[nodiscard]] const std::vector<engine::WorldRecord>& started_worlds() const {
    return started_worlds_;
  }
  [[nodiscard]] const std::vector<std::string>& shown_images() const { return shown_images_; }
  [[nodiscard]] const std::vector<std::string>& msgview_calls() const { return msgview_calls_; }
  [[nodiscard]] const std::vector<std::string>& downloads() const { return downloads_; }
  [[nodiscard]] std::size_t map_pages_fetched() const { return pages_fetched_; }
  // Whether the layer answers the operation itself; any other operation answers nothing and
  // is only recorded.
  [[nodiscard]] static bool serves(std::string_view op);

 private:
  using Op = engine::Value (ScriptedNative::*)(const engine::ValueList& args);
  struct OpRow {
    std::string_view name;
    Op run;
  };
  static const std::vector<OpRow>& op_table();

  engine::Value op_setpagetag(const engine::ValueList& args);
  engine::Value op_set_is_kvep(const engine::ValueList& args);
  engine::Value op_debuglog(const engine::ValueList& args);
  engine::Value op_stat_event(const engine::ValueList& args);
  engine::Value op_gettext(const engine::ValueList& args);
  engine::Value op_set_subgame(const engine::ValueList& args);
  engine::Value op_play_this_map(const engine::ValueList& args);
  engine::Value op_get_onlinemaps(const engine::ValueList& args);
  engine::Value op_get_onlinemaps_next(const engine::ValueList& args);
  engine::Value op_download_subgame(const engine::ValueList& args);
  engine::Value op_download_map(const engine::ValueList& args);
  engine::Value op_showimg(const engine::ValueList& args);
  engine::Value op_msgview_callback(const engine::ValueList& args);

  void write_next_page_flag();

  engine::Settings& settings_;
  std::map<std::string, std::string> translations_;
  std::map<std::string, GameFields> game_fields_;
  std::vector<engine::GameRecord> extra_games_;
  std::vector<std::vector<MapRecord>> map_pages_;
  std::size_t pages_fetched_ = 0;
  std::function<engine::Status(const std::string& world)> play_hook_;

  std::vector<NativeCall> calls_;
  std::optional<engine::Value> page_tag_;
  std::vector<engine::Value> page_tags_;
  std::optional<engine::Value> kvep_;
  std::vector<std::string> log_lines_;
  std::vector<std::string> stat_events_;
  std::optional<std::string> selected_game_;
  std::vector<std::string> play_requests_;
  std::vector<engine::WorldRecord> started_worlds_;
  std::vector<std::string> shown_images_;
  std::vector<std::string> msgview_calls_;
  std::vector<std::string> downloads_;
};

// A map record as the menu reads it: {name, desc, state, screenshot, mid}.
[[nodiscard]] engine::Value map_record_value(const MapRecord& map);

}  // namespace platform
