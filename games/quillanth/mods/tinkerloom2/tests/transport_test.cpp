// The seam to an item-transport mod: the table and both furnace nodes register their lists
// with it when a mod loaded before the crafting mod offers it, and nothing happens otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crafting_game.hpp"
#include "engine/value.hpp"

namespace crafting_tests {
namespace {

// What the transport stand-in was called with, one line per call.
using Calls = std::vector<std::string>;

void define_transport(engine::ScriptEnv& env, bool with_function) {
  auto calls = std::make_shared<Calls>();
  env.globals().define("transport_calls", calls);
  engine::Table transport;
  if (with_function) {
    transport.set("register_container",
                  engine::Function([calls](const engine::ValueList& args) -> engine::Value {
                    std::string line = args.at(0).to_text();
                    for (const char* relation : {"top", "bottom", "side"}) {
                      line += std::string(" ") + relation + "=" + args.at(1)[relation].to_text();
                    }
                    calls->push_back(line);
                    return {};
                  }));
  }
  env.globals().define_value("item_transport", engine::Value(std::move(transport)));
}

void load_transport(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  define_transport(env, true);
}
void load_table_only(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  define_transport(env, false);
}

testkit::TestGameOptions with_transport(engine::ModEntry transport) {
  auto options = quillanth::game_kit::game_options(
      {{"default", {}, {}}, {std::string(transport.name), {}, {}}, {"crafting", {"default"}, {}}});
  options.mods.push_back(transport);
  return options;
}

TEST(ItemTransport, TheStationsRegisterTheirLists) {
  testkit::TestGame game(with_transport({"aaa_transport", &load_transport}));
  ASSERT_TRUE(game.ok()) << game.error();
  EXPECT_EQ(*game.env().globals().get<Calls>("transport_calls"),
            (Calls{"crafting:table top=store bottom=store side=store",
                   "crafting:furnace top=output bottom=input side=input",
                   "crafting:furnace_active top=output bottom=input side=input"}));
}

TEST(ItemTransport, NothingIsCalledWithoutTheRegistration) {
  testkit::TestGame game(with_transport({"aaa_transport", &load_table_only}));
  ASSERT_TRUE(game.ok()) << game.error();
  EXPECT_TRUE(game.env().globals().get<Calls>("transport_calls")->empty());
  EXPECT_TRUE(game.log_lines(engine::LogLevel::error).empty());
}

}  // namespace
}  // namespace crafting_tests
