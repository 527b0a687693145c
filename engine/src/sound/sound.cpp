// The sound and particle record, and the server's sound and particle calls.
#include "engine/sound.hpp"

#include <cmath>

#include "engine/player.hpp"
#include "engine/server.hpp"

namespace engine {

// Logs a play event and indexes it in playing_ under a fresh handle, so that record_stop can find
// it again. The index is events_.size() taken before the push: with three events logged it is 3,
// the slot the new one gets. Stored indices stay right only while events_ is not reordered or
// trimmed at the front.
SoundHandle SoundLog::record_play(std::string name, SoundParams params, std::optional<Vec3> at,
                                  std::vector<std::string> listeners, double game_time) {
  const SoundHandle handle{next_handle_++};
  playing_[handle] = Playing{events_.size(), params.looped};
  events_.push_back(SoundEvent{SoundAction::play, handle, std::move(name), std::move(params), at,
                               std::move(listeners), game_time});
  return handle;
}

bool SoundLog::record_stop(SoundHandle handle, double game_time) {
  auto it = playing_.find(handle);
  if (it == playing_.end()) return false;
  // A copy of the play event, so the stop keeps its handle and listeners and heard_by gives both
  // to the same players.
  SoundEvent stop = events_[it->second.play_event];
  stop.action = SoundAction::stop;
  stop.game_time = game_time;
  playing_.erase(it);
  events_.push_back(std::move(stop));
  return true;
}

void SoundLog::record_particles(ParticleSpawner spawner, double game_time) {
  particles_.push_back(ParticleEvent{std::move(spawner), game_time});
}

std::vector<SoundHandle> SoundLog::active() const {
  std::vector<SoundHandle> out;
  for (const auto& [handle, playing] : playing_) {
    // Sounds that don't loop also stay in playing_ until stopped, so the flag has to be tested
    // here.
    if (playing.looped) out.push_back(handle);
  }
  return out;
}

bool SoundLog::is_active(SoundHandle handle) const {
  auto it = playing_.find(handle);
  return it != playing_.end() && it->second.looped;
}

std::vector<SoundEvent> SoundLog::heard_by(const std::string& player_name) const {
  std::vector<SoundEvent> out;
  for (const SoundEvent& event : events_) {
    for (const std::string& listener : event.listeners) {
      if (listener == player_name) {
        out.push_back(event);
        // A name listed twice still yields the event once.
        break;
      }
    }
  }
  return out;
}

SoundHandle Server::play_sound(const std::string& name, const SoundParams& params) {
  if (name.empty()) return {};  // the silent sound
  SoundParams p = params;
  // Zero gain is kept; negative, infinite or NaN gain becomes 1.0.
  if (!std::isfinite(p.gain) || p.gain < 0) p.gain = 1.0;
  if (!std::isfinite(p.max_hear_distance) || p.max_hear_distance < 0) p.max_hear_distance = 32.0;

  std::optional<Vec3> at = p.pos;
  // An explicit position wins over the object's, which is read once, at play time.
  if (!at && p.object) at = p.object->pos();
  std::vector<std::string> listeners;
  if (p.to_player) {
    // A named player gets the sound at any distance; if the lookup finds nobody, the event is
    // still recorded, with no listeners.
    if (player_by_name(*p.to_player) != nullptr) listeners.push_back(*p.to_player);
  } else {
    for (const Player* player : connected_players()) {
      // Without a position every connected player hears it; at the default range, a player exactly
      // 32 away still does.
      if (at && distance(player->pos(), *at) > p.max_hear_distance) continue;
      listeners.push_back(player->player_name());
    }
  }
  return sounds_->record_play(name, std::move(p), at, std::move(listeners), game_time_);
}

bool Server::stop_sound(SoundHandle handle) {
  return sounds_->record_stop(handle, game_time_);
}

void Server::spawn_particles(const ParticleSpawner& spawner) {
  sounds_->record_particles(spawner, game_time_);
}

}  // namespace engine
