/*
 * Matches providers with users by type, whichever comes first. Provided services are stacked,
 * waiting users are called as each provider arrives, and listeners hear of the change last.
 */
#include "windows/frame/host/core/ServicePool.h"

#include <algorithm>

void TServicePool::AddListener(std::function<void()> Changed) {
  if (Changed) FListeners.push_back(std::move(Changed));
}

void TServicePool::Add(std::type_index Type, void* Service) {
  if (!Service) return;
  FEntries.push_back({Type, Service});
  // A waiting user may wait for another service in its run: the list is
  // walked by index over the users there were before.
  const size_t Count = FWaiting.size();
  for (size_t I = 0; I < Count; ++I)
    if (FWaiting[I].Type == Type) {
      // Run is copied because the call may append to FWaiting and move its elements.
      const std::function<void(void*)> Run = FWaiting[I].Run;
      Run(Service);
    }
  Changed();
}

void TServicePool::Remove(std::type_index Type, void* Service) {
  const auto It = std::find_if(FEntries.rbegin(), FEntries.rend(),
                               [&](const TEntry& E) { return E.Type == Type && E.Service == Service; });
  if (It == FEntries.rend()) return;
  // A reverse iterator's base is one element further on: for index 2, next(It).base() gives index
  // 2 again.
  FEntries.erase(std::next(It).base());
  Changed();
}

void* TServicePool::Get(std::type_index Type) const {
  for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It)
    if (It->Type == Type) return It->Service;
  return nullptr;
}

void TServicePool::Changed() {
  // With the copy, a listener added during the calls first runs at the next change.
  const std::vector<std::function<void()>> Listeners = FListeners;
  for (const auto& L : Listeners) L();
}
