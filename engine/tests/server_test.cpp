/*
 * Steps a real server by hand and compares what ran, in which order, with a list the test expects.
 * Most tests build a TestGame, register callbacks that append to a local vector, and then call
 * game.step(dtime), since deferred calls, step callbacks and stages run only inside a step. The
 * vectors are declared after the game and captured by reference, so they are gone before the game
 * is torn down and the callbacks may run only within the test body. The later tests need no step:
 * they cover recipe registration, punch callbacks and the link between a server and its
 * environment.
 */
#include "engine/server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/craft.hpp"
#include "testkit/test_game.hpp"

namespace {

using engine::Server;
using testkit::TestGame;

TEST(ServerStep, DeferredByZeroRunsOnTheNextStep) {
  TestGame game;
  ASSERT_TRUE(game.ok()) << game.error();
  std::vector<std::string> calls;
  game.server().defer(0, [&] { calls.push_back("a"); });
  EXPECT_TRUE(calls.empty());
  game.step(0.1);
  EXPECT_EQ(calls, std::vector<std::string>{"a"});
  // A deferred call is dropped once it has run, so a second step adds nothing.
  game.step(0.1);
  EXPECT_EQ(calls.size(), 1u);
}

TEST(ServerStep, CallsDeferredWhileRunningWaitForTheNextStep) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  Server& server = game.server();
  std::vector<std::string> calls;
  server.defer(0, [&] {
    calls.push_back("first");
    server.defer(0, [&] { calls.push_back("second"); });
  });
  // This callback runs in both steps, after the deferred calls. Step one therefore queues "second"
  // and then "from step", and step two runs them in that order. The "from step" queued during step
  // two is still waiting when the test ends, which is why only three entries are expected.
  server.on_step([&](double) { server.defer(0, [&] { calls.push_back("from step"); }); });
  game.step(0.1);
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  game.step(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "from step"}));
}

TEST(ServerStep, DelayedCallsRunByDueTimeThenOrder) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  std::vector<int> calls;
  game.server().defer(1.0, [&] { calls.push_back(1); });
  game.server().defer(0.5, [&] { calls.push_back(2); });
  game.server().defer(0.5, [&] { calls.push_back(3); });
  game.step(0.4);
  EXPECT_TRUE(calls.empty());
  // The clock goes from 0.4 to about 1.1, past both due times at once. The two calls due at 0.5
  // run first, in the order they were deferred, and the one due at 1.0 runs last although it was
  // deferred first.
  game.step(0.7);
  EXPECT_EQ(calls, (std::vector<int>{2, 3, 1}));
}

TEST(ServerStep, OrderIsTimeDeferredCallbacksThenStages) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  Server& server = game.server();
  std::vector<std::string> order;
  // The stages are set as timers, entities, actions but run as entities, actions, timers, so the
  // order comes from the stage and not from the order of these calls.
  server.set_stage(engine::StepStage::node_timers, [&](double) { order.push_back("timers"); });
  server.set_stage(engine::StepStage::entities, [&](double) { order.push_back("entities"); });
  server.set_stage(engine::StepStage::node_actions, [&](double) { order.push_back("actions"); });
  server.on_step([&](double dtime) {
    EXPECT_DOUBLE_EQ(dtime, 0.25);
    // The clock is moved on before the callbacks run, so they already see the time at the end of
    // this step.
    EXPECT_DOUBLE_EQ(server.game_time(), 0.25);
    order.push_back("step 1");
  });
  server.on_step([&](double) { order.push_back("step 2"); });
  server.defer(0, [&] { order.push_back("deferred"); });
  EXPECT_TRUE(server.before_first_step());
  game.step(0.25);
  EXPECT_FALSE(server.before_first_step());
  EXPECT_EQ(order, (std::vector<std::string>{"deferred", "step 1", "step 2", "entities", "actions",
                                             "timers"}));
}

TEST(ServerTime, TimeOfDayFollowsDaySpeedAndWraps) {
  struct Case {
    const char* day_speed;
    double start;
    double dtime;
    double expected;
  };
  // Time of day is a fraction of a day and moves by dtime * day_speed / 86400. For example 300 *
  // 72 / 86400 = 0.25 takes 0.5 to 0.75, and 0.75 + 0.5 = 1.25 wraps to 0.25. Text that is no
  // number counts as 72: 600 * 72 / 86400 = 0.5.
  const Case cases[] = {
      {"0", 0.5, 100, 0.5},
      {"72", 0.5, 300, 0.75},
      {"86400", 0.75, 0.5, 0.25},
      {"not a number", 0.0, 600, 0.5},
  };
  for (const Case& c : cases) {
    testkit::TestGameOptions options;
    options.settings = {{"day_speed", c.day_speed}};
    TestGame game(std::move(options));
    ASSERT_TRUE(game.ok());
    game.server().set_time_of_day(c.start);
    game.step(c.dtime);
    EXPECT_NEAR(game.server().time_of_day(), c.expected, 1e-9) << c.day_speed;
  }
}

TEST(ServerRecipes, ReplacedRegistrationKeepsTheEngineOneCallable) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  Server& server = game.server();
  engine::CraftDef def;
  def.kind = engine::CraftKind::shapeless;
  def.output = "test:b 2";
  def.list = {"test:a"};
  server.register_recipe(def);
  ASSERT_EQ(server.recipes().records().size(), 1u);

  std::vector<std::string> taken;
  // Once this is set, register_recipe hands the definition to it and stores nothing itself, so the
  // record count stays at 1. A replacement that wants the recipe kept has to pass it on to
  // engine_register_recipe.
  server.recipe_registration = [&](const engine::CraftDef& d) { taken.push_back(d.output); };
  def.output = "test:c";
  server.register_recipe(def);
  EXPECT_EQ(taken, std::vector<std::string>{"test:c"});
  EXPECT_EQ(server.recipes().records().size(), 1u);
  server.engine_register_recipe(def);
  EXPECT_EQ(server.recipes().records().size(), 2u);
}

TEST(ServerCallbacks, EveryPunchNodeCallbackRunsInOrder) {
  TestGame game;
  ASSERT_TRUE(game.ok());
  auto driver = game.join();
  std::vector<int> calls;
  game.server().on_punch_node([&](const engine::NodePos&, const engine::Node&, engine::Player&,
                                  const engine::PointedThing&) { calls.push_back(1); });
  game.server().on_punch_node([&](const engine::NodePos&, const engine::Node&, engine::Player&,
                                  const engine::PointedThing&) { calls.push_back(2); });
  game.server().run_punch_node_callbacks({0, 0, 0}, engine::Node{}, driver.player(), {});
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(ServerEnv, GameEnvironmentHasItsOwnServer) {
  TestGame a;
  TestGame b;
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.env().server(), nullptr);
  EXPECT_NE(a.env().server(), b.env().server());
  // Compares addresses: the server must point at the very environment the game holds, not at an
  // equal one.
  EXPECT_EQ(&a.server().env(), &a.env());
}

}  // namespace
