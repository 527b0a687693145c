/*
 * Draws the crafting guide page and passes its craft and give buttons on to the crafting
 * functions. guide_page reads the player's item, direction and recipe number from the table, picks
 * one craft record and lays out its output, ingredient grid and controls. It changes no state: the
 * item buttons it draws carry a direction in their names, and the inventory form handler acts on
 * those clicks and on "alternate". on_guide_fields takes only the fields with the two craftguide
 * prefixes.
 */
#include "trovelle/craft_guide.hpp"

#include <string_view>

#include "engine/form_elements.hpp"
#include "engine/server.hpp"
#include "trovelle/table.hpp"

namespace form = engine::form;

namespace quillanth::trovelle {

namespace {

// What follows a prefix is the amount, passed on as text: "craftguide_craft_10" yields "10" and
// "craftguide_craft_max" yields "max".
constexpr std::string_view craft_prefix = "craftguide_craft_";
constexpr std::string_view giveme_prefix = "craftguide_giveme_";

// The page's fixed texts by direction; not translated.
struct DirectionTexts {
  const char* role;
  const char* no_record;
  const char* alternatives;
  const char* other;
};

// Any direction but "usage" gets the recipe texts. The last member names the opposite direction
// and becomes part of a button name, so it must stay "recipe" or "usage".
DirectionTexts texts_of(const std::string& direction) {
  if (direction == "usage") return {"Ingredient", "No usages", "Usage", "recipe"};
  return {"Result", "No recipes", "Recipe", "usage"};
}

// An item text "name [count]" as a stack, its name kept as written.
engine::ItemStack stack_of(const std::string& text) {
  // A count that is missing, not a number, below 1 or above max_count becomes 1, so "a:b 4" gives
  // four and "a:b 0" gives one. Further words are ignored, and a blank text gives an empty stack.
  const std::vector<std::string> words = engine::split_nonempty(text, ' ');
  if (words.empty()) return {};
  const auto count = words.size() >= 2 ? engine::to_integer(words[1]) : std::nullopt;
  const long long n = count && *count >= 1 && *count <= engine::ItemStack::max_count ? *count : 1;
  return engine::ItemStack(words[0], static_cast<int>(n));
}

// Two widths are at work: display.width is the number of columns drawn, shaped the number of items
// in one row of the record. With 3 columns drawn and shaped 2, the first cell of row 2 is item (2
// - 1) * 2 + 1 = 3, and column 3 stays blank.
std::string record_grid(const TrovelleTable& table, const CraftRecord& record,
                        const CraftType& type) {
  const double y0 = table.layout.formspec_y;
  const DisplaySize display = type.dynamic_display_size ? type.dynamic_display_size(record)
                                                        : DisplaySize{type.width, type.height};
  const int shaped =
      type.get_shaped_craft_width ? type.get_shaped_craft_width(record) : display.width;
  // Aligned to the right, so the grid ends next to the result.
  const double left = 1.5 + (3 - display.width);
  std::string out;
  for (int y = 1; y <= display.height; ++y) {
    for (int x = 1; x <= display.width; ++x) {
      const double cx = left + x;
      const double cy = y0 - 1 + y;
      std::string ingredient;
      const long long at = static_cast<long long>(y - 1) * shaped + x;  // from 1
      // Without the test x <= shaped, a blank cell past the record's width would repeat the first
      // item of the next row. The size test covers records whose list ends before the grid does.
      if (x <= shaped && at >= 1 && at <= static_cast<long long>(record.items.size())) {
        ingredient = record.items[static_cast<std::size_t>(at - 1)];
      }
      if (ingredient.empty()) {
        // An empty cell is still drawn, as a button with no name, so the grid keeps its full
        // shape.
        out += form::image_button({cx, cy, 1, 1}, "ui_blank_image.png", "");
      } else {
        // Clicking an ingredient leads to its own recipes, while the output drawn by guide_page
        // leads to its usages.
        out +=
            table.stack_image_button(cx, cy, 1.1, 1.1, "item_button_recipe_", stack_of(ingredient));
      }
    }
  }
  return out;
}

std::string guide_page(const TrovelleTable& table, const engine::Player& player) {
  const Layout& layout = table.layout;
  const double y0 = layout.formspec_y;
  const std::string& name = player.player_name();
  std::string out = form::background({0, y0 + 3.5, 8, 4}, "ui_main_inventory.png");
  out += form::label(0, layout.form_header_y, translated(table, "Crafting Guide"));
  out += form::listcolors("#00000000", "#00000000");
  const std::optional<std::string> item =
      value_of(table.current_item, name, std::optional<std::string>());
  // Until an item has been chosen the page is only its background and title.
  if (!item) return out;

  const std::string direction =
      value_of(table.current_craft_direction, name, std::string("recipe"));
  const DirectionTexts texts = texts_of(direction);
  const CraftList* records = records_for(table, direction, *item);
  const int alternate = value_of(table.alternate, name, 1);
  const CraftRecord* shown = nullptr;
  // The number counts from 1 and may not fit the current records. One out of range leaves shown
  // null and is drawn like an item without records. A non-null shown also implies that records is
  // non-null, which the alternatives below rely on.
  if (records != nullptr && alternate >= 1 && alternate <= static_cast<int>(records->size())) {
    shown = (*records)[static_cast<std::size_t>(alternate - 1)].get();
  }

  out += form::background({0.5, y0 + 0.2, 8, 3}, "ui_craftguide_form.png");
  out += form::textarea({layout.craft_result_x, layout.craft_result_y, 10, 1}, "",
                        std::string(texts.role) + ": " + *item, "");
  // The item's own button carries the opposite direction, so clicking it switches between its
  // recipes and its usages.
  const std::string own_prefix = std::string("item_button_") + texts.other + "_";
  const engine::ItemStack own(*item, 1);
  out += table.stack_image_button(0, y0, 1.1, 1.1, own_prefix, own);
  if (shown == nullptr) {
    // The item takes the place it would have in a record: at 6.5, the result side, when recipes
    // are missing, and at 4.5, the ingredient side, when usages are. The "no" image fills the
    // other place.
    const bool recipe = direction != "usage";
    out += form::label(5.5, y0 + 2.35, texts.no_record);
    out += form::image({recipe ? 4.5 : 6.5, y0, 1.1, 1.1}, "ui_no.png");
    out += table.stack_image_button(recipe ? 6.5 : 4.5, y0, 1.1, 1.1, own_prefix, own);
    return out;
  }

  // A record may name a craft type that was never registered; it is then drawn with the defaults
  // for that name.
  const auto registered = table.registered_craft_types.find(shown->type);
  const CraftType type = registered != table.registered_craft_types.end()
                             ? registered->second
                             : table.craft_type_defaults(shown->type, {});
  if (type.icon) out += form::image({5.7, y0 + 0.05, 0.5, 0.5}, *type.icon);
  out += form::label(5.5, y0 + 1, type.description);
  out += table.stack_image_button(6.5, y0, 1.1, 1.1, "item_button_usage_", stack_of(shown->output));
  out += record_grid(table, *shown, type);
  // The names of these three buttons must begin with craft_prefix, since on_guide_fields cuts the
  // amount out of them.
  if (type.uses_crafting_grid) {
    out += form::label(0, y0 + 0.9, translated(table, "To craft grid:"));
    out += form::button({0, y0 + 1.5, 0.6, 0.5}, "craftguide_craft_1", "1");
    out += form::button({0.6, y0 + 1.5, 0.7, 0.5}, "craftguide_craft_10", "10");
    out +=
        form::button({1.3, y0 + 1.5, 0.8, 0.5}, "craftguide_craft_max", translated(table, "All"));
  }
  // Shown only when there is something to cycle through, matching cycle_recipes, which ignores
  // "alternate" for a single record.
  if (records->size() > 1) {
    out += form::label(5.5, y0 + 1.6,
                       std::string(texts.alternatives) + " " + std::to_string(alternate) + " of " +
                           std::to_string(records->size()));
    out += form::button({5.5, y0 + 2, 2, 1}, "alternate", translated(table, "Alternate"));
  }
  return out;
}

// The first matching field in entry order is acted on and the loop stops, so a submission starts
// at most one craft or give. Returning false lets the inventory form handler see the same
// submission.
bool on_guide_fields(TrovelleTable& table, engine::Player& player, const engine::Fields& fields) {
  for (const auto& [field, value] : fields.entries()) {
    if (const auto at = field.find(craft_prefix); at != std::string::npos) {
      craftguide_craft(table, player, field.substr(at + craft_prefix.size()));
      break;
    }
    if (const auto at = field.find(giveme_prefix); at != std::string::npos) {
      craftguide_giveme(table, player, field.substr(at + giveme_prefix.size()));
      break;
    }
  }
  return false;
}

}  // namespace

void load_craft_guide(TrovelleTable& table) {
  table.register_page("craftguide", PageDef{.get_formspec = [&table](engine::Player& player) {
                        return PageResult{.formspec = guide_page(table, player)};
                      }});
  // Registered after the inventory form handler, so it sees each submission first.
  table.server().on_form_input(
      [&table](engine::Player& player, const std::string& /*formname*/,
               const engine::Fields& fields) { return on_guide_fields(table, player, fields); });
}

}  // namespace quillanth::trovelle
