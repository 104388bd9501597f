/*
 * Maps classes to single windows and list kinds to factories, and tells OnChanged after each
 * registration. Windows are held as plain pointers and given up through Release.
 */
#include "windows/frame/host/core/WindowRegistry.h"

void TWindowRegistry::SetWindow(const std::string& Class, ILayoutWindow* Window) {
  bool Known = false;
  for (auto& [C, W] : FWindows)
    if (C == Class) {
      // A null Window keeps the entry, but lookups then answer as for an unknown class.
      W = Window;
      Known = true;
      break;
    }
  if (!Known) FWindows.emplace_back(Class, Window);
  if (OnChanged) OnChanged();
}

bool TWindowRegistry::HasFactory(TWindowList L) const { return bool(FFactories[static_cast<size_t>(L)]); }

ILayoutWindow* TWindowRegistry::Window(const std::string& Class) const {
  for (const auto& [C, W] : FWindows)
    if (C == Class) return W;
  return nullptr;
}

void TWindowRegistry::SetFactory(TWindowList L, TFactory Factory) {
  FFactories[static_cast<size_t>(L)] = std::move(Factory);
  if (OnChanged) OnChanged();
}

ILayoutWindow* TWindowRegistry::Create(TWindowList L, int32_t Tag) const {
  const TFactory& F = FFactories[static_cast<size_t>(L)];
  // The new window is only returned; putting it into the list is left to the caller.
  return F ? F(Tag) : nullptr;
}

void TWindowRegistry::ReleaseList(TWindowList L) {
  std::vector<ILayoutWindow*> Windows;
  // Emptied first, so a Release that reaches the list cannot disturb this loop.
  Windows.swap(List(L));
  for (ILayoutWindow* W : Windows)
    if (W) W->Release();
}
