/*
 * Keeps a grid of the race's running order, one column a lap, in step with the live model, and
 * derives the looks, the caption and the details texts from its cells. UpdateLapChart compares the
 * model with the marks left by the previous update, flags the laps that may show otherwise,
 * rewrites those columns and reports the ones that differ; BuildLapChart takes the same path from
 * an empty chart. LapChartCellLook then works from a finished cell alone, while LapChartDetails
 * goes back to the model for times and driver. The live model is shared global state, and no
 * function here takes its lock.
 */
#include "windows/lapchart/core/LapChartGrid.h"

#include <unordered_map>
#include <utility>

#include "common/TimeText.h"
#include "model/BlockList.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"

namespace {

// The lowest byte is red and the next green, so 0x000000FF is red and 0x0000FFFF yellow.
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kRed = 0x000000FF;
constexpr TColor kBlack = 0x00000000;
constexpr TColor kWhite = 0x00FFFFFF;

// K is the array index, lap 0 included. Null means the car has no such lap, which gives an empty
// cell in the chart and leaves the details without times.
const TLapTimes* LapOf(const TCompetitorInfo& Car, int32_t K) {
  if (K < 0 || static_cast<size_t>(K) >= Car.LapTimes.size()) return nullptr;
  return &std::as_const(Car.LapTimes)[static_cast<size_t>(K)];
}

// Times of the live session as the panel shows them (time units to seconds).
std::string TimeText(int64_t Units) {
  // A factor of zero or less falls back to 1, which avoids a division by zero. With factor 1,
  // 83456 units are 83.456 seconds; with factor 10 it takes 834560 units.
  const double Factor = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
  return FormatSeconds(static_cast<double>(Units) / 1000.0 / Factor, true, LiveSession.Decimals);
}

bool Has(const std::string& Text, char C) { return Text.find(C) != std::string::npos; }

}  // namespace

// Follows the same rules as MarksOf, so the two must change together. Only the first character of
// TrackStatus counts. Number "12", status "C", a lap status other than "T" and a class leader on
// lap 9 against lap 8 give "12KP-".
std::string LapChartCellText(const std::string& Number, const std::string& TrackStatus, const TLapTimes* Lap) {
  if (!Lap) return {};
  std::string T = Number;
  const char F = TrackStatus.empty() ? '\0' : TrackStatus[0];
  if (F == 'Y') T += "Y";
  else if (F == 'R') T += "R";
  else if (F == 'K' || F == 'C') T += "K";
  if (Lap->LapStatus != "T") T += "P";
  if (Lap->ClassLeaderLap > Lap->Lap) T += "-";
  return T;
}

int32_t TLapChart::Rows() const {
  size_t N = 0;
  for (const auto& L : Laps) N = std::max(N, L.size());
  return static_cast<int32_t>(N);
}

// Grid coordinates start at 1, so column 1 is lap 0 and row 1 the first shown car. The pointer
// leads into the column's vector and may dangle after the next update.
const TLapChartCell* TLapChart::At(int32_t Col, int32_t Row) const {
  if (Col < 1 || Row < 1 || static_cast<size_t>(Col - 1) >= Laps.size()) return nullptr;
  const auto& L = Laps[static_cast<size_t>(Col - 1)];
  return static_cast<size_t>(Row - 1) < L.size() ? &L[static_cast<size_t>(Row - 1)] : nullptr;
}

namespace {

// The markers of a car's lap k (at most "YP-"), written into Out; their count.
size_t MarksOf(const std::string& TrackStatus, const TLapTimes& Lap, char (&Out)[4]) {
  // At most one flag, one P and one dash are written, and no terminator, so Out is valid only
  // together with the returned count.
  size_t N = 0;
  const char F = TrackStatus.empty() ? '\0' : TrackStatus[0];
  if (F == 'Y' || F == 'R') Out[N++] = F;
  else if (F == 'K' || F == 'C') Out[N++] = 'K';
  if (Lap.LapStatus != "T") Out[N++] = 'P';
  if (Lap.ClassLeaderLap > Lap.Lap) Out[N++] = '-';
  return N;
}

// Whether Text is Number followed by the marks, without making the text.
bool SameText(const std::string& Text, const std::string& Number, const char* Marks, size_t N) {
  // The size test comes first: it guarantees that the second compare starts inside Text, where
  // std::string would otherwise throw.
  return Text.size() == Number.size() + N && Text.compare(0, Number.size(), Number) == 0 &&
         Text.compare(Number.size(), N, Marks, N) == 0;
}

}  // namespace

// Status "T" with the class leader on lap 9 against lap 8 gives 2; any other status in the same
// lap gives 3. The flag is left out because it belongs to the running order entry, not to the lap
// record.
uint8_t LapChartCellMarks(const TLapTimes& Lap) {
  return static_cast<uint8_t>((Lap.LapStatus != "T" ? 1 : 0) | (Lap.ClassLeaderLap > Lap.Lap ? 2 : 0));
}

std::vector<int32_t> UpdateLapChart(TLapChart& C, const TLapChartFilter& Filter) {
  std::vector<int32_t> Changed;
  C.SessionCode = LiveSession.SessionCode;
  C.ElapsedSeconds = LiveSession.ElapsedSeconds;
  C.Race = LiveSession.RunType == "R";
  if (!C.Race) {
    // Point 0 makes the next race update read every lap, because no marks are recorded on this
    // path.
    C.Marks.Point = 0;
    return Changed;
  }
  // Position 1 sits at index 1, hence the size test. A first car with 11 laps makes LeaderLap 12;
  // when its index is out of range the session's value stays.
  if (PositionOrder.size() > 1) {
    const int32_t I = PositionOrder[1].CompetitorIndex;
    if (I >= 0 && static_cast<size_t>(I) < LiveCompetitors.size())
      LiveSession.LeaderLap = LiveCompetitors[static_cast<size_t>(I)].Laps + 1;
  }
  C.LeaderLap = LiveSession.LeaderLap;
  // The live list by number, made only when a cell's kept index no longer
  // names its car (the last car of a number, as FindCompetitor finds it).
  std::unordered_map<std::string, int32_t> ByNumber;
  // Gives -1 for a number that is not in the live list. Cars without a number never enter the map.
  const auto Find = [&ByNumber](const std::string& Number) -> int32_t {
    if (ByNumber.empty())
      for (size_t I = 0; I < LiveCompetitors.size(); ++I)
        if (!LiveCompetitors[I].Number.empty()) ByNumber[LiveCompetitors[I].Number] = static_cast<int32_t>(I);
    const auto It = ByNumber.find(Number);
    return It == ByNumber.end() ? -1 : It->second;
  };
  // The class choice once a class.
  std::vector<std::pair<std::string, bool>> Shown;
  // Excluding other classes wins over the menu, and with neither in force every class shows. A
  // missing ClassChecked counts as unchecked. The answers are kept for this update only, so a
  // changed menu is noticed next time.
  const auto ClassShown = [&](const std::string& ClassName) {
    if (Filter.ExcludeOtherClasses) return ClassName == Filter.TeamClassName;
    if (!Filter.ByClassMenu) return true;
    for (const auto& [Name, On] : Shown)
      if (Name == ClassName) return On;
    const bool On = Filter.ClassChecked && Filter.ClassChecked(ClassName);
    Shown.emplace_back(ClassName, On);
    return On;
  };
  // A negative LeaderLap counts as 0, so column 0 exists in any race; LeaderLap 12 gives 13
  // columns.
  const int32_t Last = std::max(C.LeaderLap, 0);
  const size_t Before = C.Laps.size();
  if (C.Laps.size() != static_cast<size_t>(Last) + 1) C.Laps.resize(static_cast<size_t>(Last) + 1);
  // The laps to read again.
  TLapChart::TMarks& M = C.Marks;
  const size_t Cars = LiveCompetitors.size();
  // The mark vectors are resized together further down, so a matching Ids size also makes Numbers,
  // Classes and Shown safe to index. Testing All first in the loop below protects those reads.
  bool All = M.Point == 0 || M.Ids.size() != Cars;
  std::vector<char> Shows(Cars, 0);
  for (size_t I = 0; I < Cars; ++I) {
    const TCompetitorInfo& Car = LiveCompetitors[I];
    Shows[I] = ClassShown(Car.ClassName) ? 1 : 0;
    if (!All && (M.Ids[I] != Car.LapTimes.Id() || M.Numbers[I] != Car.Number || M.Classes[I] != Car.ClassName ||
                 M.Shown[I] != Shows[I]))
      All = true;
  }
  std::vector<char> Read(C.Laps.size(), All ? 1 : 0);
  M.Cells.resize(Cars);
  if (!All) {
    // Marks the half-open range From to To, cut to the chart's columns, since a car's lap list may
    // reach past the last one.
    const auto Mark = [&Read](size_t From, size_t To) {
      for (size_t K = From; K < std::min(To, Read.size()); ++K) Read[K] = 1;
    };
    for (size_t I = 0; I < Cars; ++I) {
      const TLapTimesArray& Laps = LiveCompetitors[I].LapTimes;
      // Each lap written since: read again where its cell would show
      // otherwise. Laps gained or lost are read again.
      std::vector<uint8_t>& Shown = M.Cells[I];
      // Only laps present both then and now can be compared; those beyond are handled after the
      // callback.
      const size_t Kept = std::min(Shown.size(), Laps.size());
      Laps.ForEachChangedSince(M.Point, [&](size_t From, size_t To) {
        for (size_t K = From; K < std::min(To, Kept); ++K)
          if (const uint8_t Now = LapChartCellMarks(Laps[K]); Shown[K] != Now) {
            // Stored even when the lap has no column yet: a column added later is read in full
            // anyway.
            Shown[K] = Now;
            if (K < Read.size()) Read[K] = 1;
          }
      });
      for (size_t K = Kept; K < Laps.size(); ++K) Shown.push_back(LapChartCellMarks(Laps[K]));
      Shown.resize(Laps.size());
      // M.Sizes still holds the previous length here. A car going from 5 to 6 laps marks lap 5;
      // one going from 6 to 4 marks laps 4 and 5.
      Mark(Kept, std::max(Laps.size(), M.Sizes[I]));
    }
    // Columns just added are empty and need reading whatever the laps say. If the chart shrank,
    // the range is empty.
    Mark(std::min(Before, Read.size()), Read.size());
    for (size_t K = 0; K < Read.size(); ++K)
      if (LapOrderChangedSince(K, M.Point)) Read[K] = 1;
  } else {
    for (size_t I = 0; I < Cars; ++I) {
      const TLapTimesArray& Laps = LiveCompetitors[I].LapTimes;
      std::vector<uint8_t>& Shown = M.Cells[I];
      Shown.resize(Laps.size());
      for (size_t K = 0; K < Laps.size(); ++K) Shown[K] = LapChartCellMarks(Laps[K]);
    }
  }
  M.Ids.resize(Cars);
  M.Sizes.resize(Cars);
  M.Numbers.resize(Cars);
  M.Classes.resize(Cars);
  for (size_t I = 0; I < Cars; ++I) {
    const TCompetitorInfo& Car = LiveCompetitors[I];
    M.Ids[I] = Car.LapTimes.Id();
    M.Sizes[I] = Car.LapTimes.size();
    if (M.Numbers[I] != Car.Number) M.Numbers[I] = Car.Number;
    if (M.Classes[I] != Car.ClassName) M.Classes[I] = Car.ClassName;
  }
  M.Shown = std::move(Shows);
  // The caller's lock matters here: a lap written between the comparisons above and this read
  // point would pass as already seen.
  M.Point = BlockListReadPoint();
  for (int32_t K = 0; K <= Last; ++K) {
    if (!Read[static_cast<size_t>(K)]) continue;
    auto& Column = C.Laps[static_cast<size_t>(K)];
    // Counts the shown cars so far, so hidden ones leave no gap. A lap without a known order ends
    // with 0 and its column is emptied.
    size_t Row = 0;
    bool Differs = false;
    if (static_cast<size_t>(K) < PerLapOrder.size() && PerLapOrder[static_cast<size_t>(K)].size() > 1) {
      const std::vector<TLapInfo>& Order = PerLapOrder[static_cast<size_t>(K)];
      for (size_t L = 1; L < Order.size(); ++L) {
        const TLapInfo& E = Order[L];
        if (E.Number.empty()) continue;
        // The index kept in this row is only a guess, as another car may hold the place now; it
        // counts only if the number still matches. While the order is stable the map is never
        // built.
        int32_t Index = Row < Column.size() ? Column[Row].Index : -1;
        if (Index < 0 || static_cast<size_t>(Index) >= LiveCompetitors.size() ||
            LiveCompetitors[static_cast<size_t>(Index)].Number != E.Number)
          Index = Find(E.Number);
        if (Index < 0) continue;
        const TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(Index)];
        if (!ClassShown(Car.ClassName)) continue;
        if (Row == Column.size()) {
          Column.emplace_back();
          Differs = true;
        }
        TLapChartCell& Cell = Column[Row++];
        const TLapTimes* Lap = LapOf(Car, K);
        char Marks[4];
        const size_t N = Lap ? MarksOf(E.TrackStatus, *Lap, Marks) : 0;
        // Comparing Car as well tells number "12" with a P marker from a car numbered "12P", whose
        // texts are equal. A car without this lap still takes its row, as an empty cell.
        const bool Same = Lap ? SameText(Cell.Text, E.Number, Marks, N) && Cell.Car == E.Number : Cell.Text.empty();
        if (!Same) {
          Cell.Text = Lap ? E.Number + std::string(Marks, N) : std::string();
          Cell.Car = Lap ? E.Number : std::string();
          Differs = true;
        }
        // Index and Elapsed are refreshed without reporting the lap, because neither is drawn in
        // the cell.
        Cell.Index = Index;
        Cell.Elapsed = E.ElapsedTime;
      }
    }
    // Rows left over from a longer column are cut, which also counts as a change.
    if (Row != Column.size()) {
      Column.resize(Row);
      Differs = true;
    }
    if (Differs) Changed.push_back(K);
  }
  return Changed;
}

TLapChart BuildLapChart(const TLapChartFilter& Filter) {
  TLapChart C;
  UpdateLapChart(C, Filter);
  return C;
}

std::string LapChartCaption(const TLapChart& Chart, bool Floating, const std::string& Current) {
  if (!Chart.Race) return Floating ? "Lap Chart only valid for Race Sessions" : Current;
  if (!Floating) return "Lap Chart";
  return "Lap Chart [" + Chart.SessionCode + " at " + FormatSeconds(Chart.ElapsedSeconds, true, 3) + "]";
}

bool InCarList(const std::string& List, const std::string& Number) {
  if (List.empty() || Number.empty()) return false;
  // Commas around both sides make only whole entries match: "2" is not found in "12,22". Spaces in
  // the list count as part of an entry.
  return ("," + List + ",").find("," + Number + ",") != std::string::npos;
}

TLapChartLook LapChartTitleLook(const TLapChartPaint& P, const std::string& Text) {
  TLapChartLook L;
  L.Background = P.TitleColor;
  L.TextColor = ContrastColor(P.TitleColor, kBlack);
  L.Centred = true;
  L.Text = Text;
  return L;
}

// Later choices override earlier ones: row band, flag colour, class colour, then highlight or team
// colour for the background.
TLapChartLook LapChartCellLook(const TLapChartPaint& P, int32_t Row, const TLapChartCell& Cell,
                               const TLapChartCar& Car) {
  TLapChartLook L;
  // With RowsToShade 3, rows 1 to 3 are band 0 in the window colour and rows 4 to 6 band 1 in the
  // shade. The lower limit of 1 avoids dividing by zero.
  const int32_t Band = (Row - 1) / std::max(P.RowsToShade, 1);
  L.Background = Band % 2 == 1 ? P.ShadeColor : P.WindowColor;
  L.TextColor = kBlack;
  const std::string& T = Cell.Text;
  // The markers follow the number: a number's own letters never count.
  const std::string Marks = T.size() >= Cell.Car.size() ? T.substr(Cell.Car.size()) : std::string();
  if (Has(Marks, 'Y')) L.Background = kYellow;
  else if (Has(Marks, 'K')) L.Background = kBlack, L.TextColor = kWhite;
  else if (Has(Marks, 'R')) L.Background = kRed, L.TextColor = kWhite;
  const std::string& N = Cell.Car;
  L.Text = N;
  L.Bold = InCarList(P.TeamCars, N);
  if (P.UseClassColors && Car.Known) L.Background = Car.ClassColor;
  if (P.CarColors && Car.Known && Car.CarColor != P.DefaultCarColor) L.TextColor = Car.CarColor;
  else L.TextColor = kBlack;
  // Remembered because the colours below would hide the yellow; those cars get an altered shade
  // instead.
  const bool Yellow = Has(Marks, 'Y');
  if (!P.HighlightCar.empty() && P.HighlightCar == N)
    L.Background = Yellow ? AddBrightness(P.HighlightColor, 25) : P.HighlightColor;
  else if (!N.empty() && N == P.TeamCarNumber)
    L.Background = Yellow ? DarkenColor(kYellow, 50) : P.TeamCarColor;
  else if (P.HighlightTeamCars && InCarList(P.TeamCars, N))
    L.Background = Yellow ? AddBrightness(P.HighlightColor, 25) : P.HighlightColor;
  // Done last, since the background is settled only now.
  L.TextColor = ContrastColor(L.Background, L.TextColor);
  L.TopLine = Has(Marks, '-');
  L.PitFrame = Has(Marks, 'P');
  L.FrameColor = P.PitColor;
  return L;
}

TLapChartDetails LapChartDetails(const TLapChart& Chart, int32_t Col, int32_t Row) {
  TLapChartDetails D;
  const TLapChartCell* Cell = Chart.At(Col, Row);
  // An empty cell gives blank details with Keep false, unlike a car that has left the live list.
  if (!Cell || Cell->Car.empty()) return D;
  int32_t Index = -1;
  // Searched by number, not by the cell's Index, which may be outdated since the last update. The
  // last match wins, as in UpdateLapChart.
  for (size_t I = 0; I < LiveCompetitors.size(); ++I)
    if (LiveCompetitors[I].Number == Cell->Car) Index = static_cast<int32_t>(I);
  if (Index < 0) {
    D.Keep = true;
    return D;
  }
  const TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(Index)];
  const int32_t K = Col - 1;
  D.Nr = Cell->Car;
  D.Lap = std::to_string(K);
  if (const TLapTimes* L = LapOf(Car, K)) {
    D.Driver = L->Driver;
    D.ElapsedTime = TimeText(L->ElapsedTime);
    D.LapTime = TimeText(L->LapTime);
    if (static_cast<size_t>(K) < PerLapOrder.size() && PerLapOrder[static_cast<size_t>(K)].size() > 1) {
      // The leader comes from the full running order, even if the filter hides that car, whereas
      // the car in front is the shown neighbour. At factor 1, 600500 against 598000 units gives a
      // gap of 2.5 seconds.
      const TLapInfo& Leader = PerLapOrder[static_cast<size_t>(K)][1];
      D.Leader = Leader.Number;
      D.BehindLeader = TimeText(L->ElapsedTime - Leader.ElapsedTime);
    }
    if (Row >= 2)
      if (const TLapChartCell* Front = Chart.At(Col, Row - 1)) {
        D.CarInFront = Front->Car;
        D.GapBehind = TimeText(L->ElapsedTime - Front->Elapsed);
      }
  }
  return D;
}
