// What the fuzz targets share: the property check (a property that does not hold is a finding
// like a crash: the check names it and aborts, so libFuzzer keeps the input), the input as
// text, and a folder for the files a target writes.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::fflush(stderr);
  std::abort();
}

// The fuzzer's bytes as text.
inline std::string_view text_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process for the files it writes, made at the first call; the fuzzer ends
// its run by exiting, so the folder is left to the cleaning of the temporary folder.
inline const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillanth-fuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
    return std::filesystem::path(pattern);
  }();
  return dir;
}

}  // namespace fuzz
