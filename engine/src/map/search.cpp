// Position keys and the searches over nodes.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "engine/map.hpp"

namespace engine {

namespace {

// Decides whether a content id matches a list of names. Group ratings are asked once per
// content id, since a search asks about the same few ids over and over.
class NameMatcher {
 public:
  NameMatcher(const Registry& registry, const std::vector<std::string>& names)
      : registry_(registry) {
    for (const std::string& name : names) {
      if (starts_with(name, "group:")) {
        groups_.push_back(name.substr(6));
        continue;
      }
      add_name(registry.resolve_alias(name));
      // A stored name that is not registered keeps its own id; it matches as written.
      add_name(name);
    }
  }

  [[nodiscard]] bool matches(ContentId id) {
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return true;
    if (groups_.empty()) return false;
    auto it = group_cache_.find(id);
    if (it != group_cache_.end()) return it->second;
    const std::string& name = registry_.content_name(id);
    const bool member = std::any_of(groups_.begin(), groups_.end(), [&](const std::string& g) {
      return registry_.group_rating(name, g) > 0;
    });
    group_cache_.emplace(id, member);
    return member;
  }

 private:
  void add_name(const std::string& name) {
    // A name without an id is in no block, so it can match nothing.
    if (auto id = registry_.find_content_id(name)) ids_.push_back(*id);
  }

  const Registry& registry_;
  std::vector<ContentId> ids_;
  std::vector<std::string> groups_;
  std::unordered_map<ContentId, bool> group_cache_;
};

struct SearchBox {
  NodePos lo;
  NodePos hi;
};

SearchBox sorted_box(const NodePos& p0, const NodePos& p1) {
  return {{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::min(p0.z, p1.z)},
          {std::max(p0.x, p1.x), std::max(p0.y, p1.y), std::max(p0.z, p1.z)}};
}

}  // namespace

std::optional<NodePos> Map::nearest_node(const NodePos& pos, int r,
                                         const std::vector<std::string>& names) const {
  NameMatcher matcher(registry_, names);
  auto test = [&](int dx, int dy, int dz) {
    const NodePos p{pos.x + dx, pos.y + dy, pos.z + dz};
    return matcher.matches(get_content(p)) ? std::optional<NodePos>(p) : std::nullopt;
  };
  for (int d = 1; d <= r; ++d) {
    for (int dy = -d; dy <= d; ++dy) {
      for (int dx = -d; dx <= d; ++dx) {
        if (std::abs(dy) == d || std::abs(dx) == d) {
          for (int dz = -d; dz <= d; ++dz) {
            if (auto hit = test(dx, dy, dz)) return hit;
          }
        } else {
          // Inside the shell's y and x range only the two z faces belong to the shell.
          if (auto hit = test(dx, dy, -d)) return hit;
          if (auto hit = test(dx, dy, d)) return hit;
        }
      }
    }
  }
  return std::nullopt;
}

std::vector<NodePos> Map::nodes_in_box(const NodePos& p0, const NodePos& p1,
                                       const std::vector<std::string>& names) const {
  NameMatcher matcher(registry_, names);
  const SearchBox box = sorted_box(p0, p1);
  std::vector<NodePos> out;
  // Wide counters, so a box that ends at the largest int still ends.
  for (long long z = box.lo.z; z <= box.hi.z; ++z)
    for (long long y = box.lo.y; y <= box.hi.y; ++y)
      for (long long x = box.lo.x; x <= box.hi.x; ++x) {
        const NodePos p{static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)};
        if (matcher.matches(get_content(p))) out.push_back(p);
      }
  return out;
}

int Map::count_in_box(const NodePos& p0, const NodePos& p1,
                      const std::vector<std::string>& names) const {
  NameMatcher matcher(registry_, names);
  const SearchBox box = sorted_box(p0, p1);
  int count = 0;
  for (long long z = box.lo.z; z <= box.hi.z; ++z)
    for (long long y = box.lo.y; y <= box.hi.y; ++y)
      for (long long x = box.lo.x; x <= box.hi.x; ++x) {
        const NodePos p{static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)};
        if (matcher.matches(get_content(p))) ++count;
      }
  return count;
}

}  // namespace engine
