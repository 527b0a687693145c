/*
 * Gives each script environment its table of engine functions, its output and its way of loading
 * scripts. The constructor creates the function table and publishes it as a global, so scripts and
 * C++ callers reach the same object. Log and console lines go to the sinks held by the App, and
 * script paths are looked up in the App's catalogue before the disk. Since the environment refers
 * back to the App throughout, the App has to outlive it.
 */
#include "engine/env.hpp"

#include <system_error>
#include <utility>

#include "env/env_local.hpp"

namespace engine {

namespace {

// The error code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string args_text(const ValueList& args) {
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const Value& arg : args) texts.push_back(arg.to_text());
  return join(texts, "\t");
}

// EngineTable

const Function* EngineTable::fn(const std::string& name) const {
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : &it->second;
}

void EngineTable::set_fn(const std::string& name, Function f) {
  ENGINE_ASSERT(f != nullptr);
  functions_[name] = std::move(f);
}

void EngineTable::remove_fn(const std::string& name) {
  functions_.erase(name);
}

Value EngineTable::call(const std::string& name, const ValueList& args) const {
  // Copied before the call: the function may replace or remove itself while it runs.
  const Function* f = fn(name);
  // An unknown name gives an empty Value, so a caller who must tell it from an empty result asks
  // fn first.
  if (f == nullptr) return Value();
  Function held = *f;
  return held(args);
}

std::vector<std::string> EngineTable::fn_names() const {
  std::vector<std::string> names;
  names.reserve(functions_.size());
  for (const auto& [name, f] : functions_) names.push_back(name);
  return names;
}

// ScriptEnv

ScriptEnv::ScriptEnv(App& app, std::string type)
    : app_(app),
      type_(std::move(type)),
      engine_(std::make_shared<EngineTable>()),
      random_(app.config().seed.value_or(0)) {
  globals_.define<EngineTable>(std::string(engine_table_name), engine_);
  // The sinks are read at every line, so output set on the App later still arrives.
  App* owner = &app_;
  log_.set_sink([owner](const LogLine& line) {
    if (owner->log_sink()) owner->log_sink()(line);
  });
  console_.set_sink([owner](const std::string& line) {
    if (owner->console_sink()) owner->console_sink()(line);
  });
}

ScriptEnv::~ScriptEnv() = default;

Settings& ScriptEnv::settings() const {
  return app_.settings();
}

void ScriptEnv::print(const ValueList& args) {
  // A script may redefine the global print; the copy keeps the running function alive if it does
  // so from inside the call.
  if (const Function* f = globals_.get<Function>("print")) {
    Function held = *f;
    held(args);
    return;
  }
  console_.write(args_text(args));
}

void ScriptEnv::debug(const ValueList& args) {
  log_.write(LogLevel::none, args_text(args));
}

namespace {

// The file a script path names, when there is one: absolute as given, else under the root.
std::optional<std::filesystem::path> script_file(const App& app, const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::filesystem::path file(path);
  if (file.is_relative()) file = app.config().root / file;
  if (!is_file(file)) return std::nullopt;
  return file;
}

}  // namespace

// A catalogue row wins over a file with the same path. Files are tried only when a code runner is
// configured, and its failed status is rethrown as a ScriptError, so callers handle one kind of
// failure.
void ScriptEnv::load_script(const std::string& path) {
  if (const ScriptRow* row = app_.find_script(path)) {
    row->run(*this);
    return;
  }
  const CodeRunner& runner = app_.config().code_runner;
  if (runner) {
    if (auto file = script_file(app_, path)) {
      Status status = runner(*this, *file);
      if (!status.ok()) throw ScriptError(status.error);
      return;
    }
  }
  throw ScriptError("script not found: " + path);
}

// Follows the same lookup as load_script without running anything, so the script may still throw
// once loaded.
bool ScriptEnv::has_script(const std::string& path) const {
  if (app_.find_script(path) != nullptr) return true;
  return app_.config().code_runner && script_file(app_, path).has_value();
}

}  // namespace engine
