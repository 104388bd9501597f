// The tow, push-to-pass and passes charts and the weather overlays.

#include <cmath>
#include <cstdio>
#include <exception>

#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/LapRecords.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

// With these three flags on, the chart picks both ends of the axis itself; the callers skip this
// for the bottom axis while the scale is locked.
void SetAxisAutomatic(TChartAxis& A) { A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true; }

void SetTitles(TRefreshContext& C, const char* Title, const char* Left, const char* Bottom) {
  TChartModel& Chart = C.Window->Chart();
  Chart.SetTitle(Title);
  Chart.Axis(TAxisSide::Left).Title = Left;
  Chart.Axis(TAxisSide::Bottom).Title = Bottom;
  // Labels are set level again, so an angle left on the bottom axis by another chart doesn't carry
  // over.
  Chart.Axis(TAxisSide::Bottom).LabelAngle = 0;
}

// The last lap that has both a stored record and a place in the car's lap count: 10 records with
// Laps = 12 give 9. With no records the result is -1, so the callers' loops, which start at 1,
// don't run at all.
int32_t LastLap(const TCompetitorInfo& Car) {
  return std::min<int32_t>(static_cast<int32_t>(Car.LapTimes.size()) - 1, Car.Laps);
}

// X and label of a lap of the per-lap bar and line charts: a time of day or
// an elapsed time (full form, three decimals), else the lap number.
void LapPlace(const TChartOptions& M, const TChartUnits& U, const TLapTimes& L, int32_t Lap, double& X,
              std::string& Label) {
  // The stored times are thousandths of a second: with a TimeFactor of 1, 83456 is formatted as
  // 83.456 seconds.
  const auto Full = [&](int64_t T) { return FormatSeconds(static_cast<double>(T) / 1000.0 / U.TimeFactor, false, 3); };
  if (M.VsTimeOfDay) {
    X = ChartDays(L.TOD, U);
    Label = Full(L.TOD);
  } else if (M.VsElapsed) {
    X = ChartDays(L.ElapsedTime, U);
    Label = Full(L.ElapsedTime);
  } else {
    X = Lap;
    Label = std::to_string(Lap);
  }
}

// Ends a car's series of these charts: X a time or a plain number, the
// bottom axis automatic unless locked, the next slot.
void CloseCarSeries(TRefreshContext& C, TChartSeries& S, bool Times) {
  // The options are read again here because this helper is handed none. The points and the kind of
  // X must be in place before FinishSeries, which comes last.
  const TChartOptions M = ReadChartOptions(C.Window->Menus());
  S.XIsDateTime = Times;
  if (!M.LockScale) SetAxisAutomatic(C.Window->Chart().Axis(TAxisSide::Bottom));
  C.Window->FinishSeries(C, S);
}

// Must name the same two modes that LapPlace turns into times. If a mode were added to one of them
// alone, the axis would read lap numbers as dates or the reverse.
bool XIsTime(const TChartOptions& M) { return M.VsTimeOfDay || M.VsElapsed; }

std::string SectionLabel(const TSectionData& S) { return S.Alias.empty() ? S.Name : S.Alias; }

// Per-section sums of one car's laps 1..Laps; slots beyond the track's
// sections are left out.
template <typename Field>
std::vector<int64_t> SectionSums(const TCompetitorInfo& Car, Field Of) {
  // One sum per section of the track, in the track's order, so callers can index the result with
  // the same index as SectionList, even for a car without laps (all zero).
  std::vector<int64_t> Sums(TrackData.SectionList.size(), 0);
  const int32_t Last = LastLap(Car);
  for (int32_t L = 1; L <= Last; ++L) {
    const std::vector<TSectionTimes>& Slots = Car.LapTimes[static_cast<size_t>(L)].Sections;
    // A lap may hold fewer or more section slots than the track has sections. The double bound
    // keeps both vectors in range: missing slots add nothing and extra ones are ignored.
    for (size_t S = 0; S < Slots.size() && S < Sums.size(); ++S) Sums[S] += Of(Slots[S]);
  }
  return Sums;
}

}  // namespace

// ---- Tow analysis ------------------------------------------------------------------

std::string TowGapLabel(double Seconds) {
  char Buffer[64];
  // Large gaps take the exponent form. 1234.5 prints as "1.23E+03"; the digits after the sign,
  // "03", are padded to "003", and the label becomes "1.23E+003".
  if (std::fabs(Seconds) >= 1000) {
    // Three significant digits in exponent form with a signed three-digit exponent.
    std::snprintf(Buffer, sizeof Buffer, "%.2E", Seconds);
    std::string T = Buffer;
    const size_t E = T.find('E');
    std::string Exponent = T.substr(E + 2);
    while (Exponent.size() < 3) Exponent = "0" + Exponent;
    // The first E + 2 characters are the mantissa, the letter and the sign, so a sign of either
    // kind is kept as printed.
    return T.substr(0, E + 2) + Exponent;
  }
  // Two roundings in a row: first to three significant digits, then to two decimals. 12.345
  // becomes 12.3 and prints as "12.30"; 123.456 becomes 123 and prints as "123.00". 999.7 is under
  // the limit above but rounds to 1e+03, which strtod reads back, giving "1000.00".
  std::snprintf(Buffer, sizeof Buffer, "%.3g", Seconds);
  const double Rounded = std::strtod(Buffer, nullptr);
  std::snprintf(Buffer, sizeof Buffer, "%.2f", Rounded);
  return Buffer;
}

// Plots each car's laps against the gap to see what a tow is worth. With a section chosen, X is
// the gap in that section and Y its time or speed; otherwise X is the lap's smallest gap and Y the
// whole lap. Laps that fail the status and time tests are left out.
void BuildTowAnalysis(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  const TChartUnits U = CurrentChartUnits();
  TChartModel& Chart = W.Chart();
  const std::string Text = ChosenSection(W.Menus());
  const int32_t Found = Text.empty() ? -1 : FindSectionExact(Text);
  // A name that isn't found, or an index outside the section list, ends up as -1 like an empty
  // choice, so the chart falls back to whole laps and the index is valid wherever it is used
  // below.
  const int32_t Section = Found >= 0 && static_cast<size_t>(Found) < TrackData.SectionList.size() ? Found : -1;
  const bool Speed = M.GraphSpeed;
  if (Section < 0) {
    SetTitles(C, Speed ? "Tow Analysis -  Lap Speed vs. Minimum Gap" : "Tow Analysis -  Lap Time vs. Minimum Gap",
              Speed ? "Speed" : "Time", "Tow (minimum Gap during lap)");
  } else {
    SetTitles(C, Speed ? "Tow Analysis -  Section Speed vs. Gap" : "Tow Analysis -  Section Time vs. Gap",
              Speed ? "Speed" : "Time", "Tow (Gap at section entry)");
    Chart.SubTitle = {"(" + Text + ")"};
  }
  KeepSeriesOfKind(C, TSeriesKind::Line);
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
    S.XIsDateTime = false;
    // The points are added in lap order while X is a gap, so a line joining them would run back
    // and forth across the chart; it stays hidden.
    S.LineVisible = false;
    const int32_t Last = LastLap(Car);
    for (int32_t J = 1; J <= Last; ++J) {
      const TLapTimes& L = Car.LapTimes[static_cast<size_t>(J)];
      // A lap counts when it has a positive time and both status texts match exactly. Laps run
      // under other conditions would blur the link between gap and pace.
      if (L.LapTime <= 0 || L.TrackStatus != "G" || L.LapStatus != "T") continue;
      double X = 0, Y = 0;
      if (Section < 0) {
        // Gaps are stored in thousandths: with a TimeFactor of 1, 2500 becomes 2.5. Dividing by
        // 1000.0 keeps the decimals.
        X = L.MinimumGap / 1000.0 / U.TimeFactor;
        Y = LapValue(M, U, U.TrackLength, L.LapTime);
      } else {
        const size_t K = static_cast<size_t>(Section);
        const double Length = TrackData.SectionList[K].Length;
        // The slot count is tested first because the next test indexes the slot. A lap without a
        // time for this section, or a section without a length, gives no point.
        if (L.Sections.size() <= K || L.Sections[K].SectionTime <= 0 || Length <= 0) continue;
        X = L.Sections[K].GapOnTrack / 1000.0 / U.TimeFactor;
        // The section's own length goes in here, where the whole-lap branch passes the track
        // length, so a speed is worked out over the distance the time belongs to.
        Y = LapValue(M, U, Length, L.Sections[K].SectionTime);
      }
      S.Add(X, Y, TowGapLabel(X), kSeriesColor);
    }
    W.FinishSeries(C, S);
  });
}

// ---- Push-to-pass -------------------------------------------------------------------

namespace {

// A chart of one value per completed lap of each car, in the left axis's
// range: Value gives the lap's value from the lap before it and the lap, or
// false to leave the lap out. TimeX: the bottom axis follows the time modes.
template <class TValue>
void BuildPerLapChart(TRefreshContext& C, const char* Title, const char* LeftTitle, TSeriesKind Kind, bool TimeX,
                      TValue Value) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  const TChartUnits U = CurrentChartUnits();
  SetTitles(C, Title, LeftTitle, "Lap");
  KeepSeriesOfKind(C, Kind);
  // Held by reference, so the range test below sees the axis as it stands at the time of each
  // point.
  const TChartAxis& Left = W.Chart().Axis(TAxisSide::Left);
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, Kind, Car, CarSeriesTitle(M, Car));
    const int32_t Last = LastLap(Car);
    for (int32_t J = 1; J <= Last; ++J) {
      const TLapTimes& L = Car.LapTimes[static_cast<size_t>(J)];
      double Y = 0;
      // J starts at 1, so the lap before it always exists; for the first lap it is record 0. Value
      // runs before the range test because it fills Y.
      if (!Value(Car.LapTimes[static_cast<size_t>(J - 1)], L, Y) || !InLeftRange(M, Left, Y)) continue;
      double X = 0;
      std::string Label;
      LapPlace(M, U, L, J, X, Label);
      S.Add(X, Y, Label, kSeriesColor);
    }
    // Both conditions are needed: the chart must want a time axis and a time mode must be on.
    // Otherwise X is treated as a plain number.
    CloseCarSeries(C, S, TimeX && XIsTime(M));
  });
}

}  // namespace

void BuildP2PRemaining(TRefreshContext& C) {
  BuildPerLapChart(C, "P2P Remaining", "P2P Remaining (s)", TSeriesKind::Line, true,
                   [](const TLapTimes&, const TLapTimes& L, double& Y) {
                     Y = L.PushToPassRemaining;
                     // Laps with nothing left are skipped, so a car's line ends at its last lap
                     // with time remaining instead of running on along zero.
                     return L.PushToPassRemaining > 0;
                   });
}

void BuildP2PUsed(TRefreshContext& C) {
  BuildPerLapChart(C, "P2P Usage", "P2P Used (s)", TSeriesKind::Bar, true,
                   [](const TLapTimes& Before, const TLapTimes& L, double& Y) {
                     // Use is the drop in what remains: 100 after the lap before and 88 now gives
                     // 12. The subtraction is done in 64 bits so that it can't overflow.
                     Y = static_cast<double>(int64_t{Before.PushToPassRemaining} - L.PushToPassRemaining);
                     // The test looks at the lap before, so the lap that uses up the rest still
                     // gets its bar: 8 before and 0 now gives 8. Later laps, which start from
                     // zero, are left out.
                     return Before.PushToPassRemaining > 0;
                   });
}

void BuildP2PUsedPerSection(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  SetTitles(C, "P2P Usage Per Section", "P2P Used (s)", "Section");
  KeepSeriesOfKind(C, TSeriesKind::Bar);
  const TChartAxis& Left = W.Chart().Axis(TAxisSide::Left);
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Bar, Car, CarSeriesTitle(M, Car));
    const std::vector<int64_t> Sums = SectionSums(Car, [](const TSectionTimes& T) { return T.PushToPassUsed; });
    int32_t K = 0;
    for (size_t I = 0; I < TrackData.SectionList.size(); ++I) {
      const TSectionData& Section = TrackData.SectionList[I];
      if (Section.SectionType != "S") continue;
      ++K;
      const double Y = static_cast<double>(Sums[I]);
      if (InLeftRange(M, Left, Y)) S.Add(K, Y, SectionLabel(Section), kSeriesColor);
    }
    S.XIsDateTime = false;
    if (!M.LockScale) SetAxisAutomatic(W.Chart().Axis(TAxisSide::Bottom));
    W.FinishSeries(C, S);
  });
}

// ---- Passes ---------------------------------------------------------------------------

void BuildPassesPerSection(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  const TChartOptions M = ReadChartOptions(W.Menus());
  SetTitles(C, "Passes Per Section", "Passes", "Section");
  KeepSeriesOfKind(C, TSeriesKind::Bar);
  const TChartAxis& Left = W.Chart().Axis(TAxisSide::Left);
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Bar, Car, CarSeriesTitle(M, Car));
    const std::vector<int64_t> Sums = SectionSums(Car, [](const TSectionTimes& T) { return T.Passes; });
    for (size_t I = 0; I < TrackData.SectionList.size(); ++I) {
      const double Y = static_cast<double>(Sums[I]);
      // No section type is filtered out here, so the place is simply the list index plus one, and
      // a sum outside the left range leaves its place empty.
      if (InLeftRange(M, Left, Y))
        S.Add(static_cast<double>(I + 1), Y, SectionLabel(TrackData.SectionList[I]), kSeriesColor);
    }
    S.XIsDateTime = false;
    if (!M.LockScale) SetAxisAutomatic(W.Chart().Axis(TAxisSide::Bottom));
    W.FinishSeries(C, S);
  });
}

void BuildPassesPerLap(TRefreshContext& C) {
  // Plain numbers in every mode: in the time modes the bars stand at day
  // fractions and the labels carry the times.
  BuildPerLapChart(C, "Passes Per Lap", "Passes", TSeriesKind::Bar, false,
                   [](const TLapTimes&, const TLapTimes& L, double& Y) {
                     Y = L.Passes;
                     // Every lap is offered, also one with no passes; the left axis range alone
                     // decides whether it is drawn.
                     return true;
                   });
}

// ---- Weather overlays ----------------------------------------------------------------

// The weather table's rows, read once per refresh in TOD order.
struct TWeatherRows {
  // True once the query has been opened, even if the table turns out to be empty. False means
  // there is no table or it could not be read, and the overlays then add no series.
  bool Exists = false;
  struct TRow {
    double TOD = 0;
    std::string Label;
    // Value and Has share an index, 0 to 4, in the order of the columns after TOD in the query. A
    // reading counts only where Has is true; the zero in Value is otherwise just a filler.
    double Value[5] = {};
    bool Has[5] = {};
  };
  std::vector<TRow> Rows;
};

namespace {

// Set through SetWeatherDatabase and not deleted here. While it is null, the database of
// WeatherTable is used.
DbDatabase* GWeatherDatabase = nullptr;

DbDatabase* WeatherSource() {
  if (GWeatherDatabase) return GWeatherDatabase;
  return WeatherTable ? WeatherTable->Database() : nullptr;
}

// The time part of a date-time as "h:nn:ss" (whole seconds, rounded).
std::string TimeOfDayText(double DateTime) {
  // The day fraction is rounded to milliseconds, then cut to whole seconds: 0.5 gives 43200000 ms,
  // 43200 s and "12:00:00".
  const double Ms = std::round((DateTime - std::floor(DateTime)) * 86400000.0);
  // A fraction just under one can round up to a full 86400000 ms; the remainder turns that into
  // 0:00:00 instead of hour 24. An infinite or undefined input also gives midnight.
  long long Seconds = std::isfinite(Ms) ? static_cast<long long>(Ms) / 1000 % 86400 : 0;
  const int H = static_cast<int>(Seconds / 3600), N = static_cast<int>(Seconds / 60 % 60),
            S = static_cast<int>(Seconds % 60);
  std::string Out;
  // The hour has no leading zero, minutes and seconds do: five past nine is "9:05:00".
  if (H >= 10) Out += static_cast<char>('0' + H / 10);
  Out += static_cast<char>('0' + H % 10);
  Out += ':';
  Out += static_cast<char>('0' + N / 10);
  Out += static_cast<char>('0' + N % 10);
  Out += ':';
  Out += static_cast<char>('0' + S / 10);
  Out += static_cast<char>('0' + S % 10);
  return Out;
}

std::shared_ptr<const TWeatherRows> ReadWeather() {
  auto Out = std::make_shared<TWeatherRows>();
  DbDatabase* Db = WeatherSource();
  // Without an open database or the table, the result is empty but not null, so Overlay can keep
  // it and won't look again during the same refresh.
  if (!Db || !Db->IsOpen() || !(Db->TableExists("Weather") || Db->TableExists("Weather", true))) return Out;
  try {
    DbQuery Q(Db,
              "SELECT \"TOD\", \"AmbientTemp\", \"TrackTemp\", \"Pressure\", \"WindSpeed\", \"Humidity\" FROM "
              "\"Weather\" ORDER BY \"TOD\"");
    Out->Exists = true;
    // Read row by row: a day's weather is tens of thousands of rows, kept
    // only as the overlays need them.
    Q.ForEachRow([&](const DbRowView& Row) {
      TWeatherRows::TRow R;
      // A row without a time has no place on the X axis and is dropped; a missing reading only
      // clears its own Has flag.
      if (!Row.Float(0, R.TOD)) return;
      R.Label = TimeOfDayText(R.TOD);
      for (int I = 0; I < 5; ++I) R.Has[I] = Row.Float(I + 1, R.Value[I]);
      Out->Rows.push_back(std::move(R));
    });
  } catch (const std::exception& E) {
    DebugLog(std::string("Graph weather: the weather table could not be read: ") + E.what());
    // An error can come after some rows were read. They are thrown away so that half a day isn't
    // drawn as if it were all of it.
    Out->Exists = false;
    Out->Rows.clear();
  }
  return Out;
}

// Adds Tag (with a leading blank) to the axis title unless it holds it.
void AddAxisTag(TChartAxis& A, const std::string& Tag) {
  // Keeps a second pass over the same title from adding the tag twice, while different overlays on
  // one axis still add their tags one after the other.
  if (A.Title.find(Tag) != std::string::npos) return;
  std::string T = A.Title + " " + Tag;
  // Trimming takes off the joining blank when the axis had no title before.
  const size_t B = T.find_first_not_of(' ');
  const size_t E = T.find_last_not_of(' ');
  A.Title = B == std::string::npos ? std::string() : T.substr(B, E - B + 1);
}

// Draws one weather channel as a further line series behind the cars' series: tags the axis,
// fetches the rows if no overlay has done so in this refresh, takes the next series slot and fills
// it. The axis is tagged even when there turns out to be no weather table.
void Overlay(TRefreshContext& C, int Channel, const char* Title, const char* Tag, TAxisSide Side, double Scale) {
  TGraphCore& W = *C.Window;
  TChartModel& Chart = W.Chart();
  AddAxisTag(Chart.Axis(Side), Tag);
  // Replaces the right title outright, so tags of right-axis overlays must be added after this one
  // to survive.
  if (Channel == 1) Chart.Axis(TAxisSide::Right).Title = "Weather";
  // The rows are kept in the refresh context, so several overlays share one read of the table.
  if (!C.Weather) C.Weather = ReadWeather();
  if (!C.Weather->Exists) return;
  // SeriesCount is the next free slot, the one after the cars and earlier overlays; a negative
  // count is taken as 0.
  const size_t At = static_cast<size_t>(std::max(0, C.SeriesCount));
  TChartSeries* S = nullptr;
  if (At < Chart.SeriesCount() && Chart.Series(At).Kind() == TSeriesKind::Line)
    S = &Chart.Series(At);
  else if (At < Chart.SeriesCount())
    S = &Chart.ReplaceSeries(At, TSeriesKind::Line);  // a bar or point series left beyond the cars
  else
    S = &Chart.AddSeries(TSeriesKind::Line);
  // The slot may still hold a car's series from an earlier refresh, so the look, the axis and the
  // points are all set anew.
  S->PointShape = PointStyleForIndex(static_cast<int32_t>(At));
  S->PointWidth = S->PointHeight = W.GraphPointSize;
  S->PointsVisible = false;
  S->Picture.reset();
  S->VerticalAxis = Side;
  S->LineWidth = W.GraphLineWidth;
  // A line width of 0 hides the line by making it fully transparent.
  S->Transparency = W.GraphLineWidth > 0 ? 0 : 100;
  const std::vector<uint32_t>& Colors = W.Session().Colors ? W.Session().Colors() : std::vector<uint32_t>{};
  // Colours repeat when the slots outnumber them: slot 12 of 10 colours takes colour 2. With no
  // colour list the series keeps the colour it has.
  if (!Colors.empty()) S->Color = Colors[At % Colors.size()];
  S->Clear();
  S->Title = Title;
  S->LineVisible = true;
  // A row without this reading adds no point, so a gap in the data doesn't show up as a drop to
  // zero.
  for (const TWeatherRows::TRow& R : C.Weather->Rows)
    if (R.Has[Channel]) S->Add(R.TOD, R.Value[Channel] * Scale, R.Label, kSeriesColor);
  S->XIsDateTime = true;
  // Claims the slot, so the next overlay gets a series of its own instead of overwriting this one.
  ++C.SeriesCount;
}

}  // namespace

// The pointer is kept as it is, so the database must outlive later reads, or be replaced here
// first. Passing null goes back to WeatherTable's database.
void SetWeatherDatabase(DbDatabase* Database) { GWeatherDatabase = Database; }

// The channel number in these five calls is the position of the reading in the weather query after
// TOD; changing the column order there means changing the numbers here.
void AddAmbientTemperature(TRefreshContext& C) {
  Overlay(C, 0, "Ambient Temp", "(Ambient Temperature)", TAxisSide::Left, 1);
}
void AddTrackTemperature(TRefreshContext& C) { Overlay(C, 1, "Track Temp", "(Track Temperature)", TAxisSide::Left, 1); }
void AddPressure(TRefreshContext& C) {
  Overlay(C, 2, "Barometric Pressure", "(Atmospheric Pressure)", TAxisSide::Right, 1);
}
void AddWindSpeed(TRefreshContext& C) { Overlay(C, 3, "Wind Speed", "(Wind Speed)", TAxisSide::Right, 1); }
// The factor 100 turns a stored fraction into the percentage the tag promises: 0.45 is drawn as
// 45.
void AddHumidity(TRefreshContext& C) { Overlay(C, 4, "Humidity", "(Humidity %)", TAxisSide::Right, 100); }
