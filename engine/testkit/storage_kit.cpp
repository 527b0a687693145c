/*
 * Runs games on a temporary world folder, starts them again from what was saved there, and
 * describes in words how two worlds differ. The folder must outlive its games, since a later start
 * finds the world an earlier one left in it. A comparison gathers one text per difference, so an
 * empty result means that nothing it looks at differs. For tests of sudden ends, work runs in a
 * forked child, and the parent learns of it through files and through the way the child ended.
 */
#include "testkit/storage_kit.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "engine/object.hpp"
#include "engine/storage.hpp"
#include "testkit/test_app.hpp"

namespace testkit {

namespace fs = std::filesystem;

namespace {

// Each stack's text is quoted, even a blank one, so the length of a list and the slot a stack lies
// in both count. A list "main" of width 8 begins with "main[8]:".
std::string inventory_text(const engine::Inventory& inventory) {
  std::string out;
  for (const std::string& name : inventory.list_names()) {
    out += name + "[" + std::to_string(inventory.width(name)) + "]:";
    for (const engine::ItemStack& stack : inventory.list(name))
      out += " '" + stack.to_string() + "'";
    out += ";";
  }
  return out;
}

std::string meta_text(const engine::NodeMeta& meta) {
  std::string out;
  for (const auto& [key, value] : meta.fields()) out += key + "=" + value + ";";
  return out + " lists " + inventory_text(meta.inventory());
}

// The order of the records counts: the same objects listed in another order give another text.
std::string objects_text(const std::vector<engine::StoredObject>& objects) {
  std::string out;
  for (const engine::StoredObject& o : objects) {
    out += o.kind + "@" + engine::pos_text(o.pos) + "{" + o.static_data + "} ";
  }
  return out;
}

// The first difference inside one block, or "".
std::string block_difference(const engine::Block& a, const engine::Registry& ra,
                             const engine::Block& b, const engine::Registry& rb) {
  for (int i = 0; i < engine::block_volume; ++i) {
    // Ids belong to one registry, and two games may number the same node differently, so the names
    // are compared.
    const std::string& na = ra.content_name(a.cells[i].content);
    const std::string& nb = rb.content_name(b.cells[i].content);
    if (na != nb || a.cells[i].param1 != b.cells[i].param1 ||
        a.cells[i].param2 != b.cells[i].param2) {
      // The index packs the position as z * 256 + y * 16 + x: node 291 lies at x 3, y 2, z 1
      // within the block.
      return "node " + std::to_string(i) + ": " + na + "/" + std::to_string(a.cells[i].param1) +
             "/" + std::to_string(a.cells[i].param2) + " vs " + nb + "/" +
             std::to_string(b.cells[i].param1) + "/" + std::to_string(b.cells[i].param2);
    }
  }
  // Metadata is reached only when all nodes agree, and timers only when the metadata does too, so
  // a difference found earlier hides the later ones.
  std::string ma, mb;
  for (const auto& [i, meta] : a.meta) ma += std::to_string(i) + ":" + meta_text(meta) + " ";
  for (const auto& [i, meta] : b.meta) mb += std::to_string(i) + ":" + meta_text(meta) + " ";
  if (ma != mb) return "metadata " + ma + " vs " + mb;
  // Timers are compared as values; their texts are made just for the message.
  if (a.timers != b.timers) {
    std::string ta, tb;
    for (const auto& [i, t] : a.timers) {
      ta += std::to_string(i) + ":" + engine::num_to_string(t.timeout) + "/" +
            engine::num_to_string(t.elapsed) + " ";
    }
    for (const auto& [i, t] : b.timers) {
      tb += std::to_string(i) + ":" + engine::num_to_string(t.timeout) + "/" +
            engine::num_to_string(t.elapsed) + " ";
    }
    return "timers " + ta + " vs " + tb;
  }
  return "";
}

std::string player_text(engine::Server& server, engine::Player& p) {
  return engine::pos_text(p.pos()) + " look " + engine::num_to_string(p.look_yaw()) + "," +
         engine::num_to_string(p.look_pitch()) + " hp " + std::to_string(p.hp()) + " breath " +
         std::to_string(server.breath_of(p)) + " wield " + std::to_string(p.wield_index()) +
         " lists " + inventory_text(p.inventory());
}

// A player's state is read from a player in the game, so a name not there yet is joined, and
// nothing here makes it leave again. A refused join gives nullptr.
engine::Player* joined(engine::Server& server, const std::string& name) {
  if (engine::Player* p = server.player_by_name(name)) return p;
  auto result = server.join(name);
  return result ? *result : nullptr;
}

}  // namespace

// The folders are written once, here. Each start opens them again with the options kept in
// options_.
WorldFolder::WorldFolder(TestGameOptions options)
    : options_(std::move(options)), root_(make_temp_root("quillanth-world-")) {
  GameFolders folders = write_game_folders(root_, options_);
  game_dir_ = std::move(folders.game_dir);
  world_dir_ = std::move(folders.world_dir);
}

WorldFolder::~WorldFolder() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path WorldFolder::db_path() const {
  return world_dir_ / engine::world_db_file;
}

std::unique_ptr<StoredGame> WorldFolder::start(engine::ModCatalogue mods) const {
  // An empty catalogue stands for the mods of the folder's options, so a game without mods needs
  // options that have none.
  if (mods.empty()) mods = options_.mods;
  StartedGame started =
      start_test_game(root_, GameFolders{game_dir_, world_dir_}, options_, std::move(mods));
  if (started.env == nullptr) {
    // This failure does not stop the test, so the caller has to check for nullptr.
    ADD_FAILURE() << "the game on " << world_dir_ << " did not start: " << started.error;
    return nullptr;
  }
  return std::make_unique<StoredGame>(std::move(started.app), std::move(started.env));
}

// The reverse of start: here a game that does start is the test failure.
std::string WorldFolder::refused_start() const {
  StartedGame started =
      start_test_game(root_, GameFolders{game_dir_, world_dir_}, options_, options_.mods);
  if (started.env != nullptr) ADD_FAILURE() << "the game on " << world_dir_ << " started";
  return started.error;
}

void WorldFolder::copy_world_files_from(const WorldFolder& other) const {
  for (const std::string& name :
       {std::string(engine::world_conf_file), std::string(engine::world_db_file),
        std::string(engine::world_db_file) + "-wal"}) {
    std::error_code ec;
    // Removing comes first for two reasons: copy_file without an overwrite option fails on an
    // existing file, and a file the other world lacks must not stay here, such as a "-wal" log
    // that belongs to the replaced database. That log can hold committed changes not yet moved
    // into the database, so it is copied along with it.
    fs::remove(world_dir_ / name, ec);
    if (fs::exists(other.world_dir_ / name)) {
      fs::copy_file(other.world_dir_ / name, world_dir_ / name, ec);
      if (ec) ADD_FAILURE() << "cannot copy " << name << ": " << ec.message();
    }
  }
}

StoredGame::StoredGame(std::unique_ptr<engine::App> app, std::unique_ptr<engine::ScriptEnv> env)
    : app_(std::move(app)), env_(std::move(env)) {}

StoredGame::~StoredGame() {
  // The environment goes before the App it was started with, whatever the order of the members.
  env_.reset();
  app_.reset();
}

PlayerDriver StoredGame::join(const std::string& name) {
  auto joined_player = server().join(name);
  if (!joined_player) {
    // Records the reason before the assertion, as no driver can be given for a player who did not
    // join.
    ADD_FAILURE() << "join of " << name << " refused: " << joined_player.error();
    ENGINE_ASSERT(joined_player.ok());
  }
  return PlayerDriver(server(), name);
}

bool StoredGame::logged(engine::LogLevel level, const std::string& text) const {
  for (const std::string& line : env_->log().texts(level)) {
    if (engine::contains_text(line, text)) return true;
  }
  return false;
}

// Players are compared last because reading them may join them, which then cannot alter the parts
// already compared. Times must be exactly equal, with no tolerance.
std::vector<std::string> world_differences(engine::Server& a, engine::Server& b,
                                           const std::vector<std::string>& players) {
  std::vector<std::string> out;
  if (a.game_time() != b.game_time()) {
    out.push_back("game time " + engine::num_to_string(a.game_time()) + " vs " +
                  engine::num_to_string(b.game_time()));
  }
  if (a.time_of_day() != b.time_of_day()) {
    out.push_back("time of day " + engine::num_to_string(a.time_of_day()) + " vs " +
                  engine::num_to_string(b.time_of_day()));
  }

  // The union of both sides, so that a block held by one alone is noticed. Stored objects add
  // blocks that may be in neither map; for those both pointers are null and just the objects are
  // compared.
  std::set<engine::NodePos> blocks;
  for (const auto& bp : a.map().all_blocks()) blocks.insert(bp);
  for (const auto& bp : b.map().all_blocks()) blocks.insert(bp);
  for (const auto& bp : a.objects().blocks_with_stored_objects()) blocks.insert(bp);
  for (const auto& bp : b.objects().blocks_with_stored_objects()) blocks.insert(bp);
  for (const engine::NodePos& bp : blocks) {
    const std::string where = "block " + engine::pos_text(bp) + ": ";
    const engine::Block* ba = a.map().find_block(bp);
    const engine::Block* bb = b.map().find_block(bp);
    if ((ba == nullptr) != (bb == nullptr)) {
      out.push_back(where + (ba == nullptr ? "only in the second" : "only in the first"));
    } else if (ba != nullptr) {
      std::string diff = block_difference(*ba, a.registry(), *bb, b.registry());
      if (!diff.empty()) out.push_back(where + diff);
    }
    const std::string oa = objects_text(a.objects().records_for_block(bp));
    const std::string ob = objects_text(b.objects().records_for_block(bp));
    if (oa != ob) out.push_back(where + "objects " + oa + "vs " + ob);
  }

  std::set<std::string> names;
  for (const auto& entry : a.auth().records()) names.insert(entry.first);
  for (const auto& entry : b.auth().records()) names.insert(entry.first);
  for (const std::string& name : names) {
    const engine::AuthRecord* ra = a.auth().record(name);
    const engine::AuthRecord* rb = b.auth().record(name);
    // The name came from one of the two worlds, so at most one record is missing.
    if (ra == nullptr || rb == nullptr) {
      out.push_back("auth " + name + ": only in the " + (ra == nullptr ? "second" : "first"));
      continue;
    }
    if (ra->password_hash != rb->password_hash ||
        engine::held_privs(ra->privileges) != engine::held_privs(rb->privileges) ||
        ra->last_login != rb->last_login) {
      out.push_back("auth " + name + ": " + ra->password_hash + " [" +
                    engine::join(engine::held_privs(ra->privileges), ",") + "] vs " +
                    rb->password_hash + " [" +
                    engine::join(engine::held_privs(rb->privileges), ",") + "]");
    }
  }

  for (const std::string& name : players) {
    engine::Player* pa = joined(a, name);
    engine::Player* pb = joined(b, name);
    if (pa == nullptr || pb == nullptr) {
      out.push_back("player " + name + ": cannot join");
      continue;
    }
    const std::string ta = player_text(a, *pa);
    const std::string tb = player_text(b, *pb);
    if (ta != tb) out.push_back("player " + name + ": " + ta + " vs " + tb);
  }
  return out;
}

// The first game stays open, so both can be handed to world_differences. A failed save is
// recorded, and the start goes on with what the folder holds.
std::unique_ptr<StoredGame> save_and_reopen(const WorldFolder& folder, StoredGame& game) {
  engine::Status saved = game.server().save();
  EXPECT_TRUE(saved.ok()) << saved.error;
  return folder.start();
}

namespace {

// Waiting also reaps the child. An exit code of 1 or an end by SIGABRT, for example, counts as
// failed; killed means SIGKILL alone.
ChildEnd child_end(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ChildEnd::killed;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ChildEnd::exited;
  return ChildEnd::failed;
}

}  // namespace

// A gtest failure recorded inside work stays in the child's copy of memory. To report one, work
// must end the process itself with a nonzero code.
ChildEnd run_child(const std::function<void()>& work) {
  const pid_t pid = fork();
  ENGINE_ASSERT(pid >= 0);
  if (pid == 0) {
    work();
    // Without this the child would return into the caller and run the rest of the tests a second
    // time. _exit also skips the exit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  return child_end(pid);
}

// The delay counts from the moment work calls ready, so the time its preparation takes does not
// matter. The result is killed when work was still running, and exited when it finished first.
ChildEnd kill_child_during(const std::function<void(const std::function<void()>& ready)>& work,
                           std::chrono::microseconds delay) {
  int pipe_fds[2];
  ENGINE_ASSERT(pipe(pipe_fds) == 0);
  const pid_t pid = fork();
  ENGINE_ASSERT(pid >= 0);
  if (pid == 0) {
    close(pipe_fds[0]);
    bool signalled = false;
    work([&] {
      // The parent reads one byte and closes its end; a second write could then raise SIGPIPE and
      // end the child early.
      if (signalled) return;
      signalled = true;
      const char byte = 1;
      (void)!write(pipe_fds[1], &byte, 1);
    });
    _exit(0);
  }
  // With the parent's own write end open, the read below would never see the end of the pipe, and
  // a child that ends without calling ready would leave it blocked forever.
  close(pipe_fds[1]);
  char byte = 0;
  const bool ready = read(pipe_fds[0], &byte, 1) == 1;
  close(pipe_fds[0]);
  if (ready) {
    std::this_thread::sleep_for(delay);
    // The child has not been waited for yet, so its pid cannot have passed to another process,
    // even if work has already finished.
    kill(pid, SIGKILL);
  }
  return child_end(pid);
}

}  // namespace testkit
