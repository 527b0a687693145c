// The record of sounds played and particles spawned. Nothing is heard here: the server asks
// for a sound and this keeps what was asked, who would hear it and which looped sounds are
// still going, for tests and the game console.
//
// Guarantees:
// - Handles are unique for the log's life and never 0; the null handle (0) names no sound.
// - Every play and every stop is kept in the order it happened, with its parameters and
//   listeners; listeners are player names in join order.
// - A looped sound stays active until it is stopped; a sound that is not looped is never
//   active, but may still be stopped once.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "engine/vec.hpp"

namespace engine {

struct SoundHandle {
  std::uint64_t id = 0;  // 0: no sound
  [[nodiscard]] bool valid() const { return id != 0; }
  friend auto operator<=>(const SoundHandle&, const SoundHandle&) = default;
};

// Where and how a sound plays. With to_player it plays to that player alone; otherwise it
// sounds at pos, or at the object, and every connected player within max_hear_distance hears
// it; without a position (neither given, or an object that is gone) it plays to every
// connected player.
struct SoundParams {
  std::optional<Vec3> pos{};
  std::optional<ObjectHandle> object{};
  std::optional<std::string> to_player{};
  double gain = 1.0;
  double max_hear_distance = 32.0;
  bool looped = false;
  friend bool operator==(const SoundParams&, const SoundParams&) = default;
};

enum class SoundAction { play, stop };

struct SoundEvent {
  SoundAction action = SoundAction::play;
  SoundHandle handle{};
  std::string name{};
  SoundParams params{};  // a stop repeats those of its play
  // Where the sound was: pos, or the object's position when it was played.
  std::optional<Vec3> at{};
  std::vector<std::string> listeners{};  // a stop repeats those of its play
  double game_time = 0;
};

// A burst of particles, as spawned.
struct ParticleSpawner {
  int amount = 1;
  double duration = 1.0;  // 0: all at once
  Vec3 min_pos{};
  Vec3 max_pos{};
  Vec3 min_vel{};
  Vec3 max_vel{};
  Vec3 min_acc{};
  Vec3 max_acc{};
  double min_exptime = 1.0;  // lifetime range, seconds
  double max_exptime = 1.0;
  double min_size = 1.0;
  double max_size = 1.0;
  bool collisiondetection = false;  // collides with nodes
  std::string texture{};
  std::optional<std::string> to_player{};  // nothing: every player sees it
};

struct ParticleEvent {
  ParticleSpawner spawner{};
  double game_time = 0;
};

class SoundLog {
 public:
  SoundHandle record_play(std::string name, SoundParams params, std::optional<Vec3> at,
                          std::vector<std::string> listeners, double game_time);
  // False (nothing recorded) for the null handle, a handle never played or one stopped
  // already.
  bool record_stop(SoundHandle handle, double game_time);
  void record_particles(ParticleSpawner spawner, double game_time);

  [[nodiscard]] const std::vector<SoundEvent>& events() const { return events_; }
  // Looped sounds playing now, by handle.
  [[nodiscard]] std::vector<SoundHandle> active() const;
  [[nodiscard]] bool is_active(SoundHandle handle) const;
  // The plays and stops the player is a listener of, in order.
  [[nodiscard]] std::vector<SoundEvent> heard_by(const std::string& player_name) const;
  [[nodiscard]] const std::vector<ParticleEvent>& particles() const { return particles_; }

 private:
  struct Playing {
    std::size_t play_event = 0;  // index into events_
    bool looped = false;
  };
  std::vector<SoundEvent> events_;
  std::map<SoundHandle, Playing> playing_;  // played and not stopped
  std::vector<ParticleEvent> particles_;
  std::uint64_t next_handle_ = 1;
};

}  // namespace engine
