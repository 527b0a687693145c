// Block records: a record the decoder accepts encodes to one that decodes again and encodes to
// the same bytes, so what a save writes back from a loaded block is what it loaded.
#include <cstdint>

#include "engine/registry.hpp"
#include "engine/storage.hpp"
#include "fuzz_kit.hpp"

namespace {

std::string encode(const engine::BlockRecord& record, const engine::Registry& registry) {
  return engine::encode_block_record(record.block ? &*record.block : nullptr, record.stored_at,
                                     record.objects, registry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Registry registry;
  (void)registry.register_node("test:stone", {});
  (void)registry.register_alias("old:stone", "test:stone");
  const engine::Result<engine::BlockRecord> record =
      engine::decode_block_record(fuzz::text_of(data, size), registry);
  if (!record) {
    fuzz::require(!record.error().empty(), "a refused record says why");
    return 0;
  }
  const std::string bytes = encode(*record, registry);
  const engine::Result<engine::BlockRecord> back = engine::decode_block_record(bytes, registry);
  fuzz::require(back.ok(), "an encoded record decodes");
  fuzz::require(encode(*back, registry) == bytes, "it decodes to what it was encoded from");
  fuzz::require(back->objects == record->objects, "its objects come back as they were");
  return 0;
}
