// Showing forms and taking their submissions back. A submission is taken only for what the
// player was shown: the form they have open, the inventory form, or the node form they have
// open within reach; anything else is dropped with an "info" line.
#include "engine/env.hpp"
#include "engine/form.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"

namespace engine {

namespace {

// Replaces every "${key}" by the metadata field's text, form-escaped so that a stored text
// (a sign's, say) shows as written and cannot end the element or add elements of its own; an
// unclosed "${" stays as written.
std::string substitute_fields(const std::string& form, const MetaHandle& meta) {
  std::string out;
  std::size_t at = 0;
  while (at < form.size()) {
    const std::size_t open = form.find("${", at);
    if (open == std::string::npos) break;
    const std::size_t close = form.find('}', open + 2);
    if (close == std::string::npos) break;
    out.append(form, at, open - at);
    out += form_escape(meta.text(form.substr(open + 2, close - open - 2)));
    at = close + 1;
  }
  out.append(form, at, std::string::npos);
  return out;
}

Vec3 node_centre(const NodePos& pos) {
  return Vec3::of(pos);
}

}  // namespace

bool Server::show_form(const std::string& player_name, const std::string& formname,
                       const std::string& form) {
  Player* player = player_by_name(player_name);
  if (player == nullptr) return false;
  player->open_form_ = ShownForm{formname, form, std::nullopt};
  player->shown_forms_.push_back(*player->open_form_);
  return true;
}

bool Server::open_node_form(Player& player, const NodePos& pos) {
  if (!player.is_valid()) return false;
  MetaHandle meta = map_->meta(pos);
  const std::string form = meta.text("formspec");
  if (form.empty()) return false;
  player.open_form_ = ShownForm{"", substitute_fields(form, meta), pos};
  player.shown_forms_.push_back(*player.open_form_);
  return true;
}

// Forms shown under a name (show_node_form) are built by their mod, not taken from the
// metadata, so only the unnamed metadata form follows it. A form that is gone from the
// metadata leaves the open one as it is.
void Server::refresh_node_forms(const NodePos& pos) {
  std::optional<std::string> form;
  for (const auto& player : players_) {
    if (!player->is_valid() || !player->open_form_) continue;
    ShownForm& open = *player->open_form_;
    if (open.node != pos || !open.name.empty()) continue;
    if (!form) {
      MetaHandle meta = map_->meta(pos);
      const std::string stored = meta.text("formspec");
      form = stored.empty() ? std::string() : substitute_fields(stored, meta);
    }
    if (form->empty() || *form == open.form) continue;
    open.form = *form;
    player->shown_forms_.push_back(open);
  }
}

bool Server::show_node_form(Player& player, const NodePos& pos, const std::string& formname,
                            const std::string& form) {
  if (!player.is_valid()) return false;
  player.open_form_ = ShownForm{formname, form, pos};
  player.shown_forms_.push_back(*player.open_form_);
  return true;
}

bool Server::form_open_for_node(const Player& player, const NodePos& pos) const {
  const auto& open = player.open_form();
  return player.is_valid() && open && open->node == pos &&
         distance(player.pos(), node_centre(pos)) <= node_form_reach;
}

bool Server::submit_form(Player& player, const std::string& formname, const Fields& fields) {
  const auto& open = player.open_form();
  const bool is_open = open && !open->node && open->name == formname;
  if (!player.is_valid() || (!formname.empty() && !is_open)) {
    log().info("Form \"" + escape_control_chars(formname) + "\" from " + player.player_name() +
               " dropped: that form is not open.");
    return false;
  }
  // Closed before the callbacks run, so a callback may show the next form.
  if (is_open && fields.has("quit")) player.open_form_.reset();
  // Newest registration first, until one reports the submission handled.
  for (std::size_t i = form_input_callbacks_.size(); i-- > 0;) {
    auto fn = form_input_callbacks_[i];
    if (fn(player, formname, fields)) break;
  }
  return true;
}

bool Server::submit_node_form(Player& player, const NodePos& pos, const Fields& fields) {
  if (!form_open_for_node(player, pos)) {
    log().info("Node form at " + pos_text(pos) + " from " + player.player_name() +
               " dropped: no form of that node is open within reach.");
    return false;
  }
  if (fields.has("quit")) player.open_form_.reset();
  const NodeDef* def = registry_->find_node(map_->get_node(pos).name);
  if (def != nullptr && def->form_action) {
    auto action = def->form_action;
    action(pos, "", fields, player);
  }
  return true;
}

bool Server::close_form(Player& player, Fields fields) {
  if (!player.is_valid() || !player.open_form()) return false;
  const ShownForm open = *player.open_form();
  fields.set("quit", "true");
  const bool taken = open.node ? submit_node_form(player, *open.node, fields)
                               : submit_form(player, open.name, fields);
  // Closing always closes, also when the submission itself was not taken (out of reach).
  if (!taken && player.open_form() && player.open_form()->name == open.name &&
      player.open_form()->node == open.node) {
    player.open_form_.reset();
  }
  return taken;
}

}  // namespace engine
