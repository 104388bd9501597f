#pragma once
// The lap times window's grid, built headless: every lap of the chosen cars
// by lap, by session time or by rank of lap time, with marker letters ("P"
// pit, "R" red, "Y" yellow, "A" qualifying average run, "T" tow), each car's
// green and yellow averages, and with "Show Averages" two ranking rows (by
// the average of the N fastest laps or the green average, and by best lap,
// with the best non-tow lap and the tow gain where tow rules apply). The
// averages live in the window's own in-memory table "T" + pid +
// "AverageTimes", one row a car, kept from build to build.
//
// The build reads the session through the view of a TModelReadGuard (the
// caller holds it for the build's time) and writes only its own text grid;
// the window copies the grid's changed cells to the screen afterwards.
//
//   TLapTimesCore Core;
//   TLapTimesOptions O;                      // the popup's checks
//   TLapTimesResult R;
//   { const TModelReadGuard Read; R = Core.Build(Read.View(), O, Limits); }
//   if (R.MaxLapTime != Limits.MaxLapTime) Host.SetMainSetting(...);

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/LapOrder.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

class TModelView;
struct TLapValueContext;
struct TCompetitorInfo;
struct TSessionInfo;

// The "no time" of a lap or section outside the list (never multiplied by
// the time factor: it is out of range and shows as an empty cell).
inline constexpr int64_t kLapTimesNoTime = 3599999;

// The popup's checks the build reads.
struct TLapTimesOptions {
  bool SectionAnalysis = false;
  bool ShowAll = true;
  bool ExcludeOtherClasses = false;
  bool SortByLapTimes = false;
  bool VsLaps = true;
  bool TimeOfDay = false;
  bool ShowSpeed = false;
  bool ShowAverages = true;
  bool TowFilter = false;
  bool HighlightTow = false;
  bool StintAverages = false;
  bool Hundredths = false;  // "1/100th (s.nn)"
  bool ExcludeSlowLaps = false;
  bool ExcludeShortStint = false;
  // The main window's "m:ss.nnn" option and its report digits.
  bool ShowMinutes = false;
  int32_t ReportDigits = 4;
  // Whether the window floats (the captions' long forms).
  bool Floating = true;
  // A car of this class is left out: the class list holds two classes or
  // more and the "Classes" sub-menu has an unchecked item of that caption.
  std::function<bool(const std::string& ClassName)> ClassHidden;
};

// The program-wide values the build reads; it may raise MaxLapTime.
struct TLapTimesLimits {
  int32_t MaxLapTime = 0;
  int32_t TowThreshold = 0;
};

// A plain grid of texts: (Col, Row), row 0 the titles.
class TLapTimesCells {
 public:
  int ColCount() const { return FCols; }
  int RowCount() const { return FRows; }
  void SetColCount(int Count);
  void SetRowCount(int Count);
  const std::string& Cell(int Col, int Row) const;
  void SetCell(int Col, int Row, std::string Text);
  // Empties every cell (the sizes stay).
  void Clear();
  // Counts the calls that dropped or emptied cells (a clear, fewer rows or
  // columns).
  uint64_t Losses() const { return FLosses; }

 private:
  uint64_t FLosses = 0;
  int FCols = 2;
  int FRows = 3;
  std::vector<std::string> FCells = std::vector<std::string>(6);
};

struct TLapTimesResult {
  std::string Caption;
  // "Show All" was switched on by the build (no car, or no average).
  bool ShowAllSwitched = false;
  // The program-wide maximum lap time after the build (raised to 1.5 x the
  // session's optimal lap when that is larger).
  int32_t MaxLapTime = 0;
  // The highest car column and the highest lap row the build wrote.
  int HighestCol = 0;
  int HighestRow = 0;
  // The "# Laps To Average" item's caption ("" when averages are off).
  std::string LapsToAverageCaption;
  // The row time step of the time layout (time units).
  int64_t Step = 0;
};

class TLapTimesCore {
 public:
  TLapTimesCore();
  ~TLapTimesCore();
  TLapTimesCore(const TLapTimesCore&) = delete;
  TLapTimesCore& operator=(const TLapTimesCore&) = delete;

  TLapTimesCells Grid;
  int32_t SectionIndex = -1;
  std::string SectionName;
  int32_t CarNumberRow = 1;
  int32_t FirstLapRow = 2;
  int32_t MinStintLaps = 0;
  int32_t LapsToAverage = 0;
  double AverageFraction = 1.0;
  // The "# Laps To Average" item's caption as the last build set it.
  std::string LapsToAverageCaption;
  // What the last build changed in the grid: per column the first row
  // written (INT32_MAX none; rows above the first lap row and column 0 are
  // for the caller to compare), or every cell.
  std::vector<int> ChangedFrom;
  bool AllChanged = true;

  // The build; Options.ShowAll may be switched on. Call with the model's
  // lock held (the view of a TModelReadGuard).
  TLapTimesResult Build(const TModelView& View, TLapTimesOptions& Options, const TLapTimesLimits& Limits);

  // The averages table: closed and emptied by every option click.
  DbTable& AverageTable() { return FTable; }
  void EmptyAverages();
  static std::string AverageTableName();

 private:
  struct TCarPass;
  // The running counts of a car's laps after one lap.
  struct TLapState {
    char PrevTrack = 'U', PrevLap = 'U';
    int32_t GreenCount = 0, YellowCount = 0, StintCount = 0;
    int64_t GreenTotal = 0, YellowTotal = 0, StintTotal = 0;
  };
  // What the last build by lap wrote of a car (by its place in the view's
  // list): its lap list (id and size, and the read point after the build),
  // the values of the car its texts read, each lap's text and the counts
  // after it, and the car's average of its fastest laps.
  struct TCarMemo {
    bool Valid = false;
    uint64_t Id = 0, Point = 0;
    size_t Size = 0, Count = 0;
    std::string Number;
    int32_t QRollingFirstLap = 0;
    std::vector<std::string> Texts;  // by lap
    std::vector<TLapState> States;   // by lap
    bool AverageValid = false;
    int32_t AverageLaps = 0;
    int64_t FastTime = 0;
    int64_t AverageSum = 0, AverageSmallest = 0;
    int32_t AverageTaken = 0;
  };
  bool BuildOnce(const TModelView& View, TLapTimesOptions& Options, const TLapTimesLimits& Limits,
                 TLapTimesResult& Result);
  void CountLapsToAverage(const TModelView& View);
  void AveragesOfCar(const TModelView& View, const TLapTimesOptions& O, const TCarPass& Car, int Col, TCarMemo* Memo,
                     bool Reuse);
  bool Rankings(const TModelView& View, TLapTimesOptions& O, bool TowRows, int HighestRow, bool OrderHoldsCars);
  // The ranking rows from the averages table; the cars found.
  int RankingRows(const TLapTimesOptions& O, const TLapValueContext& X, bool TowRows, bool Cut);
  void OpenTable();

  // A car's row of the averages table as this core last wrote it: a row
  // that would be written with the same values is left alone, and the
  // rankings read the table again only after a write.
  struct TAverageRow {
    int32_t TotalTime = 0, ValidLaps = 0, YellowTime = 0, YellowLaps = 0;
    std::string Name;
    int32_t BestTime = 0, NonTow = 0;
    bool TopSet = false;
    int32_t AverageTopTimes = 0, AverageTime = 0;
    bool operator==(const TAverageRow&) const = default;
  };
  std::map<std::string, TAverageRow> FWrittenRows;
  bool FTableChanged = true;
  // What the last rankings read and wrote: the key of what their texts
  // read, the grid's losses after them, the cars found.
  std::string FRankingsKey;
  uint64_t FRankingsLosses = UINT64_MAX;
  int FRankingsFound = 0;

  DbDatabase FDb;
  DbTable FTable;
  std::vector<TCarMemo> FMemo;
  std::string FMemoKey;
  std::vector<size_t> FVisited;     // the cars of this build with a memo
  std::vector<uint64_t> FColumnCar;  // per grid column: the lap list whose texts it holds (0 none)
  std::vector<int> FColumnHigh;      // per grid column: the last row that may hold a lap text
  uint64_t FGridLosses = UINT64_MAX;  // the grid's losses after the last build
};

// The places (lap indexes) of a car's first Count laps by lap time, fastest
// first, a lap without a time last: the model's order of the car's laps
// where it covers them, else sorted here.
std::vector<int32_t> LapPlacesByTime(const TLapTimesArray& Laps, const TLapTimeOrder& Order, size_t Count);

// ---- Texts ---------------------------------------------------------------------

// What the value texts read of the session and the options.
struct TLapValueContext {
  int32_t TimeFactor = 1;
  int32_t Decimals = 3;
  bool Metric = false;
  bool ShowMinutes = false;
  bool ShowSpeed = false;
  double Length = 0;  // miles
};
// A lap time or a speed over Length, as the cells show it.
std::string LapValueText(int64_t Time, const TLapValueContext& X);
std::string LapTimeText(int64_t Time, const TLapValueContext& X);
std::string LapSpeedText(int64_t Time, const TLapValueContext& X);
double LapSpeed(int64_t Time, const TLapValueContext& X);

// A row label of the time layouts: seconds as "hh:mm:ss" with the first
// ".000" removed.
std::string LapTimesClockLabel(double Seconds);
