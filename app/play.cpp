#include "app/play.hpp"

#include <signal.h>

#include <array>
#include <csignal>
#include <istream>
#include <ostream>

#include "app/form_text.hpp"
#include "app/play_actions.hpp"
#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/server.hpp"

namespace cli {

namespace {

// The one process-level value: a signal handler can reach nothing else. The handler only
// sets it; the console loop reads it between lines.
volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int sig) {
  stop_signal = sig;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) set the flag while the console runs.
// Without SA_RESTART a read that waits for input returns at once, so the loop ends and the
// world is saved. (The command ignores SIGPIPE, so a closed output shows as a failed write,
// which ends the session the same way.)
class StopSignals {
 public:
  StopSignals() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) sigaction(stops[i], &action, &old_[i]);
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < stops.size(); ++i) sigaction(stops[i], &old_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  [[nodiscard]] int received() const { return stop_signal; }

 private:
  static constexpr std::array<int, 3> stops = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> old_{};
};

std::string_view stop_text(int signal) {
  switch (signal) {
    case SIGINT:
      return "interrupted";
    case SIGHUP:
      return "hung up";
    default:
      return "terminated";
  }
}

}  // namespace

void NodeJournal::note(const engine::NodePos& pos, engine::ContentId before) {
  if (!recording_) return;
  for (const Change& change : changes_) {
    if (change.pos == pos) return;
  }
  changes_.push_back(Change{pos, before});
}

PlaySession::PlaySession(engine::App& app, engine::ScriptEnv& game, std::ostream& out,
                         PlayOptions options)
    : app_(app),
      game_(game),
      out_(out),
      options_(std::move(options)),
      acting_name_(options_.player_name) {
  if (!options_.clock) options_.clock = [] { return std::chrono::steady_clock::now(); };
  last_save_ = options_.clock();
  if (engine::Server* game_server = server()) {
    std::weak_ptr<NodeJournal> journal = journal_;
    game_server->map().on_node_change(
        [journal](const engine::NodePos& pos, engine::ContentId before, engine::ContentId) {
          if (auto alive = journal.lock()) alive->note(pos, before);
        });
  }
}

void PlaySession::say(std::string_view line) {
  out_ << line << '\n' << std::flush;
}

void PlaySession::handle_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (options_.echo_input) say(line.empty() ? ">" : "> " + std::string(line));
  const std::string text = engine::trim(line);
  if (text.empty()) return;
  const std::string_view view = text;
  if (view.front() == ':') {
    console_action(view.substr(1));
  } else if (view.front() == '/') {
    // A command's parameter keeps its trailing blanks, so take it from the untrimmed line.
    const std::string_view raw = line.substr(line.find('/'));
    chat_command(raw.substr(1));
  } else {
    chat_message(view);
  }
  show_player_output();
}

engine::Player* PlaySession::player() const {
  engine::Server* game_server = server();
  return game_server == nullptr ? nullptr : game_server->player_by_name(acting_name_);
}

bool PlaySession::join_player() {
  engine::Server* game_server = server();
  if (game_server == nullptr) return true;
  auto joined = game_server->join(acting_name_);
  if (!joined) {
    say("cannot join: " + joined.error());
    return false;
  }
  joined_.push_back(acting_name_);
  show_player_output();
  return true;
}

bool PlaySession::act_as(const std::string& name) {
  engine::Server* game_server = server();
  if (game_server == nullptr) {
    say("no game server");
    return false;
  }
  // What the line brought the player acting so far is printed before the switch.
  show_player_output();
  if (game_server->player_by_name(name) == nullptr) {
    auto joined = game_server->join(name);
    if (!joined) {
      say("cannot join: " + joined.error());
      return false;
    }
    joined_.push_back(name);
  }
  acting_name_ = name;
  return true;
}

void PlaySession::leave_player() {
  engine::Server* game_server = server();
  if (game_server == nullptr || left_) return;
  show_player_output();
  left_ = true;
  // One save for every player and block, so no item is both in a chest and carried.
  const engine::Status saved = game_server->leave_players(joined_);
  joined_.clear();
  if (!saved) say("the world could not be saved: " + saved.error);
}

void PlaySession::save_if_due() {
  engine::Server* game_server = server();
  if (game_server == nullptr || game_server->storage() == nullptr || left_) return;
  const auto now = options_.clock();
  if (now - last_save_ < wall_clock_save_interval) return;
  last_save_ = now;
  if (const engine::Status saved = game_server->save(); !saved) {
    say("the world could not be saved: " + saved.error);
  }
}

void PlaySession::show_player_output() {
  const engine::Player* current = player();
  if (current == nullptr) return;
  SeenOutput& seen = seen_[acting_name_];
  if (current != seen.player) seen = SeenOutput{.player = current};
  const auto& chat = current->chat_lines();
  for (; seen.chat < chat.size(); ++seen.chat) say(chat[seen.chat]);
  const auto& forms = current->shown_forms();
  for (; seen.forms < forms.size(); ++seen.forms) say(shown_form_line(forms[seen.forms]));
}

void PlaySession::console_action(std::string_view text) {
  const auto space = text.find_first_of(" \t");
  const std::string_view name = text.substr(0, space);
  const std::string args = space == std::string_view::npos ? "" : engine::trim(text.substr(space));
  const PlayAction* action = find_play_action(name);
  if (action == nullptr) {
    say("unknown console action \":" + std::string(name) + "\"; :help lists them");
    return;
  }
  action->run(*this, args);
}

// Chat goes to the game server's dispatcher as the player's own line.
void PlaySession::chat_command(std::string_view text) {
  if (player() == nullptr) {
    const std::string_view name = text.substr(0, text.find_first_of(" \t"));
    say("chat commands are not available yet (/" + std::string(name) + ")");
    return;
  }
  server()->receive_chat(acting_name_, "/" + std::string(text));
}

void PlaySession::chat_message(std::string_view text) {
  if (player() == nullptr) {
    say("chat is not available yet");
    return;
  }
  server()->receive_chat(acting_name_, std::string(text));
}

std::vector<std::string> play_completions(const PlaySession& session, std::string_view line) {
  const std::vector<std::string> before = engine::split_nonempty(line, ' ');
  const bool new_word = line.empty() || line.back() == ' ';
  // The word being typed: the first, or the one after "/help".
  const std::size_t index = before.size() - (new_word ? 0 : 1);
  const std::string typed = new_word ? std::string() : before.back();
  std::vector<std::string> words;
  if (index == 0 && typed.starts_with(":")) {
    for (const PlayAction& action : play_actions()) words.push_back(":" + std::string(action.name));
    return words;
  }
  const bool command = index == 0 && typed.starts_with("/");
  const bool help_topic = index == 1 && before.front() == "/help";
  const engine::Server* server = session.server();
  if ((!command && !help_topic) || server == nullptr) return words;
  for (const auto& [name, definition] : server->commands().all()) {
    words.push_back(command ? "/" + name : name);
  }
  return words;
}

int run_play_console_on(engine::App& app, engine::ScriptEnv& game, LineReader& reader,
                        std::ostream& out, const PlayOptions& options) {
  const StopSignals signals;
  PlaySession session(app, game, out, options);
  session.say("playing " + engine::escape_control_chars(options.world) + " as " +
              engine::escape_control_chars(options.player_name) +
              "; :help lists the console actions");
  if (!session.join_player()) return 1;
  reader.set_completer(
      [&session](std::string_view line) { return play_completions(session, line); });
  reader.set_stop_check([&signals] { return signals.received() != 0; });
  // A failed write (a closed pipe or terminal) ends the session as a signal does.
  while (session.running() && out.good() && signals.received() == 0) {
    const std::optional<std::string> line = reader.read_line();
    if (!line) break;
    session.handle_line(*line);
    session.save_if_due();
  }
  reader.set_stop_check({});
  reader.set_completer({});
  const int signal = signals.received();
  const bool output_closed = !out.good();
  if (signal != 0) session.say(stop_text(signal));
  session.leave_player();
  // The shell's convention for a run ended by a signal; a closed output is an error.
  if (signal != 0) return 128 + signal;
  return output_closed ? 1 : 0;
}

int run_play_console(engine::App& app, engine::ScriptEnv& game, std::istream& in, std::ostream& out,
                     const PlayOptions& options) {
  StreamLineReader reader(in);
  return run_play_console_on(app, game, reader, out, options);
}

std::string format_log_line(const engine::LogLine& line) {
  if (line.level == engine::LogLevel::none) return line.text;
  return "[" + std::string(engine::level_name(line.level)) + "] " + line.text;
}

void print_output_to(engine::App& app, std::ostream& out) {
  app.set_output([&out](const engine::LogLine& line) { out << format_log_line(line) << '\n'; },
                 [&out](const std::string& line) { out << line << '\n'; });
}

}  // namespace cli
