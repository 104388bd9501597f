/*
 * Builds the rows of the running order from the combined track order or from stored line
 * crossings, sets a frozen or blended order beside them, and fills a text grid with the result. An
 * update first looks for a start grid or restart if asked, otherwise collects the live rows, then
 * fills the grid and copies what painting needs. Entry 0 of each order array is a filler, so that
 * array indexes equal grid rows. The fill puts one-letter marks in front of cell texts, and the
 * drawing function takes them off again and turns them into colours. Model data is read under
 * FeedBufferLock, which is recursive because these methods call one another while holding it.
 */
#include "windows/pitwall/core/RunningOrder.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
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
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/TeamCars.h"
#include "model/TrackOrder.h"

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

constexpr TColor kOrderRed = 255;
constexpr TColor kOrderLime = 65280;
constexpr TColor kOrderYellow = 65535;
constexpr TColor kOrderBlue = 16711680;
constexpr TColor kFuchsia = 16711935;
constexpr TColor kOrderAqua = 16776960;
constexpr TColor kOrderSilver = 0x00C0C0C0;
constexpr TColor kOrderWhite = 16777215;
constexpr TColor kOrderBlack = 0;

// Items missing from this list count as off until they are set, because a check that was not
// stored reads as false.
constexpr const char* kOrderCheckedAtStart[] = {mnu::ShowDetails, mnu::HighlightPassAround, mnu::CautionOnly,  mnu::LiveRank,
                                           mnu::ShadedRows,  mnu::HideInactive,        mnu::OpenOnCaution};

// An order holding only its filler entry has size 1 and counts as empty, just like a cleared one.
bool HasRows(const TRunningOrderArray& O) { return O.size() > 1; }
bool IsSC(const std::string& Nr) { return Nr.starts_with("SC"); }
bool IsE(const std::string& Nr) { return Nr.starts_with("E"); }
bool OrderContains(const std::string& S, std::string_view Part) { return S.find(Part) != std::string::npos; }
// At least 1, since times are divided by it.
int32_t OrderTimeFactor() { return std::max<int32_t>(1, ViewSession.TimeFactor); }
// Stored times are milliseconds multiplied by the session's factor: 12345 at factor 1 and 123450
// at factor 10 both give 12.345 s. NowElapsed goes the other way.
double Seconds(int64_t Ms) { return static_cast<double>(Ms) / 1000.0 / OrderTimeFactor(); }
int64_t NowElapsed() { return RoundHalfEven(ViewSession.ElapsedSeconds * 1000.0 * OrderTimeFactor()); }
std::string OrderCompact4(int64_t Ms) { return FormatSeconds(Seconds(Ms), true, 4); }

// Indexes from the orders may be -1 or point past the list; callers get null for these and skip
// the entry.
const TCompetitorInfo* CarAt(int32_t Index) {
  const ArrayOfCompetitors& Cars = *ViewCompetitors;
  return Index >= 0 && static_cast<size_t>(Index) < Cars.size() ? &Cars[static_cast<size_t>(Index)] : nullptr;
}

// The view's car with that number (the last one, as the model finds cars).
TCompetitorInfo* ViewCar(const std::string& Number) {
  const std::string N = Trim(Number);
  if (N.empty()) return nullptr;
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  // The index is unsigned, so it is tested before it is lowered; the loop ends after entry 0
  // without wrapping round.
  for (size_t I = Cars.size(); I-- > 0;)
    if (Cars[I].Number == N) return &Cars[I];
  return nullptr;
}

// Null means that the lap or the line has no stored entry. An entry with an empty crossing list is
// still returned, so callers test for that themselves.
const TLineCrossings* OrderStoredCrossings(int32_t Lap, int32_t Line) {
  if (Lap < 0 || Line < 0 || static_cast<size_t>(Lap) >= LineCrossingOrder.size()) return nullptr;
  const TLapDetails& D = LineCrossingOrder[static_cast<size_t>(Lap)];
  return static_cast<size_t>(Line) < D.Lines.size() ? &D.Lines[static_cast<size_t>(Line)] : nullptr;
}

// Row 0 is refused to protect the filler, and -1 is accepted, so the result of IndexOfCar can be
// passed on without a test.
void EraseRow(TRunningOrderArray& O, int32_t Row) {
  if (Row >= 1 && static_cast<size_t>(Row) < O.size()) O.erase(O.begin() + Row);
}

// Row 1 to the end, the others up.
void RotateOnce(TRunningOrderArray& O) {
  // Filler, A, B, C becomes filler, B, C, A. With fewer than two cars there is nothing to turn.
  if (O.size() > 2) std::rotate(O.begin() + 1, O.begin() + 2, O.end());
}

std::string OrderRemoveFirst(std::string S, std::string_view Part) {
  const size_t P = S.find(Part);
  if (P != std::string::npos) S.erase(P, Part.size());
  return S;
}

}  // namespace

// ---- Plain helpers ------------------------------------------------------

int32_t IndexOfCar(const std::string& Nr, const TRunningOrderArray& Order) {
  // Callers that need a real row test for 1 or more, since row 0 is searched too.
  for (size_t I = 0; I < Order.size(); ++I)
    if (Order[I].Nr == Nr) return static_cast<int32_t>(I);
  return -1;
}

void TOrderTextGrid::SetColCount(int Count) {
  FCols = std::max(0, Count);
  for (auto& R : FCells) R.resize(static_cast<size_t>(FCols));
  // Existing columns keep their widths; only added ones start at 64.
  FWidths.resize(static_cast<size_t>(FCols), 64);
}

void TOrderTextGrid::SetRowCount(int Count) {
  FCells.resize(static_cast<size_t>(std::max(0, Count)), std::vector<std::string>(static_cast<size_t>(FCols)));
}

std::string TOrderTextGrid::Cell(int Col, int Row) const {
  // Outside the grid the text is empty. Lookups with column -1, for a title that is not shown,
  // rely on this.
  if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= FCols) return {};
  return FCells[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

void TOrderTextGrid::SetCell(int Col, int Row, const std::string& Text) {
  if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= FCols) return;
  FCells[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = Text;
}

int TOrderTextGrid::ColWidth(int Col) const {
  return Col >= 0 && Col < FCols ? FWidths[static_cast<size_t>(Col)] : 0;
}

void TOrderTextGrid::SetColWidth(int Col, int Width) {
  if (Col >= 0 && Col < FCols) FWidths[static_cast<size_t>(Col)] = Width;
}

std::vector<std::string> GridTitles(const ITextGrid& Grid) {
  std::vector<std::string> T(static_cast<size_t>(std::max(Grid.ColCount(), 0)));
  for (int C = 0; C < Grid.ColCount(); ++C) T[static_cast<size_t>(C)] = Grid.Cell(C, 0);
  return T;
}

bool MenuChecked(const std::map<std::string, bool>& Checks, const std::string& Item) {
  const auto It = Checks.find(Item);
  return It != Checks.end() && It->second;
}

void SetMenuCheck(std::map<std::string, bool>& Checks, const std::string& Item, bool On,
                  const std::function<void(const std::string& Item, bool Checked)>& Changed) {
  // The lookup creates a missing item as off, so switching an unknown item off reports nothing.
  // The new state is stored before the callback runs, so a callback that asks for the check sees
  // it.
  bool& Now = Checks[Item];
  if (Now == On) return;
  Now = On;
  if (Changed) Changed(Item, On);
}

const std::vector<std::string>& RunningOrderTitles() {
  static const std::vector<std::string> Titles = {
      "#",  "P-",   "Lap-", "Line-",   "Elapsed-", "Gap-", "Nr-", "Nr",  "Driver", "\xC2\xB1", "Gap",
      "Lap", "Line", "Elapsed", "P",   "PIC",      "CLS",  "LSP", "LD",  "Gap2Us", "BehindUs", "LastLap"};
  return Titles;
}

// Blanks are dropped and hyphens become underscores before the name is cleaned: "A-B C" goes in as
// "A_BC".
std::string ClassMenuItemName(const std::string& ClassName) {
  std::string Name;
  for (char C : ClassName) {
    if (C == ' ') continue;
    Name += C == '-' ? '_' : C;
  }
  return "mnu" + CleanFileName(Name);
}

std::string ClassLspItemName(const std::string& ClassName) {
  // Cuts the leading "mnu" off the class item's name and puts its own prefix there, so both menus
  // derive their names by one rule.
  return "mnuLSP_" + ClassMenuItemName(ClassName).substr(3);
}

// ---- The order ----------------------------------------------------------

TRunningOrder::TRunningOrder(ITextGrid& Grid, std::string FieldsFile)
    : FGrid(Grid), FColumns(std::move(FieldsFile), RunningOrderTitles()) {
  // Written straight into the map, so no change is reported while the object is being built.
  for (const char* N : kOrderCheckedAtStart) FChecks[N] = true;
}

bool TRunningOrder::Checked(const std::string& Item) const { return MenuChecked(FChecks, Item); }

void TRunningOrder::SetChecked(const std::string& Item, bool On) { SetMenuCheck(FChecks, Item, On, Host.CheckChanged); }

void TRunningOrder::SetTimerInterval(int32_t Ms) {
  // Zero stands for a stopped timer; the searches and the freeze start it again only when they
  // find zero here.
  FTimerInterval = std::max<int32_t>(0, Ms);
  if (Host.TimerChanged) Host.TimerChanged(FTimerInterval);
}

std::string TRunningOrder::CaptionText() const { return Host.Caption ? Host.Caption() : std::string(); }

void TRunningOrder::SetCaption(const std::string& C) {
  if (Host.SetCaption) Host.SetCaption(C);
}

std::vector<std::string> TRunningOrder::Titles() const { return GridTitles(FGrid); }

// Columns are found by the title in grid row 0, so they may stand in any order and a missing title
// gives -1.
int TRunningOrder::Col(const std::string& Title) const {
  for (int C = 0; C < FGrid.ColCount(); ++C)
    if (FGrid.Cell(C, 0) == Title) return C;
  return -1;
}

void TRunningOrder::Put(const std::string& Title, int Row, const std::string& Text) {
  const int C = Col(Title);
  if (C < 0) return;
  // Hidden columns are not written, except these.
  static const char* Always[] = {"CLS", "Driver", "LastLap", "Gap2Us", "BehindUs"};
  // Zero width is how UpdateTitles hides a column, and such a column keeps its old text apart from
  // the listed titles.
  bool Write = FGrid.ColWidth(C) > 0;
  for (const char* A : Always) Write = Write || Title == A;
  if (Write) FGrid.SetCell(C, Row, Text);
}

bool TRunningOrder::ClassTest(const TCompetitorInfo& C, bool LaterPass, const std::string& TeamClass) const {
  // With other classes excluded, the class menu items play no part: a car passes by belonging to
  // the team's class or, if asked for, by ranking first in its own.
  if (Checked(mnu::ExcludeOtherClasses))
    return C.ClassName == TeamClass || (Checked(mnu::IncludeClassLeaders) && C.ClassRank == 1);
  // With fewer than two classes there is nothing to choose from, in every
  // pass (otherwise the cars ahead of the safety car would never show in a
  // one-class race); a car whose class has no item (no class name, or a
  // class the menu has not listed yet) is not left out either: only an
  // unchecked item leaves its cars out.
  (void)LaterPass;
  if (ClassList.size() < 2) return true;
  for (const TClassItem& I : ClassItems)
    if (I.Caption == C.ClassName) return I.Checked;
  return true;
}

void TRunningOrder::UpdateRunningOrder() {
  TLock Lock(FeedBufferLock);
  // With only the filler entry there is no order yet, and the grid and caption stay as they were.
  if (CombinedOrder.size() <= 1) return;
  // Paused: only the caption says so. Otherwise the start grid and the restart are looked for when asked.
  std::string Cap = CaptionText();
  if (Checked(mnu::Pause)) {
    if (!Cap.starts_with("PAUSED - ")) SetCaption("PAUSED - " + Cap);
    return;
  }
  // The prefix is nine characters long, so cutting nine restores the caption that was there before
  // the pause.
  if (Cap.starts_with("PAUSED - ")) SetCaption(Cap.substr(9));
  // A successful search fills LiveOrder itself and leaves GridLap at 0 or more, which makes the
  // live build below stand aside.
  if (Checked(mnu::StartGrid)) FindStartOfRace();
  if (Checked(mnu::Restart)) FindRestart();
  // Without a start grid or restart order the live order is built from the track.
  if (GridLap < 0) {
    // The options, and where the order begins: at the safety car in a race under caution.
    const TSessionInfo& S = ViewSession;
    const bool Race = S.RunType == "R";
    const std::string& TS = S.TrackStatus;
    const bool Visible = Host.Visible ? Host.Visible() : false;
    const bool ByRank = !Checked(mnu::LiveRank) && Visible;
    const bool Exclude = Checked(mnu::ExcludeOtherClasses);
    const bool ExcludeE = Checked(mnu::ExcludeEmergencyCars);
    const bool HideInactive = Checked(mnu::HideInactive);
    const bool LastName = Checked(mnu::ShowLastName);
    const bool Speed = Checked(mnu::ShowSpeed);
    const std::string TeamClass = TeamCarInfo.ClassName;
    const int32_t N = static_cast<int32_t>(CombinedOrder.size());
    int32_t Start = 1;
    // The search runs from the back, so with several active safety cars the one furthest down the
    // order is taken. Without one Start stays 1 and a single pass covers all entries.
    if (Race && (TS.starts_with("U") || TS.starts_with("Y")))
      for (int32_t P = N - 1; P >= 1; --P) {
        const TCompetitorInfo* C = CarAt(CombinedOrder[static_cast<size_t>(P)].CompetitorIndex);
        if (C && OrderContains(C->Number, "SC") && C->Status == "Active") {
          Start = P;
          break;
        }
      }
    FWrapStart = Start;
    LiveOrder.assign(1, TRunningOrderDetail());
    // Collects the gaps of cars left out by the class choice, so that the next shown car's gap
    // reaches back to the last shown one. A skipped gap of 1200 followed by a shown car with 800
    // gives 2000. The sum is used only while other classes are excluded.
    int64_t Acc = 0;
    const auto Hidden = [this](const std::string& Nr) {
      return std::find(HiddenCars.begin(), HiddenCars.end(), Nr) != HiddenCars.end();
    };
    // Adds one car as a row. OwnInAcc tells that the car's own gap is already in the sum and must
    // not be added twice; using the sum resets it, so each skipped gap is counted once.
    const auto Append = [&](int32_t Index, bool UseAcc, bool OwnInAcc) {
      TCompetitorInfo& C = (*ViewCompetitors)[static_cast<size_t>(Index)];
      TRunningOrderDetail R;
      R.Nr = C.Number;
      if (!C.DriverName.empty()) {
        if (LastName) {
          // The last name is whatever follows the first blank; a driver name without a blank gives
          // an empty text.
          const size_t B = C.DriverName.find(' ');
          R.Driver = B == std::string::npos ? std::string() : C.DriverName.substr(B + 1);
        } else {
          R.Driver = C.DriverName;
        }
      } else {
        R.Driver = LastName ? C.LastName : C.FirstName + " " + C.LastName;
      }
      if (UseAcc && Exclude) {
        R.Gap = static_cast<int32_t>(Acc + (OwnInAcc ? 0 : C.GapOnTrack));
        Acc = 0;
      } else {
        R.Gap = C.GapOnTrack;
      }
      R.Line = C.Live.LastLineName;
      R.Elapsed = C.Live.LastLineElapsed;
      R.LineFlag = C.Live.LastLineFlag;
      R.Lap = C.CurrentLap;
      R.LastLap = Speed ? C.LastSpeed : Seconds(C.LapTime);
      R.Position = ByRank ? C.Rank : C.LivePosition;
      // A live class position below 1 means none is known, and the ranked one stands in for it.
      R.ClassPosition = ByRank || C.LiveClassPosition < 1 ? C.ClassRank : C.LiveClassPosition;
      R.Status = C.Status == "Active" ? "T" : "P";
      R.Class = C.ClassName;
      R.LapsDown = C.ClassGapToLeaderLaps;
      R.FrozenClassGapLaps = C.FrozenClassGapLaps;
      R.FrozenLapsDown = C.FrozenLapsDown;
      // A car on 30 laps whose last stop was on lap 22 shows 8.
      R.LSP = static_cast<int32_t>(C.Laps - C.LastPitLap);
      // Pass around: the class leader runs ahead of the safety car, or the
      // car runs ahead of its class leader.
      bool Pass = false;
      if (Race && TS.starts_with("Y")) {
        // Stays -1 when the car has no listed class or, by rank, is not active or is a safety car;
        // CarAt then gives null and the car is not marked.
        int32_t L = -1;
        if (ByRank) {
          if (C.Status == "Active" && C.ClassName != "Safety" && C.ClassIndex >= 0 &&
              static_cast<size_t>(C.ClassIndex) < ClassList.size())
            L = ClassList[static_cast<size_t>(C.ClassIndex)].LeaderIndex;
        } else if (C.ClassIndex >= 0 && static_cast<size_t>(C.ClassIndex) < ClassLeaders.size()) {
          L = ClassLeaders[static_cast<size_t>(C.ClassIndex)].LeaderIndex;
        }
        // With the safety car at position 5 and the class leader at 3, the whole class is marked.
        // With the leader at 8, a car of the class at 6 is marked because it runs ahead of its
        // leader.
        if (const TCompetitorInfo* Leader = CarAt(L))
          Pass = Leader->TrackPosition < Start || C.TrackPosition < Leader->TrackPosition;
      }
      R.PassAround = Pass;
      // The view's car carries the mark too, so it is written for each row that is added and not
      // only kept in the order.
      C.PassAround = Pass;
      LiveOrder.push_back(std::move(R));
    };
    // First pass: from the safety car on.
    for (int32_t P = Start; P < N; ++P) {
      const int32_t I = CombinedOrder[static_cast<size_t>(P)].CompetitorIndex;
      const TCompetitorInfo* C = CarAt(I);
      if (!C || Hidden(C->Number)) continue;
      const bool SC = IsSC(C->Number), E = IsE(C->Number);
      // Safety and emergency cars have no row under green.
      if (TS.starts_with("G") && (SC || E)) continue;
      const bool Exempt = SC || (E && !ExcludeE);
      if (HideInactive && C->LapTime > 0) {
        // A car not seen at a line for longer than its own lap time is dropped: with a lap time of
        // 90000, a last crossing 95000 ago hides it. Exempt cars stay, however long they stand
        // still.
        if (!Exempt && NowElapsed() - C->Live.LastLineElapsed > C->LapTime) continue;
      } else if (E && ExcludeE) {
        continue;
      }
      bool OwnInAcc = false;
      // An exempt car skips the class test. Its gap goes into the sum first, so the sum reaches
      // the following cars even if the row is not added below.
      if (Exempt) {
        Acc += C->GapOnTrack;
        OwnInAcc = true;
      } else if (!ClassTest(*C, false, TeamClass)) {
        Acc += C->GapOnTrack;
        continue;
      }
      // When the order starts at a safety car, cars off track wait for the third pass; otherwise
      // they would be listed twice.
      if (Start == 1 || C->Status == "Active") Append(I, true, OwnInAcc);
    }
    if (Start > 1) {
      // Second pass: the cars ahead of the safety car, behind it.
      for (int32_t P = 1; P < Start; ++P) {
        const int32_t I = CombinedOrder[static_cast<size_t>(P)].CompetitorIndex;
        const TCompetitorInfo* C = CarAt(I);
        if (!C || Hidden(C->Number)) continue;
        // These cars get no row, but their gap still counts towards the next car shown.
        if (!ClassTest(*C, true, TeamClass) || (!Exclude && IsE(C->Number) && ExcludeE)) {
          Acc += C->GapOnTrack;
          continue;
        }
        if (C->Status == "Active") Append(I, true, false);
      }
      // Third pass: every car not on track, at the end.
      for (int32_t P = 1; P < N; ++P) {
        const int32_t I = CombinedOrder[static_cast<size_t>(P)].CompetitorIndex;
        const TCompetitorInfo* C = CarAt(I);
        if (!C || Hidden(C->Number) || C->Status == "Active") continue;
        const bool Exempt = IsSC(C->Number) || (IsE(C->Number) && !ExcludeE);
        if (Exempt || ClassTest(*C, true, TeamClass)) Append(I, false, false);
      }
    }
    // Change against the reference order.
    const TRunningOrderArray& Ref = Checked(mnu::BlendLine) ? BlendOrder : FrozenOrder;
    // A safety car in row 1 pushes the others down one row, while a freeze at a crossing leaves
    // safety cars out. One is taken off the change for that: row 4 now against row 3 then gives 4
    // - 3 - 1 = 0.
    const bool SafetyFirst = LiveOrder.size() >= 3 && LiveOrder[1].Class == "Safety";
    for (size_t Row = 1; Row < LiveOrder.size(); ++Row) {
      const int32_t I = HasRows(Ref) ? IndexOfCar(LiveOrder[Row].Nr, Ref) : -1;
      // Negative means places gained: row 4 now against row 5 then gives -1. A car not in the
      // reference order shows 0.
      LiveOrder[Row].Change = I >= 0 ? static_cast<int32_t>(Row) - I - (SafetyFirst ? 1 : 0) : 0;
    }
    // A blend-line order starts from the live order.
    if (Checked(mnu::BlendLine) && !HasRows(BlendOrder)) BlendOrder = LiveOrder;
  }
  // The grid, and the caption naming the first car checker and the last car on the lead lap.
  FillGrid();
  if (Checked(mnu::ShowLastCaronLap)) {
    std::string C;
    // Both names are optional; the index of each is checked against the live list, and with
    // neither the plain caption returns.
    if (const int32_t F = LiveSession.FirstCarChecker; F >= 0 && static_cast<size_t>(F) < LiveCompetitors.size())
      C = "First Car Checker: " + LiveCompetitors[static_cast<size_t>(F)].Number;
    if (const int32_t L = LastCarOnLeadLap(); L >= 0 && static_cast<size_t>(L) < LiveCompetitors.size())
      C += (C.empty() ? "Last Car On Lap: " : " Last Car On Lap: ") + LiveCompetitors[static_cast<size_t>(L)].Number;
    SetCaption(C.empty() ? "Running Order" : C);
  }
}

void TRunningOrder::BuildFromCrossings(const TLineCrossings& List, TRunningOrderArray& Out, bool Freeze,
                                       bool GapOnTrack) {
  // Starts again from the filler entry, so an empty crossing list gives an order without rows.
  Out.assign(1, TRunningOrderDetail());
  const bool HideInactive = Checked(mnu::HideInactive);
  for (size_t K = 0; K < List.Crossings.size(); ++K) {
    const TCrossingInfo& X = List.Crossings[K];
    if (std::find(HiddenCars.begin(), HiddenCars.end(), X.Car) != HiddenCars.end()) continue;
    // A frozen order contains no safety or emergency cars; a live one takes them only while the
    // status is exactly "Y".
    if ((IsSC(X.Car) || IsE(X.Car)) && (Freeze || ViewSession.TrackStatus != "Y")) continue;
    // Cars the view does not know are kept, since there is no status to judge them by.
    if (HideInactive)
      if (const TCompetitorInfo* C = ViewCar(X.Car); C && C->Status != "Active" && C->Status != "In Pit") continue;
    TRunningOrderDetail R;
    R.Nr = X.Car;
    // The second form is the time behind the first crossing of the list: 101500 against 100000
    // gives 1500. The first crossing is the base even if its car is hidden.
    R.Gap = static_cast<int32_t>(GapOnTrack ? X.GapOnTrack : X.ElapsedTime - List.Crossings[0].ElapsedTime);
    R.Line = List.TimeLine + (X.CrossingStatus == "P" ? "P" : "");
    R.Elapsed = X.ElapsedTime;
    R.LineFlag = X.TrackStatus;
    R.Lap = X.Lap;
    // The position counts the skipped crossings as well: if the second car is hidden, the third
    // stands in row 2 with position 3.
    R.Position = static_cast<int32_t>(K) + 1;
    R.Status = X.CrossingStatus;
    // The size of the output before the row is added is the row number this car is about to get.
    if (!Freeze && HasRows(FrozenOrder))
      if (const int32_t I = IndexOfCar(X.Car, FrozenOrder); I >= 0)
        R.Change = static_cast<int32_t>(Out.size()) - I;
    Out.push_back(std::move(R));
  }
}

void TRunningOrder::FindStartOfRace() {
  if (!Checked(mnu::StartGrid)) return;
  TLock Lock(FeedBufferLock);
  if (FTimerInterval == 0) SetTimerInterval(1000);
  // Before the session clock runs there is nothing to find, and -1 hands the order back to the
  // live build.
  if (!(ViewSession.ElapsedSeconds > 0)) {
    GridLap = -1;
    return;
  }
  // The search runs only while no lap is known. A lap once found is reused on later calls, until
  // Refresh, a menu choice or a freeze resets it.
  if (GridLap < 0 || GridLine < 0) {
    GridLine = TrackData.StartLineIndex;
    GridLap = -1;
    for (size_t Lap = 0; Lap < LineCrossingOrder.size(); ++Lap) {
      const TLineCrossings* L = OrderStoredCrossings(static_cast<int32_t>(Lap), GridLine);
      // The first lap whose leading crossing at the start line is not flagged "U" is taken; laps
      // with no crossings there are passed over.
      if (L && !L->Crossings.empty() && L->Crossings[0].TrackStatus != "U") {
        GridLap = static_cast<int32_t>(Lap);
        break;
      }
    }
  }
  if (GridLap < 0) return;
  const TLineCrossings* L = OrderStoredCrossings(GridLap, GridLine);
  if (L) {
    BuildFromCrossings(*L, LiveOrder, false, false);
    // A docked window keeps its caption, here and in the restart and freeze paths.
    if (!(Host.Docked && Host.Docked()))
      SetCaption("Start of Race:" + L->TimeLine + " at: " +
                 OrderCompact4(L->Crossings.empty() ? 0 : L->Crossings[0].ElapsedTime));
  } else {
    LiveOrder.clear();
  }
  UpdateTitles(false);
}

void TRunningOrder::FindRestart() {
  if (!Checked(mnu::Restart)) return;
  TLock Lock(FeedBufferLock);
  if (FTimerInterval == 0) SetTimerInterval(1000);
  if (!(ViewSession.ElapsedSeconds > 0)) {
    GridLap = -1;
    return;
  }
  GridLine = TrackData.ControlLineIndex;
  if (GridLap < 0) {
    // Walks back from the newest lap over green and empty ones and stops at the latest lap led
    // under another status; the restart is the lap after it. With lap 12 yellow and 13 to 20
    // green, the result is 13. If the newest lap itself is not green, the result lies past the
    // list and the lookup below finds nothing.
    int32_t J = static_cast<int32_t>(LineCrossingOrder.size()) - 1;
    for (; J >= 1; --J) {
      const TLineCrossings* L = OrderStoredCrossings(J, GridLine);
      if (L && (L->Crossings.empty() || L->Crossings[0].TrackStatus == "G")) continue;
      break;
    }
    // Reaching lap 0 means no such lap was met, and GridLap stays -1.
    if (J > 0) GridLap = J + 1;
  }
  if (GridLap < 0) return;
  const bool Docked = Host.Docked && Host.Docked();
  if (const TLineCrossings* L = OrderStoredCrossings(GridLap, GridLine)) {
    BuildFromCrossings(*L, LiveOrder, false, true);
    if (!Docked) {
      // Rows exist only if the list had crossings, so the first crossing can be read for the
      // caption.
      if (HasRows(LiveOrder))
        SetCaption("Race Restart:" + L->TimeLine + " on Lap " + std::to_string(LiveOrder[1].Lap) + " at " +
                   OrderCompact4(L->Crossings[0].ElapsedTime));
      else
        SetCaption("Race Restart:" + L->TimeLine);
    }
  } else {
    LiveOrder.clear();
    if (!Docked) SetCaption("Restart not found");
  }
}

void TRunningOrder::FreezeAtCrossing(TLineCrossings Crossings, int64_t Elapsed, int32_t LapIndex,
                                     int32_t LineIndex) {
  TLock Lock(FeedBufferLock);
  // A freeze replaces the three other orders, so their items go off and the grid position is
  // forgotten before the new order is built.
  SetChecked(mnu::Restart, false);
  SetChecked(mnu::StartGrid, false);
  SetChecked(mnu::BlendLine, false);
  // The lap and line are kept so that OnTimer can build the order again as more cars cross that
  // line.
  FreezeLap = LapIndex;
  FreezeLine = LineIndex;
  GridLap = GridLine = -1;
  // An empty list asks for the stored one. The parameter is a copy, so replacing it does not touch
  // the caller's data.
  if (Crossings.Crossings.empty())
    if (const TLineCrossings* L = OrderStoredCrossings(LapIndex, LineIndex)) Crossings = *L;
  BuildFromCrossings(Crossings, FrozenOrder, true, true);
  UpdateTitles(false);
  if (!(Host.Docked && Host.Docked())) {
    const std::string Time = OrderCompact4(Elapsed);
    if (HasRows(FrozenOrder))
      SetCaption("Freeze @ Lap " + std::to_string(FrozenOrder[1].Lap + 1) + " Line:" + Crossings.TimeLine +
                 " at: " + Time);
    else
      SetCaption("Freeze @ Line:" + Crossings.TimeLine + " at: " + Time);
  }
  if (FTimerInterval == 0) SetTimerInterval(1000);
}

void TRunningOrder::OnTimer() {
  {
    TLock Lock(FeedBufferLock);
    if (FreezeLap >= 0 && FreezeLine >= 0) {
      // The empty list makes FreezeAtCrossing fetch the crossings stored by now. If the lap or
      // line has gone from the store, the freeze position is dropped instead.
      if (OrderStoredCrossings(FreezeLap, FreezeLine))
        FreezeAtCrossing(TLineCrossings(), NowElapsed(), FreezeLap, FreezeLine);
      else
        FreezeLap = FreezeLine = -1;
    }
  }
  UpdateRunningOrder();
}

void TRunningOrder::FreezeField() {
  {
    TLock Lock(FeedBufferLock);
    FreezeLap = FreezeLine = GridLap = GridLine = -1;
    // The frozen rows are discarded; what this method keeps is stored in the cars, as their
    // present class gap in laps. Append copies these values into the live rows.
    FrozenOrder.clear();
    for (size_t P = 1; P < CombinedOrder.size(); ++P) {
      const int32_t I = CombinedOrder[P].CompetitorIndex;
      if (!CarAt(I)) continue;
      TCompetitorInfo& C = (*ViewCompetitors)[static_cast<size_t>(I)];
      C.FrozenClassGapLaps = C.ClassGapToLeaderLaps;
      // Holds only whether there was a gap, not its size.
      C.FrozenLapsDown = C.FrozenClassGapLaps != 0;
    }
  }
  UpdateTitles(false);
}

// A blend row takes completed laps and the rank, where a live row takes the current lap and
// usually the live position. Fields not set here keep their defaults.
TRunningOrderDetail TRunningOrder::BlendRow(const TCompetitorInfo& Car) const {
  TRunningOrderDetail R;
  R.Nr = Car.Number;
  R.Gap = Car.GapOnTrack;
  R.Line = Car.Live.LastLineName;
  R.Elapsed = Car.Live.LastLineElapsed;
  R.LineFlag = Car.Live.LastLineFlag;
  R.Lap = Car.Laps;
  R.Position = Car.Rank;
  R.Status = Car.Status == "Active" ? "T" : "P";
  return R;
}

void TRunningOrder::MovePittingCarToEnd(const TCompetitorInfo& Car) {
  if (!HasRows(BlendOrder)) return;
  const int32_t I = IndexOfCar(Car.Number, BlendOrder);
  // A car unknown to the blend order is simply added at the end.
  if (I < 0) {
    BlendOrder.push_back(BlendRow(Car));
    return;
  }
  if (LiveOrder.size() <= 1) return;
  EraseRow(BlendOrder, I);
  if (I == 1 && HasRows(BlendOrder)) {
    // The leader pitted: the car on track with the most laps, then the
    // furthest line, then the earliest crossing, leads.
    std::string Leader;
    {
      TLock Lock(FeedBufferLock);
      const TCompetitorInfo* Best = nullptr;
      for (size_t P = 1; P < TrackOrder.size(); ++P) {
        const TCompetitorInfo* C = CarAt(TrackOrder[P].CompetitorIndex);
        // The pitting car may still be in the track order and must not be chosen to succeed
        // itself.
        if (!C || C->Number == Car.Number) continue;
        if (!Best || C->Laps > Best->Laps ||
            (C->Laps == Best->Laps && (C->Live.LastTimeLine > Best->Live.LastTimeLine ||
                                       (C->Live.LastTimeLine == Best->Live.LastTimeLine &&
                                        C->Live.LastLineElapsed < Best->Live.LastLineElapsed))))
          Best = C;
      }
      if (Best) Leader = Best->Number;
    }
    // Turning the order keeps the cars' sequence: A, B, C with C as leader becomes C, A, B after
    // two turns. If the leader is empty or not in the order, the loop makes one full turn and ends
    // where it began.
    for (size_t K = 1; K < BlendOrder.size() && BlendOrder[1].Nr != Leader; ++K) RotateOnce(BlendOrder);
  }
  BlendOrder.push_back(BlendRow(Car));
}

void TRunningOrder::BlendCar(const TCompetitorInfo& Car) {
  if (!HasRows(BlendOrder)) return;
  const int32_t P = Car.TrackPosition;
  std::string Ahead;
  // A car at position 1 or below, or one heading the combined order, has nobody ahead and goes to
  // row 1 without a lookup.
  bool First = P <= 1;
  {
    TLock Lock(FeedBufferLock);
    if (CombinedOrder.size() > 1)
      if (const TCompetitorInfo* C = CarAt(CombinedOrder[1].CompetitorIndex); C && C->Number == Car.Number)
        First = true;
    // Position 5 looks up entry 4. P is at least 2 here, so the filler entry is not reached.
    if (!First && static_cast<size_t>(P - 1) < CombinedOrder.size())
      if (const TCompetitorInfo* C = CarAt(CombinedOrder[static_cast<size_t>(P - 1)].CompetitorIndex))
        Ahead = C->Number;
  }
  const int32_t Was = IndexOfCar(Car.Number, BlendOrder);
  if (!First && (Ahead.empty() || IndexOfCar(Ahead, BlendOrder) < 1)) {
    // The car ahead is not in the order: the order stays as it was (a row
    // for a car not yet in it is not added).
    SetCaption("Could not find prior Car");
    return;
  }
  // Removed only after the car ahead has been found, so a failed lookup changes nothing. A car not
  // yet in the order gives -1, which removes no row.
  EraseRow(BlendOrder, Was);
  size_t Target = 1;
  // The row of the car ahead is looked up again because the removal may have shifted it: with the
  // car in row 2 and the one ahead in row 5, the latter moves to 4 and the car goes in at 5.
  if (!First) Target = std::min<size_t>(static_cast<size_t>(IndexOfCar(Ahead, BlendOrder)) + 1, BlendOrder.size());
  BlendOrder.insert(BlendOrder.begin() + static_cast<std::ptrdiff_t>(Target), BlendRow(Car));
  if (Checked(mnu::BlendLine)) {
    FillFrozenColumns();
    TLock Lock(FeedBufferLock);
    SetCaption("BlendedFreeze at: " + OrderCompact4(Car.Live.LastLineElapsed));
  }
}

std::string TRunningOrder::LeaderProposal() const {
  const TRunningOrderArray& O = Checked(mnu::BlendLine) ? BlendOrder : FrozenOrder;
  // Col gives -1 for a missing column, and the test for 0 or more keeps that from matching a click
  // on no column.
  if (ClickedRow > 0 && ClickedCol >= 0 && ClickedCol == Col("Nr-") && static_cast<size_t>(ClickedRow) < O.size())
    return O[static_cast<size_t>(ClickedRow)].Nr;
  return {};
}

void TRunningOrder::SetLeader(const std::string& Number) {
  const std::string N = Trim(Number);
  if (N.empty()) return;
  // The same turning as for a pitting leader: a number not in the order leaves the sequence
  // unchanged after a full turn.
  for (size_t K = 1; K < BlendOrder.size() && BlendOrder[1].Nr != N; ++K) RotateOnce(BlendOrder);
  FillGrid();
}

void TRunningOrder::HideCar(const std::string& Number) {
  if (std::find(HiddenCars.begin(), HiddenCars.end(), Number) == HiddenCars.end()) HiddenCars.push_back(Number);
  EraseRow(FrozenOrder, IndexOfCar(Number, FrozenOrder));
  EraseRow(BlendOrder, IndexOfCar(Number, BlendOrder));
  {
    TLock Lock(FeedBufferLock);
    // The changed text no longer equals "Active", so the status tests for cars on track pass the
    // car over.
    if (TCompetitorInfo* C = ViewCar(Number); C && C->Status == "Active") C->Status = "(Active)";
  }
  FillGrid();
}

std::string TRunningOrder::CarAtClick() const {
  // Column 0 holds the row numbers and row 0 the titles; a click there names no car.
  if (ClickedCol <= 0 || ClickedRow <= 0) return {};
  const std::string T = FGrid.Cell(ClickedCol, 0);
  if (!T.starts_with("Nr")) return {};
  // The column decides which array the row belongs to: "Nr-" shows the blend or frozen order, "Nr"
  // the live one.
  const TRunningOrderArray& O = T == "Nr-" ? (Checked(mnu::BlendLine) ? BlendOrder : FrozenOrder) : LiveOrder;
  return static_cast<size_t>(ClickedRow) < O.size() ? O[static_cast<size_t>(ClickedRow)].Nr : std::string();
}

void TRunningOrder::ClearFreeze() {
  FreezeLap = FreezeLine = GridLap = GridLine = -1;
  SetTimerInterval(0);
  SetCaption("Running Order");
  UpdateTitles(false);
  FillGrid();
}

void TRunningOrder::Undo() {
  // The cars return when the live order is next built; the grid is not refilled here.
  HiddenCars.clear();
  FrozenOrder.clear();
}

void TRunningOrder::Refresh() {
  UpdateTitles(false);
  if (Checked(mnu::StartGrid)) {
    // Forgetting the lap forces a new search. In the restart branch the reset comes after the
    // call, and UpdateRunningOrder below then calls FindRestart again, which searches anew.
    GridLap = -1;
    FindStartOfRace();
  } else if (Checked(mnu::Restart)) {
    FindRestart();
    GridLap = -1;
  } else {
    TLock Lock(FeedBufferLock);
    // A freeze is rebuilt only while its lap and line are still stored; otherwise its position is
    // forgotten and the live order goes on alone.
    if (FreezeLap >= 0 && FreezeLine >= 0 && OrderStoredCrossings(FreezeLap, FreezeLine))
      FreezeAtCrossing(TLineCrossings(), NowElapsed(), FreezeLap, FreezeLine);
    else
      FreezeLap = FreezeLine = -1;
  }
  UpdateRunningOrder();
}

void TRunningOrder::CheckAllClasses() {
  for (TClassItem& I : ClassItems) I.Checked = true;
}

// The item's check must be set before this is called: its state is read from the stored checks,
// and the name only tells which other items have to give way. That lets a click on the restart
// switch off a start grid, which would otherwise win in the branches further down.
void TRunningOrder::ToggleMenuItem(const std::string& Item) {
  {
    TLock Lock(FeedBufferLock);
    // The caption: a frozen order and the live rank.
    std::string C = "Running Order";
    if (FrozenOrder.size() >= 2) {
      C = "Freeze on Lap " + std::to_string(FrozenOrder[1].Lap + 1) + " at " + OrderCompact4(FrozenOrder[1].Elapsed);
      WindowColor = kOrderYellow;
      if (Host.SetWindowColor) Host.SetWindowColor(WindowColor);
    }
    if (Checked(mnu::LiveRank)) C += " (Live Rank)";
    // Start grid and restart exclude each other and the blend line; "All Classes" checks every class.
    if (Item == mnu::StartGrid) {
      SetChecked(mnu::BlendLine, false);
      SetChecked(mnu::Restart, false);
    } else if (Item == mnu::Restart) {
      SetChecked(mnu::BlendLine, false);
      SetChecked(mnu::StartGrid, false);
    } else if (Item == mnu::AllClasses) {
      CheckAllClasses();
      // "All Classes" acts as a button and not as a state, so its own check goes off at once.
      SetChecked(mnu::AllClasses, false);
    }
    // The order the checked item asks for (start grid, restart or blend line), named in the caption.
    bool SearchStart = false, SearchRestart = false;
    if (Checked(mnu::StartGrid)) {
      C += " Start Grid";
      SetChecked(mnu::BlendLine, false);
      SetChecked(mnu::Restart, false);
      FrozenOrder.clear();
      // Without the reset, FindStartOfRace would reuse the lap found earlier.
      GridLap = GridLine = -1;
      SearchStart = true;
    } else if (Checked(mnu::Restart)) {
      C = "ReStart";
      SetChecked(mnu::BlendLine, false);
      SetChecked(mnu::StartGrid, false);
      GridLap = GridLine = -1;
      SearchRestart = true;
    } else if (Checked(mnu::BlendLine)) {
      C += " BlendLine included";
      WindowColor = kOrderBlue;
      if (Host.SetWindowColor) Host.SetWindowColor(WindowColor);
      if (!HasRows(BlendOrder)) BlendOrder = LiveOrder;
    }
    if (Checked(mnu::ExcludeOtherClasses)) C += " - Exclude Other Classes";
    SetCaption(C);
    if (SearchStart) FindStartOfRace();
    if (SearchRestart) FindRestart();
  }
  // Titles, order and grid anew.
  UpdateTitles(false);
  UpdateRunningOrder();
  FillGrid();
  if (Host.SetupPage) Host.SetupPage();
}

void TRunningOrder::ppmMenuPopup() {
  TLock Lock(FeedBufferLock);
  if (ClassList.size() < 2) {
    ClassesVisible = false;
    return;
  }
  ClassesVisible = true;
  // Items of classes no longer in the session are hidden and not removed, so their checks are
  // still there if the class comes back.
  for (TClassItem& I : ClassItems) I.Visible = FindRaceClass(I.Caption, false) >= 0;
  for (TClassItem& I : LspItems) I.Visible = FindRaceClass(I.Caption, false) >= 0;
  for (TClassLeader& K : ClassList) {
    if (K.Name.empty()) continue;
    const auto Same = [&K](const TClassItem& I) { return I.Caption == K.Name; };
    if (auto It = std::find_if(ClassItems.begin(), ClassItems.end(), Same); It != ClassItems.end()) {
      It->Visible = true;
    } else {
      TClassItem I;
      I.Caption = K.Name;
      I.Name = ClassMenuItemName(K.Name);
      // A new class shows its cars unless the host supplies another default.
      I.Checked = ClassItemDefault ? ClassItemDefault(I.Name) : true;
      ClassItems.push_back(I);
    }
    if (auto It = std::find_if(LspItems.begin(), LspItems.end(), Same); It != LspItems.end()) {
      It->Visible = true;
    } else {
      TClassItem I;
      I.Caption = K.Name;
      I.Name = ClassLspItemName(K.Name);
      I.Checked = false;
      LspItems.push_back(I);
      // The stored threshold is fetched only when the class's item is first created; opening the
      // menu again does not overwrite a value changed since.
      if (ClassLspDefault) K.LSPThreshold = ClassLspDefault(K.Name, K.LSPThreshold);
    }
  }
}

// ---- Titles and fill ------------------------------------------------------

void TRunningOrder::UpdateTitles(bool Defaults) {
  TLock Lock(FeedBufferLock);
  // The 22 titles from the fields file, or the defaults.
  FGrid.SetColCount(22);
  // Row 0 must exist before the titles are written, as writes outside the grid are ignored.
  if (FGrid.RowCount() < 1) FGrid.SetRowCount(1);
  const TColumnList Files = Columns();
  std::vector<std::string> T = Titles();
  if (!Defaults && Files.Exists())
    Files.Read(T, Host.Today ? Host.Today() : std::string("0000-00-00"));
  else
    T = Files.DefaultTitles();
  // The file may hold fewer or more titles than the grid has columns; this makes the two agree.
  T.resize(22);
  // Without a frozen order, the detail columns take empty places; each width says whether a column shows.
  const bool Frozen = HasRows(FrozenOrder);
  const bool Details = Checked(mnu::ShowDetails);
  // Only titles missing from the list are added, each in the first empty place, so the columns
  // already arranged do not move.
  if (!Frozen && Details)
    for (const char* Wanted : {"Gap2Us", "BehindUs", "LastLap"})
      if (TitleIndex(T, Wanted) < 0)
        if (auto It = std::find(T.begin(), T.end(), std::string()); It != T.end()) *It = Wanted;
  for (size_t C = 0; C < T.size(); ++C) FGrid.SetCell(static_cast<int>(C), 0, T[C]);
  const bool Team = !TeamCarInfo.Number.empty();
  const auto W = [this](const std::string& Sample) { return SampleWidth(Host.TextWidth, Sample); };
  // The width doubles as the visible flag: 0 hides the column, and Put and FillGrid read it that
  // way.
  const auto Set = [&](const char* Title, bool Shown, const std::string& Sample) {
    const int C = TitleIndex(T, Title);
    if (C >= 0) FGrid.SetColWidth(C, Shown ? W(Sample) : 0);
  };
  Set("#", true, "00");
  Set("P-", Frozen, "00");
  Set("Nr-", Frozen, "000");
  Set("Lap-", Frozen && Details, "000");
  Set("Line-", Frozen && Details, "XXXX");
  Set("Elapsed-", Frozen && Details, "00:00:00.0000");
  Set("Gap-", Frozen && Details, "00.0000");
  Set("Nr", true, "000");
  Set("Lap", true, "000");
  Set("\xC2\xB1", Frozen, "000");
  Set("Gap", true, "00.0000");
  Set("P", true, "00");
  Set("Line", Details, "XXXX");
  Set("CLS", Details, "XXXX");
  Set("Elapsed", Details, "0:00:00.0000");
  Set("PIC", Details, "00");
  Set("LD", Details, Frozen ? "-00" : "00");
  Set("LSP", Details, "000");
  Set("Gap2Us", Details && Checked(mnu::Gap2Us) && Team, "000.0000");
  Set("BehindUs", Details && Checked(mnu::Gap2Us) && Team, "000.0000");
  Set("LastLap", Details, "0:00.0000");
  Set("Driver", Checked(mnu::ShowDriver), "XXXXXXXXXXXXXXX");
  // The titles are kept; the window is as wide as its columns.
  Files.Write(T);
  int Width = 0;
  for (int C = 0; C < FGrid.ColCount(); ++C) Width += FGrid.ColWidth(C) + FGrid.GridLineWidth();
  if (Host.SetClientWidth) Host.SetClientWidth(Width);
}

TColumnList TRunningOrder::Columns() const {
  // The host's file name is asked for on each call, so a change of it takes effect without a new
  // object.
  return Host.FieldsFile ? TColumnList(Host.FieldsFile(), RunningOrderTitles()) : FColumns;
}

void TRunningOrder::SaveColumnList() const { Columns().Write(Titles()); }

std::string TRunningOrder::GapText(int64_t Ms) const {
  return ShowMinutes ? FormatSeconds(Seconds(Ms), true, DisplayPrecision)
                     : FormatFixed(Seconds(Ms), DisplayPrecision);
}

void TRunningOrder::FillGrid() {
  if (Checked(mnu::Pause)) {
    const std::string C = CaptionText();
    if (!C.starts_with("PAUSED - ")) SetCaption("PAUSED - " + C);
    return;
  }
  // The blend order has its own fill, which leaves the driver, laps-down and gap-to-team columns
  // alone.
  if (Checked(mnu::BlendLine) && HasRows(BlendOrder)) {
    FillFrozenColumns();
    return;
  }
  // The callbacks below may lead back here while a fill is under way; the flag stops the inner
  // call from rewriting the grid under the outer one.
  if (FBusy) {
    if (!(Host.Docked && Host.Docked())) SetCaption("?");
    return;
  }
  FBusy = true;
  const int P = Col("P-");
  // Compares the position column's visibility with whether a frozen order exists. When they
  // disagree, the titles and widths are worked out again before the rows are written.
  if (P >= 0 && ((!HasRows(FrozenOrder) && FGrid.ColWidth(P) > 0) || (HasRows(FrozenOrder) && FGrid.ColWidth(P) == 0))) {
    UpdateTitles(false);
    if (Host.Relayout) Host.Relayout();
  }
  FillRows(FrozenOrder, false);
  FBusy = false;
}

void TRunningOrder::FillFrozenColumns() {
  if (Checked(mnu::Pause)) {
    const std::string C = CaptionText();
    if (!C.starts_with("PAUSED - ")) SetCaption("PAUSED - " + C);
    return;
  }
  if (FBusy) {
    if (!(Host.Docked && Host.Docked())) SetCaption("?");
    return;
  }
  FBusy = true;
  if ((!HasRows(BlendOrder) && FGrid.ColWidth(1) > 0) || (HasRows(BlendOrder) && FGrid.ColWidth(1) == 0))
    if (Host.Relayout) Host.Relayout();
  FillRows(BlendOrder, true);
  FBusy = false;
}

void TRunningOrder::FillRows(const TRunningOrderArray& Frozen, bool BlendFill) {
  TLock Lock(FeedBufferLock);
  const TRunningOrderSettings Settings = Host.Settings ? Host.Settings() : TRunningOrderSettings();
  const bool StartOrRestart = Checked(mnu::StartGrid) || Checked(mnu::Restart);
  const std::string TeamNumber = TeamCarInfo.Number;
  int32_t TeamRow = 0;
  int64_t PostPitLoss = Settings.PitTime;
  int64_t TeamLapTime = 0;
  try {
    // The team car's lap time and pit loss (with the refuelling time for the post-pit car).
    if (const TCompetitorInfo* T = CarAt(TeamCarIndex)) {
      TeamLapTime = T->LapTime;
      if (Checked(mnu::PostPitCar) && T->Laps >= 0 && static_cast<size_t>(T->Laps) < T->LapTimes.size() &&
          Settings.FuelFlowRate > 0) {
        // The time to put the used fuel back, but at most a full tank. With 15 used and a flow
        // rate of 2.5, refuelling takes 6 s, so at factor 1 a pit time of 30000 becomes 36000.
        const double F = std::min(T->FuelCapacity, T->LapTimes[static_cast<size_t>(T->Laps)].FuelUsed);
        PostPitLoss = Settings.PitTime + RoundHalfEven(F / Settings.FuelFlowRate * 1000.0 * OrderTimeFactor());
      }
    }
    // Behind a safety car the frozen columns move down a row.
    const int Offset = LiveOrder.size() >= 2 && LiveOrder[1].Class == "Safety" ? 1 : 0;
    static const char* FrozenCols[] = {"P-", "Gap-", "Nr-", "Lap-", "Line-", "Elapsed-"};
    if (Offset)
      for (const char* T : FrozenCols) Put(T, 1, "");
    // Row by row, the frozen order beside the live order.
    const int Rows = static_cast<int>(std::max<size_t>({4, Frozen.size(), LiveOrder.size()}));
    FGrid.SetRowCount(Rows);
    const int64_t Now = NowElapsed();
    // Half a default lap, but at least 100000: a default of 120000 gives 100000, one of 300000
    // gives 150000.
    const int64_t Stale = std::max<int64_t>(DefaultLap.LapTime / 2, 100000);
    const bool Y = ViewSession.TrackStatus.starts_with("Y");
    // The safety car's row has no number, as the count begins on the row below it.
    if (Offset) FGrid.SetCell(0, 1, "");
    for (int R = 1; R < Rows; ++R) {
      const size_t U = static_cast<size_t>(R);
      FGrid.SetCell(0, R + Offset, std::to_string(R));
      const int FR = R + Offset;
      if (U >= Frozen.size()) {
        for (const char* T : FrozenCols) Put(T, FR, "");
      } else {
        const TRunningOrderDetail& F = Frozen[U];
        std::string M;
        // A car whose last line is unknown is treated as being in the pits.
        if (F.Line.empty() || OrderContains(F.Line, "P") || F.Status == "P") M = "P";
        if (!StartOrRestart && DefaultLap.LapTime > 0)
          if (const int32_t L = IndexOfCar(F.Nr, LiveOrder); L >= 1 && Now - LiveOrder[static_cast<size_t>(L)].Elapsed > Stale)
            M += "*";
        Put("P-", FR, std::to_string(F.Position));
        Put("Gap-", FR, GapText(F.Gap));
        Put("Nr-", FR, M + F.Nr);
        Put("Lap-", FR, M + std::to_string(F.Lap + 1));
        // Adds the pit letter only where the line name does not begin with it already.
        Put("Line-", FR, (F.Status == "P" && !F.Line.starts_with("P") ? "P" : "") + F.Line);
        Put("Elapsed-", FR, FormatSeconds(Seconds(F.Elapsed), true, DisplayPrecision));
      }
      static const char* LiveCols[] = {"Nr",  "Driver", "\xC2\xB1", "Gap", "Lap",    "Line",     "Elapsed", "P",
                                       "PIC", "CLS",    "LSP",      "LD",  "Gap2Us", "BehindUs", "LastLap"};
      if (U >= LiveOrder.size()) {
        // A blend fill does not write the five exempted columns, so it must not blank them either.
        for (const char* T : LiveCols)
          if (!BlendFill || (std::string_view(T) != "Driver" && std::string_view(T) != "Gap2Us" &&
                             std::string_view(T) != "BehindUs" && std::string_view(T) != "LD" &&
                             std::string_view(T) != "LastLap"))
            Put(T, R, "");
        continue;
      }
      const TRunningOrderDetail& D = LiveOrder[U];
      // "Nr": the flag at the last line, "*" for a car other than the frozen
      // one of this row, "P" off track, "*P" off track since the freeze.
      std::string M;
      // Only the first letter of the flag is used, and only if the drawing function knows how to
      // take it off again.
      if (!D.LineFlag.empty() && OrderContains("RGKUY", D.LineFlag.substr(0, 1))) M = D.LineFlag.substr(0, 1);
      // The frozen car of this row is the one drawn beside it (one row
      // higher behind a safety car).
      if (HasRows(Frozen) && U > static_cast<size_t>(Offset) && U - Offset < Frozen.size() &&
          Frozen[U - Offset].Nr != D.Nr)
        M += "*";
      if (D.Line.empty() || OrderContains(D.Line, "P") || D.Status == "P") {
        // Replaces the flag and star collected so far. "*P" is kept for a car that was on track in
        // the frozen order, so a stop made since then stands out.
        M = "P";
        if (const int32_t I = IndexOfCar(D.Nr, Frozen); I >= 1) {
          const TRunningOrderDetail& F = Frozen[static_cast<size_t>(I)];
          if (!OrderContains(F.Line, "P") && F.Status == "T") M = "*P";
        }
      }
      Put("Nr", R, M + D.Nr);
      if (!TeamNumber.empty() && D.Nr == TeamNumber) TeamRow = R;
      Put("\xC2\xB1", R, std::to_string(D.Change));
      std::string G;
      const int32_t K = CautionGapThreshold;
      // Under yellow with a threshold of 4000, a gap above 4000 gets "R" and one from 2001 to 4000
      // "O". Otherwise, with a threshold of 1000, gaps of 1 to 999 get "R" and 1000 to 1999 "Y";
      // the wider type keeps the doubling from overflowing.
      if (Y && K >= 1) {
        if (D.Gap > K) G = "R";
        else if (D.Gap > K / 2) G = "O";
      } else if (D.Gap > 0) {
        const int32_t T = GapThreshold;
        if (D.Gap >= 1 && D.Gap < T) G = "R";
        else if (D.Gap >= T && static_cast<int64_t>(D.Gap) < 2LL * T) G = "Y";
      }
      Put("Gap", R, G + GapText(D.Gap));
      Put("Lap", R, std::to_string(D.Lap));
      // Marks neighbours on the same lap that run against their ranking. With position 5 directly
      // ahead of position 3, the 5 gets "G" and the 3 gets "*". The later tests win, so position 1
      // ends up with "G" in any case.
      std::string PM;
      if (U + 1 < LiveOrder.size() && LiveOrder[U + 1].Lap == D.Lap && LiveOrder[U + 1].Position < D.Position) PM = "G";
      if (R >= 2 && LiveOrder[U - 1].Lap == D.Lap && LiveOrder[U - 1].Position > D.Position) PM = "*";
      if (D.Position == 1) PM = "G";
      Put("P", R, PM + std::to_string(D.Position));
      Put("Line", R, PM + D.Line + (D.Status == "P" ? "P" : ""));
      Put("Elapsed", R, PM + FormatSeconds(Seconds(D.Elapsed), true, DisplayPrecision));
      Put("PIC", R, std::to_string(D.ClassPosition));
      Put("CLS", R, D.Class);
      Put("LSP", R, std::to_string(D.LSP));
      // What follows belongs to the columns a blend fill leaves alone.
      if (BlendFill) continue;
      Put("LD", R, std::to_string(D.LapsDown));
      Put("Driver", R, D.Driver);
      const int Digits = std::max<int32_t>(0, TimeDecimals);
      if (Checked(mnu::ShowSpeed))
        Put("LastLap", R, FormatFixed(D.LastLap, std::min(Digits, 3)));
      else
        Put("LastLap", R, ShowMinutes ? FormatSeconds(D.LastLap, true, Digits) : FormatFixed(D.LastLap, Digits));
    }
  } catch (const std::exception&) {
    // A failed fill is shown in the caption, and the rows written up to then are still painted.
    SetCaption("Error");
  }
  // The gaps to and behind the team car.
  try {
    // Runs after the row loop, because the team car's row is known only then and the sums need the
    // rows on both sides of it.
    if (!BlendFill && Checked(mnu::Gap2Us) && TeamRow > 0) FillPostPit(TeamRow, PostPitLoss, TeamLapTime);
  } catch (const std::exception&) {
    SetCaption("Error");
  }
  BuildPaint();
  if (Host.Repaint) Host.Repaint();
}

void TRunningOrder::FillPostPit(int32_t TeamRow, int64_t PostPitLoss, int64_t TeamLapTime) {
  const bool PostPit = Checked(mnu::PostPitCar);
  const int Last = std::min<int>(FGrid.RowCount(), static_cast<int>(LiveOrder.size())) - 1;
  // Puts a mark in front of a text already in the cell; rows outside the data area are ignored, so
  // neighbours of the first and last row need no test.
  const auto Prefix = [this](int C, int Row, const std::string& P) {
    if (Row >= 1 && Row < FGrid.RowCount()) FGrid.SetCell(C, Row, P + FGrid.Cell(C, Row));
  };
  for (const char* Title : {"Gap2Us", "BehindUs"}) {
    const int C = Col(Title);
    if (C < 0) continue;
    // The column may have been hidden by UpdateTitles; it is given a width so that its texts can
    // be seen.
    if (FGrid.ColWidth(C) == 0) FGrid.SetColWidth(C, SampleWidth(Host.TextWidth, "000.0000"));
    const bool Us = std::string_view(Title) == "Gap2Us";
    bool Placed = false;
    int64_t S = 0;
    // Behind the team car.
    for (int R = TeamRow + 1; R <= Last; ++R) {
      const TRunningOrderDetail& D = LiveOrder[static_cast<size_t>(R)];
      if (OrderContains(D.Line, "P")) {
        FGrid.SetCell(C, R, "Pit");
        continue;
      }
      S += D.Gap;
      // The first car further back than the pit loss marks the place where the team car would
      // rejoin. With a loss of 30000 and sums of 28000 and 31000, the second gets "--" and the row
      // above it "+". Placed keeps the rest of the column free of marks.
      const bool Ok = !PostPit || Placed || (S <= PostPitLoss && (!Us || S >= 0 || S + TeamLapTime <= PostPitLoss));
      if (Ok) {
        FGrid.SetCell(C, R, GapText(S));
      } else {
        FGrid.SetCell(C, R, "--" + GapText(S));
        Prefix(C, R - 1, "+");
        Placed = true;
      }
    }
    // Ahead of the team car.
    S = 0;
    for (int R = TeamRow - 1; R >= 1; --R) {
      const TRunningOrderDetail& D = LiveOrder[static_cast<size_t>(R)];
      if (OrderContains(D.Line, "P")) {
        FGrid.SetCell(C, R, "Pit");
        continue;
      }
      // The distance to the next car ahead is the gap stored in the nearest row below that is not
      // in the pits, or in the team car's own row. A team gap of 1500 and then 700 give -1500 and
      // -2200.
      for (int B = R + 1; B <= TeamRow; ++B)
        if (!OrderContains(LiveOrder[static_cast<size_t>(B)].Line, "P") || B == TeamRow) {
          S -= LiveOrder[static_cast<size_t>(B)].Gap;
          break;
        }
      const int64_t Shown = Us ? S : S + TeamLapTime;
      // Adding a lap turns a car ahead into one coming up from behind. With a lap of 40000 and a
      // loss of 36000, -1500 gives 38500 and passes, while -4500 gives 35500: that row gets "+"
      // and the one below it "--".
      const bool Ok = !PostPit || Placed || PostPitLoss <= S + TeamLapTime;
      if (Ok) {
        FGrid.SetCell(C, R, GapText(Shown));
      } else {
        FGrid.SetCell(C, R, "+" + GapText(Shown));
        Prefix(C, R + 1, "--");
        Placed = true;
      }
    }
    // No row fell beyond the loss, so the place lies between the end of the list and its start.
    if (PostPit && !Placed) {
      Prefix(C, FGrid.RowCount() - 1, "+");
      Prefix(C, 1, "--");
    }
    // Written last because the marks for neighbouring rows may have landed in the team car's own
    // cell.
    FGrid.SetCell(C, TeamRow, "-.---");
  }
}

void TRunningOrder::BuildPaint() {
  TRunningOrderPaint& P = FPaint;
  const TRunningOrderSettings Settings = Host.Settings ? Host.Settings() : TRunningOrderSettings();
  P.Titles = Titles();
  // Rows and car facts are copied, so drawing a cell works from this data and the grid without
  // reading the live model.
  P.Rows = LiveOrder;
  P.Cars.clear();
  P.ClassColors.clear();
  for (const TClassLeader& K : ClassList)
    if (!Trim(K.Name).empty()) P.ClassColors[K.Name] = GetClassColor(K.Name);
  for (size_t R = 1; R < LiveOrder.size(); ++R)
    if (const TCompetitorInfo* C = ViewCar(LiveOrder[R].Nr)) {
      TRunningOrderPaint::TCarFacts F;
      F.ClassGapToLeaderLaps = C->ClassGapToLeaderLaps;
      F.ClassName = C->ClassName;
      if (C->ClassIndex >= 0 && static_cast<size_t>(C->ClassIndex) < ClassList.size())
        F.LSPThreshold = ClassList[static_cast<size_t>(C->ClassIndex)].LSPThreshold;
      P.Cars[C->Number] = F;
    }
  P.TeamNumber = TeamCarInfo.Number;
  P.TeamClass = TeamCarInfo.ClassName;
  P.TeamCarList = TeamCarNumbers;
  // A theme colour is painted, and darkened, as the colour it stands for.
  P.WindowColor = ColorToRGB(WindowColor);
  // The title row: silver while frozen at a crossing, yellow over a frozen
  // field, aqua over the blend-line order.
  if (FreezeLap >= 0 && FreezeLine >= 0)
    P.TitleColor = kOrderSilver;
  else if (!HasRows(FrozenOrder))
    P.TitleColor = Title;
  else
    P.TitleColor = Checked(mnu::BlendLine) ? kOrderAqua : kOrderYellow;
  P.TeamCarColor = Settings.TeamCarColor;
  P.HighlightColor = Settings.HighlightColor;
  P.PassAroundColor = PassAroundColor;
  P.RowsToShade = std::max<int32_t>(1, RowsToShade);
  P.Race = ViewSession.RunType == "R";
  P.TrackStatusY = ViewSession.TrackStatus == "Y";
  P.HighlightTeamCars = Checked(mnu::HighlightTeamCars);
  P.HighlightLeadLap = Checked(mnu::HighlightLeadLap);
  P.CautionOnly = Checked(mnu::CautionOnly);
  P.TeamClassOnly = Checked(mnu::TeamClassOnly);
  P.ShadedRows = Checked(mnu::ShadedRows);
  P.HighlightTeamClassLeaderOnly = Checked(mnu::HighlightTeamClassLeaderOnly);
  P.HighlightLSP = Checked(mnu::HighlightLSP);
  P.HighlightPassAround = Checked(mnu::HighlightPassAround);
}

// ---- Drawing --------------------------------------------------------------

TOrderCellLook sgdResultsDrawCell(const TRunningOrderPaint& P, const ITextGrid& Grid, int Col, int Row,
                                  const std::string& CellText) {
  TOrderCellLook Look;
  Look.Text = CellText;
  // Cells outside the data return before Default is cleared, so the caller can tell them from
  // cells whose look was worked out.
  if (Row < 0 || Col < 0 || P.Rows.empty() || static_cast<size_t>(Row) >= P.Rows.size()) return Look;
  Look.Default = false;
  const std::string Title = static_cast<size_t>(Col) < P.Titles.size() ? P.Titles[static_cast<size_t>(Col)] : "";
  if (Row == 0) {
    Look.Background = P.TitleColor;
    Look.Alignment = TOrderAlign::Center;
    return Look;
  }
  const auto TitleCol = [&P](std::string_view T) {
    for (size_t C = 0; C < P.Titles.size(); ++C)
      if (P.Titles[C] == T) return static_cast<int>(C);
    return -1;
  };
  // The car number is taken back out of the filled cell by removing one of each mark: "*P12" and
  // "G12" both give "12".
  std::string Number = Grid.Cell(TitleCol("Nr"), Row);
  for (const char* M : {"G", "Y", "U", "K", "P", "*"}) Number = OrderRemoveFirst(Number, M);
  Number = Trim(Number);
  const TRunningOrderDetail& D = P.Rows[static_cast<size_t>(Row)];
  std::string Text = Look.Text;
  // From here on, later rules overwrite the colours set by earlier ones, so the order of these
  // blocks is their priority.
  TColor Back = P.WindowColor;
  TColor Font = clWindowText;
  // A car that crossed its last line under yellow.
  if (D.LineFlag == "Y") Back = kOrderYellow, Font = kOrderBlack;
  // The team car, or one of the highlighted team cars.
  const bool Team = !P.TeamNumber.empty() && Number == P.TeamNumber;
  if (Team)
    Back = P.TeamCarColor;
  else if (P.HighlightTeamCars && !Number.empty() &&
           ("," + P.TeamCarList + ",").find("," + Number + ",") != std::string::npos)
    Back = P.HighlightColor;
  // Markers of the colour-carrying columns; the pit mark and the marker
  // letters go only from the columns the fill marks.
  const bool Marked = Title == "Nr" || Title == "Line" || Title == "Elapsed" || Title == "Gap" || Title == "P";
  const bool PitMarked = Title == "Nr" || Title == "Line" || Title == "Elapsed" || Title == "P" || Title == "Nr-" ||
                         Title == "Lap-" || Title == "Line-";
  bool Pit = false;
  // Marks are taken off one after another, so combined ones work: "Y*12" gives a yellow cell with
  // red text "12". "*P12" loses only its star here, and the pit test below deals with the "P".
  if (Marked) {
    if (Text.starts_with("R")) Back = kOrderRed, Font = kOrderWhite, Text.erase(0, 1);
    if (Text.starts_with("*P")) Back = kOrderRed, Font = kOrderWhite, Text.erase(0, 1);
    if (Text.starts_with("Y")) Back = kOrderYellow, Text.erase(0, 1);
    if (Text.starts_with("U")) Back = kOrderAqua, Text.erase(0, 1);
    if (Text.starts_with("G")) Back = kOrderLime, Text.erase(0, 1);
    if (Text.starts_with("*")) Font = kOrderRed, Text.erase(0, 1);
    if (Text.starts_with("O")) Back = kFuchsia, Text.erase(0, 1);
  }
  if (PitMarked) {
    const bool LineCol = Title == "Line" || Title == "Line-";
    if (Text.ends_with("P")) {
      Pit = true;
      Text.pop_back();
    } else if (Text.starts_with("P")) {
      Pit = true;
      // In the line columns a leading "P" can be part of the line's name and stays; in the others
      // it is only the mark.
      if (!LineCol) Text.erase(0, 1);
    }
  }
  if (Marked || PitMarked) {
    // "K" has no colour of its own, and a star can be left behind a pit mark: a stale frozen car
    // "P*12" still has to end as "12".
    Text = OrderRemoveFirst(Text, "K");
    Text = OrderRemoveFirst(Text, "*");
  }
  const auto Facts = P.Cars.find(Number);
  // In a race, when asked for: cars on their class leader's lap, in the laps-since-pit and laps-down columns.
  if (P.HighlightLeadLap && P.Race && (Title == "LSP" || Title == "LD") && (!P.CautionOnly || P.TrackStatusY) &&
      Facts != P.Cars.end() && Facts->second.ClassGapToLeaderLaps == 0 &&
      (!P.TeamClassOnly || Facts->second.ClassName == P.TeamClass))
    Back = kOrderLime;
  // Shaded groups of rows, never the team car's.
  if (P.ShadedRows && ((Row - 1) / std::max(1, P.RowsToShade)) % 2 == 1 && !Team)
    Back = DarkenColor(ColorToRGB(Back), 25);
  // Class leaders and the class columns in the class colour.
  const int Cls = TitleCol("CLS");
  // The class is read from the grid and not from the text being drawn, so shortening that text
  // further down does not disturb the colour lookup.
  const std::string ClassText = Grid.Cell(Cls, Row);
  const auto ClassColor = [&](TColor Else) {
    const auto It = P.ClassColors.find(ClassText);
    return It == P.ClassColors.end() ? Else : It->second;
  };
  if (D.ClassPosition == 1 &&
      (!P.HighlightTeamClassLeaderOnly || D.Position == 1 || (!P.TeamClass.empty() && D.Class == P.TeamClass)))
    Back = Cls >= 0 ? ClassColor(Back) : kOrderAqua;
  if ((Title == "PIC" || Title == "CLS" || Title == "Nr") && Cls >= 0) Back = ClassColor(Back);
  if (Title == "CLS") Text = OrderRemoveFirst(Text, "LM");
  // Laps since the pit stop against the class threshold.
  if (P.HighlightLSP && P.Race && Title == "LSP") {
    const int32_t Threshold = Facts != P.Cars.end() ? Facts->second.LSPThreshold : 0;
    // No threshold gives white. With 25, a car at 25 laps is still lime and one at 26 is red.
    Back = Threshold == 0 ? kOrderWhite : D.LSP > Threshold ? kOrderRed : kOrderLime;
  }
  // Safety cars: yellow on red.
  if (Number.find("SC") == 0 || Number.find("SC") == 1) Back = kOrderRed, Font = kOrderYellow;
  // The gaps to the team car: "--" red, "+" lime, the mark not shown.
  if (Title == "Gap2Us" || Title == "BehindUs") {
    if (Text.starts_with("--"))
      Back = kOrderRed, Text.erase(0, 2);
    else if (Text.starts_with("+"))
      Back = kOrderLime, Text.erase(0, 1);
  }
  // Cars passing around.
  if ((Title == "P" || Title == "LD") && P.HighlightPassAround && D.PassAround) Back = P.PassAroundColor;
  // A pit-marked cell: blue, with a frame.
  if (Pit) Back = kOrderBlue;
  Look.Background = Back;
  // The text colour is worked out against the final background, so this must follow all the rules
  // above.
  Look.TextColor = ContrastColor(Back, Font);
  Look.Text = Text;
  Look.Alignment = TOrderAlign::Right;
  Look.Indent = 5;
  if (Pit) {
    Look.FrameWidth = 2;
    Look.FrameColor = kOrderBlue;
  }
  return Look;
}
