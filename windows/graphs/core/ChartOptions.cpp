/*
 * Carries out a click on a graph window's option menu. The tables and ChartOptionKind sort items
 * by how a click changes them, RunsOptionsPass tells which clicks need the full pass, and
 * toggleChartMenuItem is that pass. It settles the checks first, then shows or hides items by the
 * checked chart type's layout row, asks for values some options need, updates the car list and
 * caption, and refreshes the chart last. The menu's checks and the fields of TGraphCore are the
 * shared state, so each step sees what earlier ones changed. Session data comes through
 * TChartOptionsSession, whose callbacks may be empty.
 */
#include "windows/graphs/core/ChartOptions.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/graphs/core/GraphCore.h"

namespace {

// Besides making these items exclusive, this list lets the pass notice that no X axis is checked
// and fall back to laps.
const char* const kXAxisItems[] = {mnu::VsLap, mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::vsLSP, mnu::vsLapDistance};
const char* const kReferenceItems[] = {mnu::vsLapLeader, mnu::vsCurrentLeader, mnu::vsSpecificCar, mnu::vsAverageLap};

bool In(std::string_view Item, std::initializer_list<std::string_view> Names) {
  return std::find(Names.begin(), Names.end(), Item) != Names.end();
}

// The order matters when more than one type is checked: CheckedChartType takes the first. A type
// added here also needs a row in ChartLayouts, or its click leaves the menu's layout as the
// previous chart had it.
const char* const kChartTypes[] = {mnu::AverageLaptimes,
                                   mnu::GapAnalysis,
                                   mnu::GapOnTrackAnalysis,
                                   mnu::GapToLeaderAnalysis,
                                   mnu::GapToClassLeaderAnalysis,
                                   mnu::LapTimeAnalysis,
                                   mnu::LapDiffAnalysis,
                                   mnu::LapAnalysis,
                                   mnu::SectionAnalysis,
                                   mnu::TowAnalysis,
                                   mnu::PassesPerSection,
                                   mnu::PassesPerLap,
                                   mnu::P2PUsed,
                                   mnu::P2PUsedPerSection,
                                   mnu::P2PRemaining,
                                   mnu::Telemetry,
                                   mnu::Weather};

// The comparison is by text, since Item is a string view, so names built at run time match as well
// as the constants.
bool IsExclusiveItem(std::string_view Item) {
  for (const char* T : kChartTypes)
    if (Item == T) return true;
  for (const char* X : kXAxisItems)
    if (Item == X) return true;
  for (const char* R : kReferenceItems)
    if (Item == R) return true;
  return In(Item, {mnu::SynchronizeCarList, mnu::CustomCarList, mnu::SelectAllCars, mnu::CarsOnTrack, mnu::MyClass,
                   mnu::CompareBestLap, mnu::CompareOptimalLap, mnu::CompareRollingLap, mnu::CompareCurrentLap,
                   mnu::CompareSpecificLap, mnu::BaseLapBestLap, mnu::BaseLapOptimalLap, mnu::BaseLapRollingLap,
                   mnu::BaseLapTeamBestLap, mnu::BaseLapTeamOptimalLap, mnu::BaseLapTeamRollingLap,
                   mnu::BaseLapSpecificLap, mnu::BaseLapZero});
}

}  // namespace

// Gives text the user can edit and TryStrToFloat can read back with the same decimal separator.
// Decimals is held to 0 to 9, so a negative count gives whole numbers: 83.4567 with 3 decimals
// becomes 83.457, and with -1 it becomes 83.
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
  // Giving back the default lets the pass run unattended: each question is then answered by the
  // value already stored.
  if (!Core.Host.Prompts) return Default;
  return Core.Host.Prompts->InputBox(Caption, Prompt, Default);
}

void ShowError(TGraphCore& Core, const std::string& Text) {
  if (Core.Host.Prompts) Core.Host.Prompts->ShowMessage(Text, TMessageKind::Error);
}

void AutomaticAxis(TChartAxis& A) { A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true; }

// Drops any fixed limits on the left and bottom axes, so that both scale to the data again. The
// pass calls it when the values change in kind, as limits set for lap times would not suit speeds.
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

// Gives "" when no type is checked; ApplyLayout then finds no row and leaves the items' visibility
// alone.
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
  // Both lists are copied because the cases below alter them, while the table row is shared by all
  // graph windows.
  std::vector<std::string> Shown = Row->Shown;
  std::vector<std::string> Kept = Row->Kept;
  auto Drop = [&Shown](std::string_view N) { std::erase(Shown, std::string(N)); };
  if (Type == mnu::GapAnalysis) {
    // The caution offset is offered only against an average lap, so its item goes when another
    // reference is checked.
    if (!IsChecked(M, mnu::vsAverageLap)) Drop(mnu::CautionOffset);
    // Outside a race these four are taken from Shown and put in Kept, which means left as they
    // stand rather than hidden. An empty RunType callback counts as no race.
    if ((S.RunType ? UpperCase(S.RunType()) : std::string()) != "R") {
      for (const char* N : {mnu::VsLap, mnu::vsLapDistance, mnu::ExtrapolateLaps, mnu::ByDriver}) {
        Drop(N);
        Kept.push_back(N);
      }
    }
  } else if (Type == mnu::LapTimeAnalysis && IsChecked(M, mnu::SortByLapTimes)) {
    // With laps sorted by time the two time axes and the lap flags are hidden, although the row
    // lists them.
    for (const char* N : {mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::LapStatus}) Drop(N);
  } else if (Type == mnu::Telemetry && (IsChecked(M, mnu::vsLapDistance) || Sender == mnu::vsLapDistance)) {
    Shown.push_back(mnu::SelectBaseLap);
    Shown.push_back(mnu::SelectLap);
  }
  // Three outcomes are possible: a kept item is not touched, a shown one is made visible, and the
  // rest are hidden. Kept is tested first, so it wins if a name is in both lists.
  for (const std::string& N : LayoutItems()) {
    if (std::find(Kept.begin(), Kept.end(), N) != Kept.end()) continue;
    const bool On = std::find(Shown.begin(), Shown.end(), N) != Shown.end();
    SetVisible(M, N, On);
    // ByDriver is enabled and disabled along with its visibility; the other items change
    // visibility only.
    if (N == mnu::ByDriver) SetEnabled(M, N, On);
  }
}

}  // namespace

// Binds the callbacks to the live session. They read the globals when called, not now, so one
// session object stays current. ClearHint and StartTimer are not filled in here, and the pass
// skips them when empty.
TChartOptionsSession TChartOptionsSession::Live() {
  TChartOptionsSession S;
  S.RunType = [] { return LiveSession.RunType; };
  S.TimeFactor = [] { return static_cast<double>(LiveSession.TimeFactor); };
  S.Decimals = [] { return static_cast<int32_t>(LiveSession.Decimals); };
  S.SectionAliases = [] {
    // The feed's lock is held while the aliases are copied out, so the caller can use the list
    // after the lock is gone.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> A;
    for (const TSectionData& D : TrackData.SectionList) A.push_back(D.Alias);
    return A;
  };
  // Marks the cars of a class as selected and gives their numbers. It takes no lock itself, so the
  // caller must hold the model's lock, as the pass does through the session's Locked.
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

// Tells what the pass does to the sender's check: an Exclusive item is set, a PassToggle is
// flipped unless the menu has done so, and an AutoToggle is left alone because its check has
// already changed.
TOptionKind ChartOptionKind(std::string_view Item) {
  if (IsExclusiveItem(Item)) return TOptionKind::Exclusive;
  if (In(Item, {mnu::GraphAsSpeed, mnu::ExcludeTow, mnu::SortByLapTimes, mnu::MaxLaps, mnu::CautionOffset,
                mnu::LapBehindLeader, mnu::LeaderOnTop, mnu::YellowLaps, mnu::PitStops, mnu::LapStatus,
                mnu::ChartDriverName, mnu::TireType, mnu::ClearAllCars}))
    return TOptionKind::PassToggle;
  if (In(Item, {mnu::LockScale,
                mnu::ByDriver,
                mnu::ChartMake,
                mnu::IncludeOutOfRange,
                mnu::GapAtEachLine,
                mnu::P2PLaps,
                mnu::P2PSection,
                mnu::Pause,
                mnu::UseCarNumberImages,
                mnu::TODFilter,
                mnu::AmbientTemp,
                mnu::TrackTemp,
                mnu::Pressure,
                mnu::Humidity,
                mnu::WindSpeed,
                mnu::WindDirection,
                mnu::Speed,
                mnu::RPM,
                mnu::Steering,
                mnu::Throttle,
                mnu::Brake,
                mnu::Gear,
                mnu::FuelCount,
                mnu::FLT,
                mnu::FRT,
                mnu::RLT,
                mnu::RRT,
                mnu::FLP,
                mnu::FRP,
                mnu::RLP,
                mnu::RRP}))
    return TOptionKind::AutoToggle;
  // Section items also end up here, since their names are made at run time; the pass recognises
  // them through SectionGroups instead.
  return TOptionKind::Command;
}

bool RunsOptionsPass(std::string_view Item) {
  // These three are Exclusive by kind, so they must be ruled out before the kind is looked at.
  if (In(Item, {mnu::SynchronizeCarList, mnu::CustomCarList, mnu::GapToClassLeaderAnalysis})) return false;
  const TOptionKind K = ChartOptionKind(Item);
  if (K == TOptionKind::Exclusive || K == TOptionKind::PassToggle) return true;
  // Automatic toggles whose click handler is the pass.
  return In(Item, {mnu::ByDriver, mnu::ChartMake,  mnu::IncludeOutOfRange,
                   mnu::P2PLaps,  mnu::P2PSection, mnu::Speed,
                   mnu::RPM,      mnu::Steering,   mnu::Throttle,
                   mnu::Brake,    mnu::Gear,       mnu::FuelCount,
                   mnu::FLT,      mnu::FRT,        mnu::RLT,
                   mnu::RRT,      mnu::FLP,        mnu::FRP,
                   mnu::RLP,      mnu::RRP});
}

// The complete set of items ApplyLayout may show or hide. A name put in a layout row but missing
// here has no effect, and an item in no list of a row is hidden for that chart type.
const std::vector<std::string>& LayoutItems() {
  static const std::vector<std::string> Items = {
      mnu::VsLap,         mnu::vsTimeOfDay,   mnu::vsElapsedTime,   mnu::vsLSP,         mnu::vsLapDistance,
      mnu::GraphAsSpeed,  mnu::ExcludeTow,    mnu::SortByLapTimes,  mnu::MaxLaps,       mnu::ExtrapolateLaps,
      mnu::ByDriver,      mnu::vsLapLeader,   mnu::vsCurrentLeader, mnu::vsSpecificCar, mnu::vsAverageLap,
      mnu::CautionOffset, mnu::LeaderOnTop,   mnu::YellowLaps,      mnu::PitStops,      mnu::LapStatus,
      mnu::GapAtEachLine, mnu::AddVirtualCar, mnu::LapBehindLeader, mnu::SelectSection, mnu::SelectBaseLap,
      mnu::SelectLap,     mnu::LineWidth};
  return Items;
}

// Each row is a chart type, the items it shows and the items it leaves as they are. The shared
// lists come before Rows because Rows copies them when it is first built.
const std::vector<TChartLayout>& ChartLayouts() {
  using V = std::vector<std::string>;
  // Used for GapToLeaderAnalysis; GapOnTrackAnalysis has a row of its own that adds GapAtEachLine.
  static const V GapOnTrack = {mnu::VsLap,    mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::YellowLaps,
                               mnu::PitStops, mnu::LapStatus,   mnu::LineWidth};
  static const V LapAnalysis = {mnu::vsLapDistance, mnu::GraphAsSpeed, mnu::LineWidth, mnu::SelectBaseLap,
                                mnu::SelectLap};
  static const V PerSection = {mnu::VsLap, mnu::vsLapDistance, mnu::ExcludeTow, mnu::LineWidth, mnu::SelectSection};
  static const V PerLap = {mnu::VsLap, mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::vsLapDistance};
  // Goes with PerLap in the same rows: these items keep whatever visibility the previous chart
  // gave them.
  static const V PerLapKept = {mnu::ByDriver, mnu::SelectBaseLap, mnu::SelectLap, mnu::LineWidth};
  static const std::vector<TChartLayout> Rows = {
      {mnu::AverageLaptimes,
       {mnu::VsLap, mnu::vsLapDistance, mnu::GraphAsSpeed, mnu::ExcludeTow, mnu::SortByLapTimes, mnu::MaxLaps,
        mnu::LineWidth},
       {mnu::ByDriver}},
      {mnu::GapAnalysis,
       {mnu::VsLap, mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::MaxLaps, mnu::ExtrapolateLaps, mnu::vsLapLeader,
        mnu::vsCurrentLeader, mnu::vsSpecificCar, mnu::vsAverageLap, mnu::CautionOffset, mnu::LeaderOnTop,
        mnu::YellowLaps, mnu::PitStops, mnu::LapStatus, mnu::AddVirtualCar, mnu::LapBehindLeader, mnu::LineWidth},
       {}},
      {mnu::GapOnTrackAnalysis,
       {mnu::VsLap, mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::YellowLaps, mnu::PitStops, mnu::LapStatus,
        mnu::GapAtEachLine, mnu::LineWidth},
       {}},
      {mnu::GapToLeaderAnalysis, GapOnTrack, {}},
      {mnu::GapToClassLeaderAnalysis,
       {},
       {mnu::VsLap, mnu::vsLapDistance, mnu::ExtrapolateLaps, mnu::ByDriver, mnu::SelectBaseLap, mnu::SelectLap,
        mnu::LineWidth}},
      {mnu::LapTimeAnalysis,
       {mnu::VsLap, mnu::vsTimeOfDay, mnu::vsElapsedTime, mnu::vsLSP, mnu::vsLapDistance, mnu::GraphAsSpeed,
        mnu::ExcludeTow, mnu::SortByLapTimes, mnu::MaxLaps, mnu::ByDriver, mnu::YellowLaps, mnu::PitStops,
        mnu::LapStatus, mnu::LineWidth},
       {}},
      {mnu::LapDiffAnalysis, LapAnalysis, {}},
      {mnu::LapAnalysis, LapAnalysis, {}},
      {mnu::SectionAnalysis,
       {mnu::VsLap, mnu::vsLapDistance, mnu::GraphAsSpeed, mnu::ExcludeTow, mnu::SortByLapTimes, mnu::MaxLaps,
        mnu::ByDriver, mnu::LapStatus, mnu::LineWidth, mnu::SelectSection},
       {}},
      {mnu::TowAnalysis, {mnu::VsLap, mnu::vsLapDistance, mnu::GraphAsSpeed, mnu::MaxLaps, mnu::SelectSection}, {}},
      {mnu::PassesPerSection, PerSection, {mnu::ByDriver}},
      {mnu::P2PUsedPerSection, PerSection, {mnu::ByDriver}},
      {mnu::PassesPerLap, PerLap, PerLapKept},
      {mnu::P2PUsed, PerLap, PerLapKept},
      {mnu::P2PRemaining, PerLap, PerLapKept},
      {mnu::Weather,
       {mnu::vsTimeOfDay, mnu::vsElapsedTime},
       {mnu::VsLap, mnu::vsLapDistance, mnu::ExtrapolateLaps, mnu::ByDriver, mnu::LineWidth}},
      {mnu::Telemetry, {mnu::VsLap, mnu::vsTimeOfDay, mnu::vsLapDistance}, {mnu::ByDriver, mnu::LineWidth}}};
  return Rows;
}

std::string ChartTypeCaption(const IMenuItems& M) {
  // Types without an entry, such as Weather or GapToClassLeaderAnalysis, give "", and the pass
  // then leaves the window's caption unchanged.
  const std::pair<const char*, const char*> Captions[] = {{mnu::AverageLaptimes, "Average Laptimes Chart"},
                                                          {mnu::GapAnalysis, "Gap Analysis"},
                                                          {mnu::GapOnTrackAnalysis, "Gap On Track Analysis"},
                                                          {mnu::GapToLeaderAnalysis, "Gap On Track Analysis"},
                                                          {mnu::LapTimeAnalysis, "Laptime Chart"},
                                                          {mnu::LapDiffAnalysis, "Lap Analysis"},
                                                          {mnu::LapAnalysis, "Lap Analysis"},
                                                          {mnu::SectionAnalysis, "Section Time Chart"},
                                                          {mnu::TowAnalysis, "Tow Analysis"}};
  for (const auto& [Item, Caption] : Captions)
    if (IsChecked(M, Item)) return Caption;
  return "";
}

// ---- Section items ------------------------------------------------------------

std::string SectionItemName(const std::string& Alias, const std::vector<std::string>& Taken, size_t Index) {
  // Spaces are dropped and hyphens become underscores, so the alias "S1 - 2" gives the base
  // "S1_2".
  std::string Base;
  for (char C : Alias)
    if (C != ' ') Base += C == '-' ? '_' : C;
  std::string Name = "mnu" + CleanFileName(Base);
  // A bare "mnu", left when nothing of the alias survives, or a name already in use gets the index
  // added: "mnuS1_2" with index 4 becomes "mnuS1_2_4". The result is not tested again, so the
  // index has to tell the items apart.
  if (Name == "mnu" || std::find(Taken.begin(), Taken.end(), Name) != Taken.end()) Name += "_" + std::to_string(Index);
  return Name;
}

// Safe to repeat on every pass: an alias that already has an item under the parent is skipped, so
// only new sections are added and existing checks survive.
void AddSectionItems(TGraphCore& Core, const std::vector<std::string>& Aliases, int Group) {
  IMenuItems& M = Core.Menus();
  const TMenuItem Parent = M.Find(mnu::SelectSection);
  if (Parent == NoMenuItem) return;
  for (const std::string& Alias : Aliases) {
    bool Have = false;
    for (TMenuItem C : M.Children(Parent))
      if (M.Caption(C) == Alias) Have = true;
    if (Have) continue;
    // Names are gathered from the whole menu, and anew for each alias, so a new item clashes
    // neither with a fixed one nor with one added a moment ago.
    std::vector<std::string> Taken;
    for (TMenuItem I : M.NamedItems()) Taken.push_back(M.Name(I));
    const std::string Name = SectionItemName(Alias, Taken, M.Children(Parent).size());
    // The group is recorded only when the item was really added, so SectionGroups holds no name
    // the menu refused.
    if (M.AddItem(Parent, Name, Alias, false) != NoMenuItem) Core.SectionGroups[Name] = Group;
  }
}

bool IsSectionItem(const TGraphCore& Core, const std::string& Item) { return Core.SectionGroups.count(Item) > 0; }

// Makes the items of one group behave as radio buttons: the clicked one is checked and the others
// of its group are cleared, while other groups keep their checks. Clicking the checked item again
// leaves it checked.
void CheckSectionItem(TGraphCore& Core, const std::string& Item) {
  IMenuItems& M = Core.Menus();
  const auto It = Core.SectionGroups.find(Item);
  if (It == Core.SectionGroups.end()) return;
  for (const auto& [Name, Group] : Core.SectionGroups)
    if (Group == It->second) SetChecked(M, Name, Name == Item);
}

std::string CheckedSectionAlias(const IMenuItems& M) {
  const TMenuItem Parent = M.Find(mnu::SelectSection);
  if (Parent == NoMenuItem) return "";
  for (TMenuItem C : M.Children(Parent))
    if (M.Checked(C)) {
      std::string Caption = M.Caption(C);
      // An ampersand in a menu caption marks the shortcut letter, so "&S1" has to become "S1"
      // before it can be compared with an alias.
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
  // The factor is used as a divisor below, so a missing, zero or negative one becomes 1.
  const double TimeFactor = S.TimeFactor && S.TimeFactor() > 0 ? S.TimeFactor() : 1.0;
  if (S.ClearHint) S.ClearHint();
  // The push-to-pass items stay hidden; the lap and section ones also unchecked and disabled.
  for (const char* N : {mnu::P2PUsedPerSection, mnu::P2PUsed, mnu::P2PRemaining}) SetVisible(M, N, false);
  for (const char* N : {mnu::P2PLaps, mnu::P2PSection}) {
    SetVisible(M, N, false);
    SetChecked(M, N, false);
    SetEnabled(M, N, false);
  }
  // The sender is checked (exclusive and section items) or flipped; outside a race gap analysis
  // gives way to lap times.
  if (!Sender.empty() && M.Find(Sender) != NoMenuItem) {
    const TOptionKind Kind = ChartOptionKind(Sender);
    // Only the new item is checked here; clearing the one it replaces is left to SetChecked and
    // the menu, except for section items, where CheckSectionItem clears the group.
    if (Kind == TOptionKind::Exclusive || IsSectionItem(Core, Sender)) {
      if (IsSectionItem(Core, Sender))
        CheckSectionItem(Core, Sender);
      else
        SetChecked(M, Sender, true);
      if (!C(mnu::LockScale)) AutomaticAxes(Core);
    } else if (Kind != TOptionKind::AutoToggle && !MenuFlipped) {
      // Flipping again when the menu has done it would undo the click.
      SetChecked(M, Sender, !C(Sender));
    }
    if (C(mnu::GapAnalysis) && !IsRace) SetChecked(M, mnu::LapTimeAnalysis, true);
  }
  // The X axis: laps unless another is checked; telemetry and the lap analyses run against lap distance.
  bool AnyX = false;
  for (const char* X : kXAxisItems) AnyX = AnyX || C(X);
  // From here on at least one X axis is checked, which the two corrections below and the layout
  // build on.
  if (!AnyX) SetChecked(M, mnu::VsLap, true);
  if (C(mnu::Telemetry) && C(mnu::VsLap)) SetChecked(M, mnu::vsLapDistance, true);
  if (C(mnu::LapDiffAnalysis) || C(mnu::LapAnalysis)) SetChecked(M, mnu::vsLapDistance, true);
  // Telemetry asks for the laps or the seconds to display.
  if (C(mnu::Telemetry)) {
    if (Sender == mnu::vsLapDistance) {
      SetChecked(M, Sender, true);
      // The stored count is raised to 1 before it is offered, and an unreadable answer also gives
      // 1.
      if (Core.TelemetryLaps < 1) Core.TelemetryLaps = 1;
      int32_t Laps = 0;
      Core.TelemetryLaps = TryStrToInt(Ask(Core, "Telemetry Laps to display", "Number of Laps to display",
                                           std::to_string(Core.TelemetryLaps)),
                                       Laps)
                               ? Laps
                               : 1;
    } else if (Sender == mnu::vsTimeOfDay) {
      SetChecked(M, Sender, true);
      // The duration is in milliseconds, while the prompt works in seconds: the default of 300000
      // is offered as 300 seconds, and an answer read as 90 seconds is stored as 90000. An answer
      // of zero or less restores the default.
      if (Core.TelemetryDisplayDuration < 1) Core.TelemetryDisplayDuration = 300000;
      const std::string Answer = Ask(Core, "Telemetry Time to display", "Seconds to display",
                                     FormatSeconds(Core.TelemetryDisplayDuration / 1000.0, true, 0));
      const double Seconds = TimeTextToSeconds(Answer);
      Core.TelemetryDisplayDuration = Seconds > 0 ? Seconds * 1000 : 300000;
    }
    // Comes after the prompt on purpose of order: a best lap is a single lap, so this overrides
    // the number just entered.
    if (C(mnu::CompareBestLap)) Core.TelemetryLaps = 1;
  }
  // Weather runs against the time of day, without titles.
  if (C(mnu::Weather)) {
    SetChecked(M, mnu::vsTimeOfDay, true);
    Core.Chart().SetTitle("Weather");
    Core.Chart().SubTitle.clear();
    Core.Chart().Axis(TAxisSide::Left).Title.clear();
    Core.Chart().Axis(TAxisSide::Bottom).Title.clear();
  }
  // The items' layout; telemetry and tyre items hidden, and for weather the car items too.
  ApplyLayout(Core, S, Sender);
  SetVisible(M, mnu::TireType, false);
  SetVisible(M, mnu::Telemetry, false);
  // ApplyLayout has to run before this, as it picks the telemetry row by this check. For the rest
  // of the pass, and for the refresh, telemetry counts as unchecked.
  SetChecked(M, mnu::Telemetry, false);
  SetVisible(M, mnu::TelemetryChannels, false);
  const bool Weather = C(mnu::Weather);
  // Set both ways on every pass, so these items come back when the user leaves the weather chart.
  for (const char* N :
       {mnu::ChartDriverName, mnu::ChartMake, mnu::ClearAllCars, mnu::SelectAllCars, mnu::SynchronizeCarList})
    SetVisible(M, N, !Weather);
  if (Weather)
    for (const char* N : {mnu::SelectBaseLap, mnu::SelectLap}) SetVisible(M, N, false);
  // Average lap asks for the lap time to use.
  const int32_t Decimals = S.Decimals ? S.Decimals() : 3;
  const char Sep = LocaleDecimalSeparator();
  if (Sender == mnu::vsAverageLap && C(mnu::vsAverageLap)) {
    if (Core.AverageLapTime <= 0) Core.AverageLapTime = 0;
    // The stored time is in time units and the prompt in seconds. With a factor of 10, 834560 is
    // offered as 83.456, and an answer of 84.5 is stored as 845000.
    const std::string Answer = Ask(Core, "Set Average Laptime", "Average Laptime to use. Enter 0 to reset.",
                                   FixedDecimalText(Core.AverageLapTime / 1000.0 / TimeFactor, Decimals));
    // An unreadable answer keeps the earlier average.
    double Seconds = 0;
    if (TryStrToFloat(Trim(Answer), Seconds, Sep))
      Core.AverageLapTime = static_cast<int32_t>(RoundHalfEven(Seconds * 1000 * TimeFactor));
  }
  // A specific base lap asks for its car and lap.
  if (Sender == mnu::BaseLapSpecificLap) {
    Core.BaseLapCar = Ask(Core, "Base Lap Car Number", "Base Lap Car Number: " + Core.BaseLapCar, Core.BaseLapCar);
    const std::string N = std::to_string(Core.BaseLapNumber);
    // The answer is read into a local first, so text that is not a number leaves the stored lap as
    // it was.
    int32_t Lap = 0;
    if (TryStrToInt(Trim(Ask(Core, "Base Lap Lap Number", "Base Lap Lap Number: " + N, N)), Lap))
      Core.BaseLapNumber = Lap;
  }
  // A specific compare lap asks for its lap.
  if (Sender == mnu::CompareSpecificLap) {
    const std::string N = std::to_string(Core.CompareLapNumber);
    int32_t Lap = 0;
    if (TryStrToInt(Trim(Ask(Core, "Compare Lap Lap Number", "Compare Lap Lap Number: " + N, N)), Lap))
      Core.CompareLapNumber = Lap;
  }
  // Time or speed: the axes scale anew.
  if (Sender == mnu::GraphAsSpeed) AutomaticAxes(Core);
  // The caption names the chart type.
  if (const std::string Caption = ChartTypeCaption(M); !Caption.empty() && Core.Host.SetCaption)
    Core.Host.SetCaption(Caption);
  // Gap chart: "Lap Behind Leader" adds or drops the leader's lap-down line.
  if (C(mnu::GapAnalysis)) {
    // Done only on the click itself, whereas the list below is matched to the check on every pass.
    if (Sender == mnu::LapBehindLeader) Core.TrimSeries();
    auto& V = Core.VirtualCars;
    // The test keeps "L" from being added again on each pass while the item stays checked.
    const bool HasL = std::find(V.begin(), V.end(), "L") != V.end();
    if (C(mnu::LapBehindLeader) && !HasL) {
      V.push_back("L");
      std::sort(V.begin(), V.end());
    } else if (!C(mnu::LapBehindLeader)) {
      std::erase(V, std::string("L"));
    }
  }
  // The section charts list the sections as items.
  if (C(mnu::SectionAnalysis) || C(mnu::TowAnalysis) || C(mnu::P2PUsedPerSection) || C(mnu::PassesPerSection))
    AddSectionItems(Core, S.SectionAliases ? S.SectionAliases() : std::vector<std::string>{}, 1);
  // The weather overlays only on a time axis.
  const bool TimeAxis = (Shown(M, mnu::vsTimeOfDay) && C(mnu::vsTimeOfDay)) || C(mnu::vsElapsedTime);
  for (const char* N :
       {mnu::AmbientTemp, mnu::TrackTemp, mnu::Pressure, mnu::Humidity, mnu::WindSpeed, mnu::WindDirection})
    SetEnabled(M, N, TimeAxis);
  // Max Laps asks for the laps to graph; unchecked, the bottom axis is automatic again.
  if (Sender == mnu::MaxLaps) {
    if (C(mnu::MaxLaps)) {
      const std::string Answer =
          Ask(Core, "Laps to Graph", "Number of Laps to Graph", std::to_string(Core.MaxLapsToGraph));
      int32_t Laps = 0;
      const bool Read = TryStrToInt(Answer, Laps);
      if (Read) Core.MaxLapsToGraph = Laps;
      // The caption is rewritten before the error is shown, so it names the number still in force:
      // with 20 stored and "abc" answered, it reads "Max Laps [20]".
      SetCaption(M, mnu::MaxLaps, "Max Laps [" + std::to_string(Core.MaxLapsToGraph) + "]");
      if (!Read) {
        ShowError(Core, "'" + Answer + "' is not a valid integer value");
        // Ends the pass early, so neither the car list nor the chart is updated after an
        // unreadable answer.
        return;
      }
    } else if (!C(mnu::LockScale)) {
      TChartAxis& B = Core.Chart().Axis(TAxisSide::Bottom);
      // Only the limits of the bottom axis are released, and not under Lock Scale, where the
      // user's range has to stay.
      B.AutomaticMinimum = B.AutomaticMaximum = true;
    }
  }
  // A specific car to compare with is asked for.
  if (Sender == mnu::vsSpecificCar && C(mnu::vsSpecificCar)) {
    Core.CompareCar = Trim(Ask(Core, "Compare Car", "Compare Car", Core.CompareCar));
    // Rewritten even when the answer is unchanged, so the item always names the stored car.
    SetCaption(M, mnu::vsSpecificCar, "vs Car #" + Core.CompareCar);
  }
  // My Class: the car list becomes the team car's class.
  const TGraphSession& G = Core.Session();
  if (C(mnu::MyClass) && G.TeamCar && !G.TeamCar().Number.empty()) {
    const int32_t Class = G.TeamCar().ClassIndex;
    const int32_t Classes = G.ClassCount ? G.ClassCount() : 0;
    // The list is rebuilt on the click or when it is empty. On other passes a list that has cars
    // is kept, so changes made to it since are not lost. The range test rejects a class index the
    // session does not have.
    if (Class >= 0 && Class < Classes && (Sender == mnu::MyClass || Core.CarList.empty())) {
      Core.CarList.clear();
      if (S.MarkClass) {
        std::vector<std::string> Numbers;
        // Marking walks the live cars, so it runs under the session's lock when there is one; the
        // numbers are moved into the car list afterwards.
        if (G.Locked)
          G.Locked([&] { Numbers = S.MarkClass(Class); });
        else
          Numbers = S.MarkClass(Class);
        Core.CarList = std::move(Numbers);
      }
      SetChecked(M, mnu::SelectAllCars, false);
    }
  }
  // Clear All Cars empties the car list and unmarks its cars.
  if (Sender == mnu::ClearAllCars) {
    // The cars are unmarked before the list is emptied, because the list is what names them.
    if (G.Locked)
      G.Locked([&] {
        if (G.Unmark)
          for (const std::string& Number : Core.CarList) G.Unmark(Number);
      });
    Core.CarList.clear();
    // ClearAllCars acts as a button, so the check its click gave it is removed. MyClass must go
    // too: left checked, it would refill the empty list on the next pass.
    for (const char* N : {mnu::ClearAllCars, mnu::SelectAllCars, mnu::MyClass}) SetChecked(M, N, false);
  }
  // Paused: the caption says so.
  if (C(mnu::Pause) && Core.Host.Caption && Core.Host.SetCaption) {
    const std::string Caption = Core.Host.Caption();
    // The test prevents a second suffix on charts whose caption was not set anew above. Where it
    // was, the suffix was lost and is added again here.
    if (Caption.find("PAUSED") == std::string::npos) Core.Host.SetCaption(Caption + " (PAUSED)");
  }
  // Comes after all checks, prompts and lists, so that the chart is drawn from the final state.
  Core.RefreshChart(Sender);
  // The weather chart refreshes every 30 seconds.
  if (C(mnu::Weather) && S.StartTimer) S.StartTimer(30000);
}
