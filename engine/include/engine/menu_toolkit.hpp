// The menu's form toolkit: views (a tab view, dialogs, pages opened over another view), the
// view registry that shows one of them and routes the client's fields and events to it,
// filter lists (the world list among them), and the small helpers the menu's pages lean on
// (button bar, menu textures, the server favourites cache).
//
// Guarantees:
// - The visible view is the most recently shown view that is not hidden; there may be none.
// - Fields go to the visible view; a true result redraws the visible view (its form goes
//   through MenuApi::show_menu_form). Events go to the visible view; a tab view offers them
//   to its global event handler.
// - A view's parent chain keeps its ancestors alive; going back hides the view, shows its
//   parent and takes the view out of the registry.
// - Views live in the registry in the order they were added. Views added by name have
//   unique names; every page opened by open_page is an entry of its own, so the same page
//   opened twice in one chain (a message view over a message view) keeps both, and going
//   back from the newer one reaches the older one.
// The toolkit lives in the menu environment's globals (menu_toolkit_name), made by
// load_toolkit; nothing here is global.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/menu.hpp"
#include "engine/value.hpp"

namespace engine {

class ViewRegistry;
class TabView;

// Something the registry can show.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(std::string name) : name_(std::move(name)) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }
  // The view's form as it is now (builders may read and change page data).
  [[nodiscard]] virtual std::string form() = 0;
  // Submitted fields; true when handled.
  virtual bool handle_buttons(const Fields& fields) = 0;
  // An event text such as "MenuQuit"; true when handled.
  virtual bool handle_event(const std::string& event) = 0;

  void show();
  void hide();
  [[nodiscard]] bool hidden() const { return hidden_; }
  // The view this one was opened over. A view may not become its own ancestor.
  void set_parent(std::shared_ptr<View> parent);
  [[nodiscard]] const std::shared_ptr<View>& parent() const { return parent_; }
  // Hides this view, shows its parent and takes this view out of its registry; false (and
  // nothing changes) when there is no parent.
  bool go_back();
  // Takes this view out of its registry (it stays alive while someone holds it).
  void remove();
  [[nodiscard]] ViewRegistry* registry() const { return registry_; }

 private:
  friend class ViewRegistry;
  std::string name_;
  bool hidden_ = true;
  std::uint64_t shown_at_ = 0;
  std::shared_ptr<View> parent_;
  ViewRegistry* registry_ = nullptr;
};

// "cancel", "btn_quit" or "MenuQuit": the fields by which a page goes back.
[[nodiscard]] bool has_back_field(const Fields& fields);

enum class TabChange { enter, leave };

// A page record of a tab view; also what a page opened by id is built from.
struct Tab {
  using BuildForm =
      std::function<std::string(TabView& tabs, const std::string& name, Value& page_data)>;
  using HandleFields = std::function<bool(View& view, const Fields& fields, const std::string& name,
                                          Value& page_data)>;
  using OnChange =
      std::function<void(TabChange change, const std::string& old_tab, const std::string& new_tab)>;
  std::string name;  // the page id
  std::string caption;
  BuildForm build_form;
  HandleFields handle_fields;
  OnChange on_change;  // may be empty
  Value page_data;
};

struct FormSize {
  double width = 0;
  double height = 0;
};

// A view of tabs, one current. Its form is a size element followed by the current tab's
// form; it draws no tab header.
class TabView : public View {
 public:
  using GlobalEventHandler = std::function<bool(TabView& tabs, const std::string& event)>;

  TabView(std::string name, FormSize size, FormSize pos);
  // Adds a tab; the first one added becomes current (and is told it is entered). A tab
  // without a builder or handler is a broken contract; a taken name is refused.
  bool add(Tab tab);
  // Makes a tab current, telling the old one it is left and the new one it is entered;
  // false for an unknown name.
  bool set_tab(const std::string& name);
  [[nodiscard]] const std::string& current_tab() const { return current_; }
  [[nodiscard]] const Tab* find_tab(const std::string& name) const;
  [[nodiscard]] Tab* find_tab(const std::string& name);
  [[nodiscard]] const std::vector<Tab>& tabs() const { return tabs_; }

  void set_global_event_handler(GlobalEventHandler handler) {
    global_handler_ = std::move(handler);
  }
  void set_fixed_size(bool fixed) { fixed_size_ = fixed; }
  [[nodiscard]] bool fixed_size() const { return fixed_size_; }
  void remember_last_tab(bool remember) { remember_last_tab_ = remember; }
  [[nodiscard]] bool remembers_last_tab() const { return remember_last_tab_; }

  [[nodiscard]] std::string form() override;
  // The current tab's handler, called with this tab view.
  bool handle_buttons(const Fields& fields) override;
  // The global event handler; false without one.
  bool handle_event(const std::string& event) override;

 private:
  FormSize size_;
  FormSize pos_;
  std::vector<Tab> tabs_;
  std::string current_;
  GlobalEventHandler global_handler_;
  bool fixed_size_ = false;
  bool remember_last_tab_ = false;
};

// A view with its own builder and handlers and a data value the handlers share.
class Dialog : public View {
 public:
  using BuildForm = std::function<std::string(Dialog& dialog)>;
  using HandleFields = std::function<bool(Dialog& dialog, const Fields& fields)>;
  using HandleEvent = std::function<bool(Dialog& dialog, const std::string& event)>;

  // The builder and the fields handler are required; the event handler may be empty.
  Dialog(std::string name, BuildForm build_form, HandleFields handle_fields,
         HandleEvent handle_event = {});
  [[nodiscard]] Value& data() { return data_; }
  [[nodiscard]] const Value& data() const { return data_; }

  [[nodiscard]] std::string form() override { return build_form_(*this); }
  bool handle_buttons(const Fields& fields) override { return handle_fields_(*this, fields); }
  bool handle_event(const std::string& event) override {
    return handle_event_ ? handle_event_(*this, event) : false;
  }

 private:
  BuildForm build_form_;
  HandleFields handle_fields_;
  HandleEvent handle_event_;
  Value data_;
};

// Builds a dialog from an argument (a world, a content folder); nullptr when it cannot.
using DialogFactory = std::function<std::shared_ptr<Dialog>(const Value& argument)>;

// The registry `ui`: every view by name, a default view and the visible view.
class ViewRegistry {
 public:
  explicit ViewRegistry(MenuApi& menu) : menu_(menu) {}
  ViewRegistry(const ViewRegistry&) = delete;
  ViewRegistry& operator=(const ViewRegistry&) = delete;
  ~ViewRegistry();

  // Adds a view; false (nothing changes) when its name is taken or it is in a registry.
  bool add(const std::shared_ptr<View>& view);
  // Takes the newest view of that name out; false when there is none.
  bool remove(const std::string& name);
  // The newest view of that name; nullptr when there is none.
  [[nodiscard]] std::shared_ptr<View> find(const std::string& name) const;
  [[nodiscard]] std::vector<std::string> names() const;
  void set_default(std::string name) { default_ = std::move(name); }
  [[nodiscard]] const std::string& default_name() const { return default_; }
  // The most recently shown view that is not hidden; nullptr when none is.
  [[nodiscard]] std::shared_ptr<View> visible() const;

  // Sends the visible view's form to the client. With no visible view the default view is
  // shown and drawn (with a warning in the log); without one either, nothing is sent.
  void redraw();
  // Routes fields to the visible view; a true result redraws. False when nothing handled them.
  bool handle_buttons(const Fields& fields);
  // Routes an event to the visible view; false when nothing handled it.
  bool handle_event(const std::string& event);

  // Opens the tab `tab_name` of `tabs` as a page over `parent`: the parent is hidden, the
  // page shown, as a new entry even when a view of the same name is there. The page's
  // builder gets the tab view, the tab's name and `page_data`; its handler gets the page.
  // Nothing when the tab view has no such tab. Does not redraw.
  std::shared_ptr<Dialog> open_page(TabView& tabs, const std::string& tab_name,
                                    const std::shared_ptr<View>& parent, Value page_data);

  // The router by id; the system's shell installs it. Empty until then.
  std::function<void(const std::string& id)> show_message_box;

  [[nodiscard]] MenuApi& menu() const { return menu_; }
  // Warnings of the registry (no visible view at a redraw), for the env's log.
  void set_log(Log* log) { log_ = log; }

 private:
  friend class View;
  void mark_shown(View& view) { view.shown_at_ = ++show_counter_; }
  // Adds a view that is in no registry, whatever its name.
  void add_entry(const std::shared_ptr<View>& view);
  // Takes this very view out; false when it is not here.
  bool remove_entry(const View& view);
  MenuApi& menu_;
  std::vector<std::shared_ptr<View>> views_;
  std::string default_;
  std::uint64_t show_counter_ = 0;
  Log* log_ = nullptr;
};

// A list drawn from a source, filtered by a criterion. Indices count from 0.
template <class T>
class FilterList {
 public:
  using RawFn = std::function<std::vector<T>(const Value& fetch_param)>;
  using CompareFn = std::function<bool(const T& a, const T& b)>;
  using UidMatchFn = std::function<bool(const T& element, const std::string& uid)>;
  using FilterFn = std::function<bool(const T& element, const std::string& criterion)>;

  FilterList(RawFn raw, CompareFn compare, UidMatchFn uid_match, FilterFn filter,
             Value fetch_param = {})
      : raw_fn_(std::move(raw)),
        compare_fn_(std::move(compare)),
        uid_match_fn_(std::move(uid_match)),
        filter_fn_(std::move(filter)),
        fetch_param_(std::move(fetch_param)) {
    ENGINE_ASSERT(raw_fn_ != nullptr);
    refresh();
  }

  // Sets the criterion (nothing lets every element through) and filters anew.
  void set_filter(std::optional<std::string> criterion) {
    criterion_ = std::move(criterion);
    apply_filter();
  }
  [[nodiscard]] const std::optional<std::string>& filter() const { return criterion_; }
  // Reads the source again and filters anew.
  void refresh() {
    raw_ = raw_fn_(fetch_param_);
    apply_filter();
  }
  [[nodiscard]] const std::vector<T>& list() const { return list_; }
  [[nodiscard]] const std::vector<T>& raw_list() const { return raw_; }
  [[nodiscard]] std::size_t size() const { return list_.size(); }
  // The filtered index of the element with a unique id.
  [[nodiscard]] std::optional<std::size_t> index_of_uid(const std::string& uid) const {
    if (!uid_match_fn_) return std::nullopt;
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (uid_match_fn_(list_[i], uid)) return i;
    }
    return std::nullopt;
  }
  // The raw index of an element equal to `element` by the comparison.
  [[nodiscard]] std::optional<std::size_t> raw_index_of(const T& element) const {
    if (!compare_fn_) return std::nullopt;
    for (std::size_t i = 0; i < raw_.size(); ++i) {
      if (compare_fn_(raw_[i], element)) return i;
    }
    return std::nullopt;
  }

 private:
  void apply_filter() {
    list_.clear();
    for (const T& element : raw_) {
      if (!criterion_ || !filter_fn_ || filter_fn_(element, *criterion_)) list_.push_back(element);
    }
  }
  RawFn raw_fn_;
  CompareFn compare_fn_;
  UidMatchFn uid_match_fn_;
  FilterFn filter_fn_;
  Value fetch_param_;
  std::optional<std::string> criterion_;
  std::vector<T> raw_;
  std::vector<T> list_;
};

// The toolkit's world comparison: same name, folder and game.
[[nodiscard]] bool same_world(const WorldRecord& a, const WorldRecord& b);
// The world list over the engine's worlds: a world's name is its unique id, the criterion
// is a game id; no sorting beyond the engine's order.
[[nodiscard]] FilterList<WorldRecord> make_world_list(const MenuApi& menu);

// A row of picture buttons.
class ButtonBar {
 public:
  struct Button {
    std::string name;
    std::string caption;
    std::string image;
  };
  ButtonBar(std::string name, FormSize pos, FormSize button_size);
  void add_button(Button button) { buttons_.push_back(std::move(button)); }
  [[nodiscard]] const std::vector<Button>& buttons() const { return buttons_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  // image_button elements from left to right; every text form-escaped.
  [[nodiscard]] std::string form() const;

 private:
  std::string name_;
  FormSize pos_;
  FormSize button_size_;
  std::vector<Button> buttons_;
};

// The menu's background, overlay, header and footer pictures.
class MenuTextures {
 public:
  explicit MenuTextures(MenuApi& menu) : menu_(menu) {}
  // Clears every layer and turns the cloud background on.
  void init();
  void clear(TextureLayer layer) { menu_.clear_texture(layer); }
  void set(TextureLayer layer, MenuTexture texture) {
    menu_.set_texture(layer, std::move(texture));
  }

 private:
  MenuApi& menu_;
};

// The server favourites the multiplayer page caches.
struct ServerFavourites {
  std::vector<Value> servers;
  bool loaded = false;
  void clear() {
    servers.clear();
    loaded = false;
  }
};

// Everything the toolkit keeps for one menu environment.
struct MenuToolkit {
  explicit MenuToolkit(MenuApi& menu) : ui(menu), textures(menu) {}
  ViewRegistry ui;
  MenuTextures textures;
  ServerFavourites favourites;
  // The world list; built by the menu's start (nothing until then).
  std::optional<FilterList<WorldRecord>> worlds;
  // The selected row of the world list, from 1; 0 when none.
  std::size_t selected_world = 0;
};

inline constexpr std::string_view menu_toolkit_name = "menu_toolkit";

// Creates the toolkit in a menu environment and routes the MenuApi's entry points to its
// registry; a second call gives the toolkit already there. The environment must have a
// MenuApi (a broken contract otherwise).
MenuToolkit& load_toolkit(ScriptEnv& env);
// The environment's toolkit; nullptr before load_toolkit.
[[nodiscard]] MenuToolkit* menu_toolkit(const ScriptEnv& env);

}  // namespace engine
