// The start page, the first tab of the tab view "maintab": the Play, Content and (outside app
// review) Multiplayer cards and the skin button. Every drawing sends page tag 1, resets both
// browser filters to "All" and writes the settings the native layer reads, so the page is the
// same whatever was shown before it. Its handler opens the page behind the pressed control
// over the tab view.
#pragma once

#include <string>

#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/menu_toolkit.hpp"
#include "engine/value.hpp"

namespace builtin::mainmenu {

// The form of the start page (without the size element, which the tab view writes).
[[nodiscard]] std::string build_start_page(engine::ScriptEnv& env);

// The start page's fields, with the tab view that shows it and the start page's page data;
// true when a page was opened or the fields were otherwise handled.
bool handle_start_page(engine::ScriptEnv& env, engine::View& view, const engine::Fields& fields,
                       engine::Value& page_data);

// On entering the start page: the server favourites cache is emptied, the header and footer
// pictures are cleared and the cloud background is turned off. Leaving changes nothing.
void start_page_changed(engine::ScriptEnv& env, engine::TabChange change);

}  // namespace builtin::mainmenu
