/*
 * Turns a box of nodes into a line-based text and back, and puts the four operations built on that
 * into the table. Saving loads the box, reads it as runs and writes the sections size, names,
 * runs, meta and timers, then "end"; the parser expects them in exactly that order. Reading has
 * two stages: parse_region_text checks the whole text without touching the map, then region_runs
 * resolves names against the map and places the result at an origin. Writer and reader share one
 * escaping scheme and one cell order, so a change to either side needs the matching change on the
 * other.
 */
#include "plotwright/region_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core.hpp"
#include "engine/items.hpp"
#include "engine/server.hpp"

namespace quillanth::plotwright {

namespace {

// Upper case only, and used in both directions: append_escaped indexes it and hex_value searches
// it, so "%2f" is refused while "%2F" is read.
constexpr std::string_view hex_digits = "0123456789ABCDEF";
// Matches the 65536 slots of index_of in serialize_region, so a names section written there fits
// under this cap.
constexpr long long max_names = 65536;

// Blank and newline separate fields and lines, so both must be escaped inside a field, and '%'
// must be because it starts an escape. Bytes above 0x7e are escaped because LineReader refuses
// them raw.
bool needs_escape(unsigned char c) {
  return c < 0x21 || c > 0x7e || c == '%';
}

// A blank becomes "%20", '%' becomes "%25" and the two bytes C3 A9 become "%C3%A9". An empty field
// adds nothing, which fields_of reads back as an empty field.
void append_escaped(std::string& out, std::string_view field) {
  // Names and keys rarely need it, so the plain append is the usual path.
  if (std::none_of(field.begin(), field.end(),
                   [](char c) { return needs_escape(static_cast<unsigned char>(c)); })) {
    out += field;
    return;
  }
  for (const char ch : field) {
    // Plain char may be signed, and a negative value shifted right would index outside hex_digits.
    const auto c = static_cast<unsigned char>(ch);
    if (needs_escape(c)) {
      out += '%';
      out += hex_digits[c >> 4];
      out += hex_digits[c & 15];
    } else {
      out += ch;
    }
  }
}

void append_number(std::string& out, long long value) {
  // The longest value, the lowest 64-bit one, takes 20 characters with its sign, so the conversion
  // cannot run out of room.
  std::array<char, 24> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  ENGINE_ASSERT(ec == std::errc());
  out.append(digits.data(), end);
}

void append_offset(std::string& out, const engine::NodePos& offset) {
  append_number(out, offset.x);
  out += ' ';
  append_number(out, offset.y);
  out += ' ';
  append_number(out, offset.z);
}

// Writes one header line with the offset and the two counts, then one line per field, then each
// list as its own header followed by one line per slot. read_meta_record relies on these counts to
// know where the record stops, as nothing else marks its end.
void append_meta(std::string& out, const engine::NodePos& offset, const engine::NodeMeta& meta) {
  const engine::Inventory& inventory = meta.inventory();
  const std::vector<std::string> lists = inventory.list_names();
  append_offset(out, offset);
  out += ' ';
  append_number(out, static_cast<long long>(meta.fields().size()));
  out += ' ';
  append_number(out, static_cast<long long>(lists.size()));
  out += '\n';
  for (const auto& [key, value] : meta.fields()) {
    append_escaped(out, key);
    out += ' ';
    append_escaped(out, value);
    out += '\n';
  }
  for (const std::string& list : lists) {
    const int size = inventory.size(list);
    append_escaped(out, list);
    out += ' ';
    append_number(out, size);
    out += ' ';
    append_number(out, inventory.width(list));
    out += '\n';
    for (int i = 0; i < size; ++i) {
      const engine::ItemStack stack = inventory.stack(list, i);
      if (stack.empty()) {
        // Empty slots still get a line, so a stack keeps its slot number and the line count equals
        // the list's size.
        out += '-';
      } else {
        // Escaping turns blanks within the item text into "%20", and a line break in it cannot
        // split the slot's line.
        append_escaped(out, stack.to_string());
      }
      out += '\n';
    }
  }
}

// The lines of a text, each checked to hold only printable bytes and blanks.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line without its "\n"; nothing at the end, for a last line without "\n" or
  // for a line holding any other control byte.
  std::optional<std::string_view> next() {
    // A failed call leaves at_ where it was, so at_end() turns true only after the last line was
    // accepted. A carriage return counts as a control byte, so text with "\r\n" line ends is
    // refused at its first line.
    if (at_ >= text_.size()) return std::nullopt;
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text_.substr(at_, end - at_);
    for (const char ch : line) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c > 0x7e) return std::nullopt;
    }
    at_ = end + 1;
    return line;
  }
  [[nodiscard]] bool at_end() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Exactly n fields separated by single blanks (a field may be empty).
template <std::size_t n>
std::optional<std::array<std::string_view, n>> fields_of(std::string_view line) {
  std::array<std::string_view, n> out{};
  // The first n - 1 fields each need a blank after them and the last must hold none. With n = 2,
  // "key " gives "key" and an empty value, while "key" alone and "a b c" are both refused.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t blank = line.find(' ');
    if (i + 1 < n) {
      if (blank == std::string_view::npos) return std::nullopt;
      out[i] = line.substr(0, blank);
      line.remove_prefix(blank + 1);
    } else {
      if (blank != std::string_view::npos) return std::nullopt;
      out[i] = line;
    }
  }
  return out;
}

// A whole number written in decimal digits only, from low to high.
std::optional<long long> whole(std::string_view field, long long low, long long high) {
  // from_chars would accept a leading minus, so the first character is checked here. Leading zeros
  // pass: "007" reads as 7.
  if (field.empty() || field.front() < '0' || field.front() > '9') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // Refuses overflow, and also trailing characters such as in "12x", where the conversion stops
  // early.
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

int hex_value(char c) {
  const std::size_t at = hex_digits.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The reverse of append_escaped: each '%' must be followed by two upper-case hex digits. "%41"
// gives "A" (4 * 16 + 1 = 65). Raw characters that the writer would have escaped are taken as they
// are.
std::optional<std::string> unescape(std::string_view field) {
  if (field.find('%') == std::string_view::npos) return std::string(field);
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // Both digits must lie inside the field: in "a%4" the '%' is at 1 and 1 + 2 reaches the size
    // 3, so it is refused.
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = hex_value(field[i + 1]);
    const int low = hex_value(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// "WORD COUNT" with the count from 0 to high.
std::optional<long long> section(LineReader& lines, std::string_view word, long long high) {
  const std::optional<std::string_view> line = lines.next();
  if (!line) return std::nullopt;
  const auto f = fields_of<2>(*line);
  if (!f || (*f)[0] != word) return std::nullopt;
  return whole((*f)[1], 0, high);
}

// A time of a timer: a finite number of at least 0.
std::optional<double> time_of(std::string_view field) {
  const std::optional<double> value = engine::to_number(field);
  // The finiteness test comes before the sign test because a NaN would pass "less than 0" as
  // false.
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return value;
}

// Reads "DX DY DZ" fields into a cell index of the box, which must be at least first.
std::optional<std::size_t> cell_of(const std::array<std::string_view, 3>& offset,
                                   const WidePos& size, std::size_t first) {
  const std::optional<long long> dx = whole(offset[0], 0, size.x - 1);
  const std::optional<long long> dy = whole(offset[1], 0, size.y - 1);
  const std::optional<long long> dz = whole(offset[2], 0, size.z - 1);
  if (!dx || !dy || !dz) return std::nullopt;
  // x runs fastest, then y, then z. In a box of 4 by 3 by 2, offset "1 2 1" is cell (1 * 3 + 2) *
  // 4 + 1 = 21. The product stays in 64 bits because parse_region_text bounds each side first.
  const auto index = static_cast<std::size_t>((*dz * size.y + *dy) * size.x + *dx);
  if (index < first) return std::nullopt;
  return index;
}

template <std::size_t n>
std::array<std::string_view, 3> first_three(const std::array<std::string_view, n>& f) {
  return {f[0], f[1], f[2]};
}

// Fills meta from the lines after a record's header. On false, meta may be partly filled and the
// reader stands mid-record, so the caller must drop both.
bool read_meta_record(LineReader& lines, const engine::Registry& registry, long long fields,
                      long long lists, engine::NodeMeta& meta) {
  for (long long i = 0; i < fields; ++i) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) return false;
    const auto f = fields_of<2>(*line);
    if (!f) return false;
    std::optional<std::string> key = unescape((*f)[0]);
    std::optional<std::string> value = unescape((*f)[1]);
    // A key seen twice is refused instead of letting the later value win; list names follow the
    // same rule below.
    if (!key || !value || meta.has(*key)) return false;
    meta.set_text(*key, std::move(*value));
  }
  engine::Inventory& inventory = meta.inventory();
  for (long long i = 0; i < lists; ++i) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) return false;
    const auto f = fields_of<3>(*line);
    if (!f) return false;
    std::optional<std::string> list = unescape((*f)[0]);
    const std::optional<long long> size = whole((*f)[1], 0, std::numeric_limits<int>::max());
    const std::optional<long long> width = whole((*f)[2], 0, std::numeric_limits<int>::max());
    if (!list || !size || !width || inventory.has_list(*list)) return false;
    // The slots are read before the list is made, so a size the text does not back with
    // lines never allocates anything.
    std::vector<engine::ItemStack> stacks;
    for (long long slot = 0; slot < *size; ++slot) {
      const std::optional<std::string_view> item = lines.next();
      if (!item) return false;
      if (*item == "-") {
        stacks.emplace_back();
        continue;
      }
      const std::optional<std::string> text = unescape(*item);
      if (!text) return false;
      // Stacks are parsed against the registry, so whether a text is valid can depend on the items
      // this server knows.
      engine::Result<engine::ItemStack> stack = engine::ItemStack::parse(registry, *text);
      if (!stack) return false;
      stacks.push_back(std::move(*stack));
    }
    inventory.set_list(*list, std::move(stacks));
    inventory.set_width(*list, static_cast<int>(*width));
  }
  return true;
}

}  // namespace

// Builds the text in memory and gives it up as soon as a check finds it longer than max_bytes; the
// count is complete by then and is still returned. The length is checked after each record, so the
// text can pass the limit by about one record before it is dropped.
SerializedRegion serialize_region(const engine::RegionRuns& region,
                                  const engine::Registry& registry, std::size_t max_bytes) {
  // Names get indices in the order the cells first show them.
  std::vector<std::int32_t> index_of(std::size_t{1} << 16, -1);
  std::vector<engine::ContentId> names;
  long long count = 0;
  for (const engine::RegionRun& run : region.runs) {
    // A reference, so the assignment below records the index for later runs. Runs with ids 7, 3, 7
    // give names 7 and 3 and indices 0, 1, 0.
    std::int32_t& name = index_of[run.id];
    if (name < 0) {
      name = static_cast<std::int32_t>(names.size());
      names.push_back(run.id);
    }
    // Cells of "ignore" still get a name and a run, since the runs must cover the whole box; only
    // the count leaves them out.
    if (run.id != engine::content_ignore) count += static_cast<long long>(run.length);
  }

  SerializedRegion out{std::string{}, count};
  std::string& text = *out.text;
  // Resetting out.text destroys the string that text refers to, so nothing may use text once this
  // returns true.
  const auto too_long = [&] {
    if (text.size() <= max_bytes) return false;
    out.text.reset();
    return true;
  };
  text += region_file_word;
  text += ' ';
  append_number(text, region_file_version);
  text += "\nsize ";
  append_offset(text, region.size);
  text += "\nnames ";
  append_number(text, static_cast<long long>(names.size()));
  text += '\n';
  for (const engine::ContentId id : names) {
    append_escaped(text, registry.content_name(id));
    text += '\n';
  }
  if (too_long()) return out;
  text += "runs ";
  append_number(text, static_cast<long long>(region.runs.size()));
  text += '\n';
  // A line holds name index, param1, param2 and length: twelve cells of the first name with param1
  // 15 and param2 0 are written "0 15 0 12".
  for (const engine::RegionRun& run : region.runs) {
    append_number(text, index_of[run.id]);
    text += ' ';
    append_number(text, run.param1);
    text += ' ';
    append_number(text, run.param2);
    text += ' ';
    append_number(text, static_cast<long long>(run.length));
    text += '\n';
    if (too_long()) return out;
  }
  text += "meta ";
  append_number(text, static_cast<long long>(region.meta.size()));
  text += '\n';
  // The parser accepts records only in rising cell order, so this loop and the timer loop must
  // visit the cells in that order.
  for (const auto& [index, meta] : region.meta) {
    append_meta(text, region.offset(index), meta);
    if (too_long()) return out;
  }
  text += "timers ";
  append_number(text, static_cast<long long>(region.timers.size()));
  text += '\n';
  for (const auto& [index, timer] : region.timers) {
    append_offset(text, region.offset(index));
    text += ' ';
    text += engine::num_to_string(timer.timeout);
    text += ' ';
    text += engine::num_to_string(timer.elapsed);
    text += '\n';
    if (too_long()) return out;
  }
  text += "end\n";
  // Called only for its effect of dropping a text that "end" pushed over the limit.
  too_long();
  return out;
}

// Accepts a text only as a whole: the first fault returns nothing, and the partly filled result is
// discarded.
std::optional<RegionText> parse_region_text(std::string_view text, const engine::Registry& registry,
                                            RegionRead read) {
  // Metadata and timers are parsed and checked in both modes and merely not kept here, so a text
  // gets the same verdict whichever mode is asked for.
  const bool keep_meta = read == RegionRead::whole;
  LineReader lines(text);
  RegionText out;

  const std::optional<std::string_view> first = lines.next();
  if (!first) return std::nullopt;
  const auto version = fields_of<2>(*first);
  // The range holds one value, so any other version makes whole return nothing, which compares
  // unequal to the number.
  if (!version || (*version)[0] != region_file_word ||
      whole((*version)[1], region_file_version, region_file_version) != region_file_version) {
    return std::nullopt;
  }

  const std::optional<std::string_view> size_line = lines.next();
  if (!size_line) return std::nullopt;
  const auto size = fields_of<4>(*size_line);
  if (!size || (*size)[0] != "size") return std::nullopt;
  const std::optional<long long> sx = whole((*size)[1], 1, region_file_max_side);
  const std::optional<long long> sy = whole((*size)[2], 1, region_file_max_side);
  const std::optional<long long> sz = whole((*size)[3], 1, region_file_max_side);
  if (!sx || !sy || !sz) return std::nullopt;
  out.size = {*sx, *sy, *sz};
  const long long volume = *sx * *sy * *sz;  // at most 62001^3, well inside 64 bits

  const std::optional<long long> name_count = section(lines, "names", max_names);
  if (!name_count || *name_count < 1) return std::nullopt;
  std::vector<bool> ignored;
  for (long long i = 0; i < *name_count; ++i) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) return std::nullopt;
    std::optional<std::string> name = unescape(*line);
    if (!name || name->empty()) return std::nullopt;
    ignored.push_back(*name == "ignore");
    out.names.push_back(std::move(*name));
  }

  const std::optional<long long> run_count =
      section(lines, "runs", std::numeric_limits<long long>::max());
  // Each run covers at least one cell, so there can be no more runs than cells. Nothing is
  // reserved from this count, so memory grows only with lines actually read.
  if (!run_count || *run_count < 1 || *run_count > volume) return std::nullopt;
  long long covered = 0;
  for (long long i = 0; i < *run_count; ++i) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) return std::nullopt;
    const auto f = fields_of<4>(*line);
    if (!f) return std::nullopt;
    const std::optional<long long> name = whole((*f)[0], 0, *name_count - 1);
    const std::optional<long long> p1 = whole((*f)[1], 0, 255);
    const std::optional<long long> p2 = whole((*f)[2], 0, 255);
    // The upper end is what is left of the box: with 10 of 12 cells covered, a length may be 1 or
    // 2. Once the box is full the range is empty and a further run is refused, and covered can
    // never pass volume.
    const std::optional<long long> length = whole((*f)[3], 1, volume - covered);
    if (!name || !p1 || !p2 || !length) return std::nullopt;
    covered += *length;
    if (!ignored[static_cast<std::size_t>(*name)]) out.count += *length;
    out.runs.push_back({static_cast<std::uint32_t>(*name), static_cast<std::uint8_t>(*p1),
                        static_cast<std::uint8_t>(*p2), *length});
  }
  // Runs that stop short of the box are refused, so later code may take the lengths to add up to
  // the volume.
  if (covered != volume) return std::nullopt;

  const std::optional<long long> meta_count =
      section(lines, "meta", std::numeric_limits<long long>::max());
  if (!meta_count) return std::nullopt;
  // Records come in node order, each cell at most once per section.
  std::size_t next_cell = 0;
  for (long long i = 0; i < *meta_count; ++i) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) return std::nullopt;
    const auto f = fields_of<5>(*line);
    if (!f) return std::nullopt;
    const std::optional<std::size_t> cell = cell_of(first_three(*f), out.size, next_cell);
    const std::optional<long long> fields = whole((*f)[3], 0, std::numeric_limits<int>::max());
    const std::optional<long long> lists = whole((*f)[4], 0, std::numeric_limits<int>::max());
    if (!cell || !fields || !lists) return std::nullopt;
    engine::NodeMeta meta(&registry);
    if (!read_meta_record(lines, registry, *fields, *lists, meta)) return std::nullopt;
    if (keep_meta) out.meta.emplace(*cell, std::move(meta));
    // After cell 21 the next record must be at 22 or later, which refuses both repeats and records
    // out of order.
    next_cell = *cell + 1;
  }

  const std::optional<long long> timer_count =
      section(lines, "timers", std::numeric_limits<long long>::max());
  if (!timer_count) return std::nullopt;
  // Timers start again from the first cell, as a node may have both metadata and a timer.
  next_cell = 0;
  for (long long i = 0; i < *timer_count; ++i) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) return std::nullopt;
    const auto f = fields_of<5>(*line);
    if (!f) return std::nullopt;
    const std::optional<std::size_t> cell = cell_of(first_three(*f), out.size, next_cell);
    const std::optional<double> timeout = time_of((*f)[3]);
    const std::optional<double> elapsed = time_of((*f)[4]);
    if (!cell || !timeout || !elapsed) return std::nullopt;
    if (keep_meta) out.timers.emplace(*cell, engine::NodeTimer{*timeout, *elapsed});
    next_cell = *cell + 1;
  }

  const std::optional<std::string_view> last = lines.next();
  // The closing word shows that the text was not cut off, and at_end refuses anything after it.
  if (!last || *last != "end" || !lines.at_end()) return std::nullopt;
  return out;
}

// The box at origin must already be known to lie within the world, since to_pos expects that.
// Taking the region by value lets the caller move it in, so metadata and timers are handed on
// without a copy.
engine::RegionRuns region_runs(RegionText region, engine::Map& map, const Pos& origin) {
  const Box box = box_at(wide(origin), region.size);
  engine::RegionRuns runs;
  runs.lo = to_pos(box.lo);
  // Both corners are included, hence the added 1: a low x of 10 with side 4 has its high corner at
  // 13, and 13 - 10 + 1 = 4.
  runs.size = to_pos(box.hi) - runs.lo + engine::NodePos{1, 1, 1};
  std::vector<engine::ContentId> ids;
  ids.reserve(region.names.size());
  for (const std::string& name : region.names) {
    // Unknown names keep a content id of their own, as the map keeps them.
    ids.push_back(name == "ignore" ? engine::content_ignore : map.content_id_of(name));
  }
  runs.runs.reserve(region.runs.size());
  for (const RegionRun& run : region.runs) {
    runs.runs.push_back(
        {ids[run.name], run.param1, run.param2, static_cast<std::size_t>(run.length)});
  }
  runs.meta = std::move(region.meta);
  runs.timers = std::move(region.timers);
  return runs;
}

namespace {

SerializedResult serialize(Server& server, const Pos& p1, const Pos& p2) {
  const Box box = box_of(p1, p2);
  // prepare must come before the read, as it loads the box that read_region_runs then goes
  // through.
  if (auto refusal = prepare(server, volume_of(box), {box})) {
    return SerializedResult::failure(*refusal);
  }
  return serialize_region(server.map().read_region_runs(p1, p2, engine::RegionData::with_meta),
                          server.registry());
}

// Parses the complete text and not just its first line, so a damaged body also gives 0 and the
// cost grows with the text.
int version(const Server& server, const std::string& text) {
  return parse_region_text(text, server.registry(), RegionRead::without_meta) ? region_file_version
                                                                              : 0;
}

MovedResult allocate(const Server& server, const Pos& origin, const std::string& text) {
  const std::optional<RegionText> region =
      parse_region_text(text, server.registry(), RegionRead::without_meta);
  if (!region) return MovedResult::failure(invalid_region_file);
  const Box box = box_at(wide(origin), region->size);
  // Checks only the world limit: no volume cap applies and nothing is loaded, so an accepted box
  // may still be refused by deserialize. The check must precede to_pos below.
  if (!within_world(box)) return MovedResult::failure("region outside the world: " + box_text(box));
  return MovedRegion{region->count, to_pos(box.lo), to_pos(box.hi)};
}

CountResult deserialize(Server& server, const Pos& origin, const std::string& text) {
  std::optional<RegionText> region = parse_region_text(text, server.registry());
  if (!region) return CountResult::failure(invalid_region_file);
  const Box box = box_at(wide(origin), region->size);
  if (auto refusal = prepare(server, volume_of(box), {box})) return CountResult::failure(*refusal);
  // Names are resolved in the map only after prepare has passed, and region is moved from here, so
  // its size has to be read before this line. The hook cap comes last and can still refuse, before
  // any cell is written.
  return write_within_hook_cap(server, region_runs(std::move(*region), server.map(), origin));
}

}  // namespace

// The table must already exist, since plotwright_table asserts that it does. Assigning again
// replaces whatever these four members held.
void load_region_file(engine::ScriptEnv& env) {
  PlotwrightTable& table = plotwright_table(env);
  table.serialize = &serialize;
  table.version = &version;
  table.allocate = &allocate;
  table.deserialize = &deserialize;
}

}  // namespace quillanth::plotwright
