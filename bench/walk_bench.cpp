// A walk through the shipped game as the console plays it: the player moved one node along x,
// then the server stepped 0.25 s, 500 and 2,000 times. Each walk runs in a child process of
// its own, so its CPU time (user and system, of the walk alone) and its peak memory (the
// child's largest resident set) are its own.
//
// Counters: "cpu_s" and "peak_mb" of the 2,000-node walk, "cpu_s_500" and "peak_mb_500" of
// the 500-node walk in the same run, "x_500_nodes_cpu" and "x_500_nodes_peak" their ratios.
// Blocks the walk leaves behind unload, so the cost follows the distance and the memory stays
// flat.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/auth.hpp"
#include "engine/player.hpp"
#include "engine/server.hpp"
#include "shipped_game.hpp"

namespace {

struct WalkResult {
  double cpu_s = 0;
  double peak_mb = 0;
};

double cpu_seconds(const rusage& r) {
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(r.ru_utime) + seconds(r.ru_stime);
}

WalkResult walk(int nodes) {
  bench::ShippedGame game;
  engine::Server& server = game.server();
  ENGINE_ASSERT(server.join("singleplayer").ok());
  // Flying, so the walk keeps its height over every hill and valley.
  ENGINE_ASSERT(server.auth().set_privileges("singleplayer", engine::make_privset({"fly"})).ok());
  engine::Player& player = *server.player_by_name("singleplayer");
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  engine::Vec3 at = player.pos();
  for (int i = 0; i < nodes; ++i) {
    at.x += 1;
    player.set_pos(at);
    server.step(0.25);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  return {cpu_seconds(after) - cpu_seconds(before), static_cast<double>(after.ru_maxrss) / 1024};
}

WalkResult walk_in_child(int nodes) {
  int fds[2];
  ENGINE_ASSERT(pipe(fds) == 0);
  const pid_t pid = fork();
  ENGINE_ASSERT(pid >= 0);
  if (pid == 0) {
    close(fds[0]);
    const WalkResult result = walk(nodes);
    const bool sent = write(fds[1], &result, sizeof result) == sizeof result;
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  WalkResult result;
  const bool read_all = read(fds[0], &result, sizeof result) == sizeof result;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ENGINE_ASSERT(read_all && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return result;
}

void BM_Walk(benchmark::State& state) {
  WalkResult far;
  for (auto _ : state) far = walk_in_child(static_cast<int>(state.range(0)));
  const WalkResult near = walk_in_child(500);
  state.counters["cpu_s"] = far.cpu_s;
  state.counters["peak_mb"] = far.peak_mb;
  state.counters["cpu_s_500"] = near.cpu_s;
  state.counters["peak_mb_500"] = near.peak_mb;
  state.counters["x_500_nodes_cpu"] = far.cpu_s / near.cpu_s;
  state.counters["x_500_nodes_peak"] = far.peak_mb / near.peak_mb;
}
BENCHMARK(BM_Walk)->ArgNames({"nodes"})->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
