/*
 * Produces the stint report: it selects the cars, turns each car's stint list into rows, loads the
 * rows into an in-memory table and works out how a cell of it looks. Rows hold seconds, while
 * stints and the drive time limits are in time units, so the time factor enters at each
 * conversion. A stint without an end is measured up to the session's elapsed time. Building rows
 * also stores missing times of day in the car's stints, so the caller must be allowed to change
 * the car.
 */
#include "windows/stints/core/StintReport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/DriverRecords.h"

namespace {

constexpr double kDayUnits = 86400000.0;

// Blanks around items and empty items are dropped: "12, ,7" gives "12" and "7".
std::vector<std::string> SplitList(const std::string& List) {
  std::vector<std::string> Out;
  size_t From = 0;
  // Equality is allowed because From equals the size after a trailing comma; the last item is then
  // empty and skipped.
  while (From <= List.size()) {
    const size_t Comma = List.find(',', From);
    const std::string Item = Trim(List.substr(From, Comma == std::string::npos ? std::string::npos : Comma - From));
    if (!Item.empty()) Out.push_back(Item);
    if (Comma == std::string::npos) break;
    From = Comma + 1;
  }
  return Out;
}

// A time of day as "hh:mm:ss.zzz" (a day fraction).
std::string ClockText(double Days) {
  // The whole days are the date and fall away: 0.5 gives 43200000 ms, shown as "12:00:00.000".
  const int64_t Ms = RoundHalfEven(std::fmod(Days, 1.0) * kDayUnits);
  char B[32];
  std::snprintf(B, sizeof B, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(Ms / 3600000),
                static_cast<long long>(Ms / 60000 % 60), static_cast<long long>(Ms / 1000 % 60),
                static_cast<long long>(Ms % 1000));
  return B;
}

}  // namespace

// A given list is returned as typed, without a look at Cars. With IncludeAll, numbers beginning
// with "E" or "SC" and cars without a class are left out.
std::vector<std::string> StintReportCars(const ArrayOfCompetitors& Cars, bool IncludeAll, const std::string& CarList) {
  if (!IncludeAll) return SplitList(CarList);
  std::vector<std::string> Out;
  for (const TCompetitorInfo& C : Cars)
    if (C.Number.rfind("E", 0) != 0 && C.Number.rfind("SC", 0) != 0 && !C.ClassName.empty()) Out.push_back(C.Number);
  return Out;
}

std::string StintReportCarList(bool IncludeFollowCars, const std::string& TeamCars, const std::string& TeamCar) {
  return IncludeFollowCars ? TeamCars : TeamCar;
}

// Gives one row per start lap, in list order. Car is not const because times of day still at 0 are
// filled in on its stints.
std::vector<TStintReportRow> StintReportRowsOf(TCompetitorInfo& Car, const TStintReportSession& S,
                                               int32_t DriveTimeWindow) {
  const double TF = S.TimeFactor > 0 ? S.TimeFactor : 1;
  // Time units in a second; dividing by it gives the seconds of the rows.
  const double Units = 1000.0 * TF;
  const double W = DriveTimeWindow;
  std::vector<TStintReportRow> Rows;
  std::map<int32_t, size_t> ByLap;
  std::vector<TStint>& Stints = Car.Stints;
  for (size_t J = 0; J < Stints.size(); ++J) {
    TStint& St = Stints[J];
    const bool Last = J + 1 == Stints.size();
    TStintReportRow R;
    // The table's Car field holds 4 characters.
    R.Car = Car.Number.substr(0, 4);
    R.Driver = St.DriverName;
    R.LapIn = St.StartLap;
    R.LapOut = St.EndLap;
    R.ElapsedIn = St.StartTime / Units;
    R.ElapsedOut = St.EndTime / Units;
    double End = 0;
    if (R.ElapsedOut > 0) {
      R.Duration = (St.EndTime - St.StartTime) / Units;
      End = St.EndTime;
    } else {
      R.Duration = S.ElapsedSeconds - St.StartTime / Units;
      // The running stint's end in time units, as the window below is measured in units back from
      // End.
      End = static_cast<double>(RoundHalfEven(S.ElapsedSeconds * Units));
    }
    if (W > 0) {
      // The window is the stretch of length W that closes at this stint's end. The stint's own
      // part can be no longer than the window.
      double In = std::min(R.Duration, W / Units);
      size_t I = J;
      // Steps back over the stints that began inside the window and adds those of the same driver;
      // the others are passed but not added. Afterwards I - 1 is the first stint that began at or
      // before the window's start.
      while (I > 0 && End - Stints[I - 1].StartTime < W) {
        --I;
        if (Stints[I].DriverName == St.DriverName) In += (Stints[I].EndTime - Stints[I].StartTime) / Units;
      }
      // The stint over the window's start counts its part inside.
      if (I > 0) {
        const TStint& P = Stints[I - 1];
        if (P.StartTime <= End - W && End - P.EndTime < W && P.DriverName == St.DriverName)
          In += (P.EndTime - (End - W)) / Units;
      }
      R.TimeInWindow = In;
    }
    // Zero means not set yet. The value is kept in the stint, so a later call does not work it out
    // again.
    if (St.StartTOD == 0) St.StartTOD = (S.StartTime + static_cast<double>(St.StartTime)) / kDayUnits / TF;
    if (St.EndTime > 0 && St.EndTOD == 0) St.EndTOD = (S.StartTime + static_cast<double>(St.EndTime)) / kDayUnits / TF;
    R.TodIn = St.StartTOD;
    // A running stint has no time of day out, except the last one while the track status begins
    // with "C" or "K", which takes the car's own.
    if (St.EndTOD > 0) R.TodOut = St.EndTOD;
    else if (Last && !S.TrackStatus.empty() && (S.TrackStatus[0] == 'C' || S.TrackStatus[0] == 'K'))
      R.TodOut = static_cast<double>(Car.TOD) / kDayUnits / TF;
    R.InRank = St.StartRank;
    // Without a stored rank only the last stint can use the car's present one; for an earlier
    // stint the field stays empty.
    if (St.EndRank >= 1) R.OutRank = St.EndRank;
    else if (Last) R.OutRank = Car.Rank;
    // An ended stint counts both its first and its last lap: laps 10 to 14 are 5. A running one
    // leaves out the current lap: from lap 10 with current lap 14 it has 4.
    if (St.EndLap >= 1) R.Laps = St.EndLap - St.StartLap + 1;
    else if (Last) R.Laps = Car.CurrentLap - St.StartLap;
    R.Average = St.AverageLapTime;
    R.GL = St.GreenLaps;
    R.GLapTime = St.GreenLapTime;
    R.YL = St.YellowLaps;
    R.YLapTime = St.YellowLapTime;
    R.FL = St.FastLap;
    R.FLapTime = St.FastLapTime;
    // When two stints share a start lap, the later one replaces the earlier row in its place.
    if (const auto It = ByLap.find(R.LapIn); It != ByLap.end()) {
      Rows[It->second] = std::move(R);
    } else {
      ByLap[R.LapIn] = Rows.size();
      Rows.push_back(std::move(R));
    }
  }
  return Rows;
}

// Only the database is opened here; the table comes with Create or the first Fill.
TStintReportTable::TStintReportTable(std::string Name) : FDb("Stint", ":memory:"), FName(std::move(Name)) {
  FDb.Open();
  FDb.Execute("PRAGMA temp_store = MEMORY");
}

TStintReportTable::~TStintReportTable() { Drop(); }

bool TStintReportTable::Create() {
  if (FTable) return false;
  auto T = std::make_unique<DbTable>(&FDb, FName);
  T->SetInMemory(true);
  T->AddFieldDef("Car", DbFieldType::Text, 4);
  T->AddFieldDef("Driver", DbFieldType::Text, 80);
  T->AddFieldDef("TOD_IN", DbFieldType::DateTime);
  T->AddFieldDef("TOD_OUT", DbFieldType::DateTime);
  T->AddFieldDef("Elapsed_IN", DbFieldType::Float);
  T->AddFieldDef("Elapsed_OUT", DbFieldType::Float);
  for (const char* F : {"Lap_IN", "Lap_OUT", "InRank", "OutRank", "Laps"}) T->AddFieldDef(F, DbFieldType::Int32);
  T->AddFieldDef("Average", DbFieldType::Float);
  T->AddFieldDef("GL", DbFieldType::Int32);
  T->AddFieldDef("GLapTime", DbFieldType::Float);
  T->AddFieldDef("YL", DbFieldType::Int32);
  T->AddFieldDef("YLapTime", DbFieldType::Float);
  T->AddFieldDef("FL", DbFieldType::Int32);
  T->AddFieldDef("FLapTime", DbFieldType::Float);
  T->AddFieldDef("Duration", DbFieldType::Float);
  T->AddFieldDef("TimeInWindow", DbFieldType::Float);
  T->AddIndexDef(MakeIndexDef("Driver", "Driver"));
  T->AddIndexDef(MakeIndexDef("Lap", "Lap_IN"));
  T->AddIndexDef(MakeIndexDef("ElapsedTime", "Elapsed_IN"));
  T->AddIndexDef(MakeIndexDef("TOD", "TOD_IN"));
  T->CreateTable();
  // Chosen before opening, so the rows are read in order of start lap.
  T->SetIndexName("Lap");
  T->Open();
  // Handed over last: if a step above throws, FTable stays empty and Create can be tried again.
  FTable = std::move(T);
  return true;
}

// Also runs from the destructor, so database errors end here. The table object is released either
// way, and the next Create starts afresh.
void TStintReportTable::Drop() {
  if (!FTable) return;
  try {
    FTable->Close();
    if (FTable->Exists()) FTable->DeleteTable();
  } catch (const DbError&) {
  }
  FTable.reset();
}

// Replaces the whole content. The filter is left switched off, so a caller that wants one must set
// it again afterwards.
void TStintReportTable::Fill(const std::vector<TStintReportRow>& Rows) {
  Create();
  DbTable& T = *FTable;
  T.SetFiltered(false);
  T.EmptyTable();
  DbTransaction Transaction(FDb);
  for (const TStintReportRow& R : Rows) {
    T.Insert();
    T.Set("Car", R.Car);
    T.Set("Driver", R.Driver);
    T.Set("TOD_IN", R.TodIn);
    // An absent value is not set, which keeps it apart from a real 0.
    if (R.TodOut) T.Set("TOD_OUT", *R.TodOut);
    T.Set("Elapsed_IN", R.ElapsedIn);
    T.Set("Elapsed_OUT", R.ElapsedOut);
    T.Set("Lap_IN", R.LapIn);
    T.Set("Lap_OUT", R.LapOut);
    T.Set("InRank", R.InRank);
    if (R.OutRank) T.Set("OutRank", *R.OutRank);
    if (R.Laps) T.Set("Laps", *R.Laps);
    T.Set("Average", R.Average);
    T.Set("GL", R.GL);
    T.Set("GLapTime", R.GLapTime);
    T.Set("YL", R.YL);
    T.Set("YLapTime", R.YLapTime);
    T.Set("FL", R.FL);
    T.Set("FLapTime", R.FLapTime);
    T.Set("Duration", R.Duration);
    T.Set("TimeInWindow", R.TimeInWindow);
    T.Post();
  }
  Transaction.Commit();
  // Reads the rows anew once they are committed, then puts the cursor on the first.
  T.Refresh();
  T.First();
}

// The background is built in layers, each covering the one before: row stripe, team car, class
// colour for Car and Driver, then the drive time warning. The text colour is chosen against the
// result.
TStintReportLook StintReportCellLook(const TStintReportLookSettings& S, const std::string& Field, TStintReportKind Kind,
                                     const DbValue& Value, int RecNo, const TStintReportRowCar& Car) {
  TStintReportLook L;
  L.Background = RecNo % 2 == 0 ? S.ShadeColor : S.WindowColor;
  if (Car.Known) {
    // The commas on both sides make it a match of whole numbers: car 1 is not found in ",12,7,".
    // The list must have no blanks around its commas.
    if (!S.TeamCars.empty() && ("," + S.TeamCars + ",").find("," + Car.Number + ",") != std::string::npos) {
      const std::string First = S.TeamCars.substr(0, S.TeamCars.find(','));
      L.Background = First == Car.Number ? S.TeamCarColor : S.HighlightColor;
    }
    if (Field == "Car" || Field == "Driver") L.Background = Car.ClassColor;
  }
  const double TF = S.TimeFactor > 0 ? S.TimeFactor : 1;
  // The cell holds seconds and the limit time units: 14400000 at factor 1 marks values above
  // 14400, not 14400 itself.
  if (Field == "TimeInWindow" && Kind == TStintReportKind::Float && S.DriveTimeWindow > 0 && S.DriveTimeMax > 0 &&
      !Value.IsNull() && Value.AsFloat() > S.DriveTimeMax / 1000.0 / TF)
    L.Background = 0x000000FF;
  L.TextColor = ContrastColor(L.Background, L.TextColor);
  switch (Kind) {
    case TStintReportKind::Text: {
      const std::string T = Value.IsNull() ? std::string() : Value.AsString();
      L.Text = T.empty() ? " " : T;
      // A text that is exactly one of these letters overrides the colours set so far. K and R
      // bring their own text colour, since the contrast was worked out for the earlier background.
      if (T == "G") L.Background = 0x0000FF00;
      else if (T == "K") L.Background = 0, L.TextColor = 0x00FFFFFF;
      else if (T == "P") L.TextColor = 0x000000FF;
      else if (T == "R") L.Background = 0x000000FF, L.TextColor = 0x00FFFFFF;
      else if (T == "Y") L.Background = 0x0000FFFF;
      return L;
    }
    case TStintReportKind::Integer:
      L.Text = Value.IsNull() ? "" : Value.AsString();
      return L;
    case TStintReportKind::DateTime:
      L.Text = !Value.IsNull() && Value.AsFloat() > 0 ? ClockText(Value.AsFloat()) : "";
      return L;
    case TStintReportKind::Float:
      break;
  }
  L.Right = true;
  // Null and 0 both leave the cell empty, but already aligned to the right.
  if (Value.IsNull() || Value.AsFloat() == 0) return L;
  L.Text = S.ShowMinutes ? FormatSeconds(Value.AsFloat(), true, S.Decimals) : FormatFixed(Value.AsFloat(), S.Decimals);
  return L;
}
