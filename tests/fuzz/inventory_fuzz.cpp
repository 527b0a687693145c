// Stored inventories: bytes the decoder accepts give lists that encode and decode back equal;
// bytes it refuses leave the inventory it was given as it was.
#include <cstdint>

#include "engine/items.hpp"
#include "engine/registry.hpp"
#include "engine/storage.hpp"
#include "fuzz_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Registry registry;
  (void)registry.register_craft_item("test:coin", {});
  engine::Inventory inventory(&registry);
  inventory.set_size("main", 2);
  (void)inventory.set_stack("main", 1, engine::ItemStack("test:coin", 3));
  const engine::Inventory before = inventory;

  if (!engine::decode_inventory(fuzz::text_of(data, size), inventory)) {
    fuzz::require(inventory == before, "a refused inventory changes nothing");
    return 0;
  }
  const std::string bytes = engine::encode_inventory(inventory);
  engine::Inventory back(&registry);
  fuzz::require(engine::decode_inventory(bytes, back).ok(), "an encoded inventory decodes");
  fuzz::require(back == inventory, "it decodes equal");
  fuzz::require(engine::encode_inventory(back) == bytes, "it encodes to the same bytes");
  return 0;
}
