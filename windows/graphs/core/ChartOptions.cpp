#include "windows/graphs/core/ChartOptions.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/graphs/core/GraphCore.h"

namespace {

const char* const kXAxisItems[] = {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLSP", "mnuvsLapDistance"};
const char* const kReferenceItems[] = {"mnuvsLapLeader", "mnuvsCurrentLeader", "mnuvsSpecificCar", "mnuvsAverageLap"};

bool In(std::string_view Item, std::initializer_list<std::string_view> Names) {
  return std::find(Names.begin(), Names.end(), Item) != Names.end();
}

const char* const kChartTypes[] = {"mnuAverageLaptimes",
                                   "mnuGapAnalysis",
                                   "mnuGapOnTrackAnalysis",
                                   "mnuGapToLeaderAnalysis",
                                   "mnuGapToClassLeaderAnalysis",
                                   "mnuLapTimeAnalysis",
                                   "mnuLapDiffAnalysis",
                                   "mnuLapAnalysis",
                                   "mnuSectionAnalysis",
                                   "mnuTowAnalysis",
                                   "mnuPassesPerSection",
                                   "mnuPassesPerLap",
                                   "mnuP2PUsed",
                                   "mnuP2PUsedPerSection",
                                   "mnuP2PRemaining",
                                   "mnuTelemetry",
                                   "mnuWeather"};

bool IsExclusiveItem(std::string_view Item) {
  for (const char* T : kChartTypes)
    if (Item == T) return true;
  for (const char* X : kXAxisItems)
    if (Item == X) return true;
  for (const char* R : kReferenceItems)
    if (Item == R) return true;
  return In(Item, {"mnuSynchronizeCarList", "mnuCustomCarList", "mnuSelectAllCars", "mnuCarsOnTrack", "mnuMyClass",
                   "mnuCompareBestLap", "mnuCompareOptimalLap", "mnuCompareRollingLap", "mnuCompareCurrentLap",
                   "mnuCompareSpecificLap", "mnuBaseLapBestLap", "mnuBaseLapOptimalLap", "mnuBaseLapRollingLap",
                   "mnuBaseLapTeamBestLap", "mnuBaseLapTeamOptimalLap", "mnuBaseLapTeamRollingLap",
                   "mnuBaseLapSpecificLap", "mnuBaseLapZero"});
}

}  // namespace

std::string FixedDecimalText(double Value, int32_t Decimals) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.*f", std::clamp(Decimals, 0, 9), Value);
  std::string S = Buffer;
  const char Sep = LocaleDecimalSeparator();
  for (char& C : S)
    if (C == '.') C = Sep;
  return S;
}

namespace {

// An input box; no prompts (or a cancelled one) answers the default.
std::string Ask(TGraphCore& Core, const std::string& Caption, const std::string& Prompt, const std::string& Default) {
  if (!Core.Host.Prompts) return Default;
  return Core.Host.Prompts->InputBox(Caption, Prompt, Default);
}

void ShowError(TGraphCore& Core, const std::string& Text) {
  if (Core.Host.Prompts) Core.Host.Prompts->ShowMessage(Text, TMessageKind::Error);
}

void AutomaticAxis(TChartAxis& A) { A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true; }

void AutomaticAxes(TGraphCore& Core) {
  AutomaticAxis(Core.Chart().Axis(TAxisSide::Left));
  AutomaticAxis(Core.Chart().Axis(TAxisSide::Bottom));
}

bool Shown(const IMenuItems& M, std::string_view Name) {
  const TMenuItem I = M.Find(Name);
  return I != NoMenuItem && M.Visible(I);
}

void SetEnabled(IMenuItems& M, std::string_view Name, bool On) {
  if (TMenuItem I = M.Find(Name)) M.SetEnabled(I, On);
}

std::string CheckedChartType(const IMenuItems& M) {
  for (const char* T : kChartTypes)
    if (IsChecked(M, T)) return T;
  return "";
}

// The layout table applied for the checked chart type.
void ApplyLayout(TGraphCore& Core, const TChartOptionsSession& S, const std::string& Sender) {
  IMenuItems& M = Core.Menus();
  const std::string Type = CheckedChartType(M);
  const TChartLayout* Row = nullptr;
  for (const TChartLayout& L : ChartLayouts())
    if (L.Type == Type) Row = &L;
  if (!Row) return;
  std::vector<std::string> Shown = Row->Shown;
  std::vector<std::string> Kept = Row->Kept;
  auto Drop = [&Shown](std::string_view N) { std::erase(Shown, std::string(N)); };
  if (Type == "mnuGapAnalysis") {
    if (!IsChecked(M, "mnuvsAverageLap")) Drop("mnuCautionOffset");
    if ((S.RunType ? UpperCase(S.RunType()) : std::string()) != "R") {
      for (const char* N : {"mnuVsLap", "mnuvsLapDistance", "mnuExtrapolateLaps", "mnuByDriver"}) {
        Drop(N);
        Kept.push_back(N);
      }
    }
  } else if (Type == "mnuLapTimeAnalysis" && IsChecked(M, "mnuSortByLapTimes")) {
    for (const char* N : {"mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuLapStatus"}) Drop(N);
  } else if (Type == "mnuTelemetry" && (IsChecked(M, "mnuvsLapDistance") || Sender == "mnuvsLapDistance")) {
    Shown.push_back("mnuSelectBaseLap");
    Shown.push_back("mnuSelectLap");
  }
  for (const std::string& N : LayoutItems()) {
    if (std::find(Kept.begin(), Kept.end(), N) != Kept.end()) continue;
    const bool On = std::find(Shown.begin(), Shown.end(), N) != Shown.end();
    SetVisible(M, N, On);
    if (N == "mnuByDriver") SetEnabled(M, N, On);
  }
}

}  // namespace

TChartOptionsSession TChartOptionsSession::Live() {
  TChartOptionsSession S;
  S.RunType = [] { return LiveSession.RunType; };
  S.TimeFactor = [] { return static_cast<double>(LiveSession.TimeFactor); };
  S.Decimals = [] { return static_cast<int32_t>(LiveSession.Decimals); };
  S.SectionAliases = [] {
    std::vector<std::string> A;
    for (const TSectionData& D : TrackData.SectionList) A.push_back(D.Alias);
    return A;
  };
  S.MarkClass = [](int32_t ClassIndex) {
    std::vector<std::string> Numbers;
    for (TCompetitorInfo& C : LiveCompetitors)
      if (C.ClassIndex == ClassIndex) {
        C.Selected = true;
        Numbers.push_back(C.Number);
      }
    return Numbers;
  };
  return S;
}

TOptionKind ChartOptionKind(std::string_view Item) {
  if (IsExclusiveItem(Item)) return TOptionKind::Exclusive;
  if (In(Item, {"mnuGraphAsSpeed", "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps", "mnuCautionOffset",
                "mnuLapBehindLeader", "mnuLeaderOnTop", "mnuYellowLaps", "mnuPitStops", "mnuLapStatus",
                "mnuChartDriverName", "mnuTireType", "mnuClearAllCars"}))
    return TOptionKind::PassToggle;
  if (In(Item, {"mnuLockScale",
                "mnuByDriver",
                "mnuChartMake",
                "mnuIncludeOutOfRange",
                "mnuGapAtEachLine",
                "mnuP2PLaps",
                "mnuP2PSection",
                "mnuPause",
                "mnuUseCarNumberImages",
                "mnuTODFilter",
                "mnuAmbientTemp",
                "mnuTrackTemp",
                "mnuPressure",
                "mnuHumidity",
                "mnuWindSpeed",
                "mnuWindDirection",
                "mnuSpeed",
                "mnuRPM",
                "mnuSteering",
                "mnuThrottle",
                "mnuBrake",
                "mnuGear",
                "mnuFuelCount",
                "mnuFLT",
                "mnuFRT",
                "mnuRLT",
                "mnuRRT",
                "mnuFLP",
                "mnuFRP",
                "mnuRLP",
                "mnuRRP"}))
    return TOptionKind::AutoToggle;
  return TOptionKind::Command;
}

bool RunsOptionsPass(std::string_view Item) {
  if (In(Item, {"mnuSynchronizeCarList", "mnuCustomCarList", "mnuGapToClassLeaderAnalysis"})) return false;
  const TOptionKind K = ChartOptionKind(Item);
  if (K == TOptionKind::Exclusive || K == TOptionKind::PassToggle) return true;
  // Automatic toggles whose click handler is the pass.
  return In(Item, {"mnuByDriver", "mnuChartMake",  "mnuIncludeOutOfRange",
                   "mnuP2PLaps",  "mnuP2PSection", "mnuSpeed",
                   "mnuRPM",      "mnuSteering",   "mnuThrottle",
                   "mnuBrake",    "mnuGear",       "mnuFuelCount",
                   "mnuFLT",      "mnuFRT",        "mnuRLT",
                   "mnuRRT",      "mnuFLP",        "mnuFRP",
                   "mnuRLP",      "mnuRRP"});
}

const std::vector<std::string>& LayoutItems() {
  static const std::vector<std::string> Items = {
      "mnuVsLap",         "mnuvsTimeOfDay",   "mnuvsElapsedTime",   "mnuvsLSP",         "mnuvsLapDistance",
      "mnuGraphAsSpeed",  "mnuExcludeTow",    "mnuSortByLapTimes",  "mnuMaxLaps",       "mnuExtrapolateLaps",
      "mnuByDriver",      "mnuvsLapLeader",   "mnuvsCurrentLeader", "mnuvsSpecificCar", "mnuvsAverageLap",
      "mnuCautionOffset", "mnuLeaderOnTop",   "mnuYellowLaps",      "mnuPitStops",      "mnuLapStatus",
      "mnuGapAtEachLine", "mnuAddVirtualCar", "mnuLapBehindLeader", "mnuSelectSection", "mnuSelectBaseLap",
      "mnuSelectLap",     "mnuLineWidth"};
  return Items;
}

const std::vector<TChartLayout>& ChartLayouts() {
  using V = std::vector<std::string>;
  static const V GapOnTrack = {"mnuVsLap",    "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuYellowLaps",
                               "mnuPitStops", "mnuLapStatus",   "mnuLineWidth"};
  static const V LapAnalysis = {"mnuvsLapDistance", "mnuGraphAsSpeed", "mnuLineWidth", "mnuSelectBaseLap",
                                "mnuSelectLap"};
  static const V PerSection = {"mnuVsLap", "mnuvsLapDistance", "mnuExcludeTow", "mnuLineWidth", "mnuSelectSection"};
  static const V PerLap = {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLapDistance"};
  static const V PerLapKept = {"mnuByDriver", "mnuSelectBaseLap", "mnuSelectLap", "mnuLineWidth"};
  static const std::vector<TChartLayout> Rows = {
      {"mnuAverageLaptimes",
       {"mnuVsLap", "mnuvsLapDistance", "mnuGraphAsSpeed", "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps",
        "mnuLineWidth"},
       {"mnuByDriver"}},
      {"mnuGapAnalysis",
       {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuMaxLaps", "mnuExtrapolateLaps", "mnuvsLapLeader",
        "mnuvsCurrentLeader", "mnuvsSpecificCar", "mnuvsAverageLap", "mnuCautionOffset", "mnuLeaderOnTop",
        "mnuYellowLaps", "mnuPitStops", "mnuLapStatus", "mnuAddVirtualCar", "mnuLapBehindLeader", "mnuLineWidth"},
       {}},
      {"mnuGapOnTrackAnalysis",
       {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuYellowLaps", "mnuPitStops", "mnuLapStatus",
        "mnuGapAtEachLine", "mnuLineWidth"},
       {}},
      {"mnuGapToLeaderAnalysis", GapOnTrack, {}},
      {"mnuGapToClassLeaderAnalysis",
       {},
       {"mnuVsLap", "mnuvsLapDistance", "mnuExtrapolateLaps", "mnuByDriver", "mnuSelectBaseLap", "mnuSelectLap",
        "mnuLineWidth"}},
      {"mnuLapTimeAnalysis",
       {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLSP", "mnuvsLapDistance", "mnuGraphAsSpeed",
        "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps", "mnuByDriver", "mnuYellowLaps", "mnuPitStops",
        "mnuLapStatus", "mnuLineWidth"},
       {}},
      {"mnuLapDiffAnalysis", LapAnalysis, {}},
      {"mnuLapAnalysis", LapAnalysis, {}},
      {"mnuSectionAnalysis",
       {"mnuVsLap", "mnuvsLapDistance", "mnuGraphAsSpeed", "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps",
        "mnuByDriver", "mnuLapStatus", "mnuLineWidth", "mnuSelectSection"},
       {}},
      {"mnuTowAnalysis", {"mnuVsLap", "mnuvsLapDistance", "mnuGraphAsSpeed", "mnuMaxLaps", "mnuSelectSection"}, {}},
      {"mnuPassesPerSection", PerSection, {"mnuByDriver"}},
      {"mnuP2PUsedPerSection", PerSection, {"mnuByDriver"}},
      {"mnuPassesPerLap", PerLap, PerLapKept},
      {"mnuP2PUsed", PerLap, PerLapKept},
      {"mnuP2PRemaining", PerLap, PerLapKept},
      {"mnuWeather",
       {"mnuvsTimeOfDay", "mnuvsElapsedTime"},
       {"mnuVsLap", "mnuvsLapDistance", "mnuExtrapolateLaps", "mnuByDriver", "mnuLineWidth"}},
      {"mnuTelemetry", {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsLapDistance"}, {"mnuByDriver", "mnuLineWidth"}}};
  return Rows;
}

std::string ChartTypeCaption(const IMenuItems& M) {
  const std::pair<const char*, const char*> Captions[] = {{"mnuAverageLaptimes", "Average Laptimes Chart"},
                                                          {"mnuGapAnalysis", "Gap Analysis"},
                                                          {"mnuGapOnTrackAnalysis", "Gap On Track Analysis"},
                                                          {"mnuGapToLeaderAnalysis", "Gap On Track Analysis"},
                                                          {"mnuLapTimeAnalysis", "Laptime Chart"},
                                                          {"mnuLapDiffAnalysis", "Lap Analysis"},
                                                          {"mnuLapAnalysis", "Lap Analysis"},
                                                          {"mnuSectionAnalysis", "Section Time Chart"},
                                                          {"mnuTowAnalysis", "Tow Analysis"}};
  for (const auto& [Item, Caption] : Captions)
    if (IsChecked(M, Item)) return Caption;
  return "";
}

// ---- Section items ------------------------------------------------------------

std::string SectionItemName(const std::string& Alias, const std::vector<std::string>& Taken, size_t Index) {
  std::string Base;
  for (char C : Alias)
    if (C != ' ') Base += C == '-' ? '_' : C;
  std::string Name = "mnu" + CleanFileName(Base);
  if (Name == "mnu" || std::find(Taken.begin(), Taken.end(), Name) != Taken.end()) Name += "_" + std::to_string(Index);
  return Name;
}

void AddSectionItems(TGraphCore& Core, const std::vector<std::string>& Aliases, int Group) {
  IMenuItems& M = Core.Menus();
  const TMenuItem Parent = M.Find("mnuSelectSection");
  if (Parent == NoMenuItem) return;
  for (const std::string& Alias : Aliases) {
    bool Have = false;
    for (TMenuItem C : M.Children(Parent))
      if (M.Caption(C) == Alias) Have = true;
    if (Have) continue;
    std::vector<std::string> Taken;
    for (TMenuItem I : M.NamedItems()) Taken.push_back(M.Name(I));
    const std::string Name = SectionItemName(Alias, Taken, M.Children(Parent).size());
    if (M.AddItem(Parent, Name, Alias, false) != NoMenuItem) Core.SectionGroups[Name] = Group;
  }
}

bool IsSectionItem(const TGraphCore& Core, const std::string& Item) { return Core.SectionGroups.count(Item) > 0; }

void CheckSectionItem(TGraphCore& Core, const std::string& Item) {
  IMenuItems& M = Core.Menus();
  const auto It = Core.SectionGroups.find(Item);
  if (It == Core.SectionGroups.end()) return;
  for (const auto& [Name, Group] : Core.SectionGroups)
    if (Group == It->second) SetChecked(M, Name, Name == Item);
}

std::string CheckedSectionAlias(const IMenuItems& M) {
  const TMenuItem Parent = M.Find("mnuSelectSection");
  if (Parent == NoMenuItem) return "";
  for (TMenuItem C : M.Children(Parent))
    if (M.Checked(C)) {
      std::string Caption = M.Caption(C);
      std::erase(Caption, '&');
      return Caption;
    }
  return "";
}

// ---- The pass -----------------------------------------------------------------

void toggleChartMenuItem(TGraphCore& Core, const TChartOptionsSession& S, const std::string& Sender, bool MenuFlipped) {
  IMenuItems& M = Core.Menus();
  auto C = [&M](std::string_view N) { return IsChecked(M, N); };
  const bool IsRace = (S.RunType ? UpperCase(S.RunType()) : std::string()) == "R";
  const double TimeFactor = S.TimeFactor && S.TimeFactor() > 0 ? S.TimeFactor() : 1.0;
  if (S.ClearHint) S.ClearHint();
  // The push-to-pass items stay hidden; the lap and section ones also unchecked and disabled.
  for (const char* N : {"mnuP2PUsedPerSection", "mnuP2PUsed", "mnuP2PRemaining"}) SetVisible(M, N, false);
  for (const char* N : {"mnuP2PLaps", "mnuP2PSection"}) {
    SetVisible(M, N, false);
    SetChecked(M, N, false);
    SetEnabled(M, N, false);
  }
  // The sender is checked (exclusive and section items) or flipped; outside a race gap analysis
  // gives way to lap times.
  if (!Sender.empty() && M.Find(Sender) != NoMenuItem) {
    const TOptionKind Kind = ChartOptionKind(Sender);
    if (Kind == TOptionKind::Exclusive || IsSectionItem(Core, Sender)) {
      if (IsSectionItem(Core, Sender))
        CheckSectionItem(Core, Sender);
      else
        SetChecked(M, Sender, true);
      if (!C("mnuLockScale")) AutomaticAxes(Core);
    } else if (Kind != TOptionKind::AutoToggle && !MenuFlipped) {
      SetChecked(M, Sender, !C(Sender));
    }
    if (C("mnuGapAnalysis") && !IsRace) SetChecked(M, "mnuLapTimeAnalysis", true);
  }
  // The X axis: laps unless another is checked; telemetry and the lap analyses run against lap distance.
  bool AnyX = false;
  for (const char* X : kXAxisItems) AnyX = AnyX || C(X);
  if (!AnyX) SetChecked(M, "mnuVsLap", true);
  if (C("mnuTelemetry") && C("mnuVsLap")) SetChecked(M, "mnuvsLapDistance", true);
  if (C("mnuLapDiffAnalysis") || C("mnuLapAnalysis")) SetChecked(M, "mnuvsLapDistance", true);
  // Telemetry asks for the laps or the seconds to display.
  if (C("mnuTelemetry")) {
    if (Sender == "mnuvsLapDistance") {
      SetChecked(M, Sender, true);
      if (Core.TelemetryLaps < 1) Core.TelemetryLaps = 1;
      int32_t Laps = 0;
      Core.TelemetryLaps = TryStrToInt(Ask(Core, "Telemetry Laps to display", "Number of Laps to display",
                                           std::to_string(Core.TelemetryLaps)),
                                       Laps)
                               ? Laps
                               : 1;
    } else if (Sender == "mnuvsTimeOfDay") {
      SetChecked(M, Sender, true);
      if (Core.TelemetryDisplayDuration < 1) Core.TelemetryDisplayDuration = 300000;
      const std::string Answer = Ask(Core, "Telemetry Time to display", "Seconds to display",
                                     FormatSeconds(Core.TelemetryDisplayDuration / 1000.0, true, 0));
      const double Seconds = TimeTextToSeconds(Answer);
      Core.TelemetryDisplayDuration = Seconds > 0 ? Seconds * 1000 : 300000;
    }
    if (C("mnuCompareBestLap")) Core.TelemetryLaps = 1;
  }
  // Weather runs against the time of day, without titles.
  if (C("mnuWeather")) {
    SetChecked(M, "mnuvsTimeOfDay", true);
    Core.Chart().SetTitle("Weather");
    Core.Chart().SubTitle.clear();
    Core.Chart().Axis(TAxisSide::Left).Title.clear();
    Core.Chart().Axis(TAxisSide::Bottom).Title.clear();
  }
  // The items' layout; telemetry and tyre items hidden, and for weather the car items too.
  ApplyLayout(Core, S, Sender);
  SetVisible(M, "mnuTireType", false);
  SetVisible(M, "mnuTelemetry", false);
  SetChecked(M, "mnuTelemetry", false);
  SetVisible(M, "mnuTelemetryChannels", false);
  const bool Weather = C("mnuWeather");
  for (const char* N :
       {"mnuChartDriverName", "mnuChartMake", "mnuClearAllCars", "mnuSelectAllCars", "mnuSynchronizeCarList"})
    SetVisible(M, N, !Weather);
  if (Weather)
    for (const char* N : {"mnuSelectBaseLap", "mnuSelectLap"}) SetVisible(M, N, false);
  // Average lap asks for the lap time to use.
  const int32_t Decimals = S.Decimals ? S.Decimals() : 3;
  const char Sep = LocaleDecimalSeparator();
  if (Sender == "mnuvsAverageLap" && C("mnuvsAverageLap")) {
    if (Core.AverageLapTime <= 0) Core.AverageLapTime = 0;
    const std::string Answer = Ask(Core, "Set Average Laptime", "Average Laptime to use. Enter 0 to reset.",
                                   FixedDecimalText(Core.AverageLapTime / 1000.0 / TimeFactor, Decimals));
    double Seconds = 0;
    if (TryStrToFloat(Trim(Answer), Seconds, Sep))
      Core.AverageLapTime = static_cast<int32_t>(RoundHalfEven(Seconds * 1000 * TimeFactor));
  }
  // A specific base lap asks for its car and lap.
  if (Sender == "mnuBaseLapSpecificLap") {
    Core.BaseLapCar = Ask(Core, "Base Lap Car Number", "Base Lap Car Number: " + Core.BaseLapCar, Core.BaseLapCar);
    const std::string N = std::to_string(Core.BaseLapNumber);
    int32_t Lap = 0;
    if (TryStrToInt(Trim(Ask(Core, "Base Lap Lap Number", "Base Lap Lap Number: " + N, N)), Lap))
      Core.BaseLapNumber = Lap;
  }
  // A specific compare lap asks for its lap.
  if (Sender == "mnuCompareSpecificLap") {
    const std::string N = std::to_string(Core.CompareLapNumber);
    int32_t Lap = 0;
    if (TryStrToInt(Trim(Ask(Core, "Compare Lap Lap Number", "Compare Lap Lap Number: " + N, N)), Lap))
      Core.CompareLapNumber = Lap;
  }
  // Time or speed: the axes scale anew.
  if (Sender == "mnuGraphAsSpeed") AutomaticAxes(Core);
  // The caption names the chart type.
  if (const std::string Caption = ChartTypeCaption(M); !Caption.empty() && Core.Host.SetCaption)
    Core.Host.SetCaption(Caption);
  // Gap chart: "Lap Behind Leader" adds or drops the leader's lap-down line.
  if (C("mnuGapAnalysis")) {
    if (Sender == "mnuLapBehindLeader") Core.TrimSeries();
    auto& V = Core.VirtualCars;
    const bool HasL = std::find(V.begin(), V.end(), "L") != V.end();
    if (C("mnuLapBehindLeader") && !HasL) {
      V.push_back("L");
      std::sort(V.begin(), V.end());
    } else if (!C("mnuLapBehindLeader")) {
      std::erase(V, std::string("L"));
    }
  }
  // The section charts list the sections as items.
  if (C("mnuSectionAnalysis") || C("mnuTowAnalysis") || C("mnuP2PUsedPerSection") || C("mnuPassesPerSection"))
    AddSectionItems(Core, S.SectionAliases ? S.SectionAliases() : std::vector<std::string>{}, 1);
  // The weather overlays only on a time axis.
  const bool TimeAxis = (Shown(M, "mnuvsTimeOfDay") && C("mnuvsTimeOfDay")) || C("mnuvsElapsedTime");
  for (const char* N :
       {"mnuAmbientTemp", "mnuTrackTemp", "mnuPressure", "mnuHumidity", "mnuWindSpeed", "mnuWindDirection"})
    SetEnabled(M, N, TimeAxis);
  // Max Laps asks for the laps to graph; unchecked, the bottom axis is automatic again.
  if (Sender == "mnuMaxLaps") {
    if (C("mnuMaxLaps")) {
      const std::string Answer =
          Ask(Core, "Laps to Graph", "Number of Laps to Graph", std::to_string(Core.MaxLapsToGraph));
      int32_t Laps = 0;
      const bool Read = TryStrToInt(Answer, Laps);
      if (Read) Core.MaxLapsToGraph = Laps;
      SetCaption(M, "mnuMaxLaps", "Max Laps [" + std::to_string(Core.MaxLapsToGraph) + "]");
      if (!Read) {
        ShowError(Core, "'" + Answer + "' is not a valid integer value");
        return;
      }
    } else if (!C("mnuLockScale")) {
      TChartAxis& B = Core.Chart().Axis(TAxisSide::Bottom);
      B.AutomaticMinimum = B.AutomaticMaximum = true;
    }
  }
  // A specific car to compare with is asked for.
  if (Sender == "mnuvsSpecificCar" && C("mnuvsSpecificCar")) {
    Core.CompareCar = Trim(Ask(Core, "Compare Car", "Compare Car", Core.CompareCar));
    SetCaption(M, "mnuvsSpecificCar", "vs Car #" + Core.CompareCar);
  }
  // My Class: the car list becomes the team car's class.
  const TGraphSession& G = Core.Session();
  if (C("mnuMyClass") && G.TeamCar && !G.TeamCar().Number.empty()) {
    const int32_t Class = G.TeamCar().ClassIndex;
    const int32_t Classes = G.ClassCount ? G.ClassCount() : 0;
    if (Class >= 0 && Class < Classes && (Sender == "mnuMyClass" || Core.CarList.empty())) {
      Core.CarList.clear();
      if (S.MarkClass) {
        std::vector<std::string> Numbers;
        if (G.Locked)
          G.Locked([&] { Numbers = S.MarkClass(Class); });
        else
          Numbers = S.MarkClass(Class);
        Core.CarList = std::move(Numbers);
      }
      SetChecked(M, "mnuSelectAllCars", false);
    }
  }
  // Clear All Cars empties the car list and unmarks its cars.
  if (Sender == "mnuClearAllCars") {
    if (G.Locked)
      G.Locked([&] {
        if (G.Unmark)
          for (const std::string& Number : Core.CarList) G.Unmark(Number);
      });
    Core.CarList.clear();
    for (const char* N : {"mnuClearAllCars", "mnuSelectAllCars", "mnuMyClass"}) SetChecked(M, N, false);
  }
  // Paused: the caption says so.
  if (C("mnuPause") && Core.Host.Caption && Core.Host.SetCaption) {
    const std::string Caption = Core.Host.Caption();
    if (Caption.find("PAUSED") == std::string::npos) Core.Host.SetCaption(Caption + " (PAUSED)");
  }
  Core.RefreshChart(Sender);
  // The weather chart refreshes every 30 seconds.
  if (C("mnuWeather") && S.StartTimer) S.StartTimer(30000);
}
