// The server's light, periodic node actions and node timers.
#include <cmath>

#include "engine/env.hpp"
#include "engine/light.hpp"
#include "engine/liquids.hpp"
#include "engine/map.hpp"
#include "engine/node_actions.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/sound.hpp"

namespace engine {

void Server::install_world_mechanics() {
  light_ = std::make_unique<LightModel>(*map_);
  liquids_ = std::make_unique<LiquidFlow>(*map_, *registry_);
  node_actions_ = std::make_unique<NodeActionScheduler>(*map_, *registry_, env_.random());
  sounds_ = std::make_unique<SoundLog>();
  // The block's nodes lie in [min - 0.5, max + 0.5) on each axis.
  node_actions_->set_object_counter([this](const NodePos& block_pos) {
    const Vec3 lo = Vec3::of(block_min_of(block_pos)) - Vec3{0.5, 0.5, 0.5};
    const Vec3 hi = lo + Vec3{block_size - 1e-9, block_size - 1e-9, block_size - 1e-9};
    return static_cast<int>(objects_->objects_in_box(lo, hi).size());
  });
  // Liquids first, so the actions see this step's flow (lava meeting water cools).
  set_stage(StepStage::node_actions, [this](double dtime) {
    liquids_->step(dtime);
    node_actions_->step(dtime);
  });
  set_stage(StepStage::node_timers, [this](double dtime) {
    map_->step_timers(dtime, [this](const NodePos& pos, double elapsed) {
      // The node there now decides: one swapped in keeps the timer and brings its own action.
      const NodeDef* def = registry_->node_by_id(map_->get_content(pos));
      if (def == nullptr || !def->timer_action) return false;
      const TimerHook action = def->timer_action;
      return action(pos, elapsed);
    });
  });
}

std::optional<int> Server::light_at(const NodePos& pos, std::optional<double> time_of_day) const {
  // A time that is no number reads as the current one.
  const double t = time_of_day && std::isfinite(*time_of_day) ? *time_of_day : time_of_day_;
  return light_->light_at(pos, t);
}

int Server::fix_light(const NodePos& p1, const NodePos& p2) {
  return light_->relight_box(p1, p2);
}

}  // namespace engine
