#include "tinkerloom2/guide.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "engine/registry.hpp"
#include "tinkerloom2/translate.hpp"

namespace quillanth::crafting {

namespace {

struct GuideItemRow {
  std::string_view craft_type;
  std::string_view name;
  std::string_view description;  // translated when registered
  std::string_view image;        // inventory and wield image
};

constexpr std::array<GuideItemRow, 2> guide_items{{
    {.craft_type = "table",
     .name = "crafting:table_guide",
     .description = "Crafting Guide (Table)",
     .image = "crafting_guide_cover.png^[colorize:#0088ff88^crafting_guide_contents.png"},
    {.craft_type = "furnace",
     .name = "crafting:furnace_guide",
     .description = "Crafting Guide (Furnace)",
     .image = "crafting_guide_cover.png^[colorize:#88000088^crafting_guide_contents.png"},
}};

engine::ItemDef guide_item_def(engine::ScriptEnv& env, const GuideItemRow& row) {
  engine::ItemDef def;
  def.description = translate(row.description);
  def.inventory_image = std::string(row.image);
  def.wield_image = std::string(row.image);
  // A bookshelf takes it.
  def.groups = {{"book", 1}};
  def.stack_limit = 1;
  def.use_action =
      [&env, craft_type = std::string(row.craft_type)](
          const engine::ItemStack& /*stack*/, engine::Player* user,
          const engine::PointedThing& /*pointed*/) -> std::optional<engine::ItemStack> {
    if (user != nullptr) crafting_mod(env).show_crafting_guide(craft_type, *user);
    return std::nullopt;
  };
  return def;
}

}  // namespace

void load_guide(CraftingMod& mod) {
  mod.show_crafting_guide = [](const std::string& /*craft_type*/, engine::Player& /*player*/) {};
}

void register_guide_item(CraftingMod& mod, std::string_view craft_type) {
  const auto row = std::find_if(guide_items.begin(), guide_items.end(),
                                [&](const GuideItemRow& r) { return r.craft_type == craft_type; });
  ENGINE_ASSERT(row != guide_items.end());
  report_refusal(mod, mod.server().registry().register_craft_item(std::string(row->name),
                                                                  guide_item_def(mod.env, *row)));
}

}  // namespace quillanth::crafting
