#include "builtin/common/setting_shorthands.hpp"

#include <optional>
#include <string>

namespace builtin {

void install_setting_shorthands(engine::EngineTable& table, engine::Settings& store) {
  table.setting_get = [&store](const std::string& key) { return store.get(key); };
  table.setting_set = [&store](const std::string& key, const std::string& value) {
    store.set(key, value);
  };
  // The fallback counts only for an unset key, and only when the caller passed one: an
  // unset key without a fallback reads as nothing, which some callers tell apart from false.
  table.setting_getbool = [&store](const std::string& key, std::optional<bool> fallback) {
    std::optional<bool> stored = store.get_bool(key);
    return stored ? stored : fallback;
  };
  table.setting_setbool = [&store](const std::string& key, bool value) {
    store.set_bool(key, value);
  };
  table.setting_save = [&store]() { return store.write().ok(); };
}

}  // namespace builtin
