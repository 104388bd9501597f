/*
 * Stores the families' descriptors in registration order and answers who owns a class or menu item
 * by linear search. Lookups return pointers into the list, so a later Add may invalidate them.
 * Programs can queue further module makers in a separate list.
 */
#include "windows/frame/host/core/WindowModule.h"

#include <algorithm>

void TWindowModules::Add(TWindowModule Module) {
  // A family registers once; a second descriptor of the same name replaces the first.
  for (TWindowModule& M : FModules)
    if (M.Name == Module.Name) {
      // Assigning in place keeps the family's position, and so its turn in loops over the modules.
      M = std::move(Module);
      return;
    }
  FModules.push_back(std::move(Module));
}

const TWindowModule* TWindowModules::Find(const std::string& Name) const {
  for (const TWindowModule& M : FModules)
    if (M.Name == Name) return &M;
  return nullptr;
}

const TWindowModule* TWindowModules::OwnerOfClass(const std::string& Class) const {
  // An empty class has no owner, even if a descriptor lists an empty string.
  if (Class.empty()) return nullptr;
  for (const TWindowModule& M : FModules)
    if (std::find(M.Classes.begin(), M.Classes.end(), Class) != M.Classes.end()) return &M;
  return nullptr;
}

const TWindowModule* TWindowModules::OwnerOfItem(const std::string& Item) const {
  if (Item.empty()) return nullptr;
  for (const TWindowModule& M : FModules)
    if (std::find(M.ToggleItems.begin(), M.ToggleItems.end(), Item) != M.ToggleItems.end()) return &M;
  return nullptr;
}

bool TWindowModules::Joins(TModuleRefresh Group) const {
  for (const TWindowModule& M : FModules)
    if (std::find(M.Refresh.begin(), M.Refresh.end(), Group) != M.Refresh.end()) return true;
  return false;
}

std::vector<std::function<TWindowModule()>>& ProgramWindowModules() {
  // Built on the first call, so static initialisers in other sources can already append to it.
  static std::vector<std::function<TWindowModule()>> Modules;
  return Modules;
}
