/*
 * Hands a node's three list names to the transport function found in the script globals, looked up
 * afresh on each call, so a function defined after a node's call is not used for that node.
 */
#include "tinkerloom2/transport.hpp"

#include <string>

#include "engine/value.hpp"

namespace quillanth::crafting {

void register_transport_container(const CraftingMod& mod, std::string_view node,
                                  const ContainerLists& lists) {
  const engine::Value* transport = mod.env.globals().get<engine::Value>("item_transport");
  if (transport == nullptr || !transport->is_table()) return;
  // A table without this key fails the function test below and ends the call quietly.
  const engine::Value& register_container = (*transport)["register_container"];
  if (!register_container.is_function()) return;
  engine::Table relations;
  relations.set("top", std::string(lists.top));
  relations.set("bottom", std::string(lists.bottom));
  relations.set("side", std::string(lists.side));
  register_container.call({std::string(node), relations});
}

}  // namespace quillanth::crafting
