// Privilege lists: the names read are trimmed, non-empty and free of commas, and written as a
// list they read back the same; a set made of them holds exactly them.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "engine/auth.hpp"
#include "engine/core.hpp"
#include "fuzz_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> names =
      engine::parse_priv_list(std::string(fuzz::text_of(data, size)));
  for (const std::string& name : names) {
    fuzz::require(
        !name.empty() && engine::trim(name) == name && name.find(',') == std::string::npos,
        "every name is trimmed, non-empty and without a comma");
  }
  fuzz::require(engine::parse_priv_list(engine::join(names, ", ")) == names,
                "the names written as a list read back the same");
  const std::set<std::string> unique(names.begin(), names.end());
  const std::vector<std::string> held = engine::held_privs(engine::make_privset(names));
  fuzz::require(held == std::vector<std::string>(unique.begin(), unique.end()),
                "a set of the names holds exactly them");
  return 0;
}
