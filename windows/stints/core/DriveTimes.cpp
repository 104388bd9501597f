/*
 * Turns the rows of the Stints table into driving-time figures per driver and keeps them as rows
 * of an in-memory report table. The rows come sorted by driver from the query or its cache, and
 * the grouping relies on that order, cutting them into runs of neighbours. RefreshDriveTimes walks
 * the runs: it sizes the table first, asks the caller's lookup for limits and rating, computes the
 * figures and writes the row. The status stored by an earlier refresh is read back before the new
 * row replaces it, so the table is input as well as output. Stint times are stored in units of
 * 1000 × TimeFactor per second; the report holds seconds.
 */
#include "windows/stints/core/DriveTimes.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "common/Numeric.h"
#include "platform/db/DbQuery.h"

namespace {

// The session clock from which a running stint's time can no longer be
// added (the clock's int32 millisecond range).
constexpr double kClockLimitSeconds = 2147483.647;

std::optional<std::string> TextOf(const DbValue& V) {
  if (V.IsNull()) return std::nullopt;
  return V.AsString();
}

// Rounds first and clamps before the cast, so a value beyond the int32 range ends at the nearer
// limit instead of wrapping.
int32_t ToInt32(double V) {
  const int64_t R = RoundHalfEven(V);
  return static_cast<int32_t>(std::clamp<int64_t>(R, INT32_MIN, INT32_MAX));
}

std::string StintField(int32_t N, const char* Side) { return "Stint_" + std::to_string(N) + "_" + Side; }

}  // namespace

// Three cars give "WHERE Number IN (?1, ?2, ?3)"; a count of zero leaves the condition out and
// selects every car. Reverse turns round StartTime alone, so a driver's rows stay together for
// DriverGroups either way.
std::string StintsQueryText(size_t CarCount, bool ByCar, bool Reverse) {
  std::string Sql = "SELECT Number, DriverName, Class, Status, StartTime, EndTime FROM \"Stints\"";
  for (size_t I = 0; I < CarCount; ++I) Sql += (I == 0 ? " WHERE Number IN (?" : ", ?") + std::to_string(I + 1);
  if (CarCount > 0) Sql += ")";
  Sql += ByCar ? " ORDER BY DriverName ASC, Number ASC, StartTime " : " ORDER BY DriverName ASC, StartTime ";
  Sql += Reverse ? "DESC" : "ASC";
  return Sql;
}

std::vector<TStintsRow> ReadStintsRows(DbDatabase& Database, const std::vector<std::string>& Cars, bool ByCar,
                                       bool Reverse) {
  std::vector<DbValue> Numbers;
  for (const std::string& C : Cars)
    if (!C.empty()) Numbers.emplace_back(C);
  std::vector<TStintsRow> Rows;
  // Must return before the query: with no car left the text would have no WHERE and would read the
  // stints of all cars.
  if (Numbers.empty()) return Rows;
  DbQuery Query(&Database, StintsQueryText(Numbers.size(), ByCar, Reverse));
  Query.SetParams(Numbers);
  // Null stays apart from zero here, because a missing EndTime marks an open stint while 0 is a
  // valid time.
  const auto Text = [](const DbRowView& V, int I) -> std::optional<std::string> {
    if (V.IsNull(I)) return std::nullopt;
    return V.Field(I).AsString();
  };
  const auto Int = [](const DbRowView& V, int I) -> std::optional<int64_t> {
    if (V.IsNull(I)) return std::nullopt;
    return V.Field(I).AsInt64();
  };
  Query.ForEachRow([&](const DbRowView& V) {
    TStintsRow R;
    R.Number = V.IsNull(0) ? std::string() : V.Field(0).AsString();
    R.DriverName = Text(V, 1);
    R.Class = Text(V, 2);
    R.Status = Text(V, 3);
    R.StartTime = Int(V, 4);
    R.EndTime = Int(V, 5);
    Rows.push_back(std::move(R));
  });
  return Rows;
}

// The result refers to the cache's own rows, which a later call with other arguments or changed
// data replaces. The car list is compared in order, so the same cars in another order are read
// again.
const std::vector<TStintsRow>& TStintsRowsCache::Read(DbDatabase& Database, const std::vector<std::string>& Cars,
                                                      bool ByCar, bool Reverse) {
  const uint64_t Stamp = Database.ChangeStamp("main.stints");
  if (FValid && FDatabase == &Database && FStamp == Stamp && FGeneration == Database.Generation() && FCars == Cars &&
      FByCar == ByCar && FReverse == Reverse)
    return FRows;
  // Cleared before reading, so that if the read throws, the next call cannot take the old rows for
  // a match.
  FValid = false;
  FRows = ReadStintsRows(Database, Cars, ByCar, Reverse);
  ++FReads;
  FDatabase = &Database;
  FStamp = Stamp;
  FGeneration = Database.Generation();
  FCars = Cars;
  FByCar = ByCar;
  FReverse = Reverse;
  FValid = true;
  return FRows;
}

// Gives half-open index ranges: drivers A, A, null, B yield (0,2) and (3,4). Rows without a driver
// belong to no group. Without ByCar a driver's stints in several cars form one group, and the
// first row then supplies the car number.
std::vector<std::pair<size_t, size_t>> DriverGroups(const std::vector<TStintsRow>& Rows, bool ByCar) {
  std::vector<std::pair<size_t, size_t>> Groups;
  size_t I = 0;
  while (I < Rows.size()) {
    if (!Rows[I].DriverName) {
      ++I;
      continue;
    }
    size_t J = I + 1;
    while (J < Rows.size() && Rows[J].DriverName == Rows[I].DriverName && (!ByCar || Rows[J].Number == Rows[I].Number))
      ++J;
    Groups.emplace_back(I, J);
    I = J;
  }
  return Groups;
}

// The rule needs both limits set and a session longer than the window; a 24 h session with a 6 h
// window qualifies, a 6 h session does not.
bool WindowRuleApplies(const TDriveTimesWalk& W) {
  const double L = W.SessionSeconds * 1000.0 * W.TimeFactor;
  return W.DriveTimeWindow > 0 && W.DriveTimeMax > 0 && L > W.DriveTimeWindow;
}

// Expects the rows of one driver, sorted by start in the direction W.Reverse tells. PriorStatus
// stands until a row brings a status of its own.
TDriverTimes ComputeDriverTimes(std::span<const TStintsRow> Group, const TDriveTimesWalk& W, int32_t MaxTime,
                                int32_t MinTime, const std::optional<std::string>& PriorStatus) {
  TDriverTimes T;
  if (Group.empty()) return T;
  const double TF = W.TimeFactor > 0 ? W.TimeFactor : 1;
  const double Units = 1000.0 * TF;
  const double Now = W.ElapsedSeconds * Units;
  const double L = W.SessionSeconds * Units;
  const double Win = W.DriveTimeWindow;
  const double M = W.DriveTimeMax;
  const bool Rule = WindowRuleApplies(W);
  const bool ClockUsable = W.ElapsedSeconds < kClockLimitSeconds;
  T.Car = Group.front().Number;
  T.Driver = Group.front().DriverName.value_or("");
  T.Status = PriorStatus;
  for (const TStintsRow& R : Group)
    if (R.Class) T.Class = R.Class;
  int64_t Total = 0;
  int64_t S = 0, U = 0, Rw = 0;
  // The latest stint first: its status is the driver's.
  if (W.Reverse) {
    // A running stint has no end, so the loop below adds nothing for it to Total; its time up to
    // now is added here once. Started at 3,600,000 with now at 5,400,000, it adds 1,800,000.
    // Without a usable start, or with an end already set, the driver counts as completed.
    const TStintsRow& First = Group.front();
    if (First.Status) T.Status = First.Status;
    if (T.Status == "RUNNING") {
      if (First.StartTime && *First.StartTime > -1 && !First.EndTime && ClockUsable)
        Total += RoundHalfEven(Now) - *First.StartTime;
      else
        T.Status = "COMPLETED!";
    }
  }
  // Ws is where the window ending now begins, F where the window ending with the session begins.
  // With a 6 h window in a 24 h session at 20 h, Ws is 14 h and F is 18 h. Ws is negative early in
  // the session.
  const double Ws = Now - Win;
  const double F = L - Win;
  for (const TStintsRow& R : Group) {
    std::pair<std::optional<double>, std::optional<double>> Columns;
    int64_t Open = -1;
    if (R.StartTime) {
      Columns.first = static_cast<double>(*R.StartTime) / Units;
      Open = *R.StartTime;
    }
    if (R.EndTime) {
      Columns.second = static_cast<double>(*R.EndTime) / Units;
      // A row without a start adds nothing to any sum.
      if (R.StartTime) Total += *R.EndTime - *R.StartTime;
      Open = -1;
    } else if ((!R.Status || *R.Status != "RUNNING") && W.Floating) {
      T.MissingEnd = true;
    }
    T.Stints.push_back(Columns);
    if (Rule && R.StartTime) {
      const double Start = static_cast<double>(*R.StartTime);
      // S takes the part of an ended stint after Ws, U takes just stints begun after Ws. With Ws
      // at 4 h, a stint from 3 h to 5 h adds 1 h to S and nothing to U; one from 7 h to 8 h adds 1
      // h to both.
      if (Start <= Ws && R.EndTime && static_cast<double>(*R.EndTime) > Ws) {
        S += ToInt32(static_cast<double>(*R.EndTime) - std::max(Ws, 0.0));
      } else if (Start > Ws) {
        const int64_t Part = R.EndTime ? *R.EndTime - *R.StartTime : ToInt32(Now - Start);
        S += Part;
        U += Part;
      }
      // Rw gathers the driving inside the session's final window, so it stays 0 until now reaches
      // F. With F at 18 h, a stint from 17 h to 19 h counts 1 h.
      if (Now >= F) {
        const int64_t FT = Trunc(F);
        if (Start <= F) {
          if (!R.EndTime) Rw += Trunc(Now) - FT;
          else if (static_cast<double>(*R.EndTime) > F) Rw += *R.EndTime - FT;
        } else {
          if (!R.EndTime) Rw += Trunc(Now) - *R.StartTime;
          else if (static_cast<double>(*R.EndTime) > F) Rw += *R.EndTime - *R.StartTime;
        }
      }
    }
    // In ascending order the latest status is known last, so it is taken over row by row. Open
    // must already be settled above: -1 means the stint has ended or never had a start, which
    // turns "RUNNING" into completed.
    if (!W.Reverse) {
      if (R.Status) T.Status = R.Status;
      if (T.Status == "RUNNING") {
        if (Open <= -1) T.Status = "COMPLETED!";
        else if (ClockUsable) Total += RoundHalfEven(Now) - Open;
        else T.Status = "COMPLETED!";
      }
    }
  }
  T.Total = Total;
  T.S = static_cast<int32_t>(std::clamp<int64_t>(S, INT32_MIN, INT32_MAX));
  T.U = static_cast<int32_t>(std::clamp<int64_t>(U, INT32_MIN, INT32_MAX));
  T.R = static_cast<int32_t>(std::clamp<int64_t>(Rw, INT32_MIN, INT32_MAX));
  // The projection: the session time up to which the driver can drive on
  // from now and stay within the maximum in the window that ends there.
  if (W.Project && Rule) {
    const int64_t RoundNow = RoundHalfEven(Now);
    // Example with M 4 h, a 6 h window, now 10 h, stints 3–5 h and 7–8 h, driver not running: S is
    // 2 h, so P starts at 12 h. The window then begins at 6 h and holds 1 h plus 2 h of assumed
    // driving, so P moves to 13 h. The next pass drops the second stint and moves P to 14 h, which
    // is now + M and ends the loop.
    int64_t P = RoundHalfEven(Now + M - T.S);
    int64_t V = 0;
    // Each pass frees the time of the stints that left the window; a pass
    // that frees nothing ends it, so the passes are at most the stints + 1.
    for (size_t Pass = 0; Pass <= Group.size() + 1 && V < M && Now + M > static_cast<double>(P); ++Pass) {
      V = 0;
      for (const TStintsRow& R : Group) {
        if (!R.StartTime || static_cast<double>(*R.StartTime) <= static_cast<double>(P) - Win) continue;
        V += R.EndTime ? *R.EndTime - *R.StartTime : P - *R.StartTime;
      }
      // A driver who is not running is assumed to start now; for a running one the open stint
      // already reaches to P.
      if (T.Status != "RUNNING") V += P - RoundNow;
      P += std::max<int64_t>(0, static_cast<int64_t>(M) - V);
    }
    // V changes meaning here: it becomes M less the time the driver can go on, so that M - T.V
    // below gives that time. In the example it is 0, leaving the full 4 h.
    V = std::max<int64_t>(0, static_cast<int64_t>(M) - (P - RoundNow));
    T.V = static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  }
  T.TotalTime = static_cast<double>(Total) / Units;
  T.TimeToMax = (static_cast<double>(MaxTime) - static_cast<double>(Total)) / Units;
  T.TimeToMin = (static_cast<double>(MinTime) - static_cast<double>(Total)) / Units;
  if (Rule) {
    // The session time from which driving through to the end just uses up the maximum. For 24 h, M
    // 4 h and 1 h already in the final window, it is 86400 - 10800 = 75600 s, or 21 h.
    T.LastStint = W.SessionSeconds - (M - T.R) / Units;
    if (W.Project) T.TimeInWindow = (M - T.V) / Units;
    else if (T.S > M) T.TimeInWindow = (M - T.S) / Units;
    else T.TimeInWindow = (M - T.U) / Units;
  } else {
    T.TimeInWindow = 0;
  }
  return T;
}

TDriveTimesTable::TDriveTimesTable(int32_t Tag) : Tag(Tag), FDb("Stint", ":memory:") {
  FDb.Open();
  FDb.Execute("PRAGMA temp_store = MEMORY");
  FName = "Stint" + std::to_string(::getpid()) + std::to_string(Tag);
}

TDriveTimesTable::~TDriveTimesTable() { Drop(); }

// Returns true only when it made a table; an existing one is left as it is, so a changed
// MaxStintID takes effect only after Drop.
bool TDriveTimesTable::Create() {
  if (FTable) return false;
  auto T = std::make_unique<DbTable>(&FDb, FName);
  T->SetInMemory(true);
  T->AddFieldDef("Car", DbFieldType::Text, 4);
  T->AddFieldDef("Driver", DbFieldType::Text, 50);
  T->AddFieldDef("Class", DbFieldType::Text, 20);
  T->AddFieldDef("Rating", DbFieldType::Text, 10);
  for (const char* F : {"TotalTime", "TimeToMax", "TimeToMin", "TimeInWindow", "LastStint"})
    T->AddFieldDef(F, DbFieldType::Float);
  for (int32_t N = 1; N <= std::max(MaxStintID, 1); ++N) {
    T->AddFieldDef(StintField(N, "In"), DbFieldType::Float);
    T->AddFieldDef(StintField(N, "Out"), DbFieldType::Float);
  }
  T->AddFieldDef("Status", DbFieldType::Text, 10);
  for (const char* I : {"Car", "Driver", "TotalTime"}) T->AddIndexDef(MakeIndexDef(I, I));
  T->CreateTable();
  T->SetIndexName("Driver");
  T->Open();
  FTable = std::move(T);
  FWritten.clear();
  FStintFields.clear();
  for (int32_t N = 1; N <= std::max(MaxStintID, 1); ++N) {
    FStintFields.push_back(StintField(N, "In"));
    FStintFields.push_back(StintField(N, "Out"));
  }
  return true;
}

void TDriveTimesTable::Drop() {
  // The remembered rows mirror the table and must go with it, or Write would skip rows that the
  // next table lacks.
  FWritten.clear();
  if (!FTable) return;
  try {
    FTable->Close();
    if (FTable->Exists()) FTable->DeleteTable();
  } catch (const DbError&) {
  }
  FTable.reset();
}

std::optional<std::string> TDriveTimesTable::StatusOf(const std::string& Driver, const std::string& Car, bool ByCar) {
  if (!FTable) return std::nullopt;
  // The separator keeps driver and car apart in the key, so that "AB" with "1" differs from "A"
  // with "B1".
  if (const auto It = FWritten.find(ByCar ? Driver + '\x1f' + Car : Driver); It != FWritten.end())
    return TextOf(It->second.back().second);
  const DbValue V = ByCar ? FTable->Lookup("Driver;Car", {Driver, Car}, "Status")
                          : FTable->Lookup("Driver", {Driver}, "Status");
  return TextOf(V);
}

// Returns true when the row holds the values, even if nothing had to be written, and false without
// a table or after a database error.
bool TDriveTimesTable::Write(const TDriverTimes& Times, const std::string& Rating, bool ByCar) {
  if (!FTable) return false;
  DbTable& T = *FTable;
  // The values the row takes, by field.
  std::vector<std::pair<std::string, DbValue>> Values = {
      {"Car", Times.Car},
      {"Driver", Times.Driver},
      {"Rating", Rating},
      {"TotalTime", Times.TotalTime},
      {"TimeToMax", Times.TimeToMax},
      {"TimeToMin", Times.TimeToMin},
      {"TimeInWindow", Times.TimeInWindow},
  };
  if (Times.Class) Values.emplace_back("Class", *Times.Class);
  if (Times.LastStint) Values.emplace_back("LastStint", *Times.LastStint);
  // Stints beyond the table's pairs are left out; RefreshDriveTimes widens the table beforehand so
  // that they fit.
  for (size_t I = 0; I < Times.Stints.size() && 2 * I + 1 < FStintFields.size(); ++I) {
    if (Times.Stints[I].first) Values.emplace_back(FStintFields[2 * I], *Times.Stints[I].first);
    if (Times.Stints[I].second) Values.emplace_back(FStintFields[2 * I + 1], *Times.Stints[I].second);
  }
  Values.emplace_back("Status", Times.Status ? DbValue(*Times.Status) : DbValue());
  // The status last: StatusOf reads it there.
  const std::string Key = ByCar ? Times.Driver + '\x1f' + Times.Car : Times.Driver;
  if (const auto It = FWritten.find(Key); It != FWritten.end() && It->second == Values) return true;
  try {
    const bool Found = ByCar ? T.Locate("Driver;Car", {Times.Driver, Times.Car}) : T.Locate("Driver", {Times.Driver});
    if (Found) {
      bool Same = true;
      for (const auto& [Field, V] : Values)
        if (T.Get(Field) != V) {
          Same = false;
          break;
        }
      if (Same) return true;
      T.Edit();
    } else {
      T.Insert();
      // A new row starts with -1 in every stint field, which tells an unused pair from a stint
      // that began at 0.
      for (const std::string& F : FStintFields) T.Set(F, -1.0);
    }
    for (const auto& [Field, V] : Values) T.Set(Field, V);
    T.Post();
    if (Rating.size() > LongestRating.size()) LongestRating = Rating;
    // Remembered only after Post succeeded, so a failed write is tried again on the next refresh.
    FWritten[Key] = std::move(Values);
    return true;
  } catch (const DbError&) {
    if (T.State() == DbState::Edit || T.State() == DbState::Insert) T.Cancel();
    return false;
  }
}

// MaxTime and MinTime belong to the caller: limits found for a car overwrite them and stay in
// force for later groups that bring none. A lookup that throws ends the refresh, with the rows
// written so far kept.
TDriveTimesResult RefreshDriveTimes(TDriveTimesTable& Table, const std::vector<TStintsRow>& Rows,
                                    const TDriveTimesWalk& Walk, const TDriveTimesLookup& Lookup, int32_t& MaxTime,
                                    int32_t& MinTime) {
  TDriveTimesResult Result;
  const auto Groups = DriverGroups(Rows, Walk.ByCar);
  // The stint columns first: a driver with more stints than the table has
  // pairs makes the table anew, once, with as many pairs as the most.
  int32_t Most = 0;
  for (const auto& [First, Last] : Groups) Most = std::max(Most, static_cast<int32_t>(Last - First));
  // Drop has to come before Create, which does nothing while a table exists. With 3 pairs and a
  // driver of 5 stints, the table is remade with 5; it is not narrowed again here.
  if (Most > Table.MaxStintID) {
    Table.MaxStintID = Most;
    Table.Drop();
    Result.Grew = true;
  }
  Result.Made = Table.Create();
  for (const auto& [First, Last] : Groups) {
    const std::span<const TStintsRow> Group(Rows.data() + First, Last - First);
    const std::string Driver = *Group.front().DriverName;
    const std::string Number = Group.front().Number;
    TDriverCar Car;
    bool Shown = true;
    try {
      if (Lookup.Car) Car = Lookup.Car(Number, Driver);
      if (Car.Limits) {
        MaxTime = Car.Limits->first;
        MinTime = Car.Limits->second;
      }
      if (Lookup.RatingShown) Shown = Lookup.RatingShown(Car.Rating);
    } catch (const std::exception&) {
      Result.Caption = kRefreshErrorCaption;
      return Result;
    }
    if (!Walk.ShowAllCars && !Shown) continue;
    const TDriverTimes Times =
        ComputeDriverTimes(Group, Walk, MaxTime, MinTime, Table.StatusOf(Driver, Number, Walk.ByCar));
    if (Times.MissingEnd) Result.Caption = kMissingEndCaption;
    if (Table.Write(Times, Car.Rating, Walk.ByCar)) ++Result.Rows;
  }
  return Result;
}

// Keeps a car, in the given order, while the time none of its rows cover is at most a tenth of the
// whole session, not of the elapsed time. In a 86400 s session at 36000 s, 30000 s driven leaves
// 6000 and stays under 8640; 27000 s leaves 9000 and drops the car. The scan moves the report's
// cursor.
std::vector<std::string> CarsDrivenNinetyPercent(DbTable& Report, const std::vector<std::string>& Cars,
                                                 double ElapsedSeconds, double SessionSeconds) {
  std::vector<std::string> Kept;
  for (const std::string& Car : Cars) {
    double Sum = 0;
    for (Report.First(); !Report.Eof(); Report.Next()) {
      if (Report.Get("Car").AsString() != Car) continue;
      const DbValue T = Report.Get("TotalTime");
      if (!T.IsNull()) Sum += T.AsFloat();
    }
    if (ElapsedSeconds - Sum > 0.1 * SessionSeconds) continue;
    Kept.push_back(Car);
  }
  return Kept;
}
