/*
 * Keeps a table of program names and entry points in registration order; lookups scan it from the
 * front, and a name stays unique because registering it again only swaps its entry.
 */
#include "shared/program_registry.h"

#include <algorithm>

namespace ds {

void ProgramRegistry::Register(std::string_view name, ProgramEntry entry) {
  for (auto& [n, e] : table_) {
    if (n == name) {
      e = entry;
      return;
    }
  }
  table_.emplace_back(std::string(name), entry);
}

ProgramEntry ProgramRegistry::Find(std::string_view name) const {
  auto it =
      std::find_if(table_.begin(), table_.end(), [name](const auto& p) { return p.first == name; });
  return it == table_.end() ? nullptr : it->second;
}

std::vector<std::string> ProgramRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& p : table_) names.push_back(p.first);
  return names;
}

}  // namespace ds
