// Daylight over the generated terrain around a player who just joined: the server loads the
// tall spawn column first and a smaller area around the player after it, so the columns
// around the spawn end far below the top of the spawn column.
#include <optional>
#include <vector>

#include "default_game.hpp"

namespace default_tests {
namespace {

using engine::NodePos;

constexpr double noon = 0.5;

TEST(Daylight, OpenAirAroundAJoinedPlayerIsSunlitAtNoon) {
  testkit::TestGame game(default_game_options());
  ASSERT_TRUE(game.ok()) << game.error();
  const testkit::PlayerDriver driver = game.join();
  game.step(0.1, 2);
  engine::Server& server = game.server();
  engine::Map& map = server.map();
  const NodePos centre = driver.player().pos().node();
  int checked = 0;
  for (const NodePos offset : std::vector<NodePos>{
           {14, 0, 0}, {-14, 0, 0}, {0, 0, 14}, {0, 0, -14}, {12, 0, 12}, {-12, 0, -12}}) {
    const int x = centre.x + offset.x;
    const int z = centre.z + offset.z;
    // The first node from the top of the loaded area down that is not air: the air above it
    // is open to the sky.
    std::optional<int> ground;
    for (int y = centre.y + 16; y >= centre.y - 16 && !ground; --y) {
      const engine::Node node = map.get_node({x, y, z});
      ASSERT_NE(node.name, "ignore") << engine::pos_text(NodePos{x, y, z});
      if (node.name != "air") ground = y;
    }
    if (!ground || *ground + 1 > centre.y + 16) continue;
    ++checked;
    EXPECT_EQ(server.light_at({x, *ground + 1, z}, noon), 15)
        << engine::pos_text(NodePos{x, *ground + 1, z});
    EXPECT_EQ(server.light_at({x, centre.y + 16, z}, noon), 15);
    EXPECT_EQ(server.light_at({x, *ground + 1, z}, 0.0), 0);
  }
  EXPECT_GE(checked, 4);
}

}  // namespace
}  // namespace default_tests
