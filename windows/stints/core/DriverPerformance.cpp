/*
 * Compares drivers by the average of their fastest laps. Driver and car pairs are read from the
 * Stints table, and each driver's figures come from one car's lap list, through a cache that
 * recalculates only when the list or the settings differ. The figures then go as one row per
 * driver and car into an in-memory table, which must be created before a row can be written. The
 * rest makes captions, column samples and cell looks. Throughout, a count above 1 is a number of
 * laps and a count up to 1 is a share of the driver's laps.
 */
#include "windows/stints/core/DriverPerformance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "platform/db/DbQuery.h"
#include "windows/frame/core/FrameCore.h"

namespace {

constexpr TColor kPerfBlack = 0;
constexpr TColor kPerfWhite = 0x00FFFFFF;

// The first Limit characters of a UTF-8 text (a character is a lead byte
// with its continuation bytes).
std::string CutCharacters(const std::string& Text, size_t Limit) {
  size_t Count = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls just
    // before a lead byte and never splits a character.
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) continue;
    if (Count == Limit) return Text.substr(0, I);
    ++Count;
  }
  return Text;
}

// The share of laps as the texts write it: percent without decimals.
std::string Percent(double Count) { return FormatFixed(Count * 100, 0) + "%"; }

}  // namespace

// ---- Counts --------------------------------------------------------------------

int32_t BestLapsTaken(double Count, int32_t Laps) {
  // A count of 5 takes 5 laps; 0.2 of 30 laps takes 6; exactly 1 is a share and takes them all.
  const double Taken = Count > 1 ? Count : Count * Laps;
  // Also covers a driver without laps, whose share is 0.
  if (!std::isfinite(Taken) || Taken <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(RoundHalfEven(Taken), INT32_MAX));
}

std::string CountText(double Count) {
  // Splits at 1 as BestLapsTaken does, so 5 reads "5" and 0.2 reads "20%".
  if (Count > 1) return std::to_string(RoundHalfEven(Count));
  return Percent(Count);
}

std::string CountTitle(double Count) { return "Top " + CountText(Count); }

std::string CountPrompt(double Count) {
  return "First top number or % of laps to compare (" + CountText(Count) + ").";
}

// Count is assigned only when the answer reads as a number; on false the caller's value stands.
bool ReadCountAnswer(const std::string& Answer, double& Count) {
  const std::string Text = Trim(Answer);
  if (Text.find('%') != std::string::npos || Text.find('.') != std::string::npos) {
    std::string Number;
    for (char C : Text)
      if (C != '%') Number += C;
    double V = 0;
    if (!TryStrToFloat(Trim(Number), V) || !std::isfinite(V)) return false;
    // Accepts both ways of writing a share: "20%" becomes 0.2, while "0.2" is kept as it is.
    if (V > 1) V /= 100;
    Count = V;
    return true;
  }
  int32_t Whole = 0;
  if (!TryStrToInt(Text, Whole)) return false;
  Count = Whole;
  return true;
}

// ---- Stints --------------------------------------------------------------------

std::string DriverCarPairsQueryText(size_t CarCount) {
  std::string Sql =
      "SELECT DISTINCT DriverName AS Driver, Number FROM \"Stints\" WHERE DriverName IS NOT NULL AND DriverName <> ''";
  // Two cars give " AND Number IN (?1, ?2", closed by the next line. With no cars there is no
  // condition on the number at all.
  for (size_t I = 0; I < CarCount; ++I) Sql += (I == 0 ? " AND Number IN (?" : ", ?") + std::to_string(I + 1);
  if (CarCount > 0) Sql += ")";
  return Sql;
}

std::vector<TDriverCarPair> ReadDriverCarPairs(DbDatabase& Database, const std::vector<std::string>& Cars) {
  std::vector<DbValue> Numbers;
  // Empty numbers go before the placeholders are counted, so the statement has exactly as many as
  // there are values to bind.
  for (size_t I = 0; I < Cars.size(); ++I)
    if (!Cars[I].empty()) Numbers.emplace_back(Cars[I]);
  std::vector<TDriverCarPair> Pairs;
  // Must return here: the statement for zero cars would read the drivers of every car.
  if (Numbers.empty()) return Pairs;
  DbQuery Query(&Database, DriverCarPairsQueryText(Numbers.size()));
  Query.SetParams(Numbers);
  Query.ForEachRow([&Pairs](const DbRowView& V) {
    // The statement filters the driver name only, so a null or empty car number is dropped here.
    if (V.IsNull(0) || V.IsNull(1)) return;
    TDriverCarPair P{V.Field(0).AsString(), V.Field(1).AsString()};
    if (!P.Driver.empty() && !P.Number.empty()) Pairs.push_back(std::move(P));
  });
  return Pairs;
}

// ---- One driver ------------------------------------------------------------------

TDriverLaps DriverBestLaps(const TLapTimesArray& Laps, const TLapTimeOrder& Order, size_t LapCount,
                           const std::string& Driver, double CountA, double CountB, double TimeFactor) {
  // Works in two passes: the first counts the driver's laps, because a share depends on that
  // total, and the second adds up the fastest ones.
  TDriverLaps F;
  // Keeps every index below within the list, even if the caller's count is larger.
  LapCount = std::min(LapCount, Laps.size());
  // Entry 0 of the list stands before the first lap: it is no lap of anyone's.
  constexpr size_t kFirstLap = 1;
  for (size_t K = kFirstLap; K < LapCount; ++K) {
    const TLapTimes& L = Laps[K];
    if (L.Driver != Driver) continue;
    // Laps without a time count too, so a share is taken of all the driver's laps: 0.2 of 30 is 6
    // even if 3 of them have no time.
    ++F.Laps;
    if (!L.TrackStatus.empty() && L.TrackStatus[0] == 'G') ++F.Green;
  }
  const int32_t NA = BestLapsTaken(CountA, F.Laps);
  const int32_t NB = BestLapsTaken(CountB, F.Laps);
  const int32_t Most = std::max(NA, NB);
  const double Units = 1000.0 * (TimeFactor > 0 ? TimeFactor : 1);
  int64_t Sum = 0;
  int32_t J = 0;
  // Sum runs over the timed laps from the fastest on, and each average is taken at the moment J
  // reaches its count. Times of 90000, 91000 and 92000 at factor 1 with NA 3 give a FastTime of 90
  // and a TopA of 273000 / 3 / 1000 = 91. With fewer timed laps than NA, TopA keeps its initial
  // value.
  const auto Count = [&](const TLapTimes& L) {
    if (L.Driver != Driver || L.LapTime <= 0) return;
    ++J;
    Sum += L.LapTime;
    if (J == 1) F.FastTime = static_cast<double>(Sum) / Units;
    if (J == NA) F.TopA = static_cast<double>(Sum) / J / Units;
    if (J == NB) F.TopB = static_cast<double>(Sum) / J / Units;
  };
  // The model's order of the car's laps, fastest first; an order that does
  // not place every lap (behind its list) gives way to a sort here.
  std::vector<size_t> Places;
  Places.reserve(LapCount);
  const size_t Placed = LapCount > kFirstLap ? LapCount - kFirstLap : 0;
  // A negative index turns into a huge size_t and fails the upper bound, so one cast covers both
  // ends.
  for (int32_t I : Order.Index)
    if (static_cast<size_t>(I) >= kFirstLap && static_cast<size_t>(I) < LapCount) Places.push_back(static_cast<size_t>(I));
  if (Places.size() != Placed) {
    Places.resize(Placed);
    for (size_t K = 0; K < Placed; ++K) Places[K] = K + kFirstLap;
    std::stable_sort(Places.begin(), Places.end(), [&Laps](size_t A, size_t B) {
      // Laps without a time sort last; the stable sort leaves equal times in list order.
      const auto Key = [](int64_t T) { return T > 0 ? T : INT64_MAX; };
      return Key(Laps[A].LapTime) < Key(Laps[B].LapTime);
    });
  }
  // Other drivers' laps are passed over without raising J, so the walk ends once the larger count
  // is reached or the laps run out.
  for (size_t P = 0; P < Places.size() && J < Most; ++P) Count(Laps[Places[P]]);
  F.Counted = J;
  return F;
}

TDriverLaps TDriverFiguresCache::Figures(const std::string& Car, const std::string& Driver, const TLapTimesArray& Laps,
                                         const TLapTimeOrder& Order, size_t LapCount, double CountA, double CountB,
                                         double TimeFactor, uint64_t Point) {
  // The first request for a pair makes its entry. An entry whose Point is 0 is not reused,
  // whatever else matches.
  TEntry& E = FEntries[{Car, Driver}];
  // Marks the entry as used at this point, which is what KeepOnly goes by.
  E.Asked = Point;
  const bool Kept = E.Point != 0 && E.ListId == Laps.Id() && E.LapCount == LapCount && E.CountA == CountA &&
                    E.CountB == CountB && E.TimeFactor == TimeFactor && !Laps.ChangedSince(E.Point);
  if (!Kept) {
    ++FReads;
    E.Figures = DriverBestLaps(Laps, Order, LapCount, Driver, CountA, CountB, TimeFactor);
    E.ListId = Laps.Id();
    E.LapCount = LapCount;
    E.CountA = CountA;
    E.CountB = CountB;
    E.TimeFactor = TimeFactor;
  }
  // Moves on even when the figures were reused, so the next check covers only later changes. It
  // must stay after the ChangedSince test, which needs the old value.
  E.Point = Point;
  return E.Figures;
}

void TDriverFiguresCache::KeepOnly(uint64_t Point) {
  // Drops each pair not asked for at this Point, so call it after the Figures calls that used the
  // same Point.
  std::erase_if(FEntries, [Point](const auto& E) { return E.second.Asked != Point; });
}

// ---- The table -------------------------------------------------------------------

TDriverPerformanceTable::TDriverPerformanceTable(int32_t Tag) : Tag(Tag), FDb("DriverPerformance", ":memory:") {
  FDb.Open();
  FDb.Execute("PRAGMA temp_store = MEMORY");
  FName = ResultTableName("_DriverPerformance_" + std::to_string(Tag));
}

// Runs while FDb still exists; the table object holds a pointer to it.
TDriverPerformanceTable::~TDriverPerformanceTable() { Drop(); }

// The member is set only after the table is open, so a throw on the way leaves FTable empty and
// Create can be called again.
bool TDriverPerformanceTable::Create() {
  if (FTable) return false;
  auto T = std::make_unique<DbTable>(&FDb, FName);
  T->SetInMemory(true);
  T->AddFieldDef("P", DbFieldType::Text, 3);
  T->AddFieldDef("Car", DbFieldType::Text, 3);
  T->AddFieldDef("Driver", DbFieldType::Text, 50);
  T->AddFieldDef("Class", DbFieldType::Text, 20);
  T->AddFieldDef("Rating", DbFieldType::Text, 10);
  T->AddFieldDef("Laps", DbFieldType::Int32);
  T->AddFieldDef("GL", DbFieldType::Int32);
  for (const char* F : {"FastTime", "Top_A", "Top_B"}) T->AddFieldDef(F, DbFieldType::Float);
  for (const char* I : {"Car", "Driver", "FastTime"}) T->AddIndexDef(MakeIndexDef(I, I));
  T->CreateTable();
  T->SetIndexName("Driver");
  T->Open();
  FTable = std::move(T);
  // A new table has no rows; remembered values would make Write skip rows that are not there.
  FWritten.clear();
  return true;
}

void TDriverPerformanceTable::Drop() {
  FWritten.clear();
  if (!FTable) return;
  try {
    FTable->Close();
    if (FTable->Exists()) FTable->DeleteTable();
  } catch (const DbError&) {
  }
  FTable.reset();
}

// The limits equal the field sizes given in Create; change both together.
std::string DriverPerformanceFieldText(const std::string& Field, const std::string& Value) {
  if (Field == "Driver") return CutCharacters(Value, 50);
  if (Field == "Class") return CutCharacters(Value, 20);
  if (Field == "Rating") return CutCharacters(Value, 10);
  return Value;
}

bool TDriverPerformanceTable::Write(const TDriverPerformanceRow& Row) {
  // A driver without a counted lap gets no row.
  if (!FTable || Row.Figures.Counted <= 0) return false;
  DbTable& T = *FTable;
  // The row stores the shortened name, so the lookup and the key must use it too; the full name of
  // a longer one would not match.
  const std::string Driver = DriverPerformanceFieldText("Driver", Row.Driver);
  // Paired with Values by position, so both lists must keep the same order and length.
  static const char* const kFields[] = {"Car", "Driver", "Rating", "Class", "FastTime", "Top_A", "Top_B", "Laps", "GL"};
  const std::vector<DbValue> Values = {
      DbValue(Row.Car),
      DbValue(Driver),
      DbValue(DriverPerformanceFieldText("Rating", Row.Rating)),
      DbValue(DriverPerformanceFieldText("Class", Row.Class)),
      DbValue(Row.Figures.FastTime),
      DbValue(Row.Figures.TopA),
      DbValue(Row.Figures.TopB),
      DbValue(Row.Figures.Laps),
      DbValue(Row.Figures.Green),
  };
  const auto Key = std::make_pair(Driver, Row.Car);
  // Unchanged values count as success without touching the table.
  if (const auto It = FWritten.find(Key); It != FWritten.end() && It->second == Values) return true;
  try {
    if (T.Locate("Driver;Car", {DbValue(Driver), DbValue(Row.Car)}))
      T.Edit();
    else
      T.Insert();
    for (size_t I = 0; I < Values.size(); ++I) T.Set(kFields[I], Values[I]);
    T.Post();
    // Remembered only after the post has succeeded.
    FWritten[Key] = Values;
    return true;
  } catch (const DbError&) {
    // Leaves edit mode so that the next row can be written; forgetting the key makes the next
    // Write try this row again.
    if (T.State() == DbState::Edit || T.State() == DbState::Insert) T.Cancel();
    FWritten.erase(Key);
    return false;
  }
}

// ---- Texts and looks -------------------------------------------------------------

std::string CalculatingCaption(const std::string& Car, const std::string& Driver) {
  return std::string(kCalculatingCaption) + " Car#" + Car + " - " + Driver;
}

std::string UpdateCarListCaption(bool Docked, const std::string& EventName, const std::string& TrackName,
                                 const std::string& SessionCode, double ElapsedSeconds) {
  if (Docked) return kUpdateCarListCaption;
  return std::string(kUpdateCarListCaption) + " [" + EventName + "-" + TrackName + " " + SessionCode + " at " +
         FormatSeconds(ElapsedSeconds, true, 3) + "]";
}

std::optional<std::string> DriverPerformanceColumnSample(const std::string& Field, size_t RatingMenuItems) {
  if (Field == "Car" || Field == "Laps" || Field == "GL") return "000";
  if (Field == "P") return "XX";
  if (Field == "Driver") return "XXXXXXXXXXXXXXXX";
  // The rating column is hidden while the menu has fewer than two items.
  if (Field == "Rating") return RatingMenuItems < 2 ? std::nullopt : std::optional<std::string>("COMPLETED");
  if (Field == "Class") return "XXXXX";
  return "00:00:00.000";
}

int32_t DriverPerformanceBrightness(TColor Color) {
  const int32_t R = static_cast<int32_t>(Color & 0xFF);
  const int32_t G = static_cast<int32_t>((Color >> 8) & 0xFF);
  const int32_t B = static_cast<int32_t>((Color >> 16) & 0xFF);
  // Green weighs double: white gives 255, pure green 127, and pure red or blue 63.
  return (R + 2 * G + B) / 4;
}

TDriverPerformanceLook DriverPerformanceCellLook(const TDriverPerformanceLookSettings& S, const std::string& Field,
                                                 TDriverPerformanceKind Kind, const DbValue& Value, int RecNo,
                                                 const TDriverPerformanceCar& Car) {
  TDriverPerformanceLook L;
  L.Background = RecNo % 2 == 1 ? S.WindowColor : S.ShadeColor;
  L.TextColor = kPerfBlack;
  if (Car.Known) {
    if (!S.TeamCars.empty() && ("," + S.TeamCars + ",").find("," + Car.Number + ",") != std::string::npos) {
      const std::string First = S.TeamCars.substr(0, S.TeamCars.find(','));
      L.Background = First == Car.Number ? S.TeamCarColor : S.HighlightColor;
    }
    // A car with the default colour and a pen of 0 keeps the striped or team background.
    if (S.CarColorRows && (Car.CarColor != S.DefaultCarColor || Car.PenColor != 0)) {
      L.Background = Car.CarColor;
      L.TextColor = Car.PenColor;
    }
    if (Field == "Class" || Field == "Car" || Field == "Driver") L.Background = Car.ClassColor;
  }
  const int32_t Back = DriverPerformanceBrightness(L.Background);
  // Runs after the last background change. Black text on a brightness of 40 differs by only 40 and
  // turns white; on pure red the difference is 63 and it stays black.
  if (std::abs(Back - DriverPerformanceBrightness(L.TextColor)) < 50) L.TextColor = Back < 50 ? kPerfWhite : kPerfBlack;
  switch (Kind) {
    case TDriverPerformanceKind::Text:
      // The position is the record's number in the current order; Write does not fill this field.
      if (Field == "P") L.Text = std::to_string(RecNo);
      else L.Text = Value.IsNull() ? " " : Value.AsString();
      return L;
    case TDriverPerformanceKind::Integer:
      L.Text = Value.IsNull() ? "" : Value.AsString();
      return L;
    case TDriverPerformanceKind::Float:
      break;
  }
  L.Alignment = TDriverPerformanceAlign::Right;
  L.Indent = 5;
  const double V = Value.IsNull() ? 0 : Value.AsFloat();
  // Null and 0 both leave the cell empty, but it keeps its colours and alignment.
  if (V == 0) return L;
  L.Text = S.ShowMinutes ? FormatSeconds(V, true, S.Decimals) : FormatFixed(V, S.Decimals);
  return L;
}
