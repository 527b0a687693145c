// The light model: a day value and a night value per loaded node, blended by the time of day.
//
// - Sunlight of 15 enters each block column from above the highest loaded block of that
//   column and goes straight down, undimmed, through nodes that let sunlight through; an
//   unloaded gap stops it. From there it spreads sideways and through lit nodes (and nodes
//   that let sunlight through), losing 1 per node.
// - A light source spreads its level the same way.
// - The day value holds sunlight and sources, the night value sources only. A node that
//   carries no light reads its own source level (0 for most solid nodes).
// - Values follow node changes and block loading lazily; reads see every change made before
//   them. Node changes come through the map's change record, not a callback per change. The next
//   read after a few node changes relights only the nodes their light can reach: it takes away the
//   light that may have come through the changed nodes, then spreads again from what is left around
//   them and from the sources and sunlight among them. Block loading and unloading, many changes at
//   once and relight_box recompute whole boxes (the nodes within reach of the marked ones, and the
//   columns below when what lets sunlight through may have changed), with the light around them
//   held fixed. Both give the same values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/map.hpp"
#include "engine/vec.hpp"

namespace engine {

inline constexpr int sunlight_level = 15;

// The day-night ratio of a time of day in [0, 1): 1 on [0.25, 0.75], 0 at or before 0.2 and
// at or after 0.8, linear between.
[[nodiscard]] double day_night_ratio(double time_of_day);

struct LightLevels {
  int day = 0;
  int night = 0;
  friend bool operator==(const LightLevels&, const LightLevels&) = default;
};

class LightModel {
 public:
  // Follows the map's node changes and block loading from now on (blocks loaded already are
  // taken in). The map's callbacks refer to the model, so its owner keeps the model alive for
  // as long as the map is changed or loaded.
  explicit LightModel(Map& map);
  LightModel(const LightModel&) = delete;
  LightModel& operator=(const LightModel&) = delete;
  ~LightModel();

  // Nothing where the block is not loaded.
  [[nodiscard]] std::optional<LightLevels> levels_at(const NodePos& pos) const;
  // The blended level, rounded (halves up). time_of_day is taken modulo 1 and must be finite.
  [[nodiscard]] std::optional<int> light_at(const NodePos& pos, double time_of_day) const;
  // Recomputes the light of the box (corners in any order) and what it can reach, whatever
  // changed there, as after a bulk change; returns the number of loaded nodes in the box.
  int relight_box(const NodePos& p1, const NodePos& p2);

 private:
  struct Box {
    NodePos lo;
    NodePos hi;
  };
  struct BlockLight {
    std::array<std::uint8_t, block_volume> levels{};  // day in the low four bits, night high
  };
  class Cells;

  // Takes in the node changes the map recorded since the last time, as if each had been
  // told on its own when it was made: everything that changes dirty_ or the changes takes
  // them in first.
  void take_changes() const;
  void block_loaded(const NodePos& block_pos);
  void block_unloaded(const NodePos& block_pos);
  // Marks the nodes within reach of the box, and with below the columns under it.
  void mark(const Box& box, bool below) const;
  void update() const;
  // Relights after the changes_ alone, when no box is waiting.
  void relight_changes() const;
  // Clips the marked boxes to the loaded blocks and merges those that touch.
  void compact() const;
  void recompute(const Box& box) const;
  // What the light needs of a content id, read from the registry once per registry revision.
  struct ContentLight {
    std::uint8_t flags = 0;  // whether it carries light, and lets sunlight through
    std::uint8_t source = 0;
  };
  [[nodiscard]] ContentLight content_light(ContentId id) const {
    if (content_light_revision_ == map_.registry().revision() && id < content_light_.size()) {
      return content_light_[id];
    }
    return refresh_content_light(id);
  }
  ContentLight refresh_content_light(ContentId id) const;
  [[nodiscard]] std::optional<int> top_block_y(int block_x, int block_z) const;
  [[nodiscard]] int bottom_block_y(int block_x0, int block_x1, int block_z0, int block_z1) const;
  [[nodiscard]] const BlockLight* block_light(const NodePos& block_pos) const;

  Map& map_;
  // The map's record of node changes, kept by the map.
  NodeChangeRecord* record_;
  // Loaded block heights per block column (keyed by pos_key of (x, 0, z)), ascending; kept by
  // the load and unload callbacks.
  std::unordered_map<std::int64_t, std::vector<int>> columns_;
  mutable std::unordered_map<std::int64_t, std::unique_ptr<BlockLight>> light_;
  mutable std::vector<Box> dirty_;
  // Nodes changed since the last read, while they are few and no box waits.
  mutable std::vector<NodePos> changes_;
  // Beyond that, the hull of the further changes, recomputed as a box.
  mutable std::optional<Box> bulk_;
  mutable bool bulk_below_ = false;
  // content_light's table by content id, for registry revision content_light_revision_.
  mutable std::vector<ContentLight> content_light_;
  mutable std::uint64_t content_light_revision_ = 0;
};

}  // namespace engine
