/*
 * Checks how Log and Console store their lines and pass them to a sink, and the text of the level
 * names. Log keeps a level beside its text, Console keeps bare strings. A sink receives a line in
 * addition to the stored copy, and it may write to the same log while being called.
 */
#include "engine/log.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Log, KeepsEveryLineWithItsLevel) {
  Log log;
  log.write(LogLevel::none, "debug");
  log.action("placed");
  log.error("broken");
  log.info("purged 3");
  log.action("dug");
  ASSERT_EQ(log.lines().size(), 5u);
  EXPECT_EQ(log.lines()[0], (LogLine{LogLevel::none, "debug"}));
  EXPECT_EQ(log.texts(LogLevel::action), (std::vector<std::string>{"placed", "dug"}));
  EXPECT_EQ(log.texts(LogLevel::warning), std::vector<std::string>{});
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

TEST(Log, ForwardsEachLineToTheSinkAndStillKeepsIt) {
  Log log;
  std::vector<LogLine> seen;
  log.set_sink([&](const LogLine& line) {
    // The copy is taken before the nested write, so "again" stands ahead of "from the sink". The
    // nested text differs from "again", which ends the recursion after one level.
    seen.push_back(line);
    if (line.text == "again") log.info("from the sink");  // re-entry must be safe
  });
  log.error("one");
  log.info("again");
  EXPECT_EQ(seen, (std::vector<LogLine>{{LogLevel::error, "one"},
                                        {LogLevel::info, "again"},
                                        {LogLevel::info, "from the sink"}}));
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST(Console, KeepsLinesApartFromTheLog) {
  Console console;
  std::vector<std::string> seen;
  console.set_sink([&](const std::string& line) { seen.push_back(line); });
  console.write("hello\tworld");
  // An empty text still counts as a line.
  console.write("");
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"hello\tworld", ""}));
  EXPECT_EQ(seen, console.lines());
}

TEST(Log, LevelNames) {
  EXPECT_EQ(level_name(LogLevel::none), "");
  EXPECT_EQ(level_name(LogLevel::error), "error");
  EXPECT_EQ(level_name(LogLevel::warning), "warning");
  EXPECT_EQ(level_name(LogLevel::action), "action");
  EXPECT_EQ(level_name(LogLevel::info), "info");
  EXPECT_EQ(level_name(LogLevel::verbose), "verbose");
}

}  // namespace
}  // namespace engine
