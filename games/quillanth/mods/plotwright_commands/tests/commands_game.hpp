// A running game of quillanth with the base mod, the region-editing library and its commands,
// a cleared box of air to work in and a joined player beside it, for the commands' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "plotwright/plotwright_table.hpp"
#include "plotwright_commands/selection.hpp"
#include "testkit/test_game.hpp"

namespace plotwright_commands_tests {

using engine::NodePos;
using quillanth::plotwright::PlotwrightTable;

inline testkit::TestGameOptions commands_game_options() {
  return quillanth::game_kit::game_options(
      {{"default", {}, {}}, {"plotwright", {}, {}}, {"plotwright_commands", {"plotwright"}, {}}});
}

class CommandsGame : public quillanth::game_kit::GameTest {
 protected:
  explicit CommandsGame(testkit::TestGameOptions options = commands_game_options())
      : GameTest(std::move(options)) {
    quillanth::game_kit::clear_box(map(), corner_low, corner_high);
    player_.player().set_pos(engine::Vec3::of(origin + NodePos{0, 1, 3}));
  }

  [[nodiscard]] PlotwrightTable& table() {
    return quillanth::plotwright::plotwright_table(game_.env());
  }
  // The replies to a chat line, without their common prefix (a line without it is kept whole,
  // so the test sees it).
  std::vector<std::string> run(const std::string& line) {
    static_cast<void>(player_.new_chat());
    player_.chat(line);
    return strip(player_.new_chat());
  }
  // The one reply to a chat line.
  std::string reply(const std::string& line) {
    const std::vector<std::string> lines = run(line);
    EXPECT_EQ(lines.size(), 1u) << line;
    return lines.empty() ? "" : lines.back();
  }
  std::vector<std::string> punch(const NodePos& pos) {
    static_cast<void>(player_.new_chat());
    EXPECT_TRUE(player_.punch(pos)) << engine::pos_text(pos);
    return strip(player_.new_chat());
  }
  static std::vector<std::string> strip(const std::vector<std::string>& lines) {
    const std::string prefix = quillanth::plotwright_commands::notify_prefix;
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
      out.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    }
    return out;
  }
  void set(const NodePos& pos, const std::string& name, std::uint8_t param2 = 0) {
    map().set_node(pos, {name, 0, param2});
  }
  // Selects the region between two positions through /fixedpos.
  void select(const NodePos& p1, const NodePos& p2) {
    static_cast<void>(run("//fixedpos set1 " + coords(p1)));
    static_cast<void>(run("//fixedpos set2 " + coords(p2)));
  }
  static std::string coords(const NodePos& p) {
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
  }

  static constexpr NodePos corner_low{96, 96, 96};
  static constexpr NodePos corner_high{127, 111, 127};
  static constexpr NodePos origin{110, 100, 110};

  testkit::PlayerDriver player_ = game_.join();
};

}  // namespace plotwright_commands_tests
