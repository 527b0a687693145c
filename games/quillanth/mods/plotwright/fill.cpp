/*
 * Fills a region with one node, replaces nodes chosen by content, and has the server fix a
 * region's light. Each operation orders the corners with box_of and lets prepare check the size
 * and load the area before it goes on. The two that write build a RegionBuffer and hand it to
 * write_within_hook_cap, which can still refuse, in which case nothing is written. Cells left as
 * "ignore" in the buffer are not changed in the map.
 */
#include "plotwright/fill.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/map.hpp"
#include "engine/server.hpp"
#include "plotwright/limits.hpp"
#include "plotwright/plotwright_table.hpp"

namespace quillanth::plotwright {

namespace {

CountResult fill(Server& server, const Pos& p1, const Pos& p2, const std::string& node) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  return write_within_hook_cap(server,
                               engine::RegionBuffer::blank(p1, p2, written_id(server.map(), node)));
}

// The bits of a row of a block (length cells from index, inside one 16-cell row) that are
// set in an entry of the block's content index.
std::uint32_t row_bits(const engine::ContentIndex::Entry* entry, int index, int length) {
  // No entry means the block holds no such node, so no bit is set.
  if (entry == nullptr) return 0;
  // A word covers 64 cells, or four rows of 16, so a row never straddles two words. Index 84 with
  // length 6 reads word 1, shifts it by 20 and keeps the low six bits.
  const std::uint64_t word = entry->nodes[static_cast<std::size_t>(index / 64)];
  return static_cast<std::uint32_t>(word >> (index % 64)) & ((1U << length) - 1);
}

// Replaces the cells holding search, or with all_but every other cell; cells that read as
// "ignore" stay. The cells are found through the blocks' content indexes, so the region is
// never read.
CountResult replace_where(Server& server, const Pos& p1, const Pos& p2, const std::string& search,
                          const std::string& replace, bool all_but) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  engine::Map& map = server.map();
  const engine::ContentId from = map.content_id_of(search);
  const engine::ContentId to = written_id(map, replace);
  // Starts with every cell as "ignore"; only the chosen cells are filled in below.
  engine::RegionBuffer write = engine::RegionBuffer::blank(p1, p2);
  const Pos lo = write.lo;
  const Pos hi = write.hi();
  const Pos block_lo = engine::block_pos_of(lo);
  const Pos block_hi = engine::block_pos_of(hi);
  for (int bz = block_lo.z; bz <= block_hi.z; ++bz)
    for (int by = block_lo.y; by <= block_hi.y; ++by)
      for (int bx = block_lo.x; bx <= block_hi.x; ++bx) {
        const engine::ContentIndex* index = map.content_index({bx, by, bz});
        if (index == nullptr) continue;  // not loaded: its cells stay ignore
        const engine::ContentIndex::Entry* held = index->find(from);
        const engine::ContentIndex::Entry* ignored = index->find(engine::content_ignore);
        const Pos min = engine::block_min_of({bx, by, bz});
        const int x0 = std::max(lo.x, min.x);
        // Clips the row to this block. For a region with x from 10 to 20, the block at 0 gives x0
        // = 10 and length 6, and the next block gives x0 = 16 and length 5.
        const int length = std::min(hi.x, min.x + engine::block_size - 1) - x0 + 1;
        const std::uint32_t whole = (1U << length) - 1;
        for (int z = std::max(lo.z, min.z); z <= std::min(hi.z, min.z + engine::block_size - 1);
             ++z)
          for (int y = std::max(lo.y, min.y); y <= std::min(hi.y, min.y + engine::block_size - 1);
               ++y) {
            const int at = engine::Block::index_of({x0, y, z});
            const std::uint32_t matching = row_bits(held, at, length);
            // Inverting also sets the bits above the row, so whole must mask them off. With length
            // 5 and matching 00110, all_but chooses 11001. Removing the ignored bits matters for
            // all_but, which would otherwise count "ignore" as another node.
            const std::uint32_t chosen =
                (all_but ? ~matching : matching) & ~row_bits(ignored, at, length) & whole;
            engine::ContentId* row = &write.content[write.index(Pos{x0, y, z} - lo)];
            if (chosen == whole) {
              // Whole block rows, the usual case, with a length the compiler knows.
              if (length == engine::block_size) {
                std::fill_n(row, engine::block_size, to);
              } else {
                std::fill_n(row, length, to);
              }
              // The row is done; the loop below is for rows where only some cells are chosen.
              continue;
            }
            for (int k = 0; k < length; ++k) {
              if ((chosen >> k & 1U) != 0) row[k] = to;
            }
          }
      }
  return write_within_hook_cap(server, write);
}

CountResult fix_light(Server& server, const Pos& p1, const Pos& p2) {
  const Box box = box_of(p1, p2);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  // No node is written here, so only the volume cap applies and not the hook cap.
  return static_cast<long long>(server.fix_light(p1, p2));
}

}  // namespace

void load_fill(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright_table(env);
  table.fill = &fill;
  table.replace = [](Server& server, const Pos& p1, const Pos& p2, const std::string& search,
                     const std::string& replace) {
    return replace_where(server, p1, p2, search, replace, false);
  };
  table.replace_all_but = [](Server& server, const Pos& p1, const Pos& p2,
                             const std::string& search, const std::string& replace) {
    return replace_where(server, p1, p2, search, replace, true);
  };
  table.fix_light = &fix_light;
}

}  // namespace quillanth::plotwright
