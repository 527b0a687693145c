// The native layer of the desktop build, behind `quillanth menu`. It has no store and no
// network: the game list is the installed games of <root>/games (each marked as coming with
// the app), online maps are only those that <data>/onlinemaps.txt lists, and downloads are
// reported as unavailable. playThisMap and the world page start the world in this process
// through the world starter it was given (by default App::start_game on a world the data
// folder holds). Translations are the texts themselves.
//
// onlinemaps.txt: one map per line, "name|state|mid|screenshot|description"; blank lines and
// lines starting with "#" are skipped, missing trailing parts read as empty.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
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

  // Where the layer's notices go (a download that is unavailable, a picture to show).
  void set_message_sink(MessageSink sink) { message_sink_ = std::move(sink); }
  [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
  [[nodiscard]] const std::optional<engine::Value>& page_tag() const { return page_tag_; }
  [[nodiscard]] const std::optional<std::string>& selected_game() const { return selected_game_; }
  // The game the default starter started last; nullptr when none.
  [[nodiscard]] engine::ScriptEnv* started_game() const { return game_.get(); }

  // Starts a world through the starter; the world's name is looked up in the engine's list.
  engine::Status play_world(const std::string& name);

  // The maps of a list file; a missing file lists none.
  [[nodiscard]] static std::vector<MapRecord> read_map_list(const std::filesystem::path& file);

 private:
  void say(std::string message);
  engine::Status start_in_process(const engine::WorldRecord& world);

  engine::App& app_;
  WorldStarter starter_;
  MessageSink message_sink_;
  std::vector<std::string> messages_;
  std::optional<engine::Value> page_tag_;
  std::optional<std::string> selected_game_;
  std::unique_ptr<engine::ScriptEnv> game_;
};

}  // namespace platform
