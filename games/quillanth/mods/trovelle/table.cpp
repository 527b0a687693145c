/*
 * Creates the shared table that the other modules fill with functions and data, and answers small
 * lookups over it. create_trovelle_table must run before the modules load, since they take the
 * table by reference. Some helpers rely on what those modules add later: redraw calls
 * set_inventory_formspec, and records_for finds nothing until crafts_for has been built.
 */
#include "trovelle/table.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace quillanth::trovelle {

engine::Server& TrovelleTable::server() const {
  ENGINE_ASSERT(env.server() != nullptr);
  return *env.server();
}

const engine::Registry& TrovelleTable::registry() const {
  return server().registry();
}

engine::Log& TrovelleTable::log() const {
  return env.log();
}

Layout normal_layout() {
  return Layout{};
}

Layout lite_layout() {
  // Fields not set below keep their normal values.
  Layout layout = normal_layout();
  layout.pagecols = 4;
  layout.pagerows = 6;
  layout.page_y = 0.25;
  layout.formspec_y = 1;
  layout.main_button_x = 0;
  layout.main_button_y = 10.8;
  layout.craft_result_x = 6;
  layout.craft_result_y = 4;
  layout.form_header_y = -0.1;
  layout.form_width = 18;
  layout.form_height = 12;
  return layout;
}

namespace {

// The translation mod's translator for this mod, or a function that keeps its text.
std::function<std::string(const std::string&)> translator(const engine::ScriptEnv& env) {
  const TranslationTable* translation = env.globals().get<TranslationTable>(translation_global);
  if (translation != nullptr && translation->getter) {
    auto fn = translation->getter(table_name);
    // The getter may hand back an empty function; calling that would throw, so the identity
    // function below takes its place.
    if (fn) return fn;
  }
  return [](const std::string& text) { return text; };
}

}  // namespace

TrovelleTable& create_trovelle_table(engine::ScriptEnv& env) {
  ENGINE_ASSERT(find_trovelle_table(env) == nullptr);
  auto table = std::make_shared<TrovelleTable>(env);
  table->lite_mode = env.engine().setting_getbool("trovelle_lite", std::nullopt).value_or(false);
  table->layout = table->lite_mode ? lite_layout() : normal_layout();
  // Derived from the chosen layout, so it must follow that choice: the lite one gives 4 * 6 = 24.
  table->layout.items_per_page = table->layout.pagecols * table->layout.pagerows;
  table->gettext = translator(env);
  if (env.game() && !env.game()->world_dir.empty()) {
    table->home_filename = (env.game()->world_dir / "trovelle_home.home").string();
  }
  // Taken before the move, which leaves the local pointer null; the object itself lives on in the
  // globals.
  TrovelleTable& created = *table;
  env.globals().define<TrovelleTable>(table_name, std::move(table));
  return created;
}

void neuter_creative_inventory(engine::ScriptEnv& env) {
  auto* creative = env.globals().get<CreativeInventoryTable>(creative_inventory_global);
  // A function that does nothing, not an empty one, so code that calls the setter still works.
  if (creative != nullptr) creative->set_creative_form = [](engine::Player& /*player*/) {};
}

// "Page: %s of %s" with "1" and "2" gives "Page: 1 of 2". The search runs over the template alone,
// so a "%s" inside an argument is kept as text. Surplus arguments are ignored.
std::string fill_placeholders(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t mark = text.find("%s", at);
    if (mark == std::string_view::npos || next >= args.size()) break;
    out.append(text.substr(at, mark - at));
    out += args[next++];
    at = mark + 2;
  }
  out.append(text.substr(at));
  return out;
}

std::string translated(const TrovelleTable& table, const std::string& text,
                       const std::vector<std::string>& args) {
  // The translator gets the text with its "%s" still in place, so one translation serves all
  // arguments.
  return fill_placeholders(table.gettext(text), args);
}

void play_to(const TrovelleTable& table, const engine::Player& player, const std::string& sound,
             double gain) {
  table.server().play_sound(sound,
                            engine::SoundParams{.to_player = player.player_name(), .gain = gain});
}

std::string page_of(const TrovelleTable& table, const std::string& player_name) {
  const auto it = table.current_page.find(player_name);
  return it == table.current_page.end() ? std::string() : it->second;
}

void redraw(TrovelleTable& table, engine::Player& player) {
  table.set_inventory_formspec(&player, page_of(table, player.player_name()));
}

// The item is looked up exactly as given, without resolving aliases. The pointer leads into
// crafts_for, so it must not be kept across a rebuild of the index.
const CraftList* records_for(const TrovelleTable& table, const std::string& direction,
                             const std::string& item) {
  const CraftIndex* index = direction == "recipe"  ? &table.crafts_for.recipe
                            : direction == "usage" ? &table.crafts_for.usage
                                                   : nullptr;
  if (index == nullptr) return nullptr;
  const auto it = index->find(item);
  return it == index->end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace quillanth::trovelle
