// The play console: reads input lines for a running game and turns each into a chat
// command ("/..."), a console action (":...") or a chat message (anything else), writing
// everything the player would see to one output stream. A PlaySession holds the state of one
// console run; console actions are rows of the table in play_actions.cpp and reach the game
// only through the session.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/env.hpp"
#include "engine/server.hpp"

namespace cli {

struct PlayOptions {
  std::string world;  // the world's folder name, for messages
  std::string player_name = "singleplayer";
  bool echo_input = true;  // echo each line as "> line" (for scripted runs)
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
  // The session's player while connected; nullptr otherwise.
  [[nodiscard]] engine::Player* player() const;
  // Joins the session's player; false (with the reason said) when refused.
  bool join_player();
  // Leaves the game when the player is connected.
  void leave_player();
  // Prints what the player was sent since the last call: chat lines and shown forms.
  void show_player_output();

 private:
  void chat_command(std::string_view text);  // the text after "/"
  void chat_message(std::string_view text);
  void console_action(std::string_view text);  // the text after ":"

  engine::App& app_;
  engine::ScriptEnv& game_;
  std::ostream& out_;
  PlayOptions options_;
  bool running_ = true;
  const engine::Player* seen_player_ = nullptr;
  std::size_t chat_seen_ = 0;
  std::size_t forms_seen_ = 0;
};

// Runs the console on `in` until ":quit" or the end of input; returns the exit code.
[[nodiscard]] int run_play_console(engine::App& app, engine::ScriptEnv& game, std::istream& in,
                                   std::ostream& out, const PlayOptions& options);

// Sends every environment's console lines to `out` as they are, and log lines as
// "[level] text" (just the text for lines without a level).
void print_output_to(engine::App& app, std::ostream& out);

// The text of a log line as quillanth prints it.
[[nodiscard]] std::string format_log_line(const engine::LogLine& line);

}  // namespace cli
