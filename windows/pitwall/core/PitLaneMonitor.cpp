/*
 * Gathers the cars in the pit lane and, in a race, the last stops of the other cars, and shows
 * them as grid rows beside an optional frozen crossing order. OnTimer and Refresh run FreezeStep
 * and then UpdatePitLane, which rebuilds PitLaneList under FeedBufferLock and ends in FillGrid.
 * FillGrid writes texts that carry leading marker letters and has BuildPaint copy the facts for
 * drawing into FPaint. sgdResultsDrawCell later turns letters and facts into colours from that
 * copy. PitLaneList and FrozenOrder keep a placeholder in slot 0, so grid row n shows entry n and
 * cars start at 1.
 */
#include "windows/pitwall/core/PitLaneMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "generated/MenuNames.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/PitTimes.h"
#include "model/Settings.h"

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

// The red part sits in the lowest byte and the blue part in the third, so 255 is red and 16711680
// is blue.
constexpr TColor kRed = 255;
constexpr TColor kLime = 65280;
constexpr TColor kYellow = 65535;
constexpr TColor kBlue = 16711680;
constexpr TColor kAqua = 16776960;
constexpr TColor kWhite = 16777215;
constexpr TColor kBlack = 0;
// Must equal the number of titles in PitLaneMonitorTitles; UpdateTitles cuts or pads every title
// list to it.
constexpr int kColumns = 13;

constexpr const char* kCheckedAtStart[] = {mnu::ShowDetails, mnu::ShadedRows, mnu::ShowAllCars, mnu::ShowLastStops};

// Slot 0 holds no car, so a size of 1 still means an empty list; a list cleared by Undo has size 0
// and is covered as well.
bool HasRows(const TPitLaneArray& O) { return O.size() > 1; }
bool Contains(const std::string& S, std::string_view Part) { return S.find(Part) != std::string::npos; }
int32_t Factor() { return TimeFactorOrOne(LiveSession.TimeFactor); }
// The result is in the session's time units, not plain milliseconds: 12.5 s with a factor of 10
// gives 125000. Stored crossing and pit times are compared with it directly, and the factor is
// divided out only when a text is made.
int64_t NowMs() { return RoundHalfEven(LiveSession.ElapsedSeconds * 1000.0 * Factor()); }
std::string Compact4(int64_t Ms) { return FormatSeconds(static_cast<double>(Ms) / 1000.0 / Factor(), true, 4); }

// A time in ms as text, a negative one with a leading "-".
std::string SignedTime(int64_t Ms, int32_t TimeFactor, int32_t Decimals) {
  // The sign is taken off before formatting and put back as text, so -1500 with a factor of 1 is
  // formatted from 1.5 s and gets a leading "-".
  const double S = static_cast<double>(std::llabs(Ms)) / 1000.0 / TimeFactorOrOne(TimeFactor);
  return (Ms < 0 ? "-" : "") + FormatSeconds(S, true, std::clamp(Decimals, 0, 7));
}

// The pointer leads into LiveCompetitors itself, so callers hold FeedBufferLock for as long as
// they use it. An index out of range gives nullptr, which callers treat as "no such car".
const TCompetitorInfo* LiveAt(int32_t Index) {
  return Index >= 0 && static_cast<size_t>(Index) < LiveCompetitors.size() ? &LiveCompetitors[static_cast<size_t>(Index)]
                                                                           : nullptr;
}

TCompetitorInfo* LiveCar(const std::string& Number) {
  const std::string N = Trim(Number);
  if (N.empty()) return nullptr;
  // Searches from the back, so when a number occurs twice the later record is the one found.
  for (size_t I = LiveCompetitors.size(); I-- > 0;)
    if (LiveCompetitors[I].Number == N) return &LiveCompetitors[I];
  return nullptr;
}

// The crossings stored for a lap and line, or nullptr when either index is negative or beyond what
// is stored. FreezeStep uses the nullptr to notice that its frozen crossing is gone.
const TLineCrossings* StoredCrossings(int32_t Lap, int32_t Line) {
  if (Lap < 0 || Line < 0 || static_cast<size_t>(Lap) >= LineCrossingOrder.size()) return nullptr;
  const TLapDetails& D = LineCrossingOrder[static_cast<size_t>(Lap)];
  return static_cast<size_t>(Line) < D.Lines.size() ? &D.Lines[static_cast<size_t>(Line)] : nullptr;
}

std::string RemoveFirst(std::string S, std::string_view Part) {
  const size_t P = S.find(Part);
  if (P != std::string::npos) S.erase(P, Part.size());
  return S;
}

}  // namespace

// Slot 0 is searched too, so callers take only an index of 1 or more as a car.
int32_t IndexOfCar(const std::string& Nr, const TPitLaneArray& Order) {
  for (size_t I = 0; I < Order.size(); ++I)
    if (Order[I].Nr == Nr) return static_cast<int32_t>(I);
  return -1;
}

const std::vector<std::string>& PitLaneMonitorTitles() {
  static const std::vector<std::string> Titles = {"#",   "Nr",  "Driver", "Gap",   "Lap",     "Line",     "Elapsed",
                                                  "P",   "PIC", "CLS",    "PitIn", "PitLane", "CountDown"};
  return Titles;
}

// A PitOut above 0 marks a finished stop, whose length is fixed and shown with decimals. Otherwise
// the stop is still running and is measured against Now in whole seconds, as the text changes with
// each fill.
std::string PitLaneText(const TPitLaneDetail& R, int64_t Now, int32_t TimeFactor, int32_t Decimals) {
  if (R.PitOut > 0) return SignedTime(R.PitOut - R.PitIn, TimeFactor, Decimals);
  return SignedTime(Now - R.PitIn, TimeFactor, 0);
}

// What is left of the minimum time: with 60000 required, a factor of 1 and 45000 spent the text is
// for 15 s; after 70000 it is for 10 s with a leading "-". sgdResultsDrawCell relies on that "-"
// to see that the minimum has been exceeded.
std::string CountDownText(const TPitLaneDetail& R, int64_t Now, int32_t Minimum, int32_t TimeFactor,
                          int32_t Decimals) {
  if (R.PitOut > 0) return SignedTime(Minimum - (R.PitOut - R.PitIn), TimeFactor, Decimals);
  return SignedTime(Minimum - (Now - R.PitIn), TimeFactor, 0);
}

std::string TimeProposal(int32_t Ms, int32_t TimeFactor) {
  return FormatSeconds(static_cast<double>(Ms) / 1000.0 / TimeFactorOrOne(TimeFactor), true, 3);
}

int32_t TimeAnswer(const std::string& Answer, int32_t TimeFactor) {
  // Multiplied in 64 bits so that a long time with a large factor cannot overflow before the clamp
  // brings it into the int32_t range; a negative answer becomes 0.
  const int64_t Ms = static_cast<int64_t>(TimeTextToMs(Trim(Answer))) * TimeFactorOrOne(TimeFactor);
  return static_cast<int32_t>(std::clamp<int64_t>(Ms, 0, INT32_MAX));
}

// ---- The list -------------------------------------------------------------

TPitLaneMonitor::TPitLaneMonitor(ITextGrid& Grid, std::string FieldsFile)
    : FGrid(Grid), FColumns(std::move(FieldsFile), PitLaneMonitorTitles()) {
  for (const char* N : kCheckedAtStart) FChecks[N] = true;
  HiddenCars.reserve(99);
}

bool TPitLaneMonitor::Checked(const std::string& Item) const { return MenuChecked(FChecks, Item); }

void TPitLaneMonitor::SetChecked(const std::string& Item, bool On) { SetMenuCheck(FChecks, Item, On, Host.CheckChanged); }

void TPitLaneMonitor::SetTimerInterval(int32_t Ms) {
  // A negative interval becomes 0, the value FreezeAtCrossing takes as "no timer running".
  FTimerInterval = std::max<int32_t>(0, Ms);
  if (Host.TimerChanged) Host.TimerChanged(FTimerInterval);
}

std::string TPitLaneMonitor::CaptionText() const { return Host.Caption ? Host.Caption() : std::string(); }

void TPitLaneMonitor::SetCaption(const std::string& C) {
  if (Host.SetCaption) Host.SetCaption(C);
}

std::vector<std::string> TPitLaneMonitor::Titles() const { return GridTitles(FGrid); }

int TPitLaneMonitor::Col(const std::string& Title) const {
  // Column 0 holds the row numbers and is never matched, so -1 is the one answer for a missing
  // title.
  for (int C = 1; C < FGrid.ColCount(); ++C)
    if (FGrid.Cell(C, 0) == Title) return C;
  return -1;
}

// Writes a cell by column title, so callers need not know the column order; a title the grid lacks
// is ignored. Columns of width 0 are skipped, apart from the four named here, which are filled
// even while hidden.
void TPitLaneMonitor::Put(const std::string& Title, int Row, const std::string& Text) {
  const int C = Col(Title);
  if (C < 0) return;
  const bool Always = Title == "Driver" || Title == "PitIn" || Title == "PitLane" || Title == "CountDown";
  if (Always || FGrid.ColWidth(C) > 0) FGrid.SetCell(C, Row, Text);
}

bool TPitLaneMonitor::Listed(const std::string& Number) const {
  if (Checked(mnu::ShowAllCars)) return true;
  // Commas are put around both the list and the number so that only whole numbers match: car "1"
  // is not found in "11,21", because ",11,21," does not contain ",1,".
  return !Number.empty() && ("," + TeamCarNumbers + ",").find("," + Number + ",") != std::string::npos;
}

// Decides whether a car's class is shown. Excluding other classes overrides the class items, and
// with fewer than two classes there is nothing to choose from, so every car passes.
bool TPitLaneMonitor::ClassTest(const std::string& ClassName, bool Rebuild) {
  if (Checked(mnu::ExcludeOtherClasses)) return ClassName == TeamCarInfo.ClassName;
  // A car without a class name has no item to choose it by.
  if (ClassList.size() < 2 || ClassName.empty()) return true;
  for (const TRunningOrder::TClassItem& I : ClassItems)
    if (I.Caption == ClassName) return I.Checked;
  if (Rebuild) {
    // A class without an item yet: the items are rebuilt, but the car is left out of this pass and
    // judged by its new item on the next. UpdatePitLane already holds FeedBufferLock here and
    // ppmMenuPopup takes it again, which works because the mutex is recursive.
    ppmMenuPopup();
    if (Host.ClassesChanged) Host.ClassesChanged();
  }
  return false;
}

void TPitLaneMonitor::UpdatePitLane() {
  {
    TLock Lock(FeedBufferLock);
    // Paused: only the caption says so.
    const std::string Cap = CaptionText();
    if (Checked(mnu::Pause)) {
      if (!Contains(Cap, "PAUSED - ")) SetCaption("PAUSED - " + Cap);
      return;
    }
    // 9 is the length of "PAUSED - ", so the caption gets back the text it had before the pause.
    if (Cap.starts_with("PAUSED - ")) SetCaption(Cap.substr(9));
    // Whether the pit-in and pit-out lines exist, and the options.
    const bool G = PitInLineIndex >= 0, H = PitOutLineIndex >= 0;
    const TSessionInfo& S = LiveSession;
    const bool Race = S.RunType == "R";
    const bool Exclude = Checked(mnu::ExcludeOtherClasses);
    const auto Hidden = [this](const std::string& Nr) {
      return std::find(HiddenCars.begin(), HiddenCars.end(), Nr) != HiddenCars.end();
    };
    // A fresh list; with other classes excluded, a left-out car's gap goes to the next car listed.
    PitLaneList.assign(1, TPitLaneDetail());
    PitLaneList.reserve(LiveCompetitors.size() + 1);
    // Sum of the gaps of the cars left out since the last listed one. With other classes excluded,
    // a left-out car at 1200 followed by a listed one at 800 gives that car a gap of 2000, and the
    // sum starts again at 0.
    int64_t Acc = 0;
    // The safety car's slot of the combined order (pass-around; a car's
    // slot there is its TrackPosition).
    int32_t SafetySlot = 1;
    // Runs from the back down to slot 1, so the last active safety car counts. Without one
    // SafetySlot stays 1, and no class leader at position 1 or later stands before it, so no car
    // is marked as passing around.
    for (size_t P = CombinedOrder.size(); P-- > 1;)
      if (const TCompetitorInfo* C = LiveAt(CombinedOrder[P].CompetitorIndex);
          C && Contains(C->Number, "SC") && C->Status == "Active") {
        SafetySlot = static_cast<int32_t>(P);
        break;
      }
    // Fills the fields both kinds of rows share. The gap and the pit times are left to the loops
    // below, since they differ between a running and a completed stop.
    const auto Common = [](const TCompetitorInfo& C) {
      TPitLaneDetail R;
      R.Nr = C.Number;
      R.Driver = C.DriverName.empty() ? C.FirstName + " " + C.LastName : C.DriverName;
      R.Line = C.Live.LastLineName;
      R.Elapsed = C.Live.LastLineElapsed;
      R.LineFlag = C.Live.LastLineFlag;
      R.Lap = C.Laps;
      R.Position = C.Rank;
      // Everything that is not "Active" counts as "P"; FillGrid puts the pit mark on such rows.
      R.Status = C.Status == "Active" ? "T" : "P";
      // Laps since the last stop: 30 laps with the last stop on lap 22 give 8.
      R.LSP = static_cast<int32_t>(C.Laps - C.LastPitLap);
      // The class fields from the car's own record, the same car in every view.
      R.ClassPosition = C.ClassRank;
      R.Class = C.ClassName;
      R.LapsDown = C.ClassGapToLeaderLaps;
      return R;
    };
    // Cars in the pit lane.
    for (size_t P = 1; P < PitOrder.size(); ++P) {
      const int32_t I = PitOrder[P].CompetitorIndex;
      if (!LiveAt(I)) continue;
      // A writable reference, because PassAround is stored back into the live record below.
      TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
      if (C.PitStopList.empty() || Hidden(C.Number)) continue;
      if (!Listed(C.Number) || !ClassTest(C.ClassName, true)) {
        // The class test comes after the stop and hidden tests, so a car rejected by those two
        // adds nothing to the sum.
        Acc += C.GapOnTrack;
        continue;
      }
      TPitLaneDetail R = Common(C);
      if (Exclude) {
        R.Gap = static_cast<int32_t>(Acc + C.GapOnTrack);
        Acc = 0;
      } else {
        R.Gap = C.GapOnTrack;
      }
      R.FrozenClassGapLaps = C.FrozenClassGapLaps;
      R.FrozenLapsDown = C.FrozenLapsDown;
      bool Pass = false;
      if (Race && S.TrackStatus.starts_with("Y") && C.ClassIndex >= 0 &&
          static_cast<size_t>(C.ClassIndex) < ClassList.size())
        if (const TCompetitorInfo* L = LiveAt(ClassList[static_cast<size_t>(C.ClassIndex)].LeaderIndex))
          Pass = L->TrackPosition < SafetySlot && C.TrackPosition < L->TrackPosition;
      R.PassAround = Pass;
      C.PassAround = Pass;
      // back() is valid here because cars with an empty PitStopList were skipped above.
      const TSectionTimes& Stop = C.PitStopList.back();
      if (G) {
        R.PitIn = StopPitIn(C, Stop, S);
        R.PitFlag = Stop.TrackStatus;
      }
      // Zero marks the stop as still running, so PitLaneText and CountDownText measure it against
      // the current time.
      R.PitOut = 0;
      PitLaneList.push_back(std::move(R));
    }
    // Completed stops of the others.
    if (Race && Checked(mnu::ShowLastStops)) {
      // The feed writes the overall order one slot at a time, so between two
      // records a car may stand in two slots and another in none: each car
      // is taken once, and the cars the order misses follow in car list order.
      std::vector<int32_t> Order;
      std::vector<bool> Seen(LiveCompetitors.size(), false);
      for (size_t P = 1; P < PositionOrder.size(); ++P)
        if (const int32_t I = PositionOrder[P].CompetitorIndex; LiveAt(I) && !Seen[static_cast<size_t>(I)]) {
          Seen[static_cast<size_t>(I)] = true;
          Order.push_back(I);
        }
      for (size_t I = 0; I < Seen.size(); ++I)
        if (!Seen[I]) Order.push_back(static_cast<int32_t>(I));
      for (const int32_t I : Order) {
        const TCompetitorInfo* C = LiveAt(I);
        // Cars in the pits are left to the loop above; taking them here too would list them twice.
        if (!C || Hidden(C->Number) || UpperCase(C->Status) == "IN PIT" || !Listed(C->Number)) continue;
        // Numbers beginning with "SC" or "E" skip the class test, so the class choice does not
        // remove them. The hidden and Listed tests still apply to them.
        const bool Exempt = C->Number.starts_with("SC") || C->Number.starts_with("E");
        if (!Exempt && !ClassTest(C->ClassName, false)) continue;
        // Only a completed stop has a fixed length to show; a car without one gets no row.
        if (C->PitStopList.empty() || !StopCompleted(C->PitStopList.back())) continue;
        const TSectionTimes& Stop = C->PitStopList.back();
        TPitLaneDetail R = Common(*C);
        R.Gap = C->GapOnTrack;
        if (G) {
          R.PitIn = StopPitIn(*C, Stop, S);
          R.PitFlag = Stop.TrackStatus;
        }
        if (H) R.PitOut = StopPitOut(Stop, S);
        PitLaneList.push_back(std::move(R));
      }
    }
    // By pit-in time, when asked for.
    if (Checked(mnu::SortbyPitInTime))
      std::stable_sort(PitLaneList.begin() + 1, PitLaneList.end(),
                       [](const TPitLaneDetail& A, const TPitLaneDetail& B) { return A.PitIn < B.PitIn; });
  }
  // Called after the lock is released. FillGrid takes it again just to read the model, so the grid
  // writes and the repaint do not hold up other users of FeedBufferLock.
  FillGrid();
}

// Builds FrozenOrder from the crossings of one line. An empty Crossings asks for the stored ones
// of that lap and line, which is how FreezeStep refreshes a freeze. The lap and line are kept so
// that later steps can find the same crossing again.
void TPitLaneMonitor::FreezeAtCrossing(TLineCrossings Crossings, int64_t Elapsed, int32_t LapIndex,
                                       int32_t LineIndex) {
  {
    TLock Lock(FeedBufferLock);
    FreezeLap = LapIndex;
    FreezeLine = LineIndex;
    if (Crossings.Crossings.empty())
      if (const TLineCrossings* L = StoredCrossings(LapIndex, LineIndex)) Crossings = *L;
    FrozenOrder.assign(1, TPitLaneDetail());
    const bool HideInactive = Checked(mnu::HideInactive);
    for (size_t K = 0; K < Crossings.Crossings.size(); ++K) {
      const TCrossingInfo& X = Crossings.Crossings[K];
      if (std::find(HiddenCars.begin(), HiddenCars.end(), X.Car) != HiddenCars.end()) continue;
      // These numbers are frozen only while the track status is exactly "Y"; otherwise they would
      // take rows among the racing cars.
      if (LiveSession.TrackStatus != "Y" && (X.Car.starts_with("SC") || X.Car.starts_with("E"))) continue;
      // A car without a live record is kept, since its status is not known.
      if (HideInactive)
        if (const TCompetitorInfo* C = LiveCar(X.Car); C && C->Status != "Active" && C->Status != "In Pit") continue;
      TPitLaneDetail R;
      R.Nr = X.Car;
      R.Gap = static_cast<int32_t>(X.GapOnTrack);
      // The added "P" marks a crossing in the pit lane; FillGrid looks for it in the line name.
      R.Line = Crossings.TimeLine + (X.CrossingStatus == "P" ? "P" : "");
      R.Elapsed = X.ElapsedTime;
      R.LineFlag = X.TrackStatus;
      R.Lap = X.Lap;
      // The place counts all crossings, including those skipped above, so a car keeps its real
      // place: the third crossing stays 3 even when the second car is hidden.
      R.Position = static_cast<int32_t>(K) + 1;
      R.Status = X.CrossingStatus;
      FrozenOrder.push_back(std::move(R));
    }
  }
  // Comes after FrozenOrder is built, because the column widths depend on whether it has rows.
  UpdateTitles(false);
  if (!(Host.Docked && Host.Docked())) {
    const std::string Time = Compact4(Elapsed);
    // Laps are stored one lower than shown, so 1 is added here as in the grid's lap columns.
    if (HasRows(FrozenOrder))
      SetCaption("Freeze @ Lap " + std::to_string(FrozenOrder[1].Lap + 1) + " Line:" + Crossings.TimeLine +
                 " at: " + Time);
    else
      SetCaption("Freeze @ Line:" + Crossings.TimeLine + " at: " + Time);
  }
  // Starts a timer of one second only when none is running; an interval already set is kept.
  if (FTimerInterval == 0) SetTimerInterval(1000);
}

// Builds the freeze again while its crossing is still stored, so cars that cross the line later
// are added. Once it is no longer stored both indexes go to -1, which ends the refreshing but
// leaves the rows already frozen on show.
void TPitLaneMonitor::FreezeStep() {
  if (FreezeLap < 0 || FreezeLine < 0) return;
  int64_t Now = 0;
  bool Stored = false;
  {
    TLock Lock(FeedBufferLock);
    Stored = StoredCrossings(FreezeLap, FreezeLine) != nullptr;
    Now = NowMs();
  }
  if (Stored)
    FreezeAtCrossing(TLineCrossings(), Now, FreezeLap, FreezeLine);
  else
    FreezeLap = FreezeLine = -1;
}

void TPitLaneMonitor::OnTimer() {
  if (!(Host.Visible && Host.Visible())) return;
  // The freeze comes first, because UpdatePitLane ends in FillGrid, which compares the pit lane
  // rows with the frozen ones.
  FreezeStep();
  UpdatePitLane();
}

void TPitLaneMonitor::Refresh() {
  UpdateTitles(false);
  FreezeStep();
  UpdatePitLane();
}

// The frozen row is removed at once. The pit lane row stays in PitLaneList until the next
// UpdatePitLane, which skips every number in HiddenCars.
void TPitLaneMonitor::HideCar(const std::string& Number) {
  if (std::find(HiddenCars.begin(), HiddenCars.end(), Number) == HiddenCars.end()) HiddenCars.push_back(Number);
  // Testing for 1 or more keeps the placeholder in slot 0 from being erased, which would shift
  // every car by one row.
  if (const int32_t I = IndexOfCar(Number, FrozenOrder); I >= 1) FrozenOrder.erase(FrozenOrder.begin() + I);
  {
    TLock Lock(FeedBufferLock);
    // Changes the shared live record, not a copy: from here on the car fails every test for
    // "Active", so a row built from it gets status "P".
    if (TCompetitorInfo* C = LiveCar(Number); C && C->Status == "Active") C->Status = "(Active)";
  }
  FillGrid();
}

void TPitLaneMonitor::Undo() {
  // Both lists become fully empty, without even the placeholder; HasRows and the row tests in
  // FillGrid allow for that.
  HiddenCars.clear();
  FrozenOrder.clear();
}

// The number behind the clicked cell, or an empty text when the click was on the titles, on the
// row numbers or outside a number column. It is read from the lists and not from the cell, whose
// text may carry marker letters.
std::string TPitLaneMonitor::CarAtClick() const {
  if (ClickedCol <= 0 || ClickedRow <= 0) return {};
  const std::string T = FGrid.Cell(ClickedCol, 0);
  if (!T.starts_with("Nr")) return {};
  const TPitLaneArray& O = T == "Nr-" ? FrozenOrder : PitLaneList;
  return static_cast<size_t>(ClickedRow) < O.size() ? O[static_cast<size_t>(ClickedRow)].Nr : std::string();
}

void TPitLaneMonitor::CheckAllClasses() {
  for (TRunningOrder::TClassItem& I : ClassItems) I.Checked = true;
}

void TPitLaneMonitor::ToggleMenuItem(const std::string& Item) {
  std::string C = "Pit Lane Monitor";
  if (HasRows(FrozenOrder)) {
    C = "Freeze on Lap " + std::to_string(FrozenOrder[1].Lap + 1) + " at " + Compact4(FrozenOrder[1].Elapsed);
    WindowColor = kYellow;
    if (Host.SetWindowColor) Host.SetWindowColor(WindowColor);
  }
  // This item works as a command: it checks every class and then clears its own mark.
  if (Item == mnu::AllClasses) {
    CheckAllClasses();
    SetChecked(mnu::AllClasses, false);
  }
  if (Checked(mnu::ExcludeOtherClasses)) C += " - Exclude Other Classes";
  // Replaces the whole caption, including a "PAUSED - " in front; UpdatePitLane below puts that
  // back while the pause is on.
  SetCaption(C);
  UpdateTitles(false);
  UpdatePitLane();
}

void TPitLaneMonitor::ppmMenuPopup() {
  TLock Lock(FeedBufferLock);
  if (ClassList.size() < 2) {
    ClassesVisible = false;
    return;
  }
  ClassesVisible = true;
  // Items are hidden rather than removed when their class is absent, so a class that returns keeps
  // the user's choice.
  for (TRunningOrder::TClassItem& I : ClassItems) I.Visible = FindRaceClass(I.Caption, false) >= 0;
  for (const TClassLeader& K : ClassList) {
    if (K.Name.empty()) continue;
    const auto Same = [&K](const TRunningOrder::TClassItem& I) { return I.Caption == K.Name; };
    if (auto It = std::find_if(ClassItems.begin(), ClassItems.end(), Same); It != ClassItems.end()) {
      It->Visible = true;
      continue;
    }
    TRunningOrder::TClassItem I;
    I.Caption = K.Name;
    I.Name = ClassMenuItemName(K.Name);
    // Only a new class gets the default; without a callback it starts checked, so its cars are
    // shown.
    I.Checked = ClassItemDefault ? ClassItemDefault(I.Name) : true;
    ClassItems.push_back(I);
  }
}

// ---- Titles and fill ------------------------------------------------------

TColumnList TPitLaneMonitor::Columns() const {
  // The host's file name is asked for on each call and takes precedence over the one given to the
  // constructor.
  return Host.FieldsFile ? TColumnList(Host.FieldsFile(), PitLaneMonitorTitles()) : FColumns;
}

void TPitLaneMonitor::SaveColumnList() const { Columns().Write(Titles()); }

// Sets titles and widths from the column file, or from the defaults when asked to or when there is
// no file, and then writes the titles back. The menu checks act through the widths: a column that
// is switched off gets width 0 and keeps its place.
void TPitLaneMonitor::UpdateTitles(bool Defaults) {
  int32_t Minimum = 0;
  {
    TLock Lock(FeedBufferLock);
    Minimum = MinimumRequiredTime;
  }
  FGrid.SetColCount(kColumns);
  if (FGrid.RowCount() < 2) FGrid.SetRowCount(2);
  const TColumnList Files = Columns();
  std::vector<std::string> T = Titles();
  if (!Defaults && Files.Exists())
    Files.Read(T, Host.Today ? Host.Today() : std::string("0000-00-00"));
  else
    T = Files.DefaultTitles();
  // A file may hold more or fewer titles than the grid has columns; extra ones are dropped and
  // missing ones become empty.
  T.resize(kColumns);
  for (size_t C = 0; C < T.size(); ++C) FGrid.SetCell(static_cast<int>(C), 0, T[C]);
  const bool Frozen = HasRows(FrozenOrder);
  const bool Details = Checked(mnu::ShowDetails);
  const auto W = [this](const std::string& Sample) { return SampleWidth(Host.TextWidth, Sample); };
  // Titles not present in the list are passed over, so optional columns can be sized without a
  // test.
  const auto Set = [&](const char* Title, int Width) {
    const int C = TitleIndex(T, Title);
    if (C >= 0) FGrid.SetColWidth(C, Width);
  };
  Set("#", W("00"));
  Set("Nr", W("000"));
  Set("Gap", W("00.0000"));
  Set("Lap", W(Frozen ? "000" : "0000"));
  Set("P", W("00"));
  Set("Line", Details ? W("XX0") : 0);
  Set("Elapsed", Details ? W("0:00:00.0000") : 0);
  Set("PIC", Details ? W("00") : 0);
  Set("CLS", Details ? W("XXXX") : 0);
  // While an order is frozen these two keep the width they had.
  if (!Frozen) {
    Set("PitIn", W("00:00:00.0000"));
    Set("PitLane", W("00:00.0000"));
  }
  // Columns a column-list file may add.
  Set("LSP", W("000"));
  Set("LD", W("00"));
  Set("Driver", Checked(mnu::ShowDriver) ? W("XXXXXXXXXXXXXXX") : 0);
  // Without a minimum time there is nothing to count down, so the column is hidden.
  Set("CountDown", Minimum < 1 ? 0 : W("CountDown"));
  Files.Write(T);
}

void TPitLaneMonitor::FillGrid() {
  // Paused: only the caption says so.
  if (Checked(mnu::Pause)) {
    const std::string C = CaptionText();
    if (!Contains(C, "PAUSED")) SetCaption("PAUSED - " + C);
    return;
  }
  // Refuses a call that arrives while a fill is still running, since two fills would mix their row
  // counts and cells.
  if (FBusy) {
    if (!(Host.Docked && Host.Docked())) SetCaption("?");
    return;
  }
  FBusy = true;
  int64_t Now = 0, HalfLap = 0;
  int32_t TF = 1, Decimals = 0, Minimum = 0;
  bool LongLap = false;
  {
    TLock Lock(FeedBufferLock);
    Now = NowMs();
    TF = Factor();
    Decimals = std::clamp<int32_t>(LiveSession.Decimals, 0, 7);
    Minimum = MinimumRequiredTime;
    LongLap = DefaultLap.LapTime > 0;
    // Never below 100000 time units: a default lap of 300000 gives 150000, while one of 90000
    // would give 45000 and is raised.
    HalfLap = std::max<int64_t>(static_cast<int64_t>(DefaultLap.LapTime) / 2, 100000);
    // Done under the same lock as the values above, so the painted facts and the cell texts come
    // from one state of the model.
    BuildPaint();
  }
  const auto Sec = [TF](int64_t Ms, int D) { return FormatFixed(static_cast<double>(Ms) / 1000.0 / TF, D); };
  const auto Time = [TF](int64_t Ms, int D) { return SignedTime(Ms, TF, D); };
  // A row for every frozen or listed car.
  const size_t Rows = std::max<size_t>({FrozenOrder.size(), PitLaneList.size(), 1});
  // Both sizes include slot 0, so there is one blank row after the longest list: four cars give a
  // size of 5 and grid rows 0 to 5, of which 5 is blank.
  FGrid.SetRowCount(static_cast<int>(Rows) + 1);
  static const char* kFrozenCols[] = {"P-", "Gap-", "Nr-", "Gaps-", "Line-", "Elapsed-", "Lap-"};
  for (size_t Row = 1; Row <= Rows; ++Row) {
    const int R = static_cast<int>(Row);
    // Collects marker letters placed in front of a cell's text; sgdResultsDrawCell reads and
    // removes them in the pit lane columns.
    std::string M;
    FGrid.SetCell(0, R, std::to_string(Row));
    // Frozen columns.
    if (Row >= FrozenOrder.size()) {
      for (const char* T : kFrozenCols) Put(T, R, "");
    } else {
      const TPitLaneDetail& F = FrozenOrder[Row];
      Put("P-", R, M + std::to_string(F.Position));
      Put("Gap-", R, M + Sec(F.Gap, 4));
      if (F.Line.empty() || Contains(F.Line, "P") || F.Status == "P") M += "P";
      // The star marks a car whose last live crossing is more than half a default lap old; it
      // needs a default lap time and a row in PitLaneList.
      if (const int32_t J = IndexOfCar(F.Nr, PitLaneList);
          LongLap && J >= 1 && Now - PitLaneList[static_cast<size_t>(J)].Elapsed > HalfLap)
        M += "*";
      Put("Nr-", R, M + F.Nr);
      Put("Lap-", R, M + std::to_string(F.Lap + 1));
      Put("Line-", R, F.Status == "P" && !F.Line.starts_with("P") ? "P" + F.Line : F.Line);
      Put("Elapsed-", R, Time(F.Elapsed, Decimals));
    }
    // The pit lane columns; a row past the list keeps only its frozen columns.
    if (Row >= PitLaneList.size()) {
      // Titles with a "-" belong to the frozen columns, which were just filled and must stay.
      for (int C = 1; C < FGrid.ColCount(); ++C)
        if (!Contains(FGrid.Cell(C, 0), "-")) FGrid.SetCell(C, R, "");
      continue;
    }
    const TPitLaneDetail& P = PitLaneList[Row];
    M.clear();
    if (!P.LineFlag.empty() && std::string_view("GKRUY").find(P.LineFlag[0]) != std::string_view::npos)
      M = P.LineFlag.substr(0, 1);
    // The star shows that the frozen order has another car in this row.
    if (Row < FrozenOrder.size() && FrozenOrder[Row].Nr != P.Nr) M += "*";
    if (P.Line.empty() || Contains(P.Line, "P") || P.Status == "P") {
      const int32_t J = IndexOfCar(P.Nr, FrozenOrder);
      // A car that was on track when frozen and is now in the pits gets "*P", one without such a
      // frozen row plain "P". Either replaces the flag letter and star set above.
      const bool Pitted = J >= 1 && !Contains(FrozenOrder[static_cast<size_t>(J)].Line, "P") &&
                          FrozenOrder[static_cast<size_t>(J)].Status == "T";
      M = Pitted ? "*P" : "P";
    }
    Put("Nr", R, M + P.Nr);
    M.clear();
    // With a threshold of 1000 a gap of 1500 gets "Y", 800 gets "R" and 2000 nothing. The "R" test
    // must come second, because a gap below the threshold passes both. Zero and negative gaps get
    // no mark.
    if (P.Gap > 0 && P.Gap < 2 * static_cast<int64_t>(GapThreshold)) M = "Y";
    if (P.Gap > 0 && P.Gap < GapThreshold) M = "R";
    Put("Gap", R, M + Sec(P.Gap, Decimals));
    Put("Lap", R, std::to_string(P.Lap + 1));
    M.clear();
    // "G" when the next row, on the same lap, has a better position. A worse-placed car in the row
    // before then replaces it with "*", and position 1 is "G" whatever the neighbours are.
    if (Row + 1 < PitLaneList.size() && PitLaneList[Row + 1].Position < P.Position &&
        PitLaneList[Row + 1].Lap == P.Lap)
      M = "G";
    if (Row > 1 && PitLaneList[Row - 1].Position > P.Position && PitLaneList[Row - 1].Lap == P.Lap) M = "*";
    if (P.Position == 1) M = "G";
    Put("P", R, M + std::to_string(P.Position));
    Put("Line", R, M + (P.Status == "P" && !P.Line.starts_with("P") ? "P" : "") + P.Line);
    // Uses the mark of the position column again, so both cells get the same colour.
    Put("Elapsed", R, M + Time(P.Elapsed, Decimals));
    Put("PIC", R, std::to_string(P.ClassPosition));
    Put("CLS", R, P.Class);
    Put("LSP", R, std::to_string(P.LSP));
    Put("LD", R, std::to_string(P.LapsDown));
    Put("Driver", R, P.Driver);
    Put("PitIn", R, Time(P.PitIn, Decimals));
    Put("PitLane", R, PitLaneText(P, Now, TF, Decimals));
    Put("CountDown", R, CountDownText(P, Now, Minimum, TF, Decimals));
  }
  FPaint.Titles = Titles();
  // Cleared before the repaint, so a fill started from that callback is not refused.
  FBusy = false;
  if (Host.Repaint) Host.Repaint();
}

// Copies all that drawing needs, so that a repaint does not have to read the live model. The
// caller must hold FeedBufferLock.
void TPitLaneMonitor::BuildPaint() {
  TPitLanePaint& P = FPaint;
  P.Titles = Titles();
  P.Rows = PitLaneList;
  P.Cars.clear();
  P.ClassColors.clear();
  for (const TClassLeader& K : ClassList)
    if (!Trim(K.Name).empty()) P.ClassColors[K.Name] = GetClassColor(K.Name);
  for (size_t R = 1; R < PitLaneList.size(); ++R)
    if (const TCompetitorInfo* C = LiveCar(PitLaneList[R].Nr)) {
      TPitLanePaint::TCarFacts F;
      F.ClassGapToLeaderLaps = C->ClassGapToLeaderLaps;
      F.ClassName = C->ClassName;
      if (!C->PitStopList.empty()) F.LastStopFlag = C->PitStopList.back().TrackStatus;
      P.Cars[C->Number] = F;
    }
  P.TeamNumber = TeamCarInfo.Number;
  P.TeamClass = TeamCarInfo.ClassName;
  P.TeamCarList = TeamCarNumbers;
  P.TitleColor = Title;
  P.TeamCarColor = Host.TeamCarColor ? Host.TeamCarColor() : P.TeamCarColor;
  P.PassAroundColor = PassAroundColor;
  // At least 1, because the row shading divides by it.
  P.RowsToShade = std::max<int32_t>(1, RowsToShade);
  P.TimeFactor = Factor();
  P.MinimumRequiredTime = MinimumRequiredTime;
  P.PitBoxToPitOutTime = PitBoxToPitOutTime;
  P.GapThreshold = GapThreshold;
  P.Race = LiveSession.RunType == "R";
  P.TrackStatusY = LiveSession.TrackStatus.starts_with("Y");
  P.ShadedRows = Checked(mnu::ShadedRows);
}

// ---- Drawing --------------------------------------------------------------

TOrderCellLook sgdResultsDrawCell(const TPitLanePaint& P, const ITextGrid& Grid, int Col, int Row,
                                  const std::string& CellText) {
  // The colour rules run in order and a later one overwrites an earlier one, so their order is
  // their priority; moving one changes which colour wins.
  TOrderCellLook Look;
  Look.Text = CellText;
  if (Row < 0 || Col < 0) return Look;
  const std::string Title = static_cast<size_t>(Col) < P.Titles.size() ? P.Titles[static_cast<size_t>(Col)] : "";
  if (Row == 0) {
    Look.Default = false;
    Look.Background = P.TitleColor;
    Look.TextColor = ContrastColor(P.TitleColor, clWindowText);
    Look.Alignment = TOrderAlign::Center;
    return Look;
  }
  // Rows past the list, such as the blank one at the end, keep the grid's usual drawing.
  if (static_cast<size_t>(Row) >= P.Rows.size()) return Look;
  Look.Default = false;
  const auto TitleCol = [&P](std::string_view T) {
    for (size_t C = 1; C < P.Titles.size(); ++C)
      if (P.Titles[C] == T) return static_cast<int>(C);
    return -1;
  };
  std::string Number = Grid.Cell(TitleCol("Nr"), Row);
  // Takes the markers off to get the plain number: "*P12" becomes "12". The number is needed to
  // find the car in the team list and in Cars.
  for (const char* M : {"G", "Y", "U", "K", "P", "*"}) Number = RemoveFirst(Number, M);
  Number = Trim(Number);
  const TPitLaneDetail& D = P.Rows[static_cast<size_t>(Row)];
  std::string Text = Look.Text;
  TColor Back = kWhite;
  TColor Font = kBlack;
  bool Frame = false;
  // A car that crossed its last line under yellow.
  if (D.LineFlag == "Y") Back = kYellow, Font = kBlack;
  // Team cars.
  if (!Number.empty() && ("," + P.TeamCarList + ",").find("," + Number + ",") != std::string::npos)
    Back = P.TeamCarColor;
  // The markers of the colour-carrying columns; a pit mark draws a frame.
  if (Title == "Nr" || Title == "Line" || Title == "Elapsed" || Title == "Gap" || Title == "P") {
    if (Text.starts_with("R")) Back = kRed, Font = kWhite, Text.erase(0, 1);
    // Removes only the star, so the "P" left over also draws the frame below: "*P12" ends as "12"
    // in white on red with a frame.
    if (Text.starts_with("*P")) Back = kRed, Font = kWhite, Text.erase(0, 1);
    if (Text.starts_with("Y")) Back = kYellow, Text.erase(0, 1);
    if (Text.starts_with("U")) Back = kAqua, Text.erase(0, 1);
    if (Text.starts_with("G")) Back = kLime, Text.erase(0, 1);
    // These tests are not exclusive: "Y*12" first sets the yellow fill, then the star sets the red
    // font, and "12" remains.
    if (Text.starts_with("*")) Font = kRed, Text.erase(0, 1);
    if (Text.starts_with("P")) {
      Frame = true;
      // The line column keeps its "P", where it is part of the text and not just a mark.
      if (Title != "Line") Text.erase(0, 1);
    }
    Text = RemoveFirst(Text, "K");
    Text = RemoveFirst(Text, "*");
  }
  const auto Facts = P.Cars.find(Number);
  // In a race under yellow: team-class cars on their class leader's lap, in the laps-since-pit and laps-down columns.
  if (P.Race && P.TrackStatusY && (Title == "LSP" || Title == "LD") && Facts != P.Cars.end() &&
      Facts->second.ClassGapToLeaderLaps == 0 && Facts->second.ClassName == P.TeamClass)
    Back = kLime;
  // A last stop made under yellow.
  if (Title == "PitIn" && Facts != P.Cars.end() && Facts->second.LastStopFlag.starts_with("Y")) Back = kYellow;
  // Shaded groups of rows, never the team car's.
  if (P.ShadedRows && ((Row - 1) / std::max(1, P.RowsToShade)) % 2 == 1 && Number != P.TeamNumber)
    Back = DarkenColor(ColorToRGB(Back), 25);
  // Class leaders and the class columns in the class colour.
  const int Cls = TitleCol("CLS");
  const std::string ClassText = Grid.Cell(Cls, Row);
  // A class without a colour of its own keeps the colour passed in.
  const auto ClassColor = [&](TColor Else) {
    const auto It = P.ClassColors.find(ClassText);
    return It == P.ClassColors.end() ? Else : It->second;
  };
  if (D.ClassPosition == 1) Back = Cls >= 0 ? ClassColor(Back) : kAqua;
  // For a car whose class has a colour, this replaces the fill that a marker gave the number cell;
  // the marker's font and frame remain.
  if ((Title == "PIC" || Title == "CLS" || Title == "Nr") && Cls >= 0) Back = ClassColor(Back);
  if (Title == "CLS") Text = RemoveFirst(Text, "LM");
  // Safety cars: yellow on red.
  if (Number.find("SC") == 0 || Number.find("SC") == 1) Back = kRed, Font = kYellow;
  // Cars passing around.
  if ((Title == "P" || Title == "LD") && D.PassAround) Back = P.PassAroundColor;
  // The countdown: lime once negative, yellow below the limit, red from it on.
  if (Title == "CountDown" && P.MinimumRequiredTime > 0) {
    // A "-" means the stop has lasted longer than the minimum time.
    if (Contains(Text, "-")) {
      Back = kLime;
    } else if (int32_t V = 0; TryTimeTextToMs(Trim(Text), '.', V)) {
      // The text is in seconds; the limits in time units.
      const int32_t Limit = P.PitBoxToPitOutTime > 0 ? P.PitBoxToPitOutTime : P.GapThreshold;
      // Dividing by the factor brings the limit to milliseconds, the unit of V: a limit of 50000
      // with a factor of 10 is 5000, so a text of 4.2 s, which is 4200, is yellow.
      const double T = static_cast<double>(Limit) / TimeFactorOrOne(P.TimeFactor);
      Back = V < T ? kYellow : kRed;
    }
  }
  Look.Background = Back;
  Look.TextColor = ContrastColor(Back, Font);
  Look.Text = Text;
  Look.Alignment = TOrderAlign::Right;
  Look.Indent = 5;
  if (Frame) {
    Look.FrameWidth = 1;
    Look.FrameColor = kBlue;
  }
  return Look;
}
