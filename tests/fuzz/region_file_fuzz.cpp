// Region files on a running game of the base mod and the region-editing library: the version
// test and the reading never crash and agree with the allocation; a text they accept loads
// whole, and saving what was loaded gives a text that loads and saves back to itself. (For a
// text as /save writes it, that is the text itself; the library's tests check it.)
//
// Accepted texts of more than max_cells cells are only allocated, so one input stays quick;
// loading large boxes is the library's own tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "builtin/scripts.hpp"
#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"
#include "fuzz_kit.hpp"
#include "games/quillanth/catalogue.hpp"
#include "plotwright/plotwright_table.hpp"

namespace {

namespace fs = std::filesystem;
namespace pw = quillanth::plotwright;
using engine::NodePos;

constexpr long long max_cells = 4096;
// Where an input loads, and where its saved text loads again.
constexpr NodePos first_origin{0, 100, 0};
constexpr NodePos second_origin{0, 300, 0};

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// One game for the whole run: inputs only write into the two boxes above.
class Game {
 public:
  Game() {
    const fs::path root = fuzz::work_dir();
    const fs::path game = root / "games" / "regiongame";
    write_text(game / "game.conf", "name = regiongame\n");
    write_text(game / "mods" / "default" / "mod.conf", "name = default\n");
    write_text(game / "mods" / "plotwright" / "mod.conf", "name = plotwright\n");
    const fs::path world = root / "world";
    write_text(world / "world.conf", "gameid = regiongame\nseed = 1\n");
    app_ = std::make_unique<engine::App>(engine::AppConfig{
        .root = QUILLANTH_ROOT,
        .data = root / "data",
        .seed = 1,
        .scripts = builtin::scripts(),
        .mods = quillanth::mods(),
        .code_runner = {},
    });
    auto started = app_->start_game({"regiongame", game, world, "singleplayer"});
    fuzz::require(started.ok(), "the game starts");
    env_ = std::move(started).value();
  }

  [[nodiscard]] engine::Server& server() { return *env_->server(); }
  [[nodiscard]] pw::PlotwrightTable& table() { return pw::plotwright_table(*env_); }

  // The text of the box at origin with the allocated size.
  std::string saved(const NodePos& origin, const pw::MovedRegion& box) {
    const pw::SerializedResult saved =
        table().serialize(server(), origin, box.pos2 - box.pos1 + origin);
    fuzz::require(saved.ok() && saved->text.has_value(), "a loaded box saves");
    return *saved->text;
  }

 private:
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::ScriptEnv> env_;
};

long long cells_of(const pw::MovedRegion& box) {
  const NodePos size = box.pos2 - box.pos1 + NodePos{1, 1, 1};
  return static_cast<long long>(size.x) * size.y * size.z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Game game;
  const std::string text(fuzz::text_of(data, size));
  pw::PlotwrightTable& table = game.table();

  const int version = table.version(game.server(), text);
  fuzz::require(version == 0 || version == 1, "the version test gives 0 or 1");
  const pw::MovedResult allocated = table.allocate(game.server(), first_origin, text);
  if (version == 0) {
    fuzz::require(allocated.error() == pw::invalid_region_file, "a refused text allocates nothing");
    fuzz::require(
        table.deserialize(game.server(), first_origin, text).error() == pw::invalid_region_file,
        "and loads nothing");
    return 0;
  }
  fuzz::require(allocated.ok(), "an accepted text allocates at the origin");
  if (cells_of(*allocated) > max_cells) return 0;

  const pw::CountResult loaded = table.deserialize(game.server(), first_origin, text);
  fuzz::require(loaded.ok() && *loaded == allocated->count, "an accepted text loads whole");
  const std::string saved = game.saved(first_origin, *allocated);
  fuzz::require(table.version(game.server(), saved) == 1, "what was loaded saves as a valid text");

  const pw::CountResult again = table.deserialize(game.server(), second_origin, saved);
  fuzz::require(again.ok() && *again == cells_of(*allocated), "the saved text loads whole");
  fuzz::require(game.saved(second_origin, *allocated) == saved, "and saves back to itself");
  return 0;
}
