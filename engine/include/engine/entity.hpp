// Entity kinds: the properties an object of a kind starts with and a factory for the logic
// that drives it. Only the definitions live here; objects, their stepping and their storage
// belong to the object layer. An EntityLogic is owned by its object; the engine calls it only
// from the server step and from player actions, never from another thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/vec.hpp"

namespace engine {

class ObjectHandle;
class ObjectStore;
struct ToolCaps;

// The initial properties of an object of a kind.
struct ObjectProperties {
  bool physical = false;  // collides with nodes
  // Box around the object's position: min x, y, z, then max x, y, z.
  std::array<double, 6> collisionbox{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
  std::string visual = "sprite";  // "sprite", "mesh", ...
  Vec3 visual_size{1, 1, 1};
  std::string mesh{};
  std::vector<std::string> textures{};
  bool makes_footstep_sound = false;
};

// The behaviour of one object. Every hook has a do-nothing default so a kind overrides only
// what it needs.
class EntityLogic {
 public:
  virtual ~EntityLogic() = default;
  // Called once when the object comes into being or is loaded; static_data is what
  // static_data() returned when it was stored ("" for a new object).
  virtual void activate(const std::string& static_data, double seconds_stored) {
    (void)static_data;
    (void)seconds_stored;
  }
  virtual void step(double dtime) { (void)dtime; }
  // The text kept when the object is stored with its block.
  [[nodiscard]] virtual std::string static_data() const { return {}; }
  // Runs after the punch's damage was subtracted (hp() reads the reduced hit points) and
  // before the engine removes an entity left at 0 or fewer. hitter is null for a punch from
  // nowhere; tool_caps is the hitter's wielded tool's capabilities, or nullptr.
  virtual void punched(ObjectHandle* hitter, double time_from_last_punch, const ToolCaps* tool_caps,
                       const Vec3& dir) {
    (void)hitter;
    (void)time_from_last_punch;
    (void)tool_caps;
    (void)dir;
  }
  virtual void rightclicked(ObjectHandle& clicker) { (void)clicker; }
  // A short text about the object's state for the game console; empty for none.
  [[nodiscard]] virtual std::string describe() const { return {}; }

  // The object this logic drives (set before activation); use it from any hook to read or
  // change the object itself. Defined with the object store.
  [[nodiscard]] ObjectHandle object() const;

 private:
  friend class ObjectStore;
  ObjectStore* store_ = nullptr;
  std::uint64_t id_ = 0;
};

struct EntityDef {
  std::string name{};  // set by the registry
  ObjectProperties properties{};
  // Makes the logic of a new object; never null for a registered kind.
  std::function<std::unique_ptr<EntityLogic>()> factory;
};

}  // namespace engine
