#include "windows/graphs/core/LapCharts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/LapOrder.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

namespace {

constexpr uint32_t kYellow = 65535;
constexpr uint32_t kRed = 255;
constexpr int64_t kLongestLap = 3599999;  // a lap of this time or more is no lap
constexpr double kMilesToKm = 1.609344;

DbDatabase* GChartDatabase = nullptr;

void SetAutomatic(TChartAxis& A) { A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true; }

TChartAxis& Bottom(TRefreshContext& C) { return C.Window->Chart().Axis(TAxisSide::Bottom); }

// The point's X and label from a lap's (or a row's) times and number.
struct TPlace {
  double X = 0;
  std::string Label;
};
TPlace PlaceOf(const TChartOptions& M, const TChartUnits& U, int64_t TOD, int64_t Elapsed, int32_t Lap,
               bool EmptyTimeAsLap) {
  if (M.VsTimeOfDay && !(EmptyTimeAsLap && TOD == 0)) return {ChartDays(TOD, U), TimeLabel(M, U, TOD)};
  if (M.VsElapsed && !(EmptyTimeAsLap && Elapsed == 0)) return {ChartDays(Elapsed, U), TimeLabel(M, U, Elapsed)};
  return {static_cast<double>(Lap), std::to_string(Lap)};
}

bool Caution(const std::string& TrackStatus) { return !TrackStatus.empty() && TrackStatus[0] == 'Y'; }

// The columns of a query's rows, each looked up by name once (a lookup by
// name compares every column name of the result).
class TColumns {
 public:
  explicit TColumns(const DbQuery& Query) : Q(Query) {}
  const DbValue& operator()(const char* Name) {
    for (const auto& [N, I] : Known)
      if (std::strcmp(N, Name) == 0) return Q.Field(I);
    const std::vector<std::string>& Names = Q.FieldNames();
    int Index = -1;
    for (size_t I = 0; I < Names.size() && Index < 0; ++I)
      if (Names[I].size() == std::strlen(Name) &&
          std::equal(Names[I].begin(), Names[I].end(), Name, [](char A, char B) {
            return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
          }))
        Index = static_cast<int>(I);
    if (Index < 0) return Q.FieldByName(Name);  // throws, naming the column
    Known.emplace_back(Name, Index);
    return Q.Field(Index);
  }

 private:
  const DbQuery& Q;
  std::vector<std::pair<const char*, int>> Known;
};

int64_t Int(TColumns& R, const char* Name) { return R(Name).AsInt64(); }
std::string Text(TColumns& R, const char* Name) { return R(Name).AsString(); }

// By Driver: one query per refresh, rebound per car; each run of rows of
// one driver becomes a series. Row(Series, Query) adds what the row gives.
// False when the query failed (logged once; the series so far stay).
bool DriverSeries(TRefreshContext& C, DbQuery& Q, const TCompetitorInfo& Car, TSeriesClose LastClose,
                  const TChartUnits& U, const std::function<void(TChartSeries&, TColumns&)>& Row,
                  const std::function<void()>& NewDriver) {
  const TChartOptions M = ReadChartOptions(C.Window->Menus());
  try {
    Q.Close();
    Q.SetParam(1, DbValue(Car.Number));
    Q.Open();
    TColumns R(Q);
    TChartSeries* S = nullptr;
    std::string Driver;
    for (Q.First(); !Q.Eof(); Q.Next()) {
      const std::string RowDriver = Text(R, "Driver");
      if (!S || RowDriver != Driver) {
        if (S) CloseLapSeries(C, *S, TSeriesClose::Driver, U);
        S = &StartCarSeries(C, TSeriesKind::Line, Car, DriverSeriesTitle(M, Car, RowDriver));
        Driver = RowDriver;
        NewDriver();
      }
      Row(*S, R);
    }
    if (S) CloseLapSeries(C, *S, LastClose, U);
    return true;
  } catch (const std::exception& E) {
    DebugLog(std::string("Graph By Driver: the query failed: ") + E.what());
    return false;
  }
}

}  // namespace

// ---- Units and shared pieces ----------------------------------------------------

TChartOptions ReadChartOptions(const IMenuItems& M) {
  TChartOptions O;
  O.GraphSpeed = IsChecked(M, mnu::GraphAsSpeed);
  O.VsTimeOfDay = IsChecked(M, mnu::vsTimeOfDay);
  O.VsElapsed = IsChecked(M, mnu::vsElapsedTime);
  O.ByDriver = IsChecked(M, mnu::ByDriver);
  O.SortByTimes = IsChecked(M, mnu::SortByLapTimes);
  O.MaxLaps = IsChecked(M, mnu::MaxLaps);
  O.LockScale = IsChecked(M, mnu::LockScale);
  O.ExcludeTow = IsChecked(M, mnu::ExcludeTow);
  O.YellowLaps = IsChecked(M, mnu::YellowLaps);
  O.PitStops = IsChecked(M, mnu::PitStops);
  O.DriverName = IsChecked(M, mnu::ChartDriverName);
  O.Make = IsChecked(M, mnu::ChartMake);
  O.IncludeOutOfRange = IsChecked(M, mnu::IncludeOutOfRange);
  return O;
}

TChartUnits CurrentChartUnits() {
  TChartUnits U;
  U.Metric = LiveSession.Metric;
  U.TrackLength = LiveSession.TrackLength;
  U.TimeFactor = std::max<int32_t>(1, LiveSession.TimeFactor);
  U.StartTime = LiveSession.StartTime;
  U.TowThreshold = TowThreshold;
  return U;
}

std::string CarSeriesTitle(const TChartOptions& M, const TCompetitorInfo& Car) {
  std::string T = Car.Number;
  if (M.DriverName) T += "-" + Car.LastName;
  if (M.Make) T += "-" + Car.Engine;
  return T;
}

std::string DriverSeriesTitle(const TChartOptions& M, const TCompetitorInfo& Car, const std::string& Driver) {
  std::string T = Car.Number + "-" + Driver;
  if (M.Make) T += "-" + Car.Engine;
  return T;
}

uint32_t LapPointColor(const TChartOptions& M, bool CautionLap, bool Pit) {
  uint32_t Color = kSeriesColor;
  if (M.YellowLaps && CautionLap) Color = kYellow;
  if (M.PitStops && Pit) Color = kRed;
  return Color;
}

bool ChartsSpeed(const TChartOptions& M, const TChartUnits& U) { return M.GraphSpeed && U.TrackLength > 0; }

double LapValue(const TChartOptions& M, const TChartUnits& U, double Distance, int64_t Time) {
  const double T = static_cast<double>(Time);
  if (ChartsSpeed(M, U) && Time != 0) {
    const double D = U.Metric ? Distance * kMilesToKm : Distance;
    return D / T * 3600000.0 * U.TimeFactor;
  }
  return T / 1000.0 / U.TimeFactor;
}

bool InLeftRange(const TChartOptions& M, const TChartAxis& Left, double Value) {
  if (M.IncludeOutOfRange || Left.Automatic) return true;
  return Value >= Left.Minimum() && Value <= Left.Maximum();
}

std::string FixedSignificant(double Value, int Precision, int Decimals, char Sep) {
  Precision = std::clamp(Precision, 1, 17);
  if (!std::isfinite(Value)) Value = 0;
  char Buffer[64];
  const double Magnitude = std::fabs(Value);
  if (Magnitude >= 1 && std::floor(std::log10(Magnitude)) + 1 > Precision) {
    std::snprintf(Buffer, sizeof Buffer, "%.*E", Precision - 1, Value);
    std::string T = Buffer;
    if (size_t P = T.find('.'); P != std::string::npos) T[P] = Sep;
    return T;
  }
  std::snprintf(Buffer, sizeof Buffer, "%.*e", Precision - 1, Value);
  return FormatFixed(std::strtod(Buffer, nullptr), Decimals, Sep);
}

double ChartDays(int64_t Time, const TChartUnits& U) { return static_cast<double>(Time) / 86400000.0 / U.TimeFactor; }

std::string TimeLabel(const TChartOptions& M, const TChartUnits& U, int64_t Time) {
  const double Seconds = static_cast<double>(Time) / 1000.0 / U.TimeFactor;
  const bool MphSpeed = ChartsSpeed(M, U) && !U.Metric;
  return MphSpeed ? FormatSeconds(Seconds, false, 3) : FormatSeconds(Seconds, true, 0);
}

void CloseLapSeries(TRefreshContext& C, TChartSeries& S, TSeriesClose Mode, const TChartUnits& U) {
  const TChartOptions M = ReadChartOptions(C.Window->Menus());
  TChartAxis& B = Bottom(C);
  const bool Locked = M.LockScale;
  if (M.SortByTimes) {
    S.XIsDateTime = false;
    std::vector<TChartPoint> P = S.Points();
    const bool Descending = M.GraphSpeed;
    std::stable_sort(P.begin(), P.end(), [Descending](const TChartPoint& A, const TChartPoint& Z) {
      return Descending ? A.Y > Z.Y : A.Y < Z.Y;
    });
    S.Clear();
    for (size_t I = 0; I < P.size(); ++I) S.Add(static_cast<double>(I), P[I].Y, P[I].Label, P[I].Color);
    if (M.MaxLaps) {
      B.Automatic = B.AutomaticMinimum = B.AutomaticMaximum = false;
      B.SetMinMax(0, std::max(0, C.Window->MaxLapsToGraph));
    } else if (!Locked) {
      SetAutomatic(B);
    }
  } else {
    const bool Times = M.VsTimeOfDay || M.VsElapsed;
    S.XIsDateTime = Times;
    B.DateTime = Times;
    const double From = C.Window->TimeRangeStart, To = C.Window->TimeRangeEnd;
    const bool Ranged = Mode == TSeriesClose::Full && (From > 0 || To > 0);
    if (!Locked && !Ranged) SetAutomatic(B);
    if (Ranged && (M.VsTimeOfDay || M.VsElapsed)) {
      // The ends are times of the day in seconds; elapsed from the session start.
      const double Start = M.VsElapsed ? static_cast<double>(U.StartTime) / 1000.0 : 0;
      const double Lo = From > 0 ? std::abs(From - Start) / 86400.0 : 0;
      const double Hi = To > 0 ? std::abs(To - Start) / 86400.0 : 0;
      B.Automatic = false;
      B.AutomaticMinimum = !(From > 0);
      B.AutomaticMaximum = !(To > 0);
      if (From > 0 && To > 0)
        B.SetMinMax(Lo, Hi);
      else if (From > 0) {
        if (!B.SetMinimum(Lo)) B.SetMinMax(Lo, Lo);
      } else if (!B.SetMaximum(Hi)) {
        B.SetMinMax(Hi, Hi);
      }
    }
  }
  C.Window->FinishSeries(C, S);
}

void KeepSeriesOfKind(TRefreshContext& C, TSeriesKind Kind) {
  TChartModel& Chart = C.Window->Chart();
  for (size_t I = 0; I < Chart.SeriesCount();) {
    if (Chart.Series(I).Kind() == Kind)
      ++I;
    else
      Chart.RemoveSeries(I);
  }
  C.SeriesCount = 0;
}

TChartSeries& StartCarSeries(TRefreshContext& C, TSeriesKind Kind, const TCompetitorInfo& Car, std::string Title) {
  TChartSeries& S = C.Window->NextSeries(C, Kind, Car);
  S.Title = std::move(Title);
  S.LineVisible = true;
  return S;
}

std::string ChosenSection(const IMenuItems& M) {
  std::string Chosen;
  if (TMenuItem Parent = M.Find(mnu::SelectSection))
    for (TMenuItem I : M.Children(Parent))
      if (M.Checked(I)) {
        std::string Caption = M.Caption(I);
        if (size_t A = Caption.find('&'); A != std::string::npos) Caption.erase(A, 1);
        Chosen = Caption;
      }
  return Chosen;
}

void SetChartDatabase(DbDatabase* Database) { GChartDatabase = Database; }
DbDatabase* ChartDatabase() {
  if (GChartDatabase) return GChartDatabase;
  // The database the lap table is bound to.
  return SessionLogTable && SessionLogTable->Database() ? SessionLogTable->Database() : SessionDatabase;
}

// ---- Lap time analysis -------------------------------------------------------------

namespace {

void LapTitles(TRefreshContext& C, const TChartUnits& U) {
  const TChartOptions M = ReadChartOptions(C.Window->Menus());
  TChartModel& Chart = C.Window->Chart();
  std::string Title;
  if (M.GraphSpeed) {
    Title = U.Metric ? "Lap Speed (Kph)" : "Lap Speed (mph)";
    Chart.Axis(TAxisSide::Left).Title = Title;
  } else {
    Title = "Lap Times (s)";
    Chart.Axis(TAxisSide::Left).Title = "Lap Time (s)";
  }
  Chart.SetTitle(Title);
}

}  // namespace

void BuildLapTimeAnalysis(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  const TChartUnits U = CurrentChartUnits();
  TChartModel& Chart = W.Chart();
  LapTitles(C, U);
  TChartAxis& B = Chart.Axis(TAxisSide::Bottom);
  if (M.VsTimeOfDay || M.VsElapsed) {
    B.Title = M.VsTimeOfDay ? "Time Of Day" : "Elapsed Time";
    B.DateTimeFormat = "h:nn:ss";
    B.LabelAngle = 45;
    B.Increment = 5.0 / 1440.0;
  } else {
    B.Title = "Lap";
    B.LabelAngle = 0;
    B.Increment = 1;
  }
  if (M.SortByTimes) {
    Chart.Title.back() += " (Sorted)";
    B.LabelStyle = TLabelStyle::Values;
    B.LabelAngle = 0;
  }
  KeepSeriesOfKind(C, TSeriesKind::Line);
  const TChartAxis& Left = Chart.Axis(TAxisSide::Left);
  const bool Limit = M.MaxLaps && W.MaxLapsToGraph > 0;
  const bool ExcludeTow = M.ExcludeTow;
  const bool Speed = ChartsSpeed(M, U);

  if (!M.ByDriver) {
    W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
      TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
      int32_t Counted = 0;
      const int32_t Last = std::min<int32_t>(static_cast<int32_t>(Car.LapTimes.size()) - 1, Car.Laps);
      for (int32_t J = Last; J >= 1; --J) {
        if (Limit && Counted >= W.MaxLapsToGraph) break;
        const TLapTimes& L = Car.LapTimes[static_cast<size_t>(J)];
        if (L.LapTime <= 0) continue;
        ++Counted;
        C.PointColor = LapPointColor(M, Caution(L.TrackStatus), L.LapStatus == "P");
        if (ExcludeTow && L.GapOnTrack <= U.TowThreshold) continue;
        const double V = LapValue(M, U, U.TrackLength, L.LapTime);
        if (!InLeftRange(M, Left, V)) continue;
        const TPlace P = PlaceOf(M, U, L.TOD, L.ElapsedTime, J, false);
        S.Add(P.X, V, P.Label, C.PointColor);
      }
      CloseLapSeries(C, S, TSeriesClose::Full, U);
    });
    return;
  }

  DbQuery Q(ChartDatabase(),
            "SELECT * FROM \"SessionLog\" WHERE \"Number\" = ?1 AND \"Driver\" IS NOT NULL AND \"Driver\" <> '' "
            "AND \"LapTime\" > 0 ORDER BY \"Number\", \"Driver\", \"Laps\" DESC");
  bool Failed = false;
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    if (Failed) return;
    int32_t Counted = 0;
    Failed = !DriverSeries(
        C, Q, Car, TSeriesClose::Full, U,
        [&](TChartSeries& S, TColumns& R) {
          if (Limit && Counted >= W.MaxLapsToGraph) return;
          const int64_t Time = Int(R, "LapTime");
          if (Time <= 0) return;
          ++Counted;
          C.PointColor = LapPointColor(M, Text(R, "TrackStatus") == "Y", Text(R, "LapStatus") == "P");
          if (ExcludeTow && Int(R, "GapOnTrack") <= U.TowThreshold) return;
          const double V = LapValue(M, U, U.TrackLength, Time);
          if (!InLeftRange(M, Left, V)) return;
          const TPlace P =
              PlaceOf(M, U, Int(R, "TOD"), Int(R, "ElapsedTime"), static_cast<int32_t>(Int(R, "Laps")), !Speed);
          S.Add(P.X, V, P.Label, C.PointColor);
        },
        [&] { Counted = 0; });
  });
}

void BuildLapTimeVsLSP(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  const TChartUnits U = CurrentChartUnits();
  TChartModel& Chart = W.Chart();
  LapTitles(C, U);
  Chart.Title.back() += " (vs LSP)";
  TChartAxis& B = Chart.Axis(TAxisSide::Bottom);
  B.LabelStyle = TLabelStyle::Values;
  B.Title = "Laps Since Pit";
  B.LabelAngle = 0;
  KeepSeriesOfKind(C, TSeriesKind::Point);
  const TChartAxis& Left = Chart.Axis(TAxisSide::Left);
  const bool ExcludeTow = M.ExcludeTow;
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Point, Car, CarSeriesTitle(M, Car));
    int32_t PitLap = 0;
    const int32_t Last = std::min<int32_t>(static_cast<int32_t>(Car.LapTimes.size()) - 1, Car.Laps);
    for (int32_t J = 1; J <= Last; ++J) {
      const TLapTimes& L = Car.LapTimes[static_cast<size_t>(J)];
      if (L.LapTime <= 0) continue;
      C.PointColor = LapPointColor(M, Caution(L.TrackStatus), L.LapStatus == "P");
      if (!(ExcludeTow && L.GapOnTrack <= U.TowThreshold)) {
        const double V = LapValue(M, U, U.TrackLength, L.LapTime);
        if (InLeftRange(M, Left, V)) S.Add(J - PitLap, V, std::to_string(J), C.PointColor);
      }
      if (L.LapStatus == "P") PitLap = J;
    }
    S.XIsDateTime = false;
    B.DateTime = false;
    if (!M.LockScale) SetAutomatic(B);
    W.FinishSeries(C, S);
  });
}

// ---- Section analysis --------------------------------------------------------------

void BuildSectionAnalysis(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  const TChartUnits U = CurrentChartUnits();
  TChartModel& Chart = W.Chart();
  const std::string Alias = ChosenSection(W.Menus());
  const int32_t Index = Alias.empty() ? -1 : FindSectionExact(Alias);
  // The axes name what this chart plots, also while it waits for a section
  // (the chart type before it may have left its own titles).
  TChartAxis& Left = Chart.Axis(TAxisSide::Left);
  if (M.GraphSpeed)
    Left.Title = U.Metric ? "Section Average Speed (Kph)" : "Section Average Speed (mph)";
  else
    Left.Title = "Section Time (s)";
  TChartAxis& B = Chart.Axis(TAxisSide::Bottom);
  B.Title = M.VsTimeOfDay ? "TOD" : M.VsElapsed ? "ElapsedTime" : "Lap";
  // A caption that names no section of the current track charts nothing,
  // as when no section is ticked.
  if (Index < 0 || static_cast<size_t>(Index) >= TrackData.SectionList.size()) {
    Chart.SetTitle("Section Analysis - please select section");
    C.SeriesCount = 0;
    return;
  }
  C.SectionIndex = Index;
  const TSectionData& Section = TrackData.SectionList[static_cast<size_t>(Index)];
  std::string Title =
      M.GraphSpeed ? Alias + (U.Metric ? " Section Speed (Kph)" : " Section Speed (mph)") : Alias + " Section Times (s)";
  if (M.SortByTimes) {
    Title += " (Sorted)";
    B.LabelStyle = TLabelStyle::Values;
  }
  B.Increment = 1;
  Chart.SetTitle(Title);
  KeepSeriesOfKind(C, TSeriesKind::Line);
  const bool ExcludeTow = M.ExcludeTow;
  const bool Speed = ChartsSpeed(M, U);
  const size_t At = static_cast<size_t>(Index);

  if (!M.ByDriver) {
    W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
      TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
      const int32_t Last = std::min<int32_t>(static_cast<int32_t>(Car.LapTimes.size()) - 1, Car.Laps);
      for (int32_t J = 1; J <= Last; ++J) {
        const TLapTimes& L = Car.LapTimes[static_cast<size_t>(J)];
        if (L.LapTime <= 0) continue;
        C.PointColor = LapPointColor(M, Caution(L.TrackStatus), L.LapStatus == "P");
        if (ExcludeTow && L.GapOnTrack <= U.TowThreshold) continue;
        if (L.Sections.size() <= At || L.Sections[At].SectionTime <= 0) continue;
        // Every point is drawn here, whatever the left axis's range.
        const double V = LapValue(M, U, Section.Length, L.Sections[At].SectionTime);
        TPlace P{static_cast<double>(J), std::to_string(J)};
        const auto Full = [&](int64_t T) {
          return FormatSeconds(static_cast<double>(T) / 1000.0 / U.TimeFactor, false, 3);
        };
        if (M.VsTimeOfDay)
          P = {ChartDays(L.TOD, U), Full(L.TOD)};
        else if (M.VsElapsed)
          P = {ChartDays(L.ElapsedTime, U), Full(L.ElapsedTime)};
        S.Add(P.X, V, P.Label, C.PointColor);
      }
      CloseLapSeries(C, S, TSeriesClose::Plain, U);
    });
    return;
  }

  // The rows carry the section's name; the ticked item shows its alias.
  DbQuery Q(ChartDatabase(),
            "SELECT * FROM \"SectionLog\" WHERE \"Number\" = ?1 AND \"Driver\" IS NOT NULL AND \"Driver\" <> '' "
            "AND \"Section\" = ?2 AND \"SectionTime\" > 0 ORDER BY \"Number\", \"Driver\", \"Lap\"");
  Q.SetParam(2, DbValue(Section.Name));
  bool Failed = false;
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    if (Failed) return;
    Failed = !DriverSeries(
        C, Q, Car, TSeriesClose::Plain, U,
        [&](TChartSeries& S, TColumns& R) {
          const int64_t Time = Int(R, "SectionTime");
          if (Time <= 0) return;
          C.PointColor = LapPointColor(M, Text(R, "TrackStatus") == "Y", Text(R, "LapStatus") == "P");
          if (ExcludeTow && Int(R, "GapOnTrack") <= U.TowThreshold) return;
          const double V = LapValue(M, U, Section.Length, Time);
          if (!InLeftRange(M, Left, V)) return;
          const TPlace P =
              PlaceOf(M, U, Int(R, "TOD"), Int(R, "ElapsedTime"), static_cast<int32_t>(Int(R, "Lap")), !Speed);
          S.Add(P.X, V, P.Label, C.PointColor);
        },
        [] {});
  });
}

// ---- Average lap times -------------------------------------------------------------

namespace {

// The plotted value of n laps of total time T (time units).
double AverageValue(const TChartOptions& M, const TChartUnits& U, int32_t N, int64_t Total) {
  if (ChartsSpeed(M, U)) {
    const double L = U.Metric ? U.TrackLength * kMilesToKm : U.TrackLength;
    return L * N / (static_cast<double>(Total) / 1000.0 / U.TimeFactor) * 3600.0;
  }
  return static_cast<double>(Total) / 1000.0 / U.TimeFactor / N;
}

void ScaleSortedBottom(TGraphCore& W) {
  const TChartOptions M = ReadChartOptions(W.Menus());
  TChartAxis& B = W.Chart().Axis(TAxisSide::Bottom);
  if (M.MaxLaps) {
    B.Automatic = B.AutomaticMinimum = B.AutomaticMaximum = false;
    B.SetMinMax(0, std::max(0, W.MaxLapsToGraph));
  } else if (!M.LockScale) {
    SetAutomatic(B);
  }
}

}  // namespace

void BuildAverageLapTimes(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  const TChartUnits U = CurrentChartUnits();
  TChartModel& Chart = W.Chart();
  TChartAxis& Left = Chart.Axis(TAxisSide::Left);
  std::string Title;
  if (M.GraphSpeed) {
    Title = U.Metric ? "Average Lap Speed (Kph)" : "Average Lap Speed (mph)";
    Left.Title = Title;
  } else {
    Title = "Average Lap Times (s)";
    Left.Title = "Average Lap Time (s)";
  }
  const bool Sorted = M.SortByTimes;
  if (Sorted) Title += " (Sorted)";
  Chart.SetTitle(Title);
  TChartAxis& B = Chart.Axis(TAxisSide::Bottom);
  B.LabelStyle = TLabelStyle::Values;
  KeepSeriesOfKind(C, TSeriesKind::Line);
  const bool ExcludeTow = M.ExcludeTow;
  const bool Descending = M.GraphSpeed;
  const auto Counts = [&](const TLapTimes& L) {
    return L.LapTime > 0 && L.LapTime < kLongestLap && !(ExcludeTow && L.GapOnTrack <= U.TowThreshold);
  };
  const auto SortPoints = [&](TChartSeries& S, bool Renumber) {
    std::vector<TChartPoint> P = S.Points();
    std::stable_sort(P.begin(), P.end(), [Descending](const TChartPoint& A, const TChartPoint& Z) {
      return Descending ? A.Y > Z.Y : A.Y < Z.Y;
    });
    std::vector<double> Xs;
    for (const TChartPoint& Pt : S.Points()) Xs.push_back(Pt.X);
    S.Clear();
    for (size_t I = 0; I < P.size(); ++I)
      S.Add(Renumber ? static_cast<double>(I) : Xs[I], P[I].Y, P[I].Label, P[I].Color);
    S.XIsDateTime = false;
  };

  if (!M.ByDriver) {
    W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
      TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
      C.PointColor = kSeriesColor;
      int32_t N = 0;
      int64_t Total = 0;
      const auto Add = [&](int32_t X) {
        const double V = AverageValue(M, U, N, Total);
        if (InLeftRange(M, Left, V)) S.Add(X, V, std::to_string(X), kSeriesColor);
      };
      if (Sorted) {
        B.Title = "Laps Averaged";
        // The order holds lap 0 too (no time, so last): the fastest lap is at
        // place 0, and the places up to Laps hold every completed lap.
        const int32_t Last = std::min<int32_t>(static_cast<int32_t>(Car.LapsByTime.size()) - 1, Car.Laps);
        for (int32_t P = 0; P <= Last; ++P) {
          const TLapTimes& L = LapAtPlace(Car.LapsByTime, Car.LapTimes, static_cast<size_t>(P));
          if (!Counts(L)) continue;
          ++N;
          Total += L.LapTime;
          Add(N);
        }
        SortPoints(S, false);
      } else {
        B.Title = "Lap";
        const int32_t Last = std::min<int32_t>(static_cast<int32_t>(Car.LapTimes.size()) - 1, Car.Laps);
        for (int32_t I = 1; I <= Last; ++I) {
          const TLapTimes& L = Car.LapTimes[static_cast<size_t>(I)];
          if (!Counts(L)) continue;
          // The average starts anew after a pit lap, leaving out the lap after it.
          if (I > 1 && (Car.LapTimes[static_cast<size_t>(I - 1)].LapStatus == "P" ||
                        (I > 2 && Car.LapTimes[static_cast<size_t>(I - 2)].LapStatus == "P")))
            N = 0, Total = 0;
          ++N;
          Total += L.LapTime;
          Add(I);
        }
      }
      ScaleSortedBottom(W);
      W.FinishSeries(C, S);
    });
    return;
  }

  DbQuery Q(ChartDatabase(),
            std::string("SELECT * FROM \"SessionLog\" WHERE \"Number\" = ?1 AND \"Driver\" IS NOT NULL AND "
                        "\"Driver\" <> '' AND \"LapTime\" > 0 ORDER BY \"Number\", \"Driver\", ") +
                (Sorted ? "\"LapTime\"" : "\"Laps\""));
  bool Failed = false;
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    if (Failed) return;
    try {
      Q.Close();
      Q.SetParam(1, DbValue(Car.Number));
      Q.Open();
      TColumns Cols(Q);
      TChartSeries* S = nullptr;
      std::string Driver;
      int32_t N = 0;
      int64_t Total = 0;
      const auto Finish = [&] {
        if (Sorted) {
          SortPoints(*S, true);
          ScaleSortedBottom(W);
        } else {
          const bool Times = M.VsTimeOfDay || M.VsElapsed;
          S->XIsDateTime = Times;
          B.DateTime = Times;
          if (!M.LockScale) SetAutomatic(B);
        }
        W.FinishSeries(C, *S);
      };
      for (Q.First(); !Q.Eof(); Q.Next()) {
        const std::string RowDriver = Text(Cols, "Driver");
        if (!S || RowDriver != Driver) {
          if (S) Finish();
          N = 0, Total = 0;
          S = &StartCarSeries(C, TSeriesKind::Line, Car, DriverSeriesTitle(M, Car, RowDriver));
          Driver = RowDriver;
        }
        const int64_t Time = Int(Cols, "LapTime");
        if (Time <= 0) continue;
        C.PointColor = LapPointColor(M, Text(Cols, "TrackStatus") == "Y", Text(Cols, "LapStatus") == "P");
        if (ExcludeTow && Int(Cols, "GapOnTrack") <= U.TowThreshold) continue;
        ++N;
        Total += Time;
        const double V = AverageValue(M, U, N, Total);
        if (!InLeftRange(M, Left, V)) continue;
        if (M.VsTimeOfDay || M.VsElapsed) {
          const int64_t T = M.VsTimeOfDay ? Int(Cols, "TOD") : Int(Cols, "ElapsedTime");
          S->Add(ChartDays(T, U), V, TimeLabel(M, U, T), C.PointColor);
        } else {
          S->Add(N, V, std::to_string(N), C.PointColor);
        }
      }
      if (S) Finish();
    } catch (const std::exception& E) {
      DebugLog(std::string("Graph By Driver: the query failed: ") + E.what());
      Failed = true;
    }
  });
}

// ---- Registration -------------------------------------------------------------------

void RegisterLapCharts(TGraphCore& Core) {
  Core.SetBuilder("BuildLapTimeAnalysis", BuildLapTimeAnalysis);
  Core.SetBuilder("BuildLapTimeVsLSP", BuildLapTimeVsLSP);
  Core.SetBuilder("BuildSectionAnalysis", BuildSectionAnalysis);
  Core.SetBuilder("BuildAverageLapTimes", BuildAverageLapTimes);
  Core.SetBuilder("BuildTowAnalysis", BuildTowAnalysis);
  Core.SetBuilder("BuildP2PRemaining", BuildP2PRemaining);
  Core.SetBuilder("BuildP2PUsed", BuildP2PUsed);
  Core.SetBuilder("BuildP2PUsedPerSection", BuildP2PUsedPerSection);
  Core.SetBuilder("BuildPassesPerSection", BuildPassesPerSection);
  Core.SetBuilder("BuildPassesPerLap", BuildPassesPerLap);
  Core.SetOverlay(mnu::AmbientTemp, AddAmbientTemperature);
  Core.SetOverlay(mnu::TrackTemp, AddTrackTemperature);
  Core.SetOverlay(mnu::Pressure, AddPressure);
  Core.SetOverlay(mnu::WindSpeed, AddWindSpeed);
  Core.SetOverlay(mnu::Humidity, AddHumidity);
}
