/*
 * Turns a session's laps into the text cells of a grid, one column for each shown car, with
 * average and ranking rows above the laps. Build runs BuildOnce, which lays out the headers, fills
 * the car columns, lets AveragesOfCar update an in-memory table and then has Rankings read that
 * table back by rank. In the layout by lap, each car's texts and running totals are remembered
 * between builds, so just the laps written since are read again. That shortcut holds only while
 * the grid keeps its cells, which its loss counter tells, and while the options behind the texts
 * stay the same, which a key string tells.
 */
#include "windows/laptimes/core/LapTimesBuild.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/BlockList.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "windows/frame/core/FrameCore.h"

// ---- The text grid -----------------------------------------------------------------

void TLapTimesCells::SetColCount(int Count) {
  // At least one column stays, so the label column exists even when zero or a negative count is
  // asked for.
  Count = std::max(Count, 1);
  if (Count == FCols) return;
  if (Count < FCols) ++FLosses;
  // Cells lie row after row, so another column count moves every cell after the first row and the
  // texts must be carried over one by one. With 3 columns, cell (1, 2) sits at 2 * 3 + 1 = 7; with
  // 5 columns it sits at 11.
  std::vector<std::string> Cells(static_cast<size_t>(Count) * static_cast<size_t>(FRows));
  const int Keep = std::min(Count, FCols);
  for (int R = 0; R < FRows; ++R)
    for (int C = 0; C < Keep; ++C)
      Cells[static_cast<size_t>(R) * Count + C] = std::move(FCells[static_cast<size_t>(R) * FCols + C]);
  FCells = std::move(Cells);
  FCols = Count;
}

// A row change needs no moving, because whole rows are added or dropped at the end of the vector.
// Only a shrink counts as a loss, since growing keeps every text.
void TLapTimesCells::SetRowCount(int Count) {
  Count = std::max(Count, 1);
  if (Count < FRows) ++FLosses;
  FCells.resize(static_cast<size_t>(Count) * static_cast<size_t>(FCols));
  FRows = Count;
}

// A position outside the grid reads as an empty text. The reference points into the grid, or to a
// shared empty string, and a cell's reference ends with the next change of size.
const std::string& TLapTimesCells::Cell(int Col, int Row) const {
  static const std::string kEmpty;
  if (Col < 0 || Row < 0 || Col >= FCols || Row >= FRows) return kEmpty;
  return FCells[static_cast<size_t>(Row) * FCols + Col];
}

// A write outside the grid is dropped without a sign, so callers grow the grid before they write
// to a new row or column.
void TLapTimesCells::SetCell(int Col, int Row, std::string Text) {
  if (Col < 0 || Row < 0 || Col >= FCols || Row >= FRows) return;
  FCells[static_cast<size_t>(Row) * FCols + Col] = std::move(Text);
}

// The size stays but every text goes, so this counts as a loss too; without it the next build
// would trust columns that are now empty.
void TLapTimesCells::Clear() {
  ++FLosses;
  for (std::string& S : FCells) S.clear();
}

// ---- Texts -------------------------------------------------------------------------

double LapSpeed(int64_t Time, const TLapValueContext& X) {
  // A zero time gives speed zero instead of a division by zero. Times count in units of 1 / (1000
  // * TimeFactor) seconds: a length of 2.5 in 45000 units at factor 1 gives 2.5 * 3600000 / 45000
  // = 200, or 321.8688 when Metric is set.
  if (Time == 0) return 0;
  double V = X.Length * 3600000.0 * X.TimeFactor / static_cast<double>(Time);
  if (X.Metric) V *= 1.609344;
  return V;
}

std::string LapSpeedText(int64_t Time, const TLapValueContext& X) {
  return FormatFixed(LapSpeed(Time, X), 3, LocaleDecimalSeparator());
}

std::string LapTimeText(int64_t Time, const TLapValueContext& X) {
  // The factor is divided out here: 456789 at factor 10 is 45.6789 seconds. The number of decimals
  // comes from the context and does not follow from the factor.
  const double Seconds = static_cast<double>(Time) / 1000.0 / X.TimeFactor;
  if (X.ShowMinutes) return FormatSeconds(Seconds, true, X.Decimals);
  return FormatFixed(Seconds, X.Decimals, LocaleDecimalSeparator());
}

std::string LapValueText(int64_t Time, const TLapValueContext& X) {
  return X.ShowSpeed ? LapSpeedText(Time, X) : LapTimeText(Time, X);
}

// Formats with three decimals and then takes the separator and its three zeros out again, so a
// whole second shows no decimals while any other value keeps all three.
std::string LapTimesClockLabel(double Seconds) {
  std::string T = FormatSeconds(Seconds, false, 3);
  const size_t At = T.find(std::string(1, LocaleDecimalSeparator()) + "000");
  if (At != std::string::npos) T.erase(At, 4);
  return T;
}

// ---- The build ---------------------------------------------------------------------

std::vector<int32_t> LapPlacesByTime(const TLapTimesArray& Laps, const TLapTimeOrder& Order, size_t Count) {
  // The model's order is cut down to the laps in use, and is taken if exactly Count places remain.
  // Otherwise the places are sorted here.
  Count = std::min(Count, Laps.size());
  std::vector<int32_t> Places;
  Places.reserve(Count);
  for (int32_t I : Order.Index)
    if (I >= 0 && static_cast<size_t>(I) < Count) Places.push_back(I);
  if (Places.size() == Count) return Places;
  Places.resize(Count);
  for (size_t K = 0; K < Count; ++K) Places[K] = static_cast<int32_t>(K);
  // The sort is stable, so laps of equal time keep their lap order. A time of zero or less sorts
  // as the largest value and therefore comes last, not first.
  std::stable_sort(Places.begin(), Places.end(), [&Laps](int32_t A, int32_t B) {
    const auto Key = [](int64_t T) { return T > 0 ? T : std::numeric_limits<int64_t>::max(); };
    return Key(Laps[static_cast<size_t>(A)].LapTime) < Key(Laps[static_cast<size_t>(B)].LapTime);
  });
  return Places;
}

namespace {

// One lap as the build reads it: the times and letters of the model's lap
// (or of the chosen section), never a copy of the lap record.
struct TLapRow {
  // The two status views point at the model's own strings, or at a literal, so a row may be used
  // only while the laps it was read from stand unchanged.
  int32_t Lap = 0;
  int64_t Time = 0;
  int64_t Elapsed = 0;
  std::string_view LapStatus;
  std::string_view TrackStatus;
  int32_t MinimumGap = 0;
  int32_t MinGapOnStraights = 0;
};

bool StartsWith(std::string_view S, std::string_view P) { return S.substr(0, P.size()) == P; }

// Cuts the last digit of a formatted time, which truncates and does not round: "45.678" becomes
// "45.67". An empty text stays empty.
std::string DropLast(std::string S) {
  if (!S.empty()) S.pop_back();
  return S;
}

constexpr int kMaxLapRows = 100000;  // a damaged elapsed time never makes millions of rows

}  // namespace

// What one car hands from the lap loop to the averages. BuildOnce reuses a single object for every
// car, which spares allocations but means that a field not set again still holds the previous
// car's value.
struct TLapTimesCore::TCarPass {
  const TCompetitorInfo* Car = nullptr;
  const TLapTimesArray* Laps = nullptr;
  std::vector<TLapRow> Rows;
  std::vector<int32_t> Sorted;  // places into Rows, fastest first, no time last
  int32_t GreenCount = 0, YellowCount = 0;
  int64_t GreenTotal = 0, YellowTotal = 0;
  bool SectionMode = false;
  TLapValueContext Values;
  int64_t RangeEnd = kLapTimesNoTime;
};

// The averages table lives in a database in memory, so nothing of it outlasts this object. Each
// index carries the name of its field, and RankingRows relies on that when it picks the index by
// field name.
TLapTimesCore::TLapTimesCore() : FDb("VnK", ":memory:"), FTable(&FDb, AverageTableName()) {
  FDb.Open();
  FDb.Execute("PRAGMA temp_store = MEMORY");
  FTable.SetInMemory(true);
  FTable.AddFieldDef("IDX", DbFieldType::AutoInc);
  FTable.AddFieldDef("Nr", DbFieldType::Text, 4);
  FTable.AddFieldDef("Name", DbFieldType::Text, 80);
  for (const char* F : {"BestTime", "NonTow", "AverageTime", "TotalTime", "YellowTime", "ValidLaps", "YellowLaps",
                        "AverageTopTimes"})
    FTable.AddFieldDef(F, DbFieldType::Int32);
  for (const char* F : {"AverageTime", "BestTime", "AverageTopTimes"}) FTable.AddIndexDef(MakeIndexDef(F, F));
  if (!FDb.TableExists(AverageTableName(), true)) FTable.CreateTable();
}

// Closing happens in the body, while the database member still exists.
TLapTimesCore::~TLapTimesCore() { FTable.Close(); }

std::string TLapTimesCore::AverageTableName() { return ResultTableName("AverageTimes"); }

void TLapTimesCore::OpenTable() {
  if (!FTable.Active()) FTable.Open();
}

// The remembered rows must go together with the table. If they stayed, AveragesOfCar would find
// its values unchanged and never write them into the emptied table.
void TLapTimesCore::EmptyAverages() {
  FTable.Close();
  FTable.EmptyTable();
  FWrittenRows.clear();
  FTableChanged = true;
}

// BuildOnce returns false only after it has set O.ShowAll, and it does so only while that is off,
// so a second pass is the last one needed. O belongs to the caller, who sees the switch there and
// in the result.
TLapTimesResult TLapTimesCore::Build(const TModelView& View, TLapTimesOptions& O, const TLapTimesLimits& Limits) {
  TLapTimesResult R;
  R.MaxLapTime = Limits.MaxLapTime;
  ChangedFrom.clear();
  AllChanged = false;
  FVisited.clear();
  // A build that switched "Show All" on starts again once; it cannot switch
  // it again.
  for (int Pass = 0; Pass < 3; ++Pass)
    if (BuildOnce(View, O, Limits, R)) break;
  // The laps written from here on are those the next build reads again.
  const uint64_t Point = BlockListReadPoint();
  // The read point is stored only once all passes are done. Until then a car's memo keeps its
  // older point, so a second pass reads the same changed laps again and misses none.
  for (const size_t I : FVisited)
    if (I < FMemo.size()) FMemo[I].Point = Point;
  // Cells this build dropped itself, as when Rankings shortens the grid, are taken as known here.
  // The next build then reacts only to losses that came after this one.
  FGridLosses = Grid.Losses();
  return R;
}

// One pass over the cars. It returns false when no car could be shown or ranked and "Show All" was
// switched on for another try; what it wrote so far is then written over by the next pass.
bool TLapTimesCore::BuildOnce(const TModelView& View, TLapTimesOptions& O, const TLapTimesLimits& Limits,
                              TLapTimesResult& Result) {
  const TSessionInfo& S = View.ViewSession();
  const TTrackData& Track = View.Track();
  const int32_t TF = S.TimeFactor > 0 ? S.TimeFactor : 1;
  const int64_t LiveTF = View.LiveSession().TimeFactor > 0 ? View.LiveSession().TimeFactor : 1;
  const int64_t RangeEnd = kLapTimesNoTime * LiveTF;
  // A lap has a usable time only above zero and below RangeEnd; all other values show as an empty
  // cell and stay out of the stints and averages.
  const auto InRange = [RangeEnd](int64_t T) { return T > 0 && T < RangeEnd; };

  // The maximum lap time follows the session's optimal lap up, never down.
  const int64_t Optimal = View.SessionBestSectors().LapTime;
  // The limit moves only when the optimal lap is above it: with a limit of 50000 and an optimal
  // lap of 60000 it becomes 90000, but a limit of 65000 stays.
  if (InRange(Optimal) && Result.MaxLapTime < Optimal)
    Result.MaxLapTime = static_cast<int32_t>(RoundHalfEven(1.5 * static_cast<double>(Optimal)));
  const int64_t MaxLap = Result.MaxLapTime;

  // Header rows.
  const bool TowRows = Track.Sections > 5 && (Track.OvalTrack || O.HighlightTow);
  // Sets the row positions that everything below uses, so it must run before any car is written.
  // With averages there are four label rows, so the car numbers go to row 5, the two averages to 6
  // and 7 and the first lap to 8; the two tow rows move each of these down by 2. Without averages
  // the car numbers are in row 1 and the laps start at 2.
  const auto Headers = [&] {
    Grid.SetCell(0, 0, "RANK");
    for (int K = 1; K < Grid.ColCount(); ++K) Grid.SetCell(K, 0, std::to_string(K));
    if (O.ShowAverages) {
      std::vector<const char*> Labels = {"Car #", "AVERAGE", "CAR #", "FASTTIME"};
      if (TowRows) {
        Labels.push_back("NON-TOW");
        Labels.push_back("TOW DELTA");
      }
      // The grid grows before the labels are written, because a write to a missing row would be
      // lost.
      if (Grid.RowCount() < static_cast<int>(Labels.size()) + 4) Grid.SetRowCount(static_cast<int>(Labels.size()) + 4);
      for (size_t I = 0; I < Labels.size(); ++I) Grid.SetCell(0, static_cast<int>(I) + 1, Labels[I]);
      CarNumberRow = static_cast<int32_t>(Labels.size()) + 1;
      Grid.SetCell(0, CarNumberRow + 1, "G Avg");
      Grid.SetCell(0, CarNumberRow + 2, "Y Avg");
      FirstLapRow = CarNumberRow + 3;
    } else {
      CarNumberRow = 1;
      FirstLapRow = 2;
    }
    if (Grid.RowCount() < FirstLapRow + 1) Grid.SetRowCount(FirstLapRow + 1);
    Grid.SetCell(0, CarNumberRow, O.VsLaps ? "Lap/Car" : "Time/Car");
  };
  Headers();

  // The time layout's row step.
  const auto& Cars = View.ViewCompetitors();
  const auto& Order = View.ViewOrder();
  // The step falls back from the session's optimal lap to the best lap of the first car in the
  // order, then to one minute. It thus ends above zero and can be divided by.
  int64_t Step = 0;
  if (Optimal > 0) {
    Step = Optimal;
  } else {
    if (Order.size() > 1) {
      const int32_t L = Order[1].CompetitorIndex;
      if (L >= 0 && static_cast<size_t>(L) < Cars.size() && Cars[static_cast<size_t>(L)].BestLap.LapTime > 0)
        Step = Cars[static_cast<size_t>(L)].BestLap.LapTime;
    }
    if (Step <= 0) Step = 60000LL * TF;
  }
  Result.Step = Step;

  // Section times are used only with a valid section chosen. Without one, O.SectionAnalysis can be
  // on while the cells still show whole laps, so the two flags are not interchangeable.
  const bool SectionMode =
      O.SectionAnalysis && SectionIndex >= 0 && static_cast<size_t>(SectionIndex) < Track.SectionList.size();
  TLapValueContext Values;
  Values.TimeFactor = TF;
  Values.Decimals = S.Decimals;
  Values.Metric = S.Metric;
  Values.ShowMinutes = O.ShowMinutes;
  Values.ShowSpeed = O.ShowSpeed;
  // The length must match the time it is divided by, so a section's speed uses the section's own
  // length.
  Values.Length = SectionMode ? Track.SectionList[static_cast<size_t>(SectionIndex)].Length : S.TrackLength;
  // Hundredths cut the text down to two decimals without rounding: three decimals lose one digit,
  // four lose two. Speeds are never cut.
  const auto CellValue = [&](int64_t T) {
    std::string Text = LapValueText(T, Values);
    if (O.Hundredths && !O.ShowSpeed && S.Decimals > 2 && Text.size() > static_cast<size_t>(S.Decimals - 2))
      Text.resize(Text.size() - static_cast<size_t>(S.Decimals - 2));
    return Text;
  };
  // An empty team class turns the filter on other classes off, so the grid does not end up empty
  // just because no team car is known.
  const std::string TeamClass = View.TeamCar().ClassName;

  int Col = 0;
  int HighestRow = 0;
  TCarPass Pass;
  bool Counted = false;  // N of the averages, once a build
  // The layout by lap keeps each car's texts (see TCarMemo); what they read
  // besides the car's laps makes the key, and another key reads every lap.
  const bool Memoed = O.VsLaps && !O.SortByLapTimes && !O.TowFilter;
  if (Memoed) {
    // FirstLapRow is part of the key although no text depends on it: when the rows move, every
    // column has to be written again at its new place.
    std::string Key;
    for (const bool B : {O.SectionAnalysis, O.ShowSpeed, O.HighlightTow, O.StintAverages, O.Hundredths,
                         O.ExcludeSlowLaps, O.ExcludeShortStint, O.ShowMinutes, SectionMode, S.Metric, Track.OvalTrack})
      Key += B ? '1' : '0';
    for (const int64_t V : {MaxLap, RangeEnd, static_cast<int64_t>(MinStintLaps), static_cast<int64_t>(TF),
                            static_cast<int64_t>(S.Decimals), static_cast<int64_t>(SectionIndex),
                            static_cast<int64_t>(S.QRollingLaps), static_cast<int64_t>(Limits.TowThreshold),
                            static_cast<int64_t>(FirstLapRow)})
      Key += "," + std::to_string(V);
    Key += "," + FormatFixed(Values.Length, 9, '.');
    if (Key != FMemoKey) {
      FMemoKey = Key;
      for (TCarMemo& M : FMemo) M.Valid = false;
    }
  } else {
    // Clearing the key makes the next build by lap start from nothing. AllChanged also makes
    // Rankings write its rows again, since the other layouts may blank cells above the laps.
    FMemoKey.clear();
    AllChanged = true;
  }
  if (Grid.Losses() != FGridLosses) {
    // Cells were dropped since the last build: no column holds a car's
    // texts any more.
    FColumnCar.clear();
    FColumnHigh.clear();
    AllChanged = true;
  }
  // Keeps the topmost changed row of each column. INT32_MAX stands for a column in which nothing
  // was marked.
  const auto MarkChanged = [this](int C, int Row) {
    if (ChangedFrom.size() <= static_cast<size_t>(C)) ChangedFrom.resize(static_cast<size_t>(C) + 1, INT32_MAX);
    ChangedFrom[static_cast<size_t>(C)] = std::min(ChangedFrom[static_cast<size_t>(C)], Row);
  };
  // Places in the order start at 1; entry 0 is not read as a car.
  for (size_t Slot = 1; Slot < Order.size(); ++Slot) {
    const int32_t Index = Order[Slot].CompetitorIndex;
    if (Index < 0 || static_cast<size_t>(Index) >= Cars.size()) continue;
    const TCompetitorInfo& Car = Cars[static_cast<size_t>(Index)];
    if (StartsWith(Car.Number, "P") || StartsWith(Car.Number, "UN")) continue;
    if (Car.Laps == 0) continue;
    if (!O.ShowAll && !Car.Selected) continue;
    if (O.ClassHidden && O.ClassHidden(Car.ClassName)) continue;
    if (O.ExcludeOtherClasses && !TeamClass.empty() && Car.ClassName != TeamClass) continue;
    // Col counts only the cars that passed the filters, so the columns have no gaps and a car's
    // column can change from build to build. This is why the memos go by competitor index and not
    // by column.
    ++Col;
    if (Grid.ColCount() <= Col) Grid.SetColCount(Col + 1);
    Grid.SetCell(Col, CarNumberRow, Car.Number);

    // The car's laps, read in place.
    const TLapTimesArray& Laps = ViewLapTimes(static_cast<size_t>(Index));
    // Entry 0 is counted but the lap loops start at 1. A car with 12 laps gives 13 when the array
    // is long enough; with 10 entries it gives 10 and laps 1 to 9 are read.
    const size_t Count = std::min(static_cast<size_t>(std::max(Car.Laps, 0)) + 1, Laps.size());
    Pass.Car = &Car;
    Pass.Laps = &Laps;
    // Sets every field of the row, so a row object can be used again for the next lap. In section
    // mode only the time and the track status come from the section; the lap status, elapsed time
    // and gaps remain those of the whole lap.
    const auto RowOf = [&](size_t K, TLapRow& Row) {
      const TLapTimes& L = Laps[K];
      Row.Lap = L.Lap;
      Row.Time = L.LapTime;
      Row.Elapsed = L.ElapsedTime;
      Row.LapStatus = L.LapStatus;
      Row.TrackStatus = L.TrackStatus;
      Row.MinimumGap = L.MinimumGap;
      Row.MinGapOnStraights = L.MinGapOnStraights;
      if (SectionMode) {
        if (L.Sections.size() > static_cast<size_t>(SectionIndex)) {
          const TSectionTimes& St = L.Sections[static_cast<size_t>(SectionIndex)];
          Row.Time = St.SectionTime > 0 ? St.SectionTime : kLapTimesNoTime;
          Row.TrackStatus = St.TrackStatus;
        } else {
          // A lap that lacks the section keeps its row but gets the no-time value. Its "U" also
          // keeps the following lap from counting as green or yellow, since both need a matching
          // status before them.
          Row.Time = kLapTimesNoTime;
          Row.TrackStatus = "U";
        }
      }
    };
    // The laps by time: the model's order of the car's laps, or (for
    // section times, or an order that does not cover the laps) the rows
    // sorted here; a lap without a time goes last.
    const auto ReadAllLaps = [&] {
      Pass.Rows.assign(Count, TLapRow());
      for (size_t K = 0; K < Count; ++K) RowOf(K, Pass.Rows[K]);
      Pass.Sorted.clear();
      if (!SectionMode) {
        Pass.Sorted = LapPlacesByTime(Laps, ViewLapsByTime(static_cast<size_t>(Index)), Count);
      } else {
        Pass.Sorted.resize(Count);
        for (size_t K = 0; K < Count; ++K) Pass.Sorted[K] = static_cast<int32_t>(K);
        std::stable_sort(Pass.Sorted.begin(), Pass.Sorted.end(), [&Pass](int32_t A, int32_t B) {
          const auto Key = [](int64_t T) { return T > 0 ? T : std::numeric_limits<int64_t>::max(); };
          return Key(Pass.Rows[static_cast<size_t>(A)].Time) < Key(Pass.Rows[static_cast<size_t>(B)].Time);
        });
      }
    };

    // The letters follow the text in a fixed order, so one lap can end in "PYA". The "A" range
    // includes both ends: a first lap of 10 with 4 rolling laps marks 10 to 13. For "T" the gap on
    // straights decides if it is above zero, and MinimumGap only if it is zero; with a threshold
    // of 1000, a MinimumGap of 400 and a straight gap of 1500 give no "T".
    const auto Markers = [&](const TLapRow& L, int32_t LapNumber) {
      std::string M;
      if (L.LapStatus == "P") M += "P";
      if (L.TrackStatus == "R") M += "R";
      if (L.TrackStatus == "Y") M += "Y";
      if ((Track.OvalTrack || O.HighlightTow) && Car.QRollingFirstLap > 0 && LapNumber >= Car.QRollingFirstLap &&
          LapNumber <= Car.QRollingFirstLap + S.QRollingLaps - 1)
        M += "A";
      if (O.HighlightTow && L.MinimumGap > 0 &&
          ((L.MinGapOnStraights == 0 && L.MinimumGap < Limits.TowThreshold) ||
           (L.MinGapOnStraights > 0 && L.MinGapOnStraights < Limits.TowThreshold)))
        M += "T";
      return M;
    };
    const auto GrowTo = [&](int Row) {
      if (Row >= Grid.RowCount()) Grid.SetRowCount(Row + 1);
    };

    // Green and yellow laps, and the lap layouts. The layout by lap
    // (without the tow filter) keeps each car's texts and counts lap by lap
    // and reads again only the laps written since its last build; the other
    // layouts read every lap.
    TCarMemo* Memo = nullptr;
    size_t From = 1;
    if (Memoed && Count > 1) {
      if (FMemo.size() < Cars.size()) FMemo.resize(Cars.size());
      Memo = &FMemo[static_cast<size_t>(Index)];
      // The memo is dropped when the lap list or the car number at this index is another one, or
      // when the first rolling lap moved, because the "A" letters stored in the texts depend on
      // it.
      if (!Memo->Valid || Memo->Id != Laps.Id() || Memo->Number != Car.Number ||
          Memo->QRollingFirstLap != Car.QRollingFirstLap) {
        From = 1;
      } else {
        // Reading resumes at the earliest lap that may differ. If the last build covered 10
        // entries, there are now 12 and no older lap changed, laps 10 and 11 are read.
        From = std::min({Laps.FirstChangedSince(Memo->Point), Memo->Size, Laps.size(), Memo->Count, Count});
        From = std::max<size_t>(From, 1);
        // A short stint clears its laps at its pit lap: its first lap on.
        if (O.ExcludeShortStint)
          while (From > 1 && Laps[From - 1].LapStatus != "P") --From;
      }
    }
    if (Memo) {
      Memo->Texts.resize(Count);
      Memo->States.resize(Count);
      TLapState St;
      // States[K] holds the totals, the open stint and the previous statuses as they stood after
      // lap K, so the loop can go on from the lap before From as if it had read them all.
      if (From > 1 && From - 1 < Memo->States.size()) St = Memo->States[From - 1];
      TLapRow L;
      for (size_t K = From; K < Count; ++K) {
        RowOf(K, L);
        const int64_t T = L.Time;
        const bool Counts = T > 0 && T < MaxLap;
        // A green lap needs a time under the limit, no pit, yellow or red, and a lap before it
        // with track "G" and status "T". A yellow lap needs a yellow one before it. For the track
        // letters G, Y, Y, G, G the third lap counts as yellow and the fifth can count as green,
        // while the second and fourth count as neither.
        if (Counts && L.LapStatus != "P" && L.TrackStatus != "Y" && L.TrackStatus != "R" && St.PrevTrack == 'G' &&
            St.PrevLap == 'T') {
          ++St.GreenCount;
          St.GreenTotal += T;
        } else if (Counts && L.TrackStatus == "Y" && St.PrevTrack == 'Y') {
          ++St.YellowCount;
          St.YellowTotal += T;
        }
        std::string Text;
        if (K - 1 < static_cast<size_t>(kMaxLapRows) && InRange(T)) {
          // A slow lap loses only its text. It still counts in the stint and still gets its
          // letters, so a slow pit lap shows just "P".
          if (!(O.ExcludeSlowLaps && MaxLap > 0 && T >= MaxLap)) Text = CellValue(T);
          ++St.StintCount;
          St.StintTotal += T;
          if (L.LapStatus == "P") {
            // The pit lap enters the stint twice and closes it: laps of 60000 and 60000 and a pit
            // lap of 90000 give 300000 / 4 = 75000. StintCount - 2 is thus the number of laps
            // before the pit lap. With a minimum of 5, two laps and a pit lap count 4 and are
            // cleared; three laps and a pit lap count 5 and stay.
            ++St.StintCount;
            St.StintTotal += T;
            if (O.ExcludeShortStint && MinStintLaps > 0 && St.StintCount < MinStintLaps) {
              Text.clear();
              for (int D = 1; D <= St.StintCount - 2; ++D)
                if (static_cast<int64_t>(K) - D > 0) Memo->Texts[K - static_cast<size_t>(D)].clear();
            }
            // Runs after the clearing for short stints and replaces the pit lap's text in any
            // case, so with both options on the average still shows there.
            if (O.StintAverages && St.StintCount > 0 && St.StintTotal > 0) {
              const double Seconds = static_cast<double>(St.StintTotal) / St.StintCount / 1000.0 / TF;
              Text = O.ShowMinutes ? FormatSeconds(Seconds, true, S.Decimals)
                                   : FormatFixed(Seconds, S.Decimals, LocaleDecimalSeparator());
            }
            St.StintCount = 0;
            St.StintTotal = 0;
          }
          // The letters are added last, so they remain even when the time was hidden, cleared or
          // replaced by an average.
          Text += Markers(L, static_cast<int32_t>(K));
        }
        Memo->Texts[K] = std::move(Text);
        // A lap with an empty status leaves the previous letter in force for the next lap.
        if (!L.TrackStatus.empty()) St.PrevTrack = L.TrackStatus[0];
        if (!L.LapStatus.empty()) St.PrevLap = L.LapStatus[0];
        Memo->States[K] = St;
      }
      if (Count > 0 && Count - 1 < Memo->States.size()) St = Memo->States[Count - 1];
      if (Count <= 1) St = TLapState();
      Pass.GreenCount = St.GreenCount;
      Pass.YellowCount = St.YellowCount;
      Pass.GreenTotal = St.GreenTotal;
      Pass.YellowTotal = St.YellowTotal;
      // The column: every lap row when it held another car's laps, else the
      // rows from the first lap read again.
      const size_t Rows = std::min(Count, static_cast<size_t>(kMaxLapRows) + 1);
      // Lap K stands in row FirstLapRow + K - 1, so with a first lap row of 8 and 13 entries the
      // last lap, 12, ends in row 19. A value of 0 means that there is no lap row.
      const int CarHighest = Rows > 1 ? FirstLapRow + static_cast<int>(Rows) - 2 : 0;
      if (CarHighest > 0) GrowTo(CarHighest);
      HighestRow = std::max(HighestRow, CarHighest);
      if (FColumnCar.size() <= static_cast<size_t>(Col)) FColumnCar.resize(static_cast<size_t>(Col) + 1, 0);
      if (FColumnHigh.size() <= static_cast<size_t>(Col)) FColumnHigh.resize(static_cast<size_t>(Col) + 1, INT32_MAX);
      // When the column already shows this car, the rows above From are right and stay as they
      // are. After a change in the order it may hold another car's laps, and then each row is
      // written.
      const size_t Write = FColumnCar[static_cast<size_t>(Col)] == Laps.Id() ? From : 1;
      for (size_t K = Write; K < Rows; ++K) Grid.SetCell(Col, FirstLapRow + static_cast<int>(K) - 1, Memo->Texts[K]);
      // Rows under the car's last lap are blanked down to where the column was last filled.
      // INT32_MAX stands for an unknown depth and blanks to the end of the grid.
      const int Clear = std::min(FColumnHigh[static_cast<size_t>(Col)], Grid.RowCount() - 1);
      for (int R = std::max(CarHighest, FirstLapRow - 1) + 1; R <= Clear; ++R) Grid.SetCell(Col, R, "");
      FColumnCar[static_cast<size_t>(Col)] = Laps.Id();
      FColumnHigh[static_cast<size_t>(Col)] = std::max(CarHighest, FirstLapRow - 1);
      MarkChanged(Col, std::min(FirstLapRow + static_cast<int>(Write) - 1, CarHighest + 1));
      Memo->Id = Laps.Id();
      Memo->Size = Laps.size();
      Memo->Count = Count;
      Memo->Number = Car.Number;
      Memo->QRollingFirstLap = Car.QRollingFirstLap;
      Memo->Valid = true;
      FVisited.push_back(static_cast<size_t>(Index));
      // The averages read every lap when a lap was read again.
      if (O.ShowAverages) {
        // N is settled at the first car that needs it and then stays the same for all cars of the
        // pass.
        if (!Counted) CountLapsToAverage(View);
        Counted = true;
        const int32_t AverageLapsNow = LapsToAverage;
        const bool Again = From < Count || Memo->AverageLaps != AverageLapsNow || Memo->FastTime != Car.FastTime ||
                           !Memo->AverageValid;
        // When nothing is read again, Pass.Rows and Pass.Sorted still hold an earlier car's laps.
        // AveragesOfCar must then take the sum from the memo, which its last argument tells it.
        if (Again) ReadAllLaps();
        Pass.SectionMode = SectionMode;
        Pass.Values = Values;
        Pass.RangeEnd = RangeEnd;
        AveragesOfCar(View, O, Pass, Col, Memo, !Again);
        Memo->AverageLaps = AverageLapsNow;
        Memo->FastTime = Car.FastTime;
      }
      continue;
    }
    ReadAllLaps();
    // These layouts overwrite the column, so it is marked as belonging to no car and of unknown
    // depth. The next build by lap then writes and clears all of it.
    if (static_cast<size_t>(Col) < FColumnCar.size()) FColumnCar[static_cast<size_t>(Col)] = 0;
    if (static_cast<size_t>(Col) < FColumnHigh.size()) FColumnHigh[static_cast<size_t>(Col)] = INT32_MAX;
    MarkChanged(Col, 0);
    // "U" matches neither "G" nor "Y", so the first lap read counts in neither average.
    char PrevTrack = 'U', PrevLap = 'U';
    Pass.GreenCount = Pass.YellowCount = 0;
    Pass.GreenTotal = Pass.YellowTotal = 0;
    int32_t StintCount = 0;
    int64_t StintTotal = 0;
    int CarHighest = 0;
    for (size_t K = 1; K < Count; ++K) {
      const TLapRow& L = Pass.Rows[K];
      // The skip comes before the statuses are noted, so the next lap is judged against the last
      // lap that passed the filter and not against its real predecessor.
      if (O.TowFilter && L.MinGapOnStraights < Limits.TowThreshold) continue;
      const int64_t T = L.Time;
      const bool Counts = T > 0 && T < MaxLap;
      if (Counts && L.LapStatus != "P" && L.TrackStatus != "Y" && L.TrackStatus != "R" && PrevTrack == 'G' &&
          PrevLap == 'T') {
        ++Pass.GreenCount;
        Pass.GreenTotal += T;
      } else if (Counts && L.TrackStatus == "Y" && PrevTrack == 'Y') {
        ++Pass.YellowCount;
        Pass.YellowTotal += T;
      }
      if (!O.SortByLapTimes) {
        // The time layout sorts laps into slices of elapsed time: with a step of 60000, an elapsed
        // time of 150000 gives slice 2 and row FirstLapRow + 3. Two laps in one slice share a cell
        // and the later one stays.
        const int64_t Slice = Step > 0 ? L.Elapsed / Step : 0;
        const int64_t Row64 = O.VsLaps ? FirstLapRow + static_cast<int64_t>(K) - 1 : FirstLapRow + 1 + Slice;
        // The row is computed in 64 bits and tested before it is narrowed to int, so a huge
        // elapsed time can neither overflow it nor grow the grid without end.
        if (Row64 >= FirstLapRow && Row64 < FirstLapRow + kMaxLapRows) {
          const int Row = static_cast<int>(Row64);
          GrowTo(Row);
          CarHighest = std::max(CarHighest, Row);
          HighestRow = std::max(HighestRow, Row);
          std::string Text;
          if (InRange(T)) {
            if (!(O.ExcludeSlowLaps && MaxLap > 0 && T >= MaxLap)) Text = CellValue(T);
            // The stint: a pit lap counts twice and closes it.
            ++StintCount;
            StintTotal += T;
            if (L.LapStatus == "P") {
              ++StintCount;
              StintTotal += T;
              if (O.ExcludeShortStint && MinStintLaps > 0 && StintCount < MinStintLaps) {
                Text.clear();
                for (int D = 1; D <= StintCount - 2; ++D)
                  if (static_cast<int64_t>(K) - D > 0) Grid.SetCell(Col, Row - D, "");
              }
              if (O.StintAverages && StintCount > 0 && StintTotal > 0) {
                const double Seconds = static_cast<double>(StintTotal) / StintCount / 1000.0 / TF;
                Text = O.ShowMinutes ? FormatSeconds(Seconds, true, S.Decimals)
                                     : FormatFixed(Seconds, S.Decimals, LocaleDecimalSeparator());
              }
              StintCount = 0;
              StintTotal = 0;
            }
            Text += Markers(L, static_cast<int32_t>(K));
          }
          Grid.SetCell(Col, Row, std::move(Text));
        }
      }
      if (!L.TrackStatus.empty()) PrevTrack = L.TrackStatus[0];
      if (!L.LapStatus.empty()) PrevLap = L.LapStatus[0];
    }

    // The sorted layout: the laps by time, fastest first.
    if (O.SortByLapTimes) {
      for (size_t P = 0; P < Pass.Sorted.size(); ++P) {
        const TLapRow& L = Pass.Rows[static_cast<size_t>(Pass.Sorted[P])];
        if (O.TowFilter && L.MinGapOnStraights < Limits.TowThreshold) continue;
        const int Row = FirstLapRow + static_cast<int>(P);
        GrowTo(Row);
        CarHighest = std::max(CarHighest, Row);
        HighestRow = std::max(HighestRow, Row);
        // The row tells only the place by time, so the letters go by the lap's own number.
        Grid.SetCell(Col, Row, InRange(L.Time) ? CellValue(L.Time) + Markers(L, L.Lap) : std::string());
      }
    }

    if (O.ShowAverages) {
      Pass.SectionMode = SectionMode;
      Pass.Values = Values;
      Pass.RangeEnd = RangeEnd;
      if (!Counted) CountLapsToAverage(View);
      Counted = true;
      AveragesOfCar(View, O, Pass, Col, nullptr, false);
    }
    // Blanks what an earlier build left below this car's last row, since cars differ in their
    // number of laps.
    for (int R = CarHighest + 1; R < Grid.RowCount(); ++R) Grid.SetCell(Col, R, "");
  }

  // The numbers are written once more because columns may have been added since Headers ran.
  Grid.SetCell(0, 0, "RANK");
  for (int K = 1; K < Grid.ColCount(); ++K) Grid.SetCell(K, 0, std::to_string(K));
  // No car passed the filters although the order has some, so the pass is given up and repeated
  // with every car. With "Show All" already on, the columns simply stay empty.
  if (Col == 0 && Order.size() > 1 && !O.ShowAll) {
    O.ShowAll = true;
    Result.ShowAllSwitched = true;
    return false;
  }
  if (O.ShowAverages) {
    if (!Rankings(View, O, TowRows, HighestRow, Order.size() > 1)) {
      Result.ShowAllSwitched = true;
      return false;
    }
    FirstLapRow = CarNumberRow + 3;
    Grid.SetCell(0, CarNumberRow, O.VsLaps ? "Lap/Car" : "Time/Car");
  }

  // Row labels.
  for (int R = FirstLapRow; R < Grid.RowCount(); ++R) {
    const int64_t N = R - FirstLapRow + 1;
    if (O.SortByLapTimes || O.VsLaps) {
      Grid.SetCell(0, R, std::to_string(N));
    } else {
      const double Units = 1000.0 * TF;
      // The N-th row is labelled with N steps: a step of 90000 at factor 1 gives 270 seconds for N
      // = 3. The value is rounded to whole seconds, which lets the label drop its decimals.
      const double At = O.TimeOfDay ? (static_cast<double>(N) * Step + S.StartTime) / Units
                                    : static_cast<double>(N) * Step / Units;
      Grid.SetCell(0, R, LapTimesClockLabel(static_cast<double>(RoundHalfEven(At))));
    }
  }
  Result.HighestCol = Col;
  Result.LapsToAverageCaption = O.ShowAverages ? LapsToAverageCaption : std::string();
  Result.HighestRow = HighestRow;

  // The caption.
  const std::string Tail = " [" + S.SessionCode + " at " + FormatSeconds(S.ElapsedSeconds, true, 3) + "]";
  if (!O.Floating) {
    Result.Caption = O.SectionAnalysis ? "F3 - Section Analysis" : "F3 - Lap Times";
  } else {
    if (O.SectionAnalysis)
      Result.Caption = "F3 - Section Analysis (" + (SectionName.empty() ? std::string("Please Select Section") : SectionName) +
                       ")" + Tail;
    else
      Result.Caption = "F3 - Lap Times per Driver" + Tail;
    if (S.Metric) Result.Caption += " METRIC";
  }
  return true;
}

// Sets N, the number of fastest laps to average, and its caption. With a fraction of zero or less,
// N stays as it was set from outside.
void TLapTimesCore::CountLapsToAverage(const TModelView& View) {
  const TSessionInfo& S = View.ViewSession();
  // N.
  if (AverageFraction > 0) {
    const TCompetitorInfo& Team = View.TeamCar();
    const auto& Classes = View.ClassList();
    const auto& Cars = View.ViewCompetitors();
    int64_t N = 0;
    bool ByClass = false;
    if (!Team.Number.empty() && Team.ClassIndex >= 0 && static_cast<size_t>(Team.ClassIndex) < Classes.size()) {
      const int32_t Leader = Classes[static_cast<size_t>(Team.ClassIndex)].LeaderIndex;
      if (Leader >= 0 && static_cast<size_t>(Leader) < Cars.size()) {
        // With a fraction of 0.5 and a class leader on 41 laps, 20.5 rounds half to even and gives
        // 20.
        N = RoundHalfEven(AverageFraction * Cars[static_cast<size_t>(Leader)].Laps);
        ByClass = true;
      }
    }
    // Without a team car in a valid class the overall leader's lap counts, less one after the
    // multiplication. A leader on lap 0 gives -1, which becomes 9999 below and so takes in as many
    // laps as a car has up to that number.
    if (!ByClass) N = RoundHalfEven(AverageFraction * S.LeaderLap - 1);
    if (N < 0) N = 9999;
    LapsToAverage = static_cast<int32_t>(std::min<int64_t>(N, INT32_MAX));
    const std::string Share =
        AverageFraction == 1.0 ? std::string("100") : std::to_string(RoundHalfEven(AverageFraction * 100));
    LapsToAverageCaption = "# Laps To Average (" + std::to_string(LapsToAverage) + "Laps, " + Share + "%)";
  } else {
    LapsToAverageCaption = "# Laps To Average (" + std::to_string(LapsToAverage) + "Laps)";
  }
}

// Writes the car's green and yellow average cells and its table row. Reuse spares only the sum
// over the N fastest laps; the cells and the comparison with the written row still run, since the
// table may have been emptied in between.
void TLapTimesCore::AveragesOfCar(const TModelView& View, const TLapTimesOptions& O, const TCarPass& P, int Col,
                                  TCarMemo* Memo, bool Reuse) {
  (void)View;
  const TCompetitorInfo& Car = *P.Car;
  // The average of the N fastest laps that count; the list's last entry (a
  // lap without a time) is never taken. A car whose laps and N stand keeps
  // the average its last build found.
  int64_t Sum = 0;
  int32_t Taken = 0;
  int64_t Smallest = 0;
  if (Reuse && Memo) {
    Sum = Memo->AverageSum;
    Taken = Memo->AverageTaken;
    Smallest = Memo->AverageSmallest;
  } else {
    const TLapTimesArray& Laps = *P.Laps;
    // The laps come fastest first, so the loop can stop at N. For N = 3 and times of 60000, 60100,
    // 60300 and 61000, the sum is 180400 and the average 60133.
    for (size_t Pos = 0; Pos + 1 < P.Sorted.size() && Taken < LapsToAverage; ++Pos) {
      const TLapRow& L = P.Rows[static_cast<size_t>(P.Sorted[Pos])];
      // A whole lap faster than the car's recorded fastest time is not believed and is passed
      // over. Section times are always shorter than that, so the test is off for them.
      if (!O.SectionAnalysis && L.Time < Car.FastTime) continue;
      if (!(L.Time > 0 && L.Time < P.RangeEnd)) continue;
      if (L.Lap < 1 || static_cast<size_t>(L.Lap) >= Laps.size()) continue;
      if (Laps[static_cast<size_t>(L.Lap)].LapStatus == "INVALIDATED") continue;
      Sum += L.Time;
      if (Taken == 0 || L.Time < Smallest) Smallest = L.Time;
      ++Taken;
    }
    if (Memo) {
      Memo->AverageSum = Sum;
      Memo->AverageTaken = Taken;
      Memo->AverageSmallest = Smallest;
      Memo->AverageValid = true;
    }
  }

  const auto AverageText = [&](int64_t Average) {
    std::string Text = LapValueText(Average, P.Values);
    return O.Hundredths && !O.ShowSpeed ? DropLast(Text) : Text;
  };
  if (P.YellowCount < 1)
    Grid.SetCell(Col, CarNumberRow + 2, "");
  else
    Grid.SetCell(Col, CarNumberRow + 2, AverageText(P.YellowTotal / P.YellowCount));
  // The green average is rounded half to even, while the yellow one above is cut by integer
  // division. The test for a count below 1 keeps both from dividing by zero.
  const int64_t Average = P.GreenCount < 1 ? 0 : RoundHalfEven(static_cast<double>(P.GreenTotal) / P.GreenCount);
  if (P.GreenCount < 1)
    Grid.SetCell(Col, CarNumberRow + 1, "");
  else
    Grid.SetCell(Col, CarNumberRow + 1, AverageText(Average));

  // The car's row of the averages table, written only when a value moved.
  const auto Known = FWrittenRows.find(Car.Number);
  TAverageRow Row;
  Row.TotalTime = static_cast<int32_t>(P.GreenTotal);
  Row.ValidLaps = P.GreenCount;
  Row.YellowTime = static_cast<int32_t>(P.YellowTotal);
  Row.YellowLaps = P.YellowCount;
  Row.Name = Trim(Car.FirstName + " " + Car.LastName);
  // In section mode a car without a usable time gets the largest value, so it passes the "greater
  // than zero" filter of the ranking and sorts behind the others.
  Row.BestTime = P.SectionMode ? (Taken > 0 ? static_cast<int32_t>(Smallest) : INT32_MAX)
                               : static_cast<int32_t>(Car.FastTime);
  Row.NonTow = Car.NonTowFastTime;
  // Without a top-times average the row keeps the one it holds.
  Row.TopSet = LapsToAverage > 0 && Taken > 0;
  if (Row.TopSet)
    Row.AverageTopTimes = static_cast<int32_t>(RoundHalfEven(static_cast<double>(Sum) / Taken));
  else if (Known != FWrittenRows.end()) {
    Row.TopSet = Known->second.TopSet;
    Row.AverageTopTimes = Known->second.AverageTopTimes;
  }
  Row.AverageTime = static_cast<int32_t>(Average);
  // This test spares the database when nothing moved, and leaves FTableChanged alone so that
  // Rankings can keep its rows too.
  if (Known != FWrittenRows.end() && Known->second == Row) return;

  OpenTable();
  if (FTable.Locate("Nr", {DbValue(Car.Number)}))
    FTable.Edit();
  else
    FTable.Insert();
  FTable.Set("Nr", Car.Number);
  FTable.Set("TotalTime", Row.TotalTime);
  FTable.Set("ValidLaps", Row.ValidLaps);
  FTable.Set("YellowTime", Row.YellowTime);
  FTable.Set("YellowLaps", Row.YellowLaps);
  FTable.Set("Name", Row.Name);
  FTable.Set("BestTime", Row.BestTime);
  FTable.Set("NonTow", Row.NonTow);
  // TopSet may be true merely because an older average was carried over, so the condition is
  // tested afresh. Without new laps the field is not touched and the table keeps its value.
  if (LapsToAverage > 0 && Taken > 0) FTable.Set("AverageTopTimes", Row.AverageTopTimes);
  FTable.Set("AverageTime", Row.AverageTime);
  FTable.Post();
  // The row is remembered only after the post, so an exception thrown before this point leaves it
  // to be written at the next build.
  FWrittenRows[Car.Number] = std::move(Row);
  FTableChanged = true;
}

// Fills the ranking rows from the table and cuts the grid to its final height. It must follow the
// car loop, which brings the table up to date and finds HighestRow; false asks BuildOnce for
// another pass.
bool TLapTimesCore::Rankings(const TModelView& View, TLapTimesOptions& O, bool TowRows, int HighestRow,
                             bool OrderHoldsCars) {
  const TSessionInfo& S = View.ViewSession();
  const TTrackData& Track = View.Track();
  std::vector<const char*> Labels = {"Car #", "AVERAGE", "CAR #", "FASTTIME"};
  if (TowRows) {
    Labels.push_back("NON-TOW");
    Labels.push_back("TOW DELTA");
  }
  for (size_t I = 0; I < Labels.size(); ++I) Grid.SetCell(0, static_cast<int>(I) + 1, Labels[I]);
  CarNumberRow = static_cast<int32_t>(Labels.size()) + 1;

  TLapValueContext X;
  X.TimeFactor = S.TimeFactor > 0 ? S.TimeFactor : 1;
  X.Decimals = S.Decimals;
  X.Metric = S.Metric;
  X.ShowMinutes = O.ShowMinutes;
  X.ShowSpeed = O.ShowSpeed;
  X.Length = S.TrackLength;
  if (O.SectionAnalysis && SectionIndex >= 0 && static_cast<size_t>(SectionIndex) < Track.SectionList.size() &&
      Track.SectionList[static_cast<size_t>(SectionIndex)].Length > 0)
    X.Length = Track.SectionList[static_cast<size_t>(SectionIndex)].Length;
  const bool Cut = O.Hundredths && !O.ShowSpeed;

  // The rows written last time stand when the table and what their texts
  // read are the same and the grid kept its cells (a layout by lap, whose
  // columns leave the rows above the laps alone).
  std::string Key;
  // Of N only the test for less than 1 enters the key, because it picks the ranking by average.
  // Any other change of N reaches the texts through the table's values and so through
  // FTableChanged.
  for (const bool B : {TowRows, LapsToAverage < 1, X.Metric, X.ShowMinutes, X.ShowSpeed, Cut, O.Hundredths})
    Key += B ? '1' : '0';
  for (const int64_t V : {static_cast<int64_t>(X.TimeFactor), static_cast<int64_t>(X.Decimals),
                          static_cast<int64_t>(O.ReportDigits), static_cast<int64_t>(CarNumberRow)})
    Key += "," + std::to_string(V);
  Key += "," + FormatFixed(X.Length, 9, '.') + LocaleDecimalSeparator();
  int Found = 0;
  if (!FTableChanged && !AllChanged && Key == FRankingsKey && Grid.Losses() == FRankingsLosses) {
    Found = FRankingsFound;
  } else {
    Found = RankingRows(O, X, TowRows, Cut);
    FRankingsKey = Key;
    FRankingsFound = Found;
    FTableChanged = false;
  }
  // (An empty order never switches it: no car could be added.)
  if (Found == 0 && !O.ShowAll && OrderHoldsCars) {
    O.ShowAll = true;
    return false;
  }
  // Rows left over from a longer earlier build are cut off: a highest row of 19 leaves 20 rows.
  Grid.SetRowCount(std::max(CarNumberRow + 2, HighestRow + 1));
  Grid.SetCell(0, CarNumberRow + 1, "G Avg");
  Grid.SetCell(0, CarNumberRow + 2, "Y Avg");
  // Taken after the cut above, so that this shrink does not make the next build write the rankings
  // again.
  FRankingsLosses = Grid.Losses();
  return true;
}

int TLapTimesCore::RankingRows(const TLapTimesOptions& O, const TLapValueContext& X, bool TowRows, bool Cut) {
  const auto Digits = [&](int64_t T) {
    return FormatFixed(static_cast<double>(T) / 1000.0 / X.TimeFactor, O.ReportDigits, LocaleDecimalSeparator());
  };
  // Runs through the cars with a value above zero in the order of the field's index. The table is
  // closed first because the index and filter are set before it opens. K starts at 1 and serves as
  // both rank and column, so a ranking cell has nothing to do with the car whose laps stand below
  // it.
  const auto Walk = [&](const char* Field, const std::function<void(int K)>& Row) {
    FTable.Close();
    FTable.SetIndexName(Field);
    FTable.SetFilter({DbCondition{Field, DbCompare::Greater, DbValue(0)}});
    FTable.SetFiltered(true);
    FTable.Open();
    int K = 0;
    for (FTable.First(); !FTable.Eof(); FTable.Next()) Row(++K);
    return K;
  };

  // By best time.
  Walk("BestTime", [&](int K) {
    const DbValue Nr = FTable.Get("Nr");
    if (!Nr.IsNull()) Grid.SetCell(K, 3, Nr.AsString());
    const int64_t Best = FTable.Get("BestTime").AsInt64();
    const int64_t NonTow = FTable.Get("NonTow").AsInt64();
    const std::string BestText = LapValueText(Best, X);
    Grid.SetCell(K, 4, Cut ? DropLast(BestText) : BestText);
    // Both differences are best minus non-tow, so their signs are opposite. Best 59000 and non-tow
    // 60000 give -1 second as a time, but over a length of 2.5 at factor 1 a speed difference of
    // about +2.542.
    if (TowRows && NonTow > 0 && Best > 0) {
      if (O.ShowSpeed) {
        Grid.SetCell(K, 5, LapSpeedText(NonTow, X));
        Grid.SetCell(K, 6, FormatFixed(LapSpeed(Best, X) - LapSpeed(NonTow, X), 3, LocaleDecimalSeparator()));
      } else {
        Grid.SetCell(K, 5, O.Hundredths ? Digits(NonTow) : LapTimeText(NonTow, X));
        Grid.SetCell(K, 6, O.Hundredths ? Digits(Best - NonTow) : LapTimeText(Best - NonTow, X));
      }
    }
  });

  // By average.
  int Found = 0;
  // With no laps to average, the ranking goes by the average of the green laps; otherwise it goes
  // by the average of the N fastest.
  if (LapsToAverage < 1) {
    Found = Walk("AverageTime", [&](int K) {
      Grid.SetCell(K, 1, FTable.Get("Nr").AsString());
      const std::string Text = LapValueText(FTable.Get("AverageTime").AsInt64(), X);
      Grid.SetCell(K, 2, Cut ? DropLast(Text) : Text);
    });
  } else {
    double Reference = 0;
    Found = Walk("AverageTopTimes", [&](int K) {
      const int64_t A = FTable.Get("AverageTopTimes").AsInt64();
      const std::string Nr = FTable.Get("Nr").AsString();
      if (K == 1) {
        Reference = static_cast<double>(A);
        Grid.SetCell(K, 1, Nr);
      } else {
        // Each later car shows its gap to the first one in percent of its own average: 60600
        // against 60000 gives 600 / 60600, shown as 0.99. The filter lets only values above zero
        // through, so the division is defined.
        Grid.SetCell(K, 1,
                     Nr + " (" + FormatFixed((static_cast<double>(A) - Reference) / static_cast<double>(A) * 100.0, 2,
                                             LocaleDecimalSeparator()) +
                         ")");
      }
      if (Cut)
        Grid.SetCell(K, 2, FormatFixed(static_cast<double>(A) / 1000.0 / X.TimeFactor, 2, LocaleDecimalSeparator()));
      else
        Grid.SetCell(K, 2, LapValueText(A, X));
    });
  }
  return Found;
}
