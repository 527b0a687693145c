// The play console: reads input lines for a running game and turns each into a chat
// command ("/..."), a console action (":...") or a chat message (anything else), writing
// everything the player would see to one output stream. A PlaySession holds the state of one
// console run; console actions are rows of the table in play_actions.cpp and reach the game
// only through the session.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
  // The name of the player that chat lines, commands and console actions act as.
  [[nodiscard]] const std::string& acting_name() const { return acting_name_; }
  // The acting player while connected; nullptr otherwise.
  [[nodiscard]] engine::Player* player() const;
  // Joins the acting player; false (with the reason said) when refused.
  bool join_player();
  // Acts as the player `name` from now on, joining it when not connected; false (with the
  // reason said, and the acting player unchanged) when the join is refused.
  bool act_as(const std::string& name);
  // Leaves every player the session joined that is still connected, in join order.
  void leave_player();
  // Prints what the acting player was sent since it last acted: chat lines and shown forms.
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
