#include "builtin/common/file_exists.hpp"

#include <fstream>
#include <memory>

namespace builtin {

bool file_exists(const std::string& path) noexcept {
  try {
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;
    file.close();
    return true;
  } catch (...) {
    // Only an allocation failure can land here; a test that cannot run says "no".
    return false;
  }
}

void define_file_exists(engine::Globals& globals) {
  globals.define_value<FileExistsFn>("file_exists", &file_exists);
}

}  // namespace builtin
