#include "engine/server.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/craft.hpp"
#include "engine/env.hpp"
#include "engine/light.hpp"
#include "engine/liquids.hpp"
#include "engine/map.hpp"
#include "engine/node_actions.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/settings.hpp"

namespace engine {

namespace {

// Real seconds per game day divided into 86400 gives the advance of the day per second.
constexpr double default_day_speed = 72.0;
constexpr double seconds_per_day = 86400.0;

std::size_t stage_index(StepStage stage) {
  return static_cast<std::size_t>(stage);
}

// 64-bit FNV-1a: a seed written as text that is not a whole number still names one seed.
std::uint64_t hash_text(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::uint64_t seed_of_world(const ScriptEnv& env) {
  if (env.game()) {
    const SettingsFile conf = SettingsFile::read(env.game()->world_dir / "world.conf");
    if (const std::optional<std::string> stored = conf.get("seed")) {
      const std::string text = trim(*stored);
      if (!text.empty()) {
        std::uint64_t seed = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, seed);
        return ec == std::errc() && ptr == end ? seed : hash_text(text);
      }
    }
  }
  return env.app().config().seed.value_or(0);
}

}  // namespace

Server::Server(ScriptEnv& env, std::optional<std::string> single_player)
    : env_(env),
      registry_(std::make_unique<Registry>()),
      map_(std::make_unique<Map>(*registry_, env.log())),
      auth_(privileges_, env.settings(), std::move(single_player)),
      world_seed_(seed_of_world(env)) {
  register_standard_privileges(privileges_);
  register_builtin_commands();
  install_world_mechanics();
  // From the start, so that blocks loaded before the first step wait for the active area.
  update_active_area();
  map_->on_meta_change([this](const NodePos& pos) { refresh_node_forms(pos); });
  objects_ = std::make_unique<ObjectStore>(*this);
  recipe_registration = [this](const CraftDef& def) { engine_register_recipe(def); };
}

Server::~Server() = default;

Settings& Server::settings() const {
  return env_.settings();
}
Log& Server::log() const {
  return env_.log();
}

void Server::register_recipe(const CraftDef& def) {
  if (recipe_registration) {
    recipe_registration(def);
  } else {
    engine_register_recipe(def);
  }
}

void Server::engine_register_recipe(const CraftDef& def) {
  recipes().register_recipe(def, log());
}

void Server::run_punch_node_callbacks(const NodePos& pos, const Node& node, Player& puncher,
                                      const PointedThing& pointed) {
  // A callback may register another; index so the list can grow while it runs.
  for (std::size_t i = 0; i < punch_node_callbacks_.size(); ++i) {
    auto fn = punch_node_callbacks_[i];
    fn(pos, node, puncher, pointed);
  }
}

void Server::on_mods_loaded(std::function<void()> fn) {
  ENGINE_ASSERT(fn != nullptr);
  ENGINE_ASSERT(!mods_loaded_ran_);
  mods_loaded_callbacks_.push_back(std::move(fn));
}

void Server::run_mods_loaded_callbacks() {
  ENGINE_ASSERT(!mods_loaded_ran_);
  // A callback may register another, which then runs in this pass too.
  for (std::size_t i = 0; i < mods_loaded_callbacks_.size(); ++i) {
    auto fn = mods_loaded_callbacks_[i];
    fn();
  }
  mods_loaded_ran_ = true;
}

void Server::defer(double delay, std::function<void()> fn) {
  ENGINE_ASSERT(fn != nullptr);
  deferred_.push_back(Deferred{game_time_ + std::max(0.0, delay), deferred_seq_++, std::move(fn)});
}

void Server::set_stage(StepStage stage, StepCallback fn) {
  stages_[stage_index(stage)] = std::move(fn);
}

void Server::set_game_time(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return;
  game_time_ = seconds;
  map_->set_game_time(seconds);
}

void Server::set_time_of_day(double value) {
  if (!std::isfinite(value)) return;
  value = std::fmod(value, 1.0);
  time_of_day_ = value < 0 ? value + 1.0 : value;
}

namespace {

int block_count_setting(const Settings& settings, const std::string& key, int fallback) {
  if (auto text = settings.get(key)) {
    // Beyond the world's extent in blocks a larger number changes nothing.
    constexpr long long most = world_limit / block_size + 1;
    if (auto n = to_integer(*text); n && *n >= 0) return static_cast<int>(std::min(*n, most));
  }
  return fallback;
}

}  // namespace

int active_area_blocks(const Settings& settings) {
  return block_count_setting(settings, "active_area_blocks", default_active_area_blocks);
}

int unload_distance_blocks(const Settings& settings) {
  return block_count_setting(settings, "unload_distance_blocks", default_unload_distance_blocks);
}

void Server::step(double dtime) {
  ENGINE_ASSERT(dtime >= 0 && std::isfinite(dtime));
  // 0. the active area, before time moves: blocks that leave it stopped at the last step, and
  // blocks that join it are given the seconds up to now and then step with the rest.
  update_active_area();
  // 1. time
  game_time_ += dtime;
  map_->set_game_time(game_time_);
  double day_speed = default_day_speed;
  if (auto text = settings().get("day_speed")) {
    if (auto n = to_number(*text); n && std::isfinite(*n)) day_speed = *n;
  }
  set_time_of_day(time_of_day_ + dtime * day_speed / seconds_per_day);
  load_around_players();
  // 2. deferred calls due now
  run_deferred();
  // 3. per-step callbacks
  for (std::size_t i = 0; i < step_callbacks_.size(); ++i) {
    auto fn = step_callbacks_[i];
    fn(dtime);
  }
  // 4. players fall, then take damage from the nodes around them
  move_players(dtime);
  apply_environment_damage(dtime);
  // 5. entities: physics then each object's step, by object id (the object layer's stage)
  if (const auto& fn = stages_[stage_index(StepStage::entities)]) fn(dtime);
  // 6. periodic node actions (the scheduling layer's stage)
  if (const auto& fn = stages_[stage_index(StepStage::node_actions)]) fn(dtime);
  // 7. node timers (the scheduling layer's stage)
  if (const auto& fn = stages_[stage_index(StepStage::node_timers)]) fn(dtime);
  ++steps_;
  save_if_due();
}

void Server::run_deferred() {
  // Only what was queued before this point runs; calls deferred while these run wait for the
  // next step even with a delay of 0.
  std::vector<Deferred> pending = std::move(deferred_);
  deferred_.clear();
  std::vector<Deferred> due;
  for (auto& call : pending) {
    if (call.due <= game_time_) {
      due.push_back(std::move(call));
    } else {
      deferred_.push_back(std::move(call));
    }
  }
  std::sort(due.begin(), due.end(), [](const Deferred& a, const Deferred& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& call : due) call.fn();
}

}  // namespace engine
