/*
 * Runs the menu's pages: a registry picks the visible view that was shown last, sends its form to
 * the menu and passes button presses and events to it. A press the view handles leads to a redraw,
 * so handlers change what is on screen by showing, hiding or removing views. Tabs and dialogs
 * build their forms and answer input through callbacks, with page data handed in and kept between
 * calls. load_toolkit ties this to a script environment and must run after the environment's menu
 * object is defined.
 */
#include <algorithm>
#include <utility>

#include "engine/menu_toolkit.hpp"

namespace engine {

namespace {

// The candidate itself counts, and null gives false. If A is B's parent, making B the parent of A
// walks B, then A, and is refused; such a loop would keep this walk from ending and the views from
// being freed.
bool is_ancestor(const View* candidate, const View& view) {
  for (const View* v = candidate; v != nullptr; v = v->parent().get()) {
    if (v == &view) return true;
  }
  return false;
}

std::string size_text(FormSize size) {
  return num_to_string(size.width) + "," + num_to_string(size.height);
}

}  // namespace

// View

void View::show() {
  hidden_ = false;
  if (registry_ != nullptr) registry_->mark_shown(*this);
}

void View::hide() {
  hidden_ = true;
}

void View::set_parent(std::shared_ptr<View> parent) {
  ENGINE_ASSERT(!is_ancestor(parent.get(), *this));
  parent_ = std::move(parent);
}

bool View::go_back() {
  if (!parent_) return false;
  // Held: taking this view out of the registry may drop the last other owner.
  std::shared_ptr<View> self = shared_from_this();
  hide();
  parent_->show();
  remove();
  return true;
}

void View::remove() {
  if (registry_ != nullptr) registry_->remove_entry(*this);
}

bool has_back_field(const Fields& fields) {
  return fields.has("cancel") || fields.has("btn_quit") || fields.has("MenuQuit");
}

// TabView

TabView::TabView(std::string name, FormSize size, FormSize pos)
    : View(std::move(name)), size_(size), pos_(pos) {}

bool TabView::add(Tab tab) {
  ENGINE_ASSERT(!tab.name.empty() && tab.build_form != nullptr && tab.handle_fields != nullptr);
  if (find_tab(tab.name) != nullptr) return false;
  tabs_.push_back(std::move(tab));
  // The first tab becomes current at once, and its enter call gets an empty old name.
  if (tabs_.size() == 1) {
    current_ = tabs_.front().name;
    if (tabs_.front().on_change) tabs_.front().on_change(TabChange::enter, "", current_);
  }
  return true;
}

bool TabView::set_tab(const std::string& name) {
  if (find_tab(name) == nullptr) return false;
  const std::string old = current_;
  if (old == name) return true;
  // The leave call runs while current_ still names the old tab and the enter call after the
  // change: going from a to b gives leave(a, b), then enter(a, b).
  if (Tab* old_tab = find_tab(old); old_tab != nullptr && old_tab->on_change) {
    old_tab->on_change(TabChange::leave, old, name);
  }
  current_ = name;
  // Looked up afresh, since the leave callback may have added tabs and moved the records.
  if (Tab* new_tab = find_tab(name); new_tab != nullptr && new_tab->on_change) {
    new_tab->on_change(TabChange::enter, old, name);
  }
  return true;
}

const Tab* TabView::find_tab(const std::string& name) const {
  for (const Tab& tab : tabs_) {
    if (tab.name == name) return &tab;
  }
  return nullptr;
}

Tab* TabView::find_tab(const std::string& name) {
  for (Tab& tab : tabs_) {
    if (tab.name == name) return &tab;
  }
  return nullptr;
}

std::string TabView::form() {
  std::string form = "size[" + size_text(size_) + "," + (fixed_size_ ? "true" : "false") + "]";
  Tab* tab = find_tab(current_);
  if (tab == nullptr) return form;
  // Copied: the builder may add tabs, which moves the records.
  Tab::BuildForm build = tab->build_form;
  const std::string name = tab->name;
  Value data = tab->page_data;
  form += build(*this, name, data);
  // The builder worked on a copy, which goes back by name to wherever the record is now; if the
  // tab is gone, the data is dropped.
  if (Tab* still = find_tab(name)) still->page_data = std::move(data);
  return form;
}

bool TabView::handle_buttons(const Fields& fields) {
  Tab* tab = find_tab(current_);
  if (tab == nullptr) return false;
  Tab::HandleFields handle = tab->handle_fields;
  // Taken before the call, so the data returns to the tab that handled the press even if the
  // handler switched to another.
  const std::string name = tab->name;
  Value data = tab->page_data;
  bool handled = handle(*this, fields, name, data);
  if (Tab* still = find_tab(name)) still->page_data = std::move(data);
  return handled;
}

bool TabView::handle_event(const std::string& event) {
  if (!global_handler_) return false;
  GlobalEventHandler handler = global_handler_;
  return handler(*this, event);
}

// Dialog

Dialog::Dialog(std::string name, BuildForm build_form, HandleFields handle_fields,
               HandleEvent handle_event)
    : View(std::move(name)),
      build_form_(std::move(build_form)),
      handle_fields_(std::move(handle_fields)),
      handle_event_(std::move(handle_event)) {
  // Checks the members, because the parameters have been moved from.
  ENGINE_ASSERT(build_form_ != nullptr && handle_fields_ != nullptr);
}

// ViewRegistry

ViewRegistry::~ViewRegistry() {
  // Views are shared and may outlive the registry; with the pointer cleared, a later show() or
  // remove() on them skips it.
  for (const auto& view : views_) view->registry_ = nullptr;
}

bool ViewRegistry::add(const std::shared_ptr<View>& view) {
  ENGINE_ASSERT(view != nullptr);
  if (view->registry_ != nullptr || find(view->name()) != nullptr) return false;
  add_entry(view);
  return true;
}

// Names are not checked here, unlike in add(), so open_page can register a page whose name is
// already taken.
void ViewRegistry::add_entry(const std::shared_ptr<View>& view) {
  ENGINE_ASSERT(view != nullptr && view->registry_ == nullptr);
  view->registry_ = this;
  views_.push_back(view);
  // A view shown before it was added counts as shown now.
  if (!view->hidden()) mark_shown(*view);
}

bool ViewRegistry::remove(const std::string& name) {
  std::shared_ptr<View> view = find(name);
  return view && remove_entry(*view);
}

bool ViewRegistry::remove_entry(const View& view) {
  auto it = std::find_if(views_.begin(), views_.end(),
                         [&](const std::shared_ptr<View>& v) { return v.get() == &view; });
  if (it == views_.end()) return false;
  // Keeps the view alive past the erase, which may drop its last other owner, so that its
  // registry_ can still be cleared.
  std::shared_ptr<View> held = *it;
  views_.erase(it);
  held->registry_ = nullptr;
  return true;
}

std::shared_ptr<View> ViewRegistry::find(const std::string& name) const {
  // Searches from the newest entry, so among views that share a name the one added last is found.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    if ((*it)->name() == name) return *it;
  }
  return nullptr;
}

std::vector<std::string> ViewRegistry::names() const {
  std::vector<std::string> names;
  names.reserve(views_.size());
  for (const auto& view : views_) names.push_back(view->name());
  return names;
}

std::shared_ptr<View> ViewRegistry::visible() const {
  std::shared_ptr<View> best;
  for (const auto& view : views_) {
    if (view->hidden()) continue;
    // With marks 3 and 5 visible and 7 hidden, the view marked 5 wins; on equal marks the earlier
    // entry stays.
    if (!best || view->shown_at_ > best->shown_at_) best = view;
  }
  return best;
}

void ViewRegistry::redraw() {
  std::shared_ptr<View> view = visible();
  if (!view) {
    view = find(default_);
    if (!view) return;
    if (log_ != nullptr) {
      log_->write(LogLevel::warning, "no menu view is visible; showing " + default_);
    }
    view->show();
  }
  menu_.show_menu_form(view->form());
}

bool ViewRegistry::handle_buttons(const Fields& fields) {
  // Held for the call: the handler may take its own view out of the registry.
  std::shared_ptr<View> view = visible();
  if (!view) return false;
  if (!view->handle_buttons(fields)) return false;
  // Asks for the visible view again, since the handler may have shown, hidden or removed some.
  redraw();
  return true;
}

bool ViewRegistry::handle_event(const std::string& event) {
  std::shared_ptr<View> view = visible();
  if (!view) return false;
  return view->handle_event(event);
}

std::shared_ptr<Dialog> ViewRegistry::open_page(TabView& tabs, const std::string& tab_name,
                                                const std::shared_ptr<View>& parent,
                                                Value page_data) {
  const Tab* tab = tabs.find_tab(tab_name);
  if (tab == nullptr) return nullptr;
  // The page keeps the tab view alive: its builder is called with it.
  std::shared_ptr<View> held = tabs.weak_from_this().lock();
  ENGINE_ASSERT(held != nullptr);
  std::shared_ptr<TabView> owner = std::static_pointer_cast<TabView>(held);
  // Copied out of the record, so the page keeps working when the tab view's records move.
  Tab::BuildForm build = tab->build_form;
  Tab::HandleFields handle = tab->handle_fields;
  const std::string name = tab->name;
  // The page works on its own data, passed in by the caller, and leaves the tab's page_data alone.
  auto page = std::make_shared<Dialog>(
      name, [owner, build, name](Dialog& dialog) { return build(*owner, name, dialog.data()); },
      [handle, name](Dialog& dialog, const Fields& fields) {
        return handle(dialog, fields, name, dialog.data());
      });
  page->data() = std::move(page_data);
  if (parent) {
    page->set_parent(parent);
    parent->hide();
  }
  add_entry(page);
  page->show();
  return page;
}

// World list

bool same_world(const WorldRecord& a, const WorldRecord& b) {
  return a.name == b.name && a.path == b.path && a.game_id == b.game_id;
}

FilterList<WorldRecord> make_world_list(const MenuApi& menu) {
  // The list keeps the menu's address, so the menu must outlive it.
  const MenuApi* source = &menu;
  return FilterList<WorldRecord>(
      [source](const Value&) { return source->world_list(); }, &same_world,
      [](const WorldRecord& world, const std::string& uid) { return world.name == uid; },
      [](const WorldRecord& world, const std::string& game_id) {
        return world.game_id == game_id;
      });
}

// Button bar

ButtonBar::ButtonBar(std::string name, FormSize pos, FormSize button_size)
    : name_(std::move(name)), pos_(pos), button_size_(button_size) {}

std::string ButtonBar::form() const {
  std::string form;
  double x = pos_.width;
  for (const Button& button : buttons_) {
    form += "image_button[" + num_to_string(x) + "," + num_to_string(pos_.height) + ";" +
            size_text(button_size_) + ";" + form_escape(button.image) + ";" +
            form_escape(button.name) + ";" + form_escape(button.caption) + "]";
    // Buttons sit edge to edge: starting at 1 with a width of 2, they land at 1, 3 and 5.
    x += button_size_.width;
  }
  return form;
}

// Menu textures

void MenuTextures::init() {
  for (TextureLayer layer : {TextureLayer::background, TextureLayer::overlay, TextureLayer::header,
                             TextureLayer::footer}) {
    menu_.clear_texture(layer);
  }
  menu_.set_cloud_background(true);
}

// Loading

MenuToolkit& load_toolkit(ScriptEnv& env) {
  // A second call returns the toolkit already in the globals and leaves its views and the menu's
  // handlers untouched.
  if (MenuToolkit* existing = menu_toolkit(env)) return *existing;
  MenuApi* menu = menu_api(env);
  ENGINE_ASSERT(menu != nullptr);
  auto toolkit = std::make_shared<MenuToolkit>(*menu);
  toolkit->ui.set_log(&env.log());
  env.globals().define<MenuToolkit>(std::string(menu_toolkit_name), toolkit);
  // Looked up at every call, so a toolkit replaced in the globals is the one that answers.
  ScriptEnv* owner = &env;
  // The handlers hold a plain pointer, so the environment must outlive their use.
  menu->set_button_handler([owner](const Fields& fields) {
    if (MenuToolkit* kit = menu_toolkit(*owner)) kit->ui.handle_buttons(fields);
  });
  menu->set_event_handler([owner](const std::string& event) {
    if (MenuToolkit* kit = menu_toolkit(*owner)) kit->ui.handle_event(event);
  });
  return *toolkit;
}

MenuToolkit* menu_toolkit(const ScriptEnv& env) {
  return env.globals().get<MenuToolkit>(std::string(menu_toolkit_name));
}

}  // namespace engine
