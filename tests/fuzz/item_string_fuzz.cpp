// Item strings: a stack read from text is written as text that reads back as the same stack.
#include <cstdint>

#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "fuzz_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built afresh for each input, so nothing carries over between runs. The item and its alias give
  // the parser names it can resolve.
  engine::Registry registry;
  (void)registry.register_craft_item("test:coin", {});
  (void)registry.register_alias("old:coin", "test:coin");
  const engine::Result<engine::ItemStack> stack =
      engine::ItemStack::parse(registry, fuzz::text_of(data, size));
  if (!stack) {
    fuzz::require(!stack.error().empty(), "a refused item string says why");
    return 0;
  }
  const std::string text = stack->to_string();
  // An accepted text may give the empty stack, which has its own rule and skips the round trip.
  if (stack->empty()) {
    fuzz::require(text.empty(), "the empty stack writes as nothing");
    return 0;
  }
  const engine::Result<engine::ItemStack> back = engine::ItemStack::parse(registry, text);
  fuzz::require(back.ok(), "a stack's text reads back");
  // Stacks are compared, not texts, so an input need not be spelt the way to_string writes it.
  fuzz::require(*back == *stack, "it reads back as the same stack");
  return 0;
}
