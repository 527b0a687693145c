// The play console: reads input lines for a running game and turns each into a chat
// command ("/..."), a console action (":...") or a chat message (anything else), writing
// everything the player would see to one output stream. A PlaySession holds the state of one
// console run; console actions are rows of the table in play_actions.cpp and reach the game
// only through the session.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_reader.hpp"
#include "engine/env.hpp"
#include "engine/server.hpp"

namespace cli {

// How often, in wall-clock time, the console saves what changed: game time passes only with
// :step, so its own autosave does not run while a person types.
inline constexpr std::chrono::seconds wall_clock_save_interval{30};

struct PlayOptions {
  std::string world;  // the world's folder name, for messages
  std::string player_name = "singleplayer";
  bool echo_input = true;    // echo each line as "> line" (for scripted runs)
  bool interactive = false;  // a person at a terminal: long actions show their progress
  // The wall clock of the console's saves; steady_clock when empty (tests pass their own).
  std::function<std::chrono::steady_clock::time_point()> clock = {};
};

// Notes the nodes whose content changes while it records, each once, in the order they
// first changed, with the content they had before. The session's map tells it of every
// change; console actions record around what they do, to report every node they changed.
class NodeJournal {
 public:
  struct Change {
    engine::NodePos pos;
    engine::ContentId before = 0;
  };
  void start() {
    changes_.clear();
    recording_ = true;
  }
  void stop() { recording_ = false; }
  void note(const engine::NodePos& pos, engine::ContentId before);
  [[nodiscard]] const std::vector<Change>& changes() const { return changes_; }

 private:
  bool recording_ = false;
  std::vector<Change> changes_;
};

class PlaySession {
 public:
  PlaySession(engine::App& app, engine::ScriptEnv& game, std::ostream& out, PlayOptions options);

  [[nodiscard]] engine::App& app() const { return app_; }
  [[nodiscard]] engine::ScriptEnv& game() const { return game_; }
  [[nodiscard]] const PlayOptions& options() const { return options_; }

  // Writes one line of console output.
  void say(std::string_view line);
  // Ends the session after the current line.
  void stop() { running_ = false; }
  [[nodiscard]] bool running() const { return running_; }

  // Handles one input line (without its line end).
  void handle_line(std::string_view line);

  // The game's server; nullptr for an environment without one.
  [[nodiscard]] engine::Server* server() const { return game_.server(); }
  // The name of the player that chat lines, commands and console actions act as.
  [[nodiscard]] const std::string& acting_name() const { return acting_name_; }
  // The acting player while connected; nullptr otherwise.
  [[nodiscard]] engine::Player* player() const;
  // Joins the acting player; false (with the reason said) when refused.
  bool join_player();
  // Acts as the player `name` from now on, joining it when not connected; false (with the
  // reason said, and the acting player unchanged) when the join is refused.
  bool act_as(const std::string& name);
  // Leaves every player the session joined that is still connected, in join order, and
  // saves the world once (saying so when that fails). Only the first call does anything.
  void leave_player();
  // Saves the world when wall_clock_save_interval has passed since the session began or last
  // saved (saying so only when the save fails).
  void save_if_due();
  // Prints what the acting player was sent since it last acted: chat lines and shown forms.
  void show_player_output();
  // The journal of node changes (it records only while an action starts it).
  [[nodiscard]] NodeJournal& node_journal() const { return *journal_; }

 private:
  void chat_command(std::string_view text);  // the text after "/"
  void chat_message(std::string_view text);
  void console_action(std::string_view text);  // the text after ":"

  engine::App& app_;
  engine::ScriptEnv& game_;
  std::ostream& out_;
  PlayOptions options_;
  bool running_ = true;
  bool left_ = false;
  std::chrono::steady_clock::time_point last_save_;
  std::string acting_name_;
  std::vector<std::string> joined_;  // by this session, in join order
  // How much of each player's output has been printed. A player that left and joined again
  // is a new Player object with its own lists, so the counts start again for it.
  struct SeenOutput {
    const engine::Player* player = nullptr;
    std::size_t chat = 0;
    std::size_t forms = 0;
  };
  std::map<std::string, SeenOutput, std::less<>> seen_;
  // Shared with the map's change callback, which outlives the session and then does nothing.
  std::shared_ptr<NodeJournal> journal_ = std::make_shared<NodeJournal>();
};

// Runs the console on the reader's lines until ":quit", the end of input, a stop signal or a
// failed write to `out`, then leaves and saves once; returns the exit code (128 + the signal,
// 1 when the output closed). While it runs, the reader completes console actions and chat
// command names.
[[nodiscard]] int run_play_console_on(engine::App& app, engine::ScriptEnv& game, LineReader& reader,
                                      std::ostream& out, const PlayOptions& options);
// The same on the lines of a stream.
[[nodiscard]] int run_play_console(engine::App& app, engine::ScriptEnv& game, std::istream& in,
                                   std::ostream& out, const PlayOptions& options);

// What completion offers for the last word of `line` in a play console: console actions
// for a first word starting with ":", chat commands for one starting with "/" and for the
// word after "/help".
[[nodiscard]] std::vector<std::string> play_completions(const PlaySession& session,
                                                        std::string_view line);

// Sends every environment's console lines to `out` as they are, and log lines as
// "[level] text" (just the text for lines without a level).
void print_output_to(engine::App& app, std::ostream& out);

// The text of a log line as quillanth prints it.
[[nodiscard]] std::string format_log_line(const engine::LogLine& line);

}  // namespace cli
