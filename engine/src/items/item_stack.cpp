/*
 * Turns item piles to and from one line of text and moves items between piles. A pile is a name, a
 * count, a wear and a metadata string; a count that drops to zero or less clears all of them
 * together. Setting or parsing a count bounds it only by `max_count`, while the item's own limit
 * from the registry applies when piles are joined.
 */
#include <algorithm>
#include <cctype>

#include "engine/items.hpp"
#include "engine/registry.hpp"

namespace engine {

namespace {

bool is_space(char c) {
  // A negative char passed to `std::isspace` is undefined behaviour, so bytes above 127 need the
  // cast.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Splits off the first whitespace-separated word; `rest` starts after the whitespace that
// follows it.
std::string_view next_word(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !is_space(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  while (end < rest.size() && is_space(rest[end])) ++end;
  rest.remove_prefix(end);
  return word;
}

// Plain decimal digits only: no sign, no exponent, no hexadecimal, at most `high`.
std::optional<int> read_number(std::string_view word, int low, int high) {
  // Nine digits reach at most 999999999, so the sum below cannot overflow an int; leading zeros
  // count towards the nine.
  if (word.empty() || word.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

ItemStack::ItemStack(std::string name, int count) {
  if (name.empty() || count <= 0) return;
  name_ = std::move(name);
  count_ = std::min(count, max_count);
}

Result<ItemStack> ItemStack::parse(const Registry& registry, std::string_view text) {
  const std::string trimmed = trim(text);
  if (trimmed.empty()) return Result<ItemStack>::failure("Empty item string");
  // `rest` and the words cut from it are views into `trimmed`, which must outlive them.
  std::string_view rest = trimmed;
  const std::string_view name = next_word(rest);

  ItemStack stack(registry.resolve_alias(name), 1);
  if (!rest.empty()) {
    const std::string_view count_word = next_word(rest);
    const std::optional<int> count = read_number(count_word, 1, max_count);
    if (!count) {
      return Result<ItemStack>::failure("Bad count \"" + std::string(count_word) +
                                        "\" in item string \"" + trimmed +
                                        "\" (expected 1 to 65535)");
    }
    stack.count_ = *count;
  }
  if (!rest.empty()) {
    const std::string_view wear_word = next_word(rest);
    const std::optional<int> wear = read_number(wear_word, 0, max_wear);
    if (!wear) {
      return Result<ItemStack>::failure("Bad wear \"" + std::string(wear_word) +
                                        "\" in item string \"" + trimmed +
                                        "\" (expected 0 to 65535)");
    }
    stack.wear_ = *wear;
  }
  // Whatever follows the wear is kept whole, inner spaces included: "pick 1 20 a b" gives the
  // metadata "a b".
  stack.metadata_ = std::string(rest);
  return stack;
}

void ItemStack::set_count(int count) {
  if (count <= 0 || name_.empty()) {
    clear();
    return;
  }
  count_ = std::min(count, max_count);
}

void ItemStack::set_wear(int wear) {
  wear_ = std::clamp(wear, 0, max_wear);
}

void ItemStack::set_metadata(std::string metadata) {
  metadata_ = std::move(metadata);
}

void ItemStack::clear() {
  *this = ItemStack();
}

bool ItemStack::add_wear(int amount, const Registry& registry) {
  if (empty()) return false;
  const ItemDef* def = definition(registry);
  if (def == nullptr || def->kind != ItemKind::tool) return false;
  // Widened first, as a large `amount` could overflow an int.
  const long long worn = static_cast<long long>(wear_) + amount;
  // A tool at exactly `max_wear` survives: 65530 plus 5 stays, plus 6 clears the whole stack. The
  // result is true either way, and a negative amount repairs down to 0.
  if (worn > max_wear) {
    clear();
  } else {
    wear_ = static_cast<int>(std::max(0LL, worn));
  }
  return true;
}

int ItemStack::stack_limit(const Registry& registry) const {
  const ItemDef* def = definition(registry);
  if (def == nullptr) return default_stack_limit;
  if (def->kind == ItemKind::tool) return 1;
  return std::clamp(def->stack_limit, 1, max_count);
}

int ItemStack::free_space(const Registry& registry) const {
  // The count may already exceed the item's limit, and `add` must not move a negative number.
  return std::max(0, stack_limit(registry) - count_);
}

const ItemDef* ItemStack::definition(const Registry& registry) const {
  return registry.find_item(name_);
}

const ToolCaps* ItemStack::tool_caps(const Registry& registry) const {
  const ItemDef* def = definition(registry);
  if (def == nullptr || !def->tool_caps) return nullptr;
  return &*def->tool_caps;
}

ItemStack ItemStack::take(int n) {
  // Copied before the count drops, since taking everything clears the name and metadata too.
  ItemStack taken = peek(n);
  set_count(count_ - taken.count_);
  return taken;
}

ItemStack ItemStack::peek(int n) const {
  if (n <= 0 || empty()) return {};
  ItemStack part = *this;
  part.count_ = std::min(n, count_);
  return part;
}

bool ItemStack::joins(const ItemStack& other) const {
  return name_ == other.name_ && wear_ == other.wear_ && metadata_ == other.metadata_;
}

ItemStack ItemStack::add(const ItemStack& other, const Registry& registry) {
  if (other.empty()) return {};
  if (empty()) {
    *this = other;
    count_ = std::min(other.count_, other.stack_limit(registry));
  } else if (joins(other)) {
    // With a limit of 99, 90 held and 20 offered, 9 move and 11 are returned.
    const int moved = std::min(free_space(registry), other.count_);
    count_ += moved;
    ItemStack leftover = other;
    leftover.set_count(other.count_ - moved);
    return leftover;
  } else {
    return other;
  }
  ItemStack leftover = other;
  // Only the formerly empty stack gets here, so `count_` is exactly what was taken over.
  leftover.set_count(other.count_ - count_);
  return leftover;
}

bool ItemStack::fits(const ItemStack& other, const Registry& registry) const {
  ItemStack copy = *this;
  return copy.add(other, registry).empty();
}

std::string ItemStack::to_string() const {
  if (empty()) return {};
  std::string text = name_;
  const bool with_meta = !metadata_.empty();
  // Fields are read back by position, so metadata forces out count and wear even at their
  // defaults: "pick 1 0 abc".
  const bool with_wear = wear_ != 0 || with_meta;
  if (count_ != 1 || with_wear) text += " " + std::to_string(count_);
  if (with_wear) text += " " + std::to_string(wear_);
  if (with_meta) text += " " + metadata_;
  return text;
}

}  // namespace engine
