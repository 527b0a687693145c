// The catalogue's liquids: a source and a flowing form of water and of lava.
#include <string>

#include "default/nodes_local.hpp"

namespace quillanth::default_ {

namespace {

// What sets one liquid's two nodes apart from the other liquid's.
struct LiquidKind {
  // Name the still node is registered under. Both of the liquid's rows carry it together with the
  // flowing name in their liquid definition, so either form can refer to the other.
  std::string source;
  std::string source_description;
  std::string source_texture;  // animated
  double source_period = 0;
  std::string flowing;
  std::string flowing_description;
  std::string flowing_still;    // the plain face texture
  std::string flowing_texture;  // animated
  double flowing_period = 0;
  // Lava's entry sets no opacity and keeps this 255; water lowers it to 160.
  int opacity = 255;
  int light_source = 0;
  int viscosity = 0;
  bool renewable = true;
  int damage_per_second = 0;
  std::string view_tint;
  engine::Groups groups;
};

// The frame size is fixed at 16 by 16, so a texture passed here has to be made of frames that
// size; period becomes the animation's length.
engine::Tile animated(const std::string& texture, double period, bool both_sides) {
  return {texture, engine::TileAnimation{.frame_width = 16, .frame_height = 16, .length = period},
          both_sides};
}

// Liquids are walked and swum through, never pointed at or dug, and drop nothing.
NodeRow liquid_row(const LiquidKind& kind, engine::LiquidForm form) {
  const bool source = form == engine::LiquidForm::source;
  NodeRow row{.lit = true,
              .light_source = kind.light_source,
              .solid = false,
              .replaceable = true,
              .pointable = false,
              .diggable = false,
              .liquid = {.form = form,
                         .source = kind.source,
                         .flowing = kind.flowing,
                         .viscosity = kind.viscosity,
                         .renewable = kind.renewable},
              .drowning = 1,
              .damage_per_second = kind.damage_per_second,
              .groups = kind.groups,
              .drop = engine::DropSpec::nothing()};
  // Designated initializers must follow declaration order, and NodeRow declares opacity and
  // view_tint ahead of lit, so naming them after drop in the list above would not compile.
  row.opacity = kind.opacity;
  row.view_tint = kind.view_tint;
  if (source) {
    row.name = kind.source;
    row.description = kind.source_description;
    row.drawtype = engine::DrawType::liquid_source;
    // The ordinary and the special tile share one texture and period and differ just in the
    // both-sides flag.
    row.tiles = {animated(kind.source_texture, kind.source_period, false)};
    row.special_tiles = {animated(kind.source_texture, kind.source_period, true)};
  } else {
    row.name = kind.flowing;
    row.description = kind.flowing_description;
    row.drawtype = engine::DrawType::flowing_liquid;
    // param2 holds the flow level here, so a flowing node cannot also keep a facing or a mark in
    // it.
    row.param2 = engine::Param2Use::flow_level;
    row.tiles = {kind.flowing_still};
    row.special_tiles = {animated(kind.flowing_texture, kind.flowing_period, true),
                         animated(kind.flowing_texture, kind.flowing_period, false)};
    // row.groups is this row's own copy, so the entry does not reach kind.groups or the source row
    // built from the same kind.
    row.groups["not_in_creative_inventory"] = 1;
  }
  return row;
}

}  // namespace

void register_liquids(engine::ScriptEnv& env) {
  // Lava shines one level below the table's maximum: a LIGHT_MAX of 14 would give 13. It is read
  // when this runs, so the table must hold its value by then.
  const int glow = default_table(env).LIGHT_MAX - 1;
  // Fields an entry omits keep LiquidKind's defaults: water gives no light and does no damage,
  // while lava has to switch renewable off itself.
  const LiquidKind kinds[] = {
      {.source = "default:water_source",
       .source_description = "Water Source",
       .source_texture = "default_water_source_animated.png",
       .source_period = 2.0,
       .flowing = "default:water_flowing",
       .flowing_description = "Flowing Water",
       .flowing_still = "default_water.png",
       .flowing_texture = "default_water_flowing_animated.png",
       .flowing_period = 0.8,
       .opacity = 160,
       .viscosity = 1,
       .view_tint = argb(64, 100, 100, 200),
       .groups = {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}}},
      {.source = "default:lava_source",
       .source_description = "Lava Source",
       .source_texture = "default_lava_source_animated.png",
       .source_period = 3.0,
       .flowing = "default:lava_flowing",
       .flowing_description = "Flowing Lava",
       .flowing_still = "default_lava.png",
       .flowing_texture = "default_lava_flowing_animated.png",
       .flowing_period = 3.3,
       .light_source = glow,
       .viscosity = 7,
       .renewable = false,
       .damage_per_second = 8,
       .view_tint = argb(192, 255, 64, 0),
       .groups = {{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}}},
  };
  // The order is water source, flowing water, lava source, flowing lava. A source row names its
  // flowing node before that node is registered.
  for (const LiquidKind& kind : kinds) {
    register_row(env, liquid_row(kind, engine::LiquidForm::source));
    register_row(env, liquid_row(kind, engine::LiquidForm::flowing));
  }
}

}  // namespace quillanth::default_
