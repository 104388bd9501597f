/*
 * Turns the timing line crossings of the session log into a chart of lap slots, where a slot holds
 * one crossing list per timing line. ReadCrossings fetches the log rows past the read position and
 * hands them to AddCrossing, which picks a slot from lap, flag and the car's cursor, sorts the
 * crossing into its list and marks the column changed. The reading side maps a column back to slot
 * and line through LineOf and builds cells, labels, colours and details from there. Slots, cursors
 * and read position are shared session globals, and a cursor makes sense only for the line count
 * it was written with.
 */
#include "windows/lapchart/core/LineChartStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "windows/lapchart/core/LapChartGrid.h"

namespace {

// One millisecond in days: the least step between two slot stamps.
constexpr double kStampTick = 1.0 / 86400000.0;

// Counts in UTC, not local time. 25569 is the day number of 1970-01-01, so noon of that day,
// 43,200,000 ms, gives 0.5 + 25569 = 25569.5.
double SystemNow() {
  using namespace std::chrono;
  const double Ms = static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  // Days since 1899-12-30, as the program's date-times count.
  return Ms / 86400000.0 + 25569.0;
}

bool IsRace() { return UpperCase(LiveSession.RunType) == "R"; }

// The line a lap slot starts at: the control line (the track's first line
// may be a pit line that no crossing is counted at).
int32_t StartLine() {
  const int32_t C = TrackData.ControlLineIndex;
  return C >= 0 && static_cast<size_t>(C) < TrackData.TimeLines.size() ? C : 0;
}

// FirstLap is the lap of the crossing that heads the same list. In a race headed by lap 12, car 24
// on lap 11, in the pit under "Y", gets the text "24YP-".
TLineChartCell CellOf(const TCrossingInfo& C, int32_t FirstLap, bool Race) {
  TLineChartCell Cell;
  Cell.Car = C.Car;
  const std::string& F = C.TrackStatus;
  // "U", "K" and "C" must match whole, while "Y" and "R" match by their first letter. Other states
  // leave Flag at 0, and no letter is added to the text.
  if (F == "U") Cell.Flag = 'U';
  else if (F.starts_with("Y")) Cell.Flag = 'Y';
  else if (F.starts_with("R")) Cell.Flag = 'R';
  else if (F == "K" || F == "C") Cell.Flag = 'K';
  Cell.Pit = C.CrossingStatus == "P";
  Cell.Lapped = Race && C.Lap < FirstLap;
  Cell.Text = C.Car;
  if (Cell.Flag) Cell.Text += Cell.Flag;
  if (Cell.Pit) Cell.Text += "P";
  if (Cell.Lapped) Cell.Text += "-";
  return Cell;
}

std::string LineTimeText(int64_t Units) {
  // A factor that is not positive counts as 1, which keeps the division valid. With factor 1,
  // 65432 units are 65.432 seconds; with factor 10 they are 6.5432.
  const double Factor = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
  return FormatSeconds(static_cast<double>(Units) / 1000.0 / Factor, true, LiveSession.Decimals);
}

}  // namespace

std::string LineChartLineName(const std::string& Name) {
  if (Name.starts_with("P")) return "T" + Name.substr(1);
  return Name;
}

const char* LineCrossingQueryText() {
  // The column order is a contract with ReadCrossings, which reads the fields by index, 0 for
  // Number up to 9 for IDX. Rows come sorted by TOD first, so their IDX values need not rise from
  // row to row.
  return "SELECT Number, TimeLine, ElapsedTime, TrackStatus, CrossingStatus, [TimeStamp], Lap, LeaderLap, TOD, IDX "
         "FROM LineCrossingLog WHERE IDX > ?1 ORDER BY TOD, ElapsedTime, [TimeStamp], IDX";
}

int32_t TLineChartStore::Lines() const { return static_cast<int32_t>(TrackData.TimeLines.size()); }
int32_t TLineChartStore::Slots() const { return static_cast<int32_t>(LineCrossingOrder.size()); }

int32_t TLineChartStore::ColumnCount() const {
  const int32_t L = Lines();
  // Column 0 is not part of any slot, hence the extra one: 4 slots of 3 lines give 13 columns,
  // with the crossings in columns 1 to 12.
  return Slots() > 0 ? Slots() * L + 1 : L;
}

int32_t TLineChartStore::MaxCrossings() const {
  size_t N = 0;
  for (const TLapDetails& D : LineCrossingOrder)
    for (const TLineCrossings& C : D.Lines) N = std::max(N, C.Crossings.size());
  return static_cast<int32_t>(N);
}

std::set<int32_t> TLineChartStore::TakeChangedColumns() { return std::exchange(FChanged, {}); }

std::string TLineChartStore::TakeCaption() { return std::exchange(FCaption, {}); }

void TLineChartStore::Changed(int32_t Slot, int32_t Line) { FChanged.insert(Slot * Lines() + Line + 1); }

void TLineChartStore::ResetCrossings() {
  LineCrossingOrder.clear();
  // With the names forgotten, the next ReadCrossings notes the track's lines afresh. It does not
  // start over for that, as the store is empty and the read position is below 1.
  FLineNames.clear();
  Created.clear();
  MaxElapsed = -1;
  LiveSession.LineChartPosition = -1;
  FChanged.clear();
}

void TLineChartStore::StartOver() {
  MaxElapsed = 0;
  LastSlotTime = 0;
  LiveSession.LineChartPosition = 0;
  LineCrossingOrder.clear();
  Created.clear();
  for (TCompetitorInfo& C : LiveCompetitors) C.LineChartCursor = 0;
  FChanged.clear();
}

// Keeps Created strictly rising and as long as LineCrossingOrder. A stamp equal to or older than
// the newest one adds nothing, and neither does a track without lines, so callers that loop must
// check that a slot was really added.
void TLineChartStore::UpdateIndexGrid(double Stamp) {
  const int32_t L = Lines();
  if (L == 0) return;
  if (!Created.empty() && Created.back() >= Stamp) return;
  TLapDetails Slot;
  Slot.Lines.resize(static_cast<size_t>(L));
  for (int32_t A = 0; A < L; ++A) Slot.Lines[static_cast<size_t>(A)].TimeLine = TrackData.TimeLines[static_cast<size_t>(A)].Name;
  LineCrossingOrder.push_back(std::move(Slot));
  Created.resize(LineCrossingOrder.size(), Stamp);
  Created.back() = Stamp;
  LastSlotTime = Stamp;
  // A new slot marks all its columns, so that the window also draws the lines that have no
  // crossing yet.
  for (int32_t A = 0; A < L; ++A) Changed(Slots() - 1, A);
}

void TLineChartStore::AddSlot() {
  const double Clock = Now ? Now() : SystemNow();
  // Several slots can be made within one millisecond while a backlog is read. The stamp then steps
  // one tick past the newest, since UpdateIndexGrid would refuse an equal one. LastSlotTime counts
  // too, because Created is empty after a restart.
  const double Newest = Created.empty() ? LastSlotTime : std::max(LastSlotTime, Created.back());
  UpdateIndexGrid(Clock > Newest ? Clock : Newest + kStampTick);
}

// Works in three stages: choose slot B for line A, insert or update the crossing in that list and
// sort it upwards, then store the final place as the car's cursor. Outside races the cursor and
// the cars already listed decide the slot; in races the laps, the flag or the logged leader lap
// do.
void TLineChartStore::AddCrossing(const TCrossingRow& Row) {
  if (Row.Number.starts_with("SC") || Row.Number.starts_with("E")) return;
  const int32_t A = FindTimeLine(LineChartLineName(Row.TimeLine), false);
  if (A < 0) return;
  const int32_t L = Lines();
  if (Slots() == 0) AddSlot();
  if (Slots() == 0) return;
  int32_t B = Slots() - 1;
  // A number that is not among the competitors is still placed. Car is then null, and the steps
  // that depend on cursor or rank are passed over.
  const int32_t CarIndex = FindCompetitor(Row.Number);
  TCompetitorInfo* Car = CarIndex >= 0 ? &LiveCompetitors[static_cast<size_t>(CarIndex)] : nullptr;
  // Returns null outside the store. The pointer does not survive AddSlot, which can move the slots
  // in memory, so it has to be fetched again after a slot is added.
  const auto Line = [](int32_t S, int32_t Ln) -> TLineCrossings* {
    if (S < 0 || static_cast<size_t>(S) >= LineCrossingOrder.size()) return nullptr;
    auto& Ls = LineCrossingOrder[static_cast<size_t>(S)].Lines;
    return Ln >= 0 && static_cast<size_t>(Ln) < Ls.size() ? &Ls[static_cast<size_t>(Ln)] : nullptr;
  };
  const auto Empty = [&](int32_t S, int32_t Ln) {
    const TLineCrossings* X = Line(S, Ln);
    return !X || X->Crossings.empty();
  };
  // Needs a list with at least one crossing; the callers test Empty first, in the same condition
  // or in the branch around it.
  const auto FirstLap = [&](int32_t S, int32_t Ln) { return Line(S, Ln)->Crossings.front().Lap; };
  const auto Last = [&] { return Slots() - 1; };
  // Fills the list's head data but adds no crossing. LastElapsed matters later, when a race row
  // with a known leader lap checks whether the list was really started.
  const auto MakeFirst = [&](int32_t S) {
    TLineCrossings* X = Line(S, A);
    if (!X) return;
    X->TimeLine = Row.TimeLine;
    X->LastCar = Row.Number;
    X->LastElapsed = Row.ElapsedTime;
  };
  const int32_t Cursor = Car ? Car->LineChartCursor : 0;
  const int32_t S0 = StartLine();
  if (!IsRace()) {
    if (Empty(B, A) && B > 0) --B;
    if (Car && Cursor > 0 && B * L + A < Cursor) {
      ++B;
      if (B > Last()) AddSlot();
    }
    if (!Line(B, A)) AddSlot();
    // Outside races a car stands once in a list, so a second crossing of the same line moves on to
    // the next slot.
    if (const TLineCrossings* X = Line(B, A); X && !X->Crossings.empty())
      if (std::any_of(X->Crossings.begin(), X->Crossings.end(), [&](const TCrossingInfo& C) { return C.Car == Row.Number; }))
        ++B;
    if (B > Last()) {
      AddSlot();
      B = Last();
    }
    if (Empty(B, A)) MakeFirst(B);
  } else {
    // Three cases follow: no leader lap and a flag other than "U", where laps are compared; no
    // leader lap under "U", where the cursor decides; and a known leader lap, which names the slot
    // directly.
    if (Row.LeaderLap < 0 && Row.TrackStatus != "U") {
      if (Empty(B, A)) {
        // The leader may have opened the newest slot while this car is still on the lap before. It
        // steps back when the start line there is empty or headed by a higher lap, provided the
        // earlier place is not behind its cursor.
        if (B >= 1 && (Empty(B, S0) || Row.Lap < FirstLap(B, S0)) && Car && (B - 1) * L + A >= Cursor)
          --B;
        else if (B > 0 && Row.Lap > 0 && !Empty(B, S0) && Row.Lap < FirstLap(B, S0))
          --B;
      } else if (FirstLap(B, A) < Row.Lap || (A == S0 && Line(B, A)->Crossings.front().TrackStatus == "U")) {
        // A higher lap than the one heading the list opens a new slot. At the start line, a list
        // headed by a crossing under "U" is closed in the same way, whatever the lap.
        AddSlot();
        B = Last();
      }
    } else if (Row.LeaderLap < 0) {
      if (!Empty(B, A)) {
        // The car's last crossing is already at this very place, so the row is dropped as a
        // repeat.
        if (Car && Cursor == B * L + A) return;
        if (Car && Cursor >= B * L + A) {
          // Under "U" the car ranked first opens the next slot; the others that have passed this
          // place stay in the newest one.
          if (Car->Rank == 1) AddSlot();
          B = Last();
        }
      } else {
        if (Car && Cursor < B * L + A && B >= 1 && Cursor < (B - 1) * L + A) {
          if (Car->Rank == 1) FCaption = "Lap Leader";
          else --B;
        }
        if (Car && B * L + A < Cursor) {
          AddSlot();
          B = Last();
        }
      }
    } else {
      // The leader lap is used as the slot index, so leader lap 7 needs 8 slots. The loop stops if
      // AddSlot adds nothing, as it would otherwise run forever.
      B = Row.LeaderLap;
      while (Slots() <= B) {
        const int32_t Before = Slots();
        AddSlot();
        if (Slots() == Before) return;
      }
      // A car behind the leader's lap goes one slot back while this list has not been started: lap
      // 6 with leader lap 7 and an empty list lands in slot 6.
      if (Row.Lap < Row.LeaderLap && B > 0 && (Empty(B, A) || Line(B, A)->LastElapsed == 0)) --B;
    }
    if (Empty(B, A)) {
      const int32_t C = TrackData.ControlLineIndex;
      // A car on a lower lap than the first at the control line must not head a list, so it goes
      // one slot back. A control line index outside the lines counts as empty here and lets the
      // car head the list.
      if (Row.Lap <= 1 || Empty(B, C) || Row.Lap >= FirstLap(B, C)) MakeFirst(B);
      else if (B > 0) --B;
    }
  }
  while (B > Last()) {
    const int32_t Before = Slots();
    AddSlot();
    if (Slots() == Before) return;
  }
  // Fetched after the last AddSlot of the placement, so the pointer stays valid while the list is
  // edited.
  TLineCrossings* X = Line(B, A);
  if (!X) return;
  auto& List = X->Crossings;
  size_t I = List.size();
  for (size_t J = 0; J < List.size(); ++J)
    if (List[J].Car == Row.Number && List[J].TOD == Row.TOD) I = J;
  if (I == List.size()) List.emplace_back();
  TCrossingInfo& C = List[I];
  C.Car = Row.Number;
  C.ElapsedTime = Row.ElapsedTime;
  C.TrackStatus = Row.TrackStatus;
  C.CrossingStatus = Row.CrossingStatus;
  C.Lap = Row.Lap;
  C.TimeLine = Row.TimeLine;
  C.TOD = Row.TOD;
  MaxElapsed = std::max(MaxElapsed, Row.ElapsedTime);
  // Up the list while it sorts before the crossing above it (equal values
  // keep their arrival order).
  const bool ByElapsed = Row.Lap > 1;
  // Sorts by TOD up to lap 1 and by elapsed time after that. With 100 and 105 in the list, a new
  // 103 passes the 105 and stops below the 100. The entry moves upwards here, not down, even when
  // an existing row was updated.
  while (I > 0) {
    const TCrossingInfo& Above = List[I - 1];
    const bool Before = ByElapsed ? List[I].ElapsedTime < Above.ElapsedTime : List[I].TOD < Above.TOD;
    if (!Before) break;
    std::swap(List[I], List[I - 1]);
    --I;
  }
  Changed(B, A);
  // A car on a lower lap that sorted to the top would pose as the first of the lap, so it moves to
  // the end of the same line in the slot before. A lap 11 crossing above a lap 12 one is such a
  // case. Both columns are marked as changed.
  if (IsRace() && I == 0 && List.size() > 1 && Row.Lap < List[1].Lap && B > 0) {
    TCrossingInfo Moved = std::move(List.front());
    List.erase(List.begin());
    --B;
    TLineCrossings* P = Line(B, A);
    P->Crossings.push_back(std::move(Moved));
    I = P->Crossings.size() - 1;
    Changed(B, A);
  }
  // Stored after the possible move, so that the next crossing is compared with the place where
  // this one ended up.
  if (Car) Car->LineChartCursor = B * L + A;
  if (A == S0 && I == 0 && ColumnCount() <= L) FCaption = "Error labeling top row.";
}

bool TLineChartStore::ReadCrossings(DbDatabase& Database) {
  const std::string Flag = LiveSession.TrackStatus;
  // From "R" to "G" the cursors are raised to the newest slot, and max keeps those further on
  // where they are. With 5 slots of 4 lines the value is 21 - 4 = 17, inside the newest slot,
  // whose places run from 16 to 19.
  if (Flag != PreviousTrackStatus && PreviousTrackStatus == "R" && Flag == "G") {
    const int32_t From = ColumnCount() - Lines();
    for (TCompetitorInfo& C : LiveCompetitors) C.LineChartCursor = std::max(C.LineChartCursor, From);
  }
  PreviousTrackStatus = Flag;
  std::vector<std::string> Names;
  for (const TTimeLine& T : TrackData.TimeLines) Names.push_back(T.Name);
  if (Names != FLineNames) {
    // The first fill merely notes the names; a restart is needed once slots exist or rows were
    // read.
    if (!LineCrossingOrder.empty() || LiveSession.LineChartPosition > 0) {
      // StartOver sets LastSlotTime to 0. The old value is put back so that the new slots are
      // stamped later than the dropped ones.
      const double Kept = LastSlotTime;
      StartOver();
      LastSlotTime = Kept;
      RaceLeader.clear();
      FStartedOver = true;
    }
    FLineNames = std::move(Names);
  }
  if (IsRace()) {
    if (RaceLeader.empty() && PositionOrder.size() > 1) {
      // Element 1 holds the first position. The leader found is kept for the later reads until
      // RaceLeader is cleared.
      const int32_t I = PositionOrder[1].CompetitorIndex;
      if (I >= 0 && static_cast<size_t>(I) < LiveCompetitors.size()) RaceLeader = LiveCompetitors[static_cast<size_t>(I)].Number;
    }
    // The read position is untouched here, so the rows that wait are read once a leader is known.
    if (RaceLeader.empty()) return true;
  }
  DbQuery Q(&Database, LineCrossingQueryText());
  Q.SetParam(1, DbValue(static_cast<int64_t>(LiveSession.LineChartPosition)));
  try {
    Q.ForEachRow([this](const DbRowView& R) {
      const DbValue Number = R.Field(0), Line = R.Field(1), Elapsed = R.Field(2), Flag = R.Field(3),
                    Status = R.Field(4), Lap = R.Field(6), Leader = R.Field(7), Tod = R.Field(8), Idx = R.Field(9);
      // A missing leader lap is allowed and becomes -1; a row that lacks one of the other values
      // is not placed.
      if (!Number.IsNull() && !Line.IsNull() && !Elapsed.IsNull() && !Tod.IsNull() && !Lap.IsNull() &&
          !Flag.IsNull() && !Status.IsNull()) {
        TCrossingRow Row;
        Row.Number = Trim(Number.AsString());
        Row.TimeLine = Trim(Line.AsString());
        Row.ElapsedTime = Elapsed.AsInt64();
        Row.TrackStatus = Trim(Flag.AsString());
        Row.CrossingStatus = Trim(Status.AsString());
        Row.Lap = Lap.AsInt32();
        Row.LeaderLap = Leader.IsNull() ? -1 : Leader.AsInt32();
        Row.TOD = Tod.AsInt64();
        try {
          AddCrossing(Row);
        } catch (const std::exception&) {
          // One row that cannot be placed leaves the others.
        }
      }
      // Counts rows that were not placed too, so they are not fetched again. The highest IDX is
      // kept because of the sort by TOD: 12, 10, 11 leave the position at 12.
      if (!Idx.IsNull() && Idx.AsInt64() > LiveSession.LineChartPosition)
        LiveSession.LineChartPosition = static_cast<int32_t>(Idx.AsInt64());
    });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

TLineChartCell TLineChartStore::Cell(int32_t Col, int32_t Row) const {
  const TLineCrossings* X = LineOf(Col);
  // Rows 0 and 1 are the headings, so crossing 0 of a list is shown in row 2.
  if (!X || Row < 2 || static_cast<size_t>(Row - 2) >= X->Crossings.size()) return {};
  return CellOf(X->Crossings[static_cast<size_t>(Row - 2)], X->Crossings.front().Lap, IsRace());
}

const TLineCrossings* TLineChartStore::LineOf(int32_t Col) const {
  const int32_t L = Lines();
  if (L == 0 || Col < 1) return nullptr;
  // The pointer refers into the store and holds until slots or lines are added or removed.
  const size_t B = static_cast<size_t>((Col - 1) / L), A = static_cast<size_t>((Col - 1) % L);
  if (B >= LineCrossingOrder.size() || A >= LineCrossingOrder[B].Lines.size()) return nullptr;
  return &LineCrossingOrder[B].Lines[A];
}

std::string TLineChartStore::SlotLabel(int32_t Slot) const {
  const TLineCrossings* X = LineOf(Slot * Lines() + StartLine() + 1);
  if (!X || X->Crossings.empty()) return {};
  const TCrossingInfo& F = X->Crossings.front();
  return std::to_string(F.Lap) + " L (" + FormatSeconds(static_cast<double>(F.TOD) / 1000.0, true, 4) + ")";
}

std::string TLineChartStore::LineName(int32_t Col) const {
  const int32_t L = Lines();
  if (L == 0 || Col < 1) return {};
  // Does not ask whether the slot exists, so the first L columns have names before any slot is
  // made.
  return TrackData.TimeLines[static_cast<size_t>((Col - 1) % L)].Name;
}

bool TLineChartStore::HiddenColumn(int32_t Col) const {
  const int32_t L = Lines();
  if (L == 0 || Col < 1) return false;
  const TTimeLine& T = TrackData.TimeLines[static_cast<size_t>((Col - 1) % L)];
  return T.LapDistance < 0 || T.TrackLine != T.Name || Trim(T.Name).empty();
}

std::vector<std::string> TLineChartStore::IndexRow(int32_t Slot) const {
  const TLineCrossings* X = LineOf(Slot * Lines() + StartLine() + 1);
  if (!X || X->Crossings.empty()) return {"", ""};
  const TCrossingInfo& F = X->Crossings.front();
  return {PadLeft(std::to_string(F.Lap), 3, " "), FormatSeconds(static_cast<double>(F.TOD) / 1000.0, false, 0)};
}

// Slots whose start line is empty are passed over. With 4 lines and slots headed by laps 1, 2 and
// 4, lap 3 gives slot 2 and column 9, while lap 9 gives column 13, just past the end.
int32_t TLineChartStore::ColumnOfLap(int32_t Lap) const {
  int32_t B = 0;
  for (; B < Slots(); ++B) {
    const auto& Ls = LineCrossingOrder[static_cast<size_t>(B)].Lines;
    const size_t S0 = static_cast<size_t>(StartLine());
    if (S0 < Ls.size() && !Ls[S0].Crossings.empty() && Ls[S0].Crossings.front().Lap >= Lap) break;
  }
  return B * Lines() + 1;
}

// ---- Looks ------------------------------------------------------------------------

namespace {
// The colours hold red in the lowest byte and blue in the third, so 0x000000FF is red and
// 0x00FFFF00 is aqua.
constexpr TColor kLineBlack = 0x00000000;
constexpr TColor kLineWhite = 0x00FFFFFF;
constexpr TColor kLineYellow = 0x0000FFFF;
constexpr TColor kLineRed = 0x000000FF;
constexpr TColor kAqua = 0x00FFFF00;
constexpr TColor kLime = 0x0000FF00;
constexpr TColor kNavy = 0x00800000;
constexpr TColor kDarkGrey = 0x00A9A9A9;
}  // namespace

TLineChartLook LineChartNameLook(const TLineChartPaint& P, const std::string& Name, const std::string& FirstFlag) {
  TLineChartLook L;
  L.Background = P.TitleColor;
  switch (FirstFlag.empty() ? '\0' : FirstFlag[0]) {
    case 'C': L.Background = kNavy; break;
    case 'G': L.Background = kLime; break;
    case 'K': L.Background = kLineBlack; break;
    case 'R': L.Background = kLineRed; break;
    case 'U': L.Background = kAqua; break;
    case 'Y': L.Background = kLineYellow; break;
    default: break;
  }
  L.Centred = true;
  L.Bold = Name == "SF";
  L.Text = Name == "SF" ? "S/F" : Name;
  L.TextColor = ContrastColor(L.Background, kLineBlack);
  return L;
}

// Later steps override earlier ones: row shading, then flag, class colour and highlighted car for
// the background. The text colour comes last, as it depends on the background that won.
TLineChartLook LineChartCellLook(const TLineChartPaint& P, int32_t Row, const std::string& LineName,
                                 const TLineChartCell& Cell, const TColor* ClassColor) {
  TLineChartLook L;
  L.TextColor = kLineBlack;
  L.Background = Row % 2 == 1 ? P.WindowColor : P.ShadeColor;
  switch (Cell.Flag) {
    case 'U': L.Background = kAqua; break;
    case 'Y': L.Background = kLineYellow; break;
    case 'K':
      L.Background = ContrastColor(kLineBlack, P.WindowColor);
      L.TextColor = ContrastColor(L.Background, kLineBlack);
      break;
    case 'R':
      L.Background = kLineRed;
      L.TextColor = kLineWhite;
      break;
    default: break;
  }
  L.Text = Cell.Car;
  L.Bold = InCarList(P.TeamCars, Cell.Car) || (!P.ControlLine.empty() && LineName == P.ControlLine);
  if (Cell.Car.starts_with("PC")) L.TextColor = kLineRed;
  if (P.UseClassColors && ClassColor) L.Background = *ClassColor;
  if (!P.HighlightCar.empty() && P.HighlightCar == Cell.Car) L.Background = P.HighlightColor;
  // A lapped car shows yellow text, but red on yellow, and on white the background turns dark grey
  // to keep the yellow readable.
  if (Cell.Lapped) {
    const TColor Bg = ColorToRGB(L.Background);
    if (Bg == kLineYellow) L.TextColor = kLineRed;
    else if (Bg == kLineWhite) L.Background = kDarkGrey, L.TextColor = kLineYellow;
    else L.TextColor = kLineYellow;
  } else {
    L.TextColor = ContrastColor(L.Background, L.TextColor);
  }
  L.BlueFrame = Cell.Pit;
  return L;
}

TColor LineChartIndexColor(const std::string& LeaderFlag, TColor Other) {
  switch (LeaderFlag.empty() ? '\0' : LeaderFlag[0]) {
    case 'G': return kLime;
    case 'Y': return kLineYellow;
    case 'U': return kAqua;
    default: return Other;
  }
}

// ---- Details panel --------------------------------------------------------------

TLineChartDetails LineChartDetails(const TLineChartStore& Store, int32_t Col, int32_t Row) {
  TLineChartDetails D;
  const TLineChartCell Cell = Store.Cell(Col, Row);
  // A named car also proves that the track has lines, since Cell is empty without them; the
  // divisions by L below rely on it.
  if (Col < 1 || Row < 2 || Cell.Car.empty()) return D;
  if (Cell.Car.starts_with("PC")) {
    D.Nr = Cell.Car;
    D.Driver = "Pace Car";
  } else if (const int32_t I = FindCompetitor(Cell.Car); I >= 0) {
    const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
    D.Nr = C.Number;
    D.Driver = C.FirstName + " " + C.LastName;
  } else {
    D.KeepCar = true;
  }
  const int32_t L = Store.Lines();
  const int32_t B = (Col - 1) / L, A = (Col - 1) % L, Index = Row - 2;
  const TLineCrossings* X = Store.LineOf(Col);
  if (!X || static_cast<size_t>(Index) >= X->Crossings.size()) {
    D.Lap = "[" + std::to_string(B) + "]";
    D.ElapsedTime = D.TOD = "N/A";
    return D;
  }
  const TCrossingInfo& C = X->Crossings[static_cast<size_t>(Index)];
  D.Lap = std::to_string(C.Lap) + " - " + C.TimeLine;
  // Under "U" the elapsed time is worked out from the time of day: a TOD of 50,000,000 with start
  // 49,000,000 and adjustment 0 gives 1,000,000 units.
  const int64_t Elapsed = C.TrackStatus == "U" ? C.TOD - LiveSession.StartTime - LiveSession.TODAdjust : C.ElapsedTime;
  D.ElapsedTime = LineTimeText(Elapsed);
  D.TOD = FormatSeconds(static_cast<double>(C.TOD) / 1000.0, false, LiveSession.Decimals);
  const TCrossingInfo* Front = nullptr;
  if (Index == 0 && B > 0) {
    if (const TLineCrossings* P = Store.LineOf((B - 1) * L + A + 1); P && !P->Crossings.empty()) Front = &P->Crossings.back();
  } else if (Index > 0) {
    Front = &X->Crossings[static_cast<size_t>(Index - 1)];
  }
  if (Front) {
    D.CarInFront = "# " + Front->Car;
    // GapBehind is the gap to the car in front, and GapLead below is the one to the car behind;
    // the signs are put before the formatted difference.
    D.GapBehind = "-" + LineTimeText(C.ElapsedTime - Front->ElapsedTime);
  }
  const TCrossingInfo* Behind = nullptr;
  // The last car of a list is followed by the first one of the same line in the next slot, if that
  // has any.
  if (static_cast<size_t>(Index) + 1 < X->Crossings.size()) Behind = &X->Crossings[static_cast<size_t>(Index + 1)];
  else if (const TLineCrossings* N = Store.LineOf((B + 1) * L + A + 1); N && !N->Crossings.empty())
    Behind = &N->Crossings.front();
  if (Behind) {
    D.CarBehind = "# " + Behind->Car;
    D.GapLead = "+" + LineTimeText(Behind->ElapsedTime - C.ElapsedTime);
  }
  return D;
}
