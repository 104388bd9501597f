#pragma once
// The lap chart graph's chart, headless: one line a car ("Car_" + number,
// the number its legend's text), each over its own query of the session
// database's SessionLog table (the car's overall position, or its class
// position when the line was added with "Exclude Other Classes", lap by
// lap); a refresh re-reads every line. Also the parsing of "Add Car"'s
// answer, the choice of "Add All Cars" and the lines the results grid's
// check marks give.
//
//   TLapChartLines Lines(View.Model());
//   for (const std::string& Car : LapChartCarsOfAnswer(" 12 7 ")) Lines.Add(Car, false, kSeriesColor, SessionDatabase);
//   Lines.Refresh(SessionDatabase);   // the laps refresh group, "Refresh"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/chart/ChartModel.h"

class DbDatabase;
class DbQuery;

// The chart's look: title "Lap Chart", "Lap" below, "Position" on the left
// axis inverted (position 1 at the top), print margins 15, 22, 15, 22 %.
void StyleLapChart(TChartModel& Chart);

// "Add Car"'s answer: trimmed, every blank made a ",", then the numbers cut
// off the front at each "," and trimmed, up to the first empty one.
std::vector<std::string> LapChartCarsOfAnswer(const std::string& Answer);

// The name of a car's line: "Car_" + the trimmed number.
std::string LapChartSeriesName(const std::string& Number);

// The statement of a car's line (the car's number bound as ?1): Number,
// the position as P and the lap as LAP, positive positions only, by lap.
std::string LapChartPositionsSql(bool ClassPositions);

class TLapChartLines {
 public:
  explicit TLapChartLines(TChartModel& Chart);
  ~TLapChartLines();
  TLapChartLines(const TLapChartLines&) = delete;
  TLapChartLines& operator=(const TLapChartLines&) = delete;

  // Whether the car's line is shown.
  bool Shows(const std::string& Number) const;
  // Adds the car's line (true) over a new query of Db (null: the line
  // stays empty until a refresh finds a database); a car shown already adds
  // nothing (false). Either way the left axis scales itself again. Color:
  // the line's colour, kSeriesColor for the chart's next one.
  bool Add(const std::string& Number, bool ClassPositions, uint32_t Color, DbDatabase* Db);
  // Every line re-read, in the order they were added, from Db (the session
  // database current now; null leaves the lines as they are).
  void Refresh(DbDatabase* Db);
  // The car's line gone (false when it had none).
  bool Remove(const std::string& Number);
  // Every line gone.
  void Clear();
  size_t Count() const { return FLines.size(); }
  const std::string& Name(size_t Index) const;
  bool ClassPositions(size_t Index) const;

 private:
  struct TLine;
  void Load(TLine& Line, size_t Index, DbDatabase* Db);
  TChartModel& FChart;
  std::vector<std::unique_ptr<TLine>> FLines;
};

// A car of the overall order as "Add All Cars" meets it.
struct TLapChartCandidate {
  std::string Number;
  std::string ClassName;
};
// The cars "Add All Cars" adds, in order: with more than one class a car
// whose class has an unchecked class item is left out (ClassItem: the
// item's check, none when the class has no item); with Exclude and a team
// car's class, only that class's cars.
std::vector<std::string> LapChartAllCars(const std::vector<TLapChartCandidate>& Order, size_t ClassCount,
                                         const std::function<std::optional<bool>(const std::string&)>& ClassItem,
                                         bool Exclude, const std::string& TeamClass);

// The lines the results grid's check marks ("CK") give the chart: a car
// checked since the last look gets its line; a car unchecked since loses
// the line its check gave (a line a command added stays); after "Clear All"
// a car still checked comes back only when it is checked again.
class TLapChartChecks {
 public:
  struct TChange {
    std::vector<std::string> Add, Remove;
  };
  // Checked: the cars checked now, in the overall order.
  TChange Follow(const std::vector<std::string>& Checked);
  // A command added the car's line: unchecking the car leaves it.
  void Claimed(const std::string& Number) { FByCheck.erase(Number); }
  // Every line gone; the checks seen so far stay seen.
  void Cleared() { FByCheck.clear(); }

 private:
  std::set<std::string> FSeen;     // checked at the last look
  std::set<std::string> FByCheck;  // shown because they are checked
};
