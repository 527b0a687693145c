/*
 * Runs chat lines through the command parser and through a live server, checking which are
 * broadcast, which reach a command function and what the caller reads back. Most tests start a
 * game of their own, join players and send lines with chat or command, then read the replies from
 * the player's chat lines. Stored privileges, registered commands and player positions live in
 * that game, so steps within one test build on each other and their order matters, while nothing
 * carries over to the next test. The server is used only after ok() has passed, since an ASSERT
 * ends the test there.
 */
#include "engine/chat.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::ChatCommand;
using engine::CommandReply;
using testkit::TestGame;

// Passing true keeps whatever single-player default TestGameOptions has. Passing false empties
// that optional, which the tests about privileges need so that a joining player holds only what
// was granted.
testkit::TestGameOptions game_options(std::map<std::string, std::string> settings,
                                      bool single_player) {
  testkit::TestGameOptions options;
  options.settings = std::move(settings);
  if (!single_player) options.single_player.reset();
  return options;
}

// Plain multiplayer game with no settings of its own, for tests where a missing privilege has to
// show.
TestGame multiplayer() {
  return TestGame(game_options({}, false));
}

// Exactly one leading slash is removed, the name runs to the first whitespace, the whitespace
// after it is skipped and the rest is kept as typed. So "/teleport   a b  " gives "teleport" and
// "a b  ", trailing spaces included, and "//set air" gives the name "/set". A line without a slash
// is no command at all, while "/" alone is a command with an empty name.
TEST(ChatParse, NameAndParameterSplitting) {
  struct Case {
    const char* line;
    std::optional<engine::CommandCall> expected;
  };
  const Case cases[] = {
      {"hello", std::nullopt},
      {"/privs", engine::CommandCall{"privs", ""}},
      {"/teleport home", engine::CommandCall{"teleport", "home"}},
      {"/teleport home ", engine::CommandCall{"teleport", "home "}},
      {"/teleport   a b  ", engine::CommandCall{"teleport", "a b  "}},
      {"/teleport\thome", engine::CommandCall{"teleport", "home"}},
      {"//set air", engine::CommandCall{"/set", "air"}},
      {"/x    ", engine::CommandCall{"x", ""}},
      {"/", engine::CommandCall{"", ""}},
  };
  for (const Case& c : cases) {
    auto call = engine::parse_command_line(c.line);
    // The presence check has to stop the test on a mismatch, because the lines below read through
    // both optionals.
    ASSERT_EQ(call.has_value(), c.expected.has_value()) << c.line;
    // Both sides are empty here, as the check above has just shown, so there is nothing more to
    // compare.
    if (!call) continue;
    EXPECT_EQ(call->name, c.expected->name) << c.line;
    EXPECT_EQ(call->param, c.expected->param) << c.line;
  }
}

// The function's return value decides the reply: a string is sent to the caller, nullopt sends
// nothing. Both paths go through the same command, so the single line sam sees at the end can only
// come from the first call.
TEST(ChatDispatch, CommandGetsItsParameterAndRepliesOnlyWithAMessage) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  std::vector<std::string> params;
  ASSERT_TRUE(game.server()
                  .register_command("echo", ChatCommand{"<text>",
                                                        "Echo",
                                                        {},
                                                        [&](const std::string&,
                                                            const std::string& p) -> CommandReply {
                                                          // Recorded before the branch below, so that the
                                                          // quiet call is counted as well.
                                                          params.push_back(p);
                                                          if (p == "quiet") return std::nullopt;
                                                          return "said " + p;
                                                        }})
                  .ok());
  // A second player is needed to notice a command line being broadcast by mistake.
  auto other = game.join("other");
  auto sam = game.join("sam");
  sam.chat("/echo hi there ");
  sam.chat("/echo quiet");
  // The space typed after "hi there" reaches the function and is still there in the reply.
  EXPECT_EQ(params, (std::vector<std::string>{"hi there ", "quiet"}));
  EXPECT_EQ(sam.chat_lines(), std::vector<std::string>{"said hi there "});
  // Handled lines are not shown to anyone.
  EXPECT_TRUE(other.chat_lines().empty());
}

// The command is registered as "/set", so a player has to type two slashes to reach it: the parser
// takes one off and the other belongs to the name.
TEST(ChatDispatch, UnknownCommandAndMissingPrivileges) {
  TestGame game = multiplayer();
  ASSERT_TRUE(game.ok());
  // Set only by the command function, which proves that a refused call stops before the function
  // runs and not merely that an error was shown.
  bool ran = false;
  ASSERT_TRUE(game.server()
                  .register_command("/set", ChatCommand{"",
                                                        "Set",
                                                        {"server", "interact", "give"},
                                                        [&](const std::string&,
                                                            const std::string&) -> CommandReply {
                                                          ran = true;
                                                          return std::nullopt;
                                                        }})
                  .ok());
  auto sam = game.join("sam");
  sam.chat("/nosuch x");
  EXPECT_EQ(sam.last_chat(), "Unknown command: nosuch");
  sam.chat("//set air");
  EXPECT_FALSE(ran);
  // Only the lacking privileges are named, in the order the command declares them. A new player
  // already has interact, so of server, interact and give the message keeps server and give.
  EXPECT_EQ(sam.last_chat(), "Missing privileges for /set: server, give");
}

// The escape byte 0x1b is turned into the four visible characters \x1b, so a raw terminal sequence
// reaches neither the other players nor the log. In the typed literal the hex escape ends at "[",
// which is not a hex digit.
TEST(ChatDispatch, PlainLinesBroadcastWithControlCharactersEscaped) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  auto a = game.join("a");
  auto b = game.join("b");
  a.chat("hi\x1b[31m");
  EXPECT_EQ(b.chat_lines(), std::vector<std::string>{"<a> hi\\x1b[31m"});
  EXPECT_TRUE(game.logged(engine::LogLevel::action, "CHAT: <a> hi\\x1b[31m"));
}

// Escaping belongs to the broadcast path only. A command gets the tab and the byte 0x01 unchanged,
// so a function that repeats its parameter to others passes on raw bytes.
TEST(ChatDispatch, ControlCharactersReachCommandsAsTyped) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  std::string seen;
  ASSERT_TRUE(game.server()
                  .register_command("raw", ChatCommand{"",
                                                       "",
                                                       {},
                                                       [&](const std::string&,
                                                           const std::string& p) -> CommandReply {
                                                         seen = p;
                                                         return std::nullopt;
                                                       }})
                  .ok());
  auto a = game.join("a");
  a.chat("/raw x\ty\x01");
  EXPECT_EQ(seen, "x\ty\x01");
}

// The limit is inclusive: 500 characters are broadcast and 501 are not. The second size check
// still expects one line, which shows that the long line was dropped whole and not cut to length.
TEST(ChatDispatch, OverLongLinesAreRefused) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  auto a = game.join("a");
  auto b = game.join("b");
  a.chat(std::string(500, 'x'));
  EXPECT_EQ(b.chat_lines().size(), 1u);
  a.chat(std::string(501, 'x'));
  EXPECT_EQ(b.chat_lines().size(), 1u);
  // The sender is told why the line did not go out; b sees nothing of it.
  EXPECT_NE(a.last_chat().find("maximum chat message length"), std::string::npos);
}

// register_command refuses a name in use, here the built-in teleport, and taking it over needs the
// explicit replace_command. A name with a space is refused too: the parser ends a name at the
// first whitespace, so "two words" could not be called.
TEST(ChatCommands, RegisteringATakenNameIsRefused) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  auto fn = [](const std::string&, const std::string&) -> CommandReply { return std::nullopt; };
  EXPECT_FALSE(game.server().register_command("teleport", ChatCommand{"", "", {}, fn}).ok());
  EXPECT_FALSE(game.server().register_command("two words", ChatCommand{"", "", {}, fn}).ok());
  EXPECT_TRUE(
      game.server().commands().replace_command("teleport", ChatCommand{"", "", {}, fn}).ok());
}

TEST(ChatBuiltins, HelpShowsTheCommandLine) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  auto a = game.join("a");
  // command is given the line without its slash, unlike chat.
  a.command("help teleport");
  EXPECT_EQ(a.last_chat(),
            "/teleport <X>,<Y>,<Z> | <to_name> | <name> <X>,<Y>,<Z> | <name> <to_name>: "
            "Teleport to a position or a player");
  a.command("help nosuch");
  EXPECT_EQ(a.last_chat(), "Command not available: nosuch");
}

// The setting names shout before interact and the reply lists them the other way round, so the
// order comes from sorting and not from the setting. The name ghost has not joined, so there is no
// player to look up.
TEST(ChatBuiltins, PrivsListsTheLookupSorted) {
  TestGame game(game_options({{"new_player_privs", "shout,interact"}}, false));
  ASSERT_TRUE(game.ok());
  auto a = game.join("a");
  a.command("privs");
  EXPECT_EQ(a.last_chat(), "Privileges of a: interact, shout");
  a.command("privs ghost");
  EXPECT_EQ(a.last_chat(), "No player named ghost.");
}

// Holding privs allows granting and revoking registered privileges freely, while basic_privs
// covers only those named in the setting of that name: helper may hand out fast but may neither
// grant nor revoke fly. Privileges outside the registry, such as immortal, are refused even for
// boss.
TEST(ChatBuiltins, GrantAndRevokeRules) {
  TestGame game(game_options({{"basic_privs", "interact, shout, fast"}}, false));
  ASSERT_TRUE(game.ok());
  engine::Server& server = game.server();
  auto boss = game.join("boss");
  auto helper = game.join("helper");
  auto guest = game.join("guest");
  // Boss and helper each get just the one privilege that matters, so a success in the table can be
  // put down to it.
  ASSERT_TRUE(server.auth().set_privileges("boss", engine::make_privset({"privs"})).ok());
  ASSERT_TRUE(server.auth().set_privileges("helper", engine::make_privset({"basic_privs"})).ok());

  struct Case {
    testkit::PlayerDriver* caller;
    const char* line;
    const char* reply;
  };
  // The rows run in order on the same guest, who starts with interact and shout. Fast is added by
  // helper, fly and teleport by boss, then fly is taken away and finally everything. Refused rows
  // must leave the set as it was, or the next successful reply would list something else.
  const Case cases[] = {
      {&guest, "/grant guest fly", "Your privileges are insufficient."},
      {&helper, "/grant guest fast", "Privileges of guest: fast, interact, shout"},
      {&helper, "/grant guest fly", "Your privileges are insufficient."},
      {&boss, "/grant guest fly, teleport",
       "Privileges of guest: fast, fly, interact, shout, teleport"},
      {&boss, "/grant guest immortal", "Unknown privilege: immortal"},
      {&boss, "/grant ghost fly", "No player named ghost."},
      {&boss, "/grant guest", "Usage: /grant <name> <privilege>[, <privilege>...] | all"},
      {&helper, "/revoke guest fly", "Your privileges are insufficient."},
      {&boss, "/revoke guest fly", "Privileges of guest: fast, interact, shout, teleport"},
      {&boss, "/revoke guest all", "Privileges of guest: (none)"},
  };
  for (const Case& c : cases) {
    c.caller->chat(c.line);
    // The reply is read from the caller's chat, not the guest's, who gets notices of their own.
    EXPECT_EQ(c.caller->last_chat(), c.reply) << c.line;
  }
  // Index 0 holds the guest's own refused attempt from the first row, so the notice of helper's
  // grant is the second line.
  EXPECT_EQ(guest.chat_lines()[1], "helper granted you privileges: fast");
}

// The reply to revoke shows the privileges as looked up, with the policy applied, not the stored
// record. The policy adds fly to every lookup, so fly is still listed although the record has lost
// it.
TEST(ChatBuiltins, RevokedPrivilegeStaysListedUnderAPolicy) {
  TestGame game = multiplayer();
  ASSERT_TRUE(game.ok());
  game.server().auth().privilege_policy = [](const std::string&, const engine::PrivilegeRegistry&,
                                             engine::PrivSet& privs) { privs["fly"] = true; };
  auto a = game.join("a");
  // This replaces the whole stored set: interact and shout from joining are gone, and the reply
  // below lists only fly and privs.
  ASSERT_TRUE(
      game.server().auth().set_privileges("a", engine::make_privset({"privs", "fly"})).ok());
  a.command("revoke a fly");
  EXPECT_EQ(a.last_chat(), "Privileges of a: fly, privs");
  // The stored record is checked directly, since the chat reply alone would look the same if
  // revoke had done nothing.
  EXPECT_EQ(game.server().auth().record("a")->privileges.count("fly"), 0u);
}

// The number and shape of the words select the form: a position with commas or spaces, a player to
// go to, or a player to move followed by a position or another player.
TEST(ChatBuiltins, TeleportForms) {
  TestGame game = multiplayer();
  ASSERT_TRUE(game.ok());
  engine::Server& server = game.server();
  auto a = game.join("a");
  auto b = game.join("b");
  // Only a holds bring, which moving someone else requires; b can still move itself with teleport
  // alone.
  ASSERT_TRUE(server.auth().set_privileges("a", engine::make_privset({"teleport", "bring"})).ok());
  ASSERT_TRUE(server.auth().set_privileges("b", engine::make_privset({"teleport"})).ok());

  a.command("teleport 45,3.5,-4.1");
  EXPECT_EQ(a.player().pos(), (engine::Vec3{45, 3.5, -4.1}));
  a.command("teleport 1 2 3");
  EXPECT_EQ(a.player().pos(), (engine::Vec3{1, 2, 3}));
  b.command("teleport a");
  EXPECT_EQ(b.player().pos(), (engine::Vec3{1, 2, 3}));
  a.command("teleport b 7,8,9");
  EXPECT_EQ(b.player().pos(), (engine::Vec3{7, 8, 9}));
  // Moves a away first, so that sending b to a gives a position b has not been at before.
  a.command("teleport 0,0,0");
  a.command("teleport b a");
  EXPECT_EQ(b.player().pos(), (engine::Vec3{0, 0, 0}));
  b.command("teleport a 5,5,5");
  EXPECT_EQ(b.last_chat(), "Moving another player needs the privilege bring.");
  a.command("teleport ghost");
  EXPECT_EQ(a.last_chat(), "Player ghost is not connected.");
  // Two numbers make no position, so the text falls through to the player form and is reported as
  // a name.
  a.command("teleport 1,2");
  EXPECT_EQ(a.last_chat(), "Player 1,2 is not connected.");
  // Five words fit none of the forms, which gives the usage hint instead of a message about a
  // player.
  a.command("teleport a b c d e");
  EXPECT_EQ(a.last_chat(), "Invalid parameters (see /help teleport).");
}

// A game can put its own function in front of the built-in one by changing the registered entry in
// place, which leaves its privileges and help text alone. Everything the wrapper does not handle
// goes on to builtin_teleport.
TEST(ChatBuiltins, TeleportCanBeWrappedWithTheEngineFormsStillReachable) {
  testkit::TestGameOptions options;
  // The joining player carries the single-player name, and teleport works below without any grant.
  options.single_player = "a";
  TestGame game(options);
  ASSERT_TRUE(game.ok());
  engine::Server& server = game.server();
  engine::ChatCommand* teleport = server.commands().find_mutable("teleport");
  ASSERT_NE(teleport, nullptr);
  teleport->func = [&server](const std::string& name, const std::string& param) -> CommandReply {
    // Only the exact text "home" is caught. "home " with a trailing space goes on to the built-in
    // form, which reads it as a player called home.
    if (param == "home") return std::nullopt;
    return engine::builtin_teleport(server, name, param);
  };
  auto a = game.join("a");
  a.command("teleport home");
  EXPECT_TRUE(a.chat_lines().empty());
  a.command("teleport home ");
  EXPECT_EQ(a.last_chat(), "Player home is not connected.");
  a.command("teleport 2,2,2");
  EXPECT_EQ(a.player().pos(), (engine::Vec3{2, 2, 2}));
}

// Time of day is a fraction of a day: 6:00 is 6/24 = 0.25 and 18000 of 24000 is 0.75, which is
// printed back as 18:00. Hours past the day, such as 25:00, are refused.
TEST(ChatBuiltins, TimeNeedsSettimeAndParses) {
  TestGame game = multiplayer();
  ASSERT_TRUE(game.ok());
  auto a = game.join("a");
  a.command("time 6:00");
  EXPECT_EQ(a.last_chat(), "Missing privileges for time: settime");
  ASSERT_TRUE(game.server().auth().set_privileges("a", engine::make_privset({"settime"})).ok());
  // The same line as the refused one above, so the grant in between is the only difference.
  a.command("time 6:00");
  EXPECT_DOUBLE_EQ(game.server().time_of_day(), 0.25);
  a.command("time 18000");
  EXPECT_DOUBLE_EQ(game.server().time_of_day(), 0.75);
  a.command("time");
  EXPECT_EQ(a.last_chat(), "Current time is 18:00.");
  a.command("time 25:00");
  EXPECT_EQ(a.last_chat(), "Invalid time (use H:MM or 0..24000).");
}

}  // namespace
