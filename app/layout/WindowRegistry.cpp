/*
 * Restores, saves, floats and closes the analysis windows through ILayoutWindow, with
 * TWindowRegistry holding the state the walks share. A table of single-copy kinds drives the first
 * part of a load, while multi-copy windows live in lists whose index serves as the tag. A load
 * empties its lists, compares what the ini wants with what is visible, and asks the main window
 * through callbacks to toggle the difference. A save goes the other way: it writes the sections
 * and also the counts from which the next load sizes its lists.
 */
#include "app/layout/WindowRegistry.h"

#include <algorithm>
#include <exception>

#include "app/layout/Openers.h"
#include "platform/ini/IniFile.h"

// Row order is part of the behaviour: LoadTemplateWindows stops at the first NotInLoad row, so a
// kind that a load must handle has to stand above PrimaryTrackMap. A row with any other rule
// placed below it would never be reached.
const std::vector<TWindowKind>& SingleWindowKinds() {
  using R = TLoadRule;
  // Built on the first call and kept for the life of the program, so pointers into it, such as
  // those FindWindowKind returns, stay valid.
  static const std::vector<TWindowKind> Kinds = {
      {"TF1", "F1", "mnuFastestSplits", R::ToggleReload},
      {"TF2", "F2", "mnuTrapSpeeds", R::ToggleReload},
      {"TF3", "F3", "mnuLapTimes", R::ToggleReload},
      {"TF4", "F4", "mnuFastestLaps", R::ToggleReload},
      {"TfrmLineChart", "frmLineChart", "mnuLineChart", R::FloatToggleReload},
      {"TfrmFlagTimes", "frmFlagTimes", "mnuFlagTimes", R::FloatToggleReload},
      {"TfrmLapChartGraph", "frmLapChartGraph", "", R::LapChartGraph},
      {"TfrmLapChart", "frmLapChart", "mnuLapChart", R::FloatToggleReload},
      {"TfrmDriveTimesReport", "frmDriveTimesReport", "mnuDriveTimes", R::FloatToggleReload},
      {"TfrmTimeLineAudit", "frmTimeLineAudit", "mnuLineAudit", R::FloatToggleReload},
      {"TfrmDriverPerformance", "frmDriverPerformance", "mnuDriverPerformanceReport", R::FloatToggleReload},
      {"TfrmStintReport", "frmStintReport", "mnuStintReport", R::FloatToggleReload},
      {"TfrmLegend", "frmLegend", "", R::AlwaysShow},
      {"TfrmPostPitCar", "frmPostPitCar", "", R::AlwaysShow},
      {"TfrmPitWindows", "frmPitWindows", "mnuPitWindows", R::FloatToggleReload},
      {"TfrmPitStopAnalysis", "frmPitStopAnalysis", "mnuPitStopAnalysis", R::FloatToggleReload},
      {"TfrmPitLaneMonitor", "frmPitLaneMonitor", "mnuPitLaneMonitor", R::FloatToggleReload},
      // Steps of their own in a template load.
      {"PrimaryTrackMap", "TrackMap", "", R::NotInLoad},
      {"BestLap", "BestLap", "mnuBestLapMap", R::NotInLoad},
      {"BestSplits", "BestSplits", "mnuFastestSplitsMap", R::NotInLoad},
      {"BestRollingLap", "BestRollingLap", "mnuBestRollingLapMap", R::NotInLoad},
      {"TfrmRunningOrder", "frmRunningOrder", "mnuRunningOrder", R::NotInLoad},
      {"TfrmLinearMap", "frmLinearMap", "mnuLinearMap", R::NotInLoad},
      // Windows the save, "Undock All" or "Close All Popups" reach.
      {"TF7", "F7", "", R::NotInLoad},
      {"TfrmTimeCard", "frmTimeCard", "", R::NotInLoad},
      {"TfrmReplayRemote", "frmReplayRemote", "", R::NotInLoad},
      {"TfrmQuickPrint", "frmQuickPrint", "", R::NotInLoad},
      {"TfrmImport", "frmImport", "", R::NotInLoad},
      {"TfrmWindowManager", "frmWindowManager", "", R::NotInLoad},
      {"TfrmExcelInterface", "frmExcelInterface", "", R::NotInLoad},
      {"TfrmSetup", "frmSetup", "", R::NotInLoad},
      {"TfrmDockHost", "frmDockHost", "", R::NotInLoad},
      {"TfrmAlert", "frmAlert", "", R::NotInLoad},
      // "Table" shows and hides it; only its creation reads its settings.
      {"TfrmTelemetryTable", "frmTelemetryTable", "mnuTelemetryTable", R::NotInLoad},
  };
  return Kinds;
}

// Linear search by exact class name; an unknown class gives null, so callers must test the result.
const TWindowKind* FindWindowKind(const std::string& Class) {
  for (const TWindowKind& K : SingleWindowKinds())
    if (K.Class == Class) return &K;
  return nullptr;
}

// The empty item is refused first because several rows have an empty ToggleItem; without that test
// "" would answer with TfrmLapChartGraph, the first such row. Classes that begin with "Best" are
// passed over, so "mnuBestLapMap" gives "" although a row carries it.
std::string ToggledClass(const std::string& Item) {
  if (Item.empty()) return {};
  for (const TWindowKind& K : SingleWindowKinds())
    if (K.ToggleItem == Item && K.Class.rfind("Best", 0) != 0) return K.Class;
  return {};
}

namespace {

// Either flag is enough. A section or key that is missing reads as false, so a template that says
// nothing about a window does not want it.
bool Wanted(const IniFile& Ini, const std::string& Section) {
  return Ini.ReadBool(Section, "Visible", false) || Ini.ReadBool(Section, "Docked", false);
}

// Calling an empty std::function throws, so an unset callback is tested for here and skipped.
void Call(const std::function<void(const std::string&)>& F, const std::string& Arg) {
  if (F) F(Arg);
}

// A hidden window keeps its docked state; only one that is both visible and docked is floated.
void FloatWhenDocked(ILayoutWindow& W) {
  if (W.Visible() && W.Docked()) W.Undock();
}

// Brings one single-copy window into the state the file asks for. It acts only on a difference
// between wanted and visible, and the row's rule decides how.
void LoadSingle(TWindowRegistry& R, const TWindowKind& K, const IniFile& Ini, const std::string& FileName,
                const TLayoutActions& A) {
  ILayoutWindow* W = R.Window(K.Class);
  if (!W) {
    // A window made on first use that the file shows (open at the last
    // save): its toggle makes and shows it, then it reads its section.
    if (K.Load == TLoadRule::FloatToggleReload && !K.ToggleItem.empty() && Wanted(Ini, K.Section)) {
      // The toggle is expected to create and register the window, hence the second lookup. If it
      // did not, W stays null and nothing is read.
      Call(A.Toggle, K.ToggleItem);
      W = R.Window(K.Class);
      if (W && W->Visible()) W->LoadSettings(Ini, K.Section, FileName);
    }
    // Kinds with another rule, or not wanted by the file, are left uncreated.
    return;
  }
  // A window already in the wanted state is left alone, and its section is not read again: one
  // that is visible and wanted keeps the settings it has.
  if (Wanted(Ini, K.Section) == W->Visible()) return;
  switch (K.Load) {
    // These windows read their section after the toggle in both directions, even when it has just
    // hidden them.
    case TLoadRule::ToggleReload:
      Call(A.Toggle, K.ToggleItem);
      W->LoadSettings(Ini, K.Section, FileName);
      break;
    case TLoadRule::FloatToggleReload:
    case TLoadRule::LapChartGraph:
      FloatWhenDocked(*W);
      // The lap chart graph has no toggle item, so this step leaves it as visible as it was;
      // showing it is left to ShowLapChartGraph. For the others the toggle may have hidden the
      // window, and then its section is not read.
      if (!K.ToggleItem.empty()) Call(A.Toggle, K.ToggleItem);
      // The stint report reads its own default file.
      if (W->Visible()) W->LoadSettings(Ini, K.Section, K.Class == "TfrmStintReport" ? std::string() : FileName);
      break;
    // This rule has no hiding branch: a difference in either direction ends in Show.
    case TLoadRule::AlwaysShow:
      W->Show();
      break;
    case TLoadRule::NotInLoad:
      break;
  }
}

// The lap chart graph once more: a template only shows it.
void ShowLapChartGraph(TWindowRegistry& R, const IniFile& Ini, const TLayoutActions& A) {
  ILayoutWindow* W = R.Window("TfrmLapChartGraph");
  // Looks at the state LoadSingle left behind, since the graph's own row comes earlier in the
  // table.
  if (!W || Wanted(Ini, "frmLapChartGraph") == W->Visible()) return;
  FloatWhenDocked(*W);
  W->Show();
  // A graph that was hidden while docked was not floated above, so after Show it can still be
  // docked, and its tab must be brought forward to be seen.
  if (W->Docked() && A.BringUp) A.BringUp(*W);
}

}  // namespace

// Slot, tag, name and section number are always the same index. With two visible scoreboards and
// none hidden, the factory is asked for number 2, and the window becomes "F7_2" and reads
// "TimingWindow_2".
int32_t OpenTimingWindow(TWindowRegistry& R, const IniFile& Settings, const std::function<void(ILayoutWindow&)>& Prepare) {
  auto& Boards = R.List(TWindowList::Scoreboards);
  int32_t Slot = -1;
  for (size_t I = 0; I < Boards.size(); ++I)
    if (Boards[I] && !Boards[I]->Visible()) {
      Slot = static_cast<int32_t>(I);
      break;
    }
  if (Slot < 0) {
    // The new window's slot is the list's present size. When the factory gives null the list is
    // left as it was.
    ILayoutWindow* W = R.Create(TWindowList::Scoreboards, static_cast<int32_t>(Boards.size()));
    if (!W) return -1;
    Boards.push_back(W);
    Slot = static_cast<int32_t>(Boards.size()) - 1;
  }
  ILayoutWindow& W = *Boards[static_cast<size_t>(Slot)];
  W.SetTag(Slot);
  W.SetName("F7_" + std::to_string(Slot));
  if (Prepare) Prepare(W);
  W.Show();
  // Read after Show, so what the section holds is applied to a window that is already prepared and
  // visible.
  W.LoadSettings(Settings, "TimingWindow_" + std::to_string(Slot), Settings.FileName());
  return Slot;
}

// Works in a fixed order: lists released, table rows, scoreboards, clocks, maps, running order,
// graphs, linear map. Releasing first matters because OpenTimingWindow would otherwise reuse or
// append to the old scoreboards.
void LoadTemplateWindows(TWindowRegistry& R, const IniFile& Ini, const std::string& FileName, const TLayoutActions& A) {
  // The multi-copy windows go; their numbering restarts at 0.
  for (TWindowList L : {TWindowList::Scoreboards, TWindowList::Clocks, TWindowList::Maps, TWindowList::Graphs})
    R.ReleaseList(L);
  // Single-copy windows in table order; the lap chart graph is looked at twice.
  for (const TWindowKind& K : SingleWindowKinds()) {
    if (K.Load == TLoadRule::NotInLoad) break;
    if (K.Class == "TfrmPostPitCar") ShowLapChartGraph(R, Ini, A);
    LoadSingle(R, K, Ini, FileName, A);
  }
  // Scoreboards; one that fails to open does not stop the others.
  const int32_t Boards = Ini.ReadInteger("Application", "TimingWindows", 0);
  for (int32_t I = 0; I < Boards; ++I) {
    try {
      if (A.SaveResultsColumns) A.SaveResultsColumns();
      // The number of scoreboards comes from Ini, but their sections come from the callback's file
      // when one is set.
      OpenTimingWindow(R, A.ScoreboardSettings ? A.ScoreboardSettings() : Ini, A.PrepareScoreboard);
    } catch (const std::exception&) {
    }
  }
  // Clock windows: a slot without a section stays empty.
  auto& Clocks = R.List(TWindowList::Clocks);
  // The count is held at 0 or above before the cast; a value of -1 would otherwise become an
  // enormous size.
  Clocks.assign(static_cast<size_t>(std::max(0, Ini.ReadInteger("Clock", "Number", 0))), nullptr);
  for (size_t I = 0; I < Clocks.size(); ++I) {
    const std::string Section = "Clock_" + std::to_string(I);
    // Slots keep their numbers across gaps: with a count of 3 and no "Clock_1", the clocks hold
    // tags 0 and 2, and slot 1 stays null. Code that walks the list must therefore expect nulls.
    if (!Ini.SectionExists(Section)) continue;
    Clocks[I] = R.Create(TWindowList::Clocks, static_cast<int32_t>(I));
    if (!Clocks[I]) continue;
    Clocks[I]->SetTag(static_cast<int32_t>(I));
    Clocks[I]->Show();
    Clocks[I]->LoadSettings(Ini, Section, FileName);
  }
  // Maps, when the primary map exists.
  if (ILayoutWindow* Primary = R.Window("PrimaryTrackMap")) {
    Primary->LoadSettings(Ini, "TrackMap", FileName);
    auto& Maps = R.List(TWindowList::Maps);
    // Slot i holds the window of tag i; one that cannot be made leaves its slot empty.
    Maps.assign(static_cast<size_t>(std::max(0, Ini.ReadInteger("Application", "Maps", 0))), nullptr);
    for (int32_t I = 0; I < static_cast<int32_t>(Maps.size()); ++I) {
      ILayoutWindow* M = R.Create(TWindowList::Maps, I);
      if (!M) continue;
      Maps[static_cast<size_t>(I)] = M;
      M->SetTag(I);
      // The section is the window's own name, so the factory must already have given it one.
      M->LoadSettings(Ini, M->Name(), FileName);
      // Asked after the section is read, so that any docking done while reading it counts.
      if (M->Docked()) {
        if (A.BringUp) A.BringUp(*M);
      } else {
        M->Show();
      }
      if (ITrackMapControls* C = M->MapControls()) C->BuildMapLabels();
    }
    for (const char* Best : {"BestLap", "BestSplits", "BestRollingLap"}) {
      ILayoutWindow* M = R.Window(Best);
      // A missing best-time map is requested even when the file does not want it. An existing one
      // is requested only when its visibility differs.
      if ((!M || Wanted(Ini, Best) != M->Visible()) && A.ShowBestMap) A.ShowBestMap(Best);
      // Looked up again because the callback may have created the map; its section is read whether
      // or not anything changed.
      if ((M = R.Window(Best))) M->LoadSettings(Ini, Best, FileName);
    }
  }
  // Running order: toggled, its settings not read again.
  if (ILayoutWindow* W = R.Window("TfrmRunningOrder"); W && Wanted(Ini, "frmRunningOrder") != W->Visible())
    Call(A.Toggle, "mnuRunningOrder");
  // Graph windows.
  auto& Graphs = R.List(TWindowList::Graphs);
  Graphs.assign(static_cast<size_t>(std::max(0, Ini.ReadInteger("Application", "Graphs", 0))), nullptr);
  for (int32_t I = 0; I < static_cast<int32_t>(Graphs.size()); ++I) {
    ILayoutWindow* G = R.Create(TWindowList::Graphs, I);
    if (!G) continue;
    Graphs[static_cast<size_t>(I)] = G;
    G->SetTag(I);
    G->Show();
    G->LoadSettings(Ini, G->Name(), FileName);
  }
  // Linear map.
  if (ILayoutWindow* W = R.Window("TfrmLinearMap"); W && Wanted(Ini, "frmLinearMap") != W->Visible()) {
    // Floated before the toggle, while the window is still visible; the section is read only if
    // the toggle leaves it shown.
    FloatWhenDocked(*W);
    Call(A.Toggle, "mnuLinearMap");
    if (W->Visible()) W->LoadSettings(Ini, "frmLinearMap", FileName);
  }
}

namespace {

// A window that writes its section into the named file at once: what it
// wrote there replaces the section in Ini (a window that writes into Ini
// leaves the file's section as it was, and Ini keeps what it wrote).
void SaveThroughFile(ILayoutWindow& W, IniFile& Ini, const std::string& Section, const std::string& FileName) {
  // Opens the file anew on each call, so the second reading sees what the window wrote in between.
  auto OnDisk = [&] { return IniFile(FileName).ReadSectionValues(Section); };
  const auto Before = FileName.empty() ? decltype(OnDisk()){} : OnDisk();
  W.SaveSettings(Ini, Section, FileName);
  if (FileName.empty()) return;
  const auto After = OnDisk();
  // An unchanged section on disk means there is nothing to bring over, and whatever the window put
  // into Ini stands.
  if (After == Before) return;
  // Erased first so that keys missing from the file do not survive. If Ini holds A=1 and B=2 and
  // the file now holds only A=5, Ini ends with A=5 alone.
  Ini.EraseSection(Section);
  for (const auto& [K, V] : After) Ini.WriteString(Section, K, V);
}

}  // namespace

// Writes into Ini only the windows that exist; unregistered classes and empty slots are skipped.
// Each count written is the number of windows saved, not the length of the list.
void SaveTemplateWindows(TWindowRegistry& R, IniFile& Ini, const std::string& FileName, const TLayoutActions& A) {
  struct TSaveStep {
    const char* Class;
    const char* Section;
    const char* Caption;
  };
  static const TSaveStep Steps[] = {
      {"PrimaryTrackMap", "TrackMap", " Primary Map,"},
      {"BestLap", "BestLap", " BestLap Map,"},
      {"BestSplits", "BestSplits", " BestSplits Map."},
      {"BestRollingLap", "BestRollingLap", " BestRollingLap Map."},
      {"TfrmLinearMap", "frmLinearMap", " Linear Map,"},
      {"TfrmPitStopAnalysis", "frmPitStopAnalysis", " Saving Pit Stop Analysis Settings."},
      {"TfrmStintReport", "frmStintReport", ""},
      {"TF1", "F1", ""},
      {"TF2", "F2", ""},
      {"TF3", "F3", ""},
      {"TF4", "F4", ""},
      {"TF7", "F7", " Saving Scoreboard Settings."},
      {"TfrmLapChart", "frmLapChart", " Saving LapChart Settings."},
      {"TfrmRunningOrder", "frmRunningOrder", " Saving RunningOrder Settings."},
      {"TfrmPitWindows", "frmPitWindows", ""},
      {"TfrmPitLaneMonitor", "frmPitLaneMonitor", ""},
      {"TfrmTimeCard", "frmTimeCard", ""},
      {"TfrmLapChartGraph", "frmLapChartGraph", ""},
      {"TfrmLineChart", "frmLineChart", ""},
      {"TfrmDriveTimesReport", "frmDriveTimesReport", ""},
      {"TfrmDriverPerformance", "frmDriverPerformance", ""},
      {"TfrmLegend", "frmLegend", ""},
      {"TfrmPostPitCar", "frmPostPitCar", ""},
  };
  for (const TSaveStep& S : Steps) {
    ILayoutWindow* W = R.Window(S.Class);
    if (!W) continue;
    if (*S.Caption) Call(A.Caption, S.Caption);
    // Compared as std::string because == on two char pointers would compare addresses, not text.
    if (std::string(S.Class) == "TfrmStintReport")
      SaveThroughFile(*W, Ini, S.Section, FileName);
    else
      W->SaveSettings(Ini, S.Section, FileName);
  }
  // Graph windows: the list is read afresh for each slot.
  int32_t Graphs = 0;
  for (size_t I = 0; I < R.List(TWindowList::Graphs).size(); ++I)
    if (ILayoutWindow* G = R.List(TWindowList::Graphs)[I]) {
      G->SaveSettings(Ini, G->Name(), FileName);
      ++Graphs;
    }
  Ini.WriteInteger("Application", "Graphs", Graphs);
  // Visible scoreboards, numbered again from 0.
  int32_t Boards = 0;
  // Numbers are handed out only to open scoreboards: of three with the middle one closed, the
  // first and third become "TimingWindow_0" and "TimingWindow_1", and the count is 2. Their tags
  // are not changed.
  for (ILayoutWindow* W : R.List(TWindowList::Scoreboards))
    if (W && W->Open()) W->SaveSettings(Ini, "TimingWindow_" + std::to_string(Boards++), FileName);
  Ini.WriteInteger("Application", "TimingWindows", Boards);
  if (ILayoutWindow* W = R.Window("TfrmFlagTimes")) SaveThroughFile(*W, Ini, "frmFlagTimes", FileName);
  int32_t Clocks = 0;
  for (ILayoutWindow* W : R.List(TWindowList::Clocks))
    if (W && W->Open()) {
      // Unlike the scoreboards, a clock also takes its new number as its tag, before it saves, so
      // tag and section agree.
      W->SetTag(Clocks);
      W->SaveSettings(Ini, "Clock_" + std::to_string(Clocks++), FileName);
    }
  // Sections with higher numbers from an earlier save are not erased here; the load ignores them
  // because it stops at this count.
  Ini.WriteInteger("Clock", "Number", Clocks);
  int32_t Maps = 0;
  for (ILayoutWindow* W : R.List(TWindowList::Maps))
    if (W && W->Open()) {
      W->SaveSettings(Ini, W->Name(), FileName);
      ++Maps;
    }
  Ini.WriteInteger("Application", "Maps", Maps);
}

void UndockAllWindows(TWindowRegistry& R) {
  // Takes null, so empty slots and unregistered classes need no test of their own. Unlike
  // FloatWhenDocked it also floats docked windows that are hidden.
  auto Float = [](ILayoutWindow* W) {
    if (W && W->Docked()) W->Undock();
  };
  // Undock must not add or remove entries in the list being walked, or the loop's iterators would
  // become invalid.
  for (TWindowList L : {TWindowList::Scoreboards, TWindowList::TimeCards, TWindowList::Maps, TWindowList::Graphs})
    for (ILayoutWindow* W : R.List(L)) Float(W);
  // A fixed list of its own, apart from the kinds table: a new dockable kind must be added here to
  // be floated. Classes not named, such as TfrmLegend, keep their docking.
  for (const char* C : {"TF1",
                        "TF2",
                        "TF3",
                        "TF4",
                        "TfrmTimeCard",
                        "TfrmLapChart",
                        "TfrmLapChartGraph",
                        "TfrmRunningOrder",
                        "TF7",
                        "TfrmPitStopAnalysis",
                        "BestLap",
                        "BestSplits",
                        "BestRollingLap",
                        "TfrmDriveTimesReport",
                        "TfrmFlagTimes",
                        "TfrmDriverPerformance",
                        "TfrmPitWindows",
                        "TfrmLineChart",
                        "TfrmPitLaneMonitor",
                        "TfrmTimeLineAudit",
                        "TfrmStintReport",
                        "TfrmLinearMap"})
    Float(R.Window(C));
}

// Extra maps and graph windows are not touched, as their lists are not walked here.
void CloseAllPopupWindows(TWindowRegistry& R) {
  enum TWhen { Floating, Always };
  auto Close = [&R](const char* Class, TWhen When) {
    ILayoutWindow* W = R.Window(Class);
    // Floating spares a docked window; Always closes it either way. A class with no registered
    // window is skipped.
    if (W && (When == Always || !W->Docked())) W->Close();
  };
  // Scoreboards, clocks and time cards are freed.
  for (TWindowList L : {TWindowList::Scoreboards, TWindowList::Clocks, TWindowList::TimeCards}) {
    for (ILayoutWindow* W : R.List(L))
      if (W) W->Close();
    // Released only after each window in the list has been closed.
    R.ReleaseList(L);
  }
  // The floating data windows close; the replay remote and the single time card go.
  for (const char* C : {"TF1", "TF2", "TF3", "TF4"}) Close(C, Floating);
  Close("TfrmReplayRemote", Always);
  if (ILayoutWindow* W = R.Window("TfrmTimeCard")) {
    W->Close();
    // The registry entry is cleared before Release, so no later lookup can return the released
    // window; W still holds the pointer for the call.
    R.SetWindow("TfrmTimeCard", nullptr);
    W->Release();
  }
  // Charts, tools and dialogs close; the dockable ones only while floating.
  Close("TfrmLapChart", Floating);
  Close("TfrmLapChartGraph", Floating);
  Close("TfrmQuickPrint", Always);
  Close("TfrmRunningOrder", Floating);
  Close("TF7", Always);
  for (const char* C : {"TfrmImport", "TfrmWindowManager", "TfrmExcelInterface"}) Close(C, Always);
  for (const char* C : {"TfrmPostPitCar", "TfrmLegend", "TfrmLineChart", "TfrmFlagTimes", "TfrmStintReport",
                        "TfrmLinearMap", "TfrmPitStopAnalysis"})
    Close(C, Floating);
  Close("TfrmSetup", Always);
  for (const char* C : {"BestLap", "BestSplits", "BestRollingLap"}) Close(C, Floating);
  // The docking host and the alert close.
  if (ILayoutWindow* W = R.Window("TfrmDockHost"); W && W->Visible()) W->Close();
  if (ILayoutWindow* W = R.Window("TfrmAlert")) {
    // A hidden alert is shown first, so Close is called after Show whenever the alert was not
    // visible.
    if (!W->Visible()) W->Show();
    W->Close();
  }
}
