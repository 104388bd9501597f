#include "app/layout/Openers.h"

ITrackMapControls* MapControlsOf(ILayoutWindow* Window) { return Window ? Window->MapControls() : nullptr; }

const std::vector<TBestMapKind>& BestMapKinds() {
  static const std::vector<TBestMapKind> Kinds = {
      {"BestLap", "Best Lap Map - Car #", "Vs. Best Lap", true, true, true, {"Show OverTake", "Display Type"}},
      {"BestSplits",
       "Best Splits Map - Car #",
       "Vs. Best Splits",
       true,
       true,
       true,
       {"Display Type", "Set Caution Speed", "Spacing"}},
      {"BestRollingLap",
       "Best Rolling Lap Map - Car #",
       "Vs. Best Rolling Lap",
       false,
       false,
       false,
       {"Show OverTake", "Display Type", "Set Caution Speed", "Spacing"}},
  };
  return Kinds;
}

const TBestMapKind* FindBestMap(const std::string& Class) {
  for (const TBestMapKind& K : BestMapKinds())
    if (Class == K.Class) return &K;
  return nullptr;
}

namespace {

// The items no best-time map shows.
const char* const kCommonHidden[] = {"UnDock",       "Set Cars",      "Hide Pit Cars", "Hide Car",
                                     "Hide Inactive", "Unstick Cars", "Highlight Car", "Track Status",
                                     "Refresh Interval", "Hide All Cars"};

ILayoutWindow* NewBestMap(TWindowRegistry& R, const TBestMapKind& K, const TOpenerActions& A) {
  ILayoutWindow* W = A.NewTrackMap ? A.NewTrackMap() : nullptr;
  if (!W) return nullptr;
  R.SetWindow(K.Class, W);
  ITrackMapControls* C = W->MapControls();
  if (C && K.StopTimer) C->StopDisplayTimer();
  // The caption names the team car of this moment and is not updated later.
  if (C) C->SetCaption(K.CaptionPrefix + (A.TeamCarText ? A.TeamCarText() : std::string()));
  W->SetName(K.Class);
  if (!C) return W;
  C->FormCreate();
  for (const char* Type : {"Default", "Vs. Best Lap", "Vs. Best Splits"})
    C->CheckItem(Type, std::string(Type) == K.DisplayType);
  if (std::string(K.DisplayType) == "Vs. Best Rolling Lap") C->CheckItem(K.DisplayType, true);
  C->CheckItem("Hide All Cars", true);
  for (const char* Item : kCommonHidden) C->HideItem(Item);
  for (const char* Item : K.Hidden) C->HideItem(Item);
  C->HideTexts();
  C->UpdateMenuItems();
  return W;
}

}  // namespace

ILayoutWindow* ShowBestTimeMap(TWindowRegistry& R, const std::string& Class, bool FromMenu, const TOpenerActions& A) {
  const TBestMapKind* K = FindBestMap(Class);
  if (!K) return nullptr;
  ILayoutWindow* W = R.Window(Class);
  const bool Created = !W;
  if (Created) {
    W = NewBestMap(R, *K, A);
    if (!W) return nullptr;
  }
  // A new best-lap map is shown only as this call asks, whatever its saved
  // settings showed; one shown at once is not closed first (a window hidden
  // and shown again in one go can be left unframed by the manager).
  const bool CloseNew = Created && Class == "BestLap";
  ITrackMapControls* C = W->MapControls();
  // The best-lap map keeps its display type at every call.
  if (C && Class == "BestLap" && !Created) {
    C->CheckItem("Vs. Best Lap", true);
    C->HideItem("Display Type");
  }
  if (W->Docked()) {
    if (CloseNew) W->Close();
    if (A.BringUp) A.BringUp(*W);
  } else if (FromMenu) {
    if (K->ToggleFromMenu && W->Visible() && !CloseNew)
      W->Close();
    else
      W->Show();
  } else if (K->VisibleFromFile) {
    if (A.MainFileVisible && A.MainFileVisible(Class))
      W->Show();
    else
      W->Close();
  } else if (CloseNew) {
    W->Close();
  }
  if (C) C->HideTexts();
  return W;
}

ILayoutWindow* EnableTrackMap(TWindowRegistry& R, const TOpenerActions& A) {
  ILayoutWindow* W = R.Window("PrimaryTrackMap");
  if (!W) {
    W = A.NewTrackMap ? A.NewTrackMap() : nullptr;
    if (!W) return nullptr;
    R.SetWindow("PrimaryTrackMap", W);
    if (ITrackMapControls* C = W->MapControls()) C->FormCreate();
  }
  if (ITrackMapControls* C = W->MapControls()) {
    // At start-up the map is not shown yet, so it draws into the main window.
    C->DrawIntoOwnImage(C->DrawsIntoOwnImage() && W->Visible());
    C->HideItem("Hide Borders");
    C->FormResize();
  }
  return W;
}

int32_t AddListWindow(TWindowRegistry& R, TWindowList List) {
  auto& Windows = R.List(List);
  for (size_t I = 0; I < Windows.size(); ++I) {
    const int32_t Slot = static_cast<int32_t>(I);
    if (!Windows[I]) {
      // An empty slot takes a new window.
      ILayoutWindow* W = R.Create(List, Slot);
      if (!W) return -1;
      R.List(List)[I] = W;
      W->SetTag(Slot);
      return Slot;
    }
    if (!Windows[I]->Visible()) {
      Windows[I]->SetTag(Slot);
      return Slot;
    }
  }
  const int32_t Slot = static_cast<int32_t>(Windows.size());
  ILayoutWindow* W = R.Create(List, Slot);
  if (!W) return -1;
  R.List(List).push_back(W);
  W->SetTag(Slot);
  return Slot;
}
