// The native layer of the desktop build, behind `quillanth menu`. It has no store and no
// network: the game list is the installed games of <root>/games (each marked as coming with
// the app), online maps are only those that <data>/onlinemaps.txt lists, and downloads are
// reported as unavailable. playThisMap and the world page start the world in this process
// through the world starter it was given (by default App::start_game on a world the data
// folder holds). Translations are the texts themselves.
//
// Every call whose effect the menu relies on (page tags, setIsKVEP, debuglog, stat_event,
// set_subgame, playThisMap, downloads, the next map page, showimg, msgview_callback) is
// reported as a message "OPERATION ARGUMENT", with what came of it after ": " where that is
// not plain; the console prints them as "[native] ..." lines.
//
// onlinemaps.txt: one map per line, "name|state|mid|screenshot|description", where the
// description is the rest of the line ("|" included); blank lines and lines starting with
// "#" are skipped, missing trailing parts read as empty. A line "---" starts the next page:
// the first page is listed at start, and each get_onlinemaps_next adds one more, with
// "app.onlinemaps.can.next.page" true while pages remain.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"
#include "engine/menu.hpp"
#include "platform/native/native_layer.hpp"
#include "platform/native/scripted_native.hpp"

namespace platform {

class DesktopNative : public NativeLayer {
 public:
  using WorldStarter = engine::MenuApi::WorldStarter;
  using MessageSink = std::function<void(const std::string& message)>;

  // An empty starter starts worlds with App::start_game and keeps the game in started_game().
  DesktopNative(engine::App& app, WorldStarter starter = {});

  engine::Value call(const std::string& op, const engine::ValueList& args) override;
  void extend_game_list(std::vector<engine::GameRecord>& games) override;
  void connect(engine::MenuApi& menu) override;

  // Where the layer's reports go as they are made.
  void set_message_sink(MessageSink sink) { message_sink_ = std::move(sink); }
  [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
  [[nodiscard]] const std::optional<engine::Value>& page_tag() const { return page_tag_; }
  [[nodiscard]] const std::optional<std::string>& selected_game() const { return selected_game_; }
  // The game the default starter started last; nullptr when none.
  [[nodiscard]] engine::ScriptEnv* started_game() const { return game_.get(); }

  // Starts a world through the starter; the world's name is looked up in the engine's list.
  engine::Status play_world(const std::string& name);

  // The pages of maps of a list file; a missing file lists none.
  [[nodiscard]] static std::vector<std::vector<MapRecord>> read_map_pages(
      const std::filesystem::path& file);

 private:
  using Op = engine::Value (DesktopNative::*)(const engine::ValueList& args);
  struct OpRow {
    std::string_view name;
    Op run;
  };
  static const std::vector<OpRow>& op_table();

  engine::Value op_gettext(const engine::ValueList& args);
  engine::Value op_setpagetag(const engine::ValueList& args);
  engine::Value op_report(const engine::ValueList& args);
  engine::Value op_set_subgame(const engine::ValueList& args);
  engine::Value op_play_this_map(const engine::ValueList& args);
  engine::Value op_get_onlinemaps(const engine::ValueList& args);
  engine::Value op_get_onlinemaps_next(const engine::ValueList& args);
  engine::Value op_download(const engine::ValueList& args);
  engine::Value op_msgview_callback(const engine::ValueList& args);

  // Reports the call in progress, with an outcome after ": " when one is given.
  void report(const engine::ValueList& args, std::string_view outcome = {});
  void say(std::string message);
  [[nodiscard]] std::optional<engine::WorldRecord> find_world(const std::string& name) const;
  engine::Status start_world(const engine::WorldRecord& world);
  engine::Status start_in_process(const engine::WorldRecord& world);

  engine::App& app_;
  WorldStarter starter_;
  MessageSink message_sink_;
  std::vector<std::string> messages_;
  std::string current_op_;
  std::optional<engine::Value> page_tag_;
  std::optional<std::string> selected_game_;
  std::size_t map_pages_fetched_ = 1;
  std::unique_ptr<engine::ScriptEnv> game_;
};

}  // namespace platform
